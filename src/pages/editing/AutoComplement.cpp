/*
 * Offers remembered words while the user types in a plain text edit and keeps them in an INI-style
 * dictionary with one section per field key. The dictionary is a single instance shared by the
 * whole program; it is loaded from and saved to the application parameters as one comma-separated
 * text. TAutoComplement filters the events of its edit: a key press queues UpdateList, which
 * matches the typed prefix against the items of the current key, fills the TFrmAutoC drop-down and
 * may complete the text in place. The drop-down never handles typing itself and reports clicks and
 * dictionary edits back to its owner.
 */
#include "pages/editing/AutoComplement.h"

#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "declarations/ImportLastYear.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

bool AutoCompleteOn = true;
// When off, the list still opens but UpdateList no longer writes a candidate into the edit.
bool AutoFillOn = true;

namespace {

std::unique_ptr<TIniFile>& dict()
{
    // A null pointer means that no dictionary has been made yet, which SaveAutoCompleteDict tells
    // apart from an empty one.
    static std::unique_ptr<TIniFile> instance;
    return instance;
}

bool& loaded()
{
    static bool flag = false;
    return flag;
}

const QString LastUseSection = QStringLiteral("_LastUse");
const QString KeyLockSection = QStringLiteral("KeyLock");

// alias=key, searched in order: the first match wins
const char* const DictAliases[] = {
    "imie=imie1",
    "imie2=imie1",
    "imie_ojca=imie1",
    "imie_matki=imie1",
    "osobaRepr_imie=imie1",
    "osobaRepr_nazwisko=nazwisko",
    "imieRepr=imie1",
    "telRepr=tel",
    "telRepr=telefon",
    "nazwRepr=nazwisko",
    "nazwisko_rodowe=nazwisko",
    "nazwisko_rodowe_matki=nazwisko",
    "miejsce_ur=miejsc",
    "miejsc_ur=miejsc",
    "poczta=miejsc",
    "kod_pocztowy=kod_p",
    "miejscowosc=miejsc",
    "nazwa_pelna=nazwa",
    "urzad_nazwa=urzadSkarb",
    "wojewodztwo=woj",
    "osobaRepr_imie_nazwisko=imie_i_naz",
};

// Quotes whatever CommaTextToLines would otherwise split or drop: blanks and control characters,
// commas, quotes and the empty item.
bool needsQuotes(const QString& Item)
{
    if (Item.isEmpty())
        return true;
    return std::any_of(Item.begin(), Item.end(),
                       [](QChar c) { return c.unicode() <= ' ' || c == u',' || c == u'"'; });
}

} // namespace

// Blanks separate items just as commas do, a doubled quote inside quotes stands for one, and an
// unclosed quote runs to the end of the text. So a b,c gives three items, and a,"b ""c""", gives
// a, then b "c", then an empty item. Empty text gives an empty list.
QStringList CommaTextToLines(const QString& Text)
{
    QStringList out;
    const qsizetype n = Text.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && Text.at(i).unicode() <= ' ')
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (Text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (Text.at(i) == u'"') {
                    if (i + 1 < n && Text.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += Text.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && Text.at(i) != u',' && Text.at(i).unicode() > ' ')
                ++i;
            item = Text.mid(start, i - start);
        }
        out.append(item);
        skipBlanks();
        if (i < n && Text.at(i) == u',') {
            ++i;
            skipBlanks();
            if (i >= n)
                out.append(QString());  // a trailing comma ends with an empty item
        }
    }
    return out;
}

// The inverse of CommaTextToLines: reading the result back gives the same lines. One empty line is
// written as a pair of quotes, which keeps it distinct from no lines at all.
QString LinesToCommaText(const QStringList& Lines)
{
    QString out;
    for (qsizetype k = 0; k < Lines.size(); ++k) {
        if (k)
            out += u',';
        const QString& item = Lines.at(k);
        if (needsQuotes(item)) {
            QString quoted = item;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            out += u'"' + quoted + u'"';
        } else {
            out += item;
        }
    }
    return out;
}

