/*
 * Draws a field on a private one-page design while it is edited, and keeps its text and selection
 * in two places at once. FText, FSelStart and FSelLength count CR LF between lines, while the
 * hidden control counts a single "\n". UpdateMemo carries the editor's state to the control and
 * MemoChange brings it back, so most editing commands run between those two calls. Update then
 * gives the text to the element copy and refreshes the page painter. The number editor adds a
 * check after each MemoChange, and the state editor does without the hidden control and works on
 * copies of its DRAW elements.
 */
#include "layoutlib/print/editors/FieldEditors.h"

#include "layoutlib/model/Kvd2Canvas.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace formqel {

namespace {

// The page ID 1 here must match SetPageDefID(1) in MakePrivatePage and the later PageDefById(1)
// calls. %1 takes the markup of the page's elements.
const QString kPageText = QStringLiteral("<root><GRAPHICS><PAGEDEF ID=\"1\"><FONT ID=\"2\"></FONT>%1</PAGEDEF></GRAPHICS></root>");

// Offsets with CR LF between lines to and from offsets of the hidden control ("\n").
int toPlain(const QString& CrLf, int Pos)
{
    Pos = std::clamp(Pos, 0, int(CrLf.size()));
    // In "ab\r\ncd" offset 4 has one CR before it and becomes 3. Offset 3, between CR and LF,
    // becomes 2, the end of the first line.
    return Pos - int(CrLf.left(Pos).count(QLatin1Char('\r')));
}

int fromPlain(const QString& Plain, int Pos)
{
    Pos = std::clamp(Pos, 0, int(Plain.size()));
    // The reverse of toPlain: in "ab\ncd" offset 3 has one "\n" before it and becomes 4.
    return Pos + int(Plain.left(Pos).count(QLatin1Char('\n')));
}

QString plainOf(const QString& CrLf)
{
    QString s = CrLf;
    // The pairs must go first. If the lone CR were replaced before them, each CR LF would turn
    // into two line breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Expects text without CR, since an existing "\r\n" would come out as "\r\r\n". SetText therefore
// passes its input through plainOf first.
QString crLfOf(const QString& Plain)
{
    QString s = Plain;
    s.replace(QChar(0x2029), QLatin1Char('\n'));
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return s;
}

// A Count beyond the vector adds up what is there, so callers get the full width of the line
// instead of a read past the end.
int sumPitch(const std::vector<int>& Pitch, int Count)
{
    int s = 0;
    for (int i = 0; i < Count && i < int(Pitch.size()); ++i)
        s += Pitch[size_t(i)];
    return s;
}

}  // namespace

// Both loops test after moving, so the character on each side of the caret is taken untested and
// the stops count from the next one on. In "ab cd" with the caret at 4, start goes to 3 and halts
// at the blank, end goes to 5, and the result is {3, 2}, "cd". Empty text gives {0, 0}.
std::pair<int, int> WordAroundCaret(const QString& Text, int Caret)
{
    const int n = int(Text.size());
    Caret = std::clamp(Caret, 0, n);
    static const QString leftStops = QStringLiteral(" !%)-?]}");
    static const QString rightStops = QStringLiteral(" $(-[\\{");
    int start = Caret;
    do {
        if (start <= 0)
            break;
        --start;
    } while (start > 0 && Text[start - 1] != QLatin1Char('\n') && !leftStops.contains(Text[start - 1]));
    int end = Caret;  // the selection is [start, end)
    do {
        if (end + 1 > n)
            break;
        ++end;
    } while (end + 1 <= n && end < n && Text[end] != QLatin1Char('\n') && Text[end] != QLatin1Char('\r') &&
             !rightStops.contains(Text[end]));
    return {start, end - start};
}

// Checks the characters, not the form: empty text passes, and so does "1,,2". A sign counts only
// in first place, so "-5" passes and "5-" does not.
bool IsPlainNumberText(const QString& Text)
{
    for (int i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('.') || c.isDigit() ||
            c == QChar(0x00A0))
            continue;
        if (i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-')))
            continue;
        return false;
    }
    return true;
}

TEditPopupMenuEdit::TEditPopupMenuEdit(QWidget* Parent) : QMenu(Parent)
{
    Undo = addAction(QStringLiteral("Cofnij"));
    Delete = addAction(QStringLiteral("Usun"));
    Copy = addAction(QStringLiteral("Kopiuj"));
    Paste = addAction(QStringLiteral("Wklej"));
    Cut = addAction(QStringLiteral("Wytnij"));
    addSeparator();
    SelectAll = addAction(QStringLiteral("Zaznacz wszystko"));
}

void THideMemo::keyPressEvent(QKeyEvent* Event)
{
    QPlainTextEdit::keyPressEvent(Event);
    // The parent of this control is the editor that sends it the keys. An ignored key would be
    // passed up to the parent and enter the editor's own key handler again.
    Event->accept();
}

void THideMemo::keyReleaseEvent(QKeyEvent* Event)
{
    QPlainTextEdit::keyReleaseEvent(Event);
    Event->accept();
}

// ---- the common base ------------------------------------------------------------------------

TKVD2VCLCustomEdit::TKVD2VCLCustomEdit(QWidget* Parent) : TKVD2VCLCustomPagePanel(Parent)
{
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    FPopupMenu = new TEditPopupMenuEdit(this);
}

TKVD2VCLCustomEdit::~TKVD2VCLCustomEdit()
{
    // the painter goes before the design it paints
    SetVCLFormuls(nullptr);
    // The design itself is not deleted here. The derived editors that make a private page free it
    // in their own destructors, which run before this one.
    SetPageDefID(0);
}

bool TKVD2VCLCustomEdit::MakePrivatePage(const QString& Elements)
{
    // Any earlier page is dropped first, so the method can be called again at any time; pointers
    // to the old page's elements held elsewhere must be released before that.
    FreePrivatePage();
    auto* design = new TKVD2FormulDesign();
    design->LoadFromStrings(kPageText.arg(Elements));  // errors leave the page empty
    FGraphicsDefinitionsVCL.SetGraphicDefs(design);
    FPageDefID = 0;
    SetPageDefID(1);
    return PagePainter() != nullptr;
}

// Deletes the design that MakePrivatePage created with new. The pointer is read before the holder
// is set to null, as it could not be fetched afterwards. With no page present it deletes null,
// which does nothing.
void TKVD2VCLCustomEdit::FreePrivatePage()
{
    SetPageDefID(0);  // the painter goes first
    TKVD2FormulDesign* d = FGraphicsDefinitionsVCL.GraphicDefs();
    FGraphicsDefinitionsVCL.SetGraphicDefs(nullptr);
    delete d;
}

bool TKVD2VCLCustomEdit::KeyTakenElsewhere(QKeyEvent* Event, bool ArrowsToViewer)
{
    // Accepted at the start, so that Qt does not pass the key on to the parent by itself. Keys
    // reach the viewer only through PassToViewer.
    Event->accept();
    bool used = false;
    if (OnSpecialKeyDown)
        OnSpecialKeyDown(this, Event->key(), used);
    if (used)
        return true;
    const int key = Event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
        ((key == Qt::Key_Up || key == Qt::Key_Down) && ArrowsToViewer)) {
        // The result is not looked at: the key counts as taken even when no scroll area holds the
        // editor, and is not typed into the text.
        PassToViewer(Event);
        return true;
    }
    return false;
}

