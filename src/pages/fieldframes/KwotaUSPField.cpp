/*
 * Edits an amount and two pairs of check boxes, kept in sub-fields 5, 900 and 901. Three free
 * functions hold the rules without touching a widget: one turns the stored texts into flags, one
 * turns flags into texts, and one settles a click within a pair. The frame carries the flags
 * between boxes and fields: LoadValues fills the controls, each click passes through boxClick, and
 * StoreValues writes back inside StoreFramed.
 */
#include "pages/fieldframes/KwotaUSPField.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/FormulEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TKwotaUSPOptions LoadKwotaUSP(const QString& Text900, const QString& Text901)
{
    // An unknown or empty text leaves both flags of its pair off, and a single text can never set
    // both.
    TKwotaUSPOptions o;
    o.Przelew = Text900 == QLatin1String("1");
    o.Wplata = Text900 == QLatin1String("2");
    o.Rodz1 = Text901 == QLatin1String("0");
    o.Rodz2 = Text901 == QLatin1String("1");
    return o;
}

void StoreKwotaUSP(const TKwotaUSPOptions& O, QString& Text900, QString& Text901)
{
    // The first flag of a pair wins should both be set. Wplata with Rodz2 gives "2" and "1"; a
    // pair with neither flag gives an empty text.
    Text900 = O.Przelew ? QStringLiteral("1") : O.Wplata ? QStringLiteral("2") : QString();
    Text901 = O.Rodz1 ? QStringLiteral("0") : O.Rodz2 ? QStringLiteral("1") : QString();
}

void ApplyKwotaUSPClick(TKwotaUSPOptions& O, TKwotaUSPBox Clicked)
{
    // O must hold the state after the click. With Przelew on and Wplata just ticked, both are true
    // and Przelew is cleared; a box just unticked clears nothing, so a pair may end with both off.
    switch (Clicked) {
    case TKwotaUSPBox::Przelew: if (O.Przelew) O.Wplata = false; break;
    case TKwotaUSPBox::Wplata: if (O.Wplata) O.Przelew = false; break;
    case TKwotaUSPBox::Rodz1: if (O.Rodz1) O.Rodz2 = false; break;
    case TKwotaUSPBox::Rodz2: if (O.Rodz2) O.Rodz1 = false; break;
    }
}

