/*
 * Keeps a list of errors, shows the ones the user wants to see as rows, and leads from a row to
 * the place of its error. The entry list owns the records; the rows carry plain pointers to them,
 * so entries and rows must be cleared together. Changes made through the list box go through
 * changed(), which rebuilds the rows and then notifies, or leaves both to EndUpdate while an
 * update is open. A double click or the go-to button turns the selected record's handler name back
 * into a function through the program-wide registry, so a handler has to be registered before an
 * entry uses it. The panel adds buttons, a menu and a flash, and steers the list box through its
 * setters and callbacks.
 */
#include "pages/errors/ErrorListBox.h"

#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"

#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// The list is a local static, so it exists as soon as anything asks for it, even a registration
// made during static initialisation in another unit.
std::unique_ptr<TErrorProcList>& procList()
{
    static std::unique_ptr<TErrorProcList> list;
    return list;
}

const QString MsgSelectFirst = QStringLiteral("Najpierw wskaż tekst w spisie błędów.");
const QString HintHide = QStringLiteral("Wskaż tekst o błędzie i ukryj go, jeśli uważasz, że jest niepotrzebny.");
const QString HintUnhide = QStringLiteral("Wskaż ukryty tekst i uwidocznij go.");
constexpr int Gap = 3;

} // namespace

// ---- handlers --------------------------------------------------------------------------

TErrorProc TErrorProcList::FindProc(const QString& Name) const
{
    for (const auto& [name, proc] : m_items)
        if (name == Name)
            return proc;
    // An unknown name gives null, which DblClick takes as nothing to run.
    return nullptr;
}

// A function registered under two names is reported under the first one, so entries made from it
// store that name.
QString TErrorProcList::FindName(TErrorProc Proc) const
{
    for (const auto& [name, proc] : m_items)
        if (proc == Proc)
            return name;
    return {};
}

void RegisterErrorProc(TErrorProc Proc, const QString& Name)
{
    if (!procList())
        procList() = std::make_unique<TErrorProcList>();
    procList()->Add(Proc, Name);
}

TErrorProcList* ErrorProcList() { return procList().get(); }

// The type is compared first because QVariant's own comparison converts between numbers: int 1 and
// double 1.0 would pass as equal, but here they differ. Equal string forms also count as the same
// value when the comparison itself says no.
bool SameErrorParams(const TArrayParams& A, const TArrayParams& B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i)
        if (A[i].metaType() != B[i].metaType() || !(A[i] == B[i] || A[i].toString() == B[i].toString()))
            return false;
    return true;
}

// ---- entries ---------------------------------------------------------------------------

static QString procName(TErrorProc Proc)
{
    if (!Proc)
        return {};
    // A null handler is legal and gives an empty name; a handler without a registered name is
    // refused, since the record keeps only the name and could not find the function again.
    const QString Name = ErrorProcList() ? ErrorProcList()->FindName(Proc) : QString();
    if (Name.isEmpty())
        throw EQelError(QStringLiteral("TErrRec.Create:Niezarejestrowana AErrorProc."));
    return Name;
}

// The name is looked up before the delegated constructor runs, so an unregistered handler throws
// before any record exists.
TErrRec::TErrRec(const QString& Id, const TArrayParams& Params, TErrorProc Proc, TErrMsgType Kind,
                 const QString& Text)
    : TErrRec(Id, Params, procName(Proc), Kind, Text)
{
}

TErrRec::TErrRec(const QString& Id, const TArrayParams& Params, const QString& ProcName, TErrMsgType Kind,
                 const QString& Text)
    : Id(Id.toUpper()), Text(Text), Kind(Kind), Params(Params), ProcName(ProcName)
{
}

TErrorProc TErrRec::GetProc() const
{
    // The lookup happens at each call, so a record built from a bare name starts to work once that
    // name is registered; until then the result is null.
    return ProcName.isEmpty() || !ErrorProcList() ? nullptr : ErrorProcList()->FindProc(ProcName);
}

int TErrList::Add(const QString& Id, const QString& Text, const TArrayParams& Params, TErrorProc Proc,
                  TErrMsgType Kind)
{
    // Stored ids are upper case, so the argument is converted once and compared directly; "e12"
    // and "E12" are the same entry.
    const QString Upper = Id.toUpper();
    for (const auto& E : m_items) {
        if (E->Id != Upper)
            continue;
        if (E->Text == Text && SameErrorParams(E->Params, Params) && E->Kind == Kind)
            return -1;
        // The name comes first because procName can throw; the entry then still has all its old
        // values. Visible is left alone, so an update does not bring a hidden entry back.
        E->ProcName = procName(Proc);
        E->Text = Text;
        E->Kind = Kind;
        E->Params = Params;
        return -1;
    }
    m_items.push_back(std::make_unique<TErrRec>(Upper, Params, Proc, Kind, Text));
    return Count() - 1;
}

