#include "shell/declarations/ImportDialogs.h"

#include "base/QelError.h"
#include "base/gui/WindowRoutines.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "declarations/DocumentList.h"
#include "declarations/ImportDriver.h"
#include "declarations/ImportFolders.h"
#include "shell/declarations/PITWindow.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/FormulDocList.h"
#include "pages/settings/ApliParamsForm.h"
#include "pages/settings/SettingsPages.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/help/Raport.h"

#include <QApplication>
#include <QCheckBox>

namespace {

// What a scan of a set finds: the PIT/D engines and the filing situation.
struct TSetScan {
    TCustomFormulCalc *PitD = nullptr, *PitDP = nullptr, *PitDM = nullptr;
    int Current = 0;
};

TSetScan scan(TFrame_FormulWindow* Frame)
{
    TSetScan s;
    for (int i = 0; i < Frame->Documents().Count(); ++i) {
        TFormulData* d = Frame->Documents().GetData(i);
        TCustomFormulCalc* calc = Frame->CalcManager().CalcOfData(d);
        if (!calc)
            continue;
        const QString alias = d->GetAlias();
        if (alias == QLatin1String("PITD"))
            s.PitD = calc;
        else if (alias == QLatin1String("PITD_P"))
            s.PitDP = calc;
        else if (alias == QLatin1String("PITD_M"))
            s.PitDM = calc;
        const QString code = calc->GetFieldText(QStringLiteral("1005"), QString());
        if (!code.trimmed().isEmpty())
            s.Current = code.trimmed().toInt();
    }
    return s;
}

void report(const QString& Line) { AddToRaport(Line); }

// What an import stored is recalculated as a typed value is; the import writes its own
// history entry.
void recalculate(TFrame_FormulWindow* Frame) { Frame->ValuesStored(nullptr, nullptr, false); }

// The documents the import made: opened in the set's window when it is empty, else in a
// window of their own, which becomes Target; the set is scanned again.
void openImportedDocuments(TImport2011& Imp, TFrame_FormulWindow* Frame, TForm_PITWindow*& Target, TSetScan& S)
{
    if (Imp.Documents && Imp.Documents->Count() > 0) {
        QStringList lines;
        Imp.Documents->AppendDataText(lines);
        if (Frame->Documents().Count() == 0) {
            if (Frame->OpenData(QString(), &lines, {.Show = true, .Calculate = true}))
                S = scan(Frame);
        } else {
            AuxiliaryPITWindow().clear();
            if (TForm_PITWindow* made =
                    OpenDataInPITWindow(&lines, nullptr, {.AllFields = true, .Recalc = true})) {
                Target = made;
                S = scan(made->FormulWindowFrame());
            }
        }
        TFrame_FormulWindow* tf = Target->FormulWindowFrame();
        const int code = Imp.SituationCode;
        for (int i = 0; i < tf->Documents().Count(); ++i)
            SetRoleShortCaption(tf->Documents().GetData(i), code == 3 || code == 6, code == 4 || code == 5);
        tf->UpdateTabCaptions();
        for (int i = 0; i < tf->TabControl()->count(); ++i)
            report(QStringLiteral("Utworzono: ") + tf->TabControl()->tabText(i));
    }
}

// The identification read goes into every document of the set.
void loadIdentityLines(TImport2011& Imp, TFrame_FormulWindow* Frame, const TSetScan& S)
{
    if (!Imp.IdentityLines.isEmpty()) {
        QStringList lines = Imp.IdentityLines;
        EditImportIdentityLines(lines, Imp.SituationCode, S.Current, Imp.Options);
        for (int i = 0; i < Frame->Documents().Count(); ++i)
            if (TCustomFormulCalc* calc = Frame->CalcManager().CalcOfData(Frame->Documents().GetData(i)))
                calc->LoadLinkValues(lines);
        for (const QString& line : ImportIdentityReport(lines))
            report(line);
    }
}

// The housing relief carried over goes into the PIT/D of the set; Written when it did.
void carryHousingRelief(TImport2011& Imp, TFrame_FormulWindow* Frame, const TSetScan& S, bool& Written)
{
    if (Imp.HousingTotal < Currency::fromUnits(10)) {
        recalculate(Frame);
        return;
    }
    TCustomFormulCalc* pitd = S.PitD ? S.PitD : S.PitDP;
    if (!pitd) {
        // the identity lines went in all the same
        recalculate(Frame);
        if (!S.PitDM) {
            report(ImportNoPitdMessage());
            ShowMessageBox(ImportNoPitdMessage(), QStringLiteral("UWAGA !"), MB::OK | MB::ICONINFORMATION);
        }
        return;
    }
    const TPitdTransfer t = ImportPitdTransfer(Imp, S.Current);
    if (t.Write) {
        SetPozAmount(pitd, 39, t.Pos39);
        SetPozAmount(pitd, 48, t.Pos48);
        report(t.ReportText);
        Written = true;
    }
    recalculate(Frame);
}

} // namespace