bool TKVD2VCLCustomEdit::PassToViewer(QKeyEvent* Event)
{
    // The nearest scroll area up the parent chain gets the key. It gets a copy, so whether it
    // accepts or ignores the key does not change the caller's event.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            QKeyEvent copy(Event->type(), Event->key(), Event->modifiers(), Event->text());
            QCoreApplication::sendEvent(area, &copy);
            return true;
        }
    return false;
}

void TKVD2VCLCustomEdit::focusInEvent(QFocusEvent* Event)
{
    TKVD2VCLCustomPagePanel::focusInEvent(Event);
    // Remembered so that the text editor can leave the caret to the mouse press that brought the
    // focus.
    FMouseFocused = Event->reason() == Qt::MouseFocusReason;
    FColor = ColorEdit;
    update();
}

void TKVD2VCLCustomEdit::focusOutEvent(QFocusEvent* Event)
{
    TKVD2VCLCustomPagePanel::focusOutEvent(Event);
    FColor = Qt::white;
    FMouseFocused = false;
    update();
}

void TKVD2VCLCustomEdit::paintEvent(QPaintEvent* Event)
{
    QPainter painter(this);
    painter.fillRect(rect(), FColor);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // A one-pixel outline reaches one pixel beyond the width and height given, so the rectangle is
    // made smaller to keep the right and bottom edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRegion region = Event->region();
    PaintPage(&painter, &region);
}

void TKVD2VCLCustomEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

// ---- the text editor ------------------------------------------------------------------------

TKVD2VCLPrecisionEdit::TKVD2VCLPrecisionEdit(QWidget* Parent) : TKVD2VCLCustomEdit(Parent)
{
    setContentsMargins(1, 1, 1, 1);
    FHideMemo = new THideMemo(this);
    FHideMemo->setObjectName(QStringLiteral("HideMemo"));
    FHideMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FHideMemo->setFrameShape(QFrame::NoFrame);
    // The focus stays on the editor, which forwards keys through TypeKey. Only the number editor's
    // plain edit box gives this control a focus of its own.
    FHideMemo->setFocusPolicy(Qt::NoFocus);
    FHideMemo->setAttribute(Qt::WA_InputMethodEnabled, false);
    FHideMemo->setGeometry(0, 0, 0, 0);
    FHideMemo->hide();
    // MemoChange runs first, so that FText already holds the new text when Change tells the owner.
    // It is virtual, so the number editor's check runs from here too.
    connect(FHideMemo, &QPlainTextEdit::textChanged, this, [this] {
        MemoChange();
        Change();
    });
    connect(FPopupMenu->Undo, &QAction::triggered, this, [this] { Undo(); });
    connect(FPopupMenu->Delete, &QAction::triggered, this, [this] { ClearSelection(); });
    connect(FPopupMenu->Copy, &QAction::triggered, this, [this] { CopyToClipboard(); });
    connect(FPopupMenu->Paste, &QAction::triggered, this, [this] { PasteFromClipboard(); });
    connect(FPopupMenu->Cut, &QAction::triggered, this, [this] { CutToClipboard(); });
    connect(FPopupMenu->SelectAll, &QAction::triggered, this, [this] { SelectAll(); });
    // The flash time covers a whole on and off cycle, so half of it is one phase: 1000 ms gives a
    // tick every 500 ms. The interval does not go below 100 ms.
    FCaretTimer.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    connect(&FCaretTimer, &QTimer::timeout, this, [this] {
        FCaretOn = !FCaretOn;
        update();
    });
}