// Makes an empty dictionary on first use, so callers need no null check. The reference must not be
// kept across SetDictStrings or FreeAutoCompleteDict, since both destroy the object behind it.
TIniFile& AutoCompleteDict()
{
    if (!dict())
        dict() = TIniFile::CreateFromLines({}, IniFlags::FromLines | IniFlags::Utf8);
    return *dict();
}

void SetDictStrings(const QStringList& Lines)
{
    dict() = TIniFile::CreateFromLines(Lines, IniFlags::FromLines | IniFlags::Utf8);
}

// Sections are written out as INI lines, a bracketed header followed by its entries, which is the
// form SetDictStrings takes back.
QStringList GetDictStrings()
{
    QStringList lines, sections;
    TIniFile& d = AutoCompleteDict();
    d.ReadSections(sections);
    for (const QString& s : sections) {
        lines.append(u'[' + s + u']');
        QStringList values;
        d.ReadSectionValues(s, values);
        lines += values;
    }
    return lines;
}

void SetDictText(const QString& Text)
{
    SetDictStrings(CommaTextToLines(Text));
}

QString GetDictText()
{
    return LinesToCommaText(GetDictStrings());
}

// Reads the stored text once; further calls do nothing until SaveAutoCompleteDict or
// FreeAutoCompleteDict clears the flag. Whatever the dictionary in memory held before is replaced.
void LoadAutoCompleteDict()
{
    if (loaded())
        return;
    // A first start of this year's edition takes last year's words.
    CopyLastYearDictionary();
    TApliParams* p = ApliParams();
    p->SetSectionScope(QStringLiteral("Dict"), 0);
    SetDictText(p->GetSectionValue(QStringLiteral("Dict"), QStringLiteral("1")).toString());
    loaded() = true;
}

void SaveAutoCompleteDict()
{
    // With no dictionary in memory there is nothing to write, and the stored words stay as they
    // are.
    if (!dict())
        return;
    TApliParams* p = ApliParams();
    p->SetSectionScope(QStringLiteral("Dict"), 0);
    p->SetSectionValue(QStringLiteral("Dict"), QStringLiteral("1"), GetDictText());
    // The next LoadAutoCompleteDict reads the stored text again, so entries made in memory after
    // this save are lost if it runs before another save.
    loaded() = false;
}

bool AutoCompleteDictLoaded()
{
    return loaded();
}

void FreeAutoCompleteDict()
{
    dict().reset();
    loaded() = false;
}

// Two keys are locked in any case, here without regard to letter case; others are locked by the
// value 1 under their name in the KeyLock section.
bool IsDictKeyLocked(const QString& Key)
{
    const QString k = UpperCasePL(Key);
    if (k == UpperCasePL(QStringLiteral("data_wypeln")) || k == QLatin1String("-"))
        return true;
    return AutoCompleteDict().ReadString(KeyLockSection, Key, QString()) == QLatin1String("1");
}

// Maps a field name to the section it shares with similar fields, so that imie2 and IMIE_OJCA both
// use imie1. The result is not looked up again, and a name without an alias comes back unchanged.
QString ResolveDictKey(const QString& Key)
{
    const QString k = UpperCasePL(Key);
    for (const char* entry : DictAliases) {
        const QString e = QString::fromLatin1(entry);
        const qsizetype eq = e.indexOf(u'=');
        if (UpperCasePL(e.left(eq)) == k)
            return e.mid(eq + 1);
    }
    return Key;
}

// An entry is stored as the name part of an INI line. A line break or an equals sign would cut it,
// and a leading bracket or semicolon, even after blanks, would make the line read as a section or
// a comment.
bool IsDictEntryText(const QString& Text)
{
    const QString t = Text.trimmed();
    return !t.isEmpty() && !Text.contains(u'\n') && !Text.contains(u'\r') && !Text.contains(u'=') &&
           !t.startsWith(u'[') && !t.startsWith(u';');
}

// ---- the drop-down -----------------------------------------------------------------------

