// libFormQelModule.so through its two exports, as a host uses it: registration of layouts,
// the main objects of both versions, sets, forms and fields, errors and reference counts.

#include "FormQelHost.h"
#include "PrintingTestSupport.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>
#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

using namespace FormQel;

namespace {

class FormQelApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lib.Loaded());
        ASSERT_EQ(lib.Main10(&host, &main), S_Ok);
        ASSERT_NE(main, nullptr);
        refsAtStart = main->AddRef() - 1;
        main->Release();
    }
    void TearDown() override
    {
        if (!main)
            return;
        // the library lives as long as the process (its main object too): this test's host goes
        IMain_ver1_0* again = nullptr;
        ASSERT_EQ(lib.Main10(nullptr, &again), S_Ok);
        again->Release();
        EXPECT_EQ(host.Refs, 0u);
        // every object this test made is given back (a footer made here holds its main object)
        EXPECT_EQ(main->Release(), refsAtStart - 1 + (footerMade ? 1 : 0));
    }
    int registerText(const QString& Text) { return main->RegisterFormsDefinitionsFromData(TArg(Text)); }
    QStringList keys()
    {
        QStringList k;
        for (int i = 0; i < main->FormDefinitionCount(); ++i) {
            QString s;
            EXPECT_EQ(main->FormDefinitionSymbol(i, &s), S_Ok);
            k << s;
        }
        return k;
    }
    int errorCount(IUnknown* Object)
    {
        ITarvikLibErrors* errors = nullptr;
        EXPECT_EQ(Object->QueryInterface(IID_ITarvikLibErrors, reinterpret_cast<void**>(&errors)), S_Ok);
        const int n = errors->ErrorCount();
        errors->Release();
        return n;
    }
    // A layout for every request: the text of the fixture registered through the main object.
    void answerWith(const QString& Fixture)
    {
        host.OnRequest = [this, Fixture](const QString&) {
            registerText(FixtureText(Fixture));
            return S_Ok;
        };
    }

    TTestHost host;  // outlives the library, which lets go of it at its unload
    TLoadedLibrary lib;
    IMain_ver1_0* main = nullptr;
    std::uint32_t refsAtStart = 0;
    bool footerMade = false;
};

QString field(IForm_ver1_0* Form, const QString& Symbol, QString* Visible = nullptr)
{
    IField_ver1_0* f = nullptr;
    if (Form->Get_Field(TArg(Symbol), &f) != S_Ok || !f)
        return QStringLiteral("<none>");
    OleVariant s = f->Symbol();
    const QString symbol = TakeText(s);
    if (Visible) {
        OleVariant v;
        f->Get_VisibleText(&v);
        *Visible = TakeText(v);
    }
    f->Release();
    return symbol;
}

} // namespace

TEST_F(FormQelApi, RegistrationTakesEveryElementOnceAndMovesPastElementsWithoutSymbol)
{
    const QString two = QStringLiteral("<root><FORMDEFINITION SYMBOL=\"pit37_18\" VERSION=\"3\"></FORMDEFINITION>"
                                       "<FDEF S=\"PITO\" V=\"1\"></FDEF></root>");
    const int before = main->FormDefinitionCount();
    EXPECT_EQ(registerText(two), 2);
    EXPECT_EQ(registerText(two), 0);
    EXPECT_EQ(main->FormDefinitionCount(), before + 2);
    EXPECT_TRUE(keys().contains(QStringLiteral("PIT37_18")));
    EXPECT_TRUE(keys().contains(QStringLiteral("PITO")));

    struct Case {
        const char* Text;
        int Registered;
    } cases[] = {
        {"<root><FDEF SYMBOL=\"NOVER\"></FDEF></root>", 1},  // the key "NOVER="
        {"<FDEF><FDEF><FORMDEFINITION>no symbol at all", 0},  // must not hang
        {"", 0},
        {"<FDEF SYMBOL=\"UNCLOSED", 0},
        {"<fdef symbol=\"z\u0142\u00f3\u0107\" version=\"\u00df\">", 1},  // upper case keeps the length
    };
    for (const Case& c : cases)
        EXPECT_EQ(registerText(QString::fromUtf8(c.Text)), c.Registered) << c.Text;
    EXPECT_TRUE(keys().contains(QStringLiteral("NOVER")));
    EXPECT_TRUE(keys().contains(QStringLiteral("ZŁÓĆ")));

    // out of range: an empty text, success
    QString s = QStringLiteral("x");
    EXPECT_EQ(main->FormDefinitionSymbol(-1, &s), S_Ok);
    EXPECT_TRUE(s.isEmpty());
    s = QStringLiteral("x");
    EXPECT_EQ(main->FormDefinitionSymbol(main->FormDefinitionCount(), &s), S_Ok);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(main->FormDefinitionSymbol(0, nullptr), E_Unexpected);
    // layouts come as data only
    EXPECT_EQ(main->RegisterFormsDefinitionsFromFile(TArg(QStringLiteral(KVD2_FIXTURES_DIR "/two_defs.kvd2"))), 0);
}

