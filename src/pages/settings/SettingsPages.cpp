/*
 * Builds settings pages and a small font dialog, and keeps the hooks through which other code
 * supplies the proxy dialog and the open documents. A page's constructor makes and connects the
 * widgets, adds the page to the dialog when its parent is one, and ends with LoadParams, which
 * needs those widgets to exist. LoadParams fills the fields from the application parameters; OnUse
 * writes them back and returns a flag. Font changes do not wait for the user to confirm the whole
 * dialog, and dictionary edits go straight into the shared dictionary, which OnUse then stores as
 * one text.
 */
#include "pages/settings/SettingsPages.h"

#include "base/ApliParams.h"
#include "base/Folders.h"
#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/FormPlacement.h"
#include "base/gui/SelectFolder.h"
#include "base/gui/WindowRoutines.h"
#include "declarations/ImportFolders.h"
#include "formmodel/document/FormulData.h"
#include "pages/editing/AutoComplement.h"
#include "pages/editing/ScaleForm.h"
#include "pages/editing/SpinFloatEdit.h"
#include "pages/settings/ApliParamsForm.h"
#include "pages/settings/FolderEdit.h"
#include "pages/settings/FormFontManager.h"
#include "pages/settings/SettingsValues.h"
#include "pages/view/TextFit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

// ---- shared pieces ----------------------------------------------------------------------

namespace {

// A function-local static is built on first call, so a hook can be set even while other static
// objects are still being initialised. The reference lets the setter swap the content in place.
TProxyDialogHook& proxyHook()
{
    static TProxyDialogHook hook;
    return hook;
}

TOpenDocumentsHook& documentsHook()
{
    static TOpenDocumentsHook hook;
    return hook;
}

TApliParams* params() { return ApliParams(); }
QVariant param(const char* Name) { return params()->GetParam(QString::fromLatin1(Name)); }
void setParam(const char* Name, const QVariant& Value) { params()->SetParam(QString::fromLatin1(Name), Value); }

// Tool tips are eaten while the user has switched hints off.
class THintFilter : public QObject {
public:
    // Returning true stops the event. Installed on the application object, the filter sees events
    // of every widget in the GUI thread, so one instance is enough for all tool tips.
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        return Event->type() == QEvent::ToolTip || QObject::eventFilter(Watched, Event);
    }
};


// Gives null when the page sits in some other window, so callers must test the result.
TForm_ApliParams* dialogOf(QWidget* Page)
{
    return dynamic_cast<TForm_ApliParams*>(Page->window());
}

void addToDialog(QWidget* Page, const QString& Caption)
{
    // Only the direct parent counts here, while dialogOf looks at the whole window. A page created
    // with another owner stays a plain widget and is not added anywhere.
    if (auto* Dialog = dynamic_cast<TForm_ApliParams*>(Page->parentWidget()))
        TForm_ApliParams::AddPage(Dialog, Page, Caption);
}

QToolButton* styleButton(const QString& Text, const QString& Hint, QWidget* Parent)
{
    auto* B = new QToolButton(Parent);
    B->setText(Text);
    B->setToolTip(Hint);
    B->setCheckable(true);
    B->setFixedSize(24, 24);
    QFont F = B->font();
    // The caption also decides the look: "B" is drawn bold and "I" italic, and another text would
    // leave the font plain.
    F.setBold(Text == QLatin1String("B"));
    F.setItalic(Text == QLatin1String("I"));
    B->setFont(F);
    return B;
}

QLabel* heading(const QString& Text, QWidget* Parent)
{
    auto* L = new QLabel(Text, Parent);
    QFont F = L->font();
    F.setBold(true);
    L->setFont(F);
    return L;
}

TSpinFloatEdit* scaleEdit(QWidget* Parent)
{
    auto* E = new TSpinFloatEdit(Parent);
    E->Increment = 10;
    E->SetDecimal(1);
    // The limits are the same ones for every scale field on the page. The 100 set below is only a
    // start value; LoadParams replaces it.
    E->SetMin(MinScale);
    E->SetMax(MaxScale);
    E->SetThousandSep(false);
    E->SetSuffix(QStringLiteral(" %"));
    E->SetValue(100);
    E->setFixedWidth(100);
    return E;
}

} // namespace

// The static pointer is the whole state: a filter exists exactly while hints are off. Repeating
// the same setting therefore does nothing, and a second filter is never installed.
void SetHintsShown(bool On)
{
    static THintFilter* filter = nullptr;
    if (!qApp)
        return;
    if (!On && !filter) {
        filter = new THintFilter;
        // The application becomes the owner, so a filter still installed at exit is deleted
        // together with it.
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    } else if (On && filter) {
        qApp->removeEventFilter(filter);
        delete filter;
        // Must be cleared after the delete; otherwise the next switch-off would take the old
        // pointer for an installed filter and do nothing.
        filter = nullptr;
    }
}

// Returns the hook that was set before, so a caller can put it back later. Passing an empty hook
// turns the proxy dialog off.
TProxyDialogHook SetProxyDialogHook(TProxyDialogHook Hook) { return std::exchange(proxyHook(), std::move(Hook)); }

TOpenDocumentsHook SetOpenDocumentsHook(TOpenDocumentsHook Hook)
{
    return std::exchange(documentsHook(), std::move(Hook));
}

bool ProxyDialogHookSet() { return bool(proxyHook()); }

