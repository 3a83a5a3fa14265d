/*
 * Shows the sub-fields linked to one master field in a draggable frame, with an edit or check box
 * for each, optional labels and small toolbars. AutoFieldOrder fixes the sequence, build makes or
 * reuses the controls and records them in m_addList, and relayout sizes the frame and stacks the
 * controls in the order of that list. AfterCreate starts this; Update and UpdateFieldToolbar
 * repeat it. The flags m_inUpdate, m_inResize and m_noRebuild keep these steps from re-entering
 * each other. An input control's object name, S_ plus the field's symbol, leads back from the
 * widget to its field.
 */
#include "pages/fieldframes/AutoField.h"
#include "pages/editing/CalcMark.h"

#include "base/ScopeExit.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/FieldToolbar.h"
#include "pages/editing/FormulEditor.h"
#include "pages/fieldframes/FieldFrames.h"
#include "pages/view/FormulPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

// ---- the order ---------------------------------------------------------------------------------

std::vector<TAutoFieldEntry> AutoFieldOrder(TFormulData* Data, TFormulField* Master)
{
    // Sub-fields reached by stepping from neighbour to neighbour come first, marked as tab stops;
    // the other linked fields follow in link order, marked false. Without a document or a master
    // the result is empty.
    std::vector<TAutoFieldEntry> order;
    if (!Data || !Master)
        return order;
    const auto next = [&](const TFormulField* F) {
        return Data->FindNextField(F->Symbol(), F->SubSymbol(), true, true, nullptr, false);
    };
    const auto prev = [&](const TFormulField* F) {
        return Data->FindPrevField(F->Symbol(), F->SubSymbol(), true, true, nullptr, false);
    };
    const auto member = [&](const TFormulField* F) { return F && (F == Master || F->LinkField() == Master); };
    // The master counts as a neighbour while a start is sought, but it is no sub-field, so the
    // walk below does not step onto it.
    const auto sub = [&](const TFormulField* F) { return F && F->LinkField() == Master; };
    const auto taken = [&](const TFormulField* F) {
        return std::any_of(order.begin(), order.end(), [&](const TAutoFieldEntry& E) { return E.Field == F; });
    };
    // Looks for the first linked field that has the master or another of its sub-fields next to
    // it. If there is none, order stays empty, the walk ends at its first test and every linked
    // field is marked false.
    TFormulField* start = nullptr;
    for (int i = 0; i < Master->LinkedCount(); ++i) {
        TFormulField* e = Master->GetLinked(i);
        start = e;
        TFormulField* n = next(e);
        if (!member(n))
            n = prev(e);
        if (member(n)) {
            order.push_back({e, true});
            break;
        }
    }
    // Guards the subtraction: size() is unsigned, and 0 minus 1 would wrap to a huge index.
    size_t lastAppended = order.empty() ? 0 : order.size() - 1;
    // Steps forward where it can, else backward. With neighbours A, B, C and C linked first, order
    // grows from C to B, C and then to A, B, C, each earlier field being inserted at position 0.
    // Each turn adds a field not yet in the list, so the walk comes to an end.
    for (TFormulField* current = start; current;) {
        if (TFormulField* n = next(current); sub(n) && !taken(n)) {
            order.push_back({n, true});
            lastAppended = order.size() - 1;
            current = n;
        } else if (TFormulField* p = prev(current); sub(p) && !taken(p)) {
            order.insert(order.begin() + std::ptrdiff_t(std::min(lastAppended, order.size())), {p, true});
            current = p;
        } else {
            break;
        }
    }
    for (int i = 0; i < Master->LinkedCount(); ++i)
        if (!taken(Master->GetLinked(i)))
            order.push_back({Master->GetLinked(i), false});
    return order;
}

// ---- the list of generated controls ------------------------------------------------------------