TFrame_KwotaUSPField::TFrame_KwotaUSPField(QWidget* Parent) : TFrame_FormulField(Parent)
{
    resize(334, 226);
    m_borderColor = QColor(0x80, 0, 0);
    Label1 = new QLabel(QStringLiteral("Kwota:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(14, 18);
    Label1->adjustSize();
    e_Kwota = new QLineEdit(this);
    e_Kwota->setObjectName(QStringLiteral("e_Kwota"));
    e_Kwota->setGeometry(70, 14, 150, 22);
    const auto makeBox = [this](const char* Name, const QString& Text, int X, int Y) {
        auto* c = new QCheckBox(Text, this);
        c->setObjectName(QString::fromLatin1(Name));
        c->move(X, Y);
        c->adjustSize();
        return c;
    };
    c_Przelew = makeBox("c_Przelew", QStringLiteral("Przelew"), 20, 54);
    c_Wplata = makeBox("c_Wplata", QStringLiteral("Wpłata"), 20, 80);
    c_rodz1 = makeBox("c_rodz1", QStringLiteral("Trzyliterowe skróty"), 44, 106);
    c_rodz2 = makeBox("c_rodz2", QStringLiteral("Pełna kwota słownie"), 44, 132);
    b_Dalej = new QToolButton(this);
    b_Dalej->setObjectName(QStringLiteral("b_Dalej"));
    b_Dalej->setText(QStringLiteral("Dalej >"));
    // The button does not take the focus when pressed; b_DalejClick places it by itself.
    b_Dalej->setFocusPolicy(Qt::NoFocus);
    b_Dalej->setGeometry(240, 180, 70, 22);
    connect(c_Przelew, &QCheckBox::clicked, this, [this] { boxClick(c_Przelew, TKwotaUSPBox::Przelew); });
    connect(c_Wplata, &QCheckBox::clicked, this, [this] { boxClick(c_Wplata, TKwotaUSPBox::Wplata); });
    connect(c_rodz1, &QCheckBox::clicked, this, [this] { boxClick(c_rodz1, TKwotaUSPBox::Rodz1); });
    connect(c_rodz2, &QCheckBox::clicked, this, [this] { boxClick(c_rodz2, TKwotaUSPBox::Rodz2); });
    connect(b_Dalej, &QToolButton::clicked, this, [this] { b_DalejClick(); });
}

TKwotaUSPOptions TFrame_KwotaUSPField::options() const
{
    // The values go in by position, so their order must match the members of TKwotaUSPOptions.
    return {c_Przelew->isChecked(), c_Wplata->isChecked(), c_rodz1->isChecked(), c_rodz2->isChecked()};
}

void TFrame_KwotaUSPField::boxClick(QCheckBox* Sender, TKwotaUSPBox Box)
{
    // Qt has already toggled the box when clicked arrives, so options() reads the new state that
    // ApplyKwotaUSPClick expects.
    TKwotaUSPOptions o = options();
    ApplyKwotaUSPClick(o, Box);
    // The blockers last to the end of the method. CheckBoxClick comes last, so it finds the pair
    // already settled.
    const QSignalBlocker a(c_Przelew), b(c_Wplata), c(c_rodz1), d(c_rodz2);
    c_Przelew->setChecked(o.Przelew);
    c_Wplata->setChecked(o.Wplata);
    c_rodz1->setChecked(o.Rodz1);
    c_rodz2->setChecked(o.Rodz2);
    CheckBoxClick(Sender);
}

void TFrame_KwotaUSPField::LoadValues()
{
    TFrame_FormulField::LoadValues();
    if (!Manager() || Manager()->HoldChangeValue)
        return;
    e_Kwota->setText(FieldText(5));
    // StoreValues writes the amount only when it is modified, so a text just loaded is not written
    // back.
    e_Kwota->setModified(false);
    const TKwotaUSPOptions o = LoadKwotaUSP(FieldText(900), FieldText(901));
    const QSignalBlocker a(c_Przelew), b(c_Wplata), c(c_rodz1), d(c_rodz2);
    c_Przelew->setChecked(o.Przelew);
    c_Wplata->setChecked(o.Wplata);
    // The second pair can be used only when 900 was loaded as "2"; otherwise it is greyed but
    // still shows what 901 holds.
    c_rodz1->setEnabled(o.Wplata);
    c_rodz2->setEnabled(o.Wplata);
    c_rodz1->setChecked(o.Rodz1);
    c_rodz2->setChecked(o.Rodz2);
}

bool TFrame_KwotaUSPField::StoreValues()
{
    TFormulEditor* editor = Manager() ? Manager()->Editor() : nullptr;
    if (!editor)
        return false;
    return StoreFramed([&] {
        QString t900, t901;
        StoreKwotaUSP(options(), t900, t901);
        // Unticking both boxes of a pair writes nothing, and the field keeps its earlier value.
        if (!t900.isEmpty())
            SetFieldText(900, t900);
        if (!t901.isEmpty())
            SetFieldText(901, t901);
        // The box fields are written before the amount. An edited amount returns the editor's
        // answer; otherwise a full recalculation is asked for here and the result is false.
        if (e_Kwota->isModified())
            return editor->StoreSubFieldValue(e_Kwota->text(), QStringLiteral("5"), QString());
        if (Calc())
            Calc()->Recalc(nullptr, {.Full = true});
        return false;
    });
}

TFormulField* TFrame_KwotaUSPField::GetActiveField()
{
    return QApplication::focusWidget() == e_Kwota ? FieldNo(5) : nullptr;
}

void TFrame_KwotaUSPField::SetFocusToField()
{
    e_Kwota->setFocus(Qt::OtherFocusReason);
}

void TFrame_KwotaUSPField::b_DalejClick()
{
    // A disabled box cannot take the focus, so c_Wplata stands in as the last usable box before
    // GoNext.
    if (c_rodz2->isEnabled())
        c_rodz2->setFocus(Qt::OtherFocusReason);
    else
        c_Wplata->setFocus(Qt::OtherFocusReason);
    GoNext();
}
