// The clipboard and exchange commands of the document frame: a whole set to and from the
// clipboard, one document's field values copied and pasted, the exchange file of the sister
// forms program, and the text commands of the focused edit control.

#include "shell/frame/FormulWindowFrame.h"

#include "base/Cp1250.h"
#include "base/FormUtils.h"
#include "base/QelUtils.h"
#include "base/SafeFile.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/document/DataText.h"
#include "formmodel/document/SetExchange.h"
#include "pages/editing/FormulEditor.h"
#include "pages/editing/PasteData.h"
#include "pages/errors/FormulErrPanel.h"
#include "sets/ClipboardText.h"
#include "sets/FormulUtils.h"
#include "shell/frame/FileDialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <cerrno>

#include <sys/stat.h>


namespace {

const QString kInformation = QStringLiteral("Informacja");

// An absent clipboard and one without text both give an empty string, so callers need only one
// test for having nothing to paste.
QString clipboardText()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void setClipboardText(const QString& Text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(Text);
}

} // namespace

// ---- a whole set -------------------------------------------------------------------------------

void TFrame_FormulWindow::menu_ExportClipboardClick()
{
    if (!CurrentData)
        return;
    // data keys, not external keys: several fields may share an external key (the sub-fields
    // of a position), and the last line read would overwrite the position's value
    QStringList lines;
    // The clipboard is set only after SaveData succeeds. A failed save leaves its former content
    // in place and shows no success message.
    if (!SaveData(&lines, {.SysValues = true, .KeepModified = true}))
        return;
    setClipboardText(SetClipboardText(lines));
    ShowMessageBox(QStringLiteral("Eksport do schowka został wykonany!"), kInformation, MB::OK | MB::ICONINFORMATION);
}

void TFrame_FormulWindow::menu_ImportClipboardClick()
{
    // The import replaces the open set, so unsaved changes are asked about first. Only Cancel
    // stops here; the other answers go on.
    if (QuerySaveChanges() == ID::CANCEL)
        return;
    QStringList lines;
    QString error;
    // The text is fully read before anything is opened. If it is refused, the reason is shown and
    // the open set stays as it was.
    if (!ReadSetClipboardText(clipboardText(), lines, error)) {
        ShowMessageBox(error, QStringLiteral("UWAGA!"), MB::OK | MB::ICONINFORMATION);
        return;
    }
    // Cleared before OpenData, so the calculation requested there does not start with the check
    // mode chosen for the previous set.
    CalcAllErrors = false;
    OpenData(QString(), &lines, {.Show = true, .Calculate = true});
    DoChangeFormuls();
    // The recorded steps belong to the set that was just replaced and must not be applied to the
    // new one.
    ClearUndo();
}

// ---- one document's field values ------------------------------------------------------------------

void TFrame_FormulWindow::menu_CopyDataClick()
{
    if (!CurrentData)
        return;
    // Text still being typed is stored first; otherwise the copy would hold the field's previous
    // value.
    if (CurrentEditManager)
        CurrentEditManager->StoreIfModified();
    QStringList lines;
    CurrentData->SaveDataToStrings(&lines, {.AllFields = true, .ExtSymbols = true});
    setClipboardText(ClipboardTextOf(lines));
}