void RunProxyDialog(QWidget* Parent)
{
    if (proxyHook())
        proxyHook()(Parent);
}

// With no hook set, Visit is not called at all, which to the caller looks the same as having no
// open documents.
void ForEachOpenDocument(const std::function<void(const TOpenDocument&)>& Visit)
{
    if (documentsHook())
        documentsHook()(Visit);
}

TQELLabel::TQELLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent)
{
    // Qt paints the parent behind every child already; a filled background would show as a
    // grey box on tab pages and group boxes, whose colour is not the window's
    setAutoFillBackground(false);
}

// ---- the font dialog --------------------------------------------------------------------

TSmallFontDialog::TSmallFontDialog(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Czcionka"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Czcionka:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Wielkość:"), this), 0, 1);
    e_Name = new TFontComboBox(this);
    e_Name->setEditable(false);
    l_Size = new QListWidget(this);
    // Row and size differ by 4: row 0 is size 4 and row 8 is size 12. SetChoice and FontSize both
    // count on this, so a change of the range has to be made in all three places.
    for (int Size = 4; Size <= 12; ++Size)
        l_Size->addItem(QString::number(Size));
    l_Size->setFixedWidth(70);
    c_Bold = new QCheckBox(QStringLiteral("Pogrubiona"), this);
    c_Italic = new QCheckBox(QStringLiteral("Pochyła"), this);
    auto* style = new QVBoxLayout;
    style->addWidget(e_Name);
    style->addWidget(c_Bold);
    style->addWidget(c_Italic);
    style->addStretch(1);
    grid->addLayout(style, 1, 0);
    grid->addWidget(l_Size, 1, 1);
    auto* sampleBox = new QGroupBox(QStringLiteral("Przykład"), this);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    l_Sample = new QLabel(QStringLiteral("AaBbŻżŹźĆć 123"), sampleBox);
    l_Sample->setAlignment(Qt::AlignCenter);
    l_Sample->setMinimumHeight(40);
    sampleLayout->addWidget(l_Sample);
    grid->addWidget(sampleBox, 2, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    b_Apply = buttons->addButton(QStringLiteral("Zastosuj"), QDialogButtonBox::ApplyRole);
    b_Help = buttons->addButton(QStringLiteral("Pomoc"), QDialogButtonBox::HelpRole);
    b_Help->setEnabled(false);  // the settings have no help page of their own
    grid->addWidget(buttons, 3, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // OnApply is looked up at the click, so it may be assigned after the dialog is built. The
    // apply role neither accepts nor rejects, which keeps the dialog open for further tries.
    connect(b_Apply, &QPushButton::clicked, this, [this] {
        if (OnApply)
            OnApply();
    });
    connect(e_Name, &QFontComboBox::currentFontChanged, this, [this] { updateSample(); });
    connect(l_Size, &QListWidget::currentRowChanged, this, [this] { updateSample(); });
    connect(c_Bold, &QCheckBox::toggled, this, [this] { updateSample(); });
    connect(c_Italic, &QCheckBox::toggled, this, [this] { updateSample(); });
}

void TSmallFontDialog::SetChoice(const QString& Name, int Size, bool Bold, bool Italic)
{
    // The default name stands for the desktop's font and not for a family to look up in the list,
    // so the family the application really uses is selected instead.
    e_Name->SetFontName(Name.compare(QLatin1String(DefaultUiFontName), Qt::CaseInsensitive) == 0
                            ? QApplication::font().family()
                            : Name);
    // Sizes outside the list go to its nearest end: 8 selects row 4, while 14 becomes 12 and
    // selects row 8.
    l_Size->setCurrentRow(qBound(4, Size, 12) - 4);
    c_Bold->setChecked(Bold);
    c_Italic->setChecked(Italic);
    // Called directly because Qt sends no change signal for a control that already has the given
    // value; a choice equal to the current state would leave the sample in its old font.
    updateSample();
}

QString TSmallFontDialog::FontName() const { return e_Name->FontName(); }
// With no row selected the size falls back to 8, the same default that LoadParams uses for a
// missing font size.
int TSmallFontDialog::FontSize() const { return l_Size->currentRow() < 0 ? 8 : l_Size->currentRow() + 4; }
bool TSmallFontDialog::Bold() const { return c_Bold->isChecked(); }
bool TSmallFontDialog::Italic() const { return c_Italic->isChecked(); }

void TSmallFontDialog::updateSample()
{
    QFont F(FontName(), FontSize());
    F.setBold(Bold());
    F.setItalic(Italic());
    l_Sample->setFont(F);
}

// ---- "Ogólne" ----------------------------------------------------------------------------

TFrame_UniversalParams::TFrame_UniversalParams(QWidget* Owner) : QWidget(Owner)
{
    auto* layout = new QVBoxLayout(this);
    c_ShowHint = new QCheckBox(QStringLiteral("Wyświetlanie podpowiedzi w \"dymkach\""), this);
    c_ShowHint->setToolTip(QStringLiteral("Wyświetlanie podpowiedzi właśnie takich jak ta."));
    layout->addWidget(c_ShowHint);
    layout->addSpacing(8);
    // Builds one font line. The widget pointers come in by reference, so the same code fills the
    // members of either line. RowNo, 1 or 2, is kept in the button's handler and later picks the
    // widgets and the m_fontNames entry.
    const auto row = [this, layout](const QString& Caption, QLineEdit*& Name, QToolButton*& Button, QLabel*& Size,
                                    QToolButton*& B, QToolButton*& I, int RowNo) {
        layout->addWidget(new QLabel(Caption, this));
        auto* line = new QHBoxLayout;
        Name = new QLineEdit(this);
        Button = new QToolButton(this);
        Button->setText(QStringLiteral("…"));
        Button->setToolTip(QStringLiteral("Otwiera wybór czcionek"));
        Size = new QLabel(this);
        Size->setMinimumWidth(24);
        B = styleButton(QStringLiteral("B"), QStringLiteral("Czcionka pogrubiona"), this);
        I = styleButton(QStringLiteral("I"), QStringLiteral("Czcionka pochyła"), this);
        line->addWidget(Name, 1);
        line->addWidget(Button);
        line->addSpacing(8);
        line->addWidget(new QLabel(QStringLiteral("Wielkość:"), this));
        line->addWidget(Size);
        line->addWidget(B);
        line->addWidget(I);
        layout->addLayout(line);
        connect(Button, &QToolButton::clicked, this, [this, RowNo] { FontButtonClick(RowNo); });
        // The clicked signal comes only from the user. With toggled, the setChecked calls in
        // LoadParams would run FontChange and apply the settings while the page is still being
        // filled.
        connect(B, &QToolButton::clicked, this, [this] { FontChange(); });
        connect(I, &QToolButton::clicked, this, [this] { FontChange(); });
    };
    row(QStringLiteral("Czcionka okna dokumentu i okna wydruku:"), c_Fonts, c_FontsButton, l_FontsSize, b_FontsB,
        b_FontsI, 1);
    layout->addSpacing(4);
    row(QStringLiteral("Czcionka pozostałych okien:"), c_Fonts2, c_FontsButton2, l_FontsSize2, b_FontsB2, b_FontsI2, 2);
    layout->addStretch(1);
    connect(c_ShowHint, &QCheckBox::clicked, this, [this] { Modified = true; });
    addToDialog(this, QStringLiteral("Ogólne"));
    LoadParams();
}

void TFrame_UniversalParams::LoadParams()
{
    c_ShowHint->setChecked(ReadBoolParam(param("ShowHint"), true));
    const auto load = [this](int Row, QLineEdit* Name, QLabel* Size, QToolButton* B, QToolButton* I, const QVariant& N,
                             const QVariant& S, const QVariant& St) {
        const int Points = ReadIntParam(S, 8);
        const int Style = ReadIntParam(St, 0);
        // Keeps the name as stored beside the family that Qt really resolves it to. The field
        // shows the resolved family, and fontNameToStore uses the pair to tell an untouched field
        // from an edited one.
        StoredFontName& names = m_fontNames[Row - 1];
        names.Stored = N.toString();
        // FontOf treats the default name as the desktop's font, so QFontInfo reports that font's
        // family and the user sees a real name.
        names.Shown = QFontInfo(TFormFontManager::FontOf(names.Stored, Points, Style)).family();
        Name->setText(names.Shown);
        Size->setText(QString::number(Points));
        B->setChecked(Style & 1);
        I->setChecked(Style & 2);
    };
    load(1, c_Fonts, l_FontsSize, b_FontsB, b_FontsI, param("FontName"), param("FontSize"), param("FontStyle"));
    load(2, c_Fonts2, l_FontsSize2, b_FontsB2, b_FontsI2, param("FontName2"), param("FontSize2"), param("FontStyle2"));
    Modified = false;
}

// Keeps a stored name from being replaced by its resolved form. If "MS Sans Serif" is shown as
// "Noto Sans" and the field is left alone, "MS Sans Serif" is stored again and still follows the
// desktop; if the user types "Arial", "Arial" is stored. Once the entry has been cleared by the
// font dialog, Shown is empty, so even a choice of the same "Noto Sans" is stored under that name.
QString TFrame_UniversalParams::fontNameToStore(int Row) const
{
    const StoredFontName& names = m_fontNames[Row - 1];
    const QString shown = (Row == 1 ? c_Fonts : c_Fonts2)->text();
    return shown == names.Shown ? names.Stored : shown;
}

void TFrame_UniversalParams::FontButtonClick(int Row)
{
    QLineEdit* Name = Row == 1 ? c_Fonts : c_Fonts2;
    QLabel* Size = Row == 1 ? l_FontsSize : l_FontsSize2;
    QToolButton* B = Row == 1 ? b_FontsB : b_FontsB2;
    QToolButton* I = Row == 1 ? b_FontsI : b_FontsI2;
    TSmallFontDialog Dialog(window());
    Dialog.SetChoice(Name->text(), StrToIntVal(Size->text()), B->isChecked(), I->isChecked());
    // Runs for each press of the apply button and once more on acceptance. It captures locals by
    // reference, which holds because the dialog's run ends before this function returns. Rejecting
    // the dialog does not undo what was already applied.
    const auto take = [&] {
        m_fontNames[Row - 1] = {};  // a font chosen in the dialog is stored by its own name
        Name->setText(Dialog.FontName());
        Size->setText(QString::number(Dialog.FontSize()));
        B->setChecked(Dialog.Bold());
        I->setChecked(Dialog.Italic());
        FontChange();
    };
    Dialog.OnApply = take;
    if (RunDialog(Dialog) == QDialog::Accepted)
        take();
}

void TFrame_UniversalParams::FontChange()
{
    // The order matters: LoadFont builds the font from the stored parameters, not from this page's
    // fields, so the dialog has to apply its pages first. Outside the settings dialog that step is
    // skipped and the stored font is loaded again.
    if (TForm_ApliParams* Dialog = dialogOf(this))
        Dialog->b_UseClick();
    FormFontManager()->LoadFont();
}

bool TFrame_UniversalParams::OnUse()
{
    // Packs the buttons into the bits LoadParams reads: bold alone gives 1, italic alone 2, both
    // 3.
    const auto style = [](QToolButton* B, QToolButton* I) { return (B->isChecked() ? 1 : 0) + (I->isChecked() ? 2 : 0); };
    setParam("ShowHint", c_ShowHint->isChecked());
    setParam("FontName", fontNameToStore(1));
    setParam("FontSize", StrToIntVal(l_FontsSize->text()));
    setParam("FontStyle", style(b_FontsB, b_FontsI));
    setParam("FontName2", fontNameToStore(2));
    setParam("FontSize2", StrToIntVal(l_FontsSize2->text()));
    setParam("FontStyle2", style(b_FontsB2, b_FontsI2));
    // Switches tool tips at once, so the user sees the effect while the settings are still open.
    SetHintsShown(c_ShowHint->isChecked());
    // The parameters above are written whatever this flag says. It is set by a click on the hint
    // box and cleared by LoadParams; font changes are applied through FontChange and do not touch
    // it.
    return Modified;
}

// ---- "Jakość grafiki" --------------------------------------------------------------------

TFrame_GraphParams::TFrame_GraphParams(QWidget* Owner) : QWidget(Owner)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading(QStringLiteral("Wygładzanie czcionek na ekranie"), this));
    // One slider with two scales: the quality of the text over it, what that costs in drawing
    // speed under it, so that both pairs of ends read as the ends of the one slider.
    auto* quality = new QHBoxLayout;
    quality->addWidget(new QLabel(QStringLiteral("Bez wygładzania"), this));
    quality->addStretch(1);
    quality->addWidget(new QLabel(QStringLiteral("Najlepsza jakość"), this));
    layout->addLayout(quality);
    tb_AliasLevel = new QSlider(Qt::Horizontal, this);
    // The slider position is the stored AALevel itself, so LoadParams and OnUse need no conversion
    // between them.
    tb_AliasLevel->setRange(0, 4);
    tb_AliasLevel->setPageStep(1);
    tb_AliasLevel->setTickPosition(QSlider::TicksBelow);
    tb_AliasLevel->setTickInterval(1);
    layout->addWidget(tb_AliasLevel);
    auto* speed = new QHBoxLayout;
    speed->addWidget(new QLabel(QStringLiteral("Szybko"), this));
    speed->addStretch(1);
    l_Speed = new QLabel(QStringLiteral("Szybkość rysowania tekstów"), this);
    speed->addWidget(l_Speed);
    speed->addStretch(1);
    speed->addWidget(new QLabel(QStringLiteral("Powoli"), this));
    layout->addLayout(speed);
    c_AliasPrint = new QCheckBox(QStringLiteral("Wygładzanie czcionek na wydruku"), this);
    c_AliasPrint->setToolTip(QStringLiteral("Włącza wygładzanie czcionek także na wydruku. \nWygładzanie może spowolnić wydruk."));
    l_AliasPrint = new QLabel(QStringLiteral("Zastosowanie ma sens dla drukarek kolorowych\no słabej jakości wydruku"), this);
    layout->addWidget(c_AliasPrint);
    layout->addWidget(l_AliasPrint);
    layout->addStretch(1);
    addToDialog(this, QStringLiteral("Jakość grafiki"));
    LoadParams();
}

