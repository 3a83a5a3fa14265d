/*
 * Takes the returns open in a window through the checks and questions that come before electronic
 * sending, then opens the selection dialog made by an installed factory. The steps run in a fixed
 * order: recalculation and error check of the documents, notices, the question about collected
 * errors, the question about saving, the dialog, and a last save when the dialog asks for it. A
 * refusal or a cancelled question ends the run at that point, so the later steps don't happen. The
 * factory and the window being sent are kept at file level and shared with the functions that
 * install or read them.
 */
#include "shell/declarations/SendCommand.h"

#include "base/QelUtils.h"
#include "base/Seams.h"
#include "declarations/SendPreparation.h"
#include "efiling/sending/SendingRun.h"
#include "shell/declarations/PITWindow.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "pages/errors/FormulErrPanel.h"
#include "sets/HandleException.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QPointer>
#include <utility>

namespace {

// A QPointer, so it turns null by itself when the window is destroyed and callers don't get a
// dangling pointer.
QPointer<TForm_PITWindow> g_sending;

const QString SendCaption = QStringLiteral("Wysyłanie zeznań do systemu e-Deklaracje.");

// OK/Cancel information; false on Cancel.
bool confirm(const QString& Text)
{
    // Compares with CANCEL rather than OK, so an answer other than Cancel counts as consent.
    return ShowMessageBox(Text, SendCaption, MB::OKCANCEL | MB::ICONINFORMATION) != ID::CANCEL;
}

} // namespace

namespace {

TSelectFormulToSendFactory& selectionFactory()
{
    // Being local to the function, the factory is built on first use, so installing one during
    // start-up doesn't depend on the initialisation order of source files.
    static TSelectFormulToSendFactory factory;
    return factory;
}

} // namespace

TSelectFormulToSendFactory InstallSelectFormulToSendFactory(TSelectFormulToSendFactory Factory)
{
    return std::exchange(selectionFactory(), std::move(Factory));
}

TForm_PITWindow* SendInProgressWindow()
{
    return g_sending;
}

void PrepareSend(TForm_PITWindow* Window)
{
    // A null window leaves before g_sending is touched, so the window remembered earlier stays.
    if (!Window)
        return;
    TFrame_FormulWindow* frame = Window->FormulWindowFrame();
    // Editing is ended before the modified state is read and the documents are recalculated below.
    frame->StopEditing();
    g_sending = Window;
    QStringList errors;
    std::vector<TFormulData*> toSend;
    // Read once before the loop: the recalculation below may mark the set as changed, and this
    // value is put back for each document.
    const bool modified = frame->IsModified();
    TFormulCalcManager& manager = frame->CalcManager();
    for (int i = 0; i < frame->Documents().Count(); ++i) {
        TFormulData* data = frame->Documents().GetData(i);
        // A document with no main data of its own counts as a return; the others are still checked
        // for errors and notices but are neither recalculated here nor added to toSend.
        const bool main = data->MainDataCount() == 0;
        if (main) {
            TWaitCursor wait;
            TFormulData* current = frame->CurrentData;
            const bool currentModified = current && current->Modified();
            if (TCustomFormulCalc* calc = manager.CalcOfData(data)) {
                // The round lives just for this block, so it is closed before the modified flags
                // are restored and the error panel is refreshed.
                const TCalcRound round(manager);
                calc->Recalc(nullptr, {.ReportChecks = true, .Full = true});
            }
            // Restores the flag of the document on screen, so that recalculating alone doesn't
            // make it look edited by the user.
            if (current)
                current->SetModified(currentModified);
            if (frame->ErrPanel())
                frame->ErrPanel()->RefreshErrors();
        }
        // Without this the question about unsaved changes further down could appear for a set the
        // user hasn't touched.
        frame->SetModified(modified);
        QString message;
        frame->CheckDocumentErrors(data, false, message);
        // Documents can report the same text; it is listed once, in the order first met.
        if (!message.isEmpty() && !errors.contains(message))
            errors << message;
        // A question goes on only with consent, a refusal is shown and then ends the whole
        // preparation, and other kinds are shown and passed over.
        for (const TSendNotice& notice : SendNoticesOf(data)) {
            if (notice.Kind == TSendNotice::Question) {
                if (!confirm(notice.Text))
                    return;
                continue;
            }
            ShowMessageBox(notice.Text, SendCaption, MB::OK | MB::ICONINFORMATION);
            if (notice.Kind == TSendNotice::Refusal)
                return;
        }
        if (main)
            toSend.push_back(data);
    }
    if (toSend.empty())
        return;
    // only "Nie" sends: the question closed unanswered goes back to the errors as "Tak" does
    if (!errors.isEmpty() &&
        ShowMessageBox(QStringLiteral("UWAGA!\n\n%1\n\nAby powrócić i naprawić błędy, naciśnij \"Tak\".")
                           .arg(JoinErrorMessages(errors)),
                       QStringLiteral("UWAGA!"), MB::YESNO | MB::ICONWARNING) != ID::NO) {
        frame->BackToErrors();
        return;
    }
    // Captures the frame pointer by value; used for the save before the dialog and for the one
    // after it.
    const auto save = [frame] { frame->menu_SaveClick(); };
    // An empty file name means the set has no file yet, so saving is asked for even when nothing
    // was modified; with a file, only a modified set is asked about.
    if (frame->FormulData1()->GetVariable(QStringLiteral("DataFileName")).toString().isEmpty()) {
        if (ShowMessageBox(QStringLiteral("Aby wysłać zeznanie(-a) do Urzędu Skarbowego należy je zapisać?\n\nCzy zapisać "
                                          "zeznanie(-a)?"),
                           QStringLiteral("Wysyłanie zeznań"), MB::OKCANCEL | MB::ICONQUESTION) == ID::CANCEL)
            return;
        save();
    } else if (frame->IsModified()) {
        if (ShowMessageBox(QStringLiteral("W zeznaniu od ostatniego zapisu modyfikowano dane.\n\nCzy zapisać zmienione dane?"),
                           QStringLiteral("Wysyłanie zeznań"), MB::OKCANCEL | MB::ICONQUESTION) == ID::CANCEL)
            return;
        save();
    }
    // Checked before the call because invoking an empty std::function throws; an empty factory
    // ends the preparation here without a message.
    if (!selectionFactory())
        return;
    std::unique_ptr<TSelectFormulToSend> dialog = selectionFactory()(Window);
    if (!dialog)
        return;
    dialog->OnGetTerminRozliczenia = [](TFormulData* D) { return GetFilingDeadline(D); };
    dialog->OnCzyToJestKorektaZaznania = [](TFormulData* D) { return IsCorrection(D); };
    dialog->OnGetSposobOpodatkowania = [](TFormulData* D) { return GetTaxationMethod(D); };
    // a sending's record reaches the file at once, not only when the dialog closes
    dialog->SaveDeclaration = [frame] {
        // Starts as false, so the dialog is told of success only when SaveData itself returned
        // true.
        bool saved = false;
        RunGuarded([&] { saved = frame->SaveData(nullptr, {}); });
        return saved;
    };
    // The callbacks above are set before the list is handed over and the dialog runs, so they are
    // in place whenever the dialog needs them.
    dialog->SetFormulList(toSend);
    dialog->ShowModal();
    if (dialog->SaveNeeded())
        save();
}
