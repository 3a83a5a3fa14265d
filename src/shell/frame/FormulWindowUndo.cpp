// The history of the documents' data of a document frame: snapshots of every document's data
// text (or of the whole set around a change of its documents), stepped back and forward by
// "Cofnij dane" and "Przywróć dane".

#include "shell/frame/FormulWindowFrame.h"

#include "base/FormUtils.h"
#include "base/ScopeExit.h"
#include "formmodel/document/DataText.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "pages/editing/FormulEditor.h"
#include "pages/errors/FormulErrPanel.h"

#include <QAction>
#include <QTimer>

namespace {

// At most this many entries stay before each new one.
constexpr int kUndoLimit = 25;
const QChar kBeforeMarker(1);
const QChar kAfterMarker(2);

bool startsWith(const QString& Entry, QChar Marker)
{
    return !Entry.isEmpty() && Entry.at(0) == Marker;
}

// The lines of an entry's snapshot text (each line was followed by CR LF).
QStringList entryLines(const QString& Entry)
{
    const int eq = Entry.indexOf(QLatin1Char('='));
    QStringList lines = Entry.mid(eq + 1).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

void TFrame_FormulWindow::AddUndo(const QString& Caption, int Kind)
{
    if (UndoRestoring)
        return;
    QString entry = Kind != 0 ? QString(QChar(Kind)) + Caption : Caption;
    entry += QLatin1Char('=');
    if (Kind != 0) {
        QStringList lines;
        SaveData(&lines, {.KeepModified = true});
        for (const QString& line : lines)
            entry += line + QStringLiteral("\r\n");
    } else {
        entry += documentsSnapshot();
    }
    // The state shown taken again is no step: a value stored once more as it was (by the
    // editor an undo closes) keeps the steps that redo goes forward to.
    if (UndoList.value(UndoIndex) == entry)
        return;
    // the oldest go first; an after-marker entry never stands first without its before-marker
    while (UndoList.size() > kUndoLimit) {
        UndoList.removeFirst();
        --UndoIndex;
        if (startsWith(UndoList.constFirst(), kAfterMarker)) {
            UndoList.removeFirst();
            --UndoIndex;
        }
    }
    if (UndoIndex < 0) {
        UndoIndex = -1;
        UndoList.clear();
    } else {
        while (UndoList.size() > UndoIndex + 1)
            UndoList.removeLast();
    }
    UndoList.append(entry);
    UndoIndex = UndoList.size() - 1;
}

QString TFrame_FormulWindow::documentsSnapshot() const
{
    QString text;
    for (int i = 0; i < m_documents->Count(); ++i) {
        QStringList lines;
        m_documents->GetData(i)->SaveDataToStrings(&lines, {.AllFields = true, .WithParams = true});
        text += DataTextCommaText(lines) + QStringLiteral("\r\n");
    }
    return text;
}

void TFrame_FormulWindow::ClearUndo()
{
    UndoList.clear();
    UndoIndex = -1;
    AddUndo(QString(), 0);
    // the set as it starts its history (the entry's snapshot after its "=") is what its file
    // holds unless it was changed already
    m_unchangedSnapshot = IsModified() ? QString() : UndoList.constFirst().mid(1);
}

void TFrame_FormulWindow::stepTaken()
{
    // The entry stands for the state shown, recalculated as it is now (an entry taken before
    // the set was calculated gives more than it held): that state taken again is no new step.
    if (UndoIndex < 0 || UndoIndex >= UndoList.size())
        return;
    const QString shown = documentsSnapshot();
    QString& entry = UndoList[UndoIndex];
    if (!startsWith(entry, kBeforeMarker) && !startsWith(entry, kAfterMarker))
        entry = entry.left(entry.indexOf(QLatin1Char('=')) + 1) + shown;
    // back at what was opened or saved the set is unchanged; any other step changes it
    if (!m_unchangedSnapshot.isEmpty())
        SetModified(shown != m_unchangedSnapshot);
}

bool TFrame_FormulWindow::restoreUndoEntry()
{
    if (UndoIndex < 0 || UndoList.isEmpty())
        return true;
    const auto restoring = RaiseFlag(UndoRestoring);
    if (CurrentEditManager && !CurrentEditManager->StopEdit())
        return false;
    const QString& entry = UndoList.at(UndoIndex);
    QStringList lines = entryLines(entry);
    if (startsWith(entry, kBeforeMarker) || startsWith(entry, kAfterMarker)) {
        // the same set a step back or on: its file and name stay, and it differs from the file
        ReopenData(lines, {.Show = true, .Calculate = true}, true);
        return true;
    }
    for (int i = lines.size() - 1; i >= 0; --i) {
        const QStringList text = DataTextSplitCommaText(lines.at(i));
        QString id;
        for (const QString& line : text)
            if (line.startsWith(QLatin1String("ID="), Qt::CaseInsensitive)) {
                id = line.mid(3);
                break;
            }
        if (TFormulData* doc = id.isEmpty() ? nullptr : m_documents->FindByID(id))
            doc->LoadDataFromStrings(&text, {.ResetExtras = true});
    }
    RebindFields();
    return true;
}

void TFrame_FormulWindow::recalcCurrentDocument()
{
    // an entry may give back values of several documents: the set is recalculated as after
    // any stored value; the history moves by itself, it takes no new entry
    ValuesStored(nullptr, nullptr, false);
    RestartMenuUpdate();
}

void TFrame_FormulWindow::Undo()
{
    if (UndoIndex <= 0)
        return;
    // an editor that will not close keeps what it shows, and the history stays where it is
    if (CurrentEditManager && !CurrentEditManager->StopEdit())
        return;
    --UndoIndex;
    restoreUndoEntry();
    if (UndoIndex > 0 && startsWith(UndoList.at(UndoIndex), kBeforeMarker))
        --UndoIndex;
    recalcCurrentDocument();
    stepTaken();
}

void TFrame_FormulWindow::Redo()
{
    if (UndoList.isEmpty())
        return;
    if (CurrentEditManager && !CurrentEditManager->StopEdit())
        return;
    if (UndoIndex < UndoList.size() - 1) {
        ++UndoIndex;
        // the after-marker entry of a change of the set is the state to show; a before-marker
        // entry that is last (the change failed half-way) is shown itself
        if (startsWith(UndoList.at(UndoIndex), kBeforeMarker) && UndoIndex < UndoList.size() - 1)
            ++UndoIndex;
    }
    restoreUndoEntry();
    recalcCurrentDocument();
    stepTaken();
}

void TFrame_FormulWindow::StartUndoTimer()
{
    if (!UndoTimer || UndoRestoring)
        return;
    UndoTimer->stop();
    UndoTimer->start();
}

void TFrame_FormulWindow::UndoTimerTimer()
{
    UndoTimer->stop();
    AddUndo(QString(), 0);
    RestartMenuUpdate(false);
}
