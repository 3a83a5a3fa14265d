/*
 * Builds a sheet of amounts on two tabs and ties every amount edit to a sub-field. The array index
 * is the shared key: entry i is typed in AmountEdits[i], its deductible part shows in
 * DeductEdits[i], and its field is m_base + i. The first LoadValues fixes m_position and m_base,
 * on which the later methods rely. StoreValues writes the modified edits, and RecalcTotal sums the
 * fields through the Rehab rules into the total field. A message handler added in BeforeCreate
 * carries Tab from December to the second tab.
 */
#include "pages/fieldframes/RehabilitacyjneField.h"

#include "base/gui/WindowRoutines.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/FormulEditor.h"
#include "pages/fieldframes/FieldFrames.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Indexed from 0 for January. These are narrow strings with Polish letters, so the constructor
// reads them through QString::fromUtf8.
const char* const MonthLabels[12] = {"1.Styczeń:", "2.Luty:", "3.Marzec:", "4.Kwiecień:", "5.Maj:", "6.Czerwiec:",
                                     "7.Lipiec:", "8.Sierpień:", "9.Wrzesień:", "10.Październik:", "11.Listopad:",
                                     "12.Grudzień:"};

// An amount edit of the sheet; the deductible parts are read-only and out of the tab chain.
QLineEdit* makeEdit(QWidget* Parent, const QString& Name, int X, int Y, int W, bool ReadOnly)
{
    // The pointer qPrintable gives is valid only until this statement ends.
    QLineEdit* e = FrameEdit(Parent, qPrintable(Name), X, Y, W);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (ReadOnly) {
        e->setReadOnly(true);
        // Neither Tab nor a mouse click can bring the focus here, so GetActiveField has no need to
        // look at these edits.
        e->setFocusPolicy(Qt::NoFocus);
        SetControlColor(e, FrameColors::Silver);
    }
    return e;
}

} // namespace