TEST_F(FormQelApi, EachVersionHasOneMainObjectWithItsOwnRegistryAndHost)
{
    TTestHost other;
    IMain_ver1_0* again = nullptr;
    ASSERT_EQ(lib.Main10(&other, &again), S_Ok);
    EXPECT_EQ(again, main);
    EXPECT_EQ(host.Refs, 0u);   // the second host replaced the first
    EXPECT_EQ(other.Refs, 1u);
    again->Release();

    IMain_ver1_1* v11 = nullptr;
    IMain_ver1_1* v11again = nullptr;
    ASSERT_EQ(lib.Main11(&host, &v11), S_Ok);
    ASSERT_EQ(lib.Main11(&other, &v11again), S_Ok);
    EXPECT_EQ(v11, v11again);
    IMainEvents_v1_1* events = nullptr;
    ASSERT_EQ(v11->Get_Events(&events), S_Ok);
    EXPECT_EQ(events, &host);  // the first host stays
    events->Release();
    v11again->Release();

    // registries apart
    EXPECT_EQ(registerText(FixtureText(QStringLiteral("two_defs.kvd2"))), 2);
    EXPECT_EQ(v11->FormDefinitionCount(), 0);
    // the 1.1 object answers for 1.0 too; the 1.0 object does not for 1.1
    IMain_ver1_0* as10 = nullptr;
    ASSERT_EQ(v11->QueryInterface(IID_IMain_ver1_0, reinterpret_cast<void**>(&as10)), S_Ok);
    EXPECT_EQ(as10->FormDefinitionCount(), 0);
    as10->Release();
    void* none = nullptr;
    EXPECT_EQ(main->QueryInterface(IID_IMain_ver1_1, &none), E_NoInterface);
    EXPECT_EQ(none, nullptr);

    // a 1.1 set makes 1.1 forms that know their set
    ASSERT_EQ(v11->Set_Events(nullptr), S_Ok);
    EXPECT_EQ(v11->RegisterFormsDefinitionsFromData(TArg(FixtureText(QStringLiteral("two_defs.kvd2")))), 2);
    ISetForms_ver1_1* set = v11->NewSetForms();
    ASSERT_NE(set, nullptr);
    IForm_ver1_1* form = set->NewForm(TArg(QStringLiteral("ZAL_A")));
    ASSERT_NE(form, nullptr);
    ISetForms_ver1_1* back = nullptr;
    ASSERT_EQ(form->Get_MainSetForms(&back), S_Ok);
    EXPECT_EQ(back, set);
    back->Release();
    IPrintWindow_ver1_1* window = set->NewPrintWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Set_ShowMode(1), S_Ok);
    OleEnum mode = -1;
    EXPECT_EQ(window->Get_ShowMode(&mode), S_Ok);
    EXPECT_EQ(mode, 0);  // no parent window: modeless
    EXPECT_EQ(window->Release(), 0u);
    EXPECT_EQ(form->Release(), 0u);
    EXPECT_EQ(set->Release(), 0u);
    EXPECT_EQ(v11->Release(), 1u);
    EXPECT_EQ(other.Refs, 1u);
    ASSERT_EQ(lib.Main10(&host, &again), S_Ok);
    EXPECT_EQ(other.Refs, 0u);
    again->Release();
}