TFrmAutoC::TFrmAutoC(TAutoComplement* Owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_owner(Owner)
{
    // The edit must keep the keyboard while the list is open, because the keys that steer the list
    // arrive through the edit's event filter. Hence the window, the list and the show itself all
    // avoid taking focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(388, 124);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    Lista = new QListWidget(this);
    Lista->setFocusPolicy(Qt::NoFocus);
    Lista->setFrameShape(QFrame::NoFrame);
    layout->addWidget(Lista);
    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, [this] {
        // the list follows its edit, and goes when the edit moved or completion went off
        QPlainTextEdit* c = m_owner->Control();
        if (!m_owner->Enable() || !c || !c->isVisible())
            hide();
        else if (const QPoint p = c->mapToGlobal(QPoint(0, c->height())); p.x() != x() && p.y() != y())
            hide();
    });
    PopupMenu1 = new QMenu(this);
    m_Edit = PopupMenu1->addAction(QStringLiteral("Edytuj"));
    m_Delete = PopupMenu1->addAction(QStringLiteral("Usuń"));
    connect(m_Edit, &QAction::triggered, this, [this] { m_EditClick(); });
    connect(m_Delete, &QAction::triggered, this, [this] { m_DeleteClick(); });
    Lista->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& P) { PopupMenu1->popup(Lista->viewport()->mapToGlobal(P)); });
    connect(Lista, &QListWidget::itemClicked, this, [this] { m_owner->ListClick(); });
    connect(Lista, &QListWidget::itemDoubleClicked, this, [this] { m_owner->AcceptItem(); });
}

void TFrmAutoC::m_EditClick()
{
    QListWidgetItem* item = Lista->currentItem();
    // An item can be current without being selected, so both are checked before the entry is
    // changed.
    if (!item || !item->isSelected()) {
        ShowMessageBox(QStringLiteral("Najpierw wskaż pozycję do edytowania."), QStringLiteral("Uwaga!"),
                       MB::OK | MB::ICONINFORMATION);
        return;
    }
    const QString old = item->text();
    QString text = old;
    if (!InputQuery(QStringLiteral("Edytuj:"), QString(), text, this) || text == old)
        return;
    // the old entry goes only when the new one can take its place
    if (!IsDictEntryText(text)) {
        ShowMessageBox(QStringLiteral("Tego tekstu nie można zapamiętać w słowniku: jest pusty, ma kilka wierszy, "
                                      "znak \"=\" albo zaczyna się od \"[\" lub \";\"."),
                       QStringLiteral("Uwaga!"), MB::OK | MB::ICONINFORMATION);
        return;
    }
    TIniFile& dict = AutoCompleteDict();
    dict.DeleteKey(m_owner->Key(), old);
    dict.WriteString(m_owner->Key(), text, QString());
    // The owner holds its own copy of the items; this makes it reload them and rebuild the list.
    m_owner->DictChanged();
}

void TFrmAutoC::m_DeleteClick()
{
    QListWidgetItem* item = Lista->currentItem();
    if (!item || !item->isSelected()) {
        ShowMessageBox(QStringLiteral("Najpierw wskaż pozycję do usunięcia."), QStringLiteral("Uwaga!"),
                       MB::OK | MB::ICONINFORMATION);
        return;
    }
    AutoCompleteDict().DeleteKey(m_owner->Key(), item->text());
    m_owner->DictChanged();
}

void TFrmAutoC::showEvent(QShowEvent* Event)
{
    // The position is worked out before the window appears, since the edit may have moved or
    // changed its width while the list was hidden.
    m_owner->PlacePopup();
    Timer1->start();
    QWidget::showEvent(Event);
}

void TFrmAutoC::hideEvent(QHideEvent* Event)
{
    Timer1->stop();
    QWidget::hideEvent(Event);
}

// ---- the auto-complete ---------------------------------------------------------------------

TAutoComplement::TAutoComplement(QObject* Owner) : QObject(Owner)
{
    m_popup = new TFrmAutoC(this);
}

TAutoComplement::~TAutoComplement()
{
    // Detaching comes first, because it hides the drop-down and removes the event filter while the
    // drop-down still exists. The drop-down was created without a parent, so it is deleted by
    // hand.
    SetControl(nullptr);
    delete m_popup;
}

// The lock is checked under the name as given, before aliases are resolved. A locked field gets an
// empty key, which switches the rest off: no items are loaded, AddItem refuses and PlacePopup does
// nothing.
void TAutoComplement::SetKey(const QString& Value)
{
    m_key = IsDictKeyLocked(Value) ? QString() : ResolveDictKey(Value);
    LoadItems();
    PlacePopup();
}

