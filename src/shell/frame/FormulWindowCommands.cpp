// The document and field commands of the document frame: the calculation lock and mode, the
// adder and notes, upper case, detaching and deleting documents, the error check before
// printing, and the edit-manager callbacks that run them from the field toolbar.

#include "shell/frame/FormulWindowFrame.h"

#include "base/Currency.h"
#include "base/QelFields.h"
#include "base/QelUtils.h"
#include "base/ScopeExit.h"
#include "base/gui/WindowRoutines.h"
#include "base/Seams.h"
#include "formmodel/fields/ErrorList.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "formmodel/engine/PITUnitManager.h"
#include "formmodel/definitions/SourceElement.h"
#include "pages/editing/FormulEditor.h"
#include "pages/errors/FormulErrPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "sets/FormulUtils.h"
#include "sets/HandleException.h"
#include "shell/frame/FontDocForm.h"
#include "shell/help/AdderGrid.h"
#include "shell/help/Notes.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace {

const QString kWarning = QStringLiteral("UWAGA!");

} // namespace

// Turns the adder's sum into text that the field's editor can read back as if typed. It returns
// false, leaving Text unchanged, when the sum does not fit Currency or the field has more than
// four decimals; DoAdderFieldExec then restores the old adder data.
bool AdderTotalText(TFormulField* Field, long double Sum, QString& Text)
{
    // the total as the field would keep it: the house rounding, within the amounts' range
    const std::optional<Currency> amount = Currency::tryFromExtended(Sum);
    if (!amount || Field->Decimals() > 4)
        return false;
    // Amount fields round the converted currency value, other fields the sum itself. The range
    // check above applies to both.
    const long double rounded =
        Field->DataType() == fdt_Amount ? Field->RoundAmount(*amount).toExtended() : Field->RoundNumber(Sum);
    // The separator must be one the editor accepts when it reads the text back. The field's own
    // element decides first, then the document's format settings; an element without a separator
    // falls through to the document, and the comma remains when neither exists.
    QChar decimal = QLatin1Char(',');
    if (const TSourceElement* e = Field->Element(); e && !e->DecimalSeparator.isNull())
        decimal = e->DecimalSeparator;
    else if (const TFormulData* d = Field->Document())
        decimal = d->FormatSettings.DecimalSeparator;
    // The sign is reported separately from the digits and is put in front afterwards: -12.5 with
    // two decimals and a comma gives "-12,50".
    bool negative = false;
    Text = FloatToFixedText(rounded, 20, Field->Decimals(), decimal, QChar(), negative);
    if (negative)
        Text.prepend(QLatin1Char('-'));
    return true;
}

void TFrame_FormulWindow::bindEditingCommands()
{
    UndoTimer = new QTimer(this);
    UndoTimer->setSingleShot(true);
    // Starting a single-shot timer again restarts its 10 ms, so a burst of requests ends in one
    // call of UndoTimerTimer.
    UndoTimer->setInterval(10);
    QObject::connect(UndoTimer, &QTimer::timeout, this, [this] { RunGuarded([this] { UndoTimerTimer(); }); });

    // Connects a named action to a handler. Run is captured by value because the connection
    // outlives this function. The menu update stands after the guarded call, so it also follows a
    // handler that returned early.
    const auto on = [this](const char* Name, auto Run) {
        QObject::connect(Item(QString::fromLatin1(Name)), &QAction::triggered, this, [this, Run](bool Checked) {
            RunGuarded([&] { Run(Checked); });
            RestartMenuUpdate();
        });
    };
    on("menu_UndoData", [this](bool) { Undo(); });
    on("menu_RedoData", [this](bool) { Redo(); });
    on("menu_CalcDoc", [this](bool Checked) { menu_CalcDocClick(Checked); });
    on("menu_SetNoCalc", [this](bool Checked) { menu_SetNoCalcClick(Checked); });
    on("btn_lock", [this](bool) { btn_lockClick(); });
    on("menu_UpperCase", [this](bool Checked) { menu_UpperCaseClick(Checked); });
    on("menu_FontDoc", [this](bool) { menu_FontDocClick(); });
    on("menu_DisconnectSubForm", [this](bool) { menu_DisconnectSubFormClick(); });
    on("menu_DocDelete", [this](bool) { menu_DocDeleteClick(); });
    on("menu_OpenAdder", [this](bool) { menu_OpenAdderClick(); });
    on("menu_Notes", [this](bool) { menu_NotesClick(); });
    // The toolbar buttons share the handlers of the menu items, so the conditions tested there
    // hold for both.
    on("btn_adder", [this](bool) { menu_OpenAdderClick(); });
    on("b_note", [this](bool) { menu_NotesClick(); });
    on("menu_ExportClipboard", [this](bool) { menu_ExportClipboardClick(); });
    on("menu_ImportClipboard", [this](bool) { menu_ImportClipboardClick(); });
    on("menu_CopyData", [this](bool) { menu_CopyDataClick(); });
    on("menu_PasteData", [this](bool) { menu_PasteDataClick(); });
    on("menu_ExpFormulQEL", [this](bool) { menu_ExpFormulQELClick(); });
    on("menu_ImpFormulQEL", [this](bool) { menu_ImpFormulQELClick(); });
    // These are the same names that menu_EditClick enables and EditCommand compares. A new text
    // command must be added in all three places.
    for (const char* name : {"menu_Undo", "menu_Cut", "menu_Copy", "menu_Paste", "menu_Del", "menu_SelectAll"}) {
        const QString item = QString::fromLatin1(name);
        on(name, [this, item](bool) { EditCommand(item); });
    }
    QObject::connect(Menu(QStringLiteral("menu_Edit")), &QMenu::aboutToShow, this, [this] { menu_EditClick(); });
    // Called once now so that the entries have a proper state before the menu is first opened.
    menu_EditClick();
    // the imports need no open document
    Item(QStringLiteral("menu_Import"))->setEnabled(true);
}

