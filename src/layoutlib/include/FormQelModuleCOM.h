#pragma once

// The binary interface between the program and the layout library libFormQelModule.so: the
// two exports and the COM-style interfaces, each member in its slot (virtual functions in
// declaration order, the C++ ABI of the platform, the same in both). Reference counted
// through AddRef and Release; every interface has its GUID. Header only: the host and the
// library each include it, neither links the other.
//
// Kinds of members: "status" members return an HResult (0 success, E_UNEXPECTED when
// anything failed inside) and give their value through the last out parameter; "plain"
// members return their value directly.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace FormQel {

using HResult = std::int32_t;
using WordBool = std::int16_t;  // -1 true, 0 false
using Cardinal = std::uint32_t;
using OleEnum = std::int32_t;

inline constexpr HResult S_Ok = 0;
inline constexpr HResult E_NoInterface = HResult(0x80004002u);
inline constexpr HResult E_Pointer = HResult(0x80004003u);
inline constexpr HResult E_Fail = HResult(0x80004005u);
inline constexpr HResult E_Unexpected = HResult(0x8000FFFFu);
inline constexpr HResult E_NotImpl = HResult(0x80004001u);
inline constexpr WordBool WordTrue = -1;
inline constexpr WordBool WordFalse = 0;

struct Guid {
    std::uint32_t D1;
    std::uint16_t D2, D3;
    std::uint8_t D4[8];
    friend bool operator==(const Guid& A, const Guid& B) { return std::memcmp(&A, &B, sizeof(Guid)) == 0; }
};

// A variant value: empty, a 32-bit integer, a boolean, a UTF-16 text or an 8-bit text. The
// side that fills a variant owns its text and gives the function that frees it; the side that
// receives an out variant calls VariantClear when done. In parameters stay the caller's.
struct OleVariant {
    enum : std::uint16_t { VtEmpty = 0, VtI4 = 3, VtWideText = 8, VtBool = 11, VtText = 30 };
    std::uint16_t Vt = VtEmpty;
    std::int32_t Int = 0;      // VtI4; VtBool: -1 or 0
    const void* Text = nullptr; // VtWideText: char16_t units; VtText: bytes
    std::int32_t Length = 0;   // units of Text, without a terminator
    void (*Release)(OleVariant*) = nullptr;
};

inline void VariantClear(OleVariant* V)
{
    if (V && V->Release)
        V->Release(V);
    if (V)
        *V = OleVariant();
}

// A variant with its own zero-terminated copy of Size units of Data (char16_t: VtWideText,
// char: VtText), freed with VariantClear by the code of the side that made it.
template <class Unit>
OleVariant OwnedTextVariant(std::uint16_t Vt, const Unit* Data, std::size_t Size)
{
    OleVariant v;
    v.Vt = Vt;
    auto* copy = new Unit[Size + 1];
    if (Size)
        std::memcpy(copy, Data, Size * sizeof(Unit));
    copy[Size] = 0;
    v.Text = copy;
    v.Length = std::int32_t(Size);
    v.Release = [](OleVariant* V) { delete[] static_cast<const Unit*>(V->Text); };
    return v;
}

// {00000000-0000-0000-C000-000000000046}
inline constexpr Guid IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid IID_ITarvikLibErrors{0x1EF4779A, 0x00E4, 0x4E10, {0x8C, 0xD3, 0x5B, 0x48, 0xEC, 0xE7, 0x44, 0x5D}};
inline constexpr Guid IID_IMain_ver1_0{0xA16D37ED, 0x6EE4, 0x482D, {0x88, 0x04, 0xCC, 0x5F, 0xAE, 0x98, 0x78, 0xAC}};
inline constexpr Guid IID_IMain_ver1_1{0xB7D7DF24, 0xB149, 0x42D2, {0x96, 0x1F, 0xB1, 0x06, 0xBF, 0x9D, 0x35, 0xBA}};
inline constexpr Guid IID_IFormsFooter{0x91E850F7, 0xAA43, 0x407D, {0xBB, 0x37, 0x1A, 0x8E, 0x22, 0xF6, 0x3A, 0x94}};
inline constexpr Guid IID_IFeedBack{0xA598E4A2, 0x5A28, 0x44D2, {0xBF, 0xF7, 0x5F, 0x0B, 0xFA, 0x85, 0x13, 0x5C}};
inline constexpr Guid IID_IMainEvents_v1_1{0xE4114261, 0x5484, 0x4C16, {0xBC, 0x12, 0x64, 0x5F, 0xE0, 0x59, 0x22, 0x1D}};
inline constexpr Guid IID_ISetForms_ver1_0{0x36B9F094, 0x8795, 0x447C, {0x89, 0xD0, 0x61, 0xD5, 0xA5, 0xC2, 0xEE, 0x42}};
inline constexpr Guid IID_ISetForms_ver1_1{0xDB5E4F1E, 0xF80D, 0x4447, {0x9C, 0xA6, 0x07, 0x74, 0x0C, 0x7D, 0x1A, 0xE7}};
inline constexpr Guid IID_IForm_ver1_0{0x2536C604, 0xA170, 0x4F89, {0xAD, 0xF7, 0x6D, 0x1D, 0x75, 0x84, 0x97, 0x82}};
inline constexpr Guid IID_IForm_ver1_1{0xC491FF3A, 0xC1E9, 0x4777, {0xBB, 0x93, 0x11, 0xC0, 0x69, 0x7C, 0xF3, 0xEA}};
inline constexpr Guid IID_IField_ver1_0{0xBDB842B5, 0x8286, 0x4E47, {0xAF, 0x63, 0x66, 0xDE, 0x5B, 0x87, 0xE6, 0x4D}};
inline constexpr Guid IID_IPrintWindow_ver1_0{0x5C92807F, 0xEDD0, 0x41C4, {0xAB, 0xFE, 0xFF, 0xB4, 0x78, 0x20, 0x26, 0x37}};
inline constexpr Guid IID_IPrintWindow_ver1_1{0x81FE074C, 0x3173, 0x4E8A, {0xA4, 0x52, 0xB4, 0xE6, 0x36, 0x8D, 0x2A, 0xB4}};