TKVD2VCLPrecisionEdit::~TKVD2VCLPrecisionEdit()
{
    // The control is a child widget and outlives this destructor body. Without the disconnect, a
    // late textChanged could call into an editor already partly destroyed.
    FHideMemo->disconnect(this);
    // The reference goes before FreePrivatePage deletes the design whose page holds the same
    // element.
    FTextElement.reset();
    FreePrivatePage();
}

// Line breaks of any kind are accepted: "a\nb" and "a\rb" both give the lines "a" and "b". Change
// is called even when the text is the same.
void TKVD2VCLPrecisionEdit::SetText(const QString& V)
{
    if (V != Text()) {
        FText = crLfOf(plainOf(V)).split(QStringLiteral("\r\n"));  // a closing line break leaves an empty line
        // Without the block, textChanged would run MemoChange and Change here, and the owner would
        // hear of one change twice.
        const QSignalBlocker block(FHideMemo);
        // setPlainText clears the undo history, so Undo cannot go back to the text before this
        // call. UpdateMemo inserts through a cursor instead, to keep the history.
        FHideMemo->setPlainText(plainOf(V));
    } else if (plainOf(V) != FHideMemo->toPlainText()) {
        const QSignalBlocker block(FHideMemo);
        FHideMemo->setPlainText(plainOf(V));
    }
    // The new text may be shorter, so the old caret and selection are brought back within it.
    SetSelStart(FSelStart);
    Update();
    update();
    Change();
}

void TKVD2VCLPrecisionEdit::SetSelStart(int V)
{
    FSelStart = std::clamp(V, 0, int(Text().size()));
    // The selection is cut to what remains after the new start: with 10 characters and a length of
    // 4, moving the start to 8 leaves a length of 2. The hidden control learns of it at the next
    // UpdateMemo.
    FSelLength = std::min(FSelLength, int(Text().size()) - FSelStart);
    FCaretOn = true;
    update();
}

void TKVD2VCLPrecisionEdit::SetSelLength(int V)
{
    // The limit depends on FSelStart, so the start has to be set before the length.
    FSelLength = std::clamp(V, 0, int(Text().size()) - FSelStart);
    update();
}

QString TKVD2VCLPrecisionEdit::SelText() const
{
    return Text().mid(FSelStart, FSelLength);
}

void TKVD2VCLPrecisionEdit::SetSelText(const QString& V)
{
    const QString t = Text();
    // The selected part is replaced: "abcd" with start 1, length 2 and V "X" becomes "aXd". With
    // nothing selected, V goes in at the caret. V is expected with CR LF between its lines, as the
    // split looks for nothing else.
    FText = (t.left(FSelStart) + V + t.mid(FSelStart + FSelLength)).split(QStringLiteral("\r\n"));
    FSelLength = int(V.size());
    UpdateMemo();
    Update();
    update();
    Change();
}

TKVD2TextElement* TKVD2VCLPrecisionEdit::TextElement() const
{
    return FTextElement.get();
}

// Works on a duplicate, so typing does not touch the element passed in. A null element, a failed
// page or a failed duplicate leaves the editor without an element, and then keys and painting do
// nothing with text.
void TKVD2VCLPrecisionEdit::SetTextElement(TKVD2TextElement* E)
{
    FTextElement.reset();
    FreePrivatePage();
    if (!E)
        return;
    if (!MakePrivatePage(QString()))
        return;
    TKVD2PageDefinition* page = PageDefById(1);
    auto* copy = dynamic_cast<TKVD2TextElement*>(E->GetDuplicate(true));
    if (!page || !copy) {
        delete copy;
        return;
    }
    FTextElement = KRef<TKVD2TextElement>(copy);
    copy->SetID(3);
    copy->Include(bgs_NoTextChange);  // the editor gives the text, not the document
    TPaintParams pp;
    const TRect r = copy->GetRect(&pp, true);
    // Moves the copy so that its rectangle starts at the page's origin, wherever the field lies on
    // its own page.
    copy->MovePosition(QPoint(-r.Left, -r.Top));
    FText = E->GetText().split(QStringLiteral("\r\n"));
    page->AddElement(copy);
    {
        // Loading a field is not an edit: with the signal blocked and no call to Change, the owner
        // gets no OnChange.
        const QSignalBlocker block(FHideMemo);
        FHideMemo->setPlainText(plainOf(Text()));
    }
    Update();
}

int TKVD2VCLPrecisionEdit::MaxLines() const
{
    if (auto* m = dynamic_cast<TKVD2MemoElement*>(FTextElement.get()))
        return m->FMaxLines;
    // a label or a row of cells holds one line
    return FTextElement ? 1 : 0;
}

void TKVD2VCLPrecisionEdit::Update()
{
    if (!FTextElement)
        return;
    // The element must have the new text before the painter updates, or the page would be laid out
    // with the old one.
    FTextElement->SetText(Text());
    FTextElement->Exclude(bgs_transform);
    if (TKVD2PagePainter* p = PagePainter())
        p->Update();
    update();
}

