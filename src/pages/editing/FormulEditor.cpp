/*
 * Edits the fields of a form in place: a manager bound to a page view opens one editor over a
 * field, and the editor shows a memo, a check box or a frame of sub-fields there. Typed values go
 * from the control through StoreValue and StoreFieldValue into the field; changes of the document
 * come back through the manager's data link and LoadValue. m_storing and m_updating keep these two
 * directions from feeding each other. Moving on, as GoToField and TabMove do, first ends the open
 * editor with StopEdit, which may refuse and then leaves it open.
 */
#include "pages/editing/FormulEditor.h"
#include "pages/editing/CalcMark.h"

#include "base/ExprParser.h"
#include "base/ScopeExit.h"
#include "base/ApliParams.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/definitions/SourceElement.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "pages/editing/AutoComplement.h"
#include "pages/editing/DatePicker.h"
#include "pages/editing/FieldToolbar.h"
#include "pages/editing/SubFieldEditor.h"
#include "pages/view/FormulElements.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "pages/view/Scaler.h"
#include "base/gui/UniversalListBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QHash>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <set>

namespace {

// The list holds plain pointers and owns nothing: a manager enters itself in its constructor and
// takes itself out in its destructor. As a local static it is built at its first use, whatever the
// order of other globals.
std::vector<TFormulEditManager*>& managers()
{
    static std::vector<TFormulEditManager*> list;
    return list;
}

// The managers by the page view they edit.
QHash<const QWidget*, TFormulEditManager*>& managersByView()
{
    static QHash<const QWidget*, TFormulEditManager*> views;
    return views;
}

// The manager of the page view that holds W, nullptr outside every view.
TFormulEditManager* managerOfWidget(const QWidget* W)
{
    const QHash<const QWidget*, TFormulEditManager*>& views = managersByView();
    // Climbs the parents to the nearest page view and stops there. A view that no manager has
    // registered gives nullptr too, the default of value().
    for (; W; W = W->parentWidget())
        if (dynamic_cast<const TFormulScrollBox*>(W))
            return views.value(W);
    return nullptr;
}

// The decimal character the definition gives the field (the form's, else the program's).
QChar decimalCharOf(const TFormulField* Field)
{
    if (const TSourceElement* e = Field->Element(); e && !e->DecimalSeparator.isNull())
        return e->DecimalSeparator;
    if (const TFormulData* d = Field->Document())
        return d->FormatSettings.DecimalSeparator;
    return QLatin1Char(',');
}

// The program's own errors carry their text as a QString; the bytes of other exceptions are read
// in the system's local encoding.
QString exceptionText(const std::exception& E)
{
    if (const auto* q = dynamic_cast<const EQelError*>(&E))
        return q->message();
    return QString::fromLocal8Bit(E.what());
}

// Values of different types are compared by their text, so the number 5 and the text "5" count as
// the same value.
bool sameValueText(const QVariant& A, const QVariant& B)
{
    return A.typeId() == B.typeId() ? A == B : A.toString() == B.toString();
}

} // namespace

// More than one line makes the memo wrap and lets a text field keep its line breaks; a field with
// no definition counts as a one-line field.
int definitionLines(const TFormulField* Field)
{
    const TSourceElement* e = Field ? Field->Element() : nullptr;
    return e ? e->MaxLines : 1;
}

// Tells the keys that would alter the text from those that only move or command. A key with Ctrl
// is not printable here, so paste and cut are matched on their own; Enter and Tab carry control
// characters and do not count. RefusesKey asks the owner only for keys that pass this test.
bool KeyChangesText(const QKeyEvent* Key)
{
    const QString typed = Key->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() && !(Key->modifiers() & Qt::ControlModifier);
    return printable || Key->key() == Qt::Key_Delete || Key->key() == Qt::Key_Backspace ||
           Key->matches(QKeySequence::Paste) || Key->matches(QKeySequence::Cut);
}

// Looks for CR LF first, then for a lone LF, and last cuts at a lone CR in what is left: "a\rb\nc"
// becomes "a\rb" and then "a".
QString FirstLine(const QString& Text)
{
    qsizetype end = Text.indexOf(QStringLiteral("\r\n"));
    if (end < 0)
        end = Text.indexOf(QLatin1Char('\n'));
    QString line = end < 0 ? Text : Text.left(end);
    if (const qsizetype cr = line.indexOf(QLatin1Char('\r')); cr >= 0)
        line.truncate(cr);
    return line;
}

TSubFieldEditor::~TSubFieldEditor() = default;

// ---- own controls ----------------------------------------------------------------------------

TEditorMemo::TEditorMemo(QWidget* Parent) : QPlainTextEdit(Parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab must not move the focus by Qt's own order: the way from field to field is worked out by
    // the manager in TabMove.
    setTabChangesFocus(false);
    document()->setDocumentMargin(0);
    setViewportMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    SetWordWrap(false);
}

TEditorMemo::~TEditorMemo()
{
    // The body of this destructor runs before the QPlainTextEdit part goes, so the listener can
    // still detach itself from a working edit.
    if (OnDestroy)
        OnDestroy();
}

// Callers get line ends as CR LF, while Qt's document keeps a single LF: two lines "a" and "b"
// come out as 4 characters, not 3. Lengths and comparisons made with this text count both
// characters.
QString TEditorMemo::Text() const
{
    QString t = toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

void TEditorMemo::SetText(const QString& Text)
{
    QString t = Text;
    // The pairs have to go first: with the lone CR replaced before them, each CR LF would turn
    // into two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(t);
}

void TEditorMemo::keyPressEvent(QKeyEvent* Event)
{
    if (OnKeyPress) {
        bool drop = false;
        // The handler may put in a character of its own and set drop, as memoKeyPress does for the
        // decimal character; the typed one must then not reach the base class.
        OnKeyPress(Event, drop);
        if (drop) {
            Event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(Event);
}

void TEditorMemo::insertFromMimeData(const QMimeData* Source)
{
    // pasted by the mouse or dropped: the owner may refuse it as it refuses a typed key
    if (MayChange && !MayChange())
        return;
    // A one-line field keeps only the first line of what is pasted: show what will be kept.
    if (!WordWrap() && Source && Source->hasText()) {
        insertPlainText(FirstLine(Source->text()));
        return;
    }
    QPlainTextEdit::insertFromMimeData(Source);
}

TEditorCheckBox::~TEditorCheckBox()
{
    if (OnDestroy)
        OnDestroy();
}

// ---- the manager -----------------------------------------------------------------------------

TFormulEditManager* TFormulEditManagerList::FindByFormulData(const TFormulData* Data)
{
    // The first match wins, so where two managers edit the same document the one created earlier
    // is found.
    for (TFormulEditManager* m : managers())
        if (m->FormulData() == Data)
            return m;
    return nullptr;
}

TFormulEditManager* TFormulEditManagerList::FindByWidget(const QWidget* W)
{
    return managerOfWidget(W);
}

int TFormulEditManagerList::Count()
{
    return int(managers().size());
}

TFormulEditManager* TFormulEditManagerList::GetItem(int Index)
{
    // at() checks the range: a negative index becomes a huge size_t and throws std::out_of_range,
    // just as one past the end does.
    return managers().at(size_t(Index));
}

TFormulEditManager::TFormulEditManager(QObject* Owner) : QObject(Owner)
{
    m_link.SetOnChange([this](TDataLink*) { documentChanged(); });
    managers().push_back(this);
    // One application handler serves every manager, however many documents are open: keys,
    // moves, wheels and leaves go to the manager of the view they concern, presses and releases
    // (rare) to all, as each notes a press pending anywhere.
    static QObject* const handlerOwner = new QObject;
    AddAppMessageHandler(handlerOwner,
                         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::ShortcutOverride, QEvent::KeyPress,
                          QEvent::MouseMove, QEvent::Leave, QEvent::Wheel},
                         [](QObject* Receiver, QEvent* Event, bool& Handled) {
        const auto offer = [&](TFormulEditManager* M) {
            // nothing raised here may leave the event loop
            try {
                M->HandleAppMessage(Receiver, Event, Handled);
            } catch (const std::exception& e) {
                M->ReportError(exceptionText(e));
            }
        };
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            // a handler may free another manager: those are skipped
            std::vector<QPointer<TFormulEditManager>> all(managers().begin(), managers().end());
            // The first manager that sets Handled ends the round, and those after it do not see
            // the press.
            for (const QPointer<TFormulEditManager>& m : all)
                if (m && !Handled)
                    offer(m);
            return;
        }
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::MouseMove:
            // these act only while the manager's view holds the focus
            if (TFormulEditManager* m = managerOfWidget(QApplication::focusWidget()))
                offer(m);
            return;
        case QEvent::Leave:
        case QEvent::Wheel:
            // Wheel and leave concern the view under the mouse, which need not hold the focus, so
            // the receiver decides. A receiver that is no widget becomes nullptr and finds no
            // manager.
            if (TFormulEditManager* m = managerOfWidget(qobject_cast<QWidget*>(Receiver)))
                offer(m);
            return;
        default: return;
        }
    });
}

