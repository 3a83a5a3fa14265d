// The objects the library hands its host: the main objects of versions 1.0 and 1.1 with the
// registry of layouts, the forms footer, sets of forms, forms, fields and print windows. Each
// is a TTarvikMainObject (reference count, parent chain, error list) that also answers for
// ITarvikLibErrors. Every member catches every exception: nothing is thrown across the
// boundary.
#pragma once

#include "layoutlib/include/FormQelModuleCOM.h"
#include "layoutlib/model/Kvd2Base.h"

#include <QString>
#include <QVariant>

#include <map>

namespace formqel {

class TKVD2VCLFormuls;
class TKVD2FormulDefinition;

// Texts and values across the boundary. The library's own variants carry a copy that their
// Release frees; the host clears them while the library is loaded (out values are read at once).
QString OleText(const FormQel::OleVariant& Value);
QVariant OleValue(const FormQel::OleVariant& Value);
FormQel::OleVariant OleFromText(const QString& Text);
FormQel::OleVariant OleFromValue(const QVariant& Value);

// One registered layout: the whole text handed to the registration (data) or a file name.
struct TRFormsDefs {
    QString Data;
    int DataType = 1;  // 0 file name, 1 layout text
    int FileType = 0;
};

// Case-insensitive order of the registry's keys ("SYMBOL=VERSION").
struct TKeyLess {
    bool operator()(const QString& A, const QString& B) const { return A.compare(B, Qt::CaseInsensitive) < 0; }
};

// The definition elements of a layout text: each element's symbol and version as written in
// the upper-cased text, and where the element begins and where its scan ended.
struct TDefinitionElement {
    QString Symbol, Version;
    qsizetype Begin = 0, ScanEnd = 0;
};
std::vector<TDefinitionElement> ScanDefinitionElements(const QString& Upper);

// The definition of Symbol and Version loaded from a registered layout text; nullptr when no
// element matches (letter case counts) or the matching element does not load.
TKVD2FormulDefinition* LoadRegisteredDefinition(const QString& Text, const QString& Symbol, const QString& Version);

class TMainObject;

// Base of the exported objects: the base object and the error interface.
class TLibObject : public TTarvikMainObject, public FormQel::ITarvikLibErrors {
public:
    explicit TLibObject(TTarvikMainObject* Parent) : TTarvikMainObject(Parent) {}
    std::uint32_t AddRef() override { return std::uint32_t(TTarvikMainObject::AddRef()); }
    std::uint32_t Release() override { return std::uint32_t(TTarvikMainObject::Release()); }
    FormQel::HResult QueryInterface(const FormQel::Guid& Iid, void** Object) override;
    std::int32_t ErrorCount() override;
    FormQel::HResult ErrorsClear() override;
    FormQel::HResult GetErrorID(std::int32_t Index, std::int32_t* ID) override;

protected:
    // The object's interface for Iid (IUnknown included), nullptr when it has none.
    virtual void* InterfaceFor(const FormQel::Guid& Iid) = 0;
};

class TFormsFooter;

class TMainObject : public TLibObject, public FormQel::IMain_ver1_0 {
public:
    explicit TMainObject(bool Version11);
    ~TMainObject() override;

    FormQel::HResult QueryInterface(const FormQel::Guid& Iid, void** Object) override { return TLibObject::QueryInterface(Iid, Object); }
    std::uint32_t AddRef() override { return TLibObject::AddRef(); }
    std::uint32_t Release() override { return TLibObject::Release(); }
    FormQel::HResult GetTypeInfoCount(std::int32_t*) override { return 0; }
    FormQel::HResult GetTypeInfo(std::int32_t, std::int32_t, void**) override { return 0; }
    FormQel::HResult GetIDsOfNames(const FormQel::Guid&, void*, std::int32_t, std::int32_t, void*) override { return 0; }
    FormQel::HResult Invoke(std::int32_t, const FormQel::Guid&, std::int32_t, std::uint16_t, void*, void*, void*, void*) override { return 0; }

    FormQel::ISetForms_ver1_0* NewSetForms() override;
    std::int32_t RegisterFormsDefinitionsFromFile(const FormQel::OleVariant& FileName) override;
    std::int32_t RegisterFormsDefinitionsFromData(const FormQel::OleVariant& Data) override;
    std::int32_t FormDefinitionCount() override;
    FormQel::HResult FormDefinitionSymbol(std::int32_t Index, QString* Symbol) override;
    FormQel::HResult Get_ApplicationHandle(FormQel::Cardinal* Handle) override;
    FormQel::HResult Set_ApplicationHandle(FormQel::Cardinal Handle) override;
    FormQel::HResult Get_FormsFooter(FormQel::IFormsFooter** Footer) override;