void TFrame_GraphParams::LoadParams()
{
    tb_AliasLevel->setValue(ClampAALevel(param("AALevel"), DefaultAALevel));
    // Any level above zero counts as on, and OnUse writes back just 0 or 1: a stored 2 checks the
    // box and is saved as 1.
    c_AliasPrint->setChecked(ReadIntParam(param("AALevelPrint"), DefaultAALevelPrint) > 0);
    // The print option is hidden but still loaded, because OnUse reads the box when saving;
    // skipping the load would overwrite the stored choice with "off".
    c_AliasPrint->hide();
    l_AliasPrint->hide();
}

bool TFrame_GraphParams::OnUse()
{
    setParam("AALevel", tb_AliasLevel->value());
    setParam("AALevelPrint", c_AliasPrint->isChecked() ? 1 : 0);
    // The page keeps no record of changes, so it reports one each time it is used.
    return true;
}

// ---- "Skalowanie" ------------------------------------------------------------------------

TFrame_ScaleParams::TFrame_ScaleParams(QWidget* Owner) : QWidget(Owner)
{
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new TQELLabel(QStringLiteral("Lista skal\nrysunków w %:"), this));
    l_Scale = new QListWidget(this);
    l_Scale->setFixedWidth(90);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(l_Scale);
    auto* moves = new QVBoxLayout;
    b_Up = new QToolButton(this);
    b_Up->setArrowType(Qt::UpArrow);
    b_Down = new QToolButton(this);
    b_Down->setArrowType(Qt::DownArrow);
    moves->addStretch(1);
    moves->addWidget(b_Up);
    moves->addWidget(b_Down);
    moves->addStretch(1);
    listRow->addLayout(moves);
    left->addLayout(listRow, 1);
    b_Add = new QPushButton(QStringLiteral("&Dodaj"), this);
    b_Del = new QPushButton(QStringLiteral("&Usuń"), this);
    auto* addDel = new QHBoxLayout;
    addDel->addWidget(b_Add);
    addDel->addWidget(b_Del);
    left->addLayout(addDel);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    Panel1 = new QGroupBox(QStringLiteral("Skala domyślna:"), this);
    Panel1->setToolTip(QStringLiteral("Skala domyślna, gdy program nie ma innego wzorca."));
    auto* p1 = new QGridLayout(Panel1);
    bs_adjust = new QRadioButton(QStringLiteral("Dopasowanie do okna"), Panel1);
    bs_other = new QRadioButton(QStringLiteral("Inna:"), Panel1);
    bs_eOther = scaleEdit(Panel1);
    p1->addWidget(bs_adjust, 0, 0, 1, 2);
    p1->addWidget(bs_other, 1, 0);
    p1->addWidget(bs_eOther, 1, 1, Qt::AlignLeft);
    auto* docBox = new QGroupBox(QStringLiteral("Skala otwieranego dokumentu:"), this);
    auto* p2 = new QGridLayout(docBox);
    sd_LastUse = new QRadioButton(QStringLiteral("Ostatnia"), docBox);
    sd_LastUseDoc = new QRadioButton(QStringLiteral("Ostatnia wzoru dokumentu"), docBox);
    sd_Adjust = new QRadioButton(QStringLiteral("Dopasowanie do okna"), docBox);
    sd_other = new QRadioButton(QStringLiteral("Inna:"), docBox);
    sd_eOther = scaleEdit(docBox);
    p2->addWidget(sd_LastUse, 0, 0, 1, 2);
    p2->addWidget(sd_LastUseDoc, 1, 0, 1, 2);
    p2->addWidget(sd_Adjust, 2, 0, 1, 2);
    p2->addWidget(sd_other, 3, 0);
    p2->addWidget(sd_eOther, 3, 1, Qt::AlignLeft);
    right->addWidget(docBox);
    right->addWidget(Panel1);
    auto* stretchBox = new QGroupBox(QStringLiteral("Rozciągnięcie pionowe:"), this);
    auto* p3 = new QGridLayout(stretchBox);
    e_AspectRatio = scaleEdit(stretchBox);
    e_AspectRatioPrint = scaleEdit(stretchBox);
    l_AspectRatioPrint = new TQELLabel(QStringLiteral("na wydruku:"), stretchBox);
    p3->addWidget(new TQELLabel(QStringLiteral("na ekranie:"), stretchBox), 0, 0);
    p3->addWidget(e_AspectRatio, 0, 1, Qt::AlignLeft);
    p3->addWidget(l_AspectRatioPrint, 1, 0);
    p3->addWidget(e_AspectRatioPrint, 1, 1, Qt::AlignLeft);
    right->addWidget(stretchBox);
    right->addStretch(1);
    layout->addLayout(right, 1);
    // the radio buttons of each group exclude each other only within their group box
    connect(b_Add, &QPushButton::clicked, this, [this] { b_AddClick(); });
    connect(b_Del, &QPushButton::clicked, this, [this] { b_DelClick(); });
    connect(b_Up, &QToolButton::clicked, this, [this] { b_UpClick(); });
    connect(b_Down, &QToolButton::clicked, this, [this] { b_DownClick(); });
    // These handlers answer user clicks only. LoadParams sets the buttons from code, which sends
    // no clicked signal, and so calls UpdateEnabled itself.
    for (QRadioButton* R : {sd_LastUse, sd_LastUseDoc, sd_Adjust, sd_other, bs_other, bs_adjust})
        connect(R, &QRadioButton::clicked, this, [this] { UpdateEnabled(); });
    addToDialog(this, QStringLiteral("Skalowanie"));
    LoadParams();
}

