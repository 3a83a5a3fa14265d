// A host of the layout library for tests: the library loaded by path, a callback object that
// keeps data in memory and answers layout requests as a test scripts them.
#pragma once

#include "layoutlib/include/FormQelModuleCOM.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

// Texts across the boundary; Own frees the library's variant.
FormQel::OleVariant HostText(const QString& Text);
void FreeHostText(FormQel::OleVariant& V);
QString TakeText(FormQel::OleVariant& V);

// A text variant for the length of a call.
class TArg {
public:
    explicit TArg(const QString& Text) : m_v(HostText(Text)) {}
    ~TArg() { FreeHostText(m_v); }
    TArg(const TArg&) = delete;
    TArg& operator=(const TArg&) = delete;
    operator const FormQel::OleVariant&() const { return m_v; }

private:
    FormQel::OleVariant m_v;
};

class TTestHost : public FormQel::IMainEvents_v1_1 {
public:
    FormQel::HResult QueryInterface(const FormQel::Guid& Iid, void** Object) override;
    std::uint32_t AddRef() override { return ++Refs; }
    std::uint32_t Release() override { return --Refs; }  // the test owns the object
    FormQel::HResult LoadData(const FormQel::OleVariant& DataID, std::uint8_t DataType, FormQel::OleVariant* Data) override;
    FormQel::HResult SaveData(const FormQel::OleVariant& DataID, std::uint8_t DataType, const FormQel::OleVariant& Data) override;
    FormQel::HResult DeleteData(const FormQel::OleVariant& DataID, std::uint8_t DataType) override;
    FormQel::HResult RequestDefinition(const FormQel::OleVariant& Symbol) override;
    FormQel::HResult CloseQuery(FormQel::IPrintWindow_ver1_0*, FormQel::WordBool* CanClose) override;
    FormQel::HResult Closed(FormQel::IPrintWindow_ver1_0*) override;

    std::uint32_t Refs = 0;
    QStringList Requested;
    // The answer to the print window's close query, and the calls counted.
    FormQel::WordBool CloseAnswer = FormQel::WordTrue;
    int CloseQueries = 0, ClosedCount = 0;
    // Answers RequestDefinition; by default it registers nothing and succeeds.
    std::function<FormQel::HResult(const QString& Symbol)> OnRequest;
    std::map<std::pair<int, QString>, QString> Store;
};

// The loaded library with its two exports; unloaded (its main objects dropped) at the end.
class TLoadedLibrary {
public:
    TLoadedLibrary();
    ~TLoadedLibrary();
    bool Loaded() const { return Main10 && Main11; }
    FormQel::FormQelMainInterfaceProc Main10 = nullptr;
    FormQel::FormQelMainInterface_ver1_1Proc Main11 = nullptr;

private:
    QLibrary m_library;
};

QString FixtureText(const QString& Name);