void TFormulEditManager::SetFormulScrollBox(TFormulScrollBox* Box)
{
    QHash<const QWidget*, TFormulEditManager*>& views = managersByView();
    // The entry is removed only while it still names this manager: another manager may have been
    // bound to the same view since, and its entry must stay.
    if (m_box && views.value(m_box) == this)
        views.remove(m_box);
    if (m_box)
        m_box->viewport()->removeEventFilter(this);
    m_box = Box;
    if (Box) {
        Box->viewport()->installEventFilter(this);
        views.insert(Box, this);
        // By the time this signal comes the view is being destroyed, so Box serves only as a key
        // here and must not be used as a widget.
        connect(Box, &QObject::destroyed, this, [this, Box] {
            if (managersByView().value(Box) == this)
                managersByView().remove(Box);
        });
    }
}

TFormulEditManager::~TFormulEditManager()
{
    // Everything that points back here is undone while the manager is still whole: the view's
    // event filter and entry, then the editor, then the link, which is a member and would leave
    // the document with a dangling pointer.
    SetFormulScrollBox(nullptr);
    freeEditor();
    if (m_data)
        m_data->RemoveDataLink(&m_link);
    std::erase(managers(), this);
}

void TFormulEditManager::freeEditor()
{
    // m_editor is emptied before the editor is destroyed. Code that runs during the destruction
    // and asks the manager then finds no editor instead of one half gone.
    std::unique_ptr<TFormulEditor> editor = std::move(m_editor);
    editor.reset();
}

void TFormulEditManager::SetFormulData(TFormulData* Data)
{
    if (Data == m_data)
        return;
    // The editor holds pointers to fields of the old document and has to go first. It goes without
    // storing: a caller who wants the typed text kept ends the editing with StopEdit before the
    // change.
    freeEditor();
    if (m_data)
        m_data->RemoveDataLink(&m_link);
    m_data = Data;
    if (m_data)
        m_data->AddDataLink(&m_link);
}

bool TFormulEditManager::ReadOnly()
{
    // The last answer is what the query starts from, and its answer is kept in turn, so a handler
    // that leaves the value alone keeps the state as it was.
    bool value = m_readOnly;
    if (OnReadOnlyQuery)
        OnReadOnlyQuery(this, value);
    m_readOnly = value;
    return value;
}

// Silent is true where only the state is wanted, as when an editor opens, and false where the user
// is about to change the field, so that the owner may ask a question first. With no handler the
// field can be written.
bool TFormulEditManager::FieldReadOnly(TFormulField* Field, bool Silent)
{
    bool value = false;
    if (OnFieldReadOnlyQuery)
        OnFieldReadOnlyQuery(this, Field, value, Silent);
    return value;
}

void* TFormulEditManager::GetFieldFunction(TFormulField* Field)
{
    void* f = nullptr;
    if (OnGetFieldFunction)
        OnGetFieldFunction(this, Field, f);
    return f;
}

TSelectList* TFormulEditManager::GetFieldSelectList(TFormulField* Field)
{
    // One list is shared by all calls and refilled each time: the pointer handed out is good only
    // until the next call. An empty list is reported as nullptr.
    m_selectList.Clear();
    if (OnGetFieldSelectList)
        OnGetFieldSelectList(this, Field, m_selectList);
    return m_selectList.Items.isEmpty() ? nullptr : &m_selectList;
}

TToolbarButtons TFormulEditManager::GetToolbarButtons(TFormulField* Field)
{
    TToolbarButtons b = 0;
    if (Field && OnGetToolbarbuttons)
        OnGetToolbarbuttons(this, Field, b);
    return b;
}

void TFormulEditManager::DoChange()
{
    if (OnChange)
        OnChange(this);
}

void TFormulEditManager::DoChangeValue()
{
    // The same flag makes LoadValue leave the editor alone, so while it is up neither the
    // listeners nor the control follow the changes.
    if (!HoldChangeValue && OnChangeValue)
        OnChangeValue(this);
}

void TFormulEditManager::ReportError(const QString& Message)
{
    if (OnStoreError)
        OnStoreError(Message);
    else
        ShowMessageBox(Message, QStringLiteral("Błąd"), MB::OK | MB::ICONERROR);
}

bool TFormulEditManager::IsEditing() const
{
    return m_editor && m_editor->IsShowing();
}

bool TFormulEditManager::IsModified() const
{
    return m_editor && m_editor->IsModified();
}

bool TFormulEditManager::IsMultiLineEditor() const
{
    QWidget* c = m_editor ? m_editor->Control() : nullptr;
    // With no editor control the focused widget is judged instead. Wrapping stands for several
    // lines, as LoadValue turns it on only for fields whose definition allows more than one.
    if (!c)
        c = QApplication::focusWidget();
    const auto* memo = dynamic_cast<const TEditorMemo*>(c);
    return memo && memo->WordWrap();
}

TFormulField* TFormulEditManager::GetEditedField() const
{
    return m_editor ? m_editor->Field() : nullptr;
}

TFormulField* TFormulEditManager::GetCurrentField() const
{
    return m_editor ? m_editor->GetCurrentField() : nullptr;
}

bool TFormulEditManager::StoreEditorValue()
{
    // With nothing open there is nothing to lose, so this counts as stored.
    if (!m_editor || !m_editor->Field())
        return true;
    try {
        const bool stored = m_editor->StoreValue();
        // a frame stores its controls itself: its flags stay for its own store
        if (stored && !m_editor->IsCustomControl())
            m_editor->SetModified(false);
        return stored;
    } catch (const std::exception& e) {
        // the typed text stays in the editor, which stays open
        ReportError(exceptionText(e));
        return false;
    }
}