void TFrame_FormulWindow::bindEditingCallbacks(TFormulEditManager* Manager)
{
    // The callbacks hold the window through a QPointer, as a manager may call them after the
    // window is gone. They then do nothing and leave Handled or ReadOnly as the manager passed it.
    QPointer<TFrame_FormulWindow> self(this);
    Manager->OnFieldReadOnlyQuery = [self](TFormulEditManager* M, const TFormulField* Field, bool& ReadOnly, bool Silent) {
        if (self)
            self->DoFieldReadOnlyQuery(M, Field, ReadOnly, Silent);
    };
    Manager->OnFieldLockExec = [self](TFormulEditManager*, TFormulField* Field, bool& Handled) {
        if (self)
            RunGuarded([&] { self->DoFieldLockExec(Field, Handled); });
    };
    Manager->OnAdderFieldExec = [self](TFormulEditManager*, TFormulField* Field, bool& Handled) {
        if (self)
            RunGuarded([&] { self->DoAdderFieldExec(Field, Handled); });
    };
    Manager->OnNoteFieldExec = [self](TFormulEditManager*, TFormulField* Field, bool& Handled) {
        if (self)
            RunGuarded([&] { self->DoNoteFieldExec(Field, Handled); });
    };
    Manager->OnFieldSelectListExec = [self](TFormulEditManager* M, TFormulField* Field, bool& Handled) {
        if (self)
            RunGuarded([&] { self->DoFieldSelectListExec(M, Field, Handled); });
    };
}

// ---- calculation ------------------------------------------------------------------------------

void TFrame_FormulWindow::menu_CalcDocClick(bool Checked)
{
    // Without a document or its calculator nothing changes, the check mode included.
    TCustomFormulCalc* calc = CurrentData ? m_calcManager->CalcOfData(CurrentData) : nullptr;
    if (!calc)
        return;
    SetCalcAllErrors(Checked);
    // The user has now chosen the mode himself. Clearing this mark keeps checksMended from
    // switching the mode off later as if BackToErrors had turned it on.
    m_checksUntilMended = false;
    Item(QStringLiteral("menu_CalcDoc"))->setChecked(Checked);
    {
        // The inner block ends the round before the error panel is refreshed, so the panel is
        // filled after the calculation is over.
        const TCalcRound round(*m_calcManager);
        calc->Recalc(nullptr, {.ReportChecks = CalcAllErrors, .Full = true});
    }
    ErrPanel()->RefreshErrors();
}