// Carries text first and selection second, since offsets of the new text may not exist in the old
// one. The comparison keeps an unchanged text from adding an empty undo step.
void TKVD2VCLPrecisionEdit::UpdateMemo()
{
    if (plainOf(Text()) != FHideMemo->toPlainText()) {
        {
            const QSignalBlocker block(FHideMemo);
            QTextCursor c(FHideMemo->document());
            c.select(QTextCursor::Document);
            c.insertText(plainOf(Text()));  // an undo step, as the user's typing
        }
        // The signal was blocked, so this call does its work by hand, including the cut to
        // FMaxChars.
        MemoChange();
    }
    const QString t = Text();
    QTextCursor c = FHideMemo->textCursor();
    // The anchor is put at the start and the cursor at the end, whichever way the user dragged.
    // Shift with an arrow key therefore moves the end of the selection.
    const int a = toPlain(t, FSelStart), b = toPlain(t, FSelStart + FSelLength);
    if (c.anchor() != a || c.position() != b) {
        c.setPosition(a);
        c.setPosition(b, QTextCursor::KeepAnchor);
        const QSignalBlocker block(FHideMemo);
        FHideMemo->setTextCursor(c);
    }
}

// Takes text and selection from the hidden control, the opposite way to UpdateMemo. It has to be
// called after selection moves as well, because those send no textChanged.
void TKVD2VCLPrecisionEdit::MemoChange()
{
    // Taking back excess characters below changes the control, whose textChanged calls this method
    // again. The flag ends that inner call at once.
    if (FInMemoChange)
        return;
    FInMemoChange = true;
    QString plain = FHideMemo->toPlainText();
    int maxChars = 0;
    if (auto* m = dynamic_cast<TKVD2MemoElement*>(FTextElement.get()))
        maxChars = m->FMaxChars;
    // The limit is compared with the plain text, so a line break counts as one character, not two.
    // The cut is at the end of the text, wherever the typing took place: with a limit of 5 and 7
    // characters, the last two go.
    if (maxChars > 0 && plain.size() > maxChars) {
        // what goes past the field's length is taken back
        QTextCursor c(FHideMemo->document());
        c.setPosition(maxChars);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        plain = FHideMemo->toPlainText();
    }
    const QString crlf = crLfOf(plain);
    if (crlf != Text())
        FText = crlf.split(QStringLiteral("\r\n"));
    const QTextCursor c = FHideMemo->textCursor();
    FSelStart = fromPlain(plain, c.selectionStart());
    // Both ends are converted before subtracting, as a line break inside the selection adds one:
    // in "ab\ncd" the range 1 to 4 becomes 1 to 5, a length of 4.
    FSelLength = fromPlain(plain, c.selectionEnd()) - FSelStart;
    FCaretOn = true;
    Update();
    FInMemoChange = false;
}

void TKVD2VCLPrecisionEdit::ClearSelection()
{
    // The mouse and the setters may have moved the selection since the last exchange, so the
    // control gets it before acting. The clipboard commands and SelectAll follow the same three
    // steps.
    UpdateMemo();
    FHideMemo->textCursor().removeSelectedText();
    MemoChange();
}

void TKVD2VCLPrecisionEdit::CopyToClipboard()
{
    UpdateMemo();
    FHideMemo->copy();
    MemoChange();
}

void TKVD2VCLPrecisionEdit::CutToClipboard()
{
    UpdateMemo();
    FHideMemo->cut();
    MemoChange();
}

void TKVD2VCLPrecisionEdit::PasteFromClipboard()
{
    UpdateMemo();
    FHideMemo->paste();
    MemoChange();
}

void TKVD2VCLPrecisionEdit::SelectAll()
{
    UpdateMemo();
    FHideMemo->selectAll();
    MemoChange();
}

// UpdateMemo is left out on purpose of order: text it wrote would be a fresh undo step, and that
// step would be the one taken back.
void TKVD2VCLPrecisionEdit::Undo()
{
    FHideMemo->undo();
    MemoChange();
}

// ---- geometry -------------------------------------------------------------------------------

int TKVD2VCLPrecisionEdit::CalcFontHeight() const
{
    if (!FTextElement)
        return 0;
    TPaintParams pp;
    const TRect r = FTextElement->GetRect(&pp, false);
    int h = 0;
    if (auto* m = dynamic_cast<TKVD2MemoElement*>(FTextElement.get()))
        h = m->FFontHeight;
    // A memo without a font height of its own, and any other element, gets an equal share of the
    // field's height.
    if (h == 0 && DefLineCount > 0)
        h = (r.Bottom - r.Top) / DefLineCount;
    const int lines = int(FText.size());
    // More lines than planned shrink the height in proportion: 400 with DefLineCount 2 and 3 lines
    // gives 267.
    if (DefLineCount > 0 && lines > DefLineCount)
        h = int(std::lround(double(h) * DefLineCount / lines));
    return h;
}

int TKVD2VCLPrecisionEdit::CalcLineHeight() const
{
    if (!FTextElement)
        return 0;
    TPaintParams pp;
    const TRect r = FTextElement->GetRect(&pp, false);
    // Both edges count, so a rectangle from 0 to 999 is 1000 high. That gives 500 for two planned
    // lines, or 250 once the text has four lines.
    const int h = r.Bottom - r.Top + 1;
    const int lines = int(FText.size());
    if (DefLineCount > 0 && lines > DefLineCount)
        return h / lines;
    return DefLineCount > 0 ? h / DefLineCount : h;
}

