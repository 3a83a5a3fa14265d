/*
 * Two popup editors show the sub-fields of a tax-form position as a handful of edits and check
 * boxes. On loading, the sub-field texts go through a rule function into a value struct and from
 * there into the widgets; on storing, values() reads the widgets back, and further rule functions
 * spread them over consecutive sub-fields. SetField comes before loading and storing, because the
 * sub-field numbers are mostly derived from the current field. An amount's sub-field depends on
 * its boxes, so its summing-window data has to travel with it when a box changes. The income edit
 * exists only in the PIT/ZG variants and is loaded and stored apart from the struct.
 */
#include "pages/fieldframes/CostFrames.h"

#include "base/QelUtils.h"
#include "base/Seams.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/FormulEditor.h"
#include "pages/fieldframes/FieldFrames.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

const QColor Maroon(0x80, 0, 0);

// Writes Text to the sub-field N through the editor with the summing-window data Adder (the
// field's data comes off first: a field with it keeps its value).
bool writeSub(TFormulEditor* Editor, TFormulData* D, int N, const QString& Text, const QString* Adder)
{
    // The field is looked up by its symbol before and again after the store, so no pointer is
    // carried across the editor call. A null Adder leaves the field's summing data untouched,
    // while an empty string clears it. The data is put back even when the store reports failure.
    const QString symbol = QString::number(N);
    if (TFormulField* f = D->FindField(symbol); f && Adder)
        f->SetAdderData(QString());
    const bool stored = Editor->StoreSubFieldValue(Text, symbol, QString());
    if (TFormulField* f = D->FindField(symbol); f && Adder)
        f->SetAdderData(*Adder);
    return stored;
}

} // namespace

// ---- employment costs --------------------------------------------------------------------------