void TFormulEditManager::StoreIfModified()
{
    if (IsEditing() && IsModified())
        StoreEditorValue();
}

// Ends the editing in steps that can each refuse: the owner's handler, then CloseControl, which
// stores the value. A refusal or an error gives false and keeps the editor, so callers must not
// open another field before they have seen true here.
bool TFormulEditManager::StopEdit()
{
    if (!m_editor || !m_editor->Field() || !m_editor->Control())
        return true;
    bool stop = true;
    if (OnBeforeStopEdit) {
        QWidget* c = m_editor->Control();
        OnBeforeStopEdit(this, c, stop);
        if (!stop)
            return false;
    }
    try {
        if (!m_editor->CloseControl())
            return false;
    } catch (const std::exception& e) {
        ReportError(exceptionText(e));
        return false;
    }
    // Told before the editor is freed: GetEditedField still gives the field just left, while
    // IsEditing is already false because the control is hidden or gone.
    DoChange();
    freeEditor();
    if (m_box && m_box->isVisible())
        m_box->setFocus(Qt::OtherFocusReason);
    return true;
}

QRect TFormulEditor::NarrowByMargins(TFormulPanel* Panel, const TFormulField* Field, QRect R)
{
    const TSourceElement* e = Field ? Field->Element() : nullptr;
    // A field with EqualSpacing uses its whole rectangle. For the others the margins are kept in
    // logical units and have to be converted with the panel's present scale.
    if (!Panel || !e || e->EqualSpacing)
        return R;
    TScaler* s = Panel->GetScaler();
    if (!s)
        return R;
    R.setLeft(R.left() + s->LogToDev(e->LeftMargin, true));
    R.setRight(R.right() - s->LogToDev(e->RightMargin, true));
    return R;
}

void TFormulEditManager::placeEditor(QRect R)
{
    if (!m_editor || !m_editor->Field() || !m_editor->Panel())
        return;
    if (!IsMultiLineEditor())
        R = TFormulEditor::NarrowByMargins(m_editor->Panel(), m_editor->Field(), R);
    m_editor->PlaceControl(R);
}

void TFormulEditManager::UpdateEditorBounds()
{
    if (!m_editor || !m_editor->Field() || !m_editor->Panel())
        return;
    QRect r;
    if (m_editor->Panel()->ElementRectOf(m_editor->Field()->Element(), r))
        placeEditor(r);
}

void TFormulEditManager::ScaleEditor()
{
    if (!m_editor || !m_editor->Panel())
        return;
    // the page view zooms both directions alike, and so do the frames
    if (TSubFieldEditor* frame = m_editor->SubFieldEditor())
        frame->SetScale(m_editor->Panel()->GetScaleX());
}

// Opens the editor for a field that has an element on the panel, and does nothing otherwise. It
// does not store what another field's editor holds, so StopEdit comes before it, as in GoToField.
void TFormulEditManager::OpenEditor(TFormulPanel* Panel, TFormulField* Field, bool ByClick)
{
    if (!Panel || !Field || !Panel->ElementOf(Field->Element()))
        return;
    QRect r;
    if (!Panel->ElementRectOf(Field->Element(), r))
        return;
    if (!m_editor) {
        m_editor = std::make_unique<TFormulEditor>();
        m_editor->SetManager(this);
    }
    // Loads the value and, by the type of the field, chooses the memo or the check box; the
    // handler below may still replace that control with its own.
    m_editor->SetField(Field);
    m_lastSymbol = Field->Symbol();
    m_lastSubSymbol = Field->SubSymbol();
    // Opening a field changes nothing yet, so the owner is asked silently.
    m_editor->SetReadOnly(FieldReadOnly(Field, true));
    QWidget* control = m_editor->Control();
    if (OnBeforeOpenEditor) {
        QWidget* given = control;
        OnBeforeOpenEditor(this, Panel, Field, r, given);
        // A control given by the handler passes to the editor, which deletes it when it is
        // replaced or closed.
        if (given != control)
            m_editor->SetControl(given);
    }
    // Parent, scale and place are set while the control is hidden. The panel has to come first,
    // since the next two calls do nothing without it, and the scale before the place, because
    // PlaceControl works with the frame's width and height as they are.
    m_editor->SetVisible(false);
    m_editor->SetPanel(Panel);
    ScaleEditor();
    placeEditor(r);
    m_editor->SetVisible(true);
    if (m_box && m_box->IsMarked(Field))
        m_box->MarkField(Field, false);
    if (!m_editor->IsFocused())
        m_editor->FocusEditor();
    ShowEditorInView();
    // The click that opened the editor also counts as a click on the box; with any other control
    // this does nothing.
    if (ByClick)
        m_editor->ToggleCheckBox();
    DoChange();
}

void TFormulEditManager::ShowEditorInView()
{
    TFormulPanel* panel = m_editor ? m_editor->Panel() : nullptr;
    TFormulField* field = m_editor ? m_editor->Field() : nullptr;
    QWidget* c = m_editor ? m_editor->Control() : nullptr;
    QRect r;
    if (!m_box || !c || !panel || !field || !panel->ElementRectOf(field->Element(), r))
        return;
    const QSize view = m_box->viewport()->size();
    const int margin = SubFieldViewMargin;
    if (m_box->widget() && m_box->widget()->isAncestorOf(c) &&
        (c->width() + 2 * margin > view.width() || c->height() + 2 * margin > view.height())) {
        // a frame larger than the view shows its top left corner, where its texts begin
        const QPoint at = c->mapTo(m_box->widget(), QPoint(0, 0));
        // ensureVisible shows a point with a margin on each side. For a view 600 wide and a frame
        // 900 wide mx is 290, so the 580 pixels from the frame's left edge come into view.
        const int mx = std::max(0, std::min(c->width(), view.width()) / 2 - 10);
        const int my = std::max(0, std::min(c->height(), view.height()) / 2 - 10);
        m_box->ensureVisible(at.x() + mx, at.y() + my, mx, my);
        return;
    }
    // the field's box comes into view whole, its label above the value included, when it fits
    const QRect box = panel->Elements().BoxAround(r);
    if (!box.isNull() && m_box->widget() && m_box->widget()->isAncestorOf(panel) && box.width() + 20 <= view.width() &&
        box.height() + 20 <= view.height()) {
        const QPoint at = panel->mapTo(m_box->widget(), box.center());
        m_box->ensureVisible(at.x(), at.y(), box.width() / 2 + 10, box.height() / 2 + 10);
    }
    // Comes last, so that the control itself is in view even when the box was too large to be
    // shown whole.
    m_box->ensureWidgetVisible(c, margin, margin);
}

bool TFormulEditManager::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Resize && m_box && Watched == m_box->viewport() && !m_refitPending && m_editor &&
        m_editor->SubFieldEditor()) {
        m_refitPending = true;
        // The delay of 0 lets the resize finish first, and m_refitPending folds a run of resizes
        // into one refit. The editor may have closed in between, hence the test inside.
        QTimer::singleShot(0, this, [this] {
            m_refitPending = false;
            if (!m_editor || !m_editor->SubFieldEditor())
                return;
            ScaleEditor();
            UpdateEditorBounds();
            ShowEditorInView();
        });
    }
    return QObject::eventFilter(Watched, Event);
}