int TKVD2VCLPrecisionEdit::CalcTextLineFromTextPosition(int Pos) const
{
    int start = 0;
    for (int l = 0; l < FText.size(); ++l) {
        if (Pos <= start + FText[l].size())
            return l;
        start += int(FText[l].size()) + 2;
    }
    return 0;
}

QPoint TKVD2VCLPrecisionEdit::CalcPointFromTextPosition(int Pos) const
{
    if (!FTextElement)
        return {};
    int L = 0, c = 0, start = 0;
    for (int l = 0; l < FText.size(); ++l) {
        L = l;
        c = Pos - start;
        // The last line takes whatever position is left, so a position past the end still finds a
        // line here.
        if (start + FText[l].size() >= Pos || l == FText.size() - 1)
            break;
        start += int(FText[l].size()) + 2;
    }
    // A position between CR and LF lies before the start of the next line and gives -1, which is
    // taken as that line's first column.
    c = std::max(0, c);
    QPoint P;
    if (auto* m = dynamic_cast<TKVD2MemoElement*>(FTextElement.get())) {
        // The start points come from the element's layout; while there are none, the origin is
        // returned.
        if (m->PStart.empty())
            return {};
        L = std::min(L, int(m->PStart.size()) - 1);
        P = m->PStart[size_t(L)];
        if (L < int(m->FTabPitch.size())) {
            const std::vector<int>& w = m->FTabPitch[size_t(L)];
            P.rx() += sumPitch(w, std::min(c, int(w.size())));
        }
    } else if (auto* cell = dynamic_cast<TKVD2CellLabelElement*>(FTextElement.get())) {
        if (cell->PStart.empty())
            return {};
        c = std::min(c, int(cell->PStart.size()));
        if (c < int(cell->PStart.size())) {
            P = cell->PStart[size_t(c)].XY;
        } else {
            // The position after the last character has no cell of its own, so it is the last
            // cell's start plus that cell's pitch. Without pitches the element's right edge is
            // used.
            P = cell->PStart.back().XY;
            if (!cell->FTabPitch.empty())
                P.rx() += cell->FTabPitch[std::min(cell->FTabPitch.size(), cell->PStart.size()) - 1];
            else
                P.setX(cell->GetRect(nullptr, false).Right);
        }
    } else if (auto* label = dynamic_cast<TKVD2LabelElement*>(FTextElement.get())) {
        P = label->PStart;
        P.rx() += sumPitch(label->FTabPitch, std::min(c, int(label->FTabPitch.size())));
    }
    return P;
}

int TKVD2VCLPrecisionEdit::CalcTextLineFromPoint(const QPoint& P) const
{
    int line = 0;
    if (auto* m = dynamic_cast<TKVD2MemoElement*>(FTextElement.get()))
        for (size_t l = 0; l < m->PStart.size(); ++l)
            if (m->PStart[l].y() <= P.y())
                line = int(l);
    return std::min(line, int(FText.size()) - 1);
}

int TKVD2VCLPrecisionEdit::CalcTextPositionFromPoint(const QPoint& P) const
{
    if (!FTextElement)
        return 0;
    const int L = CalcTextLineFromPoint(P);
    int count = 0;
    const auto walk = [&](int X0, const std::vector<int>& W, int Chars) {
        int x = X0;
        for (int i = 0; i < Chars && i < int(W.size()); ++i) {
            // A character is passed once the point lies right of its middle. With widths of 100
            // from 0, a point at 140 passes the first (50) but not the second (150), so the caret
            // lands between them.
            if (x + W[size_t(i)] / 2 < P.x())
                ++count;
            else
                break;
            x += W[size_t(i)];
        }
    };
    if (auto* m = dynamic_cast<TKVD2MemoElement*>(FTextElement.get())) {
        if (L < int(m->PStart.size()) && L < int(m->FTabPitch.size()))
            walk(m->PStart[size_t(L)].x(), m->FTabPitch[size_t(L)], int(FText[L].size()));
    } else if (auto* cell = dynamic_cast<TKVD2CellLabelElement*>(FTextElement.get())) {
        // Each cell has its own start point, so each is tested by itself instead of adding up
        // widths from the line's start.
        for (size_t i = 0; i < cell->PStart.size() && int(i) < int(FText[0].size()); ++i) {
            const int w = i < cell->FTabPitch.size() ? cell->FTabPitch[i] : 0;
            if (cell->PStart[i].XY.x() + w / 2 < P.x())
                ++count;
        }
    } else if (auto* label = dynamic_cast<TKVD2LabelElement*>(FTextElement.get())) {
        walk(label->PStart.x(), label->FTabPitch, int(FText[0].size()));
    }
    // The count so far is a column in line L; the lengths of the lines before it, with 2 for each
    // CR LF, make it an offset in the whole text.
    for (int l = 0; l < L; ++l)
        count += int(FText[l].size()) + 2;
    return count;
}

QPoint TKVD2VCLPrecisionEdit::CaretPixel() const
{
    auto* self = const_cast<TKVD2VCLPrecisionEdit*>(this);
    QPoint p = self->LPToDP(CalcPointFromTextPosition(FSelStart));
    if (p.x() >= width() - 1)
        p.rx() = width() - 2;
    return p;
}

