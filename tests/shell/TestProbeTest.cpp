// The probe the desktop walks ask where to click.

#include "shell/app/TestProbe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>

namespace {

// Events handled until the window system tells that W is on the screen.
bool waitExposed(const QWidget& W)
{
    for (QDeadlineTimer deadline(10000); !W.windowHandle()->isExposed() && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return W.windowHandle()->isExposed();
}

std::string ask(const char* Request)
{
    return TTestProbe::Answer(QString::fromUtf8(Request)).toStdString();
}

} // namespace

// A dialog's buttons are children of its owner too, and the owner is on the screen: found
// through it, the button of a dialog only asked to be shown was told to the walk, whose click
// then went to the window under the dialog. Told once the dialog's window is on the screen.
TEST(TestProbe, TellsAButtonOnlyOnceItsWindowIsOnTheScreen)
{
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    ASSERT_TRUE(waitExposed(owner));

    QDialog box(&owner);
    auto* no = new QPushButton(QStringLiteral("&Nie"), &box);
    box.resize(200, 100);
    box.show();
    ASSERT_TRUE(no->isVisible());
    ASSERT_FALSE(box.windowHandle()->isExposed());
    EXPECT_EQ(ask("button Nie"), "none");
    EXPECT_EQ(ask("widget QPushButton"), "none");

    ASSERT_TRUE(waitExposed(box));
    const QPoint corner = no->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(ask("button Nie"),
              QStringLiteral("%1 %2 %3 %4").arg(corner.x()).arg(corner.y()).arg(no->width()).arg(no->height()).toStdString());
}
