/*
 * Builds the document-properties dialog entirely in code and carries values between its controls
 * and one TFormulData. The constructor makes the widgets and connections, LoadFromDocument
 * remembers the document and fills the controls, and BitBtn1Click writes them back and accepts.
 * Until that click the document is untouched, so a caller loads first and then runs the dialog.
 * The default font and colour come from the program parameters, and the choice not to strike out
 * on screen is kept in a global flag and a parameter instead of in the document.
 */
#include "shell/frame/FontDocForm.h"

#include "base/ApliParams.h"
#include "base/gui/FormPlacement.h"
#include "formmodel/document/FormulData.h"
#include "pages/settings/SettingsValues.h"
#include "pages/view/FormulElements.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QVariant param(const char* Name)
{
    return ApliParams()->GetParam(QString::fromLatin1(Name));
}

// The two strike-out styles of an empty field: one line (1.) and a cross (2.).
QPixmap strikeOutStyles()
{
    // Each sample takes 60 of the 120 pixels. For i = 1 the number starts at x = 60 and the box at
    // 18 + 60 = 78, ending at 115, so a third style would need a wider picture.
    QPixmap picture(120, 34);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 2; ++i) {
        const QRect box(18 + i * 60, 4, 38, 24);
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(box);
        p.drawText(QRect(i * 60, 4, 16, 24), Qt::AlignCenter, QStringLiteral("%1.").arg(i + 1));
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(box.bottomLeft(), box.topRight());
        if (i == 1)
            p.drawLine(box.topLeft(), box.bottomRight());
    }
    return picture;
}

} // namespace

TForm_FontDoc::TForm_FontDoc(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("Form_FontDoc"));
    setWindowTitle(QStringLiteral("Właściwości dokumentu"));
    auto* layout = new QVBoxLayout(this);

    auto* fontRow = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Czcionka danych"), this);
    c_FontDefault = new QCheckBox(QStringLiteral("domyślna"), this);
    c_FontDefault->setObjectName(QStringLiteral("c_FontDefault"));
    fontRow->addWidget(Label1);
    fontRow->addStretch(1);
    fontRow->addWidget(c_FontDefault);
    layout->addLayout(fontRow);
    auto* fontEdit = new QHBoxLayout;
    e_FontsDoc = new TFontComboBox(this);
    e_FontsDoc->setObjectName(QStringLiteral("e_FontsDoc"));
    e_FontsDoc->setFontFilters(QFontComboBox::ScalableFonts);
    e_FontsDoc->setToolTip(QStringLiteral("Spis dostępnych czcionek"));
    e_FontsDoc->view()->setMinimumWidth(261);
    const auto toggle = [this](const char* Name, const QString& Text, const QString& Hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(Name));
        b->setText(Text);
        b->setToolTip(Hint);
        b->setCheckable(true);
        return b;
    };
    b_FontsBDoc = toggle("b_FontsBDoc", QStringLiteral("B"), QStringLiteral("Czcionka pogrubiona"));
    // The button's font is copied, changed and set again, so each letter shows the style it
    // switches on and keeps the rest of the font.
    QFont bold = b_FontsBDoc->font();
    bold.setBold(true);
    b_FontsBDoc->setFont(bold);
    b_FontsIDoc = toggle("b_FontsIDoc", QStringLiteral("I"), QStringLiteral("Czcionka pochyła"));
    QFont italic = b_FontsIDoc->font();
    italic.setItalic(true);
    b_FontsIDoc->setFont(italic);
    fontEdit->addWidget(e_FontsDoc, 1);
    fontEdit->addWidget(b_FontsBDoc);
    fontEdit->addWidget(b_FontsIDoc);
    layout->addLayout(fontEdit);

    rg_color = new QGroupBox(QStringLiteral("Kolor czcionki"), this);
    rg_color->setObjectName(QStringLiteral("rg_color"));
    auto* colors = new QHBoxLayout(rg_color);
    m_colors = new QButtonGroup(this);
    // The ids follow the caption order: 0 default, 1 black, 2 blue. LoadFromDocument and
    // BitBtn1Click rely on these numbers, so a new or moved caption must be matched in both.
    int id = 0;
    for (const char* caption : {"domyślny", "czarny", "niebieski"}) {
        auto* r = new QRadioButton(QString::fromUtf8(caption), rg_color);
        m_colors->addButton(r, id++);
        colors->addWidget(r);
    }
    layout->addWidget(rg_color);

    c_UpperCase = new QCheckBox(QStringLiteral("Wielkie litery"), this);
    c_UpperCase->setObjectName(QStringLiteral("c_UpperCase"));
    layout->addWidget(c_UpperCase);

    g_StrikeOut = new QGroupBox(QStringLiteral("Przekreślanie pustych pól"), this);
    g_StrikeOut->setObjectName(QStringLiteral("g_StrikeOut"));
    auto* strike = new QGridLayout(g_StrikeOut);
    c_StrikeOutDoc = new QCheckBox(QStringLiteral("Przekreślone"), g_StrikeOut);
    c_StrikeOutDoc->setObjectName(QStringLiteral("c_StrikeOutDoc"));
    c_StrikeOutNoScreen = new QCheckBox(QStringLiteral("Nie przekreślaj na ekranie"), g_StrikeOut);
    c_StrikeOutNoScreen->setObjectName(QStringLiteral("c_StrikeOutNoScreen"));
    c_Line = new QRadioButton(QStringLiteral("&1."), g_StrikeOut);
    c_Line->setObjectName(QStringLiteral("c_Line"));
    c_Cross = new QRadioButton(QStringLiteral("&2."), g_StrikeOut);
    c_Cross->setObjectName(QStringLiteral("c_Cross"));
    // The two radio buttons exclude each other because they share a parent. One is checked from
    // the start, so a document with a type other than 1 or 3 still finds a selection here.
    c_Cross->setChecked(true);
    auto* picture = new QLabel(g_StrikeOut);
    picture->setPixmap(strikeOutStyles());
    strike->addWidget(c_StrikeOutDoc, 0, 0, 1, 2);
    strike->addWidget(c_StrikeOutNoScreen, 1, 0, 1, 2);
    auto* styles = new QHBoxLayout;
    styles->addWidget(c_Line);
    styles->addWidget(c_Cross);
    styles->addStretch(1);
    strike->addLayout(styles, 2, 0);
    strike->addWidget(picture, 2, 1, Qt::AlignRight);
    layout->addWidget(g_StrikeOut);

    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(this);
    BitBtn1 = buttons->addButton(QStringLiteral("Akceptuj"), QDialogButtonBox::AcceptRole);
    BitBtn2 = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    BitBtn1->setDefault(true);
    // The click goes straight to BitBtn1Click, which calls accept() itself after storing. The
    // box's accepted signal stays unconnected, so the dialog cannot close ahead of the store.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // This listens to clicked, not toggled: setChecked() in LoadFromDocument emits no clicked, so
    // loading a document does not replace its own font with the program's default.
    connect(c_FontDefault, &QCheckBox::clicked, this, [this] { c_FontDefaultClick(); });
}