void TFormulEditManager::GoToField(const QString& Symbol, const QString& SubSymbol)
{
    if (!m_data)
        return;
    TFormulField* f = m_data->Fields().FindField(Symbol, SubSymbol, {.FirstSub = true});
    // An unknown symbol means the field being edited, which then just gets the keyboard back.
    if (!f)
        f = GetEditedField();
    // A field of choices is not edited itself: its first child takes its place, and without
    // children nothing happens.
    if (f && f->DataType() == fdt_Choices)
        f = f->ChildCount() > 0 ? f->GetChild(0) : nullptr;
    if (!f)
        return;
    TFormulPanel* p = m_box && f->GetPage() > 0 ? m_box->FindPagePanel(f->GetPage()) : nullptr;
    if (m_editor && m_editor->Panel() == p && m_editor->Field() == f && p) {
        m_editor->FocusEditor();
        return;
    }
    if (StopEdit() && m_box && p) {
        // OpenEditor gives up on a field that has no element on the panel, so the page's elements
        // are built first.
        p->BuildElements();
        OpenEditor(p, f, false);
    }
}

// Steps through the tab order from Field and passes over what cannot be shown: fields on no page,
// hidden ones and, with SkipLinked, those linked to Field. Passed fields go into visited, so
// coming round to one ends the search with nullptr. The guard is a second limit: 10 fields allow
// at most 12 rounds.
TFormulField* TFormulEditManager::NextTabField(TFormulField* Field, bool SkipLinked, bool Backward) const
{
    if (!m_data || !Field)
        return nullptr;
    TFormulFieldList visited;
    visited.Add(Field);
    TFormulField* current = Field;
    for (int guard = 0; guard <= m_data->Fields().Count() + 1; ++guard) {
        TFormulField* n = Backward
                              ? m_data->FindPrevField(current->Symbol(), current->SubSymbol(), true, true, &visited, true)
                              : m_data->FindNextField(current->Symbol(), current->SubSymbol(), true, true, &visited, true);
        if (!n || visited.IndexOf(n) >= 0)
            return nullptr;
        if (n->GetPage() == 0 || n->Hidden() || (SkipLinked && n->LinkField() == Field)) {
            visited.Add(n);
            current = n;
            continue;
        }
        return n;
    }
    return nullptr;
}

void TFormulEditManager::TabMove(bool Backward)
{
    TFormulField* f = GetEditedField();
    if (!f)
        return;
    // When the value could not be stored the keyboard goes back to the editor and the walk does
    // not start.
    if (!StopEdit()) {
        if (m_editor)
            m_editor->FocusEditor();
        return;
    }
    TFormulField* start = f;
    bool viaLink = false;
    // From a linked field the walk goes on from the field it is linked to, and viaLink makes
    // NextTabField pass over the others linked to that one, so that Tab leaves the whole group.
    if (f->LinkField()) {
        start = f->LinkField();
        viaLink = true;
    }
    TFormulField* const origin = start;
    const auto focusContainer = [this] {
        if (m_box && m_box->isVisible())
            m_box->setFocus(Qt::OtherFocusReason);
    };
    // One pass over the tab order at most: when every field is one the calculation
    // filled in, the walk ends with the editor closed.
    std::set<TFormulField*> passed{start};
    for (;;) {
        TFormulField* n = NextTabField(start, viaLink, Backward);
        if (!n)
            for (int i = 0; i < origin->LinkedCount(); ++i) {
                // With no way on from the present field, the search is tried again from each
                // linked field, and only a field outside the group is taken.
                n = NextTabField(origin->GetLinked(i), false, Backward);
                if (n && n->LinkField() != origin)
                    break;
                n = nullptr;
            }
        // A calculated field without an error would be passed over together with its linked
        // fields. If one of these was not calculated, the user still has something to enter there,
        // and the first such field is taken instead.
        if (n && !n->NoEdit() && !n->NoTab() && !TabResult && SetByCalculation(n) && !n->HasError() &&
            n->LinkedCount() > 0)
            for (int i = 0; i < n->LinkedCount(); ++i)
                if (!SetByCalculation(n->GetLinked(i))) {
                    n = n->GetLinked(i);
                    break;
                }
        if (!n) {
            focusContainer();
            return;
        }
        // TabResult makes the walk stop at calculated fields too; one with an error is a stop
        // either way.
        if (TabResult || !SetByCalculation(n) || n->HasError()) {
            GoToField(n->Symbol(), n->SubSymbol());
            return;
        }
        if (!passed.insert(n).second) {
            focusContainer();
            return;
        }
        start = n;
    }
}

bool TFormulEditManager::containerActive() const
{
    if (!m_box || !m_box->isVisible() || !m_box->isEnabled())
        return false;
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == m_box || m_box->isAncestorOf(focus));
}

bool TFormulEditManager::CanInsertDate() const
{
    const TFormulField* f = m_editor ? m_editor->Field() : nullptr;
    return f && (f->DataType() == fdt_Text || f->DataType() == fdt_Date);
}

void TFormulEditManager::ShowCalendar(TFormulEditor* Editor)
{
    try {
        if (!Editor || !Editor->Field() || Editor->Field()->NoCalc() || !CanInsertDate())
            return;
        TFormulField* f = Editor->Field();
        // a read-only field or document refuses the calendar as it refuses typing (a printed
        // return asks first)
        if (ReadOnly() || FieldReadOnly(f, false))
            return;
        QDate date;
        // A date of 0 means that the field has none; the invalid QDate then makes the picker open
        // on today.
        if (f->DataType() == fdt_Date && f->GetDate() != 0)
            date = DayNumberToDate(f->GetDate());
        if (!ShowDatePicker(Editor->Control(), date, f->DateFormatVisible().isEmpty() ? f->DateFormat() : f->DateFormatVisible()))
            return;
        const double serial = double(DateToDayNumber(date));
        if (f->DataType() == fdt_Date) {
            const double old = f->GetDate();
            f->SetDate(serial);
            // LoadValue clears the modified flag, so the flag has to be set after it. A date field
            // takes the value at once, while a text field below gets the date as typed text, which
            // is stored when the editor closes.
            Editor->LoadValue();
            if (serial != old)
                Editor->SetModified(true);
        } else {
            Editor->SetText(f->FormatDate(serial));
            Editor->SelectAll();
        }
    } catch (const std::exception&) {
        // a date that cannot be set leaves the field as it was
    }
}

void TFormulEditManager::ShowSelectList(TFormulEditor* Editor)
{
    if (!Editor || !Editor->Field())
        return;
    // A guarded pointer, because the focused widget may be gone by the time the list closes.
    QPointer<QWidget> focused = QApplication::focusWidget();
    TFormulField* f = Editor->GetCurrentField() ? Editor->GetCurrentField() : Editor->Field();
    TSelectList* list = GetFieldSelectList(f);
    // the list writes the field: a read-only field or document refuses it as it refuses typing
    if (!list || ReadOnly() || FieldReadOnly(f, false))
        return;
    if (OnFieldSelectListExec) {
        bool done = false;
        OnFieldSelectListExec(this, f, done);
        if (done) {
            if (focused)
                focused->setFocus();
            return;
        }
    }
    QStringList names;
    // The names keep the order and number of the items, so the index chosen among them also finds
    // the value part.
    for (const QString& item : list->Items)
        names.append(ExtractNamePart(item));
    const int chosen = SelectFromListBelow(Editor->Control(), list->Caption, names, list->ItemIndex);
    if (focused)
        focused->setFocus();
    if (chosen < 0 || chosen >= list->Items.size())
        return;
    const QVariant old = f->GetValue();
    // the document's change notice reloads the editor
    f->SetValue(ExtractValuePart(list->Items.at(chosen)));
    // The notices sent by SetValue may have replaced the editor, so the pointer is compared before
    // it is used. The flag comes after SetValue, whose reload would clear it.
    if (m_editor.get() == Editor && !sameValueText(old, f->GetValue()))
        Editor->SetModified(true);
}

