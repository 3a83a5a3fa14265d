// The sending of a return without a window (TSendingRun) against the loopback gateway: what
// a reply must hold to be recorded, and that a process killed at any step after the gateway
// gave an identifier leaves it in the declaration file.

#include "EDeklaracjeTestSupport.h"
#include "TestGateway.h"

#include "base/Seams.h"
#include "base/ZQF.h"
#include "efiling/gateway/EDeklaracje.h"
#include "efiling/gui/SelectFormulToSendForm.h"
#include "efiling/sending/SendingRun.h"
#include "formmodel/document/FormulData.h"
#include "sets/DeclarationFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace {

using Answer = TTestGateway::Answer;

// Sends without a signature at once: the amount typed, "Wyślij" pressed.
class UnsignedWindows : public TSendingWindows {
public:
    // AskSigning hands back its choice two ways: the amount through the reference, the kind of
    // signing as the result. Unsigned is what leads the run on to RunUnsignedWizard below.
    TSigning AskSigning(const QString&, bool, Currency& Amount) override
    {
        Amount = Currency::fromUnits(1000000);
        return TSigning::Unsigned;
    }
    // Calls Send once, on the spot, so the whole sending is over before the wizard returns. Send's
    // result and error text are dropped and true is returned either way; a failed sending
    // therefore shows only in the history, the saves and the messages asked.
    bool RunUnsignedWizard(const QByteArray&, const QString&, bool, const std::function<bool(QString&)>& Send) override
    {
        QString error;
        Send(error);
        return true;
    }
    bool SendSigned(const QString&, const QString&, QString&, QString&) override { return false; }
    void PrintReceipt(int) override {}
    void HistoryChanged(int) override {}
};

// Both addresses lead to the same loopback server, so no request built from these settings goes to
// a real gateway, whichever of the two the sender uses.
TGatewaySettings settingsFor(const TTestGateway& Server)
{
    TGatewaySettings s;
    s.ProductionUrl = Server.url();
    s.TestUrl = Server.url("/test");
    s.TimeoutMs = 20000;
    s.Ssl = TTestGateway::trustLoopback();
    return s;
}

// The set as the program writes a declaration file: one container entry per document.
bool saveSet(const TDeclarationSet& Set, const QString& File)
{
    // Rewrites the file from the documents as they stand in memory, so whatever was recorded in
    // Set by the time of the call is what a later LoadFile can find.
    TZQFFile container(File, true);
    container.Rewrite();
    QStringList symbols;
    for (const auto& doc : Set.Documents())
        symbols << doc->FormSymbol;
    // The symbols of all the documents are gathered in the loop above because the header of the
    // very first block is already given the complete list.
    for (size_t i = 0; i < Set.Documents().size(); ++i) {
        TFormulData* doc = Set.Documents()[i].get();
        QStringList block = DeclarationBlockHeader(i == 0, symbols, doc->FormSymbol, QString());
        doc->SaveDataToStrings(&block, {.WithParams = true});
        QString entry;
        container.AddStrings(&block, true, QString(), false, entry);
    }
    container.Flush();
    // The result is read only after Flush. It serves as the answer of SaveDeclaration, so a false
    // here reaches the run as a failed save.
    return !container.ReadOnly;
}

// Loads the file into a set of its own, so the answer shows what is on disk and not what a test
// still holds in memory. A file that doesn't load gives an empty history, which the caller's check
// of the size then catches.
TStatusHistory historyInFile(const QString& File)
{
    TDeclarationSet set;
    if (!set.LoadFile(File))
        return {};
    return LoadStatusHistory(ReturnOf(set));
}

// The parent passes the child its step, file and gateway address in these environment variables.
// Without a step the Child test skips itself, as happens in an ordinary run of all tests.
const char kChildStep[] = "TAVO_SENDING_KILL_STEP";
const char kChildFile[] = "TAVO_SENDING_KILL_FILE";
const char kChildUrl[] = "TAVO_SENDING_KILL_URL";

