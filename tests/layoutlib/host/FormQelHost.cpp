/*
 * Carries texts over the library boundary as variants and gives tests a host whose data calls work
 * on an in-memory map. Incoming arguments are read through a copy without its Release, while
 * TakeText reads a variant and clears it, so a variant passed to TakeText is used up. Layout
 * requests are logged and then passed to the test's callback, and a failed library load shows as
 * null entry points.
 */
#include "FormQelHost.h"

#include <QFile>

using namespace FormQel;

OleVariant HostText(const QString& Text)
{
    return OwnedTextVariant(OleVariant::VtWideText, reinterpret_cast<const char16_t*>(Text.utf16()), size_t(Text.size()));
}

void FreeHostText(OleVariant& V)
{
    VariantClear(&V);
}

QString TakeText(OleVariant& V)
{
    // The characters are copied into t before the clear. Types other than wide text and I4 give a
    // null string.
    QString t;
    if (V.Vt == OleVariant::VtWideText && V.Text)
        t = QString(reinterpret_cast<const QChar*>(V.Text), V.Length);
    else if (V.Vt == OleVariant::VtI4)
        t = QString::number(V.Int);
    VariantClear(&V);
    return t;
}

namespace {
QString text(const OleVariant& V)
{
    OleVariant copy = V;
    // Without a Release the clear in TakeText has nothing to call, so the caller's argument keeps
    // its text.
    copy.Release = nullptr;
    return TakeText(copy);
}
} // namespace

HResult TTestHost::QueryInterface(const Guid& Iid, void** Object)
{
    if (Iid == IID_IUnknown || Iid == IID_IFeedBack || Iid == IID_IMainEvents_v1_1) {
        *Object = this;
        AddRef();
        return S_Ok;
    }
    *Object = nullptr;
    return E_NoInterface;
}

HResult TTestHost::LoadData(const OleVariant& DataID, std::uint8_t DataType, OleVariant* Data)
{
    // An unknown key still succeeds and yields an empty variant.
    const auto it = Store.find({DataType, text(DataID)});
    *Data = it == Store.end() ? OleVariant() : HostText(it->second);
    return S_Ok;
}

HResult TTestHost::SaveData(const OleVariant& DataID, std::uint8_t DataType, const OleVariant& Data)
{
    Store[{DataType, text(DataID)}] = text(Data);
    return S_Ok;
}

HResult TTestHost::DeleteData(const OleVariant& DataID, std::uint8_t DataType)
{
    Store.erase({DataType, text(DataID)});
    return S_Ok;
}

HResult TTestHost::RequestDefinition(const OleVariant& Symbol)
{
    // Logged before the callback runs, so requests it refuses are listed too.
    Requested << text(Symbol);
    return OnRequest ? OnRequest(text(Symbol)) : S_Ok;
}

HResult TTestHost::CloseQuery(IPrintWindow_ver1_0*, WordBool* CanClose)
{
    ++CloseQueries;
    *CanClose = CloseAnswer;
    return S_Ok;
}

HResult TTestHost::Closed(IPrintWindow_ver1_0*)
{
    ++ClosedCount;
    return S_Ok;
}

TLoadedLibrary::TLoadedLibrary() : m_library(QStringLiteral(FORMQEL_LIBRARY))
{
    // Both pointers stay null here, which Loaded() reports as false.
    if (!m_library.load())
        return;
    Main10 = reinterpret_cast<FormQelMainInterfaceProc>(m_library.resolve(FormQelMainInterfaceName));
    Main11 = reinterpret_cast<FormQelMainInterface_ver1_1Proc>(m_library.resolve(FormQelMainInterface_ver1_1Name));
}

TLoadedLibrary::~TLoadedLibrary()
{
    m_library.unload();
}

QString FixtureText(const QString& Name)
{
    QFile f(QStringLiteral(KVD2_FIXTURES_DIR "/") + Name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
