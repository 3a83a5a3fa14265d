// The print frame's controls: the profile bar, the preview, the page settings beside it, the
// pages bar and the buttons, each built by its own part, and the handlers the controls connect.

#include "layoutlib/print/frame/PrinterFrame.h"

#include "layoutlib/print/LibUi.h"
#include "layoutlib/print/PrintDocument.h"
#include "layoutlib/print/frame/PagesOrder.h"
#include "layoutlib/print/frame/PrinterFrameControls.h"
#include "layoutlib/print/viewers/PrintDocumentViewer.h"

#include "base/BoundedAsk.h"

#include "layoutlib/model/Kvd2Classes.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace formqel {

namespace {

// The hints are UTF-8 plain text that infoIcon() turns into tooltips. Their line breaks show as
// written because the text holds no markup; with a tag in it Qt would take the hint for rich text
// and fold the line breaks into spaces. The profile name quoted at the end repeats PdfProfileName,
// so the two have to change together.
const char* const HintProfile =
    "\"Profil\" służy do zapamiętania ustawień wydruku formularzy\nw zależności od drukarki.\nUżytkownik może tworzyć wiele "
    "profili dla jednej drukarki,\nnp. profile \"Drukowanie w całości\" i  \"Nadruk na oryginałach\".\n\nPodstawowych "
    "profili przypisanych do drukarek zainstalowanych\nw systemie nie można usuwać ani zmieniać ich nazw.\n\nProgram "
    "udostępnia własną, dodatkową \"drukarkę\" do tworzenia plików PDF (\"=> Do pliku PDF\")";
const char* const HintOrientation =
    "\"Orientacja wydruku\"\n - jest właściwością drukarki.\nUstawienie dotyczy wszystkich drukowanych stron.\n\n\"Obrót "
    "rysunku\"\n - opcja niezależna od drukarki umożliwia obrót każdej strony osobno.\nNiektóre formularze, których strony "
    "są zaprojektowane pionowo i poziomo\nwymagają obrócenia stron o 90 lub 270 stopni.";
// Explains the choices under the captions the radio buttons have in BuildPageSettings(). In the
// order given here they write psm_auto, psm_orginal, psm_scale and psm_Justify, the last replaced
// by psm_ProportionalJustify while "Zachowaj proporcje" is checked.
const char* const HintSize =
    "\"Automatyczny\"\n - dobiera rozmiar rysunku tak aby mieścił się w obszarze wydruku.\nW przypadku nadrukowywania danych "
    "na oryginały nie zmienia wielkości rysunku.\n\n\"Oryginalny rozmiar\"\n -  rysunek formularza drukuje w oryginalnej "
    "wielkości (100%).\n\n\"Według skali\"\n - umożliwia dowolną zmianę rozmiaru rysunku strony.\n\n\"Dopasowany\"\n - "
    "zawsze dopasowuje rysunek do całego obszaru wydruku.\nJeśli zaznaczono \"Zachowaj proporcje\", rysunek dopasuje tylko "
    "do węższej krawędzi obszaru\nco zapobiegnie deformacji rysunku.";
const char* const HintPosition =
    "Przesunięcie w poziomie i pionie\n- umożliwiają precyzyjną korektę pozycji rysunku formularza na kartce,\nszczególnie "
    "przydatną w przypadku nadruku danych na oryginalnych formularzach.\n\n\"Strona obok\"\n - jeśli wybrano opcję \"Dwie "
    "strony razem\",\notworzy edytor przesunięcia drugiej strony względem pierwszej.\n\n\"Korekta rozmieszczenia pól "
    "formularza\"\n - umożliwia użytkownikowi \"wcelowanie\" danych do pól na oryginalnym formularzu.";
const char* const HintLayers =
    "\"Drukowane warstwy\" - \nAby oszczędzić \"atrament\", można wyłączyć warstwę \"Tło\".\nAby drukować dane na "
    "oryginalnych formularzach, należy zaznaczyć tylko warstwę \"Dane\".";
const char* const HintPages =
    "\"Strony do druku\" - \nSpis stron w kolejności w jakiej będą przesyłane do drukarki.\nProgram przerwie wysyłanie w "
    "oczekiwaniu na potwierdzenie użytkownika,\njeśli przed numerem strony wystąpi litera \"s\" (stop).";
const char* const HintStops =
    "\"Stop po każdej stronie\" - \nWstawia znak \"s\" (stop) przed każdą stroną.\n\n\"Separuj formularze\" - \nDrukowanie "
    "każdego formularza zaczyna od nowej kartki,\na w eksporcie do PDF wstawia dodatkową pustą stronę,\naby nowy formularz "
    "zaczynał się na stronie parzystej.";
const char* const HintDual =
    "\"Dwie strony razem\" -\nRysuje dwie strony formularza na jednej stronie kartki.\nOpcja przydatna m.in. do drukowania "
    "danych na rozłożonych oryginałach formularzy.\n\n\"Najpierw nieparzyste\" i \"Parzyste w odwrotnej kolejności\" -\nOpcje "
    "niezbędne do dwustronnego drukowania na drukarkach nieposiadających opcji \"duplex\".\nUstawiają w kolejności "
    "drukowania najpierw strony nieparzyste.\n\n\"Ile egz.\" i \"Sortuj\" - \nOpcje są aktywne gdy urządzenie drukujące "
    "posiada możliwość tworzenia kopii\ni sortowania każdej kopii osobno.";

// Parent supplies the style the icon is drawn from, so it must not be null. It owns the label only
// at first: when the layout holding the label is installed on another widget, as with the settings
// column, that widget becomes the parent.
QLabel* infoIcon(QWidget* Parent, const char* Hint)
{
    auto* l = new QLabel(Parent);
    l->setPixmap(Parent->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(14, 14));
    l->setToolTip(QString::fromUtf8(Hint));
    return l;
}

// Gives the pointer back with its own type, so a control can be created, named and stored in its
// field in one expression. The name is read as Latin-1, so it has to stay within those characters.
template <typename TWidget>
TWidget* named(TWidget* W, const char* Name)
{
    W->setObjectName(QString::fromLatin1(Name));
    return W;
}

// a button with its picture before it
std::pair<TFramePicture*, QHBoxLayout*> pictured(QWidget* Parent, TFramePicture::TKind Kind, QAbstractButton* Button,
                                                 const char* Name)
{
    // The picture is handed the button it stands for as well as the parent. The row returned
    // beside it has no parent yet: the caller must add it to a layout, which then owns it.
    auto* picture = named(new TFramePicture(Kind, Button, Parent), Name);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(3);
    pair->addWidget(picture);
    pair->addWidget(Button);
    // The stretch takes the spare width, so picture and button stay together at the left of their
    // cell.
    pair->addStretch();
    return std::make_pair(picture, pair);
}

}  // namespace

