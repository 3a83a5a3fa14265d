// A layout library for the bridge's tests, built from the interface header alone: it logs
// what the program hands over, counts its living objects and misbehaves on request.
// Built twice: with the export (fakelib/) and without it (noexport/, FAKE_NO_EXPORT).

#include "layoutlib/include/FormQelModuleCOM.h"

#include <atomic>
#include <stdexcept>
#include <string>

using namespace FormQel;

namespace {

// 0 as it should; 1 the export fails; 2 the export throws; 3 the export gives no main
// interface; 4 NewForm gives nothing; 5 NewForm asks the host for the layout first.
int g_mode = 0;
// Collects one line per logged call, each ended by a newline, until FakeTakeLog empties it.
std::string g_log;
// Sits outside the Object template, so every instantiation counts into the same number.
std::atomic<int> g_live{0};
// A counted reference: taken at bind, given back when a later bind replaces it or by ~Singleton.
// Null when the host passed none.
IFeedBack* g_host = nullptr;

// Gives wide text as UTF-8 and VtText bytes unchanged; any other variant type gives an empty
// string. Length is used as a count of units, so the text needs no terminator.
std::string text(const OleVariant& V)
{
    if (V.Vt == OleVariant::VtWideText) {
        std::u16string s(static_cast<const char16_t*>(V.Text), size_t(V.Length));
        std::string out;
        for (char16_t c : s) {
            if (c < 0x80) {
                out += char(c);
            } else if (c < 0x800) {
                // Two-byte form: U+017C gives 0xC0 | 5 = 0xC5, then 0x80 | 0x3C = 0xBC.
                out += char(0xC0 | (c >> 6));
                out += char(0x80 | (c & 0x3F));
            } else {
                out += char(0xE0 | (c >> 12));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
    if (V.Vt == OleVariant::VtText)
        return std::string(static_cast<const char*>(V.Text), size_t(V.Length));
    return std::string();
}

void log(const std::string& Line)
{
    g_log += Line;
    g_log += '\n';
}

// Supplies the reference counting and dispatch methods once for every fake interface, so derived
// classes write just their own calls. The dispatch stubs report success and leave their output
// arguments untouched.
template <class I>
class Object : public I {
public:
    Object() { ++g_live; }
    // Must be virtual: Release deletes through this base, and Field has a string of its own to
    // free.
    virtual ~Object() { --g_live; }
    HResult QueryInterface(const Guid&, void** O) override
    {
        *O = nullptr;
        return E_NoInterface;
    }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        // The new count is kept in a local because m_refs is gone once the object has deleted
        // itself.
        const std::uint32_t n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    HResult GetTypeInfoCount(std::int32_t*) override { return 0; }
    HResult GetTypeInfo(std::int32_t, std::int32_t, void**) override { return 0; }
    HResult GetIDsOfNames(const Guid&, void*, std::int32_t, std::int32_t, void*) override { return 0; }
    HResult Invoke(std::int32_t, const Guid&, std::int32_t, std::uint16_t, void*, void*, void*, void*) override { return 0; }

private:
    // Starts at one, so whoever receives a freshly made object already owns a reference and must
    // Release it; the factory methods therefore call no AddRef.
    std::uint32_t m_refs = 1;
};

class Field : public Object<IField_ver1_0> {
public:
    explicit Field(std::string Symbol) : m_symbol(std::move(Symbol)) {}
    HResult Get_FieldValue(OleVariant*) override { return 0; }
    HResult Set_FieldValue(const OleVariant&) override { return 0; }
    HResult Get_AsDateTime(OleVariant*) override { return 0; }
    HResult Set_AsDateTime(const OleVariant&) override { return 0; }
    HResult Get_VisibleText(OleVariant*) override { return 0; }
    HResult Set_VisibleText(const OleVariant& T) override
    {
        log("field " + m_symbol + "=" + text(T));
        return 0;
    }
    HResult Get_Color(Cardinal*) override { return 0; }
    HResult Set_Color(Cardinal) override { return 0; }
    HResult Get_FontName(OleVariant*) override { return 0; }
    HResult Set_FontName(const OleVariant&) override { return 0; }
    OleVariant Symbol() override { return OleVariant(); }
    HResult Get_FontItalic(WordBool*) override { return 0; }
    HResult Set_FontItalic(WordBool) override { return 0; }
    HResult Get_FontBold(WordBool*) override { return 0; }
    HResult Set_FontBold(WordBool) override { return 0; }

private:
    std::string m_symbol;
};

class Form : public Object<IForm_ver1_0> {
public:
    HResult Get_FormSymbol(OleVariant*) override { return 0; }
    HResult Get_Title(OleVariant*) override { return 0; }
    HResult Set_Title(const OleVariant& T) override
    {
        log("title " + text(T));
        return 0;
    }
    HResult Get_TitleShort(OleVariant*) override { return 0; }
    HResult Set_TitleShort(const OleVariant&) override { return 0; }
    // Makes a new Field on each call, even for a symbol asked for before, and the caller owns it.
    HResult Get_Field(const OleVariant& S, IField_ver1_0** F) override
    {
        *F = new Field(text(S));
        return 0;
    }
};

class PrintWindow : public Object<IPrintWindow_ver1_0> {
public:
    HResult Show(WordBool Modal) override
    {
        log(std::string("show ") + (Modal ? "modal" : "modeless"));
        // Mode 6 fails here, after the line is logged, so the log still shows the attempt.
        return g_mode == 6 ? E_Unexpected : 0;
    }
    Cardinal WindowHandle() override { return 0; }
    HResult Get_DefaultAction(OleEnum*) override { return 0; }
    HResult Set_DefaultAction(OleEnum A) override
    {
        log("action " + std::to_string(A));
        return 0;
    }
    HResult Get_PrintTitle(OleVariant*) override { return 0; }
    HResult Set_PrintTitle(const OleVariant& T) override
    {
        log("print title " + text(T));
        return 0;
    }
};

class SetForms : public Object<ISetForms_ver1_0> {
public:
    IForm_ver1_0* NewForm(const OleVariant& S) override
    {
        log("form " + text(S));
        // The host is called back from inside NewForm, before the form exists and after its "form"
        // line is logged.
        if (g_mode == 5 && g_host)
            g_host->RequestDefinition(S);
        if (g_mode == 4)
            return nullptr;
        return new Form;
    }
    IPrintWindow_ver1_0* NewPrintWindow() override { return new PrintWindow; }
};

class Main : public Object<IMain_ver1_0> {
public:
    ISetForms_ver1_0* NewSetForms() override { return new SetForms; }
    std::int32_t RegisterFormsDefinitionsFromFile(const OleVariant&) override { return 0; }
    // Logs the text up to the first carriage return, cut to 60 bytes, and reports one definition
    // if a "<" stands anywhere in the whole text. "<a>\r\n<b>" logs "layout <a>" and returns 1;
    // "abc" returns 0.
    std::int32_t RegisterFormsDefinitionsFromData(const OleVariant& D) override
    {
        const std::string t = text(D);
        log("layout " + t.substr(0, t.find('\r')).substr(0, 60));
        return t.find("<") == std::string::npos ? 0 : 1;
    }
    std::int32_t FormDefinitionCount() override { return 0; }
    HResult FormDefinitionSymbol(std::int32_t, QString* S) override
    {
        S->clear();
        return 0;
    }
    HResult Get_ApplicationHandle(Cardinal* H) override
    {
        *H = 0;
        return 0;
    }
    HResult Set_ApplicationHandle(Cardinal) override { return 0; }
    HResult Get_FormsFooter(IFormsFooter** F) override
    {
        *F = nullptr;
        return E_NotImpl;
    }
};

// The library's own reference to its main object, dropped at unload.
struct Singleton {
    // Null until the first bind that gets as far as creating it; the count it is born with is this
    // reference.
    Main* Object = nullptr;
    ~Singleton()
    {
        if (g_host)
            g_host->Release();
        if (Object)
            Object->Release();
    }
} g_main;

} // namespace

extern "C" {

#ifndef FAKE_NO_EXPORT
// Modes 1 and 2 leave after logging "bind", before the host reference or Out is touched.
__attribute__((visibility("default"))) HResult FormQelMainInterface(IFeedBack* Host, IMain_ver1_0** Out)
{
    log("bind");
    if (g_mode == 1)
        return E_Unexpected;
    if (g_mode == 2)
        throw std::runtime_error("broken library");
    // The new host is referenced before the old one is released, so binding the same host again
    // cannot drop its count to zero in between.
    if (Host)
        Host->AddRef();
    if (g_host)
        g_host->Release();
    g_host = Host;
    // Reports success with a null interface; the host has already been stored by then.
    if (g_mode == 3) {
        *Out = nullptr;
        return 0;
    }
    if (!g_main.Object)
        g_main.Object = new Main;
    // A second reference, for the caller: after the first bind the count is 2, and later binds
    // hand out the same object.
    g_main.Object->AddRef();
    *Out = g_main.Object;
    return 0;
}
#endif

__attribute__((visibility("default"))) void FakeSetMode(int Mode)
{
    g_mode = Mode;
}

// Returns what was logged since the last call and empties the log. The text lives in a static
// string, so the pointer holds until the next call.
__attribute__((visibility("default"))) const char* FakeTakeLog()
{
    static std::string taken;
    taken = g_log;
    g_log.clear();
    return taken.c_str();
}

// Objects alive besides the main object.
__attribute__((visibility("default"))) int FakeLiveObjects()
{
    // With the main object, one SetForms and one Form alive, g_live is 3 and the result 2.
    return g_live - (g_main.Object ? 1 : 0);
}
}