int TErrList::AddEntry(std::unique_ptr<TErrRec> Entry)
{
    if (!Entry)
        return -1;
    // Ids are compared as they stand, which works because the record's constructors put them in
    // upper case.
    for (const auto& E : m_items)
        if (E->Id == Entry->Id || (E->Text == Entry->Text && E->Kind == Entry->Kind))
            return -1;
    m_items.push_back(std::move(Entry));
    return Count() - 1;
}

int TErrList::IndexOfId(const QString& Id) const
{
    const QString Upper = Id.toUpper();
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->Id == Upper)
            return i;
    return -1;
}

void TErrList::SetVisible(const QString& Id, bool Visible)
{
    const int i = IndexOfId(Id);
    if (i >= 0)
        Entry(i)->Visible = Visible;
}

void TErrList::Assign(const TErrList& Source)
{
    if (&Source == this)
        return;
    // The copy includes Visible; the list box sets that flag anew from its hidden ids after its
    // own Assign.
    for (const auto& E : Source.m_items)
        AddEntry(std::make_unique<TErrRec>(*E));
}

// ---- list box --------------------------------------------------------------------------

TErrListBox::TErrListBox(QWidget* Parent) : TWWListBox(Parent), m_blinkTimer(new QTimer(this))
{
    m_blinkTimer->setInterval(1000);
    QObject::connect(m_blinkTimer, &QTimer::timeout, this, [this] { BlinkTick(); });
}

TErrListBox::~TErrListBox() = default;

void TErrListBox::changed()
{
    // Inside an update both the rebuild and the notice are only noted. Outside one the rows are
    // rebuilt first, so an OnChange handler already sees the new rows.
    if (m_updateCount > 0) {
        m_rebuildPending = m_changePending = true;
        return;
    }
    RebuildItems();
    DoChange();
}

void TErrListBox::AddError(const QString& Id, const QString& Text, const TArrayParams& Params, TErrorProc Proc,
                           TErrMsgType Kind)
{
    const int i = m_entries.Add(Id, Text, Params, Proc, Kind);
    if (i < 0)
        return;
    // A new record starts visible, so an id hidden earlier has to be applied before the rebuild or
    // its row would appear.
    if (m_hiddenIds.Contains(Id))
        m_entries.Entry(i)->Visible = false;
    changed();
}

void TErrListBox::Clear()
{
    m_entries.Clear();
    Items()->Clear();
    // The rows are already empty here, so only the notice can wait for EndUpdate. The selection
    // saved by BeginUpdate is kept, which lets a clear and refill inside one update return to the
    // same error.
    if (m_updateCount > 0)
        m_changePending = true;
    else
        DoChange();
}

void TErrListBox::Assign(const TErrList& Source)
{
    m_entries.Assign(Source);
    // The flag is set on all entries, not just the new ones, so it follows the hidden ids whatever
    // the source records carried.
    for (int i = 0; i < m_entries.Count(); ++i)
        m_entries.Entry(i)->Visible = !m_hiddenIds.Contains(m_entries.Entry(i)->Id);
    changed();
}

void TErrListBox::HideError(const QString& Id)
{
    // The row number is taken before the rebuild so the selection stays in place: with row 1 of
    // four hidden, the former row 2 moves up and is selected. If the last row goes, the number is
    // out of range and no row is chosen here.
    const int Row = ItemIndex();
    m_entries.SetVisible(Id, false);
    m_hiddenIds.Add(Id);
    changed();
    if (Row >= 0 && Row < Items()->Count())
        SetItemIndex(Row);
}

void TErrListBox::ShowError(const QString& Id)
{
    // A row that reappears can push the selected one down, so the selection is found again by id
    // and not by number.
    const QString Selected = SelectedId();
    m_entries.SetVisible(Id, true);
    m_hiddenIds.Remove(Id);
    changed();
    for (int r = 0; r < Items()->Count(); ++r)
        if (EntryAt(r) && EntryAt(r)->Id == Selected)
            SetItemIndex(r);
}

void TErrListBox::SetShowHidden(bool Value)
{
    if (m_showHidden == Value)
        return;
    m_showHidden = Value;
    changed();
}