int TKVD2VCLPrecisionEdit::PositionAt(const QPoint& Pixel)
{
    return CalcTextPositionFromPoint(DPToLP(Pixel));
}

// ---- keys, mouse and painting ---------------------------------------------------------------

bool TKVD2VCLPrecisionEdit::TypeKey(QKeyEvent* Event)
{
    // The control must have the editor's caret before the key arrives, or the character would go
    // in at an old place. MemoChange then fetches the caret's new place.
    UpdateMemo();
    QCoreApplication::sendEvent(FHideMemo, Event);
    MemoChange();
    return true;
}

void TKVD2VCLPrecisionEdit::keyPressEvent(QKeyEvent* Event)
{
    const auto* memo = dynamic_cast<TKVD2MemoElement*>(FTextElement.get());
    // Up and Down stay in the editor only for a memo that can hold more than one line; otherwise
    // they move through the viewer.
    if (KeyTakenElsewhere(Event, !memo || std::max(memo->FDefLineCount, memo->FMaxLines) <= 1))
        return;
    const int key = Event->key();
    if (!FTextElement)
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // a new line only while the field has room for it
        const int maxLines = MaxLines();
        // With a limit of 3, Enter is refused once there are 3 lines. A limit of 0 lets it
        // through.
        if (maxLines > 0 && std::max<qsizetype>(1, FText.size()) >= maxLines) {
            QApplication::beep();
            return;
        }
    }
    TypeKey(Event);
    if (!hasFocus() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::OtherFocusReason);
}

void TKVD2VCLPrecisionEdit::keyReleaseEvent(QKeyEvent* Event)
{
    QCoreApplication::sendEvent(FHideMemo, Event);
    Event->accept();
}

void TKVD2VCLPrecisionEdit::mousePressEvent(QMouseEvent* Event)
{
    Event->accept();
    // Set by a double-click and cleared by the release that follows it, so the chosen word is not
    // replaced by a bare caret.
    if (FDbClick)
        return;
    if (isEnabled() && !hasFocus()) {
        setFocus(Qt::MouseFocusReason);
        FMouseFocused = true;
    }
    // The other buttons leave the selection alone, so the context menu can act on it.
    if (Event->button() == Qt::LeftButton) {
        FSelecting = true;
        FSelLength = 0;
        SetSelStart(PositionAt(Event->position().toPoint()));
        // The fixed end of a drag. mouseMoveEvent measures from here, since FSelStart itself moves
        // when the drag goes left.
        FAnchor = FSelStart;
        UpdateMemo();
    }
}

void TKVD2VCLPrecisionEdit::mouseMoveEvent(QMouseEvent* Event)
{
    Event->accept();
    if (!FSelecting)
        return;
    const int p = PositionAt(Event->position().toPoint());
    // The start is kept as the lower end: with the anchor at 5, a pointer at 2 gives start 2 and
    // length 3, and one at 8 gives start 5 and length 3.
    if (p < FAnchor) {
        FSelStart = p;
        FSelLength = FAnchor - p;
    } else {
        FSelStart = FAnchor;
        FSelLength = p - FAnchor;
    }
    UpdateMemo();
    update();
}

void TKVD2VCLPrecisionEdit::mouseReleaseEvent(QMouseEvent* Event)
{
    Event->accept();
    if (Event->button() == Qt::LeftButton) {
        FSelecting = false;
        FDbClick = false;
    }
}

void TKVD2VCLPrecisionEdit::mouseDoubleClickEvent(QMouseEvent* Event)
{
    Event->accept();
    // The first click of the pair has already put the caret under the pointer, so FSelStart is the
    // place to look around.
    const auto [start, length] = WordAroundCaret(Text(), FSelStart);
    FSelStart = start;
    FSelLength = length;
    FDbClick = true;
    // Ends the drag, so that small movements before the release do not change the selected word.
    FSelecting = false;
    UpdateMemo();
    update();
}

void TKVD2VCLPrecisionEdit::contextMenuEvent(QContextMenuEvent* Event)
{
    Event->accept();
    // Brings the control up to date before its undo state is read below.
    UpdateMemo();
    FPopupMenu->Undo->setEnabled(FHideMemo->document()->isUndoAvailable());
    FPopupMenu->Delete->setEnabled(FSelLength > 0);
    FPopupMenu->Copy->setEnabled(FSelLength > 0);
    FPopupMenu->Cut->setEnabled(FSelLength > 0);
    FPopupMenu->SelectAll->setEnabled(!Text().isEmpty());
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    FPopupMenu->Paste->setEnabled(clip && clip->hasText());
    FPopupMenu->popup(Event->globalPos());
}

void TKVD2VCLPrecisionEdit::focusInEvent(QFocusEvent* Event)
{
    TKVD2VCLCustomEdit::focusInEvent(Event);
    // After a mouse click the press handler sets the caret itself. Otherwise the old place is kept
    // and checked against the text's present length.
    if (!FMouseFocused)
        SetSelStart(FSelStart);
    FCaretOn = true;
    FCaretTimer.start();
}