    // The library's own uses.
    bool Version11() const { return FVersion11; }
    FormQel::IMain_ver1_1* Interface11() { return &FV11; }
    int RegisterData(const QString& Text);
    FormQel::IFeedBack* FeedBackIntf() const { return FEvents; }
    // Stores the host's callbacks (one reference held); nullptr clears them.
    void SetFeedBack(FormQel::IFeedBack* Host);
    FormQel::IMainEvents_v1_1* Events() const { return FEvents11; }
    void SetEvents(FormQel::IMainEvents_v1_1* Host);
    QString FormDefinitionSymbolAt(int Index) const;
    QString FormDefinitionVersion(int Index) const;
    // The first key whose symbol is Symbol (letter case ignored), "" when none.
    QString FindKeyBySymbol(const QString& Symbol) const;
    const TRFormsDefs* FindKey(const QString& Key) const;
    // Asks the host for the layout of Symbol. Throws when the host fails; a request made while
    // another one runs (the host calling back into the library) asks nothing.
    void RequestDefinition(const QString& Symbol);
    void EnsureApplicationHandle();
    TFormsFooter* Footer() const { return FFormsFooter; }
    void ReleaseFooter();

protected:
    void* InterfaceFor(const FormQel::Guid& Iid) override;

private:
    // The version 1.1 face of the main object: the same object, its sets of version 1.1.
    struct V11 : FormQel::IMain_ver1_1 {
        TMainObject* Owner = nullptr;
        FormQel::HResult QueryInterface(const FormQel::Guid& Iid, void** Object) override { return Owner->QueryInterface(Iid, Object); }
        std::uint32_t AddRef() override { return Owner->AddRef(); }
        std::uint32_t Release() override { return Owner->Release(); }
        FormQel::HResult GetTypeInfoCount(std::int32_t*) override { return 0; }
        FormQel::HResult GetTypeInfo(std::int32_t, std::int32_t, void**) override { return 0; }
        FormQel::HResult GetIDsOfNames(const FormQel::Guid&, void*, std::int32_t, std::int32_t, void*) override { return 0; }
        FormQel::HResult Invoke(std::int32_t, const FormQel::Guid&, std::int32_t, std::uint16_t, void*, void*, void*, void*) override { return 0; }
        FormQel::ISetForms_ver1_1* NewSetForms() override;
        std::int32_t RegisterFormsDefinitionsFromFile(const FormQel::OleVariant& F) override { return Owner->RegisterFormsDefinitionsFromFile(F); }
        std::int32_t RegisterFormsDefinitionsFromData(const FormQel::OleVariant& D) override { return Owner->RegisterFormsDefinitionsFromData(D); }
        std::int32_t FormDefinitionCount() override { return Owner->FormDefinitionCount(); }
        FormQel::HResult FormDefinitionSymbol(std::int32_t I, QString* S) override { return Owner->FormDefinitionSymbol(I, S); }
        FormQel::HResult Get_ApplicationHandle(FormQel::Cardinal* H) override { return Owner->Get_ApplicationHandle(H); }
        FormQel::HResult Set_ApplicationHandle(FormQel::Cardinal H) override { return Owner->Set_ApplicationHandle(H); }
        FormQel::HResult Get_FormsFooter(FormQel::IFormsFooter** F) override { return Owner->Get_FormsFooter(F); }
        FormQel::HResult Get_Events(FormQel::IMainEvents_v1_1** Events) override;
        FormQel::HResult Set_Events(FormQel::IMainEvents_v1_1* Events) override;
    };

    struct BatchMain : FormQel::IFormQelBatchMain {
        TMainObject* Owner = nullptr;
        FormQel::HResult QueryInterface(const FormQel::Guid& Iid, void** Object) override { return Owner->QueryInterface(Iid, Object); }
        std::uint32_t AddRef() override { return Owner->AddRef(); }
        std::uint32_t Release() override { return Owner->Release(); }
        FormQel::HResult FormDefinitionKey(std::int32_t Index, QString* Key) override;
    };

    bool FVersion11;
    bool FAppHandleCreated = false;
    FormQel::Cardinal FAppHandle = 0;
    std::map<QString, TRFormsDefs, TKeyLess> FFormDefs;
    TFormsFooter* FFormsFooter = nullptr;
    FormQel::IFeedBack* FEvents = nullptr;
    FormQel::IMainEvents_v1_1* FEvents11 = nullptr;  // the same object as FEvents, when of version 1.1
    int FRequesting = 0;
    V11 FV11;
    BatchMain FBatch;
};

// The process-wide main object of a version, made at the first call (Created tells).
TMainObject* MainObject(bool Version11, bool* Created = nullptr);
// Drops both (the library's unload; tests).
void DropMainObjects();
// Objects of the library alive (main objects included).
int LiveLibraryObjects();

}  // namespace formqel