TEST_F(FormQelApi, NewFormAsksTheHostOnceAndFieldsTakeTextAndStyle)
{
    answerWith(QStringLiteral("elements.kvd2"));
    ISetForms_ver1_0* set = main->NewSetForms();
    ASSERT_NE(set, nullptr);
    IForm_ver1_0* form = set->NewForm(TArg(QStringLiteral("Test1")));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(host.Requested, QStringList{QStringLiteral("Test1")});
    OleVariant v;
    ASSERT_EQ(form->Get_FormSymbol(&v), S_Ok);
    EXPECT_EQ(TakeText(v), QStringLiteral("Test1"));  // the host's spelling
    EXPECT_EQ(form->Set_Title(TArg(QStringLiteral("PIT-37 zeznanie"))), S_Ok);
    ASSERT_EQ(form->Get_Title(&v), S_Ok);
    EXPECT_EQ(TakeText(v), QStringLiteral("PIT-37 zeznanie"));

    // the registry finds TEST1 for Test1, but the element's symbol is matched letter for
    // letter: the document has no definition and the set no error
    EXPECT_EQ(field(form, QStringLiteral("P2")), QString());
    EXPECT_EQ(errorCount(set), 0);
    form->Release();

    form = set->NewForm(TArg(QStringLiteral("TEST1")));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(host.Requested.size(), 1);  // registered now: not asked again
    IField_ver1_0* f = nullptr;
    ASSERT_EQ(form->Get_Field(TArg(QStringLiteral("P2")), &f), S_Ok);
    EXPECT_EQ(f->Set_VisibleText(TArg(QStringLiteral("KOWALSKA"))), S_Ok);
    EXPECT_EQ(f->Set_Color(0x0000FF), S_Ok);
    EXPECT_EQ(f->Set_FontName(TArg(QStringLiteral("Arial"))), S_Ok);
    EXPECT_EQ(f->Set_FontItalic(WordTrue), S_Ok);
    EXPECT_EQ(f->Set_FontBold(WordTrue), S_Ok);
    EXPECT_EQ(f->Set_FontBold(WordFalse), S_Ok);
    WordBool bold = -5, italic = -5;
    Cardinal color = 0;
    EXPECT_EQ(f->Get_FontBold(&bold), S_Ok);
    EXPECT_EQ(f->Get_FontItalic(&italic), S_Ok);
    EXPECT_EQ(f->Get_Color(&color), S_Ok);
    EXPECT_EQ(bold, WordFalse);
    EXPECT_EQ(italic, WordTrue);
    EXPECT_EQ(color, 0x0000FFu);
    ASSERT_EQ(f->Get_FontName(&v), S_Ok);
    EXPECT_EQ(TakeText(v), QStringLiteral("Arial"));
    f->Release();
    QString visible;
    EXPECT_EQ(field(form, QStringLiteral("p2"), &visible), QStringLiteral("P2"));
    EXPECT_EQ(visible, QStringLiteral("KOWALSKA"));

    // a symbol the document lacks: an empty field whose setters change nothing
    ASSERT_EQ(form->Get_Field(TArg(QStringLiteral("NOSUCH")), &f), S_Ok);
    EXPECT_EQ(f->Set_VisibleText(TArg(QStringLiteral("x"))), S_Ok);
    ASSERT_EQ(f->Get_FieldValue(&v), S_Ok);
    EXPECT_EQ(v.Vt, OleVariant::VtI4);
    EXPECT_EQ(v.Int, 0);
    ASSERT_EQ(f->Get_VisibleText(&v), S_Ok);
    EXPECT_EQ(TakeText(v), QString());
    EXPECT_EQ(f->Release(), 0u);

    // two forms of one symbol are two documents
    IForm_ver1_0* second = set->NewForm(TArg(QStringLiteral("TEST1")));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(field(second, QStringLiteral("P2"), &visible), QStringLiteral("P2"));
    EXPECT_EQ(visible, QString());
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(form->Release(), 0u);
    EXPECT_EQ(set->Release(), 0u);
}

TEST_F(FormQelApi, DatesOfAFieldAreDayMonthYear)
{
    answerWith(QStringLiteral("elements.kvd2"));
    ISetForms_ver1_0* set = main->NewSetForms();
    IForm_ver1_0* form = set->NewForm(TArg(QStringLiteral("TEST1")));
    ASSERT_NE(form, nullptr);
    IField_ver1_0* f = nullptr;
    ASSERT_EQ(form->Get_Field(TArg(QStringLiteral("P4")), &f), S_Ok);
    OleVariant v;
    EXPECT_EQ(f->Get_AsDateTime(&v), S_Ok);  // no value yet: error 1, empty, success
    EXPECT_EQ(TakeText(v), QString());
    EXPECT_EQ(errorCount(f), 1);
    EXPECT_EQ(f->Set_AsDateTime(TArg(QStringLiteral("31-12-2012"))), S_Ok);
    EXPECT_EQ(f->Get_AsDateTime(&v), S_Ok);
    EXPECT_EQ(TakeText(v), QStringLiteral("31-12-2012"));
    for (const char* bad : {"2012-12-31", "", "31-02-2012", "31-12-2012 25:00"}) {
        EXPECT_EQ(f->Set_AsDateTime(TArg(QString::fromLatin1(bad))), S_Ok) << bad;
        EXPECT_EQ(f->Get_AsDateTime(&v), S_Ok);
        EXPECT_EQ(TakeText(v), QStringLiteral("31-12-2012")) << bad;
    }
    EXPECT_EQ(errorCount(f), 4);  // the empty text's entry "1=" is the failed read's, kept once
    ITarvikLibErrors* errors = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_ITarvikLibErrors, reinterpret_cast<void**>(&errors)), S_Ok);
    std::int32_t id = -1;
    EXPECT_EQ(errors->GetErrorID(1, &id), S_Ok);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(errors->GetErrorID(99, &id), S_Ok);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(errors->ErrorsClear(), S_Ok);
    EXPECT_EQ(errors->ErrorCount(), 0);
    errors->Release();
    f->Release();
    form->Release();
    EXPECT_EQ(set->Release(), 0u);
}