// The common ending of every lock change in these commands. Field must not be null and must
// already carry its new NoCalc state, because the editor, the calculation and the undo text are
// all derived from it.
void TFrame_FormulWindow::afterFieldLockChange(TFormulField* Field)
{
    TFormulEditor* editor = CurrentEditManager ? CurrentEditManager->Editor() : nullptr;
    const bool editing = CurrentEditManager && CurrentEditManager->IsEditing();
    // The open editor follows the same rule as DoFieldReadOnlyQuery: a locked field, or one filled
    // from the adder, cannot be typed into.
    if (editing)
        editor->SetReadOnly(Field->NoCalc() || !Field->AdderData().isEmpty());
    // Only unlocking starts a full recalculation, since the value kept by the lock may now have to
    // give way to a calculated one.
    if (!Field->NoCalc())
        m_calcManager->Recalculate(nullptr, {.ReportChecks = CalcAllErrors, .Full = true});
    else
        // nothing is calculated; the note that the next calculation replaces the value just
        // typed there gives way to the lock
        ForgetTypedOverResult(Field);
    // The undo entry names the field by its external key after the menu text, so several lock
    // changes can be told apart in the history.
    AddUndo(Item(QStringLiteral("menu_SetNoCalc"))->text() + QLatin1Char(' ') + Field->GetExtKey(), 0);
    RestartMenuUpdate();
    if (editing) {
        // The edited field is the same but its lock is not, so the remembered toolbar field is
        // cleared before the toolbar is updated.
        ToolbarField = nullptr;
        editor->UpdateToolbar();
    }
    ErrPanel()->RefreshErrors();
    RefreshFieldBalloon();
}

void TFrame_FormulWindow::menu_SetNoCalcClick(bool Checked)
{
    QAction* item = Item(QStringLiteral("menu_SetNoCalc"));
    // The command is refused only when the item is both hidden and disabled; either one alone lets
    // it through.
    if (!item->isVisible() && !item->isEnabled())
        return;
    TFormulField* field = CurrentEditManager ? CurrentEditManager->GetCurrentField() : nullptr;
    if (!field)
        return;
    // Needed for calls from btn_lockClick, where the item has not been toggled by the user.
    // setChecked() emits toggled but not triggered, so the command does not start itself again.
    item->setChecked(Checked);
    field->SetNoCalc(Checked);
    afterFieldLockChange(field);
}

void TFrame_FormulWindow::btn_lockClick()
{
    QAction* item = Item(QStringLiteral("menu_SetNoCalc"));
    // The menu item's check mark serves as the current state, and the button asks for its
    // opposite. The focus then returns from the button to the document.
    menu_SetNoCalcClick(!item->isChecked());
    FocusCurrentDocument();
}

void TFrame_FormulWindow::DoFieldLockExec(TFormulField* Field, bool& Handled)
{
    if (!Field)
        return;
    // "No" is the default button, so a stray Enter leaves the field locked.
    if (ShowMessageBox(QStringLiteral("To pole ma zablokowane obliczenia. Czy odblokować?"), QStringLiteral("Pytanie?"),
                       MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON2) == ID::YES) {
        Field->SetNoCalc(false);
        afterFieldLockChange(Field);
    }
    // Set for either answer: refusing to unlock also settles the request. Only a null field leaves
    // it unset.
    Handled = true;
    RefreshFieldBalloon();
}

void TFrame_FormulWindow::DoFieldReadOnlyQuery(TFormulEditManager* Manager, const TFormulField* Field, bool& ReadOnly,
                                              bool Silent)
{
    // Without a field the manager's document is judged, so the question can also be asked for a
    // form as a whole.
    TFormulData* data = Field ? Field->Document() : (Manager ? Manager->FormulData() : nullptr);
    // The reasons are tested from the widest to the narrowest: window or document, then the lock,
    // then adder data, and only the first is reported. ReadOnly is only ever set to true; when no
    // reason applies the caller's value stands. Silent suppresses the messages but not the answer.
    if (m_readOnly || (data && data->ReadOnly)) {
        ReadOnly = true;
        if (!Silent)
            ShowMessageBox(QStringLiteral("Formularz jest tylko do odczytu."), kWarning, MB::OK | MB::ICONERROR);
        return;
    }
    if (!Field)
        return;
    if (Field->NoCalc()) {
        ReadOnly = true;
        if (!Silent)
            ShowBalloonAt(nullptr, QStringLiteral("Pole jest zablokowane. Aby edytować to pole usuń odblokuj obliczenia pola."));
        return;
    }
    // The field stays read-only even when the user agrees to open the adder, as its value is to be
    // changed there. The opening is posted, so the modal adder does not run inside the query the
    // manager is still waiting on.
    if (!Field->AdderData().isEmpty()) {
        ReadOnly = true;
        if (!Silent &&
            ShowMessageBox(QStringLiteral("To pole zawiera dane wprowadzone w sumatorze i nie jest dostępne do bezpośredniej "
                                          "edycji. Czy otworzyć sumator?"),
                           QStringLiteral("Informacja"), MB::YESNO | MB::ICONINFORMATION) == ID::YES)
            PostDeferredAction(5);
    }
}