void TFrame_FormulWindow::menu_PasteDataClick()
{
    // a printed or sent return asks first, as it does for a key
    if (!CurrentData || DocumentReadOnlyQuery(CurrentData))
        return;
    // The paste runs in stages: the clipboard is parsed, the user picks lines in a dialog, the
    // picked lines are merged into the document, and the set is recalculated. An empty clipboard
    // ends it without a message, an unreadable one with the parser's reason.
    const QString text = clipboardText();
    if (text.isEmpty())
        return;
    QStringList lines;
    QString error;
    if (!ReadFieldClipboardText(text, lines, error)) {
        ShowMessageBox(error, QStringLiteral("Wklej ze schowka..."), MB::OK | MB::ICONERROR);
        return;
    }
    // The document is fixed before the dialog opens, so the later loading and calculation work on
    // the one whose fields were listed.
    TFormulData* data = CurrentData;
    TFieldLabelList fields;
    data->GetFieldList(fields);
    // the list shows the extended keys; pasted by position, a line names its field by its
    // data key, as the extended key may name a sub-field sharing it
    QStringList keys, dataKeys;
    // The two lists run in parallel: the same index means the same field. The dialog shows and
    // returns external keys, and the index leads from there to the data key.
    for (const auto& [label, field] : fields) {
        keys << field->GetExtKey();
        dataKeys << field->GetKey();
    }

    TForm_PasteData dialog(window());
    dialog.SetFieldList(keys.join(QLatin1Char('\n')));
    if (!keys.isEmpty()) {
        // The field being edited is offered as the starting point, otherwise the first one in the
        // list. With no fields no start is set, as constFirst() needs a non-empty list.
        TFormulField* edited = CurrentEditManager ? CurrentEditManager->GetEditedField() : nullptr;
        dialog.SetStartField(edited ? edited->GetExtKey() : keys.constFirst());
    }
    dialog.SetTextLines(lines.join(QLatin1Char('\n')));
    if (RunDialog(dialog) == QDialog::Accepted) {
        QStringList pasted = ClipboardLines(dialog.GetSelectedText());
        const bool byPosition = dialog.GetNoNumFields();
        // The chosen start is turned into an index. With keys A, B, C and start B the index is 1,
        // and pairing begins at the second data key. indexOf finds the first match, so of several
        // fields sharing an external key the first one is the start.
        if (byPosition)
            pasted = PositionPastedLines(pasted, dataKeys, int(keys.indexOf(dialog.GetStartField())));
        // Editing stops before the fields are loaded, so no editor stays open on a value that
        // changes beneath it.
        if (CurrentEditManager)
            CurrentEditManager->StopEdit();
        // The flag is true for lines that kept the keys they came with and false for lines given
        // data keys by position.
        const QStringList dataText = PastedDataText(pasted, !byPosition);
        // The document's setting applies while the lines are loaded, is off while the values are
        // stored and calculated, and is put back on each way out: no calculator, an exception, and
        // normal completion. A new exit from this block must restore it too.
        const bool accept = data->AcceptUndefinedField;
        data->LoadDataFromStrings(&dataText, {.KeepSettings = true, .Merge = true});
        data->AcceptUndefinedField = false;
        // Without a calculator the command ends here, with no recalculation and no undo entry.
        if (!m_calcManager->CalcOfData(data)) {
            data->AcceptUndefinedField = accept;
            RestartMenuUpdate();
            return;
        }
        try {
            // the history entry is the command's own, below
            ValuesStored(data, nullptr, false);
        } catch (...) {
            data->AcceptUndefinedField = accept;
            throw;
        }
        data->AcceptUndefinedField = accept;
        RebindFields();
    }
    AddUndo(Item(QStringLiteral("menu_PasteData"))->text(), 0);
    RestartMenuUpdate();
}

// ---- the exchange file of the forms program -----------------------------------------------------