TEST_F(FormQelApi, HostsThatFailOrCallBackGiveNoFormAndNoHalfRegistration)
{
    ISetForms_ver1_0* set = main->NewSetForms();
    ASSERT_NE(set, nullptr);
    // nothing registered: no form, no error
    EXPECT_EQ(set->NewForm(TArg(QStringLiteral("PIT37"))), nullptr);
    EXPECT_EQ(errorCount(set), 0);

    // a failing host
    host.OnRequest = [](const QString&) { return E_Unexpected; };
    EXPECT_EQ(set->NewForm(TArg(QStringLiteral("PIT37"))), nullptr);

    // a host that asks for the form again from inside its answer: no endless recursion
    int depth = 0;
    host.OnRequest = [&](const QString& S) {
        ++depth;
        if (IForm_ver1_0* inner = set->NewForm(TArg(S)))
            inner->Release();
        return S_Ok;
    };
    EXPECT_EQ(set->NewForm(TArg(QStringLiteral("PIT37"))), nullptr);
    EXPECT_EQ(depth, 1);

    // a layout whose element does not load: a form without definition, nothing thrown
    host.OnRequest = [this](const QString&) {
        registerText(QStringLiteral("<root><FDEF SYMBOL=\"BROKEN\" VERSION=\"1\"><GRAPH><PD ID=\"x\"></FDEF></root>"));
        return S_Ok;
    };
    IForm_ver1_0* broken = set->NewForm(TArg(QStringLiteral("BROKEN")));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(field(broken, QStringLiteral("A1")), QString());
    broken->Release();
    EXPECT_EQ(set->Release(), 0u);

    // no host: nothing asked
    IMain_ver1_0* again = nullptr;
    ASSERT_EQ(lib.Main10(nullptr, &again), S_Ok);
    set = main->NewSetForms();
    host.Requested.clear();
    EXPECT_EQ(set->NewForm(TArg(QStringLiteral("OTHER"))), nullptr);
    EXPECT_TRUE(host.Requested.isEmpty());
    EXPECT_EQ(set->Release(), 0u);
    again->Release();
}

TEST_F(FormQelApi, ApplicationHandleFooterAndPrintWindowKeepTheirRules)
{
    ITarvikLibErrors* mainErrors = nullptr;
    ASSERT_EQ(main->QueryInterface(IID_ITarvikLibErrors, reinterpret_cast<void**>(&mainErrors)), S_Ok);
    mainErrors->ErrorsClear();
    EXPECT_EQ(main->Set_ApplicationHandle(77), S_Ok);
    if (mainErrors->ErrorCount() == 0) {  // no print window made in this process yet
        Cardinal handle = 0;
        EXPECT_EQ(main->Get_ApplicationHandle(&handle), S_Ok);
        EXPECT_EQ(handle, 77u);
        EXPECT_EQ(main->Set_ApplicationHandle(0), S_Ok);
    }
    mainErrors->ErrorsClear();
    mainErrors->Release();

    IFormsFooter* footer = nullptr;
    IFormsFooter* same = nullptr;
    ASSERT_EQ(main->Get_FormsFooter(&footer), S_Ok);
    footerMade = true;
    ASSERT_EQ(main->Get_FormsFooter(&same), S_Ok);
    EXPECT_EQ(footer, same);
    EXPECT_EQ(footer->Set_Text(TArg(QStringLiteral("Wydrukowano programem"))), S_Ok);
    OleVariant v;
    EXPECT_EQ(footer->Get_Text(&v), S_Ok);
    EXPECT_EQ(TakeText(v), QStringLiteral("Wydrukowano programem"));
    same->Release();
    footer->Release();

    ISetForms_ver1_0* set = main->NewSetForms();
    IPrintWindow_ver1_0* window = set->NewPrintWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Set_DefaultAction(2), S_Ok);
    EXPECT_EQ(window->Set_PrintTitle(TArg(QStringLiteral("Kowalski"))), S_Ok);
    OleEnum action = 0;
    EXPECT_EQ(window->Get_DefaultAction(&action), S_Ok);
    EXPECT_EQ(action, 2);
    EXPECT_EQ(window->Get_PrintTitle(&v), S_Ok);
    EXPECT_EQ(TakeText(v), QStringLiteral("Kowalski"));
    // once the library has its own window, the host cannot change the handle: error 4
    EXPECT_EQ(errorCount(main), 0);
    EXPECT_EQ(main->Set_ApplicationHandle(99), S_Ok);
    EXPECT_EQ(errorCount(main), 1);
    EXPECT_EQ(errorCount(window), 1);  // seen from below as well
    EXPECT_EQ(window->Release(), 0u);
    EXPECT_EQ(set->Release(), 0u);
}