// Needs C to point to its Controls already, and must run once per frame, as a second run would
// connect every handler twice. Each builder creates its controls and returns an item for the root
// layout; the order of the calls is the order from top to bottom. The handlers are connected last
// because they dereference controls made by different builders, for example tc_Document from the
// preview and e_Pages from the pages bar.
void TKVD2VCLCustomPrinterFrame::BuildControls()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 0, 4, 4);
    root->setSpacing(4);
    C->MainMenu = new QMenuBar(this);
    C->MainMenu->setObjectName(QStringLiteral("MainMenu1"));
    root->addWidget(C->MainMenu);

    root->addLayout(BuildProfileBar());

    auto* middle = new QHBoxLayout;
    // The preview has the stretch factor and the settings beside it have none, so extra width goes
    // to the sheet. The middle row gets the extra height in the same way.
    middle->addLayout(BuildPreview(), 1);
    middle->addWidget(BuildPageSettings());
    root->addLayout(middle, 1);
    root->addLayout(BuildPagesBar());
    root->addLayout(BuildButtonsBar());

    // Single shot with a restart on every keystroke: the pages text is applied once typing has
    // paused for half a second, not at each character. Typing "1..12" with short gaps therefore
    // gives one ApplyPagesText(), not one for "1", "1.", "1.." and so on.
    C->TimerEPages = new QTimer(this);
    C->TimerEPages->setObjectName(QStringLiteral("TimerEPages"));
    C->TimerEPages->setInterval(500);
    C->TimerEPages->setSingleShot(true);
    // Starting the timer again within its 50 ms pushes the timeout back, so a burst of refresh
    // requests ends in one repaint.
    C->TimerRefresh = new QTimer(this);
    C->TimerRefresh->setObjectName(QStringLiteral("TimerRefresh"));
    C->TimerRefresh->setInterval(50);
    C->TimerRefresh->setSingleShot(true);

    // the viewer asks the frame which sheet to show and with which setups
    FViewer->OnGetPageToPrint = [this](int& PageNum, int& PageIndex) {
        // PageNum counts from 1 while the stored index counts from 0: PageIndex 2 is given out as
        // page 3. An empty page has no sheet setup to draw with, which is passed on as -1.
        PageNum = FPageVisible.PageIndex + 1;
        PageIndex = FPageVisible.EmptyPage ? -1 : FPageVisible.PageSetupIndex;
    };
    // The viewer gets a pointer into the frame's own setups and owns nothing. The return type is
    // spelled out so that the lambda gives a pointer to const and the viewer cannot change the
    // setups through it.
    FViewer->OnGetPagesSetup = [this]() -> const TPagesSetup* { return &NewPagesSetup(false); };
    FViewer->OnMouseScroll = [this](int Step) { ChangeVisible(Step); };
    FViewer->OnDoubleClick = [this] {
        // When the frame is its own top-level window, window() returns the frame itself and
        // nothing happens; only a surrounding window is switched between maximized and normal.
        if (QWidget* w = window(); w != this)
            w->isMaximized() ? w->showNormal() : w->showMaximized();
    };

    ConnectPagesControls();
    ConnectSettingsAndButtons();
}