// Tells the parent the step was reached and waits for its kill.
[[noreturn]] void reachedStep(const QByteArray& Step)
{
    std::fprintf(stdout, "STEP %s\n", Step.constData());
    // Standard output into a pipe is buffered in full, and the process never gets to a normal exit
    // that would write it out. Without this flush the parent would wait for a line that stays in
    // the child's buffer.
    std::fflush(stdout);
    // pause() returns after a handled signal, so it is repeated; the function must not return, as
    // it is declared noreturn.
    for (;;)
        ::pause();
}

// The child's gateway: stops before the status request of its step.
class StoppingGateway : public TGatewaySending {
public:
    StoppingGateway(TEDeklaracje& Sender, QByteArray Step) : TGatewaySending(Sender), m_step(std::move(Step)) {}
    bool RequestUPO(const QString& IdRef, int& StatusNo, QString& StatusText, QString& ErrorText, QByteArray& UPO) override
    {
        ++m_requests;
        // m_requests is raised first, so 1 means the first request. "identifier" stops there, with
        // the identifier received and no status read; "polling" lets the first request through,
        // which reads 102, and stops at the second. For "upo" neither condition holds and every
        // request goes on to the gateway.
        if ((m_step == "identifier" && m_requests == 1) || (m_step == "polling" && m_requests == 2))
            reachedStep(m_step);
        return TGatewaySending::RequestUPO(IdRef, StatusNo, StatusText, ErrorText, UPO);
    }

private:
    QByteArray m_step;
    int m_requests = 0;
};

// Covers the "upo" step: the question whether to open the receipt comes once the final status has
// been read. The match is on the wording, so if that text changes the child runs past the step and
// ends in its FAIL.
class StoppingQuestions : public ScriptedQuestions {
public:
    int MessageBox(const QString& Text, const QString& Caption, int Flags) override
    {
        if (Text.contains(QStringLiteral("Czy otworzyć dokument Urzędowego Potwierdzenia Odbioru")))
            reachedStep("upo");
        return ScriptedQuestions::MessageBox(Text, Caption, Flags);
    }
};

class SendingRun : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may use ret without
    // checking it for null.
    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        ASSERT_TRUE(dir.isValid());
        set = LoadSet(QStringLiteral("pit37_alone.txt"));
        ret = ReturnOf(*set);
        ASSERT_NE(ret, nullptr);
    }
    // The return generated and sent once as the gateway's script answers, its record saved by
    // Save; the questions and messages of the run.
    QStringList sendOnce(std::function<bool()> Save, bool* Recorded = nullptr)
    {
        TReturnXml generated;
        {
            // Generation gets questions of its own, so the list returned at the end holds only
            // what the run itself asked or told.
            ScriptedQuestions q;
            TSelectFormulToSendCore core(&q);
            generated = core.GenerateReturn(ret);
        }
        ScriptedQuestions questions;
        UnsignedWindows windows;
        TStatusHistory history;
        TSendingRun run(questions, windows, history);
        run.CurrentReturn = ret;
        // No pause between status requests, so repeated polling doesn't slow the tests.
        run.PollPauseMs = 0;
        run.SaveDeclaration = std::move(Save);
        TEDeklaracje sender(false, settingsFor(server));
        TGatewaySending gateway(sender);
        run.SendReturn(generated, gateway);
        // Recorded may be null, when the caller has no use for it.
        if (Recorded)
            *Recorded = run.DataRecorded;
        return questions.Asked;
    }

    TTestGateway server;
    QTemporaryDir dir;
    std::unique_ptr<TDeclarationSet> set;
    // Points to a document that belongs to set, so it is valid only as long as set is.
    TFormulData* ret = nullptr;
};

// A suite name of its own lets the parent pick out the child test with a filter. The child still
// goes through SetUp and so has a server and a set of its own, which it leaves aside for the
// parent's gateway and file.
class SendingKill : public SendingRun {};

} // namespace