int TAddList::Add(QWidget* Control, TFormulField* Field, int Index, const QString& Kind)
{
    // A field has at most one control of a kind. For a known pair the given Control is not stored,
    // so a caller should look with FindControl before it creates one.
    if (const int i = IndexOf(Field, Kind); i >= 0)
        return i;
    const TRAddList item{Control, Field, Kind};
    // An index outside the list appends, which also covers the position right after the last
    // entry.
    if (Index < 0 || Index >= Count()) {
        m_items.push_back(item);
        return Count() - 1;
    }
    m_items.insert(m_items.begin() + Index, item);
    return Index;
}

QWidget* TAddList::FindControl(const TFormulField* Field, const QString& Kind) const
{
    const int i = IndexOf(Field, Kind);
    return i < 0 ? nullptr : m_items[size_t(i)].Control;
}

int TAddList::IndexOf(const TFormulField* Field, const QString& Kind) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Field == Field && m_items[i].Kind == Kind)
            return int(i);
    return -1;
}

int TAddList::IndexOfControl(const QWidget* Control) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Control == Control)
            return int(i);
    return -1;
}

void TAddList::Remove(const QWidget* Control)
{
    // Drops the entry only; the widget lives on and is the caller's to delete.
    std::erase_if(m_items, [&](const TRAddList& E) { return E.Control == Control; });
}

// ---- the frame ---------------------------------------------------------------------------------

namespace {

const QColor Maroon(0x80, 0, 0);
constexpr int BorderWidth = 3;

} // namespace

TFrame_AutoField::TFrame_AutoField(QWidget* Parent) : TFrame_FormulField(Parent)
{
    resize(317, 240);
    m_borderWidth = 0;
    b_Close->hide();
    P_Background = new QFrame(this);
    P_Background->setObjectName(QStringLiteral("P_Background"));
    P_Background->setAutoFillBackground(true);
    QPalette bg = P_Background->palette();
    bg.setColor(QPalette::Window, Maroon);
    P_Background->setPalette(bg);
    // This filter and the one on the caption let eventFilter turn a press on them into a drag of
    // the frame.
    P_Background->installEventFilter(this);
    l_Caption = new QLabel(P_Background);
    l_Caption->setObjectName(QStringLiteral("l_Caption"));
    l_Caption->setWordWrap(true);
    QPalette cp = l_Caption->palette();
    cp.setColor(QPalette::WindowText, Qt::white);
    l_Caption->setPalette(cp);
    QFont cf(QStringLiteral("Arial"));
    cf.setPixelSize(11);
    cf.setBold(true);
    l_Caption->setFont(cf);
    // The 18 pixels on the right keep the text clear of the 15 pixel button until captionHeight
    // sets the margin from the button's size hint.
    l_Caption->setContentsMargins(3, 2, 18, 2);
    l_Caption->installEventFilter(this);
    b_Close2 = new QToolButton(P_Background);
    b_Close2->setObjectName(QStringLiteral("b_Close2"));
    b_Close2->setText(QStringLiteral("X"));
    b_Close2->setFocusPolicy(Qt::NoFocus);
    b_Close2->resize(15, 14);
    connect(b_Close2, &QToolButton::clicked, this, [this] { PostFieldFrame(1); });
    b_Next = new QToolButton(P_Background);
    b_Next->setObjectName(QStringLiteral("b_Next"));
    b_Next->setText(QStringLiteral("Dalej >"));
    b_Next->setFocusPolicy(Qt::NoFocus);
    QFont nf(QStringLiteral("Arial"));
    nf.setPixelSize(13);
    b_Next->setFont(nf);
    b_Next->resize(51, 19);
    connect(b_Next, &QToolButton::clicked, this, [this] { b_NextClick(); });
}

TFrame_AutoField::~TFrame_AutoField()
{
    // the generated controls go with the frame; their filters first
    for (QWidget* w : findChildren<QWidget*>())
        w->removeEventFilter(this);
}