void TKVD2VCLPrecisionEdit::focusOutEvent(QFocusEvent* Event)
{
    TKVD2VCLCustomEdit::focusOutEvent(Event);
    // Without the focus the caret is not shown, so the timer's repaints would be of no use.
    FCaretTimer.stop();
    FCaretOn = false;
}

void TKVD2VCLPrecisionEdit::paintEvent(QPaintEvent* Event)
{
    // The base draws the background and the text with a painter that ends with the call; only then
    // can a second one be opened on the widget.
    TKVD2VCLCustomEdit::paintEvent(Event);
    if (!FTextElement)
        return;
    QPainter painter(this);
    const int lineH = CalcLineHeight();
    if (FSelLength > 0 && (!HideSelection || hasFocus())) {
        // one band per line of the selection, turned with the text, over the drawn characters
        const int angle = FTextElement->Angle() + RotateAngle();
        QColor band = palette().color(QPalette::Highlight);
        band.setAlpha(110);
        painter.setPen(Qt::NoPen);
        painter.setBrush(band);
        const int first = CalcTextLineFromTextPosition(FSelStart), last = CalcTextLineFromTextPosition(FSelStart + FSelLength);
        int lineStart = 0;
        for (int l = 0; l < FText.size(); ++l) {
            const int lineEnd = lineStart + int(FText[l].size());
            if (l >= first && l <= last) {
                const int a = std::max(FSelStart, lineStart), b = std::min(FSelStart + FSelLength, lineEnd);
                const QPoint p0 = CalcPointFromTextPosition(a), p1 = CalcPointFromTextPosition(b);
                TPoints band4{p0, p1, p1 + QPoint(0, lineH), p0 + QPoint(0, lineH)};
                // A full turn is 3600, so angles are in tenths of a degree. Multiples of it need
                // no rotation.
                if (angle % 3600 != 0)
                    RotatePoints(band4, p0, angle);
                QPolygon poly;
                for (const QPoint& q : LPToDP(band4))
                    poly << q;
                painter.drawPolygon(poly);
            }
            lineStart = lineEnd + 2;
        }
    }
    if (CaretShown()) {
        const QPoint top = CaretPixel();
        // Subtracting the converted origin leaves the height alone, without the page's offset on
        // the widget. At least 2 pixels are drawn, however small the page is shown.
        const int h = std::max(2, LPToDP(QPoint(0, CalcFontHeight())).y() - LPToDP(QPoint(0, 0)).y());
        painter.fillRect(QRect(top.x(), top.y(), 1, h), palette().color(QPalette::Text));
    }
}

// ---- the number editor ----------------------------------------------------------------------

TKVD2VCLFloatEdit::TKVD2VCLFloatEdit(QWidget* Parent) : TKVD2VCLPrecisionEdit(Parent) {}

void TKVD2VCLFloatEdit::SetText(const QString& V)
{
    if (V == Text())
        return;
    if (FStdEdit) {
        FText = V.split(QStringLiteral("\r\n"));
        return;
    }
    TKVD2VCLPrecisionEdit::SetText(V);
    CheckNumber();
}

void TKVD2VCLFloatEdit::CheckNumber()
{
    if (FStdEdit || IsPlainNumberText(Text()))
        return;
    // a formula or other text: the plain edit box takes over once this call is done
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Runs from the event loop, because CheckNumber is reached from inside the control's
            // own key and change handling. Several such calls may be waiting; SetStdEdit returns
            // at once for all but the first.
            UpdateMemo();
            SetStdEdit(true);
        },
        Qt::QueuedConnection);
}

void TKVD2VCLFloatEdit::MemoChange()
{
    // The base has to fill FText first, as CheckNumber judges Text().
    TKVD2VCLPrecisionEdit::MemoChange();
    CheckNumber();
}

void TKVD2VCLFloatEdit::SetStdEdit(bool V)
{
    if (V == FStdEdit)
        return;
    // Set before UpdateMemo below: that call can reach CheckNumber, which then sees the flag and
    // queues nothing more.
    FStdEdit = V;
    if (V) {
        // Read before the box is shown, so that the focus moves to it only if this editor had it.
        const bool focused = hasFocus();
        UpdateMemo();
        FHideMemo->setGeometry(rect());
        QPalette pal = FHideMemo->palette();
        pal.setColor(QPalette::Base, ColorEdit);
        FHideMemo->setPalette(pal);
        FHideMemo->setFrameShape(QFrame::Box);
        FHideMemo->setTabChangesFocus(true);
        if (FTextElement) {
            QFont f(FTextElement->FontName.isEmpty() ? font().family() : FTextElement->FontName);
            // Bit 1 is bold and bit 2 italic, so a value of 3 gives both.
            f.setBold(FTextElement->FontStyles & 1);
            f.setItalic(FTextElement->FontStyles & 2);
            // A height of 20 gives 14-pixel text; heights of 12 and below give the minimum of 6.
            f.setPixelSize(std::max(6, height() - 6));
            FHideMemo->setFont(f);
        }
        FHideMemo->setFocusPolicy(Qt::StrongFocus);
        FHideMemo->show();
        if (focused)
            FHideMemo->setFocus(Qt::OtherFocusReason);
    } else {
        FHideMemo->hide();
        FHideMemo->setFocusPolicy(Qt::NoFocus);
        FHideMemo->setGeometry(0, 0, 0, 0);
    }
}