TEST_F(SendingRun, ARecordIsKeptOnlyForAReadableIdentifier)
{
    TReturnXml generated;
    {
        ScriptedQuestions q;
        TSelectFormulToSendCore core(&q);
        generated = core.GenerateReturn(ret);
    }
    ASSERT_TRUE(generated.XMLErrors.isEmpty()) << generated.XMLErrors.join(QLatin1Char('\n')).toStdString();
    struct Case {
        const char* name;
        QByteArray reply;
        const char* told;  // part of the message; empty when the reply is recorded
    };
    // Exactly the longest identifier accepted: 40 characters are recorded, and the case with one
    // "b" more is refused as 41.
    const QByteArray fortyChars(40, 'a');
    // Mind the hex escapes when changing these texts: an escape takes in every hex digit after it.
    // "\x02id" works because "i" is none, while a letter from a to f in its place would become
    // part of the escape.
    const Case cases[] = {
        {"garbage", "<html>przeciążenie \x01\xff</html>", "Brak identyfikatora danych"},
        {"no identifier", TTestGateway::sendReply("", 300, "W trakcie"), "Brak identyfikatora danych"},
        {"41 characters", TTestGateway::sendReply(fortyChars + "b", 300, "W trakcie"), "jest za długi (41 znaków, dopuszczalne 40)"},
        {"2 MB", TTestGateway::sendReply(QByteArray(2 * 1024 * 1024, '7'), 300, "W trakcie"), "jest za długi"},
        {"markup", TTestGateway::sendReply("<x>ref</x>", 300, "W trakcie"), "jest nieczytelny"},
        {"control character", TTestGateway::sendReply("ref\x02id", 300, "W trakcie"), "jest nieczytelny"},
        {"blank inside", TTestGateway::sendReply("ref id", 300, "W trakcie"), "jest nieczytelny"},
        {"40 characters", TTestGateway::sendReply(fortyChars, 300, "W trakcie"), ""},
    };
    server.Script["requestUPO"] = {Answer{"200 OK", TTestGateway::statusReply(301, "W trakcie")}};
    for (const Case& c : cases) {
        server.Script["sendUnsignDocument"] = {Answer{"200 OK", c.reply}};
        ScriptedQuestions questions;
        UnsignedWindows windows;
        TStatusHistory history;
        // The cases share ret, and its stored history would carry over from one to the next.
        // Clearing it keeps each case independent of the order of the table.
        SaveStatusHistory(ret, {});
        TSendingRun run(questions, windows, history);
        run.CurrentReturn = ret;
        run.PollPauseMs = 0;
        int saves = 0;
        // The comma expression counts the save and then reports success.
        run.SaveDeclaration = [&] { return ++saves, true; };
        TEDeklaracje sender(false, settingsFor(server));
        TGatewaySending gateway(sender);
        run.SendReturn(generated, gateway);
        const QString asked = questions.Asked.join(QLatin1Char('\n'));
        // An empty text starts with the terminating zero, so it selects the branch of the recorded
        // reply.
        if (*c.told) {
            // A refused identifier must leave no trace in either place: the list the run works on
            // and the one stored in the return.
            EXPECT_TRUE(history.empty()) << c.name;
            EXPECT_TRUE(LoadStatusHistory(ret).empty()) << c.name;
            EXPECT_EQ(saves, 0) << c.name;
            EXPECT_FALSE(run.DataRecorded) << c.name;
            EXPECT_TRUE(asked.contains(QString::fromUtf8(c.told))) << c.name << ": " << asked.toStdString();
        } else {
            ASSERT_EQ(LoadStatusHistory(ret).size(), 1U) << c.name;
            EXPECT_EQ(LoadStatusHistory(ret)[0].Identyfikator, QString::fromLatin1(fortyChars));
            // the identifier, then the status read
            EXPECT_EQ(saves, 2) << c.name;
        }
    }
}