QLayout* TKVD2VCLCustomPrinterFrame::BuildProfileBar()
{
    auto* top = new QHBoxLayout;
    auto* profileLabel = new QLabel(QStringLiteral("Pro&fil:"), this);
    C->c_Printers = new QComboBox(this);
    C->c_Printers->setObjectName(QStringLiteral("c_Printers"));
    C->c_Printers->setMaxVisibleItems(15);
    C->c_Printers->setMinimumWidth(260);
    // With the buddy set, the "&" in the label makes Alt+F move the focus to the profile list.
    profileLabel->setBuddy(C->c_Printers);
    C->b_ProfileMenu = new QToolButton(this);
    C->b_ProfileMenu->setObjectName(QStringLiteral("b_ProfileMenu"));
    C->b_ProfileMenu->setArrowType(Qt::DownArrow);
    C->b_printerSetup = new QPushButton(QStringLiteral("Ustawienia"), this);
    C->b_printerSetup->setObjectName(QStringLiteral("b_printerSetup"));
    top->addWidget(profileLabel);
    top->addWidget(C->c_Printers, 1);
    top->addWidget(C->b_ProfileMenu);
    top->addWidget(C->b_printerSetup);
    top->addWidget(infoIcon(this, HintProfile));
    C->l_PrintersUnread = new QLabel(PrintServerSilentText(), this);
    C->l_PrintersUnread->setObjectName(QStringLiteral("l_PrintersUnread"));
    C->l_PrintersUnread->setWordWrap(true);
    // Hidden until there is something to say. A hidden widget takes no room in its layout, so the
    // bar is normally one row high.
    C->l_PrintersUnread->hide();
    auto* rows = new QVBoxLayout;
    rows->addLayout(top);
    rows->addWidget(C->l_PrintersUnread);
    return rows;
}

QLayout* TKVD2VCLCustomPrinterFrame::BuildPreview()
{
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    C->tc_Document = new TDocumentTabs(this);
    C->tc_Document->setObjectName(QStringLiteral("tc_Document"));
    C->tc_Document->setDocumentMode(true);
    C->tc_Document->setExpanding(false);
    C->tc_Document->hide();
    left->addWidget(C->tc_Document);
    // FViewer is null until this line. BuildControls() hangs its callbacks on the viewer right
    // after the builders have run, so this builder has to come before them.
    FViewer = new TKVD2VCLPrintDocumentViewer(this);
    left->addWidget(FViewer, 1);
    C->l_Info1 = new QLabel(this);
    C->l_Info1->setObjectName(QStringLiteral("l_Info1"));
    C->l_Info1->setAlignment(Qt::AlignCenter);
    C->l_Info1->setAutoFillBackground(true);
    C->l_Info1->hide();
    // Shares the stretch of the viewer, so whichever of the two is shown alone fills the whole
    // preview area.
    left->addWidget(C->l_Info1, 1);
    // A child of the viewer that is in no layout: it lies over the preview and keeps its fixed
    // size. No layout places it, so its position has to be set by hand.
    C->b_maximize = new QToolButton(FViewer);
    C->b_maximize->setObjectName(QStringLiteral("b_maximize"));
    C->b_maximize->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    C->b_maximize->setFixedSize(20, 20);
    return left;
}