void TFrame_FormulWindow::ShowBalloonAt(QWidget* At, const QString& Text)
{
    // A balloon goes with the next key pressed or let go: it comes once the key that brought
    // it is up, and the typing it answers has paused.
    QTimer::singleShot(300, this, [at = QPointer<QWidget>(At ? At : QApplication::focusWidget()), Text] {
        if (at && at->isVisible())
            QToolTip::showText(at->mapToGlobal(QPoint(0, at->height())), Text, at, QRect(), 5000);
    });
}

void TFrame_FormulWindow::DoFieldSelectListExec(TFormulEditManager* Manager, TFormulField* Field, bool& Handled)
{
    TFormulData* data = Manager ? Manager->FormulData() : nullptr;
    if (!data || !Field)
        return;
    // The unit's function is looked up by the form symbol. A form without one leaves Handled
    // unset, so the window's own list can follow.
    TPITUIFunc ui = FormulInfoProcs()->Find(data->FormSymbol);
    if (!ui)
        return;
    // The cast gives nullptr for a calculator of another class, and the unit's function is called
    // with that null.
    auto* calc = dynamic_cast<TPITFormulCalc*>(m_calcManager->CalcOfData(data));
    // any answer ("ok" included, also after a cancelled dialog) means the unit ran the
    // selection itself: the window's own pick list does not follow
    if (ui(122, this, calc, Manager, Field).isValid())
        Handled = true;
}

// ---- deferred actions --------------------------------------------------------------------------

void TFrame_FormulWindow::PostDeferredAction(int Action)
{
    QPointer<TFrame_FormulWindow> self(this);
    // The queued connection runs the action from the event loop, after the present call has
    // returned. Callers can thus ask for a modal dialog from within a callback.
    QMetaObject::invokeMethod(
        this,
        [self, Action] {
            if (self)
                RunGuarded([&] { self->DeferredAction(Action); });
        },
        Qt::QueuedConnection);
}

void TFrame_FormulWindow::DeferredAction(int Action)
{
    // 3 checks the current document and asks about its errors, 5 opens the adder through its menu
    // action and so through the same guarded path as a click. Other numbers are ignored.
    switch (Action) {
    case 3:
        CheckErrors(nullptr, true);
        break;
    case 5:
        if (QAction* adder = Item(QStringLiteral("menu_OpenAdder")))
            adder->trigger();
        break;
    default:
        break;
    }
}

// ---- adder and notes ---------------------------------------------------------------------------

void TFrame_FormulWindow::menu_OpenAdderClick()
{
    QAction* item = Item(QStringLiteral("menu_OpenAdder"));
    if (!item->isVisible() && !item->isEnabled())
        return;
    // The adder hands its total over through the open editor, so it cannot start without one.
    if (!CurrentEditManager || !CurrentEditManager->IsEditing())
        return;
    // The flag exists only because the method is shared with the manager's callback; its result is
    // not used here.
    bool handled = false;
    DoAdderFieldExec(CurrentEditManager->GetCurrentField(), handled);
    RestartMenuUpdate();
}

void TFrame_FormulWindow::menu_NotesClick()
{
    QAction* item = Item(QStringLiteral("menu_Notes"));
    if (!item->isVisible() && !item->isEnabled())
        return;
    // Outside editing the field is null, and DoNoteFieldExec then shows all notes instead of those
    // of one field.
    TFormulField* field =
        CurrentEditManager && CurrentEditManager->IsEditing() ? CurrentEditManager->GetCurrentField() : nullptr;
    bool handled = false;
    DoNoteFieldExec(field, handled);
    RestartMenuUpdate();
    // an open editor has the keyboard back with its caret where it was
    if (!field)
        FocusCurrentDocument();
}

