/*
 * Connects the hooks in LibSeams() to Qt: message boxes with Polish buttons, a wait cursor, a save
 * dialog and opening through the desktop. InstallWindowedLibSeams must run after the application
 * object exists, since it looks at that object and its platform before it decides. The save hook
 * passes its dialog to UsePolishFileList, which puts a proxy over the dialog's file model so that
 * sizes and dates come out in Polish.
 */
#include "layoutlib/print/LibUi.h"

#include "base/DesktopLauncher.h"
#include "layoutlib/model/Kvd2Base.h"
#include "layoutlib/print/PdfSetupDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeView>

namespace formqel {

namespace {

// The sizes and dates of Qt's file list written again in Polish.
class TPolishFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Only the shown text of column 1 (size) and column 3 (date modified) is written anew; other
    // roles and columns pass through, as does everything while the source is not a
    // QFileSystemModel.
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        const int column = Index.column();
        if (Role != Qt::DisplayRole || !files || (column != 1 && column != 3))
            return QIdentityProxyModel::data(Index, Role);
        const QLocale polish(QLocale::Polish, QLocale::Poland);
        const QModelIndex file = mapToSource(Index);
        if (column == 3)
            return polish.toString(files->lastModified(file), QLocale::ShortFormat);
        // (a folder has no size)
        return files->isDir(file) ? QIdentityProxyModel::data(Index, Role) : QVariant(polish.formattedDataSize(files->size(file)));
    }
};

}  // namespace

void UsePolishFileList(QFileDialog& Dialog)
{
    // The tree view exists only when Qt draws the dialog itself. The dialog is the proxy's parent
    // and deletes it; setProxyModel also gives the proxy its source model, which data() relies on.
    if (Dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        Dialog.setProxyModel(new TPolishFileList(&Dialog));
}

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
        // installed stays false on this path, so a later call checks the platform again.
        InstallLibDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
        return;
    }
    installed = true;
    TLibSeams& s = LibSeams();
    s.MessageBox = [](const QString& Text, const QString& Caption, int Flags) {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(Caption.isEmpty() ? QGuiApplication::applicationDisplayName() : Caption);
        box.setText(Text);
        // The icon bits hold one value, not a set of flags, so they are masked out and compared as
        // a whole.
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
        // The low four bits name the button set: flags 0x104 give 4 here, Yes and No, while 0x100
        // makes No the default.
        if ((Flags & 0x0F) == MB_YESNOBUTTONS) {
            QAbstractButton* yes = box.addButton(QStringLiteral("Tak"), QMessageBox::YesRole);
            QPushButton* no = box.addButton(QStringLiteral("Nie"), QMessageBox::NoRole);
            if (Flags & MB_DEFBUTTON2)
                box.setDefaultButton(no);
            box.exec();
            // Whatever ends the box other than the Yes button counts as No.
            return box.clickedButton() == yes ? ID_YESANSWER : ID_NOANSWER;
        }
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return ID_OKANSWER;
    };
    // Qt stacks override cursors, so each call with true needs its own call with false.
    s.SetBusyCursor = [](bool Busy) {
        if (Busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    };
    s.SaveFileName = [](const QString& Caption, const QString& Proposal, const QString& Filter) {
        QFileDialog dialog(QApplication::activeWindow(), Caption, Proposal, Filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        UsePolishFileList(dialog);
        // A cancelled dialog gives an empty name.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().constFirst()
                                                                                        : QString();
    };
    s.ShellOpen = [](const QString& FileName, const QString&) {
        // nothing on the desktop that opens the file or folder is said after the save
        return OpenWithDesktop(FileName).Ok();
    };
}

}  // namespace formqel