void TAutoComplement::SetControl(QPlainTextEdit* Control)
{
    if (Control == m_control)
        return;
    if (m_control) {
        // This has to run while m_control is still the old edit, as hidePopup may hand the active
        // window back to it.
        hidePopup();
        m_control->removeEventFilter(this);
    }
    m_control = Control;
    if (m_control) {
        m_control->installEventFilter(this);
        m_wordPos = OneText ? 1 : WordStart(int(m_control->toPlainText().size()) + 1);
        PlacePopup();
    }
}

// Stores a text under the current key and returns its index in m_items, or -1 when there is no key
// or the text cannot be an entry. Adding Kowalski when KOWALSKI is known changes the spelling and
// keeps the index; the dictionary section is then updated in the same way.
int TAutoComplement::AddItem(const QString& Text)
{
    if (m_key.isEmpty() || !IsDictEntryText(Text))
        return -1;
    const QString upper = UpperCasePL(Text);
    int index = -1;
    for (int i = 0; i < m_items.size(); ++i)
        if (UpperCasePL(m_items.at(i)) == upper) {
            m_items[i] = Text;
            index = i;
            break;
        }
    if (index < 0) {
        m_items.append(Text);
        index = int(m_items.size() - 1);
    }
    // a spelling that differs only in case replaces the earlier one in its place
    TIniFile& d = AutoCompleteDict();
    QStringList lines;
    d.ReadSectionValues(m_key, lines);
    bool replaced = false;
    for (QString& line : lines)
        if (UpperCasePL(GetIniLineName(line)) == upper) {
            // Entries have an empty value: the word itself is the name before the equals sign.
            line = Text + u'=';
            replaced = true;
            break;
        }
    // Rewriting the whole section keeps the entry at its old position, so the order on the next
    // load still agrees with the stored last-use index.
    if (replaced)
        d.WriteSectionValues(m_key, lines);
    else
        d.WriteString(m_key, Text, QString());
    return index;
}

// The index refers to m_items, not to a row of the drop-down, whose rows are filtered and sorted.
// A negative index is kept in memory but not written.
void TAutoComplement::SetLastUse(int Index)
{
    m_lastUse = Index;
    if (Index >= 0 && !m_key.isEmpty())
        AutoCompleteDict().WriteInteger(LastUseSection, m_key, Index);
}

void TAutoComplement::LoadItems()
{
    m_items.clear();
    if (!m_key.isEmpty())
        AutoCompleteDict().ReadSection(m_key, m_items);
    m_lastUse = -1;
    // A key without a stored index starts at 0, and SetLastUse writes the value straight back, so
    // loading a key is enough to create its entry in the last-use section.
    if (!m_key.isEmpty())
        SetLastUse(AutoCompleteDict().ReadInteger(LastUseSection, m_key, 0));
}

void TAutoComplement::SetOffset(QPoint P)
{
    if (P == m_offset)
        return;
    m_offset = P;
    PlacePopup();
}

void TAutoComplement::PlacePopup()
{
    if (!m_control || !m_control->parentWidget() || m_key.isEmpty())
        return;
    // The list goes right below the edit and takes its width, with at least 50 pixels; its height
    // is left alone.
    m_popup->move(m_control->mapToGlobal(QPoint(m_offset.x(), m_control->height() + m_offset.y())));
    m_popup->resize(std::max(50, m_control->width()), m_popup->height());
}

bool TAutoComplement::PopupShown() const
{
    return m_popup->isVisible();
}

void TAutoComplement::hidePopup()
{
    if (!m_popup->isVisible())
        return;
    m_popup->hide();
    // hiding an activated drop-down leaves no window active: the edit's takes over again
    if (m_control && !QApplication::activeWindow() && m_control->isVisible()) {
        m_control->window()->activateWindow();
        m_control->setFocus(Qt::ActiveWindowFocusReason);
    }
}