void TFormulEditManager::ExecToolbarButton(QObject*, int Button, TFormulField* Field)
{
    bool result = false;
    const auto fire = [&](const TFieldExecEvent& E) {
        if (E)
            E(this, Field, result);
    };
    // Calendar and select list need the open editor and are handled here; the other buttons belong
    // to the owner, and one without a handler does nothing.
    switch (Button) {
    case tb_Function: fire(OnFieldFunctionExec); break;
    case tb_Help: fire(OnFieldHelpExec); break;
    case tb_Calendar: ShowCalendar(m_editor.get()); break;
    case tb_SelectList: ShowSelectList(m_editor.get()); break;
    case tb_Lock: fire(OnFieldLockExec); break;
    case tb_Adder: fire(OnAdderFieldExec); break;
    case tb_Note: fire(OnNoteFieldExec); break;
    default: break;
    }
}

bool TFormulEditManager::ExecFieldHelp()
{
    return m_editor && m_editor->ExecHelp();
}

void TFormulEditManager::documentChanged()
{
    // Changes made by the editor's own store arrive here as well; LoadValue ignores them while
    // m_storing is up.
    if (m_editor)
        m_editor->LoadValue();
}

TFormulField* TFormulEditManager::firstTabField() const
{
    if (!m_data)
        return nullptr;
    const TFormulFieldList& fields = m_data->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        TFormulField* f = fields.GetField(i);
        if (f->GetPage() > 0 && !f->NoEdit() && !f->NoTab() && !f->Hidden())
            return f;
    }
    return nullptr;
}

bool TFormulEditManager::IsEditorWidget(const QWidget* W) const
{
    if (!W || !m_editor)
        return false;
    // The button strip and whatever lies inside either widget count as the editor too, so a press
    // on a button is not taken for a press elsewhere.
    for (const QWidget* own : {static_cast<const QWidget*>(m_editor->Control()), static_cast<const QWidget*>(m_editor->Toolbar())})
        if (own && (W == own || own->isAncestorOf(W)))
            return true;
    return false;
}

// ---- the editor ------------------------------------------------------------------------------

TFormulEditor::TFormulEditor()
{
    // The memo and the check box start without a parent and hidden; SetPanel puts them on a page,
    // and from then on they can be destroyed together with it.
    m_memo = new TEditorMemo;
    m_memo->hide();
    QFont font(QStringLiteral("Arial"));
    m_memo->setFont(font);
    QPalette pal = m_memo->palette();
    pal.setColor(QPalette::Base, Qt::yellow);
    m_memo->setPalette(pal);
    m_memo->OnKeyPress = [this](QKeyEvent* Key, bool& Drop) { memoKeyPress(Key, Drop); };
    m_memo->MayChange = [this] { return m_field && !refusesChange(); };
    m_checkBox = new TEditorCheckBox;
    m_checkBox->hide();
    m_checkBox->resize(13, 13);
    m_checkBox->setPalette(pal);
    m_checkBox->OnClick = [this](TSizeCheckBox*) { checkBoxClick(); };
    LoadAutoCompleteDict();
    m_autoComplete = new TAutoComplement;
    m_autoComplete->SetControl(m_memo);
    // the memo may go with its page before the editor does
    m_memo->OnDestroy = [this] {
        if (m_autoComplete)
            m_autoComplete->SetControl(nullptr);
    };
}

TFormulEditor::~TFormulEditor()
{
    // The auto-complete is deleted before the memo, so the memo must not call back to it when it
    // goes.
    if (m_memo)
        m_memo->OnDestroy = nullptr;
    delete m_autoComplete;
    m_autoComplete = nullptr;
    // The handler put on the panel captures this editor. Without the earlier one put back, the
    // next scaling of the page would call an editor that no longer exists.
    if (m_panel && m_panel == m_controlPanel)
        m_panel->OnAfterScale = m_savedAfterScale;
    // A control handed in from outside is deleted here; the memo and the check box are deleted
    // below whether they are in use or not.
    if (IsCustomControl())
        delete m_control.data();
    delete m_memo.data();
    delete m_checkBox.data();
    delete m_toolbarWidget.data();
    m_control = nullptr;
}

void TFormulEditor::UpdateToolbar()
{
    if (!m_control)
        return;
    if (IsCustomControl()) {
        if (TSubFieldEditor* frame = SubFieldEditor())
            frame->UpdateToolbar();
        return;
    }
    // The page may have destroyed the strip; the plain pointer beside the guarded one is then
    // dropped before anything uses it.
    if (!m_toolbarWidget)
        m_toolbar = nullptr;
    const TToolbarButtons b = ToolbarButtons();
    if (b == 0) {
        delete m_toolbarWidget.data();
        m_toolbar = nullptr;
        if (m_autoComplete)
            m_autoComplete->SetOffset(QPoint(0, 0));
        return;
    }
    if (!m_toolbar) {
        m_toolbar = new TFrame_FieldToolbar;
        m_toolbarWidget = m_toolbar;
        m_toolbar->OnButtonClick = [this](TFrame_FieldToolbar* Sender, int Button) {
            // The field is read at the moment of the click, so one strip can serve field after
            // field.
            if (m_manager && m_currentField)
                m_manager->ExecToolbarButton(Sender, Button, m_currentField);
        };
    }
    if (m_panel && m_toolbar->parentWidget() != m_panel)
        m_toolbar->setParent(m_panel);
    m_toolbar->SetAssociatedControl(m_control);
    m_toolbar->SetButtons(b);
    PlaceToolbar();
    m_toolbar->setVisible(m_visible && m_control->isVisible() && m_toolbar->parentWidget());
    // The drop-down is moved down by the height of the strip, which lies directly under the memo
    // and would be covered otherwise.
    if (m_autoComplete)
        m_autoComplete->SetOffset(QPoint(0, m_toolbar->height()));
}

void TFormulEditor::PlaceToolbar()
{
    if (m_toolbar && m_toolbarWidget && m_control)
        m_toolbar->move(m_control->x(), m_control->y() + m_control->height() + 1);
}

void TFormulEditor::SetField(TFormulField* Field)
{
    // The same field is loaded again only when its control is gone, as it is after a frame was
    // closed.
    if (Field == m_field && m_control)
        return;
    if (Field != m_field)
        m_struckWord.clear();
    m_field = Field;
    m_currentField = Field;
    // Chooses the control as well, so it comes before the toolbar and the completion, which both
    // depend on it.
    LoadValue();
    UpdateToolbar();
    if (!Field)
        return;
    QColor colour = Qt::white;
    // Grey marks a calculated field, yellow one that stands in the document's tab list while the
    // document can be written, white the rest.
    if (SetByCalculation(Field))
        colour = QColor(0xC0, 0xC0, 0xC0);
    else if (TFormulData* d = Field->Document();
             d && d->IndexOfTab(Field->Symbol(), Field->SubSymbol()) != -1 && !d->ReadOnly)
        colour = Qt::yellow;
    for (QWidget* w : {static_cast<QWidget*>(m_memo.data()), static_cast<QWidget*>(m_checkBox.data())}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, colour);
        w->setPalette(pal);
    }
    UpdateAutoComplete();
}

