// Stopping a return's generation from another thread, as the sending dialog's STOP does.

#include "EDeklaracjeTestSupport.h"
#include "TestSupport.h"

#include "base/Folders.h"
#include "formmodel/document/FormulData.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Questions that start a stopper when the generation begins: after DelayMs it calls Stop()
// every few milliseconds until the generation has returned. Without a delay the generation
// goes on only once the stopper has called Stop() (a short generation could otherwise end
// before a loaded machine runs the stopper at all).
class StoppingQuestions : public ScriptedQuestions {
public:
    TSelectFormulToSendCore* Core = nullptr;
    int DelayMs = 0;
    std::atomic<bool> Done{false};
    std::thread Stopper;

    void Report(const QString& Line) override
    {
        ScriptedQuestions::Report(Line);
        if (!Line.startsWith(QStringLiteral("Trwa tworzenie")) || Stopper.joinable())
            return;
        std::promise<void> firstStop;
        std::future<void> stopped = firstStop.get_future();
        Stopper = std::thread([this, firstStop = std::move(firstStop)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
            Core->Stop();
            firstStop.set_value();
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (Done.load())
                    break;
                Core->Stop();
            }
        });
        if (DelayMs == 0)
            stopped.wait();
    }
    // The generation has returned: the stopper ends before the core it stops goes.
    void Finish()
    {
        Done.store(true);
        if (Stopper.joinable())
            Stopper.join();
    }
    ~StoppingQuestions() override { Finish(); }
};

TReturnXml generateStopped(TFormulData* Return, int DelayMs)
{
    StoppingQuestions questions;
    TSelectFormulToSendCore core(&questions);
    questions.Core = &core;
    questions.DelayMs = DelayMs;
    TReturnXml xml = core.GenerateReturn(Return);
    questions.Finish();
    return xml;
}

} // namespace

TEST(GenerationStop, StopsALoopingScriptAndGivesNothingToSend)
{
    const QString path = WriteLoopingDefinition(QStringLiteral("TESTPETLA"));
    ASSERT_FALSE(path.isEmpty());
    auto set = LoadSet(QStringLiteral("pit37_alone.txt"));
    TFormulData* ret = ReturnOf(*set);
    ret->FormSymbol = QStringLiteral("TESTPETLA");
    const TReturnXml xml = generateStopped(ret, 50);
    QFile::remove(path);
    EXPECT_TRUE(xml.Stopped);
    EXPECT_TRUE(xml.XML.isEmpty());
    EXPECT_TRUE(xml.LogicalXML.isEmpty());
}

TEST(GenerationStop, AStopBeforeTheGenerationBeginsIsKeptUntilCleared)
{
    auto set = LoadSet(QStringLiteral("pit37_alone.txt"));
    TFormulData* ret = ReturnOf(*set);
    ScriptedQuestions questions;
    TSelectFormulToSendCore core(&questions);
    core.Stop();
    EXPECT_TRUE(core.StopRequested());
    TReturnXml xml = core.GenerateReturn(ret);
    EXPECT_TRUE(xml.Stopped);
    EXPECT_TRUE(xml.XML.isEmpty());
    // the next return, after ClearStop, is generated whole
    core.ClearStop();
    xml = core.GenerateReturn(ret);
    EXPECT_FALSE(xml.Stopped);
    EXPECT_TRUE(xml.XML.contains(QStringLiteral("</Deklaracja>")));
    EXPECT_TRUE(xml.XMLErrors.isEmpty()) << xml.XMLErrors.join(QLatin1Char('\n')).toStdString();
}

TEST(GenerationStop, StopsALongGeneration)
{
    auto set = LoadSet(QStringLiteral("pit37_alone.txt"));
    const TReturnXml xml = generateStopped(ReturnOf(*set), 0);
    EXPECT_TRUE(xml.Stopped);
    EXPECT_TRUE(xml.XML.isEmpty());
}