// Positions count from 1. The search goes back from N to the nearest space and returns the place
// after it: for "Jan Ko" and N = 7 it starts at 6, finds the space at 4 and returns 5. Without a
// space the answer is 1. Line breaks do not end a word here.
int TAutoComplement::WordStart(int N) const
{
    const QString text = m_control ? m_control->toPlainText() : QString();
    for (int i = std::min<int>(N, int(text.size())); i >= 1; --i)
        if (text.at(i - 1) == u' ')
            return i + 1;
    return 1;
}

// Compares beginnings without regard to case, Polish letters included, so "ko" finds Kowalski and
// KOS. An empty prefix matches nothing, which keeps the list closed in an empty edit and right
// after a space.
QStringList TAutoComplement::Matches(const QString& Prefix) const
{
    QStringList out;
    if (Prefix.isEmpty())
        return out;
    const QString p = UpperCasePL(Prefix);
    for (const QString& item : m_items)
        if (UpperCasePL(item.left(p.size())) == p)
            out.append(item);
    out.sort(Qt::CaseInsensitive);
    return out;
}

void TAutoComplement::setText(const QString& Text)
{
    if (!m_control)
        return;
    const bool changed = m_control->toPlainText() != Text;
    // setPlainText forgets that the user changed the text: what was typed stays to be stored,
    // also when the completion leaves it as it stands
    const bool typed = m_control->document()->isModified();
    m_control->setPlainText(Text);
    QTextCursor c = m_control->textCursor();
    if (AutoFillOn && m_typed) {
        // The completed tail is left selected so that the next character typed replaces it: with
        // "ko" typed and "kowalski" filled in, the selection runs from position 2 to the end.
        c.setPosition(int(m_typedText.size()));
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
        c.movePosition(QTextCursor::End);
    }
    m_control->setTextCursor(c);
    if (changed || typed)
        m_control->document()->setModified(true);
}

// Rebuilds the list from what the edit holds now and, after a typed character, completes the text.
// It must run after the edit has taken the key, which is why postUpdate queues it.
void TAutoComplement::UpdateList()
{
    if (!Enable() || !m_control) {
        hidePopup();
        return;
    }
    const QString text = m_control->toPlainText();
    // When the whole text is one entry, the prefix starts at 1, or at 2 if the text begins with a
    // space; otherwise it is the last word.
    const int from = OneText ? WordStart(1) : WordStart(int(text.size()) + 1);
    // Remembered before any completion, so that Escape and the Up key can bring back exactly what
    // the user typed.
    m_typedText = text;
    const QString prefix = text.mid(from - 1);
    const QStringList list = Matches(prefix);
    m_popup->Lista->clear();
    m_popup->Lista->addItems(list);
    // Up to two characters with more than 30 matches say too little: neither the list nor a
    // completion appears until a third character or a shorter list.
    if (list.isEmpty() || (list.size() > 30 && text.size() <= 2)) {
        hidePopup();
        return;
    }
    if (!m_popup->isVisible()) {
        SetFormOwner(m_popup, m_control);
        m_popup->show();
        // a window system that activated the drop-down all the same gives the edit back
        if (QWidget* w = m_control->window(); QApplication::activeWindow() != w) {
            w->activateWindow();
            m_control->setFocus(Qt::ActiveWindowFocusReason);
        }
    }
    if (AutoFillOn && m_typed) {
        QString candidate = list.first();
        // The item used last is preferred if it matches the prefix; otherwise the first in sorted
        // order is taken. The bounds check covers an index stored when the section had more
        // entries.
        if (m_lastUse >= 0 && m_lastUse < m_items.size() && list.contains(m_items.at(m_lastUse)))
            candidate = m_items.at(m_lastUse);
        // The typed letters keep their case and just the rest comes from the candidate: "ko" with
        // Kowalski becomes "kowalski".
        setText(text.left(from - 1) + prefix + candidate.mid(prefix.size()));
    }
}

void TAutoComplement::ListClick()
{
    if (!m_control)
        return;
    m_wordPos = OneText ? WordStart(1) : WordStart(int(m_control->toPlainText().size()) + 1);
    // The words before the last one are kept and the chosen item replaces the last; in one-text
    // mode it replaces everything. m_typedText is not touched, so the choice can still be undone
    // from the list.
    QString text = OneText ? QString() : m_control->toPlainText().left(m_wordPos - 1);
    if (QListWidgetItem* item = m_popup->Lista->currentItem())
        text += item->text();
    if (m_control->lineWrapMode() == QPlainTextEdit::NoWrap)
        text.replace(u'\n', u' ');
    // With this off, setText puts the cursor at the end and selects nothing, as the text was
    // chosen and not typed.
    m_typed = false;
    setText(text);
}