int TForm_FontDoc::ColorIndex() const
{
    return m_colors->checkedId();
}

void TForm_FontDoc::UpdateFontControls()
{
    // The controls are only disabled, not emptied. BitBtn1Click stores their font and style in
    // either case.
    const bool own = !c_FontDefault->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(e_FontsDoc), static_cast<QWidget*>(b_FontsBDoc), static_cast<QWidget*>(b_FontsIDoc)})
        w->setEnabled(own);
}

void TForm_FontDoc::LoadFromDocument(TFormulData* Data)
{
    // Set before the null check, so a call with nullptr also lets go of the former document;
    // BitBtn1Click then closes the dialog without storing anything.
    m_data = Data;
    if (!Data)
        return;
    c_FontDefault->setChecked(Data->FontDef);
    e_FontsDoc->SetFontName(Data->FontName);
    // FontStyle is a set of bits: 1 bold, 2 italic, so 3 ticks both buttons.
    b_FontsIDoc->setChecked(Data->FontStyle & 2);
    b_FontsBDoc->setChecked(Data->FontStyle & 1);
    c_UpperCase->setChecked(Data->UpperCase);
    // Only 4 counts as struck out. BitBtn1Click writes 4 or 3, so any other value shows as
    // unticked and becomes 3 on accepting.
    c_StrikeOutDoc->setChecked(Data->StrikeOut() == 4);
    c_StrikeOutNoScreen->setChecked(StrikeoutNoScreenFlag);
    // Type 1 is the cross and 3 the single line, which is not the order of the numbers shown
    // beside the buttons.
    if (Data->StrikeOutType() == 1)
        c_Cross->setChecked(true);
    else if (Data->StrikeOutType() == 3)
        c_Line->setChecked(true);
    UpdateFontControls();
    // a colour the dialog does not offer leaves the group as it is
    if (!Data->FontColorSet)
        m_colors->button(0)->setChecked(true);
    else if (Data->FontColor == FontColorBlack)
        m_colors->button(1)->setChecked(true);
    else if (Data->FontColor == FontColorBlue)
        m_colors->button(2)->setChecked(true);
}

void TForm_FontDoc::c_FontDefaultClick()
{
    // Runs on ticking and on unticking alike: the default font is loaded each time, so a user who
    // unticks the box starts choosing from the default.
    e_FontsDoc->SetFontName(param("FontNameDoc").toString());
    const int style = ReadIntParam(param("FontStyleDoc"), 0);
    b_FontsIDoc->setChecked(style & 2);
    b_FontsBDoc->setChecked(style & 1);
    UpdateFontControls();
}

void TForm_FontDoc::BitBtn1Click()
{
    if (TFormulData* data = m_data) {
        data->FontName = e_FontsDoc->FontName();
        data->FontDef = c_FontDefault->isChecked();
        switch (ColorIndex()) {
        case 0:
            // The default still stores a real colour, read from the parameters, while FontColorSet
            // = false marks it as not chosen for this document. LoadFromDocument looks at that
            // mark first.
            data->FontColor = ReadIntParam(param("FontColorDoc"), FontColorBlack);
            data->FontColorSet = false;
            break;
        case 1:
            data->FontColor = FontColorBlack;
            data->FontColorSet = true;
            break;
        case 2:
            data->FontColor = FontColorBlue;
            data->FontColorSet = true;
            break;
        // No button is checked (-1) when the document's colour is not on offer; its colour and
        // mark are then kept.
        default:
            break;
        }
        // The reverse of the bits read on loading: italic and bold together give 2 + 1 = 3.
        data->FontStyle = quint8((b_FontsIDoc->isChecked() ? 2 : 0) + (b_FontsBDoc->isChecked() ? 1 : 0));
        data->UpperCase = c_UpperCase->isChecked();
        data->SetStrikeOut(c_StrikeOutDoc->isChecked() ? 4 : 3);
        StrikeoutNoScreenFlag = c_StrikeOutNoScreen->isChecked();
        // The flag and the parameter are written together so that they agree; this choice holds
        // beyond the document being edited.
        ApliParams()->SetParam(QStringLiteral("StrikeoutNoScreen"), StrikeoutNoScreenFlag);
        if (c_Cross->isChecked())
            data->SetStrikeOutType(1);
        else if (c_Line->isChecked())
            data->SetStrikeOutType(3);
    }
    accept();
}
