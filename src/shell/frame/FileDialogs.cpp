/*
 * Sends file choosing through one replaceable object held in slot(). The base class answers at
 * once as if the user had cancelled, and TWidgetFileDialogs runs a modal Qt dialog set up by
 * PrepareFileDialog(). InstallFileDialogs() swaps the object and hands back the one before, so a
 * caller can restore it.
 */
#include "shell/frame/FileDialogs.h"

#include "base/gui/FormPlacement.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace {

std::unique_ptr<TFileDialogs>& slot()
{
    // Made at first use, so it does not depend on the order in which static objects start.
    static std::unique_ptr<TFileDialogs> dialogs = std::make_unique<TFileDialogs>();
    return dialogs;
}

} // namespace

void PrepareFileDialog(QFileDialog& Dialog, const TFileDialogRequest& Spec)
{
    Dialog.setWindowTitle(Spec.Title);
    if (!Spec.Dir.isEmpty())
        Dialog.setDirectory(Spec.Dir);
    // Only the last part of a path is used: "a/b/c.xml" selects "c.xml", and the folder comes from
    // Spec.Dir.
    if (!Spec.FileName.isEmpty())
        Dialog.selectFile(QFileInfo(Spec.FileName).fileName());
    if (!Spec.Filter.isEmpty())
        Dialog.setNameFilters(QtNameFilters(Spec.Filter).split(QStringLiteral(";;")));
    Dialog.setDefaultSuffix(Spec.DefaultExt);
    // Qt's own dialog (where the desktop offers none): sizes and dates in the program's
    // locale; the name takes the room the other columns leave, and those are as wide as
    // their Polish titles, sizes and dates
    if (auto* files = Dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        UsePolishFileColumns(Dialog);
        QHeaderView* header = files->header();
        // Otherwise the last column would also take spare width, which is meant for column 0.
        header->setStretchLastSection(false);
        header->setMinimumSectionSize(60);
        for (int c = 0; c < header->count(); ++c)
            header->setSectionResizeMode(c, c == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
        // Only enlarges: a dialog already wider or higher keeps its size.
        Dialog.resize(std::max(Dialog.width(), 780), std::max(Dialog.height(), 460));
    }
}

QStringList TFileDialogs::OpenFiles(QWidget*, const TFileDialogRequest&)
{
    return {};
}

QString TFileDialogs::SaveFile(QWidget*, const TFileDialogRequest&)
{
    return {};
}

QStringList TWidgetFileDialogs::OpenFiles(QWidget* Parent, const TFileDialogRequest& Spec)
{
    QFileDialog dialog(Parent);
    PrepareFileDialog(dialog, Spec);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(Spec.Multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Cancelling gives an empty list, the same answer as the base class.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString TWidgetFileDialogs::SaveFile(QWidget* Parent, const TFileDialogRequest& Spec)
{
    QFileDialog dialog(Parent);
    PrepareFileDialog(dialog, Spec);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's option is the negative one, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !Spec.OverwritePrompt);
    // The empty test protects constFirst(), which needs at least one entry.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString QtNameFilters(const QString& Filter)
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    // Takes the parts in pairs of title and patterns: "Text|*.txt;*.md|All|*" becomes "Text (*.txt
    // *.md);;All (*)". A last title without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '))
                       + QLatin1Char(')');
    return filters.join(QStringLiteral(";;"));
}

TFileDialogs& FileDialogs()
{
    // Can dereference because InstallFileDialogs() never leaves the slot empty.
    return *slot();
}

std::unique_ptr<TFileDialogs> InstallFileDialogs(std::unique_ptr<TFileDialogs> Dialogs)
{
    std::unique_ptr<TFileDialogs> previous = std::move(slot());
    // Null puts the base class back in place. A reference taken from FileDialogs() earlier stays
    // good only as long as the returned pointer is kept.
    slot() = Dialogs ? std::move(Dialogs) : std::make_unique<TFileDialogs>();
    return previous;
}