// ---- upper case ---------------------------------------------------------------------------------

void TFrame_FormulWindow::SetUpperCase(bool Value)
{
    // The value is kept in the window as well as in the document: GetUpperCase reads the document
    // while one is open and falls back to the window's flag otherwise.
    UpperCaseFlag = Value;
    if (CurrentData)
        CurrentData->UpperCase = Value;
}

bool TFrame_FormulWindow::GetUpperCase() const
{
    return CurrentData ? CurrentData->UpperCase : UpperCaseFlag;
}

void TFrame_FormulWindow::menu_UpperCaseClick(bool Checked)
{
    SetUpperCase(Checked);
    if (CurrentView) {
        // The fields are brought up to date before the panels are repainted, so the painting shows
        // the new letter case.
        CurrentView->UpdateFields();
        CurrentView->RepaintPanels();
    }
    AddUndo(Item(QStringLiteral("menu_UpperCase"))->text(), 0);
    RestartMenuUpdate(true);
}

void TFrame_FormulWindow::menu_FontDocClick()
{
    if (!CurrentData)
        return;
    TForm_FontDoc form;
    form.LoadFromDocument(CurrentData);
    SetFormOwner(&form, window());
    // On accepting, the form has already written its values into the document, so what remains is
    // to refresh the view and record the step. Without a view both are left out.
    if (RunDialog(form) != QDialog::Accepted || !CurrentView)
        return;
    // From the inside out: first the panel elements, then the field contents, and the painting
    // last, when both carry the new font and colour.
    CurrentView->UpdatePanelElements();
    CurrentView->UpdateFields();
    CurrentView->RepaintPanels();
    AddUndo(Item(QStringLiteral("menu_FontDoc"))->text(), 0);
    RestartMenuUpdate(true);
}

// ---- detaching and deleting documents ---------------------------------------------------------------

void TFrame_FormulWindow::menu_DisconnectSubFormClick()
{
    if (!CurrentData)
        return;
    if (CurrentData->MainDataCount() == 0) {
        ShowMessageBox(QStringLiteral("Ten dokument nie jest załączony do żadnego dokumentu więc nie można go odłączyć!"),
                       kWarning, MB::OK | MB::ICONERROR);
        return;
    }
    // Each main document already printed brings its own question, so two printed ones may ask
    // twice. Any answer but Yes leaves before the document or its links have been changed.
    for (int i = 0; i < CurrentData->MainDataCount(); ++i)
        if (CurrentData->GetMainData(i)->IsPrintedInSet(true) &&
            ShowMessageBox(QStringLiteral("Niektóre dokumenty w zestawie zostały już wydrukowane.\n\nCzy odłączyć ten "
                                          "załącznik co może zmienić ich zawartość?"),
                           kWarning, MB::YESNO | MB::ICONQUESTION) != ID::YES)
            return;
    // The printed state is dealt with before the detaching, while the document is still linked to
    // its main documents.
    CurrentData->SetPrintedInSet(true, false);
    m_calcManager->DisconnectSubForm(CurrentData, nullptr);
    RefreshDocumentCaptions();
    UpdateTabCaptions();
}

void TFrame_FormulWindow::menu_DocDeleteClick()
{
    if (!CurrentData)
        return;
    // Only a document standing alone can be deleted. One with a main document or with attachments
    // must first be detached, so no link is left pointing at a closed document.
    if (CurrentData->MainDataCount() > 0 || CurrentData->SubDataCount() > 0) {
        ShowMessageBox(QStringLiteral("Ten dokument należy do zestawu. Aby go usunąć odłącz go od zestawu."), kWarning,
                       MB::OK | MB::ICONERROR);
        return;
    }
    if (ShowMessageBox(QStringLiteral("Czy usunąć ten dokument bez zapisania jego danych?"), kWarning,
                       MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON2) != ID::YES)
        return;
    CloseDocument(CurrentData, true);
    // A set that lost a document differs from what was saved, so it counts as modified until the
    // test for an empty window below.
    SetModified(true);
    ErrPanel()->RefreshErrors();
    ShowErrorPanelIfErrors();
    RefreshDocumentCaptions();
    UpdateTabCaptions();
    RestartMenuUpdate();
    // With the last document gone there is nothing left to save. The variables are cleared too;
    // among them is the data file name that DoAdderFieldExec reads for its print title, so the
    // next set does not inherit it.
    if (TabCount() == 0) {
        SetModified(false);
        m_formulData1->ClearVariables();
        m_formulData1->SetCaption(QString());
    }
}