void TFrame_FormulWindow::menu_ExpFormulQELClick()
{
    if (!CurrentData)
        return;
    TFileDialogRequest request;
    request.Title = QStringLiteral("Export do formularzy QEL");
    request.Filter = QStringLiteral("Plik dla Formularzy QEL|*.PIT|Wszystkie pliki|*.*");
    request.DefaultExt = QStringLiteral("PIT");
    request.OverwritePrompt = true;
    // The dialog sits behind FileDialogs(), so a run without a screen gets an empty name and
    // leaves here instead of waiting.
    const QString fileName = FileDialogs().SaveFile(this, request);
    if (fileName.isEmpty())
        return;
    // An attachment is exported from its first main document, so the command gives the same
    // starting point from the main form or from a form attached to it. A document with no main
    // document is its own start.
    TFormulData* start = CurrentData->MainDataCount() > 0 ? CurrentData->GetMainData(0) : CurrentData;
    QStringList lines;
    // Only 1 means success. The check comes before any writing, so a failed conversion leaves an
    // existing file alone.
    if (DocumentsToSetExchange(start, &lines, true, true) != 1) {
        ShowMessageBox(QStringLiteral("Nie udało się przygotować danych formularzy do eksportu. Plik \"%1\" nie został zapisany.")
                           .arg(fileName),
                       QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
        return;
    }
    // the previous file stays whole when the new one cannot be written
    const int failure = SafeWriteFile(fileName, WideToCp1250(ClipboardTextOf(lines)));
    // Zero means written. Any other value is the failure code from which SaveFailureMessage makes
    // the text for the user.
    if (failure != 0) {
        ShowMessageBox(SaveFailureMessage(fileName, failure), QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
        return;
    }
    ShowMessageBox(QStringLiteral("Eksport do: \"%1\" został wykonany!").arg(fileName), kInformation,
                   MB::OK | MB::ICONINFORMATION);
}

int TFrame_FormulWindow::ImportSetExchange(const QStringList& Lines, bool Show, bool Recalc, QString* Error)
{
    QStringList dataText;
    // The conversion comes first: any result but 1 is returned as it is, with the open set
    // unchanged and a possible reason in Error. This method neither asks about unsaved changes nor
    // reports the outcome, so the caller does both, as menu_ImpFormulQELClick does.
    const int result = SetExchangeToDataText(&Lines, &dataText, true, true, Error);
    if (result != 1)
        return result;
    CalcAllErrors = false;
    OpenData(QString(), &dataText, {.Show = Show, .Calculate = Recalc});
    DoChangeFormuls();
    ClearUndo();
    return result;
}

void TFrame_FormulWindow::menu_ImpFormulQELClick()
{
    // Asked before the file dialog, so a user who cancels here is not made to choose a file first.
    if (QuerySaveChanges() == ID::CANCEL)
        return;
    TFileDialogRequest request;
    request.Title = QStringLiteral("Import formularzy z Formularzy QEL.");
    request.Filter = QStringLiteral("Plik eksportowy programu Tavo'XXXX|*.PIT|Wszystkie pliki|*.*");
    const QStringList files = FileDialogs().OpenFiles(this, request);
    if (files.isEmpty())
        return;
    const QString fileName = files.constFirst();
    // Stays 0 when the file cannot be read, so reading failures and conversion failures both reach
    // the messages at the end.
    int result = 0;
    QString refused;
    // read as every file beside a save is: a regular file only, never waited on, and no
    // exchange file comes near the longest data text (a larger one is not read at all)
    QByteArray bytes;
    struct stat st {};
    // Three outcomes: too large, unreadable, or read and converted. The shift by 20 turns bytes
    // into megabytes for the message, so a limit of 67108864 bytes would read as 64. The import is
    // asked to show the set but not to recalculate it.
    if (const int error = ReadSaveTarget(fileName, bytes, kMaxDataTextLength, st); error == EFBIG)
        refused = QStringLiteral("Plik %1 jest większy niż %2 MB: program nie czyta tak dużych plików wymiany.")
                      .arg(fileName)
                      .arg(kMaxDataTextLength >> 20);
    else if (error != 0)
        refused = QStringLiteral("Nie można odczytać pliku %1: %2.").arg(fileName, ReadErrorText(error));
    else
        result = ImportSetExchange(ClipboardLines(Cp1250ToWide(bytes)), true, false, &refused);
    if (result == 1) {
        ShowMessageBox(QStringLiteral("Import został zakończony!"), kInformation, MB::OK | MB::ICONINFORMATION);
        return;
    }
    // A specific reason takes precedence; the general message about an unknown or damaged file is
    // left for a conversion that gave none.
    if (!refused.isEmpty()) {
        ShowMessageBox(refused, QStringLiteral("UWAGA!"), MB::OK | MB::ICONWARNING);
        return;
    }
    // a failed import says so, and only that
    ShowMessageBox(QStringLiteral("Plik %1 ma nieznany format lub jest uszkodzony").arg(fileName), QStringLiteral("UWAGA!"),
                   MB::OK | MB::ICONWARNING);
}

// ---- text commands of the focused edit control ------------------------------------------------------

QWidget* TFrame_FormulWindow::GetFocusedEdit() const
{
    QWidget* focused = QApplication::focusWidget();
    // Three casts are needed because the classes do not derive from one another. qobject_cast
    // accepts a null pointer, so having no focused widget also gives nullptr.
    if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QTextEdit*>(focused))
        return focused;
    return nullptr;
}

void TFrame_FormulWindow::menu_EditClick()
{
    static const char* const items[] = {"menu_Undo", "menu_Cut", "menu_Copy", "menu_Paste", "menu_Del", "menu_SelectAll"};
    // All entries are switched off first, so when no edit control has the focus the early return
    // leaves them disabled.
    for (const char* name : items)
        Item(QString::fromLatin1(name))->setEnabled(false);
    QWidget* edit = GetFocusedEdit();
    if (!edit)
        return;
    bool hasText = false, hasSelection = false, canUndo = false, readOnly = false;
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        hasText = !line->text().isEmpty();
        hasSelection = line->hasSelectedText();
        canUndo = line->isUndoAvailable();
        readOnly = line->isReadOnly();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) {
        hasText = !plain->document()->isEmpty();
        hasSelection = plain->textCursor().hasSelection();
        canUndo = plain->document()->isUndoAvailable();
        readOnly = plain->isReadOnly();
    } else if (auto* rich = qobject_cast<QTextEdit*>(edit)) {
        hasText = !rich->document()->isEmpty();
        hasSelection = rich->textCursor().hasSelection();
        canUndo = rich->document()->isUndoAvailable();
        readOnly = rich->isReadOnly();
    }
    // Selecting and copying work in a read-only control; the commands that change text also need
    // it to be writable. A read-only line with a selection therefore offers only Select all and
    // Copy.
    Item(QStringLiteral("menu_SelectAll"))->setEnabled(hasText);
    Item(QStringLiteral("menu_Copy"))->setEnabled(hasSelection);
    Item(QStringLiteral("menu_Cut"))->setEnabled(hasSelection && !readOnly);
    Item(QStringLiteral("menu_Del"))->setEnabled(hasSelection && !readOnly);
    // Only text counts: a clipboard holding just a picture leaves Paste disabled.
    Item(QStringLiteral("menu_Paste"))->setEnabled(!clipboardText().isEmpty() && !readOnly);
    Item(QStringLiteral("menu_Undo"))->setEnabled(canUndo && !readOnly);
}