void TErrListBox::SetShowInfo(bool Value)
{
    if (m_showInfo == Value)
        return;
    m_showInfo = Value;
    changed();
}

QString TErrListBox::SelectedId() const
{
    const TErrRec* E = EntryAt(ItemIndex());
    return E ? E->Id : QString();
}

TErrRec* TErrListBox::EntryAt(int Row) const { return static_cast<TErrRec*>(Items()->Object(Row)); }

void TErrListBox::BeginUpdate()
{
    // Only the outermost call saves the selection, as id and row, because a Clear inside the
    // update removes the rows it would be read from.
    if (m_updateCount++ == 0) {
        m_updateSelectedId = SelectedId();
        m_updateSelectedRow = ItemIndex();
    }
}

void TErrListBox::EndUpdate()
{
    // A call without a matching BeginUpdate does nothing, and an inner one only lowers the count.
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    if (m_rebuildPending) {
        // Each flag is reset before its work is done, so a handler that opens and closes another
        // update does not find it still set.
        m_rebuildPending = false;
        RebuildItems();
        selectAfterRebuild(m_updateSelectedId, m_updateSelectedRow);
    }
    if (m_changePending) {
        m_changePending = false;
        DoChange();
    }
}

// The same error is preferred; when its id is gone or empty, the old row number serves if it still
// exists. Callers use it right after the rows are filled.
void TErrListBox::selectAfterRebuild(const QString& Id, int Row)
{
    if (!Id.isEmpty())
        for (int r = 0; r < Items()->Count(); ++r)
            if (EntryAt(r)->Id == Id) {
                SetItemIndex(r);
                return;
            }
    if (Row >= 0 && Row < Items()->Count())
        SetItemIndex(Row);
}

// Reads the selected record's id before replacing the rows, so the records behind the old rows
// must still be alive on entry. New entries do not disturb them, as each record is allocated
// separately.
void TErrListBox::RebuildItems()
{
    const QString Id = SelectedId();
    const int Row = ItemIndex();
    QStringList Texts;
    std::vector<void*> Objects;
    // A hidden information entry needs both switches on to be listed.
    const auto listed = [this](const TErrRec& E) {
        return (E.Visible || m_showHidden) && (E.Kind != emt_Info || m_showInfo);
    };
    const auto pass = [&](int Kind) {
        for (int i = 0; i < m_entries.Count(); ++i) {
            TErrRec* E = m_entries.Entry(i);
            if (listed(*E) && (Kind < 0 || E->Kind == Kind)) {
                Texts << E->Text;
                Objects.push_back(E);
            }
        }
    };
    // One pass per kind, from emt_High down to emt_Info, keeps insertion order within a kind: Mid
    // A, High B, Mid C gives B, A, C. Kind is an int so that it can drop below emt_Info, which is
    // 0, and end the loop; -1 as argument takes all kinds in one pass.
    if (m_sortedErr)
        for (int Kind = emt_High; Kind >= emt_Info; --Kind)
            pass(Kind);
    else
        pass(-1);
    Items()->Assign(Texts, Objects);
    selectAfterRebuild(Id, Row);
}

void TErrListBox::DblClick()
{
    // OnDblClick runs before the entry is read, so a change it makes to the rows or the selection
    // is respected.
    if (OnDblClick)
        OnDblClick();
    const TErrRec* E = EntryAt(ItemIndex());
    if (!E)
        return;
    if (TErrorProc Proc = E->GetProc()) {
        const QString Id = E->Id;
        const TArrayParams Params = E->Params;  // the handler may refill the list
        Proc(this, Id, false, Params);
    }
}

void TErrListBox::DoChange()
{
    if (OnChange)
        OnChange();
}

void TErrListBox::mouseDoubleClickEvent(QMouseEvent* Event)
{
    TWWListBox::mouseDoubleClickEvent(Event);
    DblClick();
}

void TErrListBox::mousePressEvent(QMouseEvent* Event)
{
    // The base class handles the press first, so OnRowClick runs after any selection the press
    // made.
    TWWListBox::mousePressEvent(Event);
    if (OnRowClick)
        OnRowClick();
}

void TErrListBox::focusInEvent(QFocusEvent* Event)
{
    TWWListBox::focusInEvent(Event);
    if (OnEnter)
        OnEnter();
}