void TFrame_AutoField::AfterCreate()
{
    m_document = Field() ? Field()->Document() : nullptr;
    if (!m_document)
        return;
    l_Caption->setText(QStringLiteral("Podpola do poz.") + Field()->GetExtKey());
    // Makes and arranges the controls, so that they exist when LoadValues runs; Update then lays
    // everything out again.
    UpdateFieldToolbar();
    layoutChrome();
    LoadValues();
    Update();
}

QFont TFrame_AutoField::editFont() const
{
    QFont f(QStringLiteral("Arial"));
    // the field's height on the page as drawn now: after a zoom the rectangle the frame was
    // placed under is the old one
    int h = FieldRect().height();
    if (TFormulEditor* editor = Manager() ? Manager()->Editor() : nullptr; editor && editor->Panel() && editor->Field()) {
        QRect r;
        // The drawn rectangle counts only if the element is found and has a height; otherwise the
        // height from FieldRect stays.
        if (editor->Panel()->ElementRectOf(editor->Field()->Element(), r) && r.height() > 0)
            h = r.height();
    }
    // Three quarters of the height by integer division: 20 gives 15, 18 gives 14, and 1 stays 1.
    if (h > 0)
        f.setPixelSize(std::max(1, h - h / 4));
    else
        f.setPixelSize(std::max(1, int(font().pixelSize() * 1.3)));
    return f;
}

int TFrame_AutoField::editWidth(const QWidget* Edit) const
{
    // The edit must have its final height before this is asked. A field 30 wide with an edit 22
    // high gives 88, so a narrow field still gets a box one can type in.
    return std::max(FieldRect().width(), 4 * Edit->height());
}