void TFrame_ScaleParams::LoadParams()
{
    e_AspectRatio->SetValue(ClampScale(ReadNumberParam(param("AspectRatio"), 100)));
    e_AspectRatioPrint->SetValue(ClampScale(ReadNumberParam(param("AspectRatioPrinter"), 100)));
    // addItems appends, so without this a second LoadParams would show every scale twice.
    l_Scale->clear();
    l_Scale->addItems(ScaleDefsList(param("ScaleDefs").toString()));
    (ReadIntParam(param("BeginScaleId"), 0) == 1 ? bs_other : bs_adjust)->setChecked(true);
    bs_eOther->SetValue(StoredScale(param("BeginScale")));
    // The numbers are the stored form and must match those written in OnUse: 0 fits the window, 1
    // takes the scale typed beside the button, 2 the last used one, 3 the last one of the
    // document's template. A missing or unknown number fits the window.
    switch (ReadIntParam(param("BeginDocScaleId"), 0)) {
    case 1: sd_other->setChecked(true); break;
    case 2: sd_LastUse->setChecked(true); break;
    case 3: sd_LastUseDoc->setChecked(true); break;
    default: sd_Adjust->setChecked(true); break;
    }
    sd_eOther->SetValue(StoredScale(param("BeginDocScale")));
    UpdateEnabled();
    // Hidden, yet filled above, because OnUse stores this field too and would otherwise replace
    // the saved print ratio with the start value of 100.
    e_AspectRatioPrint->hide();
    l_AspectRatioPrint->hide();
    ListModified = false;
}

