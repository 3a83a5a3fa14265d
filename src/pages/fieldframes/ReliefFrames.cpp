/*
 * Holds two frames for reliefs and foreign income. TFrame_ReliefMode serves the three values of
 * TReliefKind with one set of controls; the free functions above it read and write the mode text,
 * settle a click and give the field numbers. Its LoadValues finds or creates the mode and amount
 * fields and keeps them in m_modeField and m_amountField, so it must run before StoreValues can
 * write. TFrame_UlgaOdsetkowaField works from the table in rows(), which pairs each edit with its
 * sub-field for loading, storing and focus.
 */
#include "pages/fieldframes/ReliefFrames.h"

#include "base/ScopeExit.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/FormulEditor.h"
#include "pages/fieldframes/FieldFrames.h"
#include "taxforms/main/PIT36_18.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TReliefMode LoadReliefMode(TReliefKind Kind, const QString& Mode)
{
    // An empty text means a different default by kind: Auto for DochZagr, Own for the other two.
    // An unknown text leaves both flags off.
    TReliefMode m;
    if (Kind == TReliefKind::DochZagr) {
        m.Own = Mode == QLatin1String("1");
        m.Auto = Mode.isEmpty() || Mode == QLatin1String("2");
    } else {
        m.Own = Mode.isEmpty() || Mode == QLatin1String("1");
        m.Auto = Mode == QLatin1String("2");
    }
    return m;
}

QString StoreReliefMode(const TReliefMode& M)
{
    // Own wins should both be set. A default becomes explicit here: an empty mode of DochZagr
    // loads as Auto and comes back as "2".
    return M.Own ? QStringLiteral("1") : M.Auto ? QStringLiteral("2") : QString();
}

void ApplyReliefClick(TReliefMode& M, bool OwnClicked)
{
    // M holds the state after the click, so only a box just ticked clears its partner. Unticking
    // one leaves both off.
    if (OwnClicked && M.Own)
        M.Auto = false;
    if (!OwnClicked && M.Auto)
        M.Own = false;
}

int ReliefAmountField(TReliefKind Kind, int Position)
{
    // Position 36 of Prorodzinna keeps its amount in 236. Abolicyjna has one fixed field, and for
    // DochZagr the position is itself the amount field.
    switch (Kind) {
    case TReliefKind::Prorodzinna: return Position + 200;
    case TReliefKind::Abolicyjna: return 252;
    case TReliefKind::DochZagr: return Position;
    }
    return Position;
}

int ReliefModeField(TReliefKind Kind, int Position)
{
    // The first two kinds have one mode field whatever the position, so all positions of such a
    // kind share it. DochZagr has one for each position: 167 gives 367.
    switch (Kind) {
    case TReliefKind::Prorodzinna: return 335;
    case TReliefKind::Abolicyjna: return 352;
    case TReliefKind::DochZagr: return Position + 200;
    }
    return 0;
}

namespace {

const QColor Maroon(0x80, 0, 0);
const QColor MoneyGreen(0xC0, 0xDC, 0xC0);

QLabel* panelCaption(QWidget* Parent, int W)
{
    auto* p = new QLabel(Parent);
    p->setObjectName(QStringLiteral("Panel2"));
    p->setGeometry(6, 6, W - 12, 26);
    // A plain label does not paint its Window colour; without this the green set below would not
    // show.
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, MoneyGreen);
    p->setPalette(pal);
    QFont f = p->font();
    f.setBold(true);
    p->setFont(f);
    p->setContentsMargins(6, 0, 20, 0);
    return p;
}

} // namespace

// ---- the mode editors --------------------------------------------------------------------------

