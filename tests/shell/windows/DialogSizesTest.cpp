// The dialogs open whole on a screen of 800 x 600 whose windows have a decoration: each at a
// size at which every text shows whole and no control covers another, its frame on the
// screen.

#include "TestSupport.h"

#include "efiling/gui/SelectFormulToSendForm.h"
#include "layoutlib/print/frame/PrintForm.h"
#include "pages/fieldframes/FrameFit.h"
#include "pages/settings/ApliParamsForm.h"
#include "pages/settings/SettingsPages.h"
#include "shell/declarations/NewDeclarationWizard.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What is wrong with Window as it opened: texts cut or covered, its frame off the screen.
QStringList openingFaults(QWidget* Window)
{
    QStringList faults;
    // (the parts of Qt's own controls, and the size grip drawn over the corner, are Qt's)
    static const QRegularExpression own(QStringLiteral("^QLineEdit (qt_spinbox_lineedit)? |QSizeGrip"));
    for (const QString& fault : CutControls(Window))
        if (!own.match(fault).hasMatch())
            faults << fault;
    const QRect area = Window->screen()->availableGeometry(), frame = Window->frameGeometry();
    if (!area.contains(frame))
        faults << QStringLiteral("the frame %1,%2 %3x%4 is off the screen %5x%6")
                      .arg(frame.x())
                      .arg(frame.y())
                      .arg(frame.width())
                      .arg(frame.height())
                      .arg(area.width())
                      .arg(area.height());
    return faults;
}

}  // namespace

TEST(DialogSizes, EachDialogOpensWholeOnTheScreen)
{
    ScriptedUi ui;
    InitSettingsPages();
    ASSERT_EQ(QApplication::primaryScreen()->availableGeometry().size(), QSize(800, 600));
    const struct {
        const char* Window;
        std::function<QWidget*()> Make;
    } cases[] = {
        {"sending", [] { return new TSelectFormulToSend_Form; }},
        {"settings", [] { return new TForm_ApliParams; }},
        {"wizard", [] { return new Tform_New2012; }},
        {"library's print window", [] { return new formqel::TPrintForm; }},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> window(c.Make());
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        QApplication::processEvents();
        EXPECT_EQ(openingFaults(window.get()).join(QLatin1Char('\n')).toStdString(), "") << c.Window;
        window->hide();
    }
    EXPECT_TRUE(ui->shown.empty());
}