// The default scale is a fallback for the two "last used" choices, which may have nothing to go
// back to, so its box is active only with them. With the "other" choice for opened documents, for
// instance, the whole default box is grey and only sd_eOther can be edited.
void TFrame_ScaleParams::UpdateEnabled()
{
    const bool last = sd_LastUse->isChecked() || sd_LastUseDoc->isChecked();
    Panel1->setEnabled(last);
    bs_adjust->setEnabled(last);
    bs_other->setEnabled(last);
    bs_eOther->setEnabled(last && bs_other->isChecked());
    sd_eOther->setEnabled(sd_other->isChecked());
}

void TFrame_ScaleParams::b_AddClick()
{
    double Scale = 0;
    // A zero scale is treated like a cancelled question and leaves the list unchanged.
    if (!AskNewScale(Scale, b_Add) || Scale == 0)
        return;
    // Clamping and formatting come before the search so that the compared text is the one the list
    // would hold. Two different entries above MaxScale both become the text of MaxScale, and the
    // second only selects the row the first one made.
    const QString Text = FormatScale(ClampScale(Scale));
    auto Found = l_Scale->findItems(Text, Qt::MatchExactly);
    if (Found.isEmpty()) {
        l_Scale->addItem(Text);
        l_Scale->setCurrentRow(l_Scale->count() - 1);
    } else {
        l_Scale->setCurrentItem(Found.first());
    }
    ListModified = true;
}