void TFrame_AutoField::build()
{
    if (m_noRebuild || !m_document || !Field())
        return;
    // Gives the keyboard back when the build ends, should creating or deleting controls have moved
    // it. The QPointer turns null if the widget was deleted meanwhile.
    const Finally refocus{[focused = QPointer<QWidget>(QApplication::focusWidget())] {
        if (focused && QApplication::focusWidget() != focused)
            focused->setFocus(Qt::OtherFocusReason);
    }};
    if (!m_scrollBox) {
        m_scrollBox = new QScrollArea(P_Background);
        m_scrollBox->setObjectName(QStringLiteral("FScrollBox"));
        m_scrollBox->setFrameShape(QFrame::NoFrame);
        // arrange sets the size of the inner panel itself, so the scroll area must not change it.
        m_scrollBox->setWidgetResizable(false);
        m_scrollBox->setFocusPolicy(Qt::NoFocus);
        QPalette p = m_scrollBox->palette();
        p.setColor(QPalette::Window, Qt::white);
        m_scrollBox->setPalette(p);
        m_scrollBox->viewport()->setAutoFillBackground(true);
        m_scrollBox->viewport()->setPalette(p);
        m_scrollBox->viewport()->installEventFilter(this);
        m_innerPanel = new QWidget;
        m_innerPanel->setObjectName(QStringLiteral("FInnerPanel"));
        m_innerPanel->setAutoFillBackground(true);
        m_innerPanel->setPalette(p);
        m_innerPanel->installEventFilter(this);
        m_scrollBox->setWidget(m_innerPanel);
        b_Next->setParent(m_innerPanel);
        // setParent hides a widget, so the button has to be shown again.
        b_Next->show();
    }
    const std::vector<TAutoFieldEntry> order = AutoFieldOrder(m_document, Field());
    int y = 10;
    for (const TAutoFieldEntry& entry : order) {
        TFormulField* f = entry.Field;
        if (!f->SubLabel().isEmpty()) {
            // The kind text decides what a stored widget is cast to, here and in arrange, so each
            // text must go with one widget class.
            auto* label = static_cast<QLabel*>(m_addList.FindControl(f, QStringLiteral("TLabel")));
            if (!label) {
                label = new QLabel(m_innerPanel);
                // The label enters the list before its control because arrange stacks the widgets
                // in list order, whatever places are given here.
                m_addList.Add(label, f, -1, QStringLiteral("TLabel"));
            }
            QString text = f->SubLabel();
            // The character 0xFF in a sub-label becomes a line break.
            text.replace(QChar(0xFF), QLatin1Char('\n'));
            label->setText(text);
            label->adjustSize();
            label->move(10, y);
            label->show();
            y += label->height() + 3;
        }
        const bool check = f->DataType() == fdt_CheckBox;
        const QString kind = check ? QStringLiteral("TCheckBox") : QStringLiteral("TEdit");
        QWidget* control = m_addList.FindControl(f, kind);
        if (!control) {
            if (check) {
                control = new QCheckBox(m_innerPanel);
            } else {
                auto* edit = new QLineEdit(m_innerPanel);
                edit->setFont(editFont());
                edit->setFrame(true);
                edit->adjustSize();
                control = edit;
            }
            m_addList.Add(control, f, -1, kind);
            // Bound once, on creation; a control reused by a later build is not bound again.
            BindControl(control);
        }
        control->move(10, y);
        if (!check)
            control->resize(editWidth(control), control->height());
        // fieldOfControl and SetFocusToField rely on this name: symbol 12 gives S_12.
        control->setObjectName(QStringLiteral("S_") + f->Symbol());
        control->show();
        y += control->height() + 5;
        // A click still gives the control the keyboard, but Tab passes it by.
        if (!entry.InTab)
            control->setFocusPolicy(Qt::ClickFocus);
        // Without a manager there are no buttons, and a toolbar left from an earlier build is
        // removed.
        const TToolbarButtons buttons = Manager() ? Manager()->GetToolbarButtons(f) : 0;
        auto* toolbar = static_cast<TFrame_FieldToolbar*>(m_addList.FindControl(f, QStringLiteral("TFrame_FieldToolbar")));
        if (buttons) {
            if (!toolbar) {
                toolbar = new TFrame_FieldToolbar(m_innerPanel);
                // Goes straight after its control even when entries of other fields follow, since
                // arrange stacks by list position and looks at the next entry for a toolbar.
                m_addList.Add(toolbar, f, m_addList.IndexOfControl(control) + 1, QStringLiteral("TFrame_FieldToolbar"));
            }
            toolbar->SetAssociatedControl(control);
            toolbar->setObjectName(QStringLiteral("T") + f->Symbol());
            toolbar->SetButtons(buttons);
            toolbar->move(control->x(), y);
            toolbar->OnButtonClick = [this](TFrame_FieldToolbar* T, int Button) { SubToolbarClick(T, Button); };
            toolbar->SetAssociatedField(f);
            toolbar->show();
            y += toolbar->height() + 1;
        } else if (toolbar) {
            // Taken out of the list before the delete, as m_addList holds a bare pointer.
            m_addList.Remove(toolbar);
            delete toolbar;
        }
    }
}