// slots 0-2
class IUnknown {
public:
    virtual HResult QueryInterface(const Guid& Iid, void** Object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// slots 3-6: present in the library's interfaces, doing nothing (no late binding)
class IDispatch : public IUnknown {
public:
    virtual HResult GetTypeInfoCount(std::int32_t* Count) = 0;
    virtual HResult GetTypeInfo(std::int32_t Index, std::int32_t Locale, void** Info) = 0;
    virtual HResult GetIDsOfNames(const Guid& Iid, void* Names, std::int32_t Count, std::int32_t Locale, void* Ids) = 0;
    virtual HResult Invoke(std::int32_t Id, const Guid& Iid, std::int32_t Locale, std::uint16_t Flags, void* Params,
                           void* Result, void* ExcepInfo, void* ArgErr) = 0;

protected:
    ~IDispatch() = default;
};

class IField_ver1_0 : public IDispatch {
public:
    virtual HResult Get_FieldValue(OleVariant* Value) = 0;                // 7
    virtual HResult Set_FieldValue(const OleVariant& Value) = 0;          // 8
    virtual HResult Get_AsDateTime(OleVariant* Text) = 0;                 // 9
    virtual HResult Set_AsDateTime(const OleVariant& Text) = 0;           // 10
    virtual HResult Get_VisibleText(OleVariant* Text) = 0;                // 11
    virtual HResult Set_VisibleText(const OleVariant& Text) = 0;          // 12
    virtual HResult Get_Color(Cardinal* Color) = 0;                       // 13
    virtual HResult Set_Color(Cardinal Color) = 0;                        // 14
    virtual HResult Get_FontName(OleVariant* Name) = 0;                   // 15
    virtual HResult Set_FontName(const OleVariant& Name) = 0;             // 16
    virtual OleVariant Symbol() = 0;                                      // 17 plain
    virtual HResult Get_FontItalic(WordBool* Italic) = 0;                 // 18
    virtual HResult Set_FontItalic(WordBool Italic) = 0;                  // 19
    virtual HResult Get_FontBold(WordBool* Bold) = 0;                     // 20
    virtual HResult Set_FontBold(WordBool Bold) = 0;                      // 21

protected:
    ~IField_ver1_0() = default;
};

class IForm_ver1_0 : public IDispatch {
public:
    virtual HResult Get_FormSymbol(OleVariant* Symbol) = 0;                            // 7
    virtual HResult Get_Title(OleVariant* Title) = 0;                                  // 8
    virtual HResult Set_Title(const OleVariant& Title) = 0;                            // 9
    virtual HResult Get_TitleShort(OleVariant* Title) = 0;                             // 10
    virtual HResult Set_TitleShort(const OleVariant& Title) = 0;                       // 11
    virtual HResult Get_Field(const OleVariant& Symbol, IField_ver1_0** Field) = 0;    // 12

protected:
    ~IForm_ver1_0() = default;
};

class IPrintWindow_ver1_0 : public IDispatch {
public:
    virtual HResult Show(WordBool Modal) = 0;                      // 7
    virtual Cardinal WindowHandle() = 0;                           // 8 plain
    virtual HResult Get_DefaultAction(OleEnum* Action) = 0;        // 9
    virtual HResult Set_DefaultAction(OleEnum Action) = 0;         // 10: 0 print, 1 PDF, 2 PDF by e-mail
    virtual HResult Get_PrintTitle(OleVariant* Title) = 0;         // 11
    virtual HResult Set_PrintTitle(const OleVariant& Title) = 0;   // 12

protected:
    ~IPrintWindow_ver1_0() = default;
};

class ISetForms_ver1_0 : public IDispatch {
public:
    virtual IForm_ver1_0* NewForm(const OleVariant& FormSymbol) = 0;  // 7 plain; nullptr when none
    virtual IPrintWindow_ver1_0* NewPrintWindow() = 0;                // 8 plain

protected:
    ~ISetForms_ver1_0() = default;
};

class IFormsFooter : public IDispatch {
public:
    virtual HResult Get_Text(OleVariant* Text) = 0;        // 7
    virtual HResult Set_Text(const OleVariant& Text) = 0;  // 8

protected:
    ~IFormsFooter() = default;
};

class IMain_ver1_0 : public IDispatch {
public:
    virtual ISetForms_ver1_0* NewSetForms() = 0;                                       // 7 plain
    virtual std::int32_t RegisterFormsDefinitionsFromFile(const OleVariant& FileName) = 0;  // 8 plain
    virtual std::int32_t RegisterFormsDefinitionsFromData(const OleVariant& Data) = 0;      // 9 plain
    virtual std::int32_t FormDefinitionCount() = 0;                                    // 10 plain
    // 11: Symbol receives the text; the caller owns it (its buffer belongs to Qt, not to the
    // library, so it outlives the library's unload)
    virtual HResult FormDefinitionSymbol(std::int32_t Index, QString* Symbol) = 0;
    virtual HResult Get_ApplicationHandle(Cardinal* Handle) = 0;                       // 12
    virtual HResult Set_ApplicationHandle(Cardinal Handle) = 0;                        // 13
    virtual HResult Get_FormsFooter(IFormsFooter** Footer) = 0;                        // 14

protected:
    ~IMain_ver1_0() = default;
};

// The host's callbacks (IUnknown only). DataType: 0 printer profiles, 1 a form's print
// setup, 2 a form's field corrections.
class IFeedBack : public IUnknown {
public:
    virtual HResult LoadData(const OleVariant& DataID, std::uint8_t DataType, OleVariant* Data) = 0;   // 3
    virtual HResult SaveData(const OleVariant& DataID, std::uint8_t DataType, const OleVariant& Data) = 0;  // 4
    virtual HResult DeleteData(const OleVariant& DataID, std::uint8_t DataType) = 0;                   // 5
    virtual HResult RequestDefinition(const OleVariant& Symbol) = 0;                                    // 6

protected:
    ~IFeedBack() = default;
};

// The error list every object of the library answers QueryInterface for: the object's own
// errors and those of the objects above it (the set above a form, the main object above a set).
class ITarvikLibErrors : public IUnknown {
public:
    virtual std::int32_t ErrorCount() = 0;                             // 3 plain
    virtual HResult ErrorsClear() = 0;                                 // 4
    virtual HResult GetErrorID(std::int32_t Index, std::int32_t* ID) = 0;  // 5

protected:
    ~ITarvikLibErrors() = default;
};

// ---- version 1.1 ----------------------------------------------------------------------------

class ISetForms_ver1_1;

class IForm_ver1_1 : public IForm_ver1_0 {
public:
    virtual HResult Get_MainSetForms(ISetForms_ver1_1** Set) = 0;  // 13

protected:
    ~IForm_ver1_1() = default;
};

class IPrintWindow_ver1_1 : public IDispatch {
public:
    virtual HResult Show() = 0;                                    // 7: by the show mode
    virtual Cardinal WindowHandle() = 0;                           // 8 plain
    virtual HResult Get_DefaultAction(OleEnum* Action) = 0;        // 9
    virtual HResult Set_DefaultAction(OleEnum Action) = 0;         // 10
    virtual HResult Get_PrintTitle(OleVariant* Title) = 0;         // 11
    virtual HResult Set_PrintTitle(const OleVariant& Title) = 0;   // 12
    virtual HResult Get_ShowMode(OleEnum* Mode) = 0;               // 13: 0 modeless, 1 modal, 2 embedded, 3 child
    virtual HResult Set_ShowMode(OleEnum Mode) = 0;                // 14
    virtual HResult Get_ParentWindowHandle(Cardinal* Handle) = 0;  // 15
    virtual HResult Set_ParentWindowHandle(Cardinal Handle) = 0;   // 16

protected:
    ~IPrintWindow_ver1_1() = default;
};

class ISetForms_ver1_1 : public IDispatch {
public:
    virtual IForm_ver1_1* NewForm(const OleVariant& FormSymbol) = 0;  // 7 plain
    virtual IPrintWindow_ver1_1* NewPrintWindow() = 0;                // 8 plain

protected:
    ~ISetForms_ver1_1() = default;
};

// The host's callbacks of version 1.1: those of IFeedBack, and whether a print window may close.
class IMainEvents_v1_1 : public IFeedBack {
public:
    virtual HResult CloseQuery(IPrintWindow_ver1_0* PrintWindow, WordBool* CanClose) = 0;  // 7
    virtual HResult Closed(IPrintWindow_ver1_0* PrintWindow) = 0;                          // 8

protected:
    ~IMainEvents_v1_1() = default;
};

class IMain_ver1_1 : public IDispatch {
public:
    virtual ISetForms_ver1_1* NewSetForms() = 0;                                          // 7 plain
    virtual std::int32_t RegisterFormsDefinitionsFromFile(const OleVariant& FileName) = 0;  // 8 plain
    virtual std::int32_t RegisterFormsDefinitionsFromData(const OleVariant& Data) = 0;      // 9 plain
    virtual std::int32_t FormDefinitionCount() = 0;                                       // 10 plain
    virtual HResult FormDefinitionSymbol(std::int32_t Index, QString* Symbol) = 0;        // 11
    virtual HResult Get_ApplicationHandle(Cardinal* Handle) = 0;                          // 12
    virtual HResult Set_ApplicationHandle(Cardinal Handle) = 0;                           // 13
    virtual HResult Get_FormsFooter(IFormsFooter** Footer) = 0;                           // 14
    virtual HResult Get_Events(IMainEvents_v1_1** Events) = 0;                            // 15
    virtual HResult Set_Events(IMainEvents_v1_1* Events) = 0;                             // 16

protected:
    ~IMain_ver1_1() = default;
};

// ---- the library's own, for hosts without windows (tools, benchmarks) ------------------------

// {6F0C2B1D-3A5E-4C77-9E21-0D4B8A7F5C13}, answered by the main objects.
inline constexpr Guid IID_IFormQelBatchMain{0x6F0C2B1D, 0x3A5E, 0x4C77, {0x9E, 0x21, 0x0D, 0x4B, 0x8A, 0x7F, 0x5C, 0x13}};
class IFormQelBatchMain : public IUnknown {
public:
    // The Index-th registry key, "SYMBOL=VERSION"; empty out of range.
    virtual HResult FormDefinitionKey(std::int32_t Index, QString* Key) = 0;  // 3

protected:
    ~IFormQelBatchMain() = default;
};

// {2D7E4A90-81C3-4F0B-A6D5-93E1B24C7F68}, answered by the sets of forms.
inline constexpr Guid IID_IFormQelBatchSet{0x2D7E4A90, 0x81C3, 0x4F0B, {0xA6, 0xD5, 0x93, 0xE1, 0xB2, 0x4C, 0x7F, 0x68}};
class IFormQelBatchSet : public IUnknown {
public:
    // Writes the sheets of the set (Sheets: "1..8", "1,3,5-6"; empty: all) into the PDF file
    // FileName, without any window; Error receives the reason of a failure.
    virtual HResult PrintSheetsToPdf(const QString& Sheets, WordBool DualPages, WordBool Separate, const QString& Title,
                                     const QString& FileName, QString* Error) = 0;  // 3
    // Shows the documents of the set in the library's documents editor, every page fitted to the
    // width in Columns columns; writes a picture of the window to Shot when one is named and,
    // with Wait, returns once the window is closed.
    virtual HResult ShowDocumentsEditor(std::int32_t Columns, const QString& Shot, WordBool Wait) = 0;  // 4

protected:
    ~IFormQelBatchSet() = default;
};

// The export of the library: stores Host (on every call) and gives the main interface (with
// a reference for the caller) through Main.
using FormQelMainInterfaceProc = HResult (*)(IFeedBack* Host, IMain_ver1_0** Main);
inline constexpr char FormQelMainInterfaceName[] = "FormQelMainInterface";
inline constexpr char LibraryFileName[] = "libFormQelModule.so";
// The export of version 1.1: the first call makes the object and stores Host; later calls give
// the same object and leave its host as it is (Set_Events changes it).
using FormQelMainInterface_ver1_1Proc = HResult (*)(IMainEvents_v1_1* Host, IMain_ver1_1** Main);
inline constexpr char FormQelMainInterface_ver1_1Name[] = "FormQelMainInterface_ver1_1";

} // namespace FormQel