void TFrame_ScaleParams::b_DelClick()
{
    const int Row = l_Scale->currentRow();
    // A list can have a current row that is not selected, so both are tested. The row test has to
    // be first, since currentItem is null when there is no current row.
    if (Row < 0 || !l_Scale->currentItem()->isSelected()) {
        ShowMessageBox(QStringLiteral("Wskaż w spisie skalę do usunięcia !"), QStringLiteral("Informacja"),
                       MB::OK | MB::ICONINFORMATION);
        l_Scale->setFocus();
        return;
    }
    // takeItem passes ownership to the caller, and the list will no longer free the item, hence
    // the delete.
    delete l_Scale->takeItem(Row);
    ListModified = true;
}

void TFrame_ScaleParams::b_UpClick()
{
    const int Row = l_Scale->currentRow();
    if (Row > 0) {
        // The item is taken out before insertItem runs, so the target index refers to the
        // shortened list. In A, B, C with Row 2, taking C leaves A, B, and inserting at 1 gives A,
        // C, B.
        l_Scale->insertItem(Row - 1, l_Scale->takeItem(Row));
        // The selection follows the moved item, so pressing the button again moves the same scale
        // further.
        l_Scale->setCurrentRow(Row - 1);
    }
    ListModified = true;
}

void TFrame_ScaleParams::b_DownClick()
{
    const int Row = l_Scale->currentRow();
    if (Row >= 0 && Row < l_Scale->count() - 1) {
        // The index again refers to the shortened list: in A, B, C with Row 0, taking A leaves B,
        // C, and inserting at 1 gives B, A, C. The test above keeps the last row in place.
        l_Scale->insertItem(Row + 1, l_Scale->takeItem(Row));
        l_Scale->setCurrentRow(Row + 1);
    }
    ListModified = true;
}

bool TFrame_ScaleParams::OnUse()
{
    setParam("AspectRatio", double(e_AspectRatio->Value()));
    setParam("AspectRatioPrinter", double(e_AspectRatioPrint->Value()));
    // The clamped value goes back into the field before it is stored, so the user sees exactly
    // what was saved.
    bs_eOther->SetValue(ClampScale(double(bs_eOther->Value())));
    if (bs_other->isChecked())
        setParam("BeginScaleId", 1);
    // The scale is saved even when fitting to the window is chosen, so the typed number is still
    // there when the user returns to the "other" choice.
    setParam("BeginScale", double(bs_eOther->Value()));
    if (bs_adjust->isChecked())
        setParam("BeginScaleId", 0);
    sd_eOther->SetValue(ClampScale(double(sd_eOther->Value())));
    if (sd_other->isChecked())
        setParam("BeginDocScaleId", 1);
    else if (sd_Adjust->isChecked())
        setParam("BeginDocScaleId", 0);
    else if (sd_LastUse->isChecked())
        setParam("BeginDocScaleId", 2);
    else if (sd_LastUseDoc->isChecked())
        setParam("BeginDocScaleId", 3);
    setParam("BeginDocScale", double(sd_eOther->Value()));
    // An untouched list is not written, which leaves the stored text exactly as it was, without
    // passing it through parsing and formatting.
    if (ListModified) {
        QStringList Items;
        for (int i = 0; i < l_Scale->count(); ++i)
            Items << l_Scale->item(i)->text();
        setParam("ScaleDefs", LinesToCommaText(Items));
    }
    return ListModified;
}

// ---- "Słownik" ---------------------------------------------------------------------------