TEST_F(SendingRun, AStatusRequestCutOffAfterTheSendingNamesItsReason)
{
    server.Script["sendUnsignDocument"] = {Answer{"200 OK", TTestGateway::sendReply("ref-przerwany", 300, "W trakcie")}};
    server.Script["requestUPO"] = {Answer{"200 OK", TTestGateway::statusReply(301, "W trakcie"), 0, false, 20}};
    const QStringList asked = sendOnce([] { return true; });
    const QStringList told = asked.filter(QStringLiteral("w czasie odczytywania numeru statusu"));
    ASSERT_EQ(told.size(), 1) << asked.join(QLatin1Char('\n')).toStdString();
    // the line the user reads says more than "nieznany błąd": what broke the request
    const QString reason = told[0].section(QStringLiteral("\n\n"), 1).trimmed();
    // section takes everything after the first blank line: "A\n\nB" gives "B". A message with no
    // blank line gives an empty text and fails here too.
    EXPECT_FALSE(reason.isEmpty()) << told[0].toStdString();
    EXPECT_EQ(LoadStatusHistory(ret).size(), 1U) << "the identifier is kept for a later status query";
}

TEST_F(SendingRun, AFailedSaveOfTheRecordIsToldWithTheIdentifier)
{
    server.Script["sendUnsignDocument"] = {Answer{"200 OK", TTestGateway::sendReply("ref-niezapisany", 300, "W trakcie")}};
    server.Script["requestUPO"] = {Answer{"200 OK", TTestGateway::statusReply(301, "W trakcie")}};
    bool recorded = false;
    const QStringList asked = sendOnce([] { return false; }, &recorded);
    // told once, however many times the record changed; the set still needs saving
    EXPECT_EQ(asked.filter(QStringLiteral("Nie udało się zapisać pliku zeznania")).size(), 1);
    // With the file not written, the message is where the user can still find the identifier.
    EXPECT_TRUE(asked.join(QString()).contains(QStringLiteral("ref-niezapisany")));
    // DataRecorded tells that the return in memory has changed, not that the file was written, so
    // it holds even though every save failed.
    EXPECT_TRUE(recorded);
    EXPECT_EQ(LoadStatusHistory(ret).size(), 1U);
}

