/*
 * Lets the user pick an existing folder, starting from the one passed in. Folder is both input and
 * result: it changes only when a choice is accepted, and then ends in exactly one "/".
 */
#include "base/gui/SelectFolder.h"

#include "base/gui/FormPlacement.h"
#include "base/gui/WindowRoutines.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

bool SelectFolderDialog(QWidget* Parent, const QString& Caption, QString& Folder)
{
    QFileDialog Dialog(Parent, Caption);
    Dialog.setFileMode(QFileDialog::Directory);
    Dialog.setOption(QFileDialog::ShowDirsOnly, true);
    UsePolishFileColumns(Dialog);
    // a folder that is gone opens its nearest existing parent
    QString Start = Folder;
    while (!Start.isEmpty() && !QFileInfo(Start).isDir()) {
        const QString Up = QFileInfo(QDir::cleanPath(Start)).path();
        // Stops the climb where no parent is left: a root is its own parent, and a bare relative
        // name yields ".".
        if (Up == Start || Up == QLatin1String("."))
            Start.clear();
        else
            Start = Up;
    }
    if (!Start.isEmpty())
        Dialog.setDirectory(Start);
    if (RunDialog(Dialog) != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return false;
    QString Chosen = QDir::cleanPath(Dialog.selectedFiles().first());
    if (!Chosen.endsWith(QLatin1Char('/')))
        Chosen += QLatin1Char('/');
    Folder = Chosen;
    return true;
}