TFrame_KosztySPField::TFrame_KosztySPField(int BasePos, bool Second, QWidget* Parent)
    : TFrame_FormulField(Parent), m_basePos(BasePos)
{
    m_borderColor = Maroon;
    const bool zg = BasePos != 0;
    // The size is set before the separators are made, because FrameLine takes the current width().
    // The final size comes from FrameResize() at the end.
    resize(352, zg ? 340 : 272);
    l_Caption = FrameLabel(this, "l_Caption", QString(), 10, 8);
    QFont bold = l_Caption->font();
    bold.setBold(true);
    l_Caption->setFont(bold);
    int y = 48;
    if (zg) {
        Label1 = FrameLabel(this, "Label1",
                       Second ? QStringLiteral("Kwota przychodu (pomniej-\nszona o ewentualne diety):")
                              : QStringLiteral("Kwota przychodu:"),
                       10, y + 2);
        e_PrzychodSP = FrameEdit(this, "e_PrzychodSP", 200, y, 130);
        // The Second label has two lines and needs a taller row: the separator lands at 48 + 36 =
        // 84 instead of 48 + 28 = 76, and everything below follows through y.
        y += Second ? 36 : 28;
        FrameLine(this, "Shape3", y, width());
        y += 8;
    }
    l_KosztySP = FrameLabel(this, "l_KosztySP", QStringLiteral("Kwota kosztów:"), 10, y + 2);
    e_KosztySP = FrameEdit(this, "e_KosztySP", 110, y, 130);
    y += 30;
    FrameLine(this, "Shape2", y, width());
    y += 8;
    Label2 = FrameLabel(this, "Label2",
                   QStringLiteral("Zaznacz przełączniki, jeśli wystąpiły\npodwyższone koszty uzyskania przychodów z tytułu:    "),
                   10, y);
    y += 36;
    c_WieleSP = FrameCheckBox(this, "c_WieleSP", QStringLiteral("Wielu stosunków pracy"), 18, y);
    c_Dojazd = FrameCheckBox(this, "c_Dojazd", QStringLiteral("Dojazdów do pracy z innej miejscowości"), 18, y + 20);
    c_Dodatek = FrameCheckBox(this, "c_Dodatek", QStringLiteral("Był wypłacany dodatek za rozłąkę"), 18, y + 40);
    y += 66;
    l_KosztBiletow = FrameLabel(this, "l_KosztBiletow",
                           QStringLiteral("Jeśli dojazdy były opłacane\nbiletami imiennymi, wpisz ich koszt:"), 10, y);
    e_KosztBiletow = FrameEdit(this, "e_KosztBiletow", 230, y + 6, 100);
    y += 38;
    l_KosztyBezLim = FrameLabel(this, "l_KosztyBezLim",
                           QStringLiteral("Kwota kosztów nielimitowanych,\nnp. z tytułu praw autorskich:"), 10, y);
    e_KosztyBezLim = FrameEdit(this, "e_KosztyBezLim", 230, y + 6, 100);
    y += 40;
    SpeedButton3 = FrameButton(this, "SpeedButton3", QStringLiteral("?"), 10, y, 22, 22);
    SpeedButton3->setToolTip(QStringLiteral("Pomoc"));
    SpeedButton3->setVisible(!zg);
    b_Dalej = FrameButton(this, "b_Dalej", QStringLiteral("Dalej >"), 260, y, 70, 22);
    // clicked fires for user actions and not for setChecked(), so the handlers do not run when
    // values are loaded. Only the boxes for commuting and allowance pass through the click rules
    // first; c_WieleSP goes straight to the base handler.
    connect(c_WieleSP, &QCheckBox::clicked, this, [this] { CheckBoxClick(c_WieleSP); });
    connect(c_Dojazd, &QCheckBox::clicked, this, [this] { c_DojazdClick(c_Dojazd); });
    connect(c_Dodatek, &QCheckBox::clicked, this, [this] { c_DodatekClick(c_Dodatek); });
    connect(b_Dalej, &QToolButton::clicked, this, [this] { b_DalejClick(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { ShowFrameFieldHelp(this, Field()); });
    setTabOrder(e_KosztySP, c_WieleSP);
    setTabOrder(c_WieleSP, c_Dojazd);
    setTabOrder(c_Dojazd, c_Dodatek);
    setTabOrder(c_Dodatek, e_KosztBiletow);
    setTabOrder(e_KosztBiletow, e_KosztyBezLim);
    // The income edit is linked in front of the chain built above, as it stands at the top of the
    // frame.
    if (e_PrzychodSP)
        setTabOrder(e_PrzychodSP, e_KosztySP);
    FrameResize();
}

namespace {

// A non-zero BasePos wins over the field's own number: 30 gives the sub-fields 430 to 435 whatever
// position is open. With BasePos 0 the position's number counts, and a null field counts as 0.
int kosztySPBase(int BasePos, const TFormulField* Field)
{
    return (BasePos ? BasePos : (Field ? Field->GetSymbolNo() : 0)) + 400;
}

// The PIT/ZG variant uses the fixed base 459 and ignores the field; otherwise the base is the
// position's number plus 400, with a null field counted as 0.
int dzialOsobBase(bool ZG, const TFormulField* Field)
{
    return ZG ? 459 : (Field ? Field->GetSymbolNo() : 0) + 400;
}

// The texts of the Count sub-fields from First on.
template <size_t Count>
std::array<QString, Count> subFieldTexts(TFormulField* Field, TCustomFormulCalc* Calc, int First)
{
    // A null Field is allowed: a null document is then passed on, and the array still has Count
    // entries.
    std::array<QString, Count> texts;
    for (size_t k = 0; k < Count; ++k)
        texts[k] = FrameFieldText(Field ? Field->Document() : nullptr, Calc, First + int(k));
    return texts;
}

} // namespace

// Shares its formula with the static ShowsSubFields, so the check made without a frame and the
// loaded frame look at the same six sub-fields.
int TFrame_KosztySPField::SubBase() const
{
    return kosztySPBase(m_basePos, Field());
}

bool TFrame_KosztySPField::ShowsSubFields(TFormulField* Field, TCustomFormulCalc* Calc, int BasePos)
{
    return KosztySPShowsAll(subFieldTexts<6>(Field, Calc, kosztySPBase(BasePos, Field)));
}

// Sets m_who, on which FlagField() depends outside PIT/ZG, so this has to run before LoadValues or
// StoreValues touch the flag. A null field gives number 0 and an empty key in the caption.
void TFrame_KosztySPField::SetField(TFormulField* F)
{
    TFrame_FormulField::SetField(F);
    const int n = F ? F->GetSymbolNo() : 0;
    const QString key = F ? F->GetExtKey() : QString();
    if (m_basePos) {
        m_who = 1;
        // Both markers are filled by one arg() call, so a percent sign inside the key is not taken
        // for a marker. PIT/ZG puts an empty string in the second one and shows no who text.
        l_Caption->setText(QStringLiteral("Podpola do poz.%1. Dochód\n%2 ze stosunku pracy ...").arg(key, QString()));
    } else {
        m_who = KosztySPWho(n);
        l_Caption->setText(QStringLiteral("Podpola do poz.%1. Koszty uzyskania\nprzychodu %2 ze stosunku pracy ...")
                               .arg(key, WhoText(m_who)));
    }
    l_Caption->adjustSize();
}

TKosztySPValues TFrame_KosztySPField::values() const
{
    TKosztySPValues v;
    v.Amount = e_KosztySP->text();
    v.Wiele = c_WieleSP->isChecked();
    v.Dojazd = c_Dojazd->isChecked();
    v.Dodatek = c_Dodatek->isChecked();
    v.Bilety = e_KosztBiletow->text();
    v.BezLim = e_KosztyBezLim->text();
    return v;
}

// Shows the result of the click rules. The main amount and the unlimited costs are not written
// here, so LoadValues sets those two edits itself.
void TFrame_KosztySPField::showValues(const TKosztySPValues& V)
{
    const QSignalBlocker a(c_WieleSP), b(c_Dojazd), c(c_Dodatek);
    c_WieleSP->setChecked(V.Wiele);
    c_Dojazd->setChecked(V.Dojazd);
    c_Dodatek->setChecked(V.Dodatek);
    // setText() clears the modified flag, so it is raised again to make a ticket amount changed by
    // the rules count as an edit. An unchanged text is left alone, which keeps its flag and
    // cursor.
    if (e_KosztBiletow->text() != V.Bilety) {
        e_KosztBiletow->setText(V.Bilety);
        e_KosztBiletow->setModified(true);
    }
    const bool tickets = KosztySPBiletyEnabled(V);
    e_KosztBiletow->setEnabled(tickets);
    l_KosztBiletow->setEnabled(tickets);
}

// Does nothing beyond the base loading while the manager holds value changes, or without a manager
// or field.
void TFrame_KosztySPField::LoadValues()
{
    TFrame_FormulField::LoadValues();
    if (!Manager() || Manager()->HoldChangeValue || !Field())
        return;
    TKosztySPValues v = LoadKosztySP(subFieldTexts<6>(Field(), Calc(), SubBase()), FieldText(FlagField()));
    if (e_PrzychodSP) {
        // The income number is counted from the position itself and not from SubBase(): position
        // 30 has its income in 130 and its costs from 430.
        e_PrzychodSP->setText(FieldText(Field()->GetSymbolNo() + 100));
        e_PrzychodSP->setModified(false);
    }
    e_KosztySP->setText(v.Amount);
    e_KosztBiletow->setText(v.Bilety);
    e_KosztyBezLim->setText(v.BezLim);
    // The rules run once with no box clicked, so that the stored values are brought in line before
    // they are shown.
    ApplyKosztySPClick(v, TKosztySPBox::None);
    showValues(v);
    // This comes after showValues(), which may have marked the ticket edit as modified; loading
    // alone must not look like user input.
    for (QLineEdit* e : {e_KosztySP, e_KosztBiletow, e_KosztyBezLim})
        e->setModified(false);
}

// Returns false without writing when there is no editor, document or field. The writes run inside
// StoreFramed, the income first, then the six cost sub-fields and last the flag.
bool TFrame_KosztySPField::StoreValues()
{
    TFormulEditor* editor = Manager() ? Manager()->Editor() : nullptr;
    TFormulData* d = GetFormulData();
    if (!editor || !d || !Field())
        return false;
    return StoreFramed([&] {
        if (e_PrzychodSP) {
            const int income = Field()->GetSymbolNo() + 100;
            TFormulField* f = FieldNo(income);
            // The summing data is copied before writeSub removes it and is then handed back, so
            // the income keeps its own data.
            const QString adder = f ? f->AdderData() : QString();
            if (f)
                writeSub(editor, d, income, e_PrzychodSP->text(), &adder);
        }
        const int base = SubBase();
        const TKosztySPValues v = values();
        // The data of the six sub-fields is collected before the first write, since writeSub
        // clears and replaces it one by one. Ticking a box can move the amount to another of the
        // first four sub-fields, and its data must follow.
        std::array<QString, 6> adders;
        for (int k = 0; k < 6; ++k)
            if (TFormulField* f = FieldNo(base + k))
                adders[size_t(k)] = f->AdderData();
        const std::array<QString, 6> moved = MoveKosztySPAdderData(adders, v);
        const std::array<QString, 6> texts = StoreKosztySP(v);
        bool result = true;
        // With base 430, the sub-fields 430 to 433 get the moved summing data. For 434 and 435 the
        // pointer is null, so writeSub does not touch theirs.
        for (int k = 0; k < 6; ++k)
            result = writeSub(editor, d, base + k, texts[size_t(k)], k <= 3 ? &moved[size_t(k)] : nullptr);
        // The flag is written directly and not through writeSub. An unticked box stores 0 rather
        // than an empty text.
        SetFieldText(FlagField(), c_Dodatek->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        return result;
    });
}

TFormulField* TFrame_KosztySPField::GetActiveField()
{
    if (!GetFormulData())
        return nullptr;
    QWidget* focus = QApplication::focusWidget();
    const int base = SubBase();
    // The same edit stands for different sub-fields: the two boxes, as they are ticked now, choose
    // the slot from the base on.
    if (focus == e_KosztySP)
        return FieldNo(base + KosztySPSlot(c_WieleSP->isChecked(), c_Dojazd->isChecked()));
    if (focus == e_KosztBiletow)
        return FieldNo(base + 4);
    if (focus == e_KosztyBezLim)
        return FieldNo(base + 5);
    // In PIT/ZG the income sub-field also answers when the focus is on a box, a button or outside
    // the frame; the other variant returns null then.
    if (m_basePos && Field())
        return FieldNo(Field()->GetSymbolNo() + 100);
    return nullptr;
}

// Starts from the topmost edit and changes the target according to the field being edited. A
// disabled ticket edit cannot take the focus, so its sub-field falls through to the main amount.
// In PIT/ZG the position's own number keeps the income edit.
void TFrame_KosztySPField::SetFocusToField()
{
    QWidget* target = e_PrzychodSP ? static_cast<QWidget*>(e_PrzychodSP) : e_KosztySP;
    if (TFormulField* f = GetEditedField()) {
        const int n = f->GetSymbolNo();
        if (n == SubBase() + 4 && e_KosztBiletow->isEnabled())
            target = e_KosztBiletow;
        else if (n == SubBase() + 5)
            target = e_KosztyBezLim;
        else if (!m_basePos || n != Field()->GetSymbolNo())
            target = e_KosztySP;
    }
    target->setFocus(Qt::OtherFocusReason);
}

// The box has already changed when the click arrives, so values() holds the new state. The
// corrected values are shown before CheckBoxClick(), so the base handler meets boxes that already
// agree with the rules.
void TFrame_KosztySPField::c_DojazdClick(QObject* Sender)
{
    TKosztySPValues v = values();
    ApplyKosztySPClick(v, Sender == c_Dojazd ? TKosztySPBox::Dojazd : TKosztySPBox::None);
    showValues(v);
    CheckBoxClick(Sender);
}

void TFrame_KosztySPField::c_DodatekClick(QObject* Sender)
{
    TKosztySPValues v = values();
    // The message appears when the rules report true for this click. It comes before showValues(),
    // so the boxes keep the clicked state until the call returns.
    if (ApplyKosztySPClick(v, Sender == c_Dodatek ? TKosztySPBox::Dodatek : TKosztySPBox::None))
        ShowMessageBox(m_basePos ? QStringLiteral("Ponieważ był wypłacany dodatek za rozłąkę, nie można zastosować "
                                                  "podwyższonych kosztów z tytułu dojazdów !")
                                 : QStringLiteral("Ponieważ był wypłacany dodatek za rozłąkę, nie można zastosować "
                                                  "podwyższonych kosztów z tytułu dojazdów!"),
                       QStringLiteral("Informacja..."), MB::OK | MB::ICONINFORMATION);
    showValues(v);
    CheckBoxClick(Sender);
}

// Puts the focus on the last edit of the tab order before GoNext() runs, whichever control had it.
void TFrame_KosztySPField::b_DalejClick()
{
    e_KosztyBezLim->setFocus(Qt::OtherFocusReason);
    GoNext();
}

// Places the edits by the real label widths, which depend on the font, and then fits the frame
// around its content.
void TFrame_KosztySPField::FrameResize()
{
    TFrame_FormulField::FrameResize();
    // The last edit is still null early in the constructor, and resize() below can lead back here;
    // the flag stops that recursion.
    if (m_inFrameResize || !e_KosztyBezLim)
        return;
    m_inFrameResize = true;
    e_KosztySP->move(l_KosztySP->geometry().right() + 4, e_KosztySP->y());
    // Tickets and unlimited costs share one column, set by the wider label. right() is the last
    // pixel inside the widget, so a label at 10 that is 90 wide ends at 99 and the edit starts at
    // 103.
    const int x = std::max(l_KosztBiletow->geometry().right(), l_KosztyBezLim->geometry().right()) + 4;
    e_KosztBiletow->move(x, e_KosztBiletow->y());
    e_KosztyBezLim->move(x, e_KosztyBezLim->y());
    if (e_PrzychodSP)
        e_PrzychodSP->move(std::max(x, Label1->geometry().right() + 4), e_PrzychodSP->y());
    // Lines up the right edges: an edit at 230 that is 100 wide has right() 329, so a button 70
    // wide goes to 330 - 70 = 260.
    b_Dalej->move(e_KosztyBezLim->geometry().right() + 1 - b_Dalej->width(), b_Dalej->y());
    // Measured only after the moves above, otherwise the old positions would decide the size. The
    // width never drops below the room for the close button.
    int w = 0, h = 0;
    GetContentExtent(w, h);
    resize(std::max(w + 15, CloseButtonRoom()), h + 15);
    m_inFrameResize = false;
}

// ---- costs of personally performed activities ---------------------------------------------------

TFrame_KosztyDzialOsobField::TFrame_KosztyDzialOsobField(bool ZG, QWidget* Parent)
    : TFrame_FormulField(Parent), m_zg(ZG)
{
    m_borderColor = Maroon;
    resize(ZG ? 337 : 345, ZG ? 308 : 265);
    l_Caption = FrameLabel(this, "l_Caption", QString(), 10, 8);
    QFont bold = l_Caption->font();
    bold.setBold(true);
    l_Caption->setFont(bold);
    int y = 48;
    if (ZG) {
        FrameLabel(this, "Label8", QStringLiteral("Kwota przychodu"), 10, y + 2);
        e_przychod = FrameEdit(this, "e_przychod", 150, y, 110);
        y += 34;
    }
    FrameLabel(this, "Label3", QStringLiteral("Rodzaj przychodu\nart.13 ustawy"), 10, y);
    FrameLabel(this, "Label4", QStringLiteral("Koszty uzyskania\nprzychodów"), 130, y);
    FrameLabel(this, "Label5", QStringLiteral("Czy limit\npodwyższony?"), 250, y);
    y += 40;
    FrameLabel(this, "Label6", QStringLiteral("pkt 2, 4, 6, 8"), 10, y + 2);
    e_Koszty_bo = FrameEdit(this, "e_Koszty_bo", 130, y, 110);
    FrameLabel(this, "Label7", QStringLiteral("nie dotyczy"), 250, y + 2);
    const char* rows[3] = {"pkt 5", "pkt 7", "pkt 9"};
    // Pointers to the members let one loop create and assign the three rows. Each edit is created
    // just before its box, and Qt's default tab order follows creation, so the order of these
    // calls matters.
    QLineEdit** edits[3] = {&e_Koszty_pkt5, &e_Koszty_pkt7, &e_koszty_pkt9};
    QCheckBox** boxes[3] = {&c_Wiele_pkt5, &c_wiele_pkt7, &c_wiele_pkt9};
    const char* editNames[3] = {"e_Koszty_pkt5", "e_Koszty_pkt7", "e_koszty_pkt9"};
    const char* boxNames[3] = {"c_Wiele_pkt5", "c_wiele_pkt7", "c_wiele_pkt9"};
    for (int r = 0; r < 3; ++r) {
        y += 30;
        FrameLabel(this, "", QString::fromLatin1(rows[r]), 10, y + 2);
        *edits[r] = FrameEdit(this, editNames[r], 130, y, 110);
        *boxes[r] = FrameCheckBox(this, boxNames[r], QStringLiteral("tak"), 250, y + 2);
        // The lambda needs its own copy of the pointer, as the boxes array is gone once the
        // constructor ends.
        QCheckBox* b = *boxes[r];
        connect(b, &QCheckBox::clicked, this, [this, b] { CheckBoxClick(b); });
    }
    y += 40;
    SpeedButton3 = FrameButton(this, "SpeedButton3", QStringLiteral("?"), 10, y, 22, 22);
    SpeedButton3->setToolTip(QStringLiteral("Pomoc"));
    b_Dalej = FrameButton(this, "b_Dalej", QStringLiteral("Dalej >"), 250, y, 70, 22);
    connect(b_Dalej, &QToolButton::clicked, this, [this] { b_DalejClick(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { ShowFrameFieldHelp(this, Field()); });
    int w = 0, h = 0;
    GetContentExtent(w, h);
    // The width can only grow from the initial one, while the height follows the content alone.
    resize(std::max(width(), w + 15), h + 15);
}

int TFrame_KosztyDzialOsobField::SubBase() const
{
    return dzialOsobBase(m_zg, Field());
}

bool TFrame_KosztyDzialOsobField::ShowsSubFields(TFormulField* Field, TCustomFormulCalc* Calc, bool ZG)
{
    return DzialOsobShowsAll(subFieldTexts<7>(Field, Calc, dzialOsobBase(ZG, Field)));
}

// Rows run from 0 to 2, and any other number would end up at the last one. The order must match
// rowBox() and the pairs of sub-fields: row r owns base + 2r and base + 2r + 1.
QLineEdit* TFrame_KosztyDzialOsobField::rowEdit(int Row) const
{
    return Row == 0 ? e_Koszty_pkt5 : Row == 1 ? e_Koszty_pkt7 : e_koszty_pkt9;
}

QCheckBox* TFrame_KosztyDzialOsobField::rowBox(int Row) const
{
    return Row == 0 ? c_Wiele_pkt5 : Row == 1 ? c_wiele_pkt7 : c_wiele_pkt9;
}

// Here m_who only serves the caption; the sub-field numbers do not depend on it.
void TFrame_KosztyDzialOsobField::SetField(TFormulField* F)
{
    TFrame_FormulField::SetField(F);
    const int n = F ? F->GetSymbolNo() : 0;
    const QString key = F ? F->GetExtKey() : QString();
    m_who = m_zg ? 1 : DzialOsobWho(n);
    l_Caption->setText(m_zg ? QStringLiteral("Podpola do poz.%1. Dochód \n%2 z działalności wykonywanej osobiście")
                                  .arg(key, QString())
                            : QStringLiteral("Podpola do poz.%1. Koszty uzyskania przychodu\n%2 z działalności "
                                             "wykonywanej osobiście")
                                  .arg(key, WhoText(m_who)));
    l_Caption->adjustSize();
}

TDzialOsobValues TFrame_KosztyDzialOsobField::values() const
{
    TDzialOsobValues v;
    for (int r = 0; r < 3; ++r) {
        v.Koszty[size_t(r)] = rowEdit(r)->text();
        v.Wiele[size_t(r)] = rowBox(r)->isChecked();
    }
    v.KosztyBo = e_Koszty_bo->text();
    return v;
}

// Unlike the employment frame, no click rules run here: the loaded values are shown as they come.
void TFrame_KosztyDzialOsobField::LoadValues()
{
    TFrame_FormulField::LoadValues();
    if (!Manager() || Manager()->HoldChangeValue || !Field())
        return;
    const TDzialOsobValues v = LoadDzialOsob(subFieldTexts<7>(Field(), Calc(), SubBase()));
    for (int r = 0; r < 3; ++r) {
        rowEdit(r)->setText(v.Koszty[size_t(r)]);
        // Keeps the state change from reaching listeners while the stored value is shown.
        const QSignalBlocker quiet(rowBox(r));
        rowBox(r)->setChecked(v.Wiele[size_t(r)]);
    }
    e_Koszty_bo->setText(v.KosztyBo);
    if (e_przychod)
        e_przychod->setText(FieldText(115));
    // Covers the income edit too where it exists, so nothing counts as modified after loading.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setModified(false);
}

bool TFrame_KosztyDzialOsobField::StoreValues()
{
    TFormulEditor* editor = Manager() ? Manager()->Editor() : nullptr;
    TFormulData* d = GetFormulData();
    if (!editor || !d || !Field())
        return false;
    return StoreFramed([&] {
        if (e_przychod) {
            TFormulField* f = FieldNo(115);
            const QString adder = f ? f->AdderData() : QString();
            writeSub(editor, d, 115, e_przychod->text(), &adder);
        }
        const TDzialOsobValues v = values();
        // All seven are read before the first write, because changing a limit box moves a row's
        // amount, with its summing data, to the other sub-field of the pair. From base 459, row 1
        // switches between 461 and 462, and 465 belongs to the row without a box.
        std::array<QString, 7> adders;
        for (int k = 0; k < 7; ++k)
            if (TFormulField* f = FieldNo(SubBase() + k))
                adders[size_t(k)] = f->AdderData();
        const std::array<QString, 7> moved = MoveDzialOsobAdderData(adders, v);
        const std::array<QString, 7> texts = StoreDzialOsob(v);
        bool result = true;
        for (int k = 0; k < 7; ++k)
            result = writeSub(editor, d, SubBase() + k, texts[size_t(k)], &moved[size_t(k)]);
        return result;
    });
}

TFormulField* TFrame_KosztyDzialOsobField::GetActiveField()
{
    if (!GetFormulData())
        return nullptr;
    QWidget* focus = QApplication::focusWidget();
    // The row's box decides which sub-field of the pair is the active one, so the answer changes
    // with the box while the focus stays put.
    for (int r = 0; r < 3; ++r)
        if (focus == rowEdit(r))
            return FieldNo(SubBase() + DzialOsobSlot(r, rowBox(r)->isChecked()));
    if (focus == e_Koszty_bo)
        return FieldNo(SubBase() + 6);
    // Outside PIT/ZG e_przychod is null, and focusWidget() is null when nothing has the focus.
    // Without the first test the two would compare equal and 115 would be returned.
    if (e_przychod && focus == e_przychod)
        return FieldNo(115);
    return nullptr;
}

void TFrame_KosztyDzialOsobField::SetFocusToField()
{
    QWidget* target = e_przychod ? static_cast<QWidget*>(e_przychod) : e_Koszty_bo;
    if (TFormulField* f = GetEditedField()) {
        // With base 459, sub-field 462 gives k = 3 and row 3 / 2 = 1, the edit of pkt 7. The test
        // for k >= 0 is needed because -1 / 2 is 0 in C++ and would pick the first row. Numbers
        // outside the seven, such as the income 115, keep the default target.
        const int k = f->GetSymbolNo() - SubBase();
        if (k >= 0 && k < 6)
            target = rowEdit(k / 2);
        else if (k == 6)
            target = e_Koszty_bo;
    }
    if (target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

void TFrame_KosztyDzialOsobField::b_DalejClick()
{
    // The box of the last row takes the focus before GoNext(); if it is disabled, the focus stays
    // where it was.
    if (c_wiele_pkt9->isEnabled())
        c_wiele_pkt9->setFocus(Qt::OtherFocusReason);
    GoNext();
}
