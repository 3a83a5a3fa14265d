// The sending dialog offscreen, every dialog answered by a script, against the loopback
// gateway of TestGateway.h.

#include "EDeklaracjeTestSupport.h"
#include "TestGateway.h"
#include "TestSupport.h"

#include "base/Cp1250.h"
#include "base/Folders.h"
#include "base/QelUtils.h"
#include "base/gui/WindowRoutines.h"
#include "efiling/core/Authorisation.h"
#include "efiling/core/FormDataFunctions.h"
#include "efiling/core/QelXSDXML.h"
#include "efiling/core/XSDModel.h"
#include "efiling/gui/EditMemoForm.h"
#include "efiling/gui/EditPodpisForm.h"
#include "efiling/gui/SelectFormulToSendForm.h"
#include "efiling/gui/WizardBezPodpisu.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "sets/DeclarationFile.h"
#include "shell/help/Raport.h"
#include "shell/update/ActualManager.h"

#include <QApplication>
#include <QLabel>
#include <QDeadlineTimer>
#include <QScreen>
#include <QWindow>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace {

using Answer = TTestGateway::Answer;

// The picture goes next to the test executable, so an application object must already exist.
// "memo" ends up there as a PNG whose name ends in memo.png, and a later run writes over it.
QString shotPath(const QString& Name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/issue-57-") + Name + QStringLiteral(".png");
}

// Offscreen the widget draws itself; on a real X server (run with "-platform xcb") the
// picture is the server's, window frame included.
void shoot(QWidget& W, const QString& Name)
{
    // A widget has to be shown and its events handled before it has a layout and a window handle,
    // so both branches below start from here.
    W.show();
    QApplication::processEvents();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Three seconds is an upper bound. If the server never exposes the window, the loop ends
        // and the picture is taken anyway, so a slow display cannot hang the run.
        QDeadlineTimer deadline(3000);
        while (!(W.windowHandle() && W.windowHandle()->isExposed()) && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Being exposed does not mean that everything has been painted, so events are handled for
        // another 400 ms before the screen is read.
        QDeadlineTimer settle(400);
        while (!settle.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Window id 0 makes grabWindow read the screen itself rather than one window. The
        // rectangle is therefore the outer frame in screen coordinates, not the client area.
        const QRect frame = W.frameGeometry();
        W.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(shotPath(QStringLiteral("x11-") + Name));
    } else {
        W.grab().save(shotPath(Name));
    }
    // Callers go on using the widget after the picture, so it is only hidden here, never closed:
    // closing a dialog would set its result.
    W.hide();
}

// Every dialog goes to the handler of its object name; others are cancelled.
class Dialogs {
public:
    // Installing the runner returns the one it replaces, which the destructor puts back. The
    // lambda holds this, so the object must stay where it was built for as long as its runner is
    // installed.
    Dialogs()
        : m_previous(SetDialogRunner([this](QDialog& D) {
              // The name is noted before the lookup, so dialogs without a handler appear in Opened
              // too. Tests rely on this to show that a dialog was never reached.
              Opened << D.objectName();
              const auto it = Handlers.find(D.objectName());
              // The returned number is what the code opening the dialog gets as its result. No
              // event loop of the dialog runs here: a handler works the controls directly and
              // returns at once.
              return it == Handlers.end() ? int(QDialog::Rejected) : it->second(D);
          }))
    {
    }
    // The destructor body runs before the members are destroyed, so the runner is gone before
    // Handlers is. Nested instances have to end in reverse order for the right runner to come
    // back.
    ~Dialogs() { SetDialogRunner(m_previous); }
    // Looked up afresh at each opening, so a test may replace an entry between two runs. A dialog
    // without an object name is found under the empty string.
    std::map<QString, std::function<int(QDialog&)>> Handlers;
    QStringList Opened;

private:
    TDialogRunner m_previous;
};

// Answers the signature dialog with an amount and the unsigned choice. The cast is unchecked, so
// register this only under TEditPodpis_Form. If the dialog refuses the amount its result stays 0,
// which the caller reads as a cancel.
int chooseUnsigned(QDialog& D, const QString& Amount, bool Shoot = false)
{
    auto& podpis = static_cast<TEditPodpis_Form&>(D);
    podpis.e_Kwota->setText(Amount);
    if (Shoot)
        shoot(podpis, QStringLiteral("signature"));
    // click() runs the connected slot before it returns, so result() on the next line already
    // holds the outcome.
    podpis.BitBtn1->click();
    return podpis.result();
}

// Checks the wizard's wording, then sends straight from the p_XML2i3 page without walking through
// the pages before it. The result is the one b_WyslijClick leaves in the dialog.
int sendInWizard(QDialog& D, bool Shoot = false)
{
    auto& wizard = static_cast<TWizardBezPodpisu_Form&>(D);
    // the words a person reads are spelled right
    QStringList words{wizard.windowTitle()};
    // findChildren searches the whole tree, so labels on pages that are not current are checked as
    // well.
    for (const QLabel* label : wizard.findChildren<QLabel*>())
        words << label->text();
    // The spaces around "sa" limit the match to the separate word, and joining with a line break
    // keeps a match from being formed across two labels.
    for (const char* wrong : {"sysytemu", " sa ", "porzebny"})
        EXPECT_FALSE(words.join(QLatin1Char('\n')).contains(QString::fromUtf8(wrong))) << wrong;
    // On a list, contains compares whole entries, so one label must hold exactly this sentence,
    // full stop included.
    EXPECT_TRUE(words.contains(QStringLiteral("Zanim wyślesz upewnij się, że są poprawne."))) << words.join(QLatin1Char('|')).toStdString();
    if (Shoot)
        for (QWidget* page : {wizard.p_Start, wizard.p_XML1, wizard.p_XML2i3, wizard.p_Wysylanie}) {
            wizard.PageControl->setCurrentWidget(page);
            shoot(wizard, QStringLiteral("wizard-") + page->objectName());
        }
    // The picture loop leaves p_Wysylanie as the current page, so the page to send from is set
    // again whether or not pictures were taken.
    wizard.PageControl->setCurrentWidget(wizard.p_XML2i3);
    wizard.b_WyslijClick();
    return wizard.result();
}

// Sets up one return in a sending dialog wired to the loopback gateway. Tests script the gateway
// through server, the message boxes through ui and the dialogs through dialogs, then call the
// form's slots and look at what was requested, shown and recorded.
class SendingDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against a gateway that is not listening.
        ASSERT_TRUE(server.listening());
        // The report is shared by the whole process. Text left by an earlier test would otherwise
        // satisfy or break the checks that search it.
        ClearRaport();
        set = LoadSet(QStringLiteral("pit37_joint_pito_pitd.txt"));
        ret = ReturnOf(*set);
        form = std::make_unique<TSelectFormulToSend_Form>();
        form->Gateway.ProductionUrl = server.url();
        // Production and test use different paths of the same server.
        form->Gateway.TestUrl = server.url("/test");
        form->Gateway.ReceiptPageUrl = QStringLiteral("https://127.0.0.1/upo");
        form->Gateway.TimeoutMs = 5000;
        form->Gateway.Ssl = TTestGateway::trustLoopback();
        // Without a pause between status reads, a run that polls several times takes no extra
        // time.
        form->PollPauseMs = 0;
        form->OnGetSposobOpodatkowania = [](TFormulData*) { return 2; };
        // Answers are kept by operation name and used in order: here the first status read gets
        // 102 and the second 200. The last answer goes on being used, as when a list with one
        // entry serves five reads in the history test.
        server.Script["sendUnsignDocument"] = {Answer{"200 OK", TTestGateway::sendReply("ref-123", 300, "W trakcie")}};
        server.Script["requestUPO"] = {Answer{"200 OK", TTestGateway::statusReply(102, "W kolejce")},
                                       Answer{"200 OK", TTestGateway::statusReply(200, "Przyjęto")}};
    }
    QStringList shownTexts() const
    {
        QStringList out;
        for (const auto& s : ui->shown)
            out << s.text;
        return out;
    }
    // Searches every message since ui->shown was last cleared. A test with several runs must clear
    // it between them, or a message of an earlier run would satisfy the check.
    bool shown(const QString& Part) const { return shownTexts().join(QLatin1Char('\n')).contains(Part); }

    // Members are destroyed in reverse order, so the form goes first, while the server, the
    // scripted answers, the dialog runner and the set it works on still exist.
    TTestGateway server;
    ScriptedUi ui;
    Dialogs dialogs;
    std::unique_ptr<TDeclarationSet> set;
    // Points into the documents owned by set and must not be used after set is gone.
    TFormulData* ret = nullptr;
    std::unique_ptr<TSelectFormulToSend_Form> form;
};

} // namespace