// ---- the error check before printing --------------------------------------------------------------

bool TFrame_FormulWindow::CheckErrors(TFormulData* Data, bool Ask)
{
    QString message;
    return CheckDocumentErrors(Data, Ask, message);
}

// Returns true when the caller may go on and false only when the user chose to go back to the
// errors. With Ask = false the result is true even if errors exist, so such callers must look at
// Message, which is non-empty exactly when an error was found.
bool TFrame_FormulWindow::CheckDocumentErrors(TFormulData* Data, bool Ask, QString& Message)
{
    Message.clear();
    if (!Data)
        Data = CurrentData;
    if (!Data)
        return true;
    // a notice is no error
    bool error = false;
    // The search stops at the first error. A field counts through its own error code or through
    // any message whose kind counts as an error, so a field with just a notice can still fail
    // because of its messages.
    const TFormulFieldList& fields = Data->Fields();
    for (int i = 0; i < fields.Count() && !error; ++i) {
        const TFormulField* field = fields.GetField(i);
        if (field->ErrorCode() != TFieldError::None && field->ErrorCode() != TFieldError::Notice)
            error = true;
        for (int m = 0; m < field->Messages().Count() && !error; ++m) {
            if (MessageKindInfo(field->Messages().GetKind(m)).CountsAsError)
                error = true;
        }
    }
    if (!error)
        return true;
    Message = QStringLiteral("W formularzu \"%1\" wykryto błędy.").arg(Data->ShortUserCaption);
    if (!Ask)
        return true;
    // The question is whether to return and correct, so Yes means not going on and leads to false.
    if (ShowMessageBox(QStringLiteral("UWAGA!\n\n%1\n\nAby powrócić i naprawić błędy, naciśnij \"Tak\".").arg(Message),
                       kWarning, MB::YESNO | MB::ICONWARNING) != ID::YES)
        return true;
    try {
        ErrPanel()->SetShowHidden(true);
    } catch (...) {
        // going back to the errors is a help, not a step the check depends on
    }
    BackToErrors();
    return false;
}

void TFrame_FormulWindow::BackToErrors()
{
    // Turns on full error reporting for the time of the repair and marks it as temporary. If the
    // user already had it on, the mark is not set, and checksMended will leave the mode alone.
    if (!CalcAllErrors) {
        CalcAllErrors = true;
        m_checksUntilMended = true;
        RestartMenuUpdate();
    }
    try {
        ShowErrorPanelIfErrors();
        // The focus goes to the first item view found inside the panel, so the user can walk
        // through the errors from the keyboard.
        if (QWidget* list = ErrPanel()->findChild<QAbstractItemView*>())
            list->setFocus();
    } catch (...) {
        // going back to the errors is a help, not a step the check depends on
    }
}

void TFrame_FormulWindow::checksMended()
{
    // Acts only on the mode that BackToErrors turned on; one chosen in the menu has no mark and
    // stays.
    if (!m_checksUntilMended || !CalcAllErrors)
        return;
    QString message;
    // All documents of the set are examined, not just the current one, and without questions. The
    // first with an error keeps the mode on. The answer is taken from the message, as the return
    // value is true in this silent form.
    for (int i = 0; i < m_documents->Count(); ++i) {
        CheckDocumentErrors(m_documents->GetData(i), false, message);
        if (!message.isEmpty())
            return;
    }
    m_checksUntilMended = false;
    CalcAllErrors = false;
    RestartMenuUpdate();
}

