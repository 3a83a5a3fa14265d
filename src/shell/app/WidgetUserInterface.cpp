#include "shell/app/WidgetUserInterface.h"

#include "base/gui/WindowRoutines.h"

#include "base/DesktopLauncher.h"
#include "base/DesktopMail.h"
#include "base/EndSentence.h"

#include "shell/app/Startup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

QPointer<QWidget> LastActiveForm;

namespace {

struct ButtonDef {
    QMessageBox::StandardButton button;
    int id;
};

std::vector<ButtonDef> buttonsOf(int flags)
{
    using B = QMessageBox;
    switch (flags & MB::TypeMask) {
    case MB::OKCANCEL: return {{B::Ok, ID::OK}, {B::Cancel, ID::CANCEL}};
    case MB::ABORTRETRYIGNORE: return {{B::Abort, ID::ABORT}, {B::Retry, ID::RETRY}, {B::Ignore, ID::IGNORE}};
    case MB::YESNOCANCEL: return {{B::Yes, ID::YES}, {B::No, ID::NO}, {B::Cancel, ID::CANCEL}};
    case MB::YESNO: return {{B::Yes, ID::YES}, {B::No, ID::NO}};
    case MB::RETRYCANCEL: return {{B::Retry, ID::RETRY}, {B::Cancel, ID::CANCEL}};
    default: return {{B::Ok, ID::OK}};
    }
}

QMessageBox::Icon iconOf(int flags)
{
    switch (flags & MB::IconMask) {
    case MB::ICONERROR: return QMessageBox::Critical;
    case MB::ICONQUESTION: return QMessageBox::Question;
    case MB::ICONWARNING: return QMessageBox::Warning;
    case MB::ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

QString MessageBoxText(const QString& Text)
{
    static const QRegularExpression closingMark(QStringLiteral(" +([?!]+)(?=\\r?\\n|$)"));
    QString shown = Text;
    shown.replace(closingMark, QStringLiteral("\u00A0\\1"));
    return shown;
}

int TWidgetUserInterface::MessageBox(const QString& text, const QString& caption, int flags)
{
    // the window in front owns the box (a modal dialog before the window under it); a
    // hidden or disabled one would make the box deaf to the mouse
    QWidget* owner = OwnerWindowFor();
    if (!owner && LastActiveForm && LastActiveForm->isVisible())
        owner = LastActiveForm;
    if (owner && !owner->isEnabled())
        owner = nullptr;
    QMessageBox box(iconOf(flags), caption.isEmpty() ? QString::fromUtf8(ApplicationTitle) : caption, MessageBoxText(text),
                    QMessageBox::NoButton, owner);
    // Texts may carry data from outside (an OPP edition's purpose text): never render them as HTML.
    box.setTextFormat(Qt::PlainText);
    const std::vector<ButtonDef> buttons = buttonsOf(flags);
    for (const ButtonDef& b : buttons)
        box.addButton(b.button);
    const size_t def = std::min<size_t>(size_t((flags & MB::DefMask) >> 8), buttons.size() - 1);
    box.setDefaultButton(buttons[def].button);
    // Qt takes "Nie" for a Yes/No box closed by Escape or its close box: a question closed
    // unanswered answers neither (below), and its caller decides what that means
    if ((flags & MB::TypeMask) == MB::YESNO) {
        QAbstractButton* closed = box.addButton(QMessageBox::Cancel);
        closed->hide();
        box.setEscapeButton(closed);
    }
    {
        TFocusKeeper focus;
        ReleaseInputGrabs();
        box.exec();
    }
    const auto pressed = box.standardButton(box.clickedButton());
    for (const ButtonDef& b : buttons)
        if (b.button == pressed)
            return b.id;
    // Closed with Escape or the window's close box.
    return (flags & MB::TypeMask) == MB::OK ? ID::OK : ID::CANCEL;
}

bool TWidgetUserInterface::OpenWithShell(const QString& target, const QStringList&)
{
    // a local file or folder by its path, anything else as the address it stands for
    const QString what = QFileInfo::exists(target) ? target : QUrl::fromUserInput(target).toString();
    const TDesktopLaunch launch = OpenWithDesktop(what);
    if (!launch.Ok())
        MessageBox(QStringLiteral("Nie udało się otworzyć: %1\n\n%2\nSprawdź, czy w systemie jest ustawiony program, "
                                  "który to otwiera.")
                       .arg(QFileInfo::exists(target) ? QDir::toNativeSeparators(target) : what, EndSentence(launch.Reason)),
                   QStringLiteral("UWAGA!"), MB::OK | MB::ICONWARNING);
    return launch.Ok();
}

int TWidgetUserInterface::SendMail(const MailRequest& mail)
{
    QString reason;
    const int result = SendMailWithDesktop(mail, QStringLiteral("xdg-email"), &reason);
    // 1: the user cancelled in the mail program
    if (result != 0 && result != 1)
        MessageBox(QStringLiteral("Nie udało się przekazać wiadomości do programu pocztowego.\n\n%1\nSprawdź, czy w "
                                  "systemie jest ustawiony domyślny program pocztowy.")
                       .arg(EndSentence(reason)),
                   QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
    return result;
}

void TWidgetUserInterface::SetWaitCursor(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