// Run by SendingKill.AtEveryStepTheFileKeepsTheIdentifier in a child process of its own.
TEST_F(SendingKill, Child)
{
    const QByteArray step = qgetenv(kChildStep);
    if (step.isEmpty())
        GTEST_SKIP() << "run as a child of AtEveryStepTheFileKeepsTheIdentifier";
    const QString file = QString::fromLocal8Bit(qgetenv(kChildFile));
    TDeclarationSet set;
    ASSERT_TRUE(set.LoadFile(file)) << set.Error.toStdString();
    set.Calculate();
    // Hides the fixture's ret, which belongs to another set. The run must work on the return of
    // the set that SaveDeclaration writes.
    TFormulData* ret = ReturnOf(set);
    TReturnXml generated;
    {
        ScriptedQuestions q;
        TSelectFormulToSendCore core(&q);
        generated = core.GenerateReturn(ret);
    }
    StoppingQuestions questions;
    UnsignedWindows windows;
    TStatusHistory history = LoadStatusHistory(ret);
    TSendingRun run(questions, windows, history);
    run.CurrentReturn = ret;
    run.PollPauseMs = 0;
    // A real write to the parent's file. What the parent finds after the kill is only what the run
    // saved before it reached the step.
    run.SaveDeclaration = [&] { return saveSet(set, file); };
    TGatewaySettings settings;
    // The address comes from the parent, whose script answers the requests; the child's own server
    // has no script for them.
    settings.ProductionUrl = QString::fromLocal8Bit(qgetenv(kChildUrl));
    settings.TimeoutMs = 20000;
    settings.Ssl = TTestGateway::trustLoopback();
    TEDeklaracje sender(false, settings);
    StoppingGateway gateway(sender, step);
    run.SendReturn(generated, gateway);
    // Reached only if the run ended without stopping. The child then exits without its STEP line,
    // and the parent reports the step as not reached.
    FAIL() << "the step " << step.constData() << " was not reached: " << questions.Asked.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SendingKill, AtEveryStepTheFileKeepsTheIdentifier)
{
    struct Case {
        const char* step;
        int status;  // the status in the file after the kill (0: none read)
    };
    // The statuses follow the script below: killed before the first request nothing is read, so 0;
    // before the second, 102 has been read and saved; at the receipt question, 200.
    const Case cases[] = {{"identifier", 0}, {"polling", 102}, {"upo", 200}};
    for (const Case& c : cases) {
        const QString file = dir.filePath(QStringLiteral("%1.e-pit").arg(QLatin1String(c.step)));
        // Written before the sending and with no identifier in it, so one found later can only
        // come from the child.
        ASSERT_TRUE(saveSet(*set, file));
        server.Requests.clear();
        server.Script["sendUnsignDocument"] = {Answer{"200 OK", TTestGateway::sendReply("ref-kill-1", 300, "Przyjęto do przetwarzania")}};
        // Set anew for each case, since the end of the previous one replaced this script with a
        // single answer of 200.
        server.Script["requestUPO"] = {Answer{"200 OK", TTestGateway::statusReply(102, "W kolejce")},
                                       Answer{"200 OK", TTestGateway::statusReply(200, "Przyjęto")}};

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildStep), QLatin1String(c.step));
        env.insert(QLatin1String(kChildFile), file);
        env.insert(QLatin1String(kChildUrl), server.url());
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        QByteArray out;
        bool reached = false;
        QEventLoop loop;
        // Output may come in pieces and has the test framework's own lines before the step, so it
        // is collected and searched. The newline in the searched text makes sure the whole line
        // has arrived.
        QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
            out += child.readAllStandardOutput();
            if (out.contains(QByteArray("STEP ") + c.step + '\n')) {
                reached = true;
                loop.quit();
            }
        });
        // The loop has no time limit, so a child that ends early must stop it as well; reached is
        // then still false and the assertion after the loop fails.
        QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
        // Starts this same test program again, limited to the one test that plays the child.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SendingKill.Child")});
        ASSERT_TRUE(child.waitForStarted()) << c.step;
        // the loop serves the gateway until the child says where it is (or ends)
        loop.exec();
        ASSERT_TRUE(reached) << c.step << ":\n" << out.constData() << child.readAllStandardError().constData();
        child.kill();  // SIGKILL
        // Waits without a time limit, so that the file is read only once the child is gone.
        child.waitForFinished(-1);
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << c.step;

        // after the restart the return is sent, with its identifier
        TDeclarationSet reopened;
        ASSERT_TRUE(reopened.LoadFile(file)) << reopened.Error.toStdString();
        TFormulData* back = ReturnOf(reopened);
        TStatusHistory history = LoadStatusHistory(back);
        // Stops the test on an empty history, which the lines below index.
        ASSERT_EQ(history.size(), 1U) << c.step;
        EXPECT_EQ(history[0].Identyfikator, QStringLiteral("ref-kill-1")) << c.step;
        EXPECT_EQ(history[0].StatusNo, c.status) << c.step;
        EXPECT_FALSE(history[0].XML.isEmpty()) << c.step;
        // With 200 read, the sending was already complete when the process was killed, so there is
        // no status left to ask for.
        if (c.status == 200) {
            EXPECT_TRUE(back->IsPrinted()) << c.step;
            continue;
        }

        // "Ponownie sprawdź status" completes it, in the file too
        server.Script["requestUPO"] = {Answer{"200 OK", TTestGateway::statusReply(200, "Przyjęto")}};
        ScriptedQuestions questions;
        questions.Buttons = {ID::NO};
        UnsignedWindows windows;
        TSendingRun run(questions, windows, history);
        run.CurrentReturn = back;
        // Saves reopened, the set that back belongs to; saving the fixture's set would write a
        // return without the history.
        run.SaveDeclaration = [&] { return saveSet(reopened, file); };
        TEDeklaracje sender(false, settingsFor(server));
        TGatewaySending gateway(sender);
        EXPECT_TRUE(run.CheckStatus(gateway, history[0].Identyfikator)) << c.step;
        // Read from the disk again, since history would show the new status even if it had not
        // been saved. One entry means the check updated the record instead of adding a second.
        const TStatusHistory done = historyInFile(file);
        ASSERT_EQ(done.size(), 1U) << c.step;
        EXPECT_EQ(done[0].StatusNo, 200) << c.step;
        EXPECT_TRUE(done[0].UPO.contains("UPO 200")) << c.step;
    }
}
