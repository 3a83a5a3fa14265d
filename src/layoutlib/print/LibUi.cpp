#include "layoutlib/print/LibUi.h"

#include "layoutlib/model/Kvd2Base.h"
#include "layoutlib/print/PdfSetupDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace formqel {

void InstallWindowedLibSeams()
{
    static bool installed = false;
    if (installed)
        return;
    // without windows, or on an offscreen or minimal platform, nobody is there to answer: the
    // quiet defaults stay and a dialog is cancelled at once
    const QString platform = QGuiApplication::platformName();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || platform == QLatin1String("offscreen") ||
        platform == QLatin1String("minimal")) {
        InstallLibDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
        return;
    }
    installed = true;
    TLibSeams& s = LibSeams();
    s.MessageBox = [](const QString& Text, const QString& Caption, int Flags) {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(Caption.isEmpty() ? QGuiApplication::applicationDisplayName() : Caption);
        box.setText(Text);
        switch (Flags & MB_ICONMASK) {
        case MB_ICONHAND:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONASTERISK:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
        }
        if ((Flags & 0x0F) == MB_YESNOBUTTONS) {
            QAbstractButton* yes = box.addButton(QStringLiteral("Tak"), QMessageBox::YesRole);
            QPushButton* no = box.addButton(QStringLiteral("Nie"), QMessageBox::NoRole);
            if (Flags & MB_DEFBUTTON2)
                box.setDefaultButton(no);
            box.exec();
            return box.clickedButton() == yes ? ID_YESANSWER : ID_NOANSWER;
        }
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return ID_OKANSWER;
    };
    s.SetBusyCursor = [](bool Busy) {
        if (Busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    };
    s.SaveFileName = [](const QString& Caption, const QString& Proposal, const QString& Filter) {
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), Caption, Proposal, Filter);
    };
    s.ShellOpen = [](const QString& FileName, const QString&) {
        // xdg-open ends with a failure status when nothing on the desktop opens the file or
        // folder, which a detached start never learns; one still running after a while has
        // found a program that runs in its place and is left to it
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty())
            return false;
        auto* process = new QProcess(QCoreApplication::instance());
        process->start(opener, {QFileInfo(FileName).absoluteFilePath()});
        if (!process->waitForStarted(5000)) {
            process->deleteLater();
            return false;
        }
        if (!process->waitForFinished(3000)) {
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            return true;
        }
        const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        process->deleteLater();
        return opened;
    };
}

}  // namespace formqel