TFrame_ReliefMode::TFrame_ReliefMode(TReliefKind Kind, QWidget* Parent) : TFrame_FormulField(Parent), m_kind(Kind)
{
    m_borderColor = Maroon;
    const bool pit36 = Kind == TReliefKind::DochZagr;
    // Only the width matters for the layout below, since the caption is sized from it. The height
    // is set again at the end, once the rows are placed.
    resize(474, pit36 ? 223 : Kind == TReliefKind::Prorodzinna ? 309 : 292);
    Panel2 = panelCaption(this, width());
    QString autoText;
    switch (Kind) {
    case TReliefKind::Prorodzinna:
        autoText = QStringLiteral("1. Kwota będzie obliczona na podstawie ilości pełnych miesięcy\n"
                                  "wykazanych w części E załącznika PIT/O.");
        break;
    case TReliefKind::Abolicyjna:
        autoText = QStringLiteral("1. Kwota będzie obliczona automatycznie na podstawie danych z załącznika(-ów) PIT/ZG.");
        break;
    case TReliefKind::DochZagr:
        autoText = QStringLiteral("1. Kwota dochodu będzie obliczona automatycznie na podstawie danych\n"
                                  "z dołączonego(-ych) załącznika(-ów) PIT/ZG.");
        break;
    }
    c_auto = new QCheckBox(autoText, this);
    c_auto->setObjectName(pit36 ? QStringLiteral("c_auto") : QStringLiteral("c_mies"));
    c_auto->move(14, 42);
    c_auto->adjustSize();
    c_samodzielnie = new QCheckBox(QStringLiteral("2. Kwota będzie obliczona samodzielnie."), this);
    c_samodzielnie->setObjectName(QStringLiteral("c_samodzielnie"));
    // Each control is placed below the real bottom edge of the one above, because c_auto takes one
    // or two lines by kind. So c_auto must have been sized before this line.
    c_samodzielnie->move(14, c_auto->geometry().bottom() + 8);
    c_samodzielnie->adjustSize();
    Label2 = new QLabel(QStringLiteral("Kwotę należy obliczyć samodzielnie, jeśli program nie ma danych, z których ją "
                                      "wyliczy."),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont italic = Label2->font();
    italic.setItalic(true);
    Label2->setFont(italic);
    Label2->setWordWrap(true);
    Label2->setGeometry(34, c_samodzielnie->geometry().bottom() + 4, 380, 36);
    b_help2 = FrameButton(this, "b_help2", QStringLiteral("?"), 430, Label2->y() + 6, 22);
    int y = Label2->geometry().bottom() + 10;
    Label18 = new QLabel(this);
    Label18->setObjectName(QStringLiteral("Label18"));
    Label18->move(14, y);
    e_kw1 = FrameEdit(this, "e_kw1", 300, y + 20, 150, 22);
    e_kw1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    y += 54;
    // e_kw2 stays null for DochZagr, where the position and the amount are the same field; the
    // other methods test for that.
    if (!pit36) {
        Label1 = new QLabel(Kind == TReliefKind::Prorodzinna ? QStringLiteral("Kwota ulgi do odliczenia:")
                                                             : QStringLiteral("Kwota ulgi:"),
                            this);
        Label1->setObjectName(QStringLiteral("Label1"));
        QFont bold = Label1->font();
        bold.setBold(true);
        Label1->setFont(bold);
        Label1->move(14, y + 3);
        Label1->adjustSize();
        e_kw2 = FrameEdit(this, "e_kw2", 300, y, 150, 22);
        e_kw2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e_kw2->setReadOnly(true);
        e_kw2->setFocusPolicy(Qt::NoFocus);
        SetControlColor(e_kw2, FrameColors::Silver);
        y += 34;
    }
    SpeedButton4 = FrameButton(this, "SpeedButton4", QStringLiteral("Dalej >"), 370, y + 4, 80);
    // y now stands at the row of the button, so the frame ends 40 pixels below it for any kind.
    resize(width(), y + 40);
    connect(c_samodzielnie, &QCheckBox::clicked, this, [this] { c_samodzielnieClick(); });
    connect(c_auto, &QCheckBox::clicked, this, [this] { c_autoClick(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(b_help2, &QToolButton::clicked, this, [this] { ExecHelp(); });
}

void TFrame_ReliefMode::LoadValues()
{
    TFrame_FormulField::LoadValues();
    TFormulData* d = GetFormulData();
    // A nested LoadValues turns back here while m_inLoad is up, and StoreValues does the same, so
    // half-filled controls are not written to the fields.
    if (m_inLoad || !d || !Field() || (Manager() && Manager()->HoldChangeValue))
        return;
    const auto reset = RaiseFlag(m_inLoad);
    const int n = Field()->GetSymbolNo();
    const QString symbol = Field()->Symbol();
    switch (m_kind) {
    case TReliefKind::Prorodzinna:
        m_spouse = n == 36;
        Panel2->setText(QStringLiteral("Ulga prorodzinna - poz.%1 w PIT/O")
                            .arg(symbol + (m_spouse ? QStringLiteral(" (małżonka)") : QStringLiteral(" (podatnika)"))));
        Label18->setText(QStringLiteral("Maksymalna kwota ulgi prorodzinnej przysługująca %1")
                             .arg(m_spouse ? QStringLiteral("małżonkowi") : QStringLiteral("podatnikowi")));
        break;
    case TReliefKind::Abolicyjna:
        Panel2->setText(QStringLiteral("Ulga, o której mowa w art.27g ustawy - poz.%1 w PIT-36L").arg(symbol));
        Label18->setText(QStringLiteral("Maksymalna kwota ulgi"));
        break;
    case TReliefKind::DochZagr: {
        // The cast gives null for another kind of calculation or none; then position 167 alone
        // marks the spouse.
        const auto* pit36 = dynamic_cast<const TPolaFormulPIT36_18*>(Calc());
        m_spouse = (pit36 && !pit36->IsTaxpayerReturn) || n == 167;
        const QString who = m_spouse ? QStringLiteral("małżonka") : QStringLiteral("podatnika");
        Panel2->setText(QStringLiteral("Dochody %1 osiągnięte za granicą - poz.%2 w PIT-36").arg(who, symbol));
        Label18->setText(QStringLiteral("Kwota dochodu %1:").arg(who));
        break;
    }
    }
    Label18->adjustSize();
    const int modeNo = ReliefModeField(m_kind, n);
    m_modeField = d->FindOrAddField(QString::number(modeNo), QString(), true, nullptr);
    // The position itself takes the amount here, so no sub-field is looked up or created.
    if (m_kind == TReliefKind::DochZagr) {
        m_amountField = Field();
    } else {
        // For Prorodzinna at position 36 this is 236. A field already in the document is kept, and
        // is linked to the position only if it has no link yet.
        const QString amountSymbol = QString::number(ReliefAmountField(m_kind, n));
        m_amountField = d->FindField(amountSymbol);
        if (!m_amountField)
            m_amountField = d->AddSubField(amountSymbol, QString(), Field(), symbol + QStringLiteral("a"), QString());
        else if (!m_amountField->LinkField())
            m_amountField->SetLinkField(Field());
        // saved with its attributes, so that the file brings the amount field back as it was
        if (m_amountField)
            m_amountField->SetStoreAttributes(true);
    }
    // Without a mode field the text is empty, which gives the default of the kind.
    const TReliefMode mode = LoadReliefMode(m_kind, m_modeField ? m_modeField->GetValueText() : QString());
    {
        // Both boxes are muted while they are set one after the other, so no listener sees the
        // pair half changed.
        const QSignalBlocker a(c_samodzielnie), b(c_auto);
        c_samodzielnie->setChecked(mode.Own);
        c_auto->setChecked(mode.Auto);
    }
    // A formula is shown in place of its result, so that storing the text does not turn the
    // formula into a plain number.
    const auto text = [](const TFormulField* F) {
        return !F ? QString() : F->GetFormula().isEmpty() ? F->GetValueText() : F->GetFormula();
    };
    e_kw1->setText(text(m_amountField));
    e_kw1->setModified(false);
    if (e_kw2)
        e_kw2->setText(text(Field()));
    // Comes after the boxes are set, because it reads c_auto.
    setAmountTabStop();
}

void TFrame_ReliefMode::setAmountTabStop()
{
    // For DochZagr an automatic amount is read-only and grey. For the other kinds it can still be
    // typed in, and ticking c_auto only takes the edit out of the Tab chain: ClickFocus leaves it
    // open to the mouse.
    if (m_kind == TReliefKind::DochZagr) {
        const bool ro = c_auto->isChecked();
        e_kw1->setReadOnly(ro);
        e_kw1->setFocusPolicy(ro ? Qt::ClickFocus : Qt::StrongFocus);
        SetControlColor(e_kw1, ro ? FrameColors::Silver : (e_kw1->hasFocus() ? FrameColors::Entered : FrameColors::Window));
    } else {
        e_kw1->setFocusPolicy(c_auto->isChecked() ? Qt::ClickFocus : Qt::StrongFocus);
    }
}

bool TFrame_ReliefMode::StoreValues()
{
    TFormulEditor* editor = Manager() ? Manager()->Editor() : nullptr;
    // m_amountField is null until LoadValues has found it, so a store before the first load does
    // nothing. The m_inStore flag stops a store set off by the store itself.
    if (!editor || m_inStore || m_inLoad || !m_amountField)
        return false;
    const auto reset = RaiseFlag(m_inStore);
    return StoreFramed([&] {
        editor->StoreSubFieldValue(e_kw1->text(), m_amountField->Symbol(), m_amountField->SubSymbol());
        // Only this kind also writes the second edit, and it goes to the position itself.
        if (m_kind == TReliefKind::Abolicyjna && e_kw2)
            editor->StoreSubFieldValue(e_kw2->text(), Field()->Symbol(), QString());
        // The values go in by position, Own before Auto. With both boxes off the text is empty and
        // the mode field keeps what it had.
        const QString mode = StoreReliefMode({c_samodzielnie->isChecked(), c_auto->isChecked()});
        if (!mode.isEmpty() && m_modeField)
            editor->StoreSubFieldValue(mode, m_modeField->Symbol(), QString());
        return true;
    });
}

TFormulField* TFrame_ReliefMode::GetActiveField()
{
    return GetFormulData() && QApplication::focusWidget() == e_kw1 ? m_amountField : nullptr;
}

void TFrame_ReliefMode::EditEnter(QWidget* Control)
{
    TFrame_FormulField::EditEnter(Control);
    // Set again after the base class has handled the entry, so an automatic amount stays read-only
    // and grey even with the focus in it.
    if (m_kind == TReliefKind::DochZagr)
        setAmountTabStop();
}

void TFrame_ReliefMode::SetFocusToField()
{
    // StrongFocus is what setAmountTabStop gives an amount to be typed by hand. Otherwise the base
    // class decides where the focus goes.
    if (e_kw1->focusPolicy() == Qt::StrongFocus)
        e_kw1->setFocus(Qt::OtherFocusReason);
    else
        TFrame_FormulField::SetFocusToField();
}

void TFrame_ReliefMode::c_samodzielnieClick()
{
    // The box has already changed when this runs, so both flags show the state after the click.
    TReliefMode m{c_samodzielnie->isChecked(), c_auto->isChecked()};
    ApplyReliefClick(m, true);
    {
        const QSignalBlocker quiet(c_auto);
        c_auto->setChecked(m.Auto);
    }
    // Ticking and unticking both empty the amount; the flag then marks the empty text as an edit.
    e_kw1->clear();
    e_kw1->setModified(true);
    // Called once the partner box and the amount are settled, so it does not meet a mix of old and
    // new state.
    CheckBoxClick(c_samodzielnie);
    if (c_samodzielnie->isChecked() && e_kw1->isEnabled()) {
        // Comes before the focus is set: for DochZagr it lifts the read-only state left by the
        // automatic mode, so the user can type at once.
        setAmountTabStop();
        e_kw1->setFocus(Qt::OtherFocusReason);
    }
}

void TFrame_ReliefMode::c_autoClick()
{
    // The mirror of c_samodzielnieClick, except that the text of the amount is left alone and the
    // focus is not moved.
    TReliefMode m{c_samodzielnie->isChecked(), c_auto->isChecked()};
    ApplyReliefClick(m, false);
    {
        const QSignalBlocker quiet(c_samodzielnie);
        c_samodzielnie->setChecked(m.Own);
    }
    CheckBoxClick(c_auto);
}

// Moves on from the last amount of the frame, e_kw2 where there is one and e_kw1 otherwise. The
// NoFocus policy of e_kw2 bars Tab and the mouse but not a setFocus call from code.
void TFrame_ReliefMode::SpeedButton4Click()
{
    (e_kw2 ? e_kw2 : e_kw1)->setFocus(Qt::OtherFocusReason);
    GoNext();
}

// ---- the mortgage interest -----------------------------------------------------------------------

TFrame_UlgaOdsetkowaField::TFrame_UlgaOdsetkowaField(QWidget* Parent) : TFrame_FormulField(Parent)
{
    m_borderColor = Maroon;
    resize(563, 490);
    l_Caption = new QLabel(this);
    l_Caption->setObjectName(QStringLiteral("l_Caption"));
    QFont bold = l_Caption->font();
    bold.setBold(true);
    l_Caption->setFont(bold);
    l_Caption->move(12, 10);
    int y = 40;
    // Each call places one label and edit at y and moves y down, so the calls must follow the
    // order on the screen. The first row is 22 high: its edit stands at 40 and y becomes 72. The
    // next label is 36 high: its edit is centred at 79 and y becomes 118.
    const auto row = [&](const char* Name, const QString& Label, int LabelHeight) {
        auto* l = new QLabel(Label, this);
        l->setWordWrap(true);
        l->setGeometry(12, y, 380, LabelHeight);
        QLineEdit* e = FrameEdit(this, Name, 400, y + (LabelHeight - 22) / 2, 140, 22);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        y += LabelHeight + 10;
        return e;
    };
    e_RokZakonczeniaInwestycji = row("e_RokZakonczeniaInwestycji",
                                     QStringLiteral("Rok zakończenia inwestycji ........................................"), 22);
    e_A = row("e_A",
              QStringLiteral("32a. Kwota kredytu (pożyczki) zaciągniętego po 1 stycznia 2002 r. a przed 1 stycznia "
                             "2007 r. na własne cele mieszkaniowe"),
              36);
    e_B = row("e_B",
              QStringLiteral("32b. Kwota zapłaconych odsetek od tego kredytu (pożyczki), nieodliczona w latach "
                             "poprzednich"),
              36);
    e_C = row("e_C", QStringLiteral("32c. Kwota kredytu (pożyczki) przeznaczona na wydatki niepodlegające odliczeniu, "
                                    "zakup gruntu"),
              36);
    e_D = row("e_D", QStringLiteral("32d. Łączna kwota wydatków poniesionych w związku z inwestycją"), 36);
    e_Wynik = row("e_Wynik", QStringLiteral("Kwota obliczona do odliczenia w 2012 r."), 22);
    e_Wynik->setReadOnly(true);
    e_Wynik->setFocusPolicy(Qt::NoFocus);
    SetControlColor(e_Wynik, FrameColors::Silver);
    auto* warning = new QLabel(QStringLiteral("UWAGA!"), this);
    warning->setFont(bold);
    warning->move(12, y);
    warning->adjustSize();
    y += 22;
    auto* note = new QLabel(QStringLiteral("Kalkulator obejmuje tylko typowe przypadki. W pozostałych przypadkach kwotę "
                                           "należy obliczyć samodzielnie i wpisać poniżej."),
                            this);
    note->setWordWrap(true);
    note->setGeometry(12, y, 530, 36);
    y += 46;
    e_KwotaWpisana = row("e_KwotaWpisana", QStringLiteral("Samodzielnie obliczona kwota przypadająca do odliczenia"), 36);
    SpeedButton3 = FrameButton(this, "SpeedButton3", QStringLiteral("?"), 12, y, 22);
    b_Dalej = FrameButton(this, "b_Dalej", QStringLiteral("Dalej >"), 460, y, 80);
    // Replaces the height given at the top with the one the rows really need.
    resize(width(), y + 36);
    // textChanged is emitted for a change made by code as well as by the user, which is why
    // LoadValues has to mute this edit.
    connect(e_KwotaWpisana, &QLineEdit::textChanged, this, [this](const QString& Text) {
        if (Text.isEmpty())
            m_ownAmountCleared = true;
    });
    connect(b_Dalej, &QToolButton::clicked, this, [this] { b_DalejClick(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { ShowFrameFieldHelp(this, Field()); });
}

std::vector<TFrame_UlgaOdsetkowaField::TRow> TFrame_UlgaOdsetkowaField::rows() const
{
    // Loading, storing and focus all go through this table, so an edit added to the frame needs
    // its row here. Field 30 is the result and is treated apart by StoreValues and
    // SetFocusToField.
    return {{e_RokZakonczeniaInwestycji, 730}, {e_A, 230}, {e_B, 330}, {e_C, 430},
            {e_D, 530}, {e_Wynik, 30}, {e_KwotaWpisana, 830}};
}

void TFrame_UlgaOdsetkowaField::SetField(TFormulField* F)
{
    TFrame_FormulField::SetField(F);
    // Without a field the key is empty and the caption keeps only its fixed words.
    l_Caption->setText(QStringLiteral("Podpola do poz.%1").arg(F ? F->GetExtKey() : QString()));
    l_Caption->adjustSize();
}

void TFrame_UlgaOdsetkowaField::LoadValues()
{
    TFrame_FormulField::LoadValues();
    if (!Manager() || Manager()->HoldChangeValue)
        return;
    // Without the blocker, loading an empty 830 over a filled edit would raise m_ownAmountCleared,
    // and the next store would write "1" to 630 though the user had cleared nothing.
    const QSignalBlocker quiet(e_KwotaWpisana);
    for (const TRow& r : rows()) {
        r.Edit->setText(FieldText(r.Field));
        r.Edit->setModified(false);
    }
}

bool TFrame_UlgaOdsetkowaField::StoreValues()
{
    TFormulEditor* editor = Manager() ? Manager()->Editor() : nullptr;
    if (!editor)
        return false;
    StoreFramed([&] {
        // Every row but the result is written, modified or not; 30 is only shown here.
        for (const TRow& r : rows())
            if (r.Field != 30)
                editor->StoreSubFieldValue(r.Edit->text(), QString::number(r.Field), QString());
        // Emptying the own amount is recorded in 630 as well, and the flag is then dropped so that
        // the next store does not write it again.
        if (m_ownAmountCleared)
            editor->StoreSubFieldValue(QStringLiteral("1"), QStringLiteral("630"), QString());
        m_ownAmountCleared = false;
        return true;
    });
    return true;
}

TFormulField* TFrame_UlgaOdsetkowaField::GetActiveField()
{
    // A focus on anything outside the table, such as a button, gives no active field.
    QWidget* focus = QApplication::focusWidget();
    for (const TRow& r : rows())
        if (focus == r.Edit)
            return FieldNo(r.Field);
    return nullptr;
}

void TFrame_UlgaOdsetkowaField::UpdateFieldToolbar()
{
    TFrame_FormulField::UpdateFieldToolbar();
    // Set again after the base class has run, so the result stays closed to typing whatever the
    // base did to the edits.
    e_Wynik->setReadOnly(true);
}

void TFrame_UlgaOdsetkowaField::SetFocusToField()
{
    QLineEdit* target = e_RokZakonczeniaInwestycji;
    if (TFormulField* f = GetEditedField()) {
        const int n = f->GetSymbolNo();
        // The result cannot be edited, so for field 30 the focus goes to the own amount when it
        // has text and to the year otherwise. Any other number is looked up in the table: 330
        // leads to e_B, and an unknown one leaves the year.
        if (n == 30)
            target = e_KwotaWpisana->text().isEmpty() ? e_RokZakonczeniaInwestycji : e_KwotaWpisana;
        for (const TRow& r : rows())
            if (r.Field == n && n != 30)
                target = r.Edit;
    }
    target->setFocus(Qt::OtherFocusReason);
}

void TFrame_UlgaOdsetkowaField::b_DalejClick()
{
    // The own amount is the last edit of the form, so GoNext sets out from its end.
    e_KwotaWpisana->setFocus(Qt::OtherFocusReason);
    GoNext();
}