TFrame_DictParams::TFrame_DictParams(QWidget* Owner) : QWidget(Owner)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    cbSymbole = new QComboBox(this);
    c_KeyLock = new QCheckBox(QStringLiteral("&Wyłączone"), this);
    c_KeyLock->setToolTip(QStringLiteral("Wyłącza wybrany słownik"));
    top->addWidget(new QLabel(QStringLiteral("Słownik:"), this));
    top->addWidget(cbSymbole, 1);
    top->addWidget(c_KeyLock);
    layout->addLayout(top);
    auto* words = new QHBoxLayout;
    lbSlowa = new QListWidget(this);
    words->addWidget(lbSlowa, 1);
    auto* buttons = new QVBoxLayout;
    bEdit = new QPushButton(QStringLiteral("Edytuj"), this);
    bAdd = new QPushButton(QStringLiteral("Dodaj"), this);
    bDelete = new QPushButton(QStringLiteral("Usuń"), this);
    for (QPushButton* B : {bEdit, bAdd, bDelete})
        buttons->addWidget(B);
    buttons->addStretch(1);
    words->addLayout(buttons);
    layout->addLayout(words, 1);
    const QString AutoHint =
        QStringLiteral("Włączenie zapamiętywania i podpowiadania tekstów w niektórych polach edytowanego dokumentu.");
    c_AutoDict = new QCheckBox(QStringLiteral("Automatyczne rozwijanie słownika w edytowanych polach"), this);
    c_AutoFill = new QCheckBox(QStringLiteral("Automatyczne uzupełnianie słowa"), this);
    c_AutoDict->setToolTip(AutoHint);
    c_AutoFill->setToolTip(AutoHint);
    c_AutoSave = new QCheckBox(QStringLiteral("Zapamiętywanie słów"), this);
    e_CharCount = new QSpinBox(this);
    e_CharCount->setRange(0, 99);
    l_CharCount1 = new QLabel(QStringLiteral("o długości powyżej:"), this);
    l_CharCount2 = new QLabel(QStringLiteral("znaków"), this);
    layout->addWidget(c_AutoDict);
    layout->addWidget(c_AutoFill);
    auto* save = new QHBoxLayout;
    save->addWidget(c_AutoSave);
    save->addWidget(l_CharCount1);
    save->addWidget(e_CharCount);
    save->addWidget(l_CharCount2);
    save->addStretch(1);
    layout->addLayout(save);
    // This signal also comes when code changes the index, which is why LoadParams blocks it while
    // it refills the box.
    connect(cbSymbole, &QComboBox::currentIndexChanged, this, [this](int I) { SelectKind(I); });
    connect(c_KeyLock, &QCheckBox::clicked, this, [this] { c_KeyLockClick(); });
    connect(bEdit, &QPushButton::clicked, this, [this] { bEditClick(); });
    connect(bAdd, &QPushButton::clicked, this, [this] { bAddClick(); });
    connect(bDelete, &QPushButton::clicked, this, [this] { bDeleteClick(); });
    connect(c_AutoDict, &QCheckBox::clicked, this, [this] { Modified = true; UpdateEnabled(); });
    connect(c_AutoSave, &QCheckBox::clicked, this, [this] { Modified = true; UpdateEnabled(); });
    connect(c_AutoFill, &QCheckBox::clicked, this, [this] { Modified = true; });
    // valueChanged is also sent for setValue, unlike the clicked signals above, so LoadParams has
    // to block it too.
    connect(e_CharCount, &QSpinBox::valueChanged, this, [this] { Modified = true; });
    addToDialog(this, QStringLiteral("Słownik"));
    LoadParams();
}

// Captions and keys are paired by position: the box is filled from DictKindCaptions and its index
// is used in DictKindKeys, so both lists must keep the same order. An empty result means no usable
// kind, and each caller stops on it.
QString TFrame_DictParams::KindKey() const
{
    const int I = cbSymbole->currentIndex();
    return I >= 0 && I < DictKindKeys().size() ? DictKindKeys().at(I) : QString();
}

void TFrame_DictParams::LoadParams()
{
    // Loads the dictionary only if nobody has done so yet. Loading it again would put changes made
    // since then at risk.
    if (!AutoCompleteDictLoaded())
        LoadAutoCompleteDict();
    {
        // clear and addItems change the current index, and each change would run SelectKind on a
        // half-filled box. It is called once below instead, which also covers the case where the
        // index ends up unchanged.
        const QSignalBlocker Block(cbSymbole);
        cbSymbole->clear();
        cbSymbole->addItems(DictKindCaptions());
        cbSymbole->setCurrentIndex(0);
    }
    SelectKind(0);
    c_AutoDict->setChecked(ReadBoolParam(param("AutoDict"), true));
    c_AutoFill->setChecked(ReadBoolParam(param("AutoFill"), true));
    c_AutoSave->setChecked(ReadBoolParam(param("AutoSave"), true));
    {
        const QSignalBlocker Block(e_CharCount);
        // A stored 150 becomes 99, the top of the spin box, and a missing value becomes 3.
        e_CharCount->setValue(qBound(0, ReadIntParam(param("AutoSaveCount"), 3), 99));
    }
    UpdateEnabled();
    // Comes last, so that filling the page does not count as a change by the user.
    Modified = false;
}

void TFrame_DictParams::SelectKind(int Index)
{
    // Emptied before the key is checked, so that words of the previous kind do not remain when no
    // kind is selected.
    lbSlowa->clear();
    const QString Key = Index >= 0 ? KindKey() : QString();
    c_KeyLock->setEnabled(!Key.isEmpty());
    if (Key.isEmpty())
        return;
    QStringList Words;
    // The words are the key names of the section, and their values are empty. Adding a word
    // therefore writes a key, and removing one deletes a key.
    AutoCompleteDict().ReadSection(Key, Words);
    lbSlowa->addItems(Words);
    // Locks sit in a section of their own, "KeyLock", under the kind's key. A missing entry reads
    // as an empty string and so means the kind is not locked.
    c_KeyLock->setChecked(AutoCompleteDict().ReadString(QStringLiteral("KeyLock"), Key, QString()) == QLatin1String("1"));
}