TForm_Import2011* MakeImportDialog(TImportKind Kind, QWidget* Parent)
{
    switch (Kind) {
    case TImportKind::KZ2011:
        return new TForm_Import2011KZ(Parent);
    case TImportKind::Jorbel:
        return new TForm_ImportJORBEL(Parent);
    case TImportKind::Ledger:
        return new TForm_ImportPIT5zKZ(Parent);
    default:
        return new TForm_Import2011(nullptr, Parent);
    }
}

bool EnsureKZProgram(QWidget* Parent)
{
    while (!LocateKZProgram(2012).Found) {
        if (ShowMessageBox(QStringLiteral("Program nie odnalazł programu Kerzo QEL.\n\nCzy chcesz samodzielnie wskazać folder "
                                          "z tym programem Kerzo QEL ?"),
                           QStringLiteral("Brak programu..."), MB::YESNO | MB::ICONQUESTION)
            != ID::YES)
            return false;
        if (!ShowApliParams(&TFrame_FoldersParams::staticMetaObject, {}, Parent))
            break;
        ResetKZProgram();
    }
    return KZProgram().Found;
}

bool ImportIntoSet(TForm_PITWindow* Window, TImportKind Kind)
{
    TFrame_FormulWindow* frame = Window->FormulWindowFrame();
    if (!frame->StopEditing() || frame->QuerySaveChanges() == ID::CANCEL)
        return false;
    TSetScan s = scan(frame);
    ClearRaport();
    BeginRaport();
    std::unique_ptr<TForm_Import2011> dialog(MakeImportDialog(Kind, Window));
    dialog->SetCurrentSituation(s.Current);
    dialog->SetNewFormul(true);
    dialog->c_NewFormul->setEnabled(frame->Documents().Count() > 0);
    if (!dialog->Execute())
        return false;
    TImport2011& imp = dialog->Import();

    // Everything was read; now the set changes, and goes back as it was when this fails.
    QStringList kept;
    frame->SaveData(&kept, {.AllFields = true, .SysValues = true, .KeepModified = true});
    const bool modified = frame->IsModified();
    TForm_PITWindow* target = Window;
    bool written = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString error = ApplyImportGuarded(
        [&] { return kept; },
        [&](const QStringList& Lines) {
            if (target != Window) {
                // The window this import made holds half an import: it goes, unsaved.
                target->FormulWindowFrame()->NoSave = true;
                target->hide();
                target->deleteLater();
                return;
            }
            QStringList lines = Lines;
            if (lines.isEmpty())
                frame->CloseAllDocuments();
            else  // the set as it was, with its file, name and changes
                frame->ReopenData(lines, {.Show = true, .Calculate = true}, modified);
        },
        [&] {
            openImportedDocuments(imp, frame, target, s);
            // what the import says of the set it fills stands in front of the window that shows it
            const TCommandWindow inTarget(target);
            TFrame_FormulWindow* tf = target->FormulWindowFrame();
            if (imp.SituationCode == 0)
                imp.SituationCode = 1;
            loadIdentityLines(imp, tf, s);
            carryHousingRelief(imp, tf, s, written);
        });
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        ShowMessageBox(error, QStringLiteral("Błąd"), MB::OK | MB::ICONERROR);
        return false;
    }
    if (imp.Documents && imp.Documents->Count() > 0) {
        // the documents it made are a set opened: its history starts with the set as imported
        target->FormulWindowFrame()->ClearUndo();
        target->FormulWindowFrame()->RestartMenuUpdate(false);
    } else if (written) {
        target->FormulWindowFrame()->AddUndo(QStringLiteral("Import Z Tavo 2011"), 0);
        target->FormulWindowFrame()->RestartMenuUpdate(false);
    }
    return true;
}