TEST(FormQelApiUnload, ASymbolTextIsTheCallersOwn)
{
    QString symbol;
    {
        TLoadedLibrary lib;
        ASSERT_TRUE(lib.Loaded());
        IMain_ver1_0* main = nullptr;
        ASSERT_EQ(lib.Main10(nullptr, &main), S_Ok);
        main->RegisterFormsDefinitionsFromData(TArg(QStringLiteral("<FDEF SYMBOL=\"PIT37\" VERSION=\"1\">")));
        for (int i = 0; i < main->FormDefinitionCount() && symbol != QLatin1String("PIT37"); ++i)
            ASSERT_EQ(main->FormDefinitionSymbol(i, &symbol), S_Ok);
        main->Release();
    }  // unloaded as far as the host is concerned
    EXPECT_EQ(symbol, QStringLiteral("PIT37"));
    symbol.append(QStringLiteral("_18"));  // the caller's own text
    EXPECT_EQ(symbol, QStringLiteral("PIT37_18"));
}

TEST_F(FormQelApi, ASetWritesItsSheetsAsPdfWithoutAWindow)
{
    answerWith(QStringLiteral("two_defs.kvd2"));
    ISetForms_ver1_0* set = main->NewSetForms();
    IForm_ver1_0* a = set->NewForm(TArg(QStringLiteral("ZAL_A")));
    IForm_ver1_0* b = set->NewForm(TArg(QStringLiteral("ZAL_B")));
    ASSERT_TRUE(a && b);
    IField_ver1_0* f = nullptr;
    ASSERT_EQ(a->Get_Field(TArg(QStringLiteral("A1")), &f), S_Ok);
    f->Set_VisibleText(TArg(QStringLiteral("KOWALSKA")));
    f->Release();
    IFormQelBatchSet* batch = nullptr;
    ASSERT_EQ(set->QueryInterface(IID_IFormQelBatchSet, reinterpret_cast<void**>(&batch)), S_Ok);
    const QString pdf = TestRootDir() + QStringLiteral("/zal.pdf");
    QString error;
    ASSERT_EQ(batch->PrintSheetsToPdf(QStringLiteral("1..4"), WordFalse, WordTrue, QStringLiteral("Zał"), pdf, &error), S_Ok)
        << error.toStdString();
    EXPECT_TRUE(PdfTool(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+5"))));
    EXPECT_TRUE(PdfTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("KOWALSKA")));
    // a list that cannot be read, a file that cannot be written: a Polish reason, no file
    EXPECT_EQ(batch->PrintSheetsToPdf(QStringLiteral("x..2"), WordFalse, WordFalse, QString(), pdf, &error), E_Unexpected);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Nieprawidłowa lista arkuszy")));
    EXPECT_EQ(batch->PrintSheetsToPdf(QString(), WordFalse, WordFalse, QString(), pdf + QStringLiteral("/x/y.pdf"), &error),
              E_Unexpected);
    EXPECT_FALSE(error.isEmpty());
    batch->Release();
    a->Release();
    b->Release();
    EXPECT_EQ(set->Release(), 0u);
}

TEST_F(FormQelApi, ThePrintWindowShowsByModeAsksBeforeClosingAndTellsTheHost)
{
    IMain_ver1_1* v11 = nullptr;
    ASSERT_EQ(lib.Main11(&host, &v11), S_Ok);
    ASSERT_EQ(v11->Set_Events(&host), S_Ok);
    v11->RegisterFormsDefinitionsFromData(TArg(FixtureText(QStringLiteral("two_defs.kvd2"))));  // once per process
    ISetForms_ver1_1* set = v11->NewSetForms();
    IForm_ver1_1* form = set->NewForm(TArg(QStringLiteral("ZAL_A")));
    ASSERT_NE(form, nullptr);
    IPrintWindow_ver1_1* window = set->NewPrintWindow();
    ASSERT_NE(window, nullptr);
    // the handle makes the window without showing it
    const Cardinal handle = window->WindowHandle();
    QWidget* w = QWidget::find(WId(handle));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(window->Set_PrintTitle(TArg(QStringLiteral("ABC"))), S_Ok);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Drukowanie, tworzenie PDF, wysyłanie e-mail: ABC"));
    auto* run = w->findChild<QAbstractButton*>(QStringLiteral("b_Print"));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(window->Set_DefaultAction(2), S_Ok);
    EXPECT_EQ(run->text(), QStringLiteral("Wyślij PDF"));
    EXPECT_EQ(window->Set_DefaultAction(5), S_Ok);  // kept, changes nothing
    OleEnum action = 0;
    EXPECT_EQ(window->Get_DefaultAction(&action), S_Ok);
    EXPECT_EQ(action, 5);
    EXPECT_EQ(run->text(), QStringLiteral("Wyślij PDF"));
    EXPECT_EQ(window->Show(), S_Ok);
    EXPECT_TRUE(w->isVisible());
    // the host says no: the window stays and the object's count is as it was
    host.CloseAnswer = WordFalse;
    window->AddRef();
    const std::uint32_t before = window->Release();
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(host.CloseQueries, 1);
    window->AddRef();
    EXPECT_EQ(window->Release(), before);
    // the host says yes: the window goes and the host is told
    host.CloseAnswer = WordTrue;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QWidget::find(WId(handle)), nullptr);
    EXPECT_EQ(host.ClosedCount, 1);
    // shown again: a new window
    EXPECT_EQ(window->Show(), S_Ok);
    EXPECT_NE(window->WindowHandle(), handle);
    // embedded: a borderless child at 0,0 of the host's window
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    IPrintWindow_ver1_1* embedded = set->NewPrintWindow();
    EXPECT_EQ(embedded->Set_ParentWindowHandle(Cardinal(parent.winId())), S_Ok);
    EXPECT_EQ(embedded->Set_ShowMode(2), S_Ok);
    EXPECT_EQ(embedded->Show(), S_Ok);
    QWidget* child = QWidget::find(WId(embedded->WindowHandle()));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parentWidget(), &parent);
    EXPECT_EQ(child->pos(), QPoint(0, 0));
    EXPECT_TRUE(child->isVisible());
    // released by the host while open: gone without a question or a notice
    EXPECT_EQ(embedded->Release(), 0u);
    EXPECT_EQ(parent.findChildren<QDialog*>().size(), 0);
    EXPECT_EQ(window->Release(), 0u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.ClosedCount, 1);
    EXPECT_EQ(host.CloseQueries, 2);
    form->Release();
    set->Release();
    ASSERT_EQ(v11->Set_Events(nullptr), S_Ok);
    v11->Release();
}

TEST_F(FormQelApi, ThePrintWindowOpensOverStoredCorrectionsThatDoNotReadAndSaysWhy)
{
    main->RegisterFormsDefinitionsFromData(TArg(FixtureText(QStringLiteral("two_defs.kvd2"))));  // once per process
    host.Store[{2, QStringLiteral("FieldsCorrects_ZAL_A_2")}] = QString::fromLatin1(QByteArray("<FSC ID=\"K\"").toHex());
    ISetForms_ver1_0* set = main->NewSetForms();
    IForm_ver1_0* form = set->NewForm(TArg(QStringLiteral("ZAL_A")));
    ASSERT_NE(form, nullptr);
    IPrintWindow_ver1_0* window = set->NewPrintWindow();
    ASSERT_NE(window, nullptr);
    const int inherited = errorCount(set);  // the window's list goes on with its set's
    EXPECT_NE(QWidget::find(WId(window->WindowHandle())), nullptr);
    EXPECT_EQ(errorCount(window), inherited + 1);
    window->Release();
    form->Release();
    set->Release();
    host.Store.clear();
}