void TFrame_DictParams::UpdateEnabled()
{
    // The options form a chain: with the dictionary off everything below it is grey, and the
    // length fields also need the saving of words to be on. Checked states are left alone, so they
    // return when the dictionary is switched on again.
    const bool Dict = c_AutoDict->isChecked();
    c_AutoFill->setEnabled(Dict);
    c_AutoSave->setEnabled(Dict);
    const bool Count = Dict && c_AutoSave->isChecked();
    for (QWidget* W : {static_cast<QWidget*>(e_CharCount), static_cast<QWidget*>(l_CharCount1),
                       static_cast<QWidget*>(l_CharCount2)})
        W->setEnabled(Count);
}

void TFrame_DictParams::c_KeyLockClick()
{
    const QString Key = KindKey();
    if (Key.isEmpty())
        return;
    if (c_KeyLock->isChecked())
        AutoCompleteDict().WriteString(QStringLiteral("KeyLock"), Key, QStringLiteral("1"));
    else
        AutoCompleteDict().DeleteKey(QStringLiteral("KeyLock"), Key);
}

void TFrame_DictParams::bEditClick()
{
    const QString Key = KindKey();
    if (Key.isEmpty() || lbSlowa->count() == 0)
        return;
    // With no current row the first word is edited. As the list is not empty here, currentItem
    // below cannot be null.
    if (lbSlowa->currentRow() < 0)
        lbSlowa->setCurrentRow(0);
    QListWidgetItem* Item = lbSlowa->currentItem();
    const QString Old = Item->text();
    if (Old.isEmpty())
        return;
    // A word is itself a key and cannot be renamed in place, so the old key is deleted and a new
    // one written; otherwise changing "kot" to "kod" would keep both. From here on each path has
    // to write some word back.
    AutoCompleteDict().DeleteKey(Key, Old);
    QString Value = Old;
    if (!InputQuery(QStringLiteral("Edycja \"%1\"").arg(cbSymbole->currentText()), QStringLiteral("Popraw tekst:"),
                    Value, window()))
        Value = Old;
    // a text the dictionary cannot keep leaves the word as it was
    if (Value.isEmpty() || !IsDictEntryText(Value) || !AutoCompleteDict().WriteString(Key, Value, QString())) {
        Value = Old;
        AutoCompleteDict().WriteString(Key, Old, QString());
    }
    Item->setText(Value);
    Modified = true;
}

void TFrame_DictParams::bAddClick()
{
    const QString Key = KindKey();
    if (Key.isEmpty())
        return;
    QString Value;
    // Cancelling and confirming an empty text both end quietly; only a text the dictionary refuses
    // brings up a message.
    if (!InputQuery(QStringLiteral("Dodawanie tekstu dla \"%1\"").arg(cbSymbole->currentText()),
                    QStringLiteral("Wpisz nowy tekst:"), Value, window()) ||
        Value.isEmpty())
        return;
    // The check runs first, so a text that fails it is never passed to WriteString.
    if (!IsDictEntryText(Value) || !AutoCompleteDict().WriteString(Key, Value, QString())) {
        ShowMessageBox(QStringLiteral("Tego tekstu nie można zapamiętać w słowniku."), QStringLiteral("Informacja"),
                       MB::OK | MB::ICONINFORMATION);
        return;
    }
    // The row is added only after the dictionary has taken the word, which keeps the list and the
    // section in step.
    lbSlowa->addItem(Value);
    Modified = true;
}

void TFrame_DictParams::bDeleteClick()
{
    const QString Key = KindKey();
    const int Row = lbSlowa->currentRow();
    if (Key.isEmpty() || Row < 0)
        return;
    // The key has to be deleted while the item still exists, because its text is the key's name.
    AutoCompleteDict().DeleteKey(Key, lbSlowa->item(Row)->text());
    delete lbSlowa->takeItem(Row);
    // Selects the word that moved into the freed row, or the new last one: after deleting row 2 of
    // three words, min(2, 1) gives row 1. Deleting the only word gives -1, which means no
    // selection.
    lbSlowa->setCurrentRow(std::min(Row, lbSlowa->count() - 1));
    Modified = true;
}

bool TFrame_DictParams::OnUse()
{
    params()->SetSectionScope(QStringLiteral("Dict"), 0);
    // The whole dictionary, locks included, is stored as a single text, so word edits last beyond
    // this run only once this has been done.
    params()->SetSectionValue(QStringLiteral("Dict"), QStringLiteral("1"), GetDictText());
    setParam("AutoDict", c_AutoDict->isChecked());
    setParam("AutoFill", c_AutoFill->isChecked());
    setParam("AutoSave", c_AutoSave->isChecked());
    // These shared switches follow the boxes at once, so the new choice works without the
    // parameters being read again.
    AutoCompleteOn = c_AutoDict->isChecked();
    AutoFillOn = c_AutoFill->isChecked();
    setParam("AutoSaveCount", double(e_CharCount->value()));
    return Modified;
}