TFrame_RehabilitacyjneField_2012::TFrame_RehabilitacyjneField_2012(QWidget* Parent) : TFrame_FormulField(Parent)
{
    resize(748, 466);
    m_borderColor = QColor(0xC0, 0xDC, 0xC0);
    Panel2 = new QLabel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(6, 6, 720, 24);
    Panel2->setAutoFillBackground(true);
    QPalette green = Panel2->palette();
    green.setColor(QPalette::Window, QColor(0xC0, 0xDC, 0xC0));
    Panel2->setPalette(green);
    QFont bold = Panel2->font();
    bold.setBold(true);
    Panel2->setFont(bold);
    Panel2->setContentsMargins(6, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(6, 36, 736, 380);
    PageControl1->setFocusPolicy(Qt::NoFocus);
    // The sheets are made without a parent; addTab hands them to the tab control, which then owns
    // them.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Leki"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Inne"));

    // medicines: two columns of six months
    FrameLabel(TabSheet1, "", QStringLiteral("Dolny limit odliczeń w miesiącu:"), 12, 12);
    e_LekiLim = makeEdit(TabSheet1, QStringLiteral("e_LekiLim"), 230, 10, 90, true);
    for (int col = 0; col < 2; ++col) {
        const int x = 12 + col * 360;
        FrameLabel(TabSheet1, "", QStringLiteral("Kwota wydana\nna leki:"), x + 120, 46);
        FrameLabel(TabSheet1, "", QStringLiteral("Kwota\ndo odliczenia:"), x + 230, 46);
        for (int row = 0; row < 6; ++row) {
            // Entries run down the first column and then the second: column 1, row 2 gives entry
            // 8, September, with its label at x 372, its edits at y 154 and the names e_kw9 and
            // e_9.
            const int i = col * 6 + row;
            const int y = 86 + row * 34;
            FrameLabel(TabSheet1, "", QString::fromUtf8(MonthLabels[i]), x, y + 3);
            AmountEdits[size_t(i)] = makeEdit(TabSheet1, QStringLiteral("e_kw%1").arg(i + 1), x + 120, y, 100, false);
            DeductEdits[size_t(i)] = makeEdit(TabSheet1, QStringLiteral("e_%1").arg(i + 1), x + 230, y, 100, true);
        }
    }
    auto* help1 = FrameButton(TabSheet1, "b_help1", QStringLiteral("?"), 12, 310, 22);
    b_Dalej = FrameButton(TabSheet1, "b_Dalej", QStringLiteral("Dalej >"), 620, 310, 80);

    // the other expenses
    auto* limited = new QGroupBox(QStringLiteral(" Odliczenia limitowane:"), TabSheet2);
    limited->setGeometry(8, 6, 716, 130);
    FrameLabel(limited, "", QStringLiteral("Kwota wydana:"), 430, 20);
    FrameLabel(limited, "", QStringLiteral("Do odliczenia:"), 560, 20);
    for (int k = 0; k < 3; ++k) {
        // Entry 12 is left out here and is made below. Object names count from 1, so k = 2 gives
        // entry 15 with the names e_kw16 and e_16.
        const int i = 13 + k;
        const int y = 42 + k * 28;
        auto* l = FrameLabel(limited, "", Rehab::EntryKind(i), 10, y + 3);
        l->setWordWrap(true);
        l->setGeometry(10, y - 2, 410, 28);
        AmountEdits[size_t(i)] = makeEdit(limited, QStringLiteral("e_kw%1").arg(i + 1), 430, y, 110, false);
        DeductEdits[size_t(i)] = makeEdit(limited, QStringLiteral("e_%1").arg(i + 1), 560, y, 110, true);
    }
    auto* unlimited = new QGroupBox(QStringLiteral(" Odliczenia nielimitowane:"), TabSheet2);
    unlimited->setGeometry(8, 142, 716, 110);
    auto* list = FrameLabel(unlimited, "", Rehab::EntryKind(Rehab::Other), 10, 24);
    list->setWordWrap(true);
    list->setGeometry(10, 22, 690, 40);
    FrameLabel(unlimited, "", QStringLiteral("Kwota wydana do odliczenia:"), 250, 74);
    // This entry has no edit for a deductible part, so DeductEdits[12] stays null and LoadValues
    // has to test for it. It stands below entries 13 to 15, so on this tab the index order is not
    // the order on the screen.
    AmountEdits[12] = makeEdit(unlimited, QStringLiteral("e_kw13"), 430, 72, 110, false);
    auto* dependants = new QGroupBox(QStringLiteral(" Odliczenia osób, na których utrzymaniu są osoby niepełnosprawne"),
                                     TabSheet2);
    dependants->setGeometry(8, 258, 716, 50);
    auto* note = FrameLabel(dependants, "",
                           QStringLiteral("Wydatki na rzecz osoby niepełnosprawnej na utrzymaniu podatnika wpisuje się "
                                          "w tych samych rubrykach."),
                           10, 22);
    note->setWordWrap(true);
    note->setGeometry(10, 20, 690, 24);
    auto* help2 = FrameButton(TabSheet2, "b_help2", QStringLiteral("?"), 12, 316, 22);
    auto* help3 = FrameButton(TabSheet2, "b_help3", QStringLiteral("?"), 40, 316, 22);
    auto* help4 = FrameButton(TabSheet2, "b_help4", QStringLiteral("?"), 68, 316, 22);
    SpeedButton4 = FrameButton(TabSheet2, "SpeedButton4", QStringLiteral("Dalej >"), 620, 316, 80);

    // the totals
    FrameLabel(this, "", QStringLiteral(" Razem:"), 12, 428);
    e_Razem = makeEdit(this, QStringLiteral("e_Razem"), 80, 426, 120, true);
    FrameLabel(this, "", QStringLiteral(".. do odliczenia:"), 230, 428);
    e_RazemMax = makeEdit(this, QStringLiteral("e_RazemMax"), 340, 426, 120, true);

    for (QToolButton* h : {help1, help2, help3, help4})
        connect(h, &QToolButton::clicked, this, [this] { ExecHelp(); });
    connect(b_Dalej, &QToolButton::clicked, this, [this] { b_DalejClick(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    // Links January to December one after another, so Tab goes down the first column and on to the
    // top of the second.
    for (int i = 1; i < 12; ++i)
        setTabOrder(AmountEdits[size_t(i - 1)], AmountEdits[size_t(i)]);
}

TFrame_RehabilitacyjneField_2012::~TFrame_RehabilitacyjneField_2012()
{
    // The handler captures this, so it must be gone before the frame is. This call is also reached
    // when b_DalejClick has removed the handler already.
    RemoveAppMessageHandler(&m_hookOwner);
}

void TFrame_RehabilitacyjneField_2012::BeforeCreate()
{
    m_decemberHook = true;
    // Tab from December goes on to the second tab. The hook is offered the key before the
    // frame's own Tab walk: taken here, the Tab is no walk out of the frame, and the focus the
    // switch of the tabs takes off December for a moment is not read as the Tab leaving it.
    AddAppMessageHandler(&m_hookOwner, {QEvent::KeyPress}, [this](QObject* Receiver, QEvent* Event, bool& Handled) {
        // The handler is offered keys meant for other widgets too. Returning with Handled
        // untouched lets them go their usual way.
        if (Event->type() != QEvent::KeyPress || Receiver != AmountEdits[11] || !AmountEdits[11]->hasFocus())
            return;
        auto* key = static_cast<QKeyEvent*>(Event);
        // Only a plain Tab is taken; with a modifier held the key passes, so walking backwards
        // from December still works.
        if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::NoModifier)
            return;
        Handled = true;
        // The page is switched before the focus is set, because an edit on a hidden page cannot
        // take the focus at once. Entry 13 is the topmost edit of the second tab.
        PageControl1->setCurrentWidget(TabSheet2);
        AmountEdits[13]->setFocus(Qt::TabFocusReason);
    });
}

void TFrame_RehabilitacyjneField_2012::AfterCreate()
{
    PageControl1->setCurrentWidget(TabSheet1);
}

void TFrame_RehabilitacyjneField_2012::firstLoad()
{
    // The position is read once, so the field must be set before the first LoadValues; a later
    // load leaves m_position and m_base as they are.
    if (m_loaded)
        return;
    m_loaded = true;
    m_position = Field() ? Field()->GetSymbolNo() : 0;
    m_base = Rehab::FirstSubField(m_position);
    e_LekiLim->setText(formatAmount(Rehab::MonthlyFloor));
    Panel2->setText(QStringLiteral("Odliczenia rehabilitacyjne - poz.%1 w PIT/O")
                        .arg((Field() ? Field()->Symbol() : QString()) +
                             (m_position == 16 ? QStringLiteral(" (małżonka) ") : QStringLiteral(" (podatnika) "))));
}

Currency TFrame_RehabilitacyjneField_2012::amountOf(int N) const
{
    // A missing field or one with an error counts as an empty amount, so a faulty entry adds
    // nothing to the deductible part or the total.
    TFormulField* f = FieldNo(N);
    return f && !f->HasError() ? f->GetAmount() : Currency();
}

QString TFrame_RehabilitacyjneField_2012::formatAmount(Currency A) const
{
    // as the position shows an amount: the document's separators and grouping
    if (const TFormulField* f = Field(); f && f->DataType() == fdt_Amount)
        return f->FormatNumber(A.toExtended());
    // Used when there is no field or it is not an amount: Polish format with two decimals, so
    // 228.5 reads 228,50.
    return QLocale(QLocale::Polish, QLocale::Poland).toString(double(A.toExtended()), 'f', 2);
}

void TFrame_RehabilitacyjneField_2012::LoadValues()
{
    TFrame_FormulField::LoadValues();
    // Has to come before the lookups below, which number their fields from m_position and m_base.
    firstLoad();
    TFormulData* d = GetFormulData();
    if (!d || !Field() || (Manager() && Manager()->HoldChangeValue))
        return;
    const QString symbol = Field()->Symbol();
    // RecalcTotal gives up when the total field is absent, so it is created here on the first
    // load.
    TFormulField* total = d->FindField(QString::number(Rehab::TotalField(m_position)));
    if (!total)
        total = d->AddSubField(QString::number(Rehab::TotalField(m_position)), QString(), Field(), symbol + QStringLiteral("a"),
                               QString());
    for (int i = 0; i < Rehab::Count; ++i) {
        const QString ext = Rehab::EntryName(m_position, i);
        // A sub-field already in the document is kept; its extra symbol is filled in only when
        // empty, so a name it already has survives.
        TFormulField* f = d->FindField(QString::number(m_base + i));
        if (!f)
            f = d->AddSubField(QString::number(m_base + i), QString(), Field(), ext, QString());
        else if (f->ExtSymbol().isEmpty())
            f->SetExtSymbol(ext);
        // saved with its attributes, so that the file brings the sub-field back as it was
        f->SetStoreAttributes(true);
        QLineEdit* e = AmountEdits[size_t(i)];
        // An entry given as a formula is shown as the formula, so that editing goes on from it and
        // not from its result.
        e->setText(f->GetFormula().isEmpty() ? f->GetValueText() : f->GetFormula());
        // StoreValues writes only modified edits, so loading must leave this flag down.
        e->setModified(false);
        // The deductible part comes from the field's amount, not from the text of the edit, which
        // may be a formula.
        if (QLineEdit* de = DeductEdits[size_t(i)])
            de->setText(formatAmount(Rehab::Deductible(i, amountOf(m_base + i))));
    }
    // Nothing is summed here: the two boxes show what the total field and the position itself hold
    // at this moment.
    e_Razem->setText(total ? total->GetValueText() : QString());
    e_RazemMax->setText(Field()->GetValueText());
}

void TFrame_RehabilitacyjneField_2012::RecalcTotal()
{
    TFormulData* d = GetFormulData();
    // Before the first load m_base is 0, and the loop below would read fields that do not belong
    // to the entries.
    if (!d || !m_loaded)
        return;
    TFormulField* total = d->FindField(QString::number(Rehab::TotalField(m_position)));
    if (!total)
        return;
    std::array<Currency, Rehab::Count> a;
    // The amounts are read from the fields, so text still waiting in an edit has no effect until
    // it is stored.
    for (int i = 0; i < Rehab::Count; ++i)
        a[size_t(i)] = amountOf(m_base + i);
    const std::optional<Currency> t = Rehab::Total(a);
    if (!t) {
        // a sum beyond the range of an amount is no relief: the total says so
        total->SetValue(QString());
        total->SetErrorCode(TFieldError::Severe);
        total->SetErrorText(QStringLiteral("Suma wydatków przekracza zakres kwoty."));
        return;
    }
    // Takes back the code set above once the sum fits again; other error codes are left alone.
    if (total->ErrorCode() == TFieldError::Severe)
        total->SetErrorCode(TFieldError::None);
    // A total of zero is kept as an empty text, not as a written 0.
    if (t->isZero())
        total->SetValue(QString());
    else
        total->SetAmount(*t);
}

bool TFrame_RehabilitacyjneField_2012::StoreValues()
{
    TFormulEditor* editor = Manager() ? Manager()->Editor() : nullptr;
    if (!editor)
        return false;
    StoreFramed([&] {
        bool stored = false;
        // Untouched edits are skipped, so their fields are not written again. The calls number the
        // fields from m_base, which needs an earlier LoadValues.
        for (int i = 0; i < Rehab::Count; ++i)
            if (QLineEdit* e = AmountEdits[size_t(i)]; e->isModified())
                stored = editor->StoreSubFieldValue(e->text(), QString::number(m_base + i), QString());
        if (stored)
            RecalcTotal();
        return true;
    });
    // The answer of StoreFramed is not passed on; the result is false only without an editor.
    return true;
}

bool TFrame_RehabilitacyjneField_2012::UpdateValues()
{
    try {
        // The total is brought up to date first, so the base class updates with the new sum in
        // place.
        RecalcTotal();
    } catch (...) {
        // the caller is told by the false
        return false;
    }
    return TFrame_FormulField::UpdateValues();
}

TFormulField* TFrame_RehabilitacyjneField_2012::GetActiveField()
{
    QWidget* focus = QApplication::focusWidget();
    for (int i = 0; i < Rehab::Count; ++i)
        if (focus == AmountEdits[size_t(i)])
            return FieldNo(m_base + i);
    return nullptr;
}

void TFrame_RehabilitacyjneField_2012::SetFocusToField()
{
    QLineEdit* target = AmountEdits[0];
    if (TFormulField* f = GetEditedField()) {
        // The edited field need not be an entry. With m_base 800, field 813 gives 13 and the edit
        // on the second tab; position 15 gives -785, and January stays the target.
        const int i = f->GetSymbolNo() - m_base;
        if (i >= 0 && i < Rehab::Count)
            target = AmountEdits[size_t(i)];
    }
    // isAncestorOf looks through every level, which is needed because the edits of the second tab
    // sit inside group boxes. The page is switched first so that the edit is visible when it gets
    // the focus.
    PageControl1->setCurrentWidget(TabSheet2->isAncestorOf(target) ? TabSheet2 : TabSheet1);
    if (target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

void TFrame_RehabilitacyjneField_2012::b_DalejClick()
{
    // Only BeforeCreate adds the handler, so from here on Tab in December no longer leads to the
    // second tab. It is removed before December gets the focus and GoNext moves on.
    RemoveAppMessageHandler(&m_hookOwner);
    m_decemberHook = false;
    AmountEdits[11]->setFocus(Qt::OtherFocusReason);
    GoNext();
}

void TFrame_RehabilitacyjneField_2012::SpeedButton4Click()
{
    // Entry 12 is the lowest edit of the second tab, so GoNext sets out from the end of the sheet.
    AmountEdits[12]->setFocus(Qt::OtherFocusReason);
    GoNext();
}