// Low entries are plain black, information plain grey, Mid bold black, High bold and alternating
// between red and black. The base class gets the result last and may still change it.
void TErrListBox::DoFontItem(int Index, QFont& Font, QColor& Color)
{
    Font.setBold(true);
    Color = Qt::black;
    if (const TErrRec* E = EntryAt(Index)) {
        switch (E->Kind) {
        case emt_Info:
            Font.setBold(false);
            Color = Qt::gray;
            break;
        case emt_Mid: break;
        case emt_High:
            Color = m_blinkCount % 2 == 0 ? QColor(Qt::red) : QColor(Qt::black);
            // The timer is started from here and stopped by each BlinkTick, whose repaint asks for
            // the fonts again. Blinking thus goes on only while a High row is being drawn and ends
            // by itself when none is.
            if (!m_blinkTimer->isActive())
                m_blinkTimer->start();
            break;
        default: Font.setBold(false); break;
        }
    }
    TWWListBox::DoFontItem(Index, Font, Color);
}

bool TErrListBox::BlinkActive() const { return m_blinkTimer->isActive(); }

void TErrListBox::BlinkTick()
{
    // The parity of the count picks the colour: red at 0, black at 1, red at 2, one step a second.
    ++m_blinkCount;
    m_blinkTimer->stop();
    viewport()->update();
}

// ---- panel -----------------------------------------------------------------------------

QIcon ErrorPanelGlyph(const QString& Name)
{
    const QString Path = QStringLiteral(":/glyphs/") + Name.toUpper() + QStringLiteral(".png");
    // The existence check is needed because a QIcon made from a missing file's path does not
    // report itself as null.
    return SharedIcon(Path, [&] { return QFile::exists(Path) ? QIcon(Path) : QIcon(); });
}

TErrPanel::TErrPanel(QWidget* Parent) : QWidget(Parent), m_listBox(new TErrListBox(this)), m_menu(new QMenu(this))
{
    struct Def {
        const char* glyph;
        int size;
        const char* hint;
    };
    // The order must match GotoButton, HideButton, InfoButton and VisibleButton, which use fixed
    // indexes. A size of 0 means a 23 by 22 command button, disabled until a row is selected; any
    // other size makes a small square switch.
    static const Def defs[4] = {
        {"GOTO_GLYPH", 0, "Wskaż tekst o błędzie i naciśnij, aby przejść do miejsca błędu."},
        {"DELETE_GLYPH", 0, "Wskaż tekst o błędzie i ukryj go, jeśli uważasz, że jest niepotrzebny."},
        {"INFO_GLYPH", 15, "Wyświetlanie dodatkowych informacji."},
        {"VISIBLE_GLYPH", 15, "Wyświetlanie ukrytych tekstów o błędach."},
    };
    for (int i = 0; i < 4; ++i) {
        auto* B = new QToolButton(this);
        B->setAutoRaise(true);
        B->setIcon(ErrorPanelGlyph(QString::fromLatin1(defs[i].glyph)));
        B->setToolTip(QString::fromUtf8(defs[i].hint));
        if (defs[i].size) {
            B->setFixedSize(defs[i].size, defs[i].size);
            B->setIconSize(QSize(11, 11));
            B->setCheckable(true);
        } else {
            B->setFixedSize(23, 22);
            B->setIconSize(QSize(16, 16));
            B->setEnabled(false);
        }
        m_buttons[i] = B;
    }
    InfoButton()->setChecked(true);
    QObject::connect(GotoButton(), &QToolButton::clicked, this, [this] { GotoError(); });
    QObject::connect(HideButton(), &QToolButton::clicked, this, [this] { ToggleHidden(); });
    QObject::connect(InfoButton(), &QToolButton::clicked, this, [this] { infoSwitched(false); });
    QObject::connect(VisibleButton(), &QToolButton::clicked, this, [this] { visibleSwitched(false); });

    // The menu order differs from the buttons: hiding is item 0 and going to the error item 1.
    // UpdateButtons relies on item 0 being the hide command.
    m_items[0] = m_menu->addAction(ErrorPanelGlyph(QStringLiteral("DELETE_GLYPH1")), QStringLiteral("Ukryj tekst"),
                                   [this] { ToggleHidden(); });
    m_items[1] = m_menu->addAction(ErrorPanelGlyph(QStringLiteral("GOTO_GLYPH1")),
                                   QStringLiteral("Przejdź do miejsca błędu"), [this] { GotoError(); });
    m_items[2] = m_menu->addAction(ErrorPanelGlyph(QStringLiteral("INFO_GLYPH")),
                                   QStringLiteral("Wyświetlanie dodatkowych informacji"), [this] { infoSwitched(true); });
    m_items[3] = m_menu->addAction(ErrorPanelGlyph(QStringLiteral("VISIBLE_GLYPH1")),
                                   QStringLiteral("Wyświetlanie ukrytych tekstów o błędach"),
                                   [this] { visibleSwitched(true); });
    m_items[2]->setCheckable(true);
    m_items[3]->setCheckable(true);
    // The check marks are read from the list box each time the menu opens, so switching by button
    // or by code needs no update of the menu.
    QObject::connect(m_menu, &QMenu::aboutToShow, this, [this] {
        m_items[2]->setChecked(GetShowInfo());
        m_items[3]->setChecked(GetShowHidden());
    });
    for (QWidget* W : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_listBox)}) {
        W->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(W, &QWidget::customContextMenuRequested, this,
                         [this, W](const QPoint& P) { m_menu->popup(W->mapToGlobal(P)); });
    }

    m_listBox->OnEnter = [this] { StopFlash(); };
    m_listBox->OnDblClick = [this] { StopFlash(); };
    // A press on the row already selected changes no selection, so the click refreshes the buttons
    // as well as the selection signal below.
    m_listBox->OnRowClick = [this] { UpdateButtons(); };
    QObject::connect(m_listBox->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { UpdateButtons(); });
    ArrangeControls();
}