void TAutoComplement::AcceptItem()
{
    if (!m_control)
        return;
    if (QListWidgetItem* item = m_popup->Lista->currentItem()) {
        m_typed = false;
        setText(item->text());
    }
    m_control->setFocus();
    hidePopup();
}

void TAutoComplement::DictChanged()
{
    if (m_control) {
        m_typed = false;
        // The typed text goes back first, because UpdateList takes the edit's content as the new
        // prefix and would otherwise search for the item that was just edited or deleted.
        setText(m_typedText);
    }
    m_popup->Lista->setCurrentRow(-1);
    m_popup->Lista->clearSelection();
    LoadItems();
    UpdateList();
}

// Returns true when the key has been used up for the list, and the edit then never sees it. A key
// it leaves alone goes on to eventFilter, which decides whether it changes the text.
bool TAutoComplement::KeyDown(QKeyEvent* Key)
{
    m_typed = false;
    if (!m_control)
        return false;
    const int key = Key->key();
    const bool shown = PopupShown();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // With the list closed, these keys keep their usual meaning in the edit.
        if (!shown)
            return false;
        if (key == Qt::Key_Escape) {
            if (m_control->toPlainText() != m_typedText)
                setText(m_typedText);
        } else if (m_popup->Lista->currentItem()) {
            AcceptItem();
        }
        m_control->setFocus();
        hidePopup();
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (shown) {
            QListWidget* l = m_popup->Lista;
            if (key == Qt::Key_Up && l->currentRow() <= 0) {
                // back to exactly what was typed before the list opened
                setText(m_typedText);
                l->setCurrentRow(-1);
                l->clearSelection();
            } else {
                // From no selection, row -1, Down goes to row 0; on the last row it stays there.
                // ListClick then shows the chosen item in the edit while the list remains open.
                l->setCurrentRow(std::clamp(l->currentRow() + (key == Qt::Key_Up ? -1 : 1), 0, l->count() - 1));
                ListClick();
            }
            return true;
        }
        // In a wrapping edit the arrows have to move the cursor between lines, so there they do
        // not open the list.
        if (m_control->lineWrapMode() != QPlainTextEdit::NoWrap)
            return false;
        postUpdate();
        return true;
    }
    return false;
}

void TAutoComplement::postUpdate()
{
    // keys typed faster than the loop turns make one update, of the text they left
    if (m_updatePending)
        return;
    m_updatePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the update runs, so a key arriving during it can queue another one.
            m_updatePending = false;
            UpdateList();
        },
        Qt::QueuedConnection);
}

bool TAutoComplement::eventFilter(QObject* Watched, QEvent* Event)
{
    if (!m_control || Watched != static_cast<QObject*>(m_control.data()))
        return false;
    switch (Event->type()) {
    case QEvent::FocusOut:
        // the drop-down itself never takes the focus, but a window system may activate it
        // (nor does its pop-up menu, which takes the keyboard while it is open)
        if (const Qt::FocusReason r = static_cast<QFocusEvent*>(Event)->reason();
            r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
            hidePopup();
        break;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(Event);
        if (KeyDown(k))
            return true;
        const QString t = k->text();
        // Control characters, Delete and Ctrl shortcuts are not typing. Backspace does refresh the
        // list but leaves m_typed off; otherwise the completion would put back the letters just
        // removed.
        const bool typedChar = !t.isEmpty() && t.at(0).unicode() >= 32 && t.at(0).unicode() != 127 &&
                               !(k->modifiers() & Qt::ControlModifier);
        if (typedChar || k->key() == Qt::Key_Backspace) {
            // the edit takes the key first (the update is queued); the list follows what it
            // then holds
            m_typed = typedChar;
            postUpdate();
            // False lets the edit handle the key itself, and the queued update then sees the
            // changed text.
            return false;
        }
        break;
    }
    default: break;
    }
    return false;
}