void TFrame_FormulWindow::EditCommand(const QString& ItemName)
{
    QWidget* edit = GetFocusedEdit();
    if (!edit)
        return;
    // The three classes have these methods under the same names but no common base that declares
    // them, so the generic lambda is compiled once for each. Deleting is handled apart, as only
    // QLineEdit has del(). An unknown name does nothing.
    const auto run = [&](auto* E) {
        if (ItemName == QLatin1String("menu_Undo"))
            E->undo();
        else if (ItemName == QLatin1String("menu_Cut"))
            E->cut();
        else if (ItemName == QLatin1String("menu_Copy"))
            E->copy();
        else if (ItemName == QLatin1String("menu_Paste"))
            E->paste();
        else if (ItemName == QLatin1String("menu_SelectAll"))
            E->selectAll();
    };
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        if (ItemName == QLatin1String("menu_Del"))
            line->del();
        else
            run(line);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) {
        // textCursor() returns a copy, yet removing through it changes the document itself, so the
        // cursor need not be set back. Without a selection nothing is removed.
        if (ItemName == QLatin1String("menu_Del"))
            plain->textCursor().removeSelectedText();
        else
            run(plain);
    } else if (auto* rich = qobject_cast<QTextEdit*>(edit)) {
        if (ItemName == QLatin1String("menu_Del"))
            rich->textCursor().removeSelectedText();
        else
            run(rich);
    }
}