void TFrame_AutoField::arrange()
{
    if (!m_innerPanel || m_addList.Count() == 0)
        return;
    // The first control keeps its height on the panel and the others are stacked below it; x, the
    // leftmost edge, serves only to place b_Next.
    int y = m_addList.At(0).Control->y();
    int x = m_addList.At(0).Control->x();
    for (int i = 0; i < m_addList.Count(); ++i)
        x = std::min(x, m_addList.At(i).Control->x());
    int maxY = y;
    const int clientWidth = m_scrollBox->viewport()->width() - 2 * BorderWidth;
    for (int i = 0; i < m_addList.Count(); ++i) {
        const TAddList::TRAddList& e = m_addList.At(i);
        QWidget* c = e.Control;
        c->move(c->x(), y);
        if (e.Kind == QLatin1String("TLabel")) {
            // a label wider than the frame folds into lines within it, from where it starts
            auto* label = static_cast<QLabel*>(c);
            // With a viewport 206 wide, clientWidth is 200 and a label at x 10 has a room of 190:
            // a label 260 wide is folded to 190. Where 20 pixels or less remain, it is left
            // unfolded.
            const int room = clientWidth - label->x();
            if (label->width() > room && room > 20) {
                label->setWordWrap(true);
                label->resize(room, label->heightForWidth(room));
            }
            y += label->height() + 3;
        } else if (e.Kind == QLatin1String("TFrame_FieldToolbar")) {
            y += c->height() + 5;
        } else {
            if (e.Kind == QLatin1String("TEdit")) {
                // as high as its text in the page's font of the moment, then as wide as the rule says
                c->setFont(editFont());
                // Height before width, since editWidth multiplies the height just set.
                c->resize(c->width(), std::max(c->sizeHint().height(), c->minimumSizeHint().height()));
                c->resize(editWidth(c), c->height());
            } else {
                c->resize(c->sizeHint());
            }
            const bool toolbarNext = i + 1 < m_addList.Count() &&
                                     m_addList.At(i + 1).Kind == QLatin1String("TFrame_FieldToolbar");
            // One pixel before the control's own toolbar or after the last entry, five before the
            // next field.
            y += c->height() + ((toolbarNext || i + 1 == m_addList.Count()) ? 1 : 5);
        }
        maxY = std::max(maxY, y);
    }
    b_Next->resize(b_Next->sizeHint());
    b_Next->move(x, maxY + 3);
    int w = 0, h = 0;
    // Unlike isVisible, isHidden does not depend on the parents, so the children count even while
    // the frame itself is not on screen yet.
    for (QObject* o : m_innerPanel->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && !c->isHidden()) {
            // right() is x plus width minus 1: x 10 and width 100 give 109, and the added 1 makes
            // it 110.
            w = std::max(w, c->geometry().right() + 1);
            h = std::max(h, c->geometry().bottom() + 1);
        }
    m_innerPanel->resize(w + 1, h + 1);
}

void TFrame_AutoField::fit()
{
    if (!m_scrollBox)
        return;
    int w = 0, h = 0;
    const auto take = [&](const QWidget* c) {
        w = std::max(w, 2 * BorderWidth + c->x() + c->width());
        h = std::max(h, c->y() + c->height() + 10);
    };
    for (int i = 0; i < m_addList.Count(); ++i)
        take(m_addList.At(i).Control);
    take(b_Next);
    if (const QSize room = Room(); room.isValid()) {
        // what does not fit the room scrolls inside the frame, with room for the scroll bar
        const int cw = std::max(room.width() - 2 * BorderWidth, 150);
        // Take a room of 400 by 300, a caption of 18 and contents of 450 by 280. cw is 394, so w
        // becomes 394 and h 310; ch is 266, so h becomes 266 while w stays at its limit. The frame
        // ends at 400 by 300, exactly the room.
        if (w > cw) {
            w = cw;
            h += 30;
        }
        const int ch = std::max(room.height() - captionHeight(w) - 2 * BorderWidth - 10, 150);
        if (h > ch) {
            h = ch;
            w = std::min(w + 30, cw);
        }
    }
    // Measured at the final w, which layoutChrome gets back as its inner width, so both fold the
    // caption alike. The this-> is needed because the local has the method's name.
    const int captionHeight = this->captionHeight(w);
    resize(w + 2 * BorderWidth, h + captionHeight + 2 * BorderWidth + 10);
    layoutChrome();
}

int TFrame_AutoField::captionHeight(int Width)
{
    // the caption folds before the close button, whatever the size of either, and is as high
    // as the button at least
    b_Close2->resize(b_Close2->sizeHint());
    // Measuring changes the button's size and the label's margins too, because the folded height
    // depends on them.
    l_Caption->setContentsMargins(3, 2, b_Close2->width() + 4, 2);
    const int folded = l_Caption->heightForWidth(Width);
    return std::max(folded > 0 ? folded : l_Caption->sizeHint().height(), b_Close2->height() + 2);
}