// Follows one sending from the button to the receipt, then writes the set out and reads it back.
// The amount must be in the document sent, and must be missing from the kept XML, the written set
// and the report.
TEST_F(SendingDialog, SendsWithoutSignatureAndKeepsTheReceiptButNeverTheAmount)
{
    dialogs.Handlers[QStringLiteral("TEditPodpis_Form")] = [](QDialog& D) { return chooseUnsigned(D, QStringLiteral("12 345,67"), true); };
    dialogs.Handlers[QStringLiteral("TWizardBezPodpisu_Form")] = [](QDialog& D) { return sendInWizard(D, true); };
    ui->answers = {ID::NO};  // the receipt question after the acceptance
    // the set is saved as soon as the identifier is known, and at every status read
    QList<int> saved;  // the status read back (0: none yet)
    // Reads the history from the return, not from form->Data, so it shows that the record had
    // already been put into the return when saving was asked for.
    form->SaveDeclaration = [&] {
        const TStatusHistory h = LoadStatusHistory(ret);
        EXPECT_EQ(h.size(), 1U);
        // A record without any status would be noted as -1 and so fail the comparison with 0, 102,
        // 200.
        if (!h.empty() && h[0].Identyfikator == QLatin1String("ref-123"))
            saved << h[0].StatusNo.value_or(-1);
        return true;
    };
    form->SetFormulList({ret});
    EXPECT_EQ(form->ListBox1->currentRow(), 0);
    form->b_WyslijClick();
    // One save follows the sending and one each of the two status reads. The 300 in the sending
    // reply is not taken as the record's status: the first save still has 0.
    EXPECT_EQ(saved, (QList<int>{0, 102, 200}));

    // This one is an ASSERT because the lines below index the requests.
    ASSERT_EQ(server.Requests.size(), 3) << shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(server.Requests[0].Operation, "sendUnsignDocument");
    EXPECT_EQ(server.Requests[1].Operation, "requestUPO");
    EXPECT_EQ(server.Requests[2].Operation, "requestUPO");
    // the document is the generator's XML of the set with the authorising element added
    std::map<QString, TScriptVariant> exports;
    {
        // A second, separate generation gives the exported values from which the expected
        // authorising element is built.
        ScriptedQuestions q;
        TSelectFormulToSendCore core(&q);
        exports = core.GenerateReturn(ret).Exports;
    }
    QString expected;
    int status = -1;
    RunEdekxml({FixturePath(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"))}, status, &expected);
    ASSERT_FALSE(expected.isEmpty());
    // Currency counts ten-thousandths, so 12345.67 is 123456700 units.
    ASSERT_TRUE(InsertAuthorisingElement(expected, AuthorisingElement(AuthorisingDataFromExports(exports, Currency::fromUnits(123456700)), true)));
    // The request carries the document as base64 of its UTF-8 bytes. Once decoded it must equal
    // the expected text character for character, so nothing but the authorising element may differ
    // from the generator's output.
    const QString sent = QString::fromUtf8(QByteArray::fromBase64(server.Requests[0].Param));
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(sent.contains(QStringLiteral("<podp:Kwota>12345.67</podp:Kwota>")));
    EXPECT_TRUE(server.Requests[1].Param == "ref-123");

    ASSERT_EQ(form->Data.size(), 1U);
    const TStatusRecord rec = form->Data[0];
    EXPECT_EQ(rec.Identyfikator, QStringLiteral("ref-123"));
    EXPECT_EQ(rec.StatusNo, 200);
    EXPECT_EQ(rec.StatusTx, QStringLiteral("Przyjęto"));
    EXPECT_FALSE(rec.Test);
    EXPECT_EQ(rec.CzyKorekta, 0);
    EXPECT_TRUE(rec.UPO.contains("UPO 200"));
    // The XML kept in the record carries the note, while the document sent carried the element
    // with the amount.
    EXPECT_TRUE(rec.XML.contains(QString::fromUtf8(kAuthorisationNote)));
    EXPECT_TRUE(form->SaveNeeded());
    EXPECT_TRUE(ret->IsPrinted());
    EXPECT_TRUE(shown(QStringLiteral("Status informuje że dokument został przetworzony poprawnie.")));

    // saved and read again, the record is in the return; the amount is nowhere
    // written as the program writes a set (the blocks of TDocumentSet::WriteSet)
    QStringList lines, symbols;
    // All symbols are gathered first because the header of each block is given the complete list.
    for (const auto& doc : set->Documents())
        symbols << doc->FormSymbol;
    for (size_t i = 0; i < set->Documents().size(); ++i) {
        TFormulData* doc = set->Documents()[i].get();
        QStringList block = DeclarationBlockHeader(i == 0, symbols, doc->FormSymbol, QString());
        doc->SaveDataToStrings(&block, {.WithParams = true});
        lines << QStringLiteral("[BEGINDATA]") << block << QStringLiteral("[ENDDATA]");
    }
    // Loading into a fresh set proves that the record survives in the written text and not merely
    // in memory.
    TDeclarationSet reopened;
    ASSERT_TRUE(reopened.LoadLines(lines)) << reopened.Error.toStdString();
    TStatusHistory back = LoadStatusHistory(ReturnOf(reopened));
    ASSERT_EQ(back.size(), 1U);
    // the time is kept to 15 digits
    EXPECT_NEAR(back[0].DataCzas, rec.DataCzas, 1e-9);
    // Once the time has passed its tolerance (1e-9 of a day is under 0.1 ms), it is made equal so
    // that one comparison can cover all the other fields exactly.
    back[0].DataCzas = rec.DataCzas;
    EXPECT_EQ(back[0], rec);
    const QString file = lines.join(QLatin1Char('\n'));
    const QString report = Raport() ? Raport()->join(QLatin1Char('\n')) : QString();
    // The spellings are the one used in the XML, the one typed, and the typed one without its
    // space.
    for (const QString& secret : {QStringLiteral("12345.67"), QStringLiteral("12 345,67"), QStringLiteral("12345,67")}) {
        EXPECT_FALSE(file.contains(secret));
        // Text can also be written as hexadecimal of its Windows-1250 bytes, where a plain search
        // would miss it.
        EXPECT_FALSE(file.contains(BufferToHex(WideToCp1250(secret))));
        EXPECT_FALSE(report.contains(secret));
        EXPECT_FALSE(back[0].XML.contains(secret));
    }
    EXPECT_TRUE(report.contains(QStringLiteral("KONIEC wysyłania danych zeznania")));

    form->SetCurrentRecord(0);
    // Writes the record's details to the report, which is another place where the amount could
    // surface.
    form->b_WiecejInfoClick();
    EXPECT_FALSE(Raport()->join(QString()).contains(QStringLiteral("12345.67")));
    form->resize(820, 560);
    shoot(*form, QStringLiteral("dialog-history"));
}

TEST_F(SendingDialog, StopEndsALoopingGenerationAndNothingIsSent)
{
    const QString path = WriteLoopingDefinition(QStringLiteral("TESTPETLAOKNO"));
    ASSERT_FALSE(path.isEmpty());
    // The form symbol decides which definition is used, so this makes the return generate from the
    // looping one just written.
    ret->FormSymbol = QStringLiteral("TESTPETLAOKNO");
    form->SetFormulList({ret});
    QString captionWhileRunning;
    // STOP once the generation runs (the report lines before it let the window work too)
    QTimer whileRunning;
    // A zero timer fires on every pass of the event loop, including passes made inside
    // b_WyslijClick. It does nothing until the generation has started.
    QObject::connect(&whileRunning, &QTimer::timeout, form.get(), [&] {
        if (!form->Generating())
            return;
        // Stopped before the click so that STOP is pressed once. The same button starts a sending
        // when none is running.
        whileRunning.stop();
        // Has to be read here, because the caption is back to normal by the time b_WyslijClick
        // returns.
        captionWhileRunning = form->b_Wyslij->text();
        form->b_Wyslij->click();
    });
    whileRunning.start(0);
    // Returns only when the generation has ended, so a STOP without effect would show as a test
    // that never finishes.
    form->b_WyslijClick();
    QFile::remove(path);
    EXPECT_EQ(captionWhileRunning, QStringLiteral("STOP"));
    EXPECT_EQ(form->b_Wyslij->text(), QStringLiteral("&Wyślij >>"));
    EXPECT_TRUE(form->b_Wyslij->isEnabled());
    EXPECT_TRUE(form->ListBox1->isEnabled());
    EXPECT_FALSE(form->Generating());
    EXPECT_TRUE(shown(QStringLiteral("zostało przerwane przez użytkownika!"))) << shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(server.Requests.isEmpty());
    EXPECT_TRUE(form->Data.empty());
    EXPECT_FALSE(dialogs.Opened.contains(QStringLiteral("TEditPodpis_Form")));
}

TEST_F(SendingDialog, CancelsEndTheRunWithoutARequest)
{
    form->SetFormulList({ret});
    // the signature dialog closed
    dialogs.Handlers[QStringLiteral("TEditPodpis_Form")] = [](QDialog& D) {
        // The signature dialog's third button closes it without a choice, and its result then ends
        // the run.
        static_cast<TEditPodpis_Form&>(D).BitBtn3->click();
        return D.result();
    };
    form->b_WyslijClick();
    EXPECT_TRUE(shown(QStringLiteral("zostało przerwane przez użytkownika!")));
    // an empty amount keeps the dialog open with a message; then the wizard is closed
    ui->shown.clear();
    dialogs.Handlers[QStringLiteral("TEditPodpis_Form")] = [this](QDialog& D) {
        auto& podpis = static_cast<TEditPodpis_Form&>(D);
        podpis.BitBtn1->click();
        // 0 means that no result was set: the dialog refused the empty amount and is still waiting
        // for a better one.
        EXPECT_EQ(podpis.result(), 0);
        EXPECT_TRUE(shown(QStringLiteral("Proszę o wpisanie kwoty z zeszłorocznego zeznania")));
        podpis.e_Kwota->setText(QStringLiteral("-5"));
        podpis.BitBtn1->click();
        EXPECT_TRUE(shown(QStringLiteral("nie jest poprawną kwotą")));
        // Zero is a valid amount, unlike an empty or negative one, so this answer takes the run on
        // to the wizard.
        return chooseUnsigned(D, QStringLiteral("0"));
    };
    dialogs.Handlers[QStringLiteral("TWizardBezPodpisu_Form")] = [](QDialog&) { return int(QDialog::Rejected); };
    form->b_WyslijClick();
    // The exclamation mark right after the word tells this message from the earlier one, which
    // goes on with "przez użytkownika!".
    EXPECT_TRUE(shown(QStringLiteral("zostało przerwane!")));
    EXPECT_TRUE(server.Requests.isEmpty());
    EXPECT_TRUE(form->Data.empty());
    EXPECT_FALSE(form->SaveNeeded());
}

TEST_F(SendingDialog, SignedSendingWithoutThePluginSaysSoAndSendsNothing)
{
    form->SetFormulList({ret});
    dialogs.Handlers[QStringLiteral("TEditPodpis_Form")] = [](QDialog& D) {
        // Picks the signed way. The sending must stop at the missing module before any request is
        // made.
        static_cast<TEditPodpis_Form&>(D).b_WyslijZPodpisem->click();
        return D.result();
    };
    form->b_WyslijClick();
    EXPECT_TRUE(shown(QStringLiteral("Moduł podpisu kwalifikowanego nie jest zainstalowany")));
    EXPECT_TRUE(server.Requests.isEmpty());
    EXPECT_TRUE(form->Data.empty());
}

TEST_F(SendingDialog, ACorrectionNeedsItsReasonAndKeepsIt)
{
    form->OnCzyToJestKorektaZaznania = [](TFormulData*) { return true; };
    form->SetFormulList({ret});
    // The form is never shown in this test, so isVisible would be false in any case. isHidden
    // tells whether the panel itself was hidden.
    EXPECT_FALSE(form->Panel4->isHidden());
    // A reason made only of spaces counts as missing.
    form->e_uzasadnienieKorekty->setPlainText(QStringLiteral("   "));
    form->b_WyslijClick();
    EXPECT_TRUE(shown(QStringLiteral("Nie wpisano przyczyny składania korekty")));
    EXPECT_FALSE(dialogs.Opened.contains(QStringLiteral("TEditPodpis_Form")));

    dialogs.Handlers[QStringLiteral("TEditPodpis_Form")] = [](QDialog& D) { return chooseUnsigned(D, QStringLiteral("100")); };
    dialogs.Handlers[QStringLiteral("TWizardBezPodpisu_Form")] = [](QDialog& D) { return sendInWizard(D); };
    form->e_uzasadnienieKorekty->setPlainText(QStringLiteral("Błędna kwota przychodu, \"poprawiona\"."));
    // setPlainText leaves the document marked as unmodified, which typing would not, so the flag
    // is set by hand.
    form->e_uzasadnienieKorekty->document()->setModified(true);  // as typed
    ui->answers = {ID::NO};
    form->b_WyslijClick();
    ASSERT_EQ(form->Data.size(), 1U);
    EXPECT_EQ(form->Data[0].CzyKorekta, 1);
    EXPECT_EQ(form->Data[0].Uzasadnienie, QStringLiteral("Błędna kwota przychodu, \"poprawiona\"."));
    // The reason is kept in two places, the status record and a field of the return, and the two
    // must agree.
    EXPECT_EQ(ret->GetFieldValue(QStringLiteral("ORDZU_P13")).toString(), form->Data[0].Uzasadnienie);
    // an accepted correction is sent again without the duplicate question
    ui->shown.clear();
    form->b_WyslijClick();
    EXPECT_FALSE(shown(QStringLiteral("było już wysłane i przyjęte")));
}

TEST_F(SendingDialog, AReasonTheReturnCannotHoldStopsTheSending)
{
    form->OnCzyToJestKorektaZaznania = [](TFormulData*) { return true; };
    form->SetFormulList({ret});
    // Checked beforehand so that finding no field at the end proves that the refused reason did
    // not create one.
    ASSERT_EQ(ret->FindField(QStringLiteral("ORDZU_P13")), nullptr);
    // The check mark U+2713 has no place in Windows-1250, while the Polish letters in the other
    // tests do.
    form->e_uzasadnienieKorekty->setPlainText(QStringLiteral("Poprawiona kwota \u2713"));
    form->e_uzasadnienieKorekty->document()->setModified(true);  // as typed
    form->b_WyslijClick();
    EXPECT_TRUE(shown(QStringLiteral("zawiera znaki, których nie można zapisać w zeznaniu"))) << shownTexts().join(QLatin1Char('\n')).toStdString();
    // nothing generated, asked or sent, and the return is as it was
    EXPECT_FALSE(Raport() && Raport()->join(QString()).contains(QStringLiteral("Zainicjowano wysyłanie")));
    EXPECT_FALSE(dialogs.Opened.contains(QStringLiteral("TEditPodpis_Form")));
    EXPECT_TRUE(server.Requests.isEmpty());
    EXPECT_TRUE(form->Data.empty());
    EXPECT_EQ(ret->FindField(QStringLiteral("ORDZU_P13")), nullptr);
    EXPECT_FALSE(form->SaveNeeded());
}

// The generation runs on a thread of its own while the window keeps reading the return (as
// it paints); every field it makes, writes or reads is served on the window's thread, which
// the debug build's check on every access to a document enforces: the whole generation of
// the return and its attachments, every kind of script function among it, runs under it.
TEST_F(SendingDialog, TheGenerationTouchesTheReturnOnlyOnTheWindowThread)
{
    // The script creates a field in the return and one in its attachment, copies the text from the
    // first to the second and calls a range of other functions. It gives 'PL' only if the final
    // condition holds, so the country code depends on those calls working.
    const QString path = WriteDefinitionWithScript(
        QStringLiteral("TESTWATKI"), QStringLiteral("Deklaracja.Podmiot1.AdresZamieszkania.AdresPol.etd:KodKraju"),
        QStringLiteral("begin UTWORZPOLE('ORDZU_P13'); TEKST('ORDZU_P13') := 'Pominięty przychód'; "
                       "UTWORZPOLEEX('PITD', 'TESTWATKI'); TEKSTEX('PITD', 'TESTWATKI') := TEKST('ORDZU_P13'); "
                       "EKSPORT('A') := PROCENT(6); EKSPORT('B') := DATAEX('PITD', 30); "
                       "EKSPORT('D') := DAJNUMERPRZELACZNIKA(6); EKSPORT('F') := DAJALIASFORMULARZA('PITD', 1); "
                       "if TAK(6, [1, 2]) and (NUMER(6) = NUMER(6)) and CZYJESTFORMULARZ('PITD') "
                       "and (KWOTAEX('PITD', 30) = SUMAEX('PITD', [30])) then Result := 'PL'; end;"));
    ASSERT_FALSE(path.isEmpty());
    ret->FormSymbol = QStringLiteral("TESTWATKI");
    ASSERT_EQ(ret->FindField(QStringLiteral("ORDZU_P13")), nullptr);
    form->SetFormulList({ret});
    int reads = 0;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        // Touches every field on each tick, including while the generation is adding new ones, so
        // unsynchronised access would have many chances to show.
        for (int i = 0; i < ret->Fields().Count(); ++i)
            ret->Fields().GetField(i)->GetChoices();
        ret->FindField(QStringLiteral("ORDZU_P13"));
        ++reads;
    });
    window.start(0);
    form->b_WyslijClick();
    window.stop();
    QFile::remove(path);
    // The timer can only have fired inside b_WyslijClick, so a count above zero proves that the
    // window went on working during the sending.
    EXPECT_GT(reads, 0);
    const TFormulField* reason = ret->FindField(QStringLiteral("ORDZU_P13"));
    ASSERT_NE(reason, nullptr) << Raport()->join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(reason->GetValueText(), QStringLiteral("Pominięty przychód"));
    TFormulData* pitd = ret->FindSubData(QStringLiteral("PITD"), false);
    ASSERT_NE(pitd, nullptr);
    EXPECT_EQ(pitd->GetFieldValue(QStringLiteral("TESTWATKI")).toString(), QStringLiteral("Pominięty przychód"));
    // the XML was whole: the sending went on to ask how to sign
    EXPECT_TRUE(dialogs.Opened.contains(QStringLiteral("TEditPodpis_Form"))) << Raport()->join(QLatin1Char('\n')).toStdString();
}

namespace {

// Runs Act once a generation runs and waits for the window to serve one of its calls, the
// call not yet served (the window thread waits for that here, serving nothing).
void whenTheGenerationWaits(QTimer& Timer, TSelectFormulToSend_Form* Form, const std::function<void()>& Act)
{
    // No context object is given because Act may delete the form. Form is not touched after Act,
    // and the timer is already stopped by then, so the lambda cannot run again with a dead
    // pointer.
    QObject::connect(&Timer, &QTimer::timeout, [&Timer, Form, Act] {
        if (!Form->Generating())
            return;
        Timer.stop();
        // Yields instead of handling events, since handling them could serve the very call that
        // must stay pending. It needs a generation that makes at least one call to the window, as
        // that of the fixture's return does.
        while (!Form->GenerationWaits())
            QThread::yieldCurrentThread();
        Act();
    });
    Timer.start(0);
}

} // namespace

// The window thread waits for a running generation only after giving up the calls the
// generation waits in for it: the dialog deleted (as its owner may) or the program quitting
// (every event loop ends) while the generation waits for the window ends the generation, and
// nothing is sent.
TEST_F(SendingDialog, DeletingTheDialogDuringAGenerationEndsIt)
{
    form->SetFormulList({ret});
    QTimer timer;
    // The dialog is destroyed while its own b_WyslijClick is still on the stack. That slot
    // therefore must not use the form's members once the generation has been ended this way.
    whenTheGenerationWaits(timer, form.get(), [this] { form.reset(); });
    form->b_WyslijClick();
    // From here on only the fixture's other members may be used.
    EXPECT_EQ(form, nullptr);
    EXPECT_TRUE(server.Requests.isEmpty());
    EXPECT_FALSE(dialogs.Opened.contains(QStringLiteral("TEditPodpis_Form")));
}

TEST_F(SendingDialog, ClosingTheDialogAndQuittingDuringAGenerationEndsIt)
{
    form->SetFormulList({ret});
    QTimer timer;
    whenTheGenerationWaits(timer, form.get(), [this] {
        form->b_Close->click();
        // Asks every running event loop to end, the one started by exec() below and any nested in
        // the sending.
        QCoreApplication::exit(0);
    });
    // The sending is started from inside exec(), because exit has an effect only on a loop that is
    // already running.
    QTimer::singleShot(0, form.get(), [this] { form->b_WyslijClick(); });
    EXPECT_EQ(QApplication::exec(), 0);  // once the sending has returned
    EXPECT_FALSE(form->Generating());
    EXPECT_EQ(form->result(), int(QDialog::Rejected));
    EXPECT_TRUE(shown(QStringLiteral("zostało przerwane przez użytkownika!"))) << shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(form->b_Wyslij->text(), QStringLiteral("&Wyślij >>"));
    EXPECT_TRUE(server.Requests.isEmpty());
    EXPECT_FALSE(dialogs.Opened.contains(QStringLiteral("TEditPodpis_Form")));
}

TEST_F(SendingDialog, DuplicateAndDeadlineQuestionsCanStopTheSending)
{
    TStatusRecord accepted;
    accepted.Identyfikator = QStringLiteral("stary");
    accepted.StatusNo = 200;
    // The history is stored in the return itself, and SetFormulList then reads it into the form.
    // Each change of the history below is followed by that call for the same reason.
    SaveStatusHistory(ret, {accepted});
    form->OnGetTerminRozliczenia = [](TFormulData*) { return QDate(2013, 4, 30); };
    form->SetFormulList({ret});
    // Answering no to the first question ends the run. The single message checked below also shows
    // that the deadline question was not reached.
    ui->answers = {ID::NO};
    form->b_WyslijClick();
    ASSERT_EQ(ui->shown.size(), 1U);
    EXPECT_TRUE(shown(QStringLiteral("To zeznanie było już wysłane i przyjęte")));

    // A record that is still pending brings up a different question from one already accepted.
    accepted.StatusNo = 301;
    SaveStatusHistory(ret, {accepted});
    form->SetFormulList({ret});
    ui->shown.clear();
    ui->answers = {ID::NO};
    form->b_WyslijClick();
    EXPECT_TRUE(shown(QStringLiteral("oczekuje na akceptację")));

    // With no history, no duplicate question can come first and only the deadline remains to be
    // asked about.
    SaveStatusHistory(ret, {});
    form->SetFormulList({ret});
    // Set to ten o'clock on the last day itself, so the warning depends on the pinned time and not
    // on the day the test is run.
    PinnedClock clock(QDateTime(QDate(2013, 4, 30), QTime(10, 0)));
    ui->shown.clear();
    ui->answers = {ID::NO};
    form->b_WyslijClick();
    ASSERT_EQ(ui->shown.size(), 1U);
    EXPECT_TRUE(shown(QStringLiteral("mija termin składania zeznania!")));
    EXPECT_TRUE(server.Requests.isEmpty());
    EXPECT_FALSE(dialogs.Opened.contains(QStringLiteral("TEditPodpis_Form")));
}

TEST_F(SendingDialog, FailuresAndRepliesWithoutIdentifierRecordNothing)
{
    form->SetFormulList({ret});
    dialogs.Handlers[QStringLiteral("TEditPodpis_Form")] = [](QDialog& D) { return chooseUnsigned(D, QStringLiteral("1")); };
    dialogs.Handlers[QStringLiteral("TWizardBezPodpisu_Form")] = [](QDialog& D) { return sendInWizard(D); };
    // An HTTP failure must be reported with its code and leave no record.
    server.Script["sendUnsignDocument"] = {Answer{"500 Internal Server Error", "<fault/>"}};
    form->b_WyslijClick();
    EXPECT_TRUE(shown(QStringLiteral("HTTP 500")));
    EXPECT_TRUE(shown(QStringLiteral("nie powiodło się")));
    EXPECT_TRUE(form->Data.empty());

    ui->shown.clear();
    // The transport succeeds here, but the body holds no identifier, so there is nothing to follow
    // up and nothing is recorded.
    server.Script["sendUnsignDocument"] = {Answer{"200 OK", "<html>przeciążenie</html>"}};
    form->b_WyslijClick();
    EXPECT_TRUE(shown(QStringLiteral("Brak identyfikatora danych")));
    EXPECT_TRUE(form->Data.empty());
    EXPECT_FALSE(form->SaveNeeded());
    // The history field must not even have been created, which is stricter than its being empty.
    EXPECT_EQ(ret->FindField(QString::fromLatin1(kStatusHistoryField)), nullptr);

    // no address: said before anything is generated
    ui->shown.clear();
    // Opened collects names over all runs, so it is emptied before checking that the last run
    // opens no dialog.
    dialogs.Opened.clear();
    form->Gateway.ProductionUrl.clear();
    form->b_WyslijClick();
    EXPECT_TRUE(shown(QStringLiteral("Nie ustawiono adresu bramki")));
    EXPECT_TRUE(dialogs.Opened.isEmpty());
}

TEST_F(SendingDialog, HistoryButtonsWorkOnTheCurrentRecord)
{
    TStatusRecord older;
    older.Identyfikator = QStringLiteral("abc");
    older.StatusNo = 301;
    // -1 stands for a purpose that was not recorded. The report must then say so instead of naming
    // a purpose.
    older.CzyKorekta = -1;
    TStatusRecord test = older;
    test.Test = true;
    test.Identyfikator = QStringLiteral("tst");
    SaveStatusHistory(ret, {older, test});
    form->SetFormulList({ret});
    ASSERT_EQ(form->Data.size(), 2U);
    EXPECT_TRUE(form->b_WiecejInfo->isVisibleTo(form.get()));
    // The second row is the test record, which the grid marks in its first column.
    EXPECT_EQ(form->DBGrid1->model()->data(form->DBGrid1->model()->index(1, 0)).toString(), QStringLiteral("TEST"));

    form->SetCurrentRecord(0);
    form->b_WiecejInfoClick();
    const QString report = Raport()->join(QString());
    EXPECT_TRUE(report.contains(QStringLiteral("Cel złożenia nie został zapamiętany w starszej wersji programu.")));
    EXPECT_TRUE(report.contains(QStringLiteral("Nie zapamiętane w starszej wersji programu.")));

    // the check of a pending record asks the gateway again (five times while it is pending)
    // and updates the record in place
    server.Script["requestUPO"] = {Answer{"200 OK", TTestGateway::statusReply(102, "W kolejce")}};
    form->b_GetStatusClick();
    EXPECT_EQ(form->Data[0].StatusNo, 102);
    // Nothing was sent in this test before, so all five requests come from this one check.
    EXPECT_EQ(server.Requests.size(), 5);
    EXPECT_TRUE(shown(QStringLiteral("trwa przetwarzanie przesłanych danych")));
    server.Script["requestUPO"] = {Answer{"200 OK", TTestGateway::statusReply(200, "Przyjęto")}};
    ui->answers = {ID::NO};
    form->b_GetStatusClick();
    EXPECT_EQ(form->Data[0].StatusNo, 200);
    // The new status must reach the history stored in the return as well as the list in the form.
    EXPECT_EQ(LoadStatusHistory(ret)[0].StatusNo, 200);

    // a test record's receipt cannot be printed; deleting the last record empties the field
    form->SetCurrentRecord(1);
    ui->shown.clear();
    form->b_UPOPrintClick();
    EXPECT_TRUE(shown(QStringLiteral("TESTOWEGO systemu e-Deklaracje")));
    // One yes for each of the two deletions below.
    ui->answers = {ID::YES, ID::YES};
    form->b_usunClick();
    // With the second record gone, the remaining one is selected explicitly before it is deleted
    // too.
    form->SetCurrentRecord(0);
    form->b_usunClick();
    EXPECT_TRUE(form->Data.empty());
    EXPECT_TRUE(ret->GetFieldValue(QString::fromLatin1(kStatusHistoryField)).toString().isEmpty());
    EXPECT_FALSE(form->b_WiecejInfo->isVisibleTo(form.get()));
}

// Each place that keeps a moment keeps its wall clock as the day number and gives that wall
// clock back, whatever the machine's zone: the record of a status check (stored in the return
// and shown in the grid), the date of the last update check, and a script's date-time written
// into the XML.
TEST_F(SendingDialog, MomentsAreKeptAsTheWallClocksDayNumberInEveryZone)
{
    // The input dialog has no object name, so its handler is stored under the empty string.
    dialogs.Handlers[QString()] = [](QDialog& D) {  // the identifier of the status check
        static_cast<QInputDialog&>(D).setTextValue(QStringLiteral("ref-7"));
        return int(QDialog::Accepted);
    };
    TQelPasInterpreter interpreter;
    ScriptedQuestions questions;
    TSelectFormulToSendCore core(&questions);
    interpreter.SetMainObject(&core);
    RegisterFormDataFunctions(interpreter);
    core.Interpreter = &interpreter;
    // what a value definition of the return's schema gives for a date-time element
    const auto scriptDate = [&](double Number) {
        TXSDClass element;
        element.Name = QStringLiteral("X");
        bool use = false;
        QVariant value;
        // Seventeen significant digits let a double pass through the script text and come back
        // unchanged.
        core.HandleGetValue(&element, QStringLiteral("Result:=") + QString::number(Number, 'g', 17), XSDVarType::Date, 0,
                            use, value);
        return value;
    };

    // One way of keeping a moment: keep turns a wall clock into the stored number, show turns a
    // number into displayed text. The loop skips whichever is empty.
    struct Caller {
        const char* name;
        std::function<double(const QDateTime&)> keep;  // none where no moment is kept
        std::function<QString(double)> show;           // none where the number is not shown
    };
    const Caller callers[] = {
        {"status check",
         [&](const QDateTime& Moment) {
             PinnedClock clock(Moment);
             // With an empty history there is no record to check, so the button asks for an
             // identifier, which the handler above supplies.
             SaveStatusHistory(ret, {});
             form->SetFormulList({ret});
             server.Script["requestUPO"] = {Answer{"200 OK", TTestGateway::statusReply(200, "Przyjęto")}};
             ui->answers = {ID::NO};  // the receipt is not wanted now
             form->b_GetStatusClick();
             const TStatusHistory kept = LoadStatusHistory(ret);
             // -1 is none of the expected numbers, so a missing or extra record fails the
             // comparison instead of crashing it.
             return kept.size() == 1 ? kept[0].DataCzas : -1.0;
         },
         [&](double Number) {
             TStatusRecord rec;
             rec.Identyfikator = QStringLiteral("ref-7");
             rec.DataCzas = Number;
             SaveStatusHistory(ret, {rec});
             form->SetFormulList({ret});
             return form->DBGrid1->model()->data(form->DBGrid1->model()->index(0, 1)).toString();
         }},
        {"update date", [](const QDateTime& Moment) { return UpdateDateText(Moment).toDouble(); }, nullptr},
        {"XML date-time",
         nullptr,
         [&](double Number) { return TQelXSDXML::ValueText(scriptDate(Number)); }},
    };
    // Day 0 is 30 December 1899, so 18:00 on the 31st is 1 + 0.75 = 1.75. Warsaw is one hour from
    // UTC at the January moment and two at the July one, so a conversion through UTC would shift
    // at least one of them: noon in July would become 41470.4166… instead of 41470.5.
    const struct {
        QDateTime moment;
        double number;
    } moments[] = {
        {QDateTime(QDate(2013, 1, 15), QTime(12, 0)), 41289.5},
        {QDateTime(QDate(2013, 7, 15), QTime(12, 0)), 41470.5},
        {QDateTime(QDate(1899, 12, 31), QTime(18, 0)), 1.75},
    };
    for (const char* zone : {"Europe/Warsaw", "UTC"}) {
        // Changes the zone for one pass of the loop only. The expected numbers are the same in
        // both passes.
        ZoneGuard guard(zone);
        for (const auto& m : moments)
            for (const Caller& c : callers) {
                SCOPED_TRACE(std::string(zone) + " " + c.name + " " + m.moment.toString(Qt::ISODate).toStdString());
                if (c.keep)
                    EXPECT_DOUBLE_EQ(c.keep(m.moment), m.number);
                if (c.show)
                    EXPECT_EQ(c.show(m.number).toStdString(), m.moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString());
            }
    }
}

TEST(SendingDialogParts, MemoEditorAndAmounts)
{
    Dialogs dialogs;
    dialogs.Handlers[QStringLiteral("TEditMemo_Form")] = [](QDialog& D) {
        auto& memo = static_cast<TEditMemo_Form&>(D);
        EXPECT_EQ(memo.windowTitle(), QStringLiteral("Uzasadnienie"));
        // Appending starts a new paragraph, which comes back as a line break in the edited text.
        memo.Memo->appendPlainText(QStringLiteral("dopisane"));
        shoot(memo, QStringLiteral("memo"));
        memo.BitBtn1->click();
        return memo.result();
    };
    QString text = QStringLiteral("pierwsza linia");
    EXPECT_TRUE(TEditMemo_Form::Edit(nullptr, QStringLiteral("Uzasadnienie"), text));
    EXPECT_EQ(text, QStringLiteral("pierwsza linia\ndopisane"));
    // Changes the text and then cancels. Edit must return false and leave the caller's string as
    // the first run made it.
    dialogs.Handlers[QStringLiteral("TEditMemo_Form")] = [](QDialog& D) {
        static_cast<TEditMemo_Form&>(D).Memo->setPlainText(QStringLiteral("zmienione"));
        static_cast<TEditMemo_Form&>(D).BitBtn2->click();
        return D.result();
    };
    EXPECT_FALSE(TEditMemo_Form::Edit(nullptr, QStringLiteral("Uzasadnienie"), text));
    EXPECT_EQ(text, QStringLiteral("pierwsza linia\ndopisane"));

    // The expected values are in ten-thousandths, so "12345.6" is 123456000. Ordinary and
    // non-breaking spaces are accepted, and the decimal mark may be a comma or a point.
    const std::pair<const char*, qint64> amounts[] = {{"0", 0}, {"12 345,67", 123456700}, {"12345.6", 123456000},
                                                      {"1\u00a0000", 10000000}, {" 7 ", 70000}};
    for (const auto& [text, units] : amounts) {
        const auto v = TEditPodpis_Form::ParseAmount(QString::fromUtf8(text));
        // This is an ASSERT because the next line dereferences the value.
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_EQ(v->units(), units) << text;
    }
    // "1,234" must be refused, not taken as a thousand or cut to two decimals. Signs, exponents
    // and a second comma are refused too.
    for (const char* bad : {"", "-5", "1,234", "12,3,4", "abc", "1e5", "12 345,678"})
        EXPECT_FALSE(TEditPodpis_Form::ParseAmount(QString::fromUtf8(bad)).has_value()) << bad;
}