QWidget* TKVD2VCLCustomPrinterFrame::BuildPageSettings()
{
    auto* right = new QGridLayout;
    right->setVerticalSpacing(2);
    int row = 0;
    // Captures row by reference and moves it on, so a heading takes the next free row of the grid.
    // The builder keeps one rule throughout: row names the next free row, and the last item put on
    // a line increments it. An item inserted after that increment lands one row lower.
    const auto section = [&](const QString& Text, const char* Hint) {
        auto* h = new QHBoxLayout;
        auto* l = new QLabel(QStringLiteral("<b>%1</b>").arg(Text), this);
        h->addWidget(l);
        h->addStretch();
        if (Hint)
            h->addWidget(infoIcon(this, Hint));
        right->addLayout(h, row++, 0, 1, 3);
    };
    section(QStringLiteral("Orientacja wydruku:"), HintOrientation);
    C->r_Portrait = named(new QRadioButton(QStringLiteral("Pionowa"), this), "r_Portrait");
    C->r_Landscape = named(new QRadioButton(QStringLiteral("Pozioma"), this), "r_Landscape");
    QHBoxLayout* pair = nullptr;
    std::tie(C->i_Portrait, pair) = pictured(this, TFramePicture::fp_Portrait, C->r_Portrait, "i_Portrait");
    right->addLayout(pair, row, 0);
    std::tie(C->i_landscape, pair) = pictured(this, TFramePicture::fp_Landscape, C->r_Landscape, "i_landscape");
    right->addLayout(pair, row++, 1, 1, 2);
    right->addWidget(new QLabel(QStringLiteral("Obrót rysunku strony:"), this), row, 0);
    C->cb_PageAngle = named(new QComboBox(this), "cb_PageAngle");
    C->cb_PageAngle->addItems({QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270")});
    right->addWidget(C->cb_PageAngle, row, 1);
    right->addWidget(new QLabel(QStringLiteral("st."), this), row++, 2);
    C->cb_AnglePageForAll = named(new QCheckBox(QStringLiteral("Zastosuj do wszystkich"), this), "cb_AnglePageForAll");
    right->addWidget(C->cb_AnglePageForAll, row++, 0, 1, 3);
    section(QStringLiteral("Rozmiar rysunku:"), HintSize);
    // The size buttons get a parent of their own. Qt makes radio buttons exclusive among those
    // with the same parent, so without this panel choosing "Automatyczny" would uncheck "Pionowa"
    // or "Pozioma".
    auto* sizePanel = named(new QWidget(this), "p_sizepanel");
    auto* sizeGrid = new QGridLayout(sizePanel);
    sizeGrid->setContentsMargins(0, 0, 0, 0);
    sizeGrid->setVerticalSpacing(0);
    C->rb_AutoAdjust = named(new QRadioButton(QStringLiteral("Automatyczny"), sizePanel), "rb_AutoAdjust");
    C->rb_OrginalSize = named(new QRadioButton(QStringLiteral("Oryginalny rozmiar"), sizePanel), "rb_OrginalSize");
    C->rb_InScale = named(new QRadioButton(QStringLiteral("Według skali:"), sizePanel), "rb_InScale");
    C->rb_fitToPages = named(new QRadioButton(QStringLiteral("Dopasowany"), sizePanel), "rb_fitToPages");
    C->rb_AutoAdjust->setChecked(true);
    C->e_Scale = named(new QComboBox(sizePanel), "e_Scale");
    C->e_Scale->setEditable(true);
    C->e_Scale->addItems({QStringLiteral("200"), QStringLiteral("150"), QStringLiteral("100"), QStringLiteral("90"),
                          QStringLiteral("50"), QStringLiteral("30")});
    // Adding items to an empty combo box selects the first, and the field would read "200"
    // although no scale has been chosen.
    C->e_Scale->setCurrentText(QString());
    C->c_proportional = named(new QCheckBox(QStringLiteral("Zachowaj proporcje"), sizePanel), "c_proportional");
    C->c_proportional->setChecked(true);
    sizeGrid->addWidget(C->rb_AutoAdjust, 0, 0, 1, 3);
    sizeGrid->addWidget(C->rb_OrginalSize, 1, 0, 1, 3);
    sizeGrid->addWidget(C->rb_InScale, 2, 0);
    sizeGrid->addWidget(C->e_Scale, 2, 1);
    sizeGrid->addWidget(new QLabel(QStringLiteral("%"), sizePanel), 2, 2);
    sizeGrid->addWidget(C->rb_fitToPages, 3, 0);
    sizeGrid->addWidget(C->c_proportional, 3, 1, 1, 2);
    right->addWidget(sizePanel, row++, 0, 1, 3);
    C->cb_SizePageForAll = named(new QCheckBox(QStringLiteral("Zastosuj do wszystkich"), this), "cb_SizePageForAll");
    right->addWidget(C->cb_SizePageForAll, row++, 0, 1, 3);
    section(QStringLiteral("Pozycja rysunku:"), HintPosition);
    const auto spin = [&](const char* Name) {
        auto* s = named(new QSpinBox(this), Name);
        // The unit is millimetres, as the labels beside the boxes say; the handlers in
        // ConnectSettingsAndButtons() store hundredths, so the range becomes -50000 to 50000
        // there.
        s->setRange(-500, 500);
        return s;
    };
    C->e_MoveHorz = spin("e_MoveHorz");
    C->e_MoveVert = spin("e_MoveVert");
    // on one line: a folded label takes height from the rows around it at the smallest size
    right->addWidget(new QLabel(QStringLiteral("Przesunięcie: (-) lewo, (+) prawo:"), this), row, 0);
    right->addWidget(C->e_MoveHorz, row, 1);
    right->addWidget(new QLabel(QStringLiteral("mm"), this), row++, 2);
    right->addWidget(new QLabel(QStringLiteral("Przesunięcie: (-) góra, (+) dół:"), this), row, 0);
    right->addWidget(C->e_MoveVert, row, 1);
    right->addWidget(new QLabel(QStringLiteral("mm"), this), row++, 2);
    C->cb_PositionPageForAll = named(new QCheckBox(QStringLiteral("Zastosuj do wszystkich"), this), "cb_PositionPageForAll");
    C->b_DuoPageMarg = named(new QPushButton(QStringLiteral("strona obok ->"), this), "b_DuoPageMarg");
    right->addWidget(C->cb_PositionPageForAll, row, 0);
    right->addWidget(C->b_DuoPageMarg, row++, 1, 1, 2);
    right->addWidget(new QLabel(QStringLiteral("Korekta rozmieszczenia pól formularza:"), this), row++, 0, 1, 3);
    C->cb_CorrectFieldList = named(new QComboBox(this), "cb_CorrectFieldList");
    C->b_CorrectFieldListMenu = named(new QToolButton(this), "b_CorrectFieldListMenu");
    C->b_CorrectFieldListMenu->setArrowType(Qt::DownArrow);
    right->addWidget(C->cb_CorrectFieldList, row, 0, 1, 2);
    right->addWidget(C->b_CorrectFieldListMenu, row++, 2);
    section(QStringLiteral("Drukowane warstwy:"), HintLayers);
    C->cb_Layers = named(new QListWidget(this), "cb_Layers");
    C->cb_Layers->setMaximumHeight(72);
    right->addWidget(C->cb_Layers, row++, 0, 1, 3);
    // After the last increment row is an empty row. Giving it the stretch lets it take the spare
    // height, so the sections stay packed at the top instead of drifting apart.
    right->setRowStretch(row, 1);
    auto* rightBox = C->p_SettingsBox = new QWidget(this);
    // Installing the layout makes rightBox the parent of the widgets that were created with the
    // frame as parent. The two orientation buttons move together, so they stay one exclusive
    // group.
    rightBox->setLayout(right);
    // as wide as its texts need with the font they have (FitMinimumSize); on a screen too
    // short for them they scroll
    C->p_Settings = named(new QScrollArea(this), "p_Settings");
    C->p_Settings->setFrameShape(QFrame::NoFrame);
    C->p_Settings->setWidgetResizable(true);
    C->p_Settings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The box must have its layout before it is handed over, or it would not show in the scroll
    // area. The scroll area owns it from here on.
    C->p_Settings->setWidget(rightBox);
    BuildSecondPagePanel(rightBox);
    return C->p_Settings;
}

QLayout* TKVD2VCLCustomPrinterFrame::BuildPagesBar()
{
    QHBoxLayout* pair = nullptr;
    auto* bottom = new QGridLayout;
    bottom->setVerticalSpacing(2);
    auto* pagesLabel = new QLabel(QStringLiteral("Strony do druku:"), this);
    C->e_Pages = named(new QLineEdit(this), "e_Pages");
    C->e_Pages->setPlaceholderText(QStringLiteral("np. 1..3,4,5"));
    pagesLabel->setBuddy(C->e_Pages);
    bottom->addWidget(pagesLabel, 0, 0);
    bottom->addWidget(C->e_Pages, 0, 1, 1, 3);
    bottom->addWidget(infoIcon(this, HintPages), 0, 4);
    auto* visibleLabel = new QLabel(QStringLiteral("Widoczna stron&a:"), this);
    C->e_VisiblePage = named(new QComboBox(this), "e_VisiblePage");
    C->e_VisiblePage->setEditable(true);
    // Typed text is only a request for a page, handled on Enter in ConnectPagesControls(). Without
    // NoInsert an unknown number would be added to the list as an item with no page index behind
    // it.
    C->e_VisiblePage->setInsertPolicy(QComboBox::NoInsert);
    C->e_VisiblePage->setMaxVisibleItems(15);
    visibleLabel->setBuddy(C->e_VisiblePage);
    C->spin_VisiblePage = named(new QSpinBox(this), "spin_VisiblePage");
    C->spin_VisiblePage->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // Just wide enough for the arrows: the box is used as a pair of buttons and its number is
    // never meant to be read. The handler puts the value back to 0 after each step, and the range
    // on both sides of 0 leaves room to step either way.
    C->spin_VisiblePage->setFixedWidth(18);
    C->spin_VisiblePage->setRange(-1000000, 1000000);
    bottom->addWidget(visibleLabel, 1, 0);
    bottom->addWidget(C->e_VisiblePage, 1, 1);
    bottom->addWidget(C->spin_VisiblePage, 1, 2);
    C->c_StopPages = named(new QCheckBox(QStringLiteral("Stop po stronie"), this), "c_StopPages");
    C->c_DocsSeparate = named(new QCheckBox(QStringLiteral("Separuj formularze"), this), "c_DocsSeparate");
    C->c_DualModePage = named(new QCheckBox(QStringLiteral("Dwie strony razem"), this), "c_DualModePage");
    C->c_OddFirst = named(new QCheckBox(QStringLiteral("Najpierw nieparzyste"), this), "c_OddFirst");
    C->c_EvenInReverseOrder = named(new QCheckBox(QStringLiteral("Parzyste w odwrotnej kolejności"), this), "c_EvenInReverseOrder");
    // The third state lets a box show a list that follows the option only in part. A click also
    // passes through it: Qt goes from unchecked to partially checked, then checked, then
    // unchecked. The handlers therefore take anything but unchecked as on, so the first click on
    // an empty box already switches the option on.
    for (QCheckBox* b : {C->c_OddFirst, C->c_EvenInReverseOrder, C->c_StopPages})
        b->setTristate(true);
    bottom->addWidget(C->c_StopPages, 0, 5);
    bottom->addWidget(C->c_DocsSeparate, 1, 5);
    bottom->addWidget(infoIcon(this, HintStops), 0, 6);
    std::tie(C->i_DuoPageMode, pair) = pictured(this, TFramePicture::fp_DuoPageMode, C->c_DualModePage, "i_DuoPageMode");
    bottom->addLayout(pair, 0, 7);
    std::tie(C->i_OddFirst, pair) = pictured(this, TFramePicture::fp_OddFirst, C->c_OddFirst, "i_OddFirst");
    bottom->addLayout(pair, 1, 7);
    bottom->addWidget(C->c_EvenInReverseOrder, 2, 7);
    bottom->addWidget(infoIcon(this, HintDual), 0, 8);
    auto* copiesLabel = named(new QLabel(QStringLiteral("Ile egz."), this), "l_CopiesCount");
    C->l_CopiesCount = copiesLabel;
    C->e_CopiesCount = named(new QSpinBox(this), "e_CopiesCount");
    // A new spin box holds 0, so this range moves the value to 1 and emits valueChanged. It is
    // harmless here because the handler that calls UpdateFrame() is connected later.
    C->e_CopiesCount->setRange(1, 10);
    C->c_Collate = named(new QCheckBox(QStringLiteral("Sortuj"), this), "c_Collate");
    bottom->addWidget(copiesLabel, 2, 0);
    bottom->addWidget(C->e_CopiesCount, 2, 1);
    bottom->addWidget(C->c_Collate, 2, 3);
    return bottom;
}

QLayout* TKVD2VCLCustomPrinterFrame::BuildButtonsBar()
{
    auto* buttons = new QHBoxLayout;
    C->b_Cancel = named(new QPushButton(QStringLiteral("Zamknij"), this), "b_Cancel");
    C->b_Apply = named(new QPushButton(QStringLiteral("Akceptuj"), this), "b_Apply");
    C->b_Apply->setToolTip(QStringLiteral("Zapisuje dokonane ustawienia"));
    auto* printPanel = named(new QWidget(this), "p_Print");
    auto* printRow = new QHBoxLayout(printPanel);
    printRow->setContentsMargins(0, 0, 0, 0);
    printRow->setSpacing(0);
    C->b_Print = named(new QPushButton(QStringLiteral("Wykonaj.."), printPanel), "b_Print");
    // As the default button it is also pressed by Enter typed in a field of the dialog, the pages
    // field included.
    C->b_Print->setDefault(true);
    C->b_Print->setMinimumWidth(110);
    C->b_PrintMenu = named(new QToolButton(printPanel), "b_PrintMenu");
    C->b_PrintMenu->setArrowType(Qt::DownArrow);
    printRow->addWidget(C->b_Print);
    printRow->addWidget(C->b_PrintMenu);
    buttons->addStretch();
    buttons->addWidget(C->b_Cancel);
    buttons->addWidget(C->b_Apply);
    buttons->addWidget(printPanel);
    return buttons;
}

// Programmatic changes to tabs, spin boxes and layer items emit the same signals as the user's,
// and IsUpdateFrame tells the handlers to ignore them. Without that test, filling the controls
// would come back as commands. The clicked, activated and textEdited signals come from user action
// and not from setting a value.
void TKVD2VCLCustomPrinterFrame::ConnectPagesControls()
{
    // FRepaintFull is read when the timer fires, not when it is started, so the last value set
    // before the timeout decides.
    connect(C->TimerRefresh, &QTimer::timeout, this, [this] { UpdateAndRepaint(FRepaintFull); });
    connect(C->TimerEPages, &QTimer::timeout, this, [this] { ApplyPagesText(); });
    // textEdited is not emitted by setText(), so a text the frame writes into the field itself
    // neither counts as modified nor starts the timer.
    connect(C->e_Pages, &QLineEdit::textEdited, this, [this] {
        FPagesModified = true;
        C->TimerEPages->start();
    });
    connect(C->e_Pages, &QLineEdit::returnPressed, this, [this] { ApplyPagesText(); });
    // Also emitted when the field loses the focus, so a text typed just before a click elsewhere
    // need not wait for the timer.
    connect(C->e_Pages, &QLineEdit::editingFinished, this, [this] { CommitPagesEdit(); });
    connect(C->tc_Document, &QTabBar::currentChanged, this, [this](int Tab) {
        if (IsUpdateFrame || Tab < 0)
            return;
        const QVariant doc = C->tc_Document->tabData(Tab);
        // A tab without data gives -1, the same value FFormulDataIndex starts with, instead of the
        // 0 that toInt() would make of an invalid variant.
        SetFormulDataIndex(doc.isValid() ? doc.toInt() : -1);
    });
    // The data of the item carries the index that SetPageIndex() takes. The item's position would
    // be wrong whenever the list does not hold the pages one by one from the start.
    connect(C->e_VisiblePage, &QComboBox::activated, this, [this](int Item) {
        if (IsUpdateFrame || IsUpdate_e_VisiblePage)
            return;
        CommitPagesEdit();
        SetPageIndex(C->e_VisiblePage->itemData(Item).toInt());
    });
    connect(C->e_VisiblePage->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // a typed number: beyond the last page shows the last, anything else the first
        const int count = C->e_VisiblePage->count();
        if (count == 0)
            return;
        bool ok = false;
        int n = C->e_VisiblePage->currentText().trimmed().toInt(&ok);
        if (!ok)
            n = 1;
        const int item = C->e_VisiblePage->findText(QString::number(n));
        // With pages 1 to 5 listed and 5 the highest, 9 picks the last item and 0 the first. A
        // number within the range but not listed, such as 3 in a list of 2 and 4, also picks the
        // first.
        const int pick = item >= 0 ? item : (n > MaxPageNum() ? count - 1 : 0);
        SetPageIndex(C->e_VisiblePage->itemData(pick).toInt());
    });
    connect(C->spin_VisiblePage, &QSpinBox::valueChanged, this, [this](int Value) {
        if (IsUpdateFrame)
            return;
        // The value is put back to 0 with the signals blocked. Otherwise the reset would call this
        // handler again with 0, which counts as a step forward: an up click would go one page back
        // and one forward, and the sheet would not change.
        const int step = Value > 0 ? -1 : 1;  // up shows the previous page
        C->spin_VisiblePage->blockSignals(true);
        C->spin_VisiblePage->setValue(0);
        C->spin_VisiblePage->blockSignals(false);
        ChangeVisible(step);
        FViewer->setFocus();
    });
    connect(C->c_DualModePage, &QCheckBox::clicked, this, [this](bool On) {
        if (!IsUpdateFrame)
            SetDualPageMode(On);
    });
    // Set is captured by value because the function passed in is a temporary that is gone long
    // before the first click. The steps depend on their order: the pending pages text is applied
    // under the old option, the option changes, and only then are the working data and the list
    // dropped and arranged anew.
    const auto orderBox = [this](QCheckBox* Box, const std::function<void(bool)>& Set) {
        connect(Box, &QCheckBox::clicked, this, [this, Box, Set] {
            if (IsUpdateFrame)
                return;
            CommitPagesEdit();
            Set(Box->checkState() != Qt::Unchecked);
            ClearWorking();
            FPagesToPrint.clear();
            ArrangeOrderPages(true);
            RepaintViewer(false);
            UpdateFrame();
        });
    };
    orderBox(C->c_OddFirst, [this](bool On) { OddFirstPrint = On; });
    orderBox(C->c_EvenInReverseOrder, [this](bool On) {
        EvenInReverseOrderPrint = On;
        // The reverse order of even pages needs them apart from the odd ones, so switching it on
        // brings the other option with it. Switching it off leaves that option as it is.
        if (On)
            OddFirstPrint = true;
    });
    connect(C->c_StopPages, &QCheckBox::clicked, this, [this] {
        if (IsUpdateFrame)
            return;
        CommitPagesEdit();
        const TPagesToPrint& list = PagesToPrint();
        // Describes the standard order under the options in force before the click, with the old
        // StopAllPages. The comparison below needs the old value; with the new one it would be
        // made against an arrangement the list was never given.
        TPagesOrder order{
            .Sorted = true, .OddFirst = OddFirstPrint, .EvenReverse = EvenInReverseOrderPrint, .Stop = StopAllPages};
        const bool standard = PagesToPrintText(list) == PagesToPrintText(ArrangePages(list, order));
        // A list that was in standard order is arranged as sorted again. One ordered by hand, such
        // as 3,1,2, is passed with Sorted off, so that ticking the stop box does not ask for the
        // user's order to be replaced.
        order.Sorted = standard;
        order.Stop = StopAllPages = C->c_StopPages->checkState() != Qt::Unchecked;
        FPagesToPrint = ArrangePages(list, order);
        RepaintViewer(false);
        UpdateFrame();
    });
    // Sets the flag and nothing else: the list of pages and the preview stay as they are.
    connect(C->c_DocsSeparate, &QCheckBox::clicked, this, [this](bool On) {
        if (!IsUpdateFrame)
            FormulsSeparate = On;
    });
    connect(C->cb_Layers, &QListWidget::itemChanged, this, [this] {
        if (IsUpdateFrame)
            return;
        QStringList on;
        // The visible text of an item is not used; the layer symbol is kept under Qt::UserRole.
        // Two checked layers give one string with a comma between the symbols.
        for (int i = 0; i < C->cb_Layers->count(); ++i)
            if (C->cb_Layers->item(i)->checkState() == Qt::Checked)
                on << C->cb_Layers->item(i)->data(Qt::UserRole).toString();
        // nothing checked prints nothing: an unknown layer keeps every layer out
        FViewer->VisibleLayersSymbols = on.isEmpty() ? QStringLiteral("-") : on.join(QLatin1Char(','));
        RepaintViewer(true);
    });
}

void TKVD2VCLCustomPrinterFrame::ConnectSettingsAndButtons()
{
    // The position in the drop-down is passed on as the profile index, so the items have to be in
    // the order of the profile indexes.
    connect(C->c_Printers, &QComboBox::activated, this, [this](int Index) {
        if (!IsUpdateFrame)
            SetProfileIndex(Index);
    });
    connect(C->r_Portrait, &QRadioButton::clicked, this, [this] {
        if (IsUpdateFrame)
            return;
        // Orientation is set on the printer and holds for every page, unlike the rotation below,
        // which goes into the setup of single sheets.
        FViewer->Printer()->SetOrientation(QPageLayout::Portrait);
        PageLayoutChanged();
    });
    connect(C->r_Landscape, &QRadioButton::clicked, this, [this] {
        if (IsUpdateFrame)
            return;
        FViewer->Printer()->SetOrientation(QPageLayout::Landscape);
        PageLayoutChanged();
    });
    connect(C->cb_PageAngle, &QComboBox::activated, this, [this](int Item) {
        if (IsUpdateFrame)
            return;
        CommitPagesEdit();
        // PageAngle is in tenths of a degree, worked out from the position in the list: item 1 is
        // "90" and gives 900, item 3 is "270" and gives 2700. This holds only while the list runs
        // in steps of 90 from 0.
        ForVisibleOrAll(C->cb_AnglePageForAll->isChecked(), [Item](TRLargePages& L) { L.PageAngle = Item * 900; });
    });
    // The pending pages text is applied first, so the change goes to the sheets as they stand
    // after it. The typed scale is written only for psm_scale and only from 1 to 1000; with an
    // empty field the method changes and the sheet keeps the scale it had.
    const auto sizeMode = [this](QRadioButton* B, TPageScaleMethod Method) {
        connect(B, &QRadioButton::clicked, this, [this, Method] {
            if (IsUpdateFrame)
                return;
            CommitPagesEdit();
            TPageScaleMethod m = Method;
            if (m == psm_Justify && C->c_proportional->isChecked())
                m = psm_ProportionalJustify;
            bool ok = false;
            const double scale = C->e_Scale->currentText().trimmed().toDouble(&ok);
            ForVisibleOrAll(C->cb_SizePageForAll->isChecked(), [m, ok, scale](TRLargePages& L) {
                L.ScaleMethod = m;
                if (m == psm_scale && ok && scale >= 1 && scale <= 1000)
                    L.Scale = {scale, scale};
            });
        });
    };
    sizeMode(C->rb_AutoAdjust, psm_auto);
    sizeMode(C->rb_OrginalSize, psm_orginal);
    sizeMode(C->rb_InScale, psm_scale);
    sizeMode(C->rb_fitToPages, psm_Justify);
    // Writes one of the two fitting methods for either state of the box, so a click makes the
    // sheet fitted whatever method it had before.
    connect(C->c_proportional, &QCheckBox::clicked, this, [this](bool On) {
        if (IsUpdateFrame)
            return;
        ForVisibleOrAll(C->cb_SizePageForAll->isChecked(),
                        [On](TRLargePages& L) { L.ScaleMethod = On ? psm_ProportionalJustify : psm_Justify; });
    });
    connect(C->e_Scale->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (IsUpdateFrame)
            return;
        bool ok = false;
        const double scale = C->e_Scale->currentText().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        // Values such as 0.5 or 1200 get the message, an emptied field none. In both cases no
        // setup is changed and UpdateFrame() brings the controls back in line.
        if (!ok || scale < 1 || scale > 1000) {
            if (!C->e_Scale->currentText().trimmed().isEmpty())
                ShowLibMessageBox(QStringLiteral("Skala musi być liczbą od 1 do 1000."), QStringLiteral("Błąd !"), MB_ICONHAND);
            UpdateFrame();
            return;
        }
        // The method goes in together with the number, so entering a scale also selects "Według
        // skali". Both axes get the same value and the drawing keeps its proportions.
        ForVisibleOrAll(C->cb_SizePageForAll->isChecked(), [scale](TRLargePages& L) {
            L.ScaleMethod = psm_scale;
            L.Scale = {scale, scale};
        });
    });
    // Choosing from the list does not finish an edit, so the signal is emitted by hand and the
    // chosen value takes the same path and checks as a typed one.
    connect(C->e_Scale, &QComboBox::activated, this, [this] { C->e_Scale->lineEdit()->editingFinished(); });
    const auto shift = [this](QSpinBox* Box, bool Horizontal) {
        connect(Box, &QSpinBox::valueChanged, this, [this, Horizontal](int Mm) {
            if (IsUpdateFrame)
                return;
            CommitPagesEdit();
            ForVisibleOrAll(C->cb_PositionPageForAll->isChecked(), [Horizontal, Mm](TRLargePages& L) {
                // A setup without small pages has nothing to shift, and reading element 0 of it
                // would be out of bounds.
                if (L.SmallPages.empty())
                    return;
                // The shift is kept in hundredths of a millimetre: -5 in the box is stored as
                // -500. Only one axis is written, so moving the sheet sideways leaves its vertical
                // shift alone, and only the first small page is moved.
                QPoint& c = L.SmallPages[0].PagePosCorrect;
                (Horizontal ? c.rx() : c.ry()) = Mm * 100;
            });
        });
    };
    shift(C->e_MoveHorz, true);
    shift(C->e_MoveVert, false);
    connect(C->e_CopiesCount, &QSpinBox::valueChanged, this, [this] {
        if (!IsUpdateFrame)
            UpdateFrame();
    });
    connect(C->b_Cancel, &QPushButton::clicked, this, [this] { CloseWindow(); });
    // The pages text is applied before anything is stored, so what has just been typed is kept
    // too. Storing goes through the host, hence Guarded(), which turns a failure into a message.
    connect(C->b_Apply, &QPushButton::clicked, this, [this] {
        CommitPagesEdit();
        Guarded([this] { StoreSettings(); });
    });
    // Calls the callback BuildControls() gave the viewer, so the button and a double-click on the
    // preview do the same thing. Replacing that callback changes both.
    connect(C->b_maximize, &QToolButton::clicked, this, [this] { FViewer->OnDoubleClick(); });
    connect(C->b_Print, &QPushButton::clicked, this, [this] { RunDefaultAction(); });
    // Lets the frame's eventFilter() see the button's events before the button does.
    C->b_Print->installEventFilter(this);
}

}  // namespace formqel