bool TKVD2VCLFloatEdit::TypeKey(QKeyEvent* Event)
{
    // Only the first "=" is used up as the switch. Once the box is on, further ones are typed like
    // any other character.
    if (Event->text() == QLatin1String("=") && !FStdEdit) {
        // a formula starts: the plain edit box, the "=" not typed
        SetStdEdit(true);
        return true;
    }
    return TKVD2VCLPrecisionEdit::TypeKey(Event);
}

void TKVD2VCLFloatEdit::resizeEvent(QResizeEvent* Event)
{
    TKVD2VCLPrecisionEdit::resizeEvent(Event);
    // The box covers the whole editor, so it has to follow each change of size.
    if (FStdEdit)
        FHideMemo->setGeometry(rect());
}

// ---- the state editor -----------------------------------------------------------------------

TKVD2VCLCheckBoxEdit::TKVD2VCLCheckBoxEdit(QWidget* Parent) : TKVD2VCLCustomEdit(Parent)
{
    setContentsMargins(1, 1, 1, 1);
}

TKVD2VCLCheckBoxEdit::~TKVD2VCLCheckBoxEdit()
{
    // The references are dropped before the design whose page holds the same elements is deleted.
    FDrawElements.clear();
    FreePrivatePage();
}

// Returns the element's index, or -1 for null. Several elements may share one state; its line is
// then listed once.
int TKVD2VCLCheckBoxEdit::AddDrawElement(TKVD2Draw* E)
{
    if (!E)
        return -1;
    FDrawElements.emplace_back(E);
    const QString filter = E->FVisibleFilters && !E->FVisibleFilters->isEmpty() ? E->FVisibleFilters->first() : QString();
    const QString line = filter + QLatin1Char('=') + E->FilterName;
    if (!FStates.contains(line))
        FStates << line;
    // The page was built from the elements known so far. With it gone, the next Update builds one
    // that includes the new element.
    FreePrivatePage();
    return int(FDrawElements.size()) - 1;
}

void TKVD2VCLCheckBoxEdit::ClickState()
{
    if (!isEnabled() || FStates.isEmpty())
        return;
    int at = -1;
    for (int i = 0; i < FStates.size(); ++i)
        if (FStates[i].section(QLatin1Char('='), 0, 0) == FText)
            at = i;
    // Goes round: with three states, index 2 is followed by 0. A text that matches no state also
    // starts at 0. With a single state already set, SetText finds no change and nothing happens.
    const int next = at < 0 || at + 1 >= FStates.size() ? 0 : at + 1;
    SetText(FStates[next].section(QLatin1Char('='), 0, 0));
}

void TKVD2VCLCheckBoxEdit::SetText(const QString& V)
{
    if (V == FText)
        return;
    FText = V;
    Update();
    update();
    Change();
}

void TKVD2VCLCheckBoxEdit::Update()
{
    // The page is built on the first Update after an element was added, and reused after that.
    if (!GraphicsDefs()) {
        if (!MakePrivatePage(QString()))
            return;
        TKVD2PageDefinition* page = PageDefById(1);
        if (!page)
            return;
        TRect u;
        bool first = true;
        TPaintParams pp;
        for (const auto& d : FDrawElements) {
            const TRect r = d->GetRect(&pp, true);
            // The first rectangle is taken as it is, since a union with the empty starting one
            // could draw in the origin.
            u = first ? r : UnionRect(u, r);
            first = false;
        }
        for (auto& d : FDrawElements) {
            auto* copy = static_cast<TKVD2Draw*>(d->GetDuplicate(true));
            // From here on the list holds the copies, so the texts set below do not reach the
            // elements that were handed in.
            d = KRef<TKVD2Draw>(copy);
            copy->Include(bgs_NoTextChange);
            // All copies move by the same amount, which keeps their places relative to each other:
            // left edges at 10 and 30 become 0 and 20.
            copy->MovePosition(QPoint(-u.Left, -u.Top));
            page->AddElement(copy);
        }
    }
    for (auto& d : FDrawElements)
        d->SetText(FText);
    if (TKVD2PagePainter* p = PagePainter())
        p->Update();
}

void TKVD2VCLCheckBoxEdit::keyPressEvent(QKeyEvent* Event)
{
    if (KeyTakenElsewhere(Event, true))
        return;
    // A held key that gives no text steps once; a held character key keeps stepping.
    if (Event->isAutoRepeat() && Event->text().isEmpty())
        return;
    ClickState();
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void TKVD2VCLCheckBoxEdit::mousePressEvent(QMouseEvent* Event)
{
    Event->accept();
    if (!FDbClick && !hasFocus())
        setFocus(Qt::MouseFocusReason);
}

void TKVD2VCLCheckBoxEdit::mouseReleaseEvent(QMouseEvent* Event)
{
    Event->accept();
    if (FDbClick) {
        FDbClick = false;
        return;
    }
    // The step comes on release and only inside the editor, so dragging out before letting go
    // cancels the click.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        ClickState();
}

void TKVD2VCLCheckBoxEdit::mouseDoubleClickEvent(QMouseEvent* Event)
{
    Event->accept();
    // the second click of a double-click steps once more, as a click does
    ClickState();
    // Makes the coming release do nothing. A double-click thus steps twice: on the first release
    // and here.
    FDbClick = true;
}

}  // namespace formqel
