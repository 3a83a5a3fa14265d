// Keys on their way to a window when a question about them starts: kept while the question is
// open, given back in their order after "Tak", dropped after "Nie"; a key the window system
// handed to a tool window of it is the window's too; other windows keep theirs; text typed on
// at the question that answers nothing there is the window's, the answer the question's, and
// Escape at the question answers nothing.

#include "shell/frame/KeyHold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// keys queued for a window as the window system queues them, not yet delivered
void queueKeys(QWindow* Window, const QString& Text)
{
    for (const QChar c : Text) {
        const int key = c.toUpper().unicode();
        QCoreApplication::postEvent(Window, new QKeyEvent(QEvent::KeyPress, key, {}, QString(c)));
        QCoreApplication::postEvent(Window, new QKeyEvent(QEvent::KeyRelease, key, {}, QString(c)));
    }
}

struct TypingWindow {
    explicit TypingWindow(QWidget* Owner = nullptr) : Window(Owner, Owner ? Qt::Tool : Qt::Window)
    {
        auto* layout = new QVBoxLayout(&Window);
        layout->addWidget(Edit);
        Window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
        Edit->setFocus();
    }
    void Queue(const QString& Text) { queueKeys(Window.windowHandle(), Text); }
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

TEST(KeyHold, TextTypedOnAtTheQuestionIsTheWindowsItsAnswerTheQuestions)
{
    for (const bool answerYes : {true, false}) {
        TypingWindow typing;
        typing.Edit->setText(QStringLiteral("K"));
        {
            TKeyHold hold(typing.Edit);
            QMessageBox box(QMessageBox::Question, QStringLiteral("UWAGA!"), QStringLiteral("Czy ma być ponownie edytowany?"),
                            QMessageBox::Yes | QMessageBox::No);
            box.button(QMessageBox::Yes)->setText(QStringLiteral("&Tak"));
            box.button(QMessageBox::No)->setText(QStringLiteral("&Nie"));
            // typed on as the question shows: "owa" with an Escape amid it, which answers
            // nothing and drops nothing, and the answer by its key
            QTimer::singleShot(0, &box, [&] {
                queueKeys(box.windowHandle(), QStringLiteral("ow"));
                for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                    QCoreApplication::postEvent(box.windowHandle(), new QKeyEvent(type, Qt::Key_Escape, {}));
                queueKeys(box.windowHandle(), answerYes ? QStringLiteral("at") : QStringLiteral("an"));
            });
            box.exec();
            EXPECT_EQ(box.clickedButton(), box.button(answerYes ? QMessageBox::Yes : QMessageBox::No));
            if (answerYes)
                hold.Replay();
        }
        QApplication::processEvents();
        EXPECT_EQ(typing.Edit->text(), answerYes ? QStringLiteral("Kowa") : QStringLiteral("K")) << answerYes;
    }
}