// The list box is a child widget and is destroyed by QWidget's destructor, after this panel's own
// members are gone; a callback fired then would reach a dead object.
TErrPanel::~TErrPanel()
{
    // the list's handlers point at this panel
    m_listBox->OnChange = nullptr;
    m_listBox->OnEnter = m_listBox->OnDblClick = m_listBox->OnRowClick = nullptr;
}

void TErrPanel::SetOnErrChange(std::function<void(TErrPanel*)> Handler)
{
    // This takes over the list box's OnChange, replacing a handler set there directly. An empty
    // Handler is allowed and silences the notice.
    m_onErrChange = std::move(Handler);
    m_listBox->OnChange = [this] {
        if (m_onErrChange)
            m_onErrChange(this);
    };
}

void TErrPanel::SetSortedErr(bool Value) { m_listBox->SetSortedErr(Value); }

bool TErrPanel::GetShowInfo() const { return m_listBox->ShowInfo(); }

void TErrPanel::SetShowInfo(bool Value)
{
    // setChecked does not emit clicked, so setting the button from code does not come back through
    // infoSwitched.
    InfoButton()->setChecked(Value);
    m_listBox->SetShowInfo(Value);
}

bool TErrPanel::GetShowHidden() const { return m_listBox->ShowHidden(); }

void TErrPanel::SetShowHidden(bool Value)
{
    VisibleButton()->setChecked(Value);
    m_listBox->SetShowHidden(Value);
}

void TErrPanel::infoSwitched(bool FromMenu)
{
    // the button has toggled itself already, the menu item has not
    SetShowInfo(FromMenu ? !InfoButton()->isChecked() : InfoButton()->isChecked());
    UpdateButtons();
}

void TErrPanel::visibleSwitched(bool FromMenu)
{
    SetShowHidden(FromMenu ? !VisibleButton()->isChecked() : VisibleButton()->isChecked());
    UpdateButtons();
}

void TErrPanel::StoreErrors()
{
    // Assign only appends, so the old snapshot has to be emptied first.
    m_listBox->Snapshot().Clear();
    m_listBox->Snapshot().Assign(m_listBox->Entries());
}

// Compares texts and ids position by position, so a different order counts as a change, while
// hiding an entry or giving it another kind or other parameters does not.
bool TErrPanel::ErrorsChanged() const
{
    TErrList& Now = m_listBox->Entries();
    TErrList& Then = m_listBox->Snapshot();
    if (Now.Count() != Then.Count())
        return true;
    for (int i = 0; i < Now.Count(); ++i)
        if (Now.Entry(i)->Text != Then.Entry(i)->Text || Now.Entry(i)->Id != Then.Entry(i)->Id)
            return true;
    return false;
}

void TErrPanel::setListColor(const QColor& Color)
{
    QPalette P = m_listBox->palette();
    P.setColor(QPalette::Base, Color);
    m_listBox->setPalette(P);
    m_listBox->viewport()->update();
}

