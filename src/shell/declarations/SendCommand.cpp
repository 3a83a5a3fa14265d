#include "shell/declarations/SendCommand.h"

#include "base/QelUtils.h"
#include "base/Seams.h"
#include "declarations/SendPreparation.h"
#include "shell/declarations/PITWindow.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "pages/errors/FormulErrPanel.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QPointer>

namespace {

QPointer<TForm_PITWindow> g_sending;

const QString SendCaption = QStringLiteral("Wysyłanie zeznań do systemu e-Deklaracje.");

// OK/Cancel information; false on Cancel.
bool confirm(const QString& Text)
{
    return ShowMessageBox(Text, SendCaption, MB::OKCANCEL | MB::ICONINFORMATION) != ID::CANCEL;
}

int attachmentsOf(TFormulData* Main, const char* Symbol)
{
    int n = 0;
    for (int i = 0; i < Main->SubDataCount(); ++i)
        n += Main->GetSubData(i)->FormSymbol == QLatin1String(Symbol);
    return n;
}

} // namespace

TSelectFormulToSendFactory& SelectFormulToSendFactory()
{
    static TSelectFormulToSendFactory factory;
    return factory;
}

TForm_PITWindow* SendInProgressWindow()
{
    return g_sending;
}

void PrepareSend(TForm_PITWindow* Window)
{
    if (!Window)
        return;
    TFrame_FormulWindow* frame = Window->FormulWindowFrame();
    frame->StopEditing();
    g_sending = Window;
    QStringList errors;
    std::vector<TFormulData*> toSend;
    const bool modified = frame->IsModified();
    TFormulCalcManager& manager = frame->CalcManager();
    for (int i = 0; i < frame->Documents().Count(); ++i) {
        TFormulData* data = frame->Documents().GetData(i);
        const bool main = data->MainDataCount() == 0;
        if (main) {
            TWaitCursor wait;
            TFormulData* current = frame->CurrentData;
            const bool currentModified = current && current->Modified();
            if (TCustomFormulCalc* calc = manager.CalcOfData(data)) {
                const TCalcRound round(manager);
                calc->Recalc(nullptr, {.ReportChecks = true, .Full = true});
            }
            if (current)
                current->SetModified(currentModified);
            if (frame->ErrPanel())
                frame->ErrPanel()->RefreshErrors();
        }
        frame->SetModified(modified);
        QString message;
        frame->CheckDocumentErrors(data, false, message);
        if (!message.isEmpty() && !errors.contains(message))
            errors << message;
        if (!main) {
            if (data->FormSymbol == QLatin1String("UPL1_1"))
                ShowMessageBox(QStringLiteral("W zestawie formularzy jest załączone upoważnienie UPL-1.\nNależy pamiętać aby "
                                              "wydrukowane i podpisane upoważnienie UPL-1 dostarczyć do Urzędu przynajmniej 1 "
                                              "dzień przed wysłaniem zeznania do systemu e-Deklaracje!"),
                               SendCaption, MB::OK | MB::ICONINFORMATION);
            if (data->FormSymbol == QLatin1String("SSER_2")) {
                ShowMessageBox(QStringLiteral("UWAGA ! W zestawie formularzy jest załącznik SSE-R(2).\nPonieważ od 14 stycznia "
                                              "obowiązuje inna wersja SSE-R zeznanie nie może zostać wysłane."),
                               SendCaption, MB::OK | MB::ICONINFORMATION);
                return;
            }
            continue;
        }
        toSend.push_back(data);
        if (data->FormSymbol == QLatin1String("PIT36_18")) {
            if (attachmentsOf(data, "PITM_5") >= 3 &&
                !confirm(QStringLiteral("UWAGA ! Do zeznania PIT-36 załączono więcej niż 2 załączniki PIT/M. Obecnie system "
                                        "e-Deklaracji Min.Fin. nie przyjmuje więcej niż 2 załączniki PIT/M! Wysłanie "
                                        "zeznania nie może być poprawie zrealizowane!")))
                return;
            if (attachmentsOf(data, "SSER_2") >= 2 &&
                !confirm(QStringLiteral("UWAGA ! Do zeznania PIT-36 załączono dwie deklaracje SSE-R. Program umożliwia "
                                        "wysłanie tylko jednej deklaracji SSE-R załączonej do zeznania PIT-36!")))
                return;
        }
        if (data->FormSymbol == QLatin1String("P28_16A") && attachmentsOf(data, "P28A_13") >= 2 &&
            !confirm(QStringLiteral("UWAGA ! Do zeznania PIT-28 załączono więcej niż jeden załaczniki PIT-28/A. Obecnie "
                                    "system e-Deklaracji Min.Fin. przyjmuje tylko jeden załącznik PIT-28/A! Wysłanie "
                                    "zeznania nie może być poprawie zrealizowane!")))
            return;
    }
    if (toSend.empty())
        return;
    if (!errors.isEmpty() &&
        ShowMessageBox(QStringLiteral("UWAGA!\n\n%1\n\nAby powrócić i naprawić błędy, naciśnij \"Tak\".")
                           .arg(JoinErrorMessages(errors)),
                       QStringLiteral("UWAGA!"), MB::YESNO | MB::ICONWARNING) == ID::YES)
        return;
    const auto save = [frame] { frame->menu_SaveClick(); };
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
    if (!SelectFormulToSendFactory())
        return;
    std::unique_ptr<TSelectFormulToSend> dialog = SelectFormulToSendFactory()(Window);
    if (!dialog)
        return;
    dialog->OnGetTerminRozliczenia = [](TFormulData* D) { return GetFilingDeadline(D); };
    dialog->OnCzyToJestKorektaZaznania = [](TFormulData* D) { return IsCorrection(D); };
    dialog->OnGetSposobOpodatkowania = [](TFormulData* D) { return GetTaxationMethod(D); };
    dialog->SetFormulList(toSend);
    dialog->ShowModal();
    if (dialog->SaveNeeded())
        save();
}