void TFrame_FormulWindow::DoAdderFieldExec(TFormulField* Field, bool& Handled)
{
    const QPointer<TFormulEditManager> manager = CurrentEditManager;
    TFormulEditor* editor = manager && manager->IsEditing() ? manager->Editor() : nullptr;
    if (!Field || !editor)
        return;
    QPointer<QWidget> focused = QApplication::focusWidget();
    // Kept so that the adder's entries can be put back if their total turns out not to fit the
    // field.
    const QString before = Field->AdderData();
    TForm_AdderGrid adder(window());
    adder.SetEditor(editor);
    adder.SetField(Field);
    // The file name for the printed title comes from the set's variable, then from the default
    // name, and is generated when both are empty.
    QString fileName = m_formulData1->GetVariable(QStringLiteral("DataFileName")).toString();
    if (fileName.isEmpty())
        fileName = DefaultDataFileName;
    if (fileName.isEmpty())
        MakeDefaultFileName(fileName);
    TFormulData* doc = Field->Document();
    adder.SetPrintTitle(QStringLiteral("%1 z: %2").arg(doc ? doc->GetShortCaption(true) : QString(), fileName));
    // a printed or sent return asks first, as it does for a key; "Nie" shows the adder read-only
    const bool refused = DocumentReadOnlyQuery(doc);
    adder.SetReadOnly(Field->NoCalc() || refused);
    // Closing the dialog with OK stores nothing when the user declined to change a printed or sent
    // return.
    if (RunDialog(adder) == QDialog::Accepted && !refused) {
        // a read-only adder cannot be confirmed: the field ends unlocked
        Field->SetNoCalc(adder.ReadOnly());
        if (!Field->NoCalc()) {
            QString total;
            if (AdderTotalText(Field, adder.Sum, total)) {
                // The total is read as the editor reads a typed text; the set is then
                // recalculated once, by the road every stored value takes (the editor's own
                // notice is held: whether it came depended on the editor's state).
                {
                    // The present adder block is captured here, before it is set to 0 below, and
                    // is put back together with the hold on any way out of this scope, an
                    // exception included.
                    const Finally release{[manager, Field, block = Field->AdderBlock()] {
                        manager->HoldChangeValue = false;
                        Field->SetAdderBlock(block);
                    }};
                    Field->SetAdderBlock(0);
                    manager->HoldChangeValue = true;
                    editor->StoreFieldValue(Field, total, nullptr);
                }
                // the editor shows the total; nothing of its old text is left to store
                editor->LoadValue();
                editor->SetModified(false);
                // The last argument is true here, unlike in menu_PasteDataClick, which passes
                // false because it adds its own history entry. For the adder the entry is left to
                // ValuesStored.
                ValuesStored(Field->Document(), Field, true);
            } else {
                // The old entries return with the old value, so the field does not keep a list of
                // items whose sum it does not show.
                Field->SetAdderData(before);
                ShowMessageBox(QStringLiteral("Suma z sumatora (%1) nie mieści się w polu %2 i nie została zapisana.")
                                   .arg(adder.l_suma->text(), Field->GetExtKey()),
                               kWarning, MB::OK | MB::ICONERROR);
            }
        }
        // Decided anew from the field: entries left in the adder close it to typing, while an
        // emptied adder opens it again.
        editor->SetReadOnly(Field->NoCalc() || !Field->AdderData().isEmpty());
        ToolbarField = nullptr;
        editor->UpdateToolbar();
        // The widget focused before the dialog gets the keyboard back, unless it has been deleted
        // meanwhile.
        if (focused)
            focused->setFocus();
    }
    // Set after a cancelled dialog as well, since the adder was shown. Only a missing field or
    // editor leaves the request unhandled.
    Handled = true;
    RefreshFieldBalloon();
}

void TFrame_FormulWindow::DoNoteFieldExec(TFormulField* Field, bool& Handled)
{
    QPointer<QWidget> focused = QApplication::focusWidget();
    TForm_Notes notes(window());
    notes.SetDocument(CurrentData);
    // A null field is a valid call and means the notes of the whole document; unlike the adder,
    // the notes need no open editor.
    notes.SetAllNotes(Field == nullptr);
    notes.SetField(Field);
    notes.SetReadOnly(m_readOnly);
    // A read-only window can still show the notes, but accepting them there marks nothing as
    // modified and adds no undo entry.
    if (RunDialog(notes) == QDialog::Accepted && !m_readOnly) {
        if (CurrentEditManager && CurrentEditManager->IsEditing()) {
            TFormulEditor* editor = CurrentEditManager->Editor();
            editor->SetModified(true);
            ToolbarField = nullptr;
            editor->UpdateToolbar();
        }
        AddUndo(Item(QStringLiteral("menu_Notes"))->text(), 0);
        RestartMenuUpdate();
    }
    if (focused)
        focused->setFocus();
    Handled = true;
    RefreshFieldBalloon();
}