void TFormulEditor::UpdateAutoComplete()
{
    if (!m_autoComplete)
        return;
    const QString keys = m_field ? m_field->ComplementKeys() : QString();
    if (m_field && m_control) {
        // Of several keys only the first is used: "a,b" gives "a". No key gives an empty string,
        // and the completion is then switched off below.
        m_autoComplete->SetKey(CommaTextToLines(keys).value(0));
        m_autoComplete->OneText = true;
    }
    m_autoComplete->SetEnable(m_field && !keys.isEmpty() && m_control == m_memo);
}

void TFormulEditor::LearnValue()
{
    if (!m_autoComplete || !AutoCompleteOn || !m_autoComplete->Enable() || !m_field ||
        m_field->ComplementKeys().isEmpty() || m_control != m_memo)
        return;
    TApliParams* p = ApliParams();
    const QString text = m_memo->Text();
    if (!p->GetParam(QStringLiteral("AutoSave")).toBool() ||
        text.size() <= p->GetParam(QStringLiteral("AutoSaveCount")).toInt())
        return;
    // a text that cannot be an entry (several lines, a leading "[") is not learnt
    const int index = m_autoComplete->AddItem(text);
    if (index < 0)
        return;
    m_autoComplete->SetLastUse(index);
    m_autoComplete->LoadItems();
}

void TFormulEditor::SetPanel(TFormulPanel* Panel)
{
    if (m_panel && m_panel != Panel && m_panel == m_controlPanel)
        m_panel->OnAfterScale = m_savedAfterScale;
    if (Panel && Panel != m_panel) {
        m_savedAfterScale = Panel->OnAfterScale;
        // The panel's earlier handler is kept and runs first, then the editor follows the new
        // scale. The copy captured here does not depend on m_savedAfterScale, which changes with
        // the next panel.
        Panel->OnAfterScale = [this, saved = m_savedAfterScale](TFormulPanel* P) {
            if (saved)
                saved(P);
            panelScaled(P);
        };
    }
    m_panel = Panel;
    if (m_control) {
        m_controlPanel = Panel;
        for (QWidget* w : {static_cast<QWidget*>(m_memo.data()), static_cast<QWidget*>(m_checkBox.data()),
                           m_control.data()})
            if (w && w->parentWidget() != Panel) {
                w->setParent(Panel);
                // Qt hides a widget that gets a new parent, so the visibility is set again, and
                // only the control in use is shown.
                w->setVisible(w == m_control && m_visible);
            }
    }
    UpdateToolbar();
}

TSubFieldEditor* TFormulEditor::SubFieldEditor() const
{
    return IsCustomControl() ? dynamic_cast<TSubFieldEditor*>(m_control.data()) : nullptr;
}

void TFormulEditor::SetControl(QWidget* Control)
{
    if (Control == m_control)
        return;
    // Only a control from outside is deleted when another takes its place; the memo and the check
    // box are kept and hidden.
    if (m_control && m_control != m_memo && m_control != m_checkBox)
        delete m_control.data();
    m_control = Control;
    if (m_control && m_controlPanel && m_control->parentWidget() != m_controlPanel)
        m_control->setParent(m_controlPanel);
    for (QWidget* w : {static_cast<QWidget*>(m_memo.data()), static_cast<QWidget*>(m_checkBox.data())})
        if (w && w != m_control)
            w->hide();
    if (m_control)
        m_control->setVisible(m_visible);
    // A frame has buttons of its own, so the strip of the simple controls goes.
    if (!m_control || IsCustomControl()) {
        delete m_toolbarWidget.data();
        m_toolbar = nullptr;
    }
    UpdateAutoComplete();
}

void TFormulEditor::SetVisible(bool Value)
{
    m_visible = Value;
    if (m_control)
        m_control->setVisible(Value);
    if (Value)
        UpdateToolbar();
    else if (m_toolbarWidget)
        m_toolbarWidget->hide();
}

void TFormulEditor::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    m_memo->setReadOnly(Value);
    if (TSubFieldEditor* frame = SubFieldEditor())
        frame->SetReadOnly(Value);
}

void TFormulEditor::SetModified(bool Value)
{
    m_modified = Value;
    if (m_control == m_memo)
        m_memo->SetModified(Value);
    else if (TSubFieldEditor* frame = SubFieldEditor())
        frame->SetModified(Value);
}

bool TFormulEditor::IsModified() const
{
    // The flag is kept both here and in the control, since typing sets only the control's; either
    // one makes the editor modified.
    if (m_modified)
        return true;
    if (m_control == m_memo)
        return m_memo->Modified();
    if (const TSubFieldEditor* frame = SubFieldEditor())
        return frame->Modified();
    return false;
}

bool TFormulEditor::IsShowing() const
{
    return m_control && m_control->isVisible();
}

bool TFormulEditor::IsFocused() const
{
    return m_control && m_control->parentWidget() && m_control->isVisible() && m_control->hasFocus();
}

void TFormulEditor::FocusEditor()
{
    if (!m_control || !m_control->isVisible() || !m_control->isEnabled())
        return;
    m_control->setFocus(Qt::OtherFocusReason);
    if (m_control == m_memo) {
        QTextCursor c = m_memo->textCursor();
        c.movePosition(QTextCursor::Start);
        // A one-line text is selected whole, so that typing replaces it; in a text of several
        // lines the caret goes to the beginning and nothing is selected.
        if (m_memo->document()->blockCount() == 1)
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        m_memo->setTextCursor(c);
    }
}

void TFormulEditor::GiveKeyboardBack()
{
    if (!m_control || !m_control->isVisible() || !m_control->isEnabled())
        return;
    // (a menu leaves the keyboard where it was; a tool bar's list takes it)
    const QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == m_control || m_control->isAncestorOf(focus)))
        return;
    // the reason of a window activated again: no control selects or moves anything for it
    m_control->setFocus(Qt::ActiveWindowFocusReason);
}

QString TFormulEditor::GetText() const
{
    return m_control == m_memo ? m_memo->Text() : QString();
}

void TFormulEditor::SetText(const QString& Text)
{
    // Setting the text already shown does not count as a change.
    if (m_control != m_memo || m_memo->Text() == Text)
        return;
    m_memo->SetText(Text);
    SetModified(true);
}

void TFormulEditor::SelectAll()
{
    if (m_control == m_memo)
        m_memo->selectAll();
}

void TFormulEditor::LoadValue()
{
    // While the editor stores, the field's change notice comes back here, and a reload would
    // overwrite the control in the middle of the store.
    if (m_storing || !m_field || (m_manager && m_manager->HoldChangeValue))
        return;
    if (IsCustomControl()) {
        if (TSubFieldEditor* frame = SubFieldEditor())
            frame->UpdateValues();
        return;
    }
    if (m_field->DataType() == fdt_CheckBox) {
        SetControl(m_checkBox);
        // Keeps checkBoxClick from taking this change for one made by the user.
        m_updating = true;
        m_checkBox->SetChecked(m_field->GetChecked());
        m_updating = false;
        return;
    }
    SetControl(m_memo);
    m_memo->SetWordWrap(definitionLines(m_field) > 1);
    QString text;
    switch (m_field->DataType()) {
    case fdt_Amount:
    case fdt_Number:
    case fdt_Date:
    case fdt_Number2:
        // A field that was typed as a calculation shows it again for editing: "2+3" rather than 5.
        text = m_field->GetFormula().isEmpty() ? m_field->GetValueText() : m_field->GetFormula();
        break;
    default: text = m_field->GetValueText(); break;
    }
    m_memo->SetText(text);
    m_memo->SetModified(false);
    m_modified = false;
    // Setting the text puts the caret at the start; a user who is typing in the memo gets it back
    // at the end.
    if (m_memo->parentWidget() && m_memo->hasFocus())
        m_memo->moveCursor(QTextCursor::End);
}