void TFrame_AutoField::layoutChrome()
{
    // The background fills the whole frame; the edge that the caption and the scroll area leave
    // free shows as a maroon border 3 pixels wide.
    P_Background->setGeometry(rect());
    const int inner = std::max(1, width() - 2 * BorderWidth);
    const int ch = captionHeight(inner);
    l_Caption->setGeometry(BorderWidth, BorderWidth, inner, ch);
    b_Close2->move(width() - BorderWidth - b_Close2->width() - 1, BorderWidth + 1);
    b_Close2->raise();
    if (m_scrollBox)
        m_scrollBox->setGeometry(BorderWidth, BorderWidth + ch, inner, std::max(1, height() - 2 * BorderWidth - ch));
}

void TFrame_AutoField::FitToText()
{
    // the layout measures every text itself
    if (!m_inResize)
        Update();
}

void TFrame_AutoField::resizeEvent(QResizeEvent* Event)
{
    TFrame_FormulField::resizeEvent(Event);
    // A resize made by relayout itself stops here, otherwise the two would keep calling each
    // other.
    if (!m_inResize)
        relayout(true);
}

void TFrame_AutoField::relayout(bool Place)
{
    // Stays set until UpdateEditorBounds has returned, so a change of size made there does not
    // start another layout.
    m_inResize = true;
    const QSize before = size();
    for (int i = 0; i < m_addList.Count(); ++i)
        if (m_addList.At(i).Kind == QLatin1String("TLabel")) {
            auto* label = static_cast<QLabel*>(m_addList.At(i).Control);
            // Undoes earlier folding so that fit sees the label's natural width; otherwise a label
            // would keep its old lines when there is more room.
            label->setWordWrap(false);
            label->adjustSize();
        }
    // The first pass gives the scroll area its width, arrange folds the labels to that width, and
    // the second pass takes in the heights that result.
    fit();
    arrange();
    fit();
    if (m_scrollBox) {
        // room for the scroll bars only while there is something to scroll
        const bool v = m_innerPanel->height() > m_scrollBox->height();
        const bool hz = m_innerPanel->width() > m_scrollBox->width();
        m_scrollBox->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        m_scrollBox->setHorizontalScrollBarPolicy(hz ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
    layoutChrome();
    // a frame that changed its size goes under its field again, inside its page; one dragged
    // elsewhere stays there while its size holds
    if (Manager() && (Place || size() != before))
        Manager()->UpdateEditorBounds();
    m_inResize = false;
}

void TFrame_AutoField::Update()
{
    if (m_inUpdate)
        return;
    m_inUpdate = true;
    // Put back as found, so that a caller who had switched painting off keeps it off.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    build();
    // Calling the handler directly with equal sizes forces a layout even though nothing was
    // resized.
    QResizeEvent e(size(), size());
    resizeEvent(&e);
    setUpdatesEnabled(updates);
    m_inUpdate = false;
    // QWidget's request for a repaint, not a call of this method again.
    update();
}

TFormulField* TFrame_AutoField::fieldOfControl(const QWidget* Control) const
{
    if (!Control || !m_document)
        return nullptr;
    const QString name = Control->objectName();
    // Toolbars are named with a leading T and labels get no name, so neither is taken for an input
    // control.
    if (!name.startsWith(QLatin1String("S_")))
        return nullptr;
    return m_document->FindField(name.mid(2), QString());
}

TFormulField* TFrame_AutoField::GetActiveField()
{
    QWidget* focus = QApplication::focusWidget();
    // Focus outside the frame gives null, and so does focus on a widget whose name does not lead
    // to a field.
    return focus && isAncestorOf(focus) ? fieldOfControl(focus) : nullptr;
}

bool TFrame_AutoField::ExecHelp()
{
    TFormulField* f = GetActiveField();
    if (!f)
        return false;
    return ShowFrameFieldHelp(this, f);
}

void TFrame_AutoField::SubToolbarClick(TFrame_FieldToolbar* Toolbar, int Button)
{
    if (!Manager() || !Manager()->Editor() || !Toolbar)
        return;
    TFormulField* f = Toolbar->AssociatedField();
    // A toolbar without a field falls back on the name of the control it belongs to.
    if (!f)
        f = fieldOfControl(Toolbar->AssociatedControl());
    Manager()->ExecToolbarButton(Toolbar, Button, f);
}

void TFrame_AutoField::UpdateFieldToolbar()
{
    // (a frame resized while its layout is fitted keeps the places the layout gives)
    if (m_inResize)
        return;
    build();
    // a rebuilt layout is arranged again (its labels fold, "Dalej >" goes under them) where
    // the frame stands: a drag calls here too
    if (!m_inUpdate && !m_inResize && !m_noRebuild)
        relayout(false);
}

void TFrame_AutoField::UpdatePosition()
{
    TFormulEditor* editor = Manager() ? Manager()->Editor() : nullptr;
    // Without an editor, or with empty bounds, the frame stays where it is.
    if (editor && !editor->Bounds().isEmpty())
        PlaceUnder(editor->Bounds());
}

void TFrame_AutoField::EditEnter(QWidget* Control)
{
    // While the base class handles the entry, build returns at once, so no control is created and
    // no toolbar deleted under the control being entered.
    const auto noRebuild = RaiseFlag(m_noRebuild);
    TFrame_FormulField::EditEnter(Control);
}

void TFrame_AutoField::SetFocusToField()
{
    QWidget* focus = QApplication::focusWidget();
    // The keyboard is left alone if a widget of the list already has it.
    if (focus && m_addList.IndexOfControl(focus) >= 0)
        return;
    TFormulField* f = GetEditedField();
    // Prefers the first linked field that the calculation does not fill; if it fills them all, f
    // remains the edited field.
    if (f && f->LinkedCount() > 0)
        for (int i = 0; i < f->LinkedCount(); ++i)
            if (!SetByCalculation(f->GetLinked(i))) {
                f = f->GetLinked(i);
                break;
            }
    if (!f)
        return;
    if (auto* w = findChild<QWidget*>(QStringLiteral("S_") + f->Symbol()); w && w->isEnabled())
        w->setFocus(Qt::OtherFocusReason);
}

void TFrame_AutoField::b_NextClick()
{
    if (!m_innerPanel)
        return;
    // the last control that takes the keyboard, then a Tab from it leaves the frame: a
    // sub-field the calculation fills has no tab stop but is the last all the same (the
    // click on the button left the keyboard on the page, where a Tab would stay)
    QWidget* last = nullptr;
    for (int i = 0; i < m_addList.Count(); ++i) {
        QWidget* c = m_addList.At(i).Control;
        // StrongFocus contains the ClickFocus bit, so controls with a tab stop pass this test
        // along with those that build set to ClickFocus.
        if (c->isEnabled() && c->isVisible() && (c->focusPolicy() & Qt::ClickFocus))
            last = c;
    }
    if (last)
        last->setFocus(Qt::OtherFocusReason);
    GoNext();
}

void TFrame_AutoField::FieldFrameCommand(int Code)
{
    TFrame_FormulField::FieldFrameCommand(Code);
}

bool TFrame_AutoField::eventFilter(QObject* Watched, QEvent* Event)
{
    // the background, the caption and the empty area drag the frame
    if (Watched == P_Background || Watched == l_Caption || (m_scrollBox && Watched == m_scrollBox->viewport()) ||
        Watched == m_innerPanel) {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
            // Global coordinates, because the frame moves under the mouse and local ones would
            // shift with it. Returning false lets the widget have the event as well.
            if (auto* m = static_cast<QMouseEvent*>(Event); m->button() == Qt::LeftButton)
                StartDrag(m->globalPosition().toPoint());
            return false;
        case QEvent::MouseMove: DragTo(static_cast<QMouseEvent*>(Event)->globalPosition().toPoint()); return false;
        case QEvent::MouseButtonRelease: EndDrag(); return false;
        default: return false;
        }
    }
    return TFrame_FormulField::eventFilter(Watched, Event);
}
