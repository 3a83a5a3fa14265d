// Keys on their way to a window when a question about them starts: kept while the question is
// open, given back in their order after "Tak", dropped after "Nie"; a key the window system
// handed to a tool window of it is the window's too; other windows keep theirs.

#include "shell/frame/KeyHold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct TypingWindow {
    explicit TypingWindow(QWidget* Owner = nullptr) : Window(Owner, Owner ? Qt::Tool : Qt::Window)
    {
        auto* layout = new QVBoxLayout(&Window);
        layout->addWidget(Edit);
        Window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
        Edit->setFocus();
    }
    // keys queued for the window as the window system queues them, not yet delivered
    void Queue(const QString& Text)
    {
        for (const QChar c : Text) {
            const int key = c.toUpper().unicode();
            QCoreApplication::postEvent(Window.windowHandle(), new QKeyEvent(QEvent::KeyPress, key, {}, QString(c)));
            QCoreApplication::postEvent(Window.windowHandle(), new QKeyEvent(QEvent::KeyRelease, key, {}, QString(c)));
        }
    }
    QWidget Window;
    QLineEdit* Edit = new QLineEdit;
};

} // namespace

TEST(KeyHold, KeepsTheQueuedKeysAndGivesThemBackInOrderOrDropsThem)
{
    for (const bool answerYes : {true, false}) {
        TypingWindow typing, other;
        TypingWindow tool(&typing.Window);
        typing.Edit->setText(QStringLiteral("K"));
        typing.Queue(QStringLiteral("owa"));
        tool.Queue(QStringLiteral("l"));
        other.Queue(QStringLiteral("x"));
        {
            TKeyHold hold(typing.Edit);
            // taken from the queue at once, none delivered; the other window's key is its own
            EXPECT_EQ(hold.Count(), 8u);
            EXPECT_EQ(typing.Edit->text(), QStringLiteral("K"));
            EXPECT_EQ(other.Edit->text(), QStringLiteral("x"));
            typing.Queue(QStringLiteral("s"));  // typed on while the question is open
            QApplication::processEvents();
            EXPECT_EQ(hold.Count(), 10u);
            if (answerYes)
                hold.Replay();
        }
        QApplication::processEvents();
        EXPECT_EQ(typing.Edit->text(), answerYes ? QStringLiteral("Kowals") : QStringLiteral("K")) << answerYes;
        EXPECT_EQ(tool.Edit->text(), QString());
    }
}