bool TFormulEditor::StoreValue(QWidget* Source)
{
    if (!m_field)
        return true;
    if (!Source)
        Source = m_control;
    // A control without a parent has not been put on a page yet and has nothing to store.
    if (!Source || !Source->parentWidget())
        return true;
    const auto reset = RaiseFlag(m_storing);
    if (Source == m_memo) {
        if (!IsModified())
            return true;
        const bool stored = StoreFieldValue(m_field, m_memo->Text(), m_memo);
        LearnValue();
        // The square is looked at only after the value was stored, because the check reads the
        // number from the field.
        if (stored)
            takeBackStrike();
        return stored;
    }
    if (Source == m_checkBox)
        return StoreFieldValue(m_field, m_checkBox->Checked(), m_checkBox);
    return true;
}

void TFormulEditor::SetStruckWord(TFormulField* Square, const QString& Word)
{
    // The square is remembered by its symbols and not by a pointer, and is looked up again when it
    // is needed, as it may be gone by then. Without a square all three are cleared.
    m_struckSymbol = Square ? Square->Symbol() : QString();
    m_struckSubSymbol = Square ? Square->SubSymbol() : QString();
    m_struckWord = Square ? Word.trimmed() : QString();
}

void TFormulEditor::takeBackStrike()
{
    // A person who clicks the word "PESEL" to type the number under it strikes the word out:
    // the PESEL typed then says the word stays. (The word "NIP" struck before a PESEL is
    // typed stays struck, as does either word before a number of neither kind.)
    if (m_struckWord.isEmpty() || !m_field || !m_field->Document())
        return;
    const QString named = GetIdentifierKindName(m_field->GetValueText().trimmed());
    if (named.compare(m_struckWord, Qt::CaseInsensitive) != 0)
        return;
    // Forgotten before the square is examined, so that one entry takes the strike back at most
    // once, even when the square turns out to be unchecked or read-only.
    m_struckWord.clear();
    TFormulField* square = m_field->Document()->FindField(m_struckSymbol, m_struckSubSymbol);
    if (!square || !square->GetChecked() || (m_manager && m_manager->FieldReadOnly(square, true)))
        return;
    StoreFieldValue(square, false, m_memo);
}

// Converts the control's value by the type of the field and writes it. A calculation that cannot
// be worked out does not stop the store: the typed text stays in the field's formula together with
// an error, and the result is still true.
bool TFormulEditor::StoreFieldValue(TFormulField* Field, const QVariant& Value, QWidget*)
{
    if (!Field)
        return true;
    Field->SetErrorOwner(this);
    const QString text = Value.toString();
    const auto unchangedStep = [&] {
        // Called after the value was set: a field still not marked as modified was given the value
        // it had already.
        if (!Field->Modified()) {
            // a value typed again over itself still counts as a change
            Field->SetFormula(QString());
            // no text of its own: the field shows its value again
            Field->SetVisibleText(Field->GetValueText());
            Field->SetModified(true);
            Field->Change();
        }
    };
    switch (Field->DataType()) {
    case fdt_Text: Field->SetValue(definitionLines(Field) <= 1 ? FirstLine(text) : text); break;
    case fdt_Amount:
    case fdt_Number:
    case fdt_Number2: {
        if (text.isEmpty()) {
            Field->SetErrorCode(TFieldError::None);
            Field->SetValue(QString());
            unchangedStep();
            // unchangedStep clears the formula only in its own case, so it is cleared here for a
            // field whose value did change.
            Field->SetFormula(QString());
            break;
        }
        const QString line = FirstLine(text);
        try {
            const long double x = TMathParser(decimalCharOf(Field)).Execute(line);
            if (Field->DataType() == fdt_Amount)
                Field->SetAmount(Currency::fromExtended(x));
            else
                Field->SetNumber(x);
            // Has to come before SetFormula, since it empties the formula.
            unchangedStep();
            Field->SetFormula(line);
        } catch (const EMathParserError& e) {
            try {
                Field->SetValue(text);
            } catch (const std::exception&) {
                // the field keeps its value and is marked with the parser's error below
            }
            // An error code that SetValue has set is kept; only where there is none does the field
            // get the severe one.
            if (Field->ErrorCode() == TFieldError::None)
                Field->SetErrorCode(TFieldError::Severe);
            Field->SetErrorText(e.message());
            Field->SetFormula(text);
        }
        break;
    }
    case fdt_Integer:
    case fdt_Choices:
        Field->SetErrorCode(TFieldError::None);
        Field->SetValue(text);
        break;
    case fdt_Date:
        Field->SetValue(text);
        // Kept as typed too, because LoadValue shows the formula of a date field when it has one.
        Field->SetFormula(text);
        break;
    case fdt_CheckBox:
        Field->SetErrorCode(TFieldError::None);
        Field->SetValue(Value.toBool());
        break;
    }
    // Only a change made in the editor is announced; a store from an editor that is not modified
    // stays quiet.
    if (IsModified() && m_manager) {
        m_manager->ChangedField = Field;
        m_manager->DoChangeValue();
    }
    return true;
}

bool TFormulEditor::StoreSubFieldValue(const QVariant& Value, const QString& Symbol, const QString& SubSymbol)
{
    if (!m_field || !m_field->Document())
        return false;
    TFormulField* f = m_field->Document()->FindOrAddField(Symbol, SubSymbol, true, m_field);
    return f ? StoreFieldValue(f, Value, m_control) : false;
}

bool TFormulEditor::CloseControl()
{
    if (!m_control)
        return true;
    if (TSubFieldEditor* frame = SubFieldEditor()) {
        // The frame stores its fields and goes, whatever it answers: with it gone the editing
        // has ended, and the walk goes on to the next field (a False only says that nothing
        // needed storing). A store that fails throws, and the frame stays open.
        frame->StopEdit();
        delete m_control.data();
        m_control = nullptr;
        return true;
    }
    // A text that was not changed is not stored again. When the store fails the control stays on
    // the screen.
    if (IsModified() && !StoreValue())
        return false;
    m_control->hide();
    return true;
}

