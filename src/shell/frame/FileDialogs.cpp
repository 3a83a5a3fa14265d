#include "shell/frame/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

std::unique_ptr<TFileDialogs>& slot()
{
    static std::unique_ptr<TFileDialogs> dialogs = std::make_unique<TFileDialogs>();
    return dialogs;
}

void prepare(QFileDialog& Dialog, const TFileDialogSpec& Spec)
{
    Dialog.setWindowTitle(Spec.Title);
    if (!Spec.Dir.isEmpty())
        Dialog.setDirectory(Spec.Dir);
    if (!Spec.FileName.isEmpty())
        Dialog.selectFile(QFileInfo(Spec.FileName).fileName());
    if (!Spec.Filter.isEmpty())
        Dialog.setNameFilters(QtNameFilters(Spec.Filter).split(QStringLiteral(";;")));
    Dialog.setDefaultSuffix(Spec.DefaultExt);
}

} // namespace

QStringList TFileDialogs::OpenFiles(QWidget*, const TFileDialogSpec&)
{
    return {};
}

QString TFileDialogs::SaveFile(QWidget*, const TFileDialogSpec&)
{
    return {};
}

QStringList TWidgetFileDialogs::OpenFiles(QWidget* Parent, const TFileDialogSpec& Spec)
{
    QFileDialog dialog(Parent);
    prepare(dialog, Spec);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(Spec.Multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString TWidgetFileDialogs::SaveFile(QWidget* Parent, const TFileDialogSpec& Spec)
{
    QFileDialog dialog(Parent);
    prepare(dialog, Spec);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !Spec.OverwritePrompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString QtNameFilters(const QString& Filter)
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '))
                       + QLatin1Char(')');
    return filters.join(QStringLiteral(";;"));
}

TFileDialogs& FileDialogs()
{
    return *slot();
}

std::unique_ptr<TFileDialogs> InstallFileDialogs(std::unique_ptr<TFileDialogs> Dialogs)
{
    std::unique_ptr<TFileDialogs> previous = std::move(slot());
    slot() = Dialogs ? std::move(Dialogs) : std::make_unique<TFileDialogs>();
    return previous;
}
