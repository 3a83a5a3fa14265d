// The print frame's simplified view: a panel beside the sheet with the common choices (printer,
// orientation, copies, range, two pages side by side, odd pages first, layers, correction, fit
// or scale, position). Every control writes into its twin of the full view and runs that
// twin's handler, so the full view's controls stay the one record of the settings.

#include "printing/gui/frame/FormulPrintFrame.h"

#include "base/QelUtils2.h"
#include "formmodel/document/FormulData.h"
#include "pages/editing/CheckedComboBox.h"
#include "pages/editing/SpinFloatEdit.h"
#include "printing/PrintSettingsText.h"
#include "printing/gui/frame/PrintSettingMan.h"
#include "printing/gui/sheet/FormulPrinterSheet.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Sets the object name by which a widget can be found, and hands the same widget back.
QWidget* named(QWidget* W, const char* Name)
{
    W->setObjectName(QString::fromLatin1(Name));
    return W;
}

}  // namespace

// Builds the controls from top to bottom and connects them last, because connectEasyPanel
// dereferences the controls made here and in the three group builders.
void TFrame_FormulPrint::buildEasyPanel()
{
    EasyPanel = new QWidget(this);
    EasyPanel->setObjectName(QStringLiteral("EasyPanel"));
    EasyPanel->setFixedWidth(270);
    // The settings scroll when the screen is low; "Zaawansowane >>" and "Drukuj" stay in sight
    // below them.
    auto* outer = new QVBoxLayout(EasyPanel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(EasyPanel);
    scroll->setObjectName(QStringLiteral("EasyScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With the panel's width fixed and this bar off, content that is too wide would be cut, which
    // is why the combo boxes get a bounded width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(6, 6, 6, 6);

    column->addWidget(buildEasyPrinterGroup());
    buildEasyPageChoices(column);
    column->addWidget(buildEasySizeGroup());

    auto* position = new QHBoxLayout;
    // Adds a caption and an edit to the position row and returns the edit, so X and Y are built
    // alike.
    const auto positionEdit = [&](const char* Name, const QString& Caption) {
        position->addWidget(new QLabel(Caption, EasyPanel));
        TSpinFloatEdit* e = NewPositionEdit(EasyPanel, Name);
        position->addWidget(e);
        return e;
    };
    e_PageLeft2 = positionEdit("e_PageLeft2", QStringLiteral("X: "));
    e_PageTop2 = positionEdit("e_PageTop2", QStringLiteral(" Y: "));
    column->addLayout(position);

    SpeedButton1 = new QPushButton(QStringLiteral("Przywróć do&myślne."), EasyPanel);
    named(SpeedButton1, "SpeedButton1");
    column->addWidget(SpeedButton1);
    // Takes up the spare height, so the controls stay together at the top.
    column->addStretch(1);
    b_ProofPanel = new QPushButton(QStringLiteral("Zaawansowane >>"), EasyPanel);
    b_Print2 = new QPushButton(QStringLiteral("Drukuj"), EasyPanel);
    named(b_ProofPanel, "b_ProofPanel");
    named(b_Print2, "b_Print2");
    // The scroll area gets its content after the column is filled. Adding a widget to the column's
    // layout has moved it under content, although it was created with EasyPanel as parent.
    scroll->setWidget(content);
    // The stretch of 1 gives the scroll area all the height that the two buttons below leave.
    outer->addWidget(scroll, 1);
    auto* foot = new QVBoxLayout;
    foot->setContentsMargins(6, 6, 6, 6);
    foot->addWidget(b_ProofPanel);
    foot->addWidget(b_Print2);
    outer->addLayout(foot);
    // Hidden at first; SetEasyView shows it.
    EasyPanel->hide();

    connectEasyPanel();
}

// The printer, its parameters and the orientation.
QWidget* TFrame_FormulPrint::buildEasyPrinterGroup()
{
    auto* printer = new QGroupBox(QStringLiteral("Drukarka:"), EasyPanel);
    auto* printerRows = new QVBoxLayout(printer);
    c_PrinterList2 = new QComboBox(printer);
    named(c_PrinterList2, "c_PrinterList2");
    // Sizes the box by a minimum length and not by its longest item, so a long printer name cannot
    // push the panel wider.
    c_PrinterList2->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c_PrinterList2->setMinimumContentsLength(12);
    b_PrinterParam2 = new QPushButton(QStringLiteral("Parametry drukarki"), printer);
    named(b_PrinterParam2, "b_PrinterParam2");
    auto* orientation = new QHBoxLayout;
    b_Portrait2 = new QPushButton(QStringLiteral("Pionowo"), printer);
    b_Landscape2 = new QPushButton(QStringLiteral("Poziomo"), printer);
    named(b_Portrait2, "b_Portrait2");
    named(b_Landscape2, "b_Landscape2");
    // A button group is exclusive by default, so pressing one orientation releases the other.
    auto* orientationGroup = new QButtonGroup(printer);
    for (QPushButton* b : {b_Portrait2, b_Landscape2}) {
        b->setCheckable(true);
        orientationGroup->addButton(b);
        orientation->addWidget(b);
    }
    b_Portrait2->setChecked(true);
    printerRows->addWidget(c_PrinterList2);
    printerRows->addWidget(b_PrinterParam2);
    printerRows->addLayout(orientation);
    return printer;
}

// The copies and the range, the order of the pages, the layers and the correction.
void TFrame_FormulPrint::buildEasyPageChoices(QVBoxLayout* Column)
{
    // Makes a named spin box with its range already set; the signals are connected later, so
    // setting it up runs no handler.
    const auto spin = [&](const char* Name, int Min, int Max) {
        auto* s = new QSpinBox(EasyPanel);
        named(s, Name);
        s->setRange(Min, Max);
        return s;
    };

    auto* pages = new QFormLayout;
    e_Copies2 = spin("e_Copies2", 1, 1000);
    // The upper limit of 1000 for both page boxes holds until syncEasyRange narrows it to the
    // number of logical pages.
    e_Page2 = spin("e_Page2", 1, 1000);
    e_ToPage2 = spin("e_ToPage2", 1, 1000);
    pages->addRow(QStringLiteral("ile kopii:"), e_Copies2);
    pages->addRow(QStringLiteral("od strony:"), e_Page2);
    pages->addRow(QStringLiteral("do strony:"), e_ToPage2);
    Column->addLayout(pages);

    c_TwoPages = new QCheckBox(QStringLiteral("Dwie strony obok siebie"), EasyPanel);
    c_Recto = new QCheckBox(QStringLiteral("Najpierw nieparzyste"), EasyPanel);
    c_RectoRev = new QCheckBox(QStringLiteral("Parzyste odwrotnie"), EasyPanel);
    named(c_TwoPages, "c_TwoPages");
    named(c_Recto, "c_Recto");
    named(c_RectoRev, "c_RectoRev");
    // Reversing the even sheets has meaning just with odd sheets first; c_TwoPagesClick enables
    // this box when c_Recto is checked.
    c_RectoRev->setEnabled(false);
    Column->addWidget(c_TwoPages);
    Column->addWidget(c_Recto);
    Column->addWidget(c_RectoRev);

    auto* layers = new QFormLayout;
    c_Layers2 = new TQELCheckedComboBox(EasyPanel);
    named(c_Layers2, "c_Layers2");
    c_Corrects2 = new QComboBox(EasyPanel);
    named(c_Corrects2, "c_Corrects2");
    c_Corrects2->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c_Corrects2->setMinimumContentsLength(10);
    l_Corrects2 = new QLabel(QStringLiteral("Korekty: "), EasyPanel);
    named(l_Corrects2, "l_Corrects2");
    c_Corrects2->setEnabled(false);
    l_Corrects2->setEnabled(false);
    layers->addRow(QStringLiteral("Do druku:"), c_Layers2);
    layers->addRow(l_Corrects2, c_Corrects2);
    Column->addLayout(layers);
}

// Fitting to the margins or a scale.
QWidget* TFrame_FormulPrint::buildEasySizeGroup()
{
    auto* size = new QGroupBox(EasyPanel);
    auto* sizeRows = new QVBoxLayout(size);
    // The two radio buttons share the parent size, which makes them exclude each other without a
    // button group. The handlers rely on that when they read the state of one of them.
    r_AdjustToPage = new QRadioButton(QStringLiteral("Dopasuj do marginesów"), size);
    c_Ratio = new QCheckBox(QStringLiteral("Zachowaj proporcje"), size);
    r_Scale = new QRadioButton(QStringLiteral("Rozmiar wg skali:"), size);
    named(r_AdjustToPage, "r_AdjustToPage");
    named(c_Ratio, "c_Ratio");
    named(r_Scale, "r_Scale");
    r_Scale->setChecked(true);
    // Matches the starting choice of a scale; r_AdjustToPageClick enables it once fitting is
    // chosen.
    c_Ratio->setEnabled(false);
    auto* scaleRow = new QHBoxLayout;
    e_Scale2 = new QSpinBox(size);
    named(e_Scale2, "e_Scale2");
    e_Scale2->setRange(10, 1000);
    e_Scale2->setSuffix(QStringLiteral("%"));
    e_Scale2->setValue(100);
    b_100b = new QPushButton(QStringLiteral("100"), size);
    named(b_100b, "b_100b");
    scaleRow->addWidget(e_Scale2);
    scaleRow->addWidget(b_100b);
    sizeRows->addWidget(r_AdjustToPage);
    auto* ratioRow = new QHBoxLayout;
    ratioRow->addSpacing(18);
    ratioRow->addWidget(c_Ratio);
    sizeRows->addLayout(ratioRow);
    sizeRows->addWidget(r_Scale);
    sizeRows->addLayout(scaleRow);
    return size;
}

// Each control through its twin.
void TFrame_FormulPrint::connectEasyPanel()
{
    // The signal activated comes from the user's choice and not from setCurrentIndex, so
    // SyncEasyPanel does not come back here. The twin is matched by text, so the two lists may
    // differ in order.
    connect(c_PrinterList2, &QComboBox::activated, this, [this](int Index) {
        // The twin's own signal is held back so that the explicit call below is the one run of the
        // handler.
        const QSignalBlocker block(c_PrinterList);
        c_PrinterList->setCurrentIndex(c_PrinterList->findText(c_PrinterList2->itemText(Index)));
        c_PrinterListClick();
        ReapplyEasyFit(c_PrinterList2);
    });
    connect(b_PrinterParam2, &QPushButton::clicked, this, [this] { b_PrinterParamClick(); });
    connect(b_Portrait2, &QPushButton::clicked, this, [this] {
        if (m_loading)
            return;
        easyChoice([this] {
            SetOrientation(0);
            ReapplyEasyFit(b_Portrait2);
        });
    });
    connect(b_Landscape2, &QPushButton::clicked, this, [this] {
        if (m_loading)
            return;
        easyChoice([this] {
            SetOrientation(1);
            ReapplyEasyFit(b_Landscape2);
        });
    });
    // valueChanged also fires when the program sets the value, so the lock keeps SyncEasyPanel
    // from writing the copies back.
    connect(e_Copies2, &QSpinBox::valueChanged, this, [this](int N) {
        if (m_easyLock == 0)
            SetCopies(N);
    });
    connect(e_Page2, &QSpinBox::valueChanged, this, [this] { e_Page2Change(); });
    connect(e_ToPage2, &QSpinBox::valueChanged, this, [this] { e_ToPage2Change(); });
    // The box is passed on as the sender, because c_TwoPagesClick lays the sheets out anew for
    // c_TwoPages but not for the two order boxes.
    for (QCheckBox* c : {c_TwoPages, c_Recto, c_RectoRev})
        connect(c, &QCheckBox::clicked, this, [this, c] { easyChoice([this, c] { c_TwoPagesClick(c); }); });
    c_Layers2->OnChange = [this](TCheckedComboBox*) {
        if (m_layerLock == 0)
            c_Layers2Change();
    };
    connect(c_Corrects2, &QComboBox::activated, this, [this](int Index) {
        {
            // Here the index itself is copied, so both correction lists must hold the same items
            // in the same order. The inner block ends the signal blocking before the handler runs.
            const QSignalBlocker block(c_Corrects);
            c_Corrects->setCurrentIndex(Index);
        }
        c_CorrectsClick(c_Corrects2);
    });
    connect(r_AdjustToPage, &QRadioButton::clicked, this,
            [this] { easyChoice([this] { r_AdjustToPageClick(r_AdjustToPage); }); });
    connect(r_Scale, &QRadioButton::clicked, this, [this] { easyChoice([this] { r_ScaleClick(r_Scale); }); });
    connect(c_Ratio, &QCheckBox::clicked, this, [this] {
        if (!m_loading)
            easyChoice([this] { r_AdjustToPageClick(c_Ratio); });
    });
    // Goes straight to the handler and not through easyChoice, so a typed scale counts as a change
    // made between choices.
    connect(e_Scale2, &QSpinBox::valueChanged, this, [this] { e_Scale2Change(e_Scale2); });
    connect(b_100b, &QPushButton::clicked, this, [this] { b_100bClick(); });
    for (TSpinFloatEdit* e : {e_PageLeft2, e_PageTop2})
        e->OnChange = [this](TSpinFloatEdit* Edit) {
            // Either lock means the program is filling in the edits; writing to the twins then
            // would pass a displayed value back as the user's input.
            if (m_easyLock > 0 || m_positionLock > 0)
                return;
            // One handler serves both edits, and the sending edit decides which twin receives the
            // value.
            TSpinFloatEdit* twin = Edit == e_PageLeft2 ? e_PageLeft : e_PageTop;
            twin->SetValue(Edit->Value());
            e_PagePosChange();
        };
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { menu_ProfileResetClick(); });
    connect(b_ProofPanel, &QPushButton::clicked, this, [this] { SetEasyView(false); });
    // Triggers the same action as the full view, so printing has one path.
    connect(b_Print2, &QPushButton::clicked, this, [this] { Item(QStringLiteral("b_Print"))->trigger(); });
}

// Switches between the panel and the full control bar. Asking for the view already shown does
// nothing, which also ends the round trip if checking the menu item calls back here.
void TFrame_FormulPrint::SetEasyView(bool V)
{
    if (V == m_easyView)
        return;
    // the view alone changes no print setting: settings unchanged before stay unchanged
    const bool unchanged = !m_loading && m_settingMan && !m_settingMan->SettingsChanged();
    // Set before SyncEasyPanel, which returns at once while the simplified view is off. When
    // leaving the view the call therefore does nothing.
    m_easyView = V;
    SyncEasyPanel(true);
    EasyPanel->setVisible(V);
    ControlBar->setVisible(!V);
    if (QAction* easy = Item(QStringLiteral("m_Easy")))
        easy->setChecked(V);
    if (unchanged)
        MarkSettingsSaved(false);
}

namespace {

// Where the lines of the sheets begin (the logical pages follow "C"); the choices come before.
qsizetype sheetsStart(const QStringList& Lines)
{
    // Without a line beginning "C=" the result is the list's size, so all lines count as choices
    // and none as sheets.
    qsizetype start = 0;
    while (start < Lines.size() && !Lines[start].startsWith(QLatin1String("C=")))
        ++start;
    return start;
}

QStringList choiceLines(const QStringList& Lines)
{
    return Lines.mid(0, sheetsStart(Lines));
}

QStringList sheetLines(const QStringList& Lines)
{
    return Lines.mid(sheetsStart(Lines));
}

}  // namespace

// The sheets are laid out from the choices, but not the same way back: two pages turned off
// arrange single pages, a scale set back is the rounded one. So a run of choices that began
// with the saved sheets and ends with the saved choices brings the saved sheets back. Sheets
// changed otherwise in between (a scale typed) start a new run, so that change stays.
void TFrame_FormulPrint::easyChoice(const std::function<void()>& Handler)
{
    // With nothing saved the list stays empty, and the test below then cannot start a run from the
    // saved sheets.
    const QStringList saved = m_settingMan && !m_settingMan->SavedSettingsText().isEmpty()
                                  ? m_settingMan->SavedSettingsText().split(QLatin1Char('\n'))
                                  : QStringList();
    const QStringList before = sheetLines(CurrentSettingsLines());
    // Sheets that differ from those the last choice left were changed in another way, so it is
    // decided afresh whether this run starts from the saved ones. If they are equal, the earlier
    // answer still holds.
    if (before != sheetLines(m_choicesLeft))
        m_choicesFromSaved = !saved.isEmpty() && before == sheetLines(saved);
    Handler();
    QStringList now = CurrentSettingsLines();
    // Turning two pages on and off again shows the case: the choice lines match the saved ones,
    // but the sheet lines were laid out anew and differ. If everything already matches, there is
    // nothing to restore.
    if (m_choicesFromSaved && now != saved && choiceLines(now) == choiceLines(saved)) {
        {
            // While this is true the choice handlers return early, so refreshing the controls
            // cannot lay the sheets out again. The old value returns at the end of the block.
            const QScopedValueRollback<bool> loading(m_loading, true);
            ApplyStoredLogPages(saved, FormulPrinterSheet1->LogPages());
            RelayoutSheet();
            FormulPrinterSheet1->ApplyScale(true);
            ResetView();
            UpdateScaleEdits();
            UpdatePositionEdits();
            SyncEasyPanel(true);
        }
        // the scale the handler put off would undo it
        Timer3->stop();
        // Read again after the restore, so that the next choice compares against the sheets now in
        // place.
        now = CurrentSettingsLines();
    }
    m_choicesLeft = now;
}

void TFrame_FormulPrint::syncEasyRange()
{
    // The lock is a counter, so it can be raised again inside SyncEasyPanel, which already holds
    // it; the old value returns when the scope ends.
    const QScopedValueRollback<int> lock(m_easyLock, m_easyLock + 1);
    // At least 1, so that a sheet without logical pages still gives the valid range 1 to 1.
    const int count = std::max(FormulPrinterSheet1->LogPageCount(), 1);
    // The ranges go first, since a value outside the old range would be cut to it. Narrowing a
    // range can itself change a value and emit the signal, which the lock absorbs.
    e_Page2->setRange(1, count);
    e_ToPage2->setRange(1, count);
    e_Page2->setValue(std::max(FirstLogPage(), 1));
    e_ToPage2->setValue(std::max(LastLogPage(), 1));
}

// Copies the state from the full view's controls and the sheet into the panel, the opposite
// direction to the handlers. WithScale false leaves the scale box as the user has it.
void TFrame_FormulPrint::SyncEasyPanel(bool WithScale)
{
    if (!m_easyView)
        return;
    const QScopedValueRollback<int> lock(m_easyLock, m_easyLock + 1);
    c_PrinterList2->setCurrentIndex(c_PrinterList2->findText(c_PrinterList->currentText()));
    if (WithScale) {
        // A second lock just for the scale, which r_ScaleClick checks before it writes into
        // e_Scale. It ends with this block, while m_easyLock lasts to the end of the method.
        const QScopedValueRollback<int> scale(m_easyScaleLock, m_easyScaleLock + 1);
        e_Scale2->setValue(e_Scale->value());
    }
    syncEasyRange();
    e_Copies2->setValue(e_Copies->value());
    b_Portrait2->setChecked(m_orientation == 0);
    b_Landscape2->setChecked(m_orientation == 1);
    e_PageLeft2->SetValue(e_PageLeft->Value());
    e_PageTop2->SetValue(e_PageTop->Value());
    e_PageLeft2->setEnabled(e_PageLeft->isEnabled());
    e_PageTop2->setEnabled(e_PageTop->isEnabled());
    c_Corrects2->setCurrentIndex(c_Corrects->currentIndex());
    SetAdjustViewType(3);
}

// Repeats the fit after the printer, the orientation or the arrangement of sheets has changed.
// Sender must not be one of the two radio buttons, or the handlers would also call each other.
void TFrame_FormulPrint::ReapplyEasyFit(QObject* Sender)
{
    if (!m_easyView || !r_AdjustToPage->isChecked())
        return;
    r_AdjustToPageClick(Sender);
    r_ScaleClick(Sender);
}

// Handles the choice of a scale and is also called by the fitting handler to bring e_Scale2 up to
// date.
void TFrame_FormulPrint::r_ScaleClick(QObject* Sender)
{
    if (m_loading)
        return;
    // Lets the other handler disable c_Ratio, since fitting is now off. Passing nullptr stops it
    // from calling back here, which would otherwise recurse without end.
    if (Sender == r_Scale)
        r_AdjustToPageClick(nullptr);
    const bool scale = r_Scale->isChecked();
    e_Scale2->setEnabled(scale);
    if (scale && m_easyScaleLock == 0) {
        e_Scale->setValue(e_Scale2->value());
        // The panel has a single scale box, so the separate height value goes back to 100, as in
        // e_Scale2Change.
        e_ScaleHeight->setValue(100);
        UpdatePositionEdits();
        if (m_scaleLock == 0)
            Timer3->start();
    }
}

void TFrame_FormulPrint::r_AdjustToPageClick(QObject* Sender)
{
    if (m_loading)
        return;
    // The mirror of the call in r_ScaleClick: with r_Scale now unchecked it just disables
    // e_Scale2, and nullptr again prevents recursion.
    if (Sender == r_AdjustToPage)
        r_ScaleClick(nullptr);
    const bool fit = r_AdjustToPage->isChecked();
    c_Ratio->setEnabled(fit);
    if (!fit)
        return;
    SetAdjustAllPages(true);
    const TPageAdjust kind = c_Ratio->isChecked() ? pad_FitKeepRatio : pad_Stretch;
    // The sheet gets the kind of fit as its flag and is then fitted in that same way, so the two
    // must come from the same variable.
    FormulPrinterSheet1->SetAdjustFlag(kind);
    if (kind == pad_FitKeepRatio)
        FormulPrinterSheet1->FitToMargins(0);
    else
        FormulPrinterSheet1->StretchToMargins(0);
    // Fitting alters the scale and the position on the sheet, so the edits are refreshed from it
    // afterwards.
    UpdateScaleEdits();
    UpdatePositionEdits();
}

void TFrame_FormulPrint::e_Scale2Change(QObject* Sender)
{
    // Both locks mark a value set by the program; without the test, synchronising would write the
    // rounded value back and reset the height.
    if (m_easyScaleLock > 0 || m_easyLock > 0 || Sender != e_Scale2)
        return;
    e_Scale->setValue(e_Scale2->value());
    e_ScaleHeight->setValue(100);
}

void TFrame_FormulPrint::b_100bClick()
{
    if (!r_Scale->isChecked()) {
        r_Scale->setChecked(true);
        // setChecked does not emit clicked, so the handler has to be called by hand to enable the
        // scale box and disable c_Ratio.
        r_ScaleClick(r_Scale);
    }
    e_Scale2->setValue(100);
    // setValue emits nothing when the box already shows 100, so this call makes sure that e_Scale
    // gets the value in that case too.
    e_Scale2Change(e_Scale2);
    e_Scale2->setFocus();
}

void TFrame_FormulPrint::e_Page2Change()
{
    if (m_easyLock > 0)
        return;
    SetFirstLogPage(e_Page2->value());
    // Raising the start above the end pulls the end along: with 2 to 4, a start of 6 sets the end
    // to 6, whose own handler stores the last page. That handler finds the two equal, so the
    // exchange stops there.
    if (e_ToPage2->value() < e_Page2->value())
        e_ToPage2->setValue(e_Page2->value());
}

void TFrame_FormulPrint::e_ToPage2Change()
{
    if (m_easyLock > 0)
        return;
    SetLastLogPage(e_ToPage2->value());
    // The other direction: with 3 to 5, an end of 2 moves the start to 2, and e_Page2Change stores
    // the first page.
    if (e_Page2->value() > e_ToPage2->value())
        e_Page2->setValue(e_ToPage2->value());
}

void TFrame_FormulPrint::c_TwoPagesClick(QObject* Sender)
{
    if (m_loading)
        return;
    // The logical pages are about to be rebuilt, so the range starts again from the first one.
    SetFirstLogPage(1);
    const bool two = c_TwoPages->isChecked();
    const int cols = two ? 2 : 1;
    const int pageCount = FormulData() ? FormulData()->GetPageCount() : 0;
    // Two pages fit on one side and take the one-sided booklet; from three on the two-sided one is
    // used.
    quint8 flags = two ? (pageCount > 2 ? NUp::BookletTwoSided : NUp::BookletOneSided) : NUp::Sequential;
    c_RectoRev->setEnabled(c_Recto->isChecked());
    if (c_Recto->isChecked())
        flags |= c_RectoRev->isChecked() ? NUp::OddSheetsFirstEvenReversed : NUp::OddSheetsFirst;
    if (two)
        e_ColsRows->setValue(cols);
    if (pageCount > 0) {
        QString text;
        BuildNUpPageOrder(quint16(cols), flags, 1, pageCount, text);
        // A result beginning with a minus sign is not used as an order, and c_Pages keeps its
        // present text.
        if (!text.startsWith(QLatin1Char('-'))) {
            c_Pages->setEditText(text);
            // Called directly, after the new text is in place and before c_PagesListClick, so the
            // new order is worked through within this click.
            Timer2Timer();
            c_PagesListClick();
        }
    }
    // The two order boxes change just the sequence of the sheets, so the arrangement in columns is
    // redone for other senders, such as c_TwoPages.
    if (Sender != c_Recto && Sender != c_RectoRev) {
        FormulPrinterSheet1->SetAdjustFlag(pad_ArrangeLeftToRight);
        FormulPrinterSheet1->SetCols(cols);
        FormulPrinterSheet1->ArrangeLeftToRight(0);
    }
    // The number of logical pages may have changed, so the page boxes get new limits before the
    // fit is repeated.
    syncEasyRange();
    ReapplyEasyFit(Sender);
    // the scale the new sheets were fitted with
    SyncEasyPanel(true);
}