void TFormulEditor::PlaceControl(const QRect& R)
{
    m_bounds = R;
    if (!m_control)
        return;
    if (m_control == m_checkBox) {
        // A square of the field's height, centred in it: in a field 20 wide and 12 high at x = 100
        // it is 12 wide and starts at 100 + 9 / 2 = 104.
        const int side = std::max(1, R.height());
        m_checkBox->setGeometry(R.left() + (R.width() - side + 1) / 2, R.top() + (R.height() - side + 1) / 2, side,
                                side);
        PlaceToolbar();
        return;
    }
    if (m_control == m_memo) {
        m_memo->setGeometry(R.adjusted(0, 0, 0, 1));
        QFont font = m_memo->font();
        const TFormulData* d = m_field ? m_field->Document() : nullptr;
        auto* element = m_panel && m_field ? dynamic_cast<TFormulFieldLabel*>(m_panel->ElementOf(m_field->Element()))
                                           : nullptr;
        int pixels = 0;
        if (element) {
            // The label on the page may not have its control yet. It is made here so that the memo
            // can take the font size the page shows, and the text keeps its size when the editor
            // opens over it.
            if (!element->LabelControl())
                element->UpdateControl();
            if (TLabelForFormulFieldLabel* l = element->LabelControl())
                pixels = l->Font().pixelSize();
        }
        // Without a label the height is shared out among the lines: 40 pixels for 4 lines give a
        // font of 10.
        if (pixels <= 0)
            pixels = R.height() / std::max(1, definitionLines(m_field));
        font.setFamily(d && !d->FontName.isEmpty() ? d->FontName : QStringLiteral("Arial"));
        // One bit for each style: 1 bold, 2 italic, 4 underlined, 8 struck out; 5 is bold and
        // underlined.
        const quint8 style = d ? d->FontStyle : 0;
        font.setBold(style & 1);
        font.setItalic(style & 2);
        font.setUnderline(style & 4);
        font.setStrikeOut(style & 8);
        font.setPixelSize(std::max(1, pixels));
        m_memo->setFont(font);
        if (m_autoComplete)
            m_autoComplete->PlacePopup();
        PlaceToolbar();
        return;
    }
    // a sub-field frame hangs below its field, inside the page: moved left at the page's right
    // edge, and above the field where the page ends below it
    QRect target(R.left(), R.bottom() + 1, m_control->width(), m_control->height());
    if (const QWidget* page = m_control->parentWidget()) {
        if (target.right() >= page->width())
            target.moveRight(page->width() - 1);
        // Tested after the right edge, so a frame wider than the page begins at its left edge.
        if (target.left() < 0)
            target.moveLeft(0);
        // On a page 800 high, a frame of 150 under a field at rows 700..719 would end at 869; 700
        // - 150 is not negative, so it moves up to rows 550..699. Where there is no room above
        // either, it stays below.
        if (target.bottom() >= page->height() && R.top() - target.height() >= 0)
            target.moveBottom(R.top() - 1);
    }
    if (m_control->geometry() != target)
        m_control->setGeometry(target);
}

void TFormulEditor::panelScaled(TFormulPanel* Panel)
{
    if (Panel != m_panel || !m_control || !m_field)
        return;
    // The frame is scaled before it is placed, as its size enters into its place.
    if (TSubFieldEditor* frame = SubFieldEditor())
        frame->SetScale(Panel->GetScaleX());
    QRect r;
    if (Panel->ElementRectOf(m_field->Element(), r))
        PlaceControl(NarrowByMargins(Panel, m_field, r));
}

void TFormulEditor::ToggleCheckBox()
{
    // a printed or sent return asks first, as it does for a key
    if (m_readOnly || m_control != m_checkBox || refusesChange())
        return;
    // The flag silences checkBoxClick, so the change is stored once, below. It is marked as
    // modified before the store, or StoreFieldValue would not announce it.
    m_updating = true;
    m_checkBox->SetChecked(!m_checkBox->Checked());
    m_updating = false;
    SetModified(true);
    StoreValue();
}

bool TFormulEditor::refusesChange()
{
    // The document is asked first, and when it is read-only the field's question does not come up.
    // The field is not asked silently, since the user is about to change it.
    return m_manager && (m_manager->ReadOnly() || m_manager->FieldReadOnly(m_field, false));
}

bool TFormulEditor::RefusesKey(const QKeyEvent* Key)
{
    if (!m_field || !KeyChangesText(Key))
        return false;
    // The owner may ask the user first (a printed return): while its question is up the
    // keyboard travels to the question and back, through any tool window of the document
    // window, and a change notice may put the caret at the end. The key lands where it was
    // typed: on the whole text when that was selected, so that it replaces it.
    const bool memo = m_memo && m_control == m_memo;
    const int anchor = memo ? m_memo->textCursor().anchor() : 0;
    const int position = memo ? m_memo->textCursor().position() : 0;
    const QString typedInto = memo ? m_memo->toPlainText() : QString();
    TFormulField* const field = m_field;
    TFormulField* const current = m_currentField ? m_currentField : m_field;
    if (m_manager && (m_manager->ReadOnly() || m_manager->FieldReadOnly(current, false)))
        return true;
    // The selection is put back only while the field and its text are still the same; after a
    // reload with another text the old positions would mean nothing.
    if (memo && m_memo && m_field == field && m_memo->toPlainText() == typedInto) {
        QTextCursor c = m_memo->textCursor();
        if (c.anchor() != anchor || c.position() != position) {
            // The anchor is set first and the caret then moved from it, which also restores a
            // selection made backwards.
            c.setPosition(anchor);
            c.setPosition(position, QTextCursor::KeepAnchor);
            m_memo->setTextCursor(c);
        }
    }
    return false;
}

void TFormulEditor::memoKeyPress(QKeyEvent* Key, bool& Drop)
{
    if (!m_field || !KeyChangesText(Key))
        return;
    if (RefusesKey(Key)) {
        Drop = true;
        return;
    }
    // past the check above a comma or full stop is typed without Ctrl
    const QString typed = Key->text();
    if ((typed == QStringLiteral(",") || typed == QStringLiteral(".")) &&
        (m_field->DataType() == fdt_Amount || m_field->DataType() == fdt_Number)) {
        // A comma and a full stop both give the field's own decimal character, which the parser
        // expects. The typed key is dropped so that it does not follow.
        m_memo->insertPlainText(QString(decimalCharOf(m_field)));
        Drop = true;
    }
    if (m_panel && m_manager && m_manager->FormulScrollBox())
        m_manager->FormulScrollBox()->ensureWidgetVisible(m_memo, 10, 10);
}

void TFormulEditor::checkBoxClick()
{
    if (m_updating || !m_field)
        return;
    // The box has already changed when this runs, so a refusal sets it back to the field's value;
    // an empty value means unchecked.
    if (refusesChange()) {
        m_updating = true;
        const QVariant v = m_field->GetValue();
        m_checkBox->SetChecked(!v.toString().isEmpty() && v.toBool());
        m_updating = false;
        return;
    }
    if (m_checkBox->Checked() != m_field->GetChecked())
        SetModified(true);
    try {
        m_field->SetValue(m_checkBox->Checked());
        StoreValue();
    } catch (const std::exception& e) {
        if (m_manager)
            m_manager->ReportError(exceptionText(e));
    }
    // A check box is stored at once, so nothing is left to be stored when the editor closes.
    m_modified = false;
}

TToolbarButtons TFormulEditor::ToolbarButtons() const
{
    return m_manager && m_currentField ? m_manager->GetToolbarButtons(m_currentField) : 0;
}

bool TFormulEditor::ExecHelp()
{
    if (!m_control)
        return false;
    if (IsCustomControl()) {
        TSubFieldEditor* frame = SubFieldEditor();
        return frame && frame->ExecHelp();
    }
    // True is returned only when the field has a help button; for a frame the answer is its own.
    if (ToolbarButtons() & ToolbarButton(tb_Help)) {
        if (m_manager)
            m_manager->ExecToolbarButton(nullptr, tb_Help, m_currentField);
        return true;
    }
    return false;
}