void TErrPanel::StartFlash()
{
    // No flash is needed when the user is already in the list, and none could be seen on an
    // invisible panel.
    if (!isVisible() || m_listBox->hasFocus())
        return;
    if (!m_flashTimer) {
        m_flashTimer = new QTimer(this);
        m_flashTimer->setInterval(1000);
        QObject::connect(m_flashTimer, &QTimer::timeout, this, [this] { FlashTick(); });
    } else {
        m_flashTimer->stop();
    }
    // Starting again during a flash begins the whole sequence anew.
    m_flashCount = 0;
    m_flashTimer->start();
}

void TErrPanel::FlashTick()
{
    // Ticks come once a second: 1, 3 and 5 show the normal colour, 2 and 4 yellow, and 6 ends the
    // flash.
    if (++m_flashCount >= 6) {
        StopFlash();
        return;
    }
    setListColor(m_flashCount % 2 == 1 ? palette().color(QPalette::Base) : QColor(Qt::yellow));
}

bool TErrPanel::Flashing() const { return m_flashTimer && m_flashTimer->isActive(); }

void TErrPanel::StopFlash()
{
    // Focus and double clicks call this whether or not a flash is running; without a timer none
    // was ever started. Otherwise the list gets the panel's own base colour back.
    if (!m_flashTimer)
        return;
    m_flashTimer->stop();
    if (m_listBox->palette().color(QPalette::Base) != palette().color(QPalette::Base))
        setListColor(palette().color(QPalette::Base));
    m_flashCount = 0;
}

bool TErrPanel::askForSelection()
{
    if (m_listBox->ItemIndex() >= 0)
        return true;
    ShowMessageBox(MsgSelectFirst, QStringLiteral("Uwaga !"), MB::OK | MB::ICONINFORMATION);
    return false;
}

void TErrPanel::GotoError()
{
    // Going through DblClick gives the button the same effect as the mouse, including the
    // OnDblClick callback that stops the flash.
    if (askForSelection())
        m_listBox->DblClick();
}

void TErrPanel::ToggleHidden()
{
    if (!askForSelection())
        return;
    if (const TErrRec* E = m_listBox->EntryAt(m_listBox->ItemIndex())) {
        // The id is copied because hiding or showing fires OnChange, and a handler there may free
        // the record.
        const QString Id = E->Id;
        if (E->Visible)
            m_listBox->HideError(Id);
        else
            m_listBox->ShowError(Id);
    }
    UpdateButtons();
}

void TErrPanel::UpdateButtons()
{
    const int Row = m_listBox->ItemIndex();
    GotoButton()->setEnabled(Row >= 0);
    HideButton()->setEnabled(Row >= 0);
    if (!VisibleButton()->isEnabled())
        VisibleButton()->setChecked(false);
    const TErrRec* E = m_listBox->EntryAt(Row);
    // A row without a record leaves the hide command's icon and text as they were.
    if (Row >= 0 && !E)
        return;
    // A hidden entry can be selected only while hidden ones are listed; the hide button and menu
    // item 0 then offer to bring it back.
    const bool Hidden = E && !E->Visible;
    HideButton()->setIcon(ErrorPanelGlyph(QLatin1String(Hidden ? "UNDELETE_GLYPH" : "DELETE_GLYPH")));
    HideButton()->setToolTip(Hidden ? HintUnhide : HintHide);
    m_items[0]->setText(Hidden ? QStringLiteral("Uwidocznij tekst") : QStringLiteral("Ukryj tekst"));
    m_items[0]->setIcon(ErrorPanelGlyph(QLatin1String(Hidden ? "UNDELETE_GLYPH1" : "DELETE_GLYPH1")));
}

// Fills a column downwards and opens a new one to the right when the next button would not fit. At
// height 60 the two 22-pixel buttons go to (3,3) and (3,28); the third would end at 68, so the
// small ones go to (29,3) and (29,21). The widest extent is then 44 and the list starts at 46.
void TErrPanel::ArrangeControls()
{
    int Left = Gap, Top = Gap, Right = 0;
    const int H = height();
    for (QToolButton* B : m_buttons) {
        const bool First = Top == Gap;
        if ((!First && Top + Gap + B->height() > H) || (First && Gap + B->height() > H && Right > 0)) {
            Left = Right + Gap;
            Top = Gap;
        } else if (!First) {
            Top += Gap;
        }
        B->move(Left, Top);
        Top += B->height();
        Right = std::max(Right, Left + B->width());
    }
    // A panel narrower than its buttons gives the list width 0 instead of a negative one.
    m_listBox->setGeometry(Right + 2, 0, std::max(0, width() - Right - 2), H);
}

void TErrPanel::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    ArrangeControls();
}
