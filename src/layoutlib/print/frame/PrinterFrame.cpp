/*
 * Drives the controls of the print window for a set of documents: which document is shown, which
 * pages print in what order, how each sheet is laid out, and the print, PDF and mail jobs.
 * FPagesToPrint and FNewPagesSetup are built on demand, the list from typed text or the default
 * and the layouts from the viewer's basic setup, so code that changes the document, mode or order
 * clears them and lets the next reader rebuild them. UpdateFrame then writes the state into the
 * controls, with IsUpdateFrame set against nested updates, and RepaintViewer asks for a new
 * preview. Jobs first take the typed pages, then store the settings through OnDataTransfer, then
 * hand list and layouts to a TKVD2VCLPrintDocument inside Guarded.
 */
#include "layoutlib/print/frame/PrinterFrame.h"

#include "base/ScopeExit.h"
#include "layoutlib/print/LibUi.h"
#include "layoutlib/print/PrintDocument.h"
#include "layoutlib/print/frame/PagesOrder.h"
#include "layoutlib/print/frame/PrinterFrameControls.h"
#include "layoutlib/print/viewers/PrintDocumentViewer.h"

#include "layoutlib/model/Kvd2Classes.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace formqel {

// Builds a name without colons or spaces: 14:05 adds "g14m05" after the day, month and year. At
// exactly midnight the time is left out, but the seconds count in that test, so 00:00:30 still
// gives "g00m00". There is no extension here; SaveToPDF adds one when the chosen name has none.
QString ProposedPdfName(const QDateTime& Now)
{
    QString text = Now.toString(QStringLiteral("dd-MM-yyyy"));
    const QTime t = Now.time();
    if (t.hour() || t.minute() || t.second())
        text += QLatin1Char(' ') + t.toString(QStringLiteral("hh:mm"));
    text.replace(QLatin1Char(':'), QLatin1Char('m')).replace(QLatin1Char(' '), QLatin1Char('g'));
    return QStringLiteral("PDF_") + text;
}


// The controls come first, since the menus connect to them and FitMinimumSize measures them. The
// viewer gets a PDF printer at once, because UpdateFrame and the jobs use FViewer->Printer()
// without testing it, even before a profile has been chosen.
TKVD2VCLCustomPrinterFrame::TKVD2VCLCustomPrinterFrame(QWidget* Parent) : QWidget(Parent), C(new Controls)
{
    FLoadedUserFieldsCorrectList = std::make_unique<TKVD2FieldsCorrectList>();
    setObjectName(QStringLiteral("PrinterFrame"));
    resize(DesignWidth, DesignHeight);
    BuildControls();
    BuildMenus();
    FitMinimumSize();
    FPdfPrinter.Reset(new TTARVIKLIBPDFPrinter());
    FViewer->SetPrinter(FPdfPrinter.Get());
}

TKVD2VCLCustomPrinterFrame::~TKVD2VCLCustomPrinterFrame()
{
    ClearLoadedUserFieldsCorrect();
    FNewPagesSetup.Clear();
    delete C;
}

// The measured widths depend on font and style, hence ensurePolished before the size hints are
// read. A settings box that asks for 340 with a scroll bar of 16 makes p_Settings 356 wide; a box
// that asks for less than 292 is held at 292.
void TKVD2VCLCustomPrinterFrame::FitMinimumSize()
{
    ensurePolished();
    // the settings beside the preview as wide as their texts, at least as designed, with room
    // for the scroll bar of a short screen
    const int settings = std::max(292, C->p_SettingsBox->sizeHint().width());
    C->p_SettingsBox->setMinimumWidth(settings);
    C->p_Settings->setFixedWidth(settings + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    // the layout's own minimum counts for nothing once a minimum is set by hand
    setMinimumSize(QSize(DesignWidth, DesignHeight).expandedTo(layout()->totalMinimumSize()));
}

// The settings scroll, so the layout's minimum counts just the small minimum of the scrolling
// area. The height hidden by that is added here: contents of 500 in an area that asks for 80 give
// 420 more. TPrintForm::FitOnScreen grows the window to this size where the screen has room.
QSize TKVD2VCLCustomPrinterFrame::UnscrolledSize() const
{
    const int scrolled = C->p_SettingsBox->minimumSizeHint().height() - C->p_Settings->minimumSizeHint().height();
    return minimumSize() + QSize(0, std::max(0, scrolled));
}

void TKVD2VCLCustomPrinterFrame::changeEvent(QEvent* Event)
{
    // A font or style change can arrive before BuildControls has made the settings area, and
    // FitMinimumSize uses that area without a test, hence the checks on C and p_Settings.
    QWidget::changeEvent(Event);
    // another font or style: other sizes of the texts
    if (C && C->p_Settings && (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange))
        FitMinimumSize();
}

void TKVD2VCLCustomPrinterFrame::BuildMenus()
{
    // The print menu has to exist before the rest: the "Wykonaj" menu below triggers its actions,
    // and SetDefaultPrintAction at the end sets their fonts and the default action.
    BuildPrintMenu();
    QMenu* window = C->MainMenu->addMenu(QStringLiteral("&Okno"));
    window->setObjectName(QStringLiteral("m_Window"));
    QAction* maximize = menuItem(window, QStringLiteral("Na cały ekran"), "m_maximize");
    connect(maximize, &QAction::triggered, this, [this] { FViewer->OnDoubleClick(); });
    QAction* close = menuItem(window, QStringLiteral("Zamknij"), "m_Close");
    connect(close, &QAction::triggered, this, [this] { CloseWindow(); });
    QMenu* profile = BuildProfileMenu();
    QMenu* page = C->MainMenu->addMenu(QStringLiteral("&Strona"));
    page->setObjectName(QStringLiteral("PageMenu"));
    connect(menuItem(page, QStringLiteral("Widoczna strona"), "m_VisiblePage"), &QAction::triggered, this, [this] {
        FocusMarked(C->e_VisiblePage);
    });
    QMenu* angle = page->addMenu(QStringLiteral("Obrót rysunku strony"));
    angle->setObjectName(QStringLiteral("m_PageAngle"));
    const char* const angleNames[] = {"m_AnglePage0", "m_AnglePage90", "m_AnglePage180", "m_AnglePage270"};
    for (int i = 0; i < 4; ++i)
        connect(menuItem(angle, QStringLiteral("%1 st.").arg(i * 90), angleNames[i]), &QAction::triggered, this, [this, i] {
            // A combo box sends activated for a choice by the user, not for setCurrentIndex, so
            // the signal is sent by hand to make the menu command act like a choice from the list.
            C->cb_PageAngle->setCurrentIndex(i);
            C->cb_PageAngle->activated(i);
        });
    BuildCorrectionMenus(page);
    // The command goes through the button's click, so it does what the button does and does
    // nothing while the button is disabled.
    connect(menuItem(page, QStringLiteral("Zapamiętaj ustawienia"), "m_Apply"), &QAction::triggered, C->b_Apply,
            &QPushButton::click);
    QMenu* run = C->MainMenu->addMenu(QStringLiteral("&Wykonaj"));
    run->setObjectName(QStringLiteral("PrintMenu2"));
    connect(menuItem(run, QStringLiteral("Drukowanie"), "m2_Print"), &QAction::triggered, C->m_Print, &QAction::trigger);
    connect(menuItem(run, QStringLiteral("Wysłanie e-mail z plikiem PDF"), "m2_SendMailPDF"), &QAction::triggered,
            C->m_SendMailPDF, &QAction::trigger);
    connect(menuItem(run, QStringLiteral("Tworzenie pliku PDF"), "m2_SaveToPDF"), &QAction::triggered, C->m_SaveToPDF,
            &QAction::trigger);
    BuildPageMenus(window, profile, page, run);
    SetDefaultPrintAction(dpa_Print);
}

// The menu of the print button: print, mail, PDF and what follows a PDF.
void TKVD2VCLCustomPrinterFrame::BuildPrintMenu()
{
    C->PrintMenu = new QMenu(this);
    C->PrintMenu->setObjectName(QStringLiteral("PrintMenu"));
    C->m_Print = menuItem(C->PrintMenu, QStringLiteral("Drukowanie"), "m_Print");
    C->m_SendMailPDF = menuItem(C->PrintMenu, QStringLiteral("Wysłanie e-mail z plikiem PDF"), "m_SendMailPDF");
    C->PrintMenu->addSeparator();
    C->m_SaveToPDF = menuItem(C->PrintMenu, QStringLiteral("Tworzenie pliku PDF"), "m_SaveToPDF");
    C->m_LaunchPDF = menuItem(C->PrintMenu, QStringLiteral("- w domyślnej przeglądarce"), "m_LaunchPDF");
    C->m_OpenFolderPDF = menuItem(C->PrintMenu, QStringLiteral("- pokazuj w folderze "), "m_OpenFolderPDF");
    C->m_LaunchPDF->setCheckable(true);
    C->m_OpenFolderPDF->setCheckable(true);
    const QPointer<TKVD2VCLCustomPrinterFrame> self(this);
    // The command runs from the event loop, after the triggered handler has returned. Print and
    // SaveToPDF may close the window, and the QPointer is tested again at that moment because the
    // frame can go between posting and running.
    const auto later = [self](std::function<void(TKVD2VCLCustomPrinterFrame*)> Command) {
        // posted, so the menu closes first; nothing happens once the window is gone
        QMetaObject::invokeMethod(
            self.data(),
            [self, Command] {
                if (self)
                    Command(self.data());
            },
            Qt::QueuedConnection);
    };
    connect(C->m_Print, &QAction::triggered, this, [later] { later([](auto* F) { F->Print(); }); });
    connect(C->m_SaveToPDF, &QAction::triggered, this, [later] { later([](auto* F) { F->SaveToPDF(false); }); });
    connect(C->m_SendMailPDF, &QAction::triggered, this, [later] { later([](auto* F) { F->SaveToPDF(true); }); });
    // The two follow-ups of a PDF exclude each other, so switching one on switches the other off
    // and UpdateFrame redraws both ticks. The handlers listen to triggered, which setChecked does
    // not send, so UpdateFrame does not call them back.
    connect(C->m_LaunchPDF, &QAction::triggered, this, [this](bool On) {
        PDFAutoLaunch = On;
        if (On)
            PDFOpenFolder = false;
        UpdateFrame();
    });
    connect(C->m_OpenFolderPDF, &QAction::triggered, this, [this](bool On) {
        PDFOpenFolder = On;
        if (On)
            PDFAutoLaunch = false;
        UpdateFrame();
    });
    connect(C->b_PrintMenu, &QToolButton::clicked, this, [this] {
        // The menu opens under the left edge of the main button, not under the small arrow button
        // that was clicked.
        C->PrintMenu->popup(C->b_Print->mapToGlobal(QPoint(0, C->b_Print->height())));
    });
}

QMenu* TKVD2VCLCustomPrinterFrame::BuildProfileMenu()
{
    QMenu* profile = C->MainMenu->addMenu(QStringLiteral("&Profil"));
    profile->setObjectName(QStringLiteral("m_Printer"));
    connect(menuItem(profile, QStringLiteral("Wybierz profil drukowania"), "m_Printers"), &QAction::triggered, this, [this] {
        FocusMarked(C->c_Printers);
    });
    BuildProfileMenus(profile);
    QAction* portrait = menuItem(profile, QStringLiteral("Orientacja wydruku - pionowa"), "m_portrait");
    // The orientation commands click the radio buttons instead of setting a state, so the buttons'
    // own handlers run, and a button that UpdatePrinterCapabilities has disabled ignores the
    // command.
    connect(portrait, &QAction::triggered, C->r_Portrait, &QRadioButton::click);
    QAction* landscape = menuItem(profile, QStringLiteral("Orientacja wydruku - pozioma"), "m_landscape");
    C->m_landscape = landscape;
    connect(landscape, &QAction::triggered, C->r_Landscape, &QRadioButton::click);
    QMenu* pages = profile->addMenu(QStringLiteral("Układ stron do drukowania"));
    pages->setObjectName(QStringLiteral("m_Pages"));
    connect(menuItem(pages, QStringLiteral("Edycja stron do druku"), "m_PagesToPrint"), &QAction::triggered, this,
            [this] { FocusMarked(C->e_Pages); });
    connect(menuItem(pages, QStringLiteral("Dwie strony razem"), "m_DualModePage"), &QAction::triggered, C->c_DualModePage,
            &QCheckBox::click);
    connect(menuItem(pages, QStringLiteral("Najpierw nieparzyste"), "m_OddFirst"), &QAction::triggered, C->c_OddFirst,
            &QCheckBox::click);
    connect(menuItem(pages, QStringLiteral("Parzyste w odwrotnej kolejności"), "m_EvenInReverseOrder"), &QAction::triggered,
            C->c_EvenInReverseOrder, &QCheckBox::click);
    connect(menuItem(pages, QStringLiteral("Stop po każdej stronie"), "m_StopPages"), &QAction::triggered, C->c_StopPages,
            &QCheckBox::click);
    connect(menuItem(profile, QStringLiteral("Zapamiętaj ustawienia"), "m2_Apply"), &QAction::triggered, C->b_Apply,
            &QPushButton::click);
    return profile;
}

void TKVD2VCLCustomPrinterFrame::SetDefaultPrintAction(TDefaultPrintAction A)
{
    // The action's value is used as an index, so items and captions must stay in the numeric order
    // of TDefaultPrintAction. UpdateFrame calls this again with the kept value, which restores the
    // caption and the bold entry.
    FDefaultPrintAction = A;
    QAction* items[] = {C->m_Print, C->m_SaveToPDF, C->m_SendMailPDF};
    const char* const captions[] = {"Wykonaj..", "Twórz PDF", "Wyślij PDF"};
    const int at = std::clamp(int(A), 0, 2);
    for (int i = 0; i < 3; ++i) {
        QFont f = items[i]->font();
        f.setBold(i == at);
        items[i]->setFont(f);
    }
    C->PrintMenu->setDefaultAction(items[at]);
    C->b_Print->setText(QString::fromUtf8(captions[at]));
}

void TKVD2VCLCustomPrinterFrame::RunDefaultAction()
{
    // Has to agree with SetDefaultPrintAction, which puts the caption of the same choice on the
    // button. A value without a case of its own prints.
    switch (FDefaultPrintAction) {
    case dpa_CreatePDF:
        SaveToPDF(false);
        break;
    case dpa_CreatePDFAndEmail:
        SaveToPDF(true);
        break;
    default:
        Print();
        break;
    }
}

bool TKVD2VCLCustomPrinterFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    // Alt+Down on "Wykonaj" opens its menu
    if (Watched == C->b_Print && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier) && C->b_PrintMenu->isEnabled()) {
            C->b_PrintMenu->click();
            return true;
        }
    }
    // a control painted yellow by a menu command turns back once the focus has gone to another
    // control of the window (looked at when the events of the move are done: its own drop-down
    // list, the return from it and another window being active do not count)
    if (Event->type() == QEvent::FocusOut && Watched->property("focusMarked").toBool()) {
        // The test waits for the event loop because the new focus widget is not settled while
        // FocusOut is being handled. The QPointer covers a control deleted in the meantime, and
        // the mark is tested again since two FocusOut events may each have posted a test.
        QTimer::singleShot(0, this, [this, w = QPointer<QWidget>(static_cast<QWidget*>(Watched))] {
            if (!w || w->window()->focusWidget() == w || QApplication::activePopupWidget() ||
                !w->property("focusMarked").toBool())
                return;
            w->setProperty("focusMarked", false);
            w->removeEventFilter(this);
            QPalette colours = w->palette();
            // The layers list is drawn on the colour of its parent's window, the other controls on
            // white, so each goes back to its own background.
            colours.setColor(QPalette::Base, w == C->cb_Layers ? w->parentWidget()->palette().color(QPalette::Window)
                                                               : QColor(Qt::white));
            w->setPalette(colours);
        });
    }
    return QWidget::eventFilter(Watched, Event);
}

void TKVD2VCLCustomPrinterFrame::FocusMarked(QWidget* W)
{
    // A disabled control or one that takes no focus is left alone: it would turn yellow and get no
    // FocusOut to turn it back.
    if (!W->isEnabled() || W->focusPolicy() == Qt::NoFocus)
        return;
    W->setFocus(Qt::OtherFocusReason);
    QPalette colours = W->palette();
    colours.setColor(QPalette::Base, QColor(Qt::yellow));
    W->setPalette(colours);
    // The property tells eventFilter that this control is marked and keeps the filter from being
    // installed again when the same command is chosen twice. It is cleared together with the
    // filter.
    if (!W->property("focusMarked").toBool()) {
        W->setProperty("focusMarked", true);
        W->installEventFilter(this);
    }
    if (auto* combo = qobject_cast<QComboBox*>(W))
        combo->showPopup();
}

// ---- documents and tabs -------------------------------------------------------------------------

void TKVD2VCLCustomPrinterFrame::SetFormuls(TKVD2VCLFormuls* F)
{
    // Everything that belongs to the former documents goes before the new ones are read. The page
    // texts are keyed by definition pointers, which mean nothing for another set of documents, and
    // with FLoadedSetups emptied the stored sheet setups are asked for again.
    FFormuls = F;
    FViewer->SetVCLFormuls(F);
    FFormulDataIndex = -1;
    FPagesToPrint.clear();
    ClearWorking();
    FDefPagesText[0].clear();
    FDefPagesText[1].clear();
    FAllPagesText[0].clear();
    FAllPagesText[1].clear();
    FLoadedSetups.clear();
    try {
        LoadUserFieldsCorrect();
    } catch (const std::exception& e) {
        // Failed corrections do not stop the documents from being shown; the text is collected in
        // CorrectionErrors.
        CorrectionErrors << QString::fromStdString(e.what());
    }
    RebuildTabs();
    FillLayers();
    // the profile chosen last, else the default printer's, else the PDF profile
    try {
        // Clearing the last id makes LoadProfileData read the profile even if it is the one used
        // before. This has to come after FillLayers, because SetProfileData ticks the layers
        // already in the list, and before ArrangeOrderPages, which uses the order switches and
        // page texts the profile brings.
        FLastLoadProfileID.clear();
        UpdatePrinters();
        LoadProfileData();
    } catch (const std::exception& e) {
        ShowLibMessageBox(QString::fromStdString(e.what()), QStringLiteral("Błąd !"), MB_ICONHAND);
    }
    ArrangeOrderPages(false);
    RefillVisiblePages();
    Updatecb_CorrectFieldList();
    UpdateFrame();
    RepaintViewer(true);
}

void TKVD2VCLCustomPrinterFrame::RebuildTabs()
{
    // With the flag set, signals from tabs being removed and added cannot lead into UpdateFrame or
    // ApplyPagesText while the tabs are half built.
    IsUpdateFrame = true;
    while (C->tc_Document->count() > 0)
        C->tc_Document->removeTab(0);
    const int count = FFormuls ? FFormuls->FormulDataCount() : 0;
    // A tab's data holds the document's index, and no data stands for all documents. Two documents
    // give three tabs with the data none, 0 and 1. Position and index differ, and missing
    // documents get no tab, so readers must go by tabData.
    if (count >= 2)
        C->tc_Document->setTabData(C->tc_Document->addTab(QStringLiteral("Wszystkie")), QVariant());
    for (int d = 0; d < count; ++d) {
        TKVD2FormulData* doc = FFormuls->FormulData(d);
        if (!doc || (count == 1 && !doc->FormulDefinition()))
            continue;
        QString caption = doc->TitleShort.isEmpty() ? doc->Title : doc->TitleShort;
        if (caption.isEmpty())
            caption = doc->FormulDefSymbol;
        C->tc_Document->setTabData(C->tc_Document->addTab(caption), d);
    }
    C->tc_Document->setVisible(count > 0);
    // A single document with a definition is selected directly, as it has no tab for all
    // documents. Otherwise FFormulDataIndex stays as it was, -1 when SetFormuls calls.
    if (count == 1 && FFormuls->FormulData(0) && FFormuls->FormulData(0)->FormulDefinition())
        FFormulDataIndex = 0;
    C->tc_Document->setCurrentIndex(0);
    IsUpdateFrame = false;
}

void TKVD2VCLCustomPrinterFrame::FillLayers()
{
    IsUpdateFrame = true;
    C->cb_Layers->clear();
    // Layers of all documents share one list. A symbol that occurs in several documents, in
    // whatever case, gets one entry with the caption of its first occurrence.
    QStringList seen;
    for (int d = 0; FFormuls && d < FFormuls->FormulDataCount(); ++d) {
        TKVD2FormulData* doc = FFormuls->FormulData(d);
        TKVD2FormulDesign* design = doc ? doc->FormulDesign() : nullptr;
        if (!design)
            continue;
        for (const auto& a : design->AttributesList()) {
            auto* layer = dynamic_cast<TKVD2CustomLayer*>(a.get());
            if (!layer || seen.contains(layer->Symbol, Qt::CaseInsensitive))
                continue;
            seen << layer->Symbol;
            auto* it = new QListWidgetItem(layer->Caption.isEmpty() ? layer->Symbol : layer->Caption, C->cb_Layers);
            it->setData(Qt::UserRole, layer->Symbol);
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            it->setCheckState(Qt::Checked);
        }
    }
    // An empty text goes with all layers ticked, as they are after filling; SetProfileData uses
    // "-" when none is ticked.
    FViewer->VisibleLayersSymbols.clear();
    IsUpdateFrame = false;
}

TKVD2FormulData* TKVD2VCLCustomPrinterFrame::ShownDocument() const
{
    // Index -1 means all documents, yet a lone document is returned for it as well. Callers that
    // must tell the two apart test FFormulDataIndex first. The result can be null and has to be
    // checked.
    if (!FFormuls)
        return nullptr;
    if (FFormulDataIndex < 0)
        return FFormuls->FormulDataCount() == 1 ? FFormuls->FormulData(0) : nullptr;
    return FFormulDataIndex < FFormuls->FormulDataCount() ? FFormuls->FormulData(FFormulDataIndex) : nullptr;
}

void TKVD2VCLCustomPrinterFrame::SetFormulDataIndex(int Index)
{
    // An index out of range falls back to all documents. The check for the same index comes after
    // that, so a bad index with all documents shown changes nothing.
    if (!FFormuls || Index < -1 || Index >= FFormuls->FormulDataCount())
        Index = -1;
    if (Index == FFormulDataIndex)
        return;
    // Marks the edit as unchanged, so that UpdateSheetControls may replace the text in it with the
    // new document's list.
    FPagesModified = false;
    FFormulDataIndex = Index;
    ClearWorking();
    FPagesToPrint.clear();
    ArrangeOrderPages(false);
    const TPagesToPrint& list = PagesToPrint();
    // The first page is chosen before RefillVisiblePages, which would otherwise look for the
    // former document's page number in the new list and could open it in the middle.
    FPageVisible = list.empty() ? TRPagesToPrint{} : list.front();
    RefillVisiblePages();
    Updatecb_CorrectFieldList();
    UpdateFrame();
    RepaintViewer(false);
}

void TKVD2VCLCustomPrinterFrame::SetDualPageMode(bool On)
{
    // Typed pages are taken while the old mode still holds, since their numbers count sheets of
    // that mode and are kept in that mode's text.
    CommitPagesEdit();
    if (On == FDualPagesMode)
        return;
    FDualPagesMode = On;
    FViewer->DualPagesMode = On;
    // Sheet numbers mean something else in the other mode, so both list and layouts are rebuilt.
    // If single page 7 was shown and the dual mode has 4 sheets, RefillVisiblePages moves to sheet
    // 4 when that is listed.
    ClearWorking();
    FPagesToPrint.clear();
    ArrangeOrderPages(false);
    RefillVisiblePages();
    UpdateFrame();
    RepaintViewer(true);
}

// ---- pages to print ---------------------------------------------------------------------------

int TKVD2VCLCustomPrinterFrame::SheetCount(TKVD2FormulDefinition* Def) const
{
    // A missing definition counts as no sheets, so the sums over documents need no test of their
    // own. In dual mode a definition without dual pages is counted by its single pages;
    // SheetIsPadding makes the same choice and has to stay in step.
    if (!Def)
        return 0;
    return FDualPagesMode && Def->DualPagesCount() > 0 ? Def->DualPagesCount() : Def->DefaultPageCount();
}

// Sheet counts from 0, while page numbers count from 1, so the last page is asked for as count -
// 1. A dual sheet is padding when it is marked empty and neither half has a page.
bool TKVD2VCLCustomPrinterFrame::SheetIsPadding(TKVD2FormulDefinition* Def, int Sheet) const
{
    try {
        if (FDualPagesMode && Def->DualPagesCount() > 0) {
            const TRDualPages d = Def->GetDualPage(Sheet);
            return d.EmptyPage && d.Page1ID == 0 && d.Page2ID == 0;
        }
        const TRDefaultPage p = Def->GetDefaultPage(Sheet);
        return p.EmptyPage || p.ID == 0;
    } catch (...) {
        // a sheet the definition cannot describe has nothing to print
        return true;
    }
}

int TKVD2VCLCustomPrinterFrame::MaxPageNum() const
{
    if (!FFormuls)
        return 0;
    if (FFormulDataIndex >= 0) {
        TKVD2FormulData* doc = ShownDocument();
        return doc ? SheetCount(doc->FormulDefinition()) : 0;
    }
    // With all documents shown the numbering runs through them: documents of 3 and 2 sheets give
    // 5, and page 4 is the first sheet of the second.
    int n = 0;
    for (int d = 0; d < FFormuls->FormulDataCount(); ++d)
        if (TKVD2FormulData* doc = FFormuls->FormulData(d))
            n += SheetCount(doc->FormulDefinition());
    return n;
}

// Counts the sheets before a document: with 3 and 2 sheets the second starts at 3. NewPagesSetup
// adds this to a PageIndex that counts within the shown document to reach the entry in the basic
// setup, which runs through all documents.
int TKVD2VCLCustomPrinterFrame::DocumentOffset(int Index) const
{
    int n = 0;
    for (int d = 0; FFormuls && d < Index && d < FFormuls->FormulDataCount(); ++d)
        if (TKVD2FormulData* doc = FFormuls->FormulData(d))
            n += SheetCount(doc->FormulDefinition());
    return n;
}

// Asking for a text that is not there creates an empty one. The key is the definition, so
// documents that share a definition share the text, and each mode has its own.
QString& TKVD2VCLCustomPrinterFrame::DefPagesText(TKVD2FormulDefinition* Def)
{
    return FDefPagesText[FDualPagesMode ? 1 : 0][Def];
}

// Gives the text that holds the order of what is shown: the definition's own, or the common one
// with all documents shown. It is null when a document is selected but has no definition, so
// callers test it before use.
QString* TKVD2VCLCustomPrinterFrame::TypedPagesText(TKVD2FormulDefinition* Def)
{
    return Def ? &DefPagesText(Def) : FFormulDataIndex < 0 ? &AllPagesText() : nullptr;
}

// Builds a list without touching FPagesToPrint. With UseUserPages a text that reads takes
// precedence; without it the result is the default list, which UpdateOrderBoxes needs to compare
// with. Page numbers past the last sheet may still be in it and are dropped by SetPagesToPrint.
TPagesToPrint TKVD2VCLCustomPrinterFrame::MakePagesToPrint(int AFormulDataIndex, bool UseUserPages)
{
    TPagesToPrint list;
    if (!FFormuls)
        return list;
    int pageNo = 0, pageIndex = -1;
    const auto append = [&](TKVD2FormulDefinition* Def) {
        for (int i = 0; i < SheetCount(Def); ++i) {
            TRPagesToPrint e;
            // A padding sheet uses up a number and an index but gets -1 for both indexes, so the
            // pages after it keep their place. For other sheets PageIndex is PageNo - 1.
            e.PageNo = ++pageNo;
            ++pageIndex;
            e.EmptyPage = SheetIsPadding(Def, i);
            e.PageIndex = e.PageSetupIndex = e.EmptyPage ? -1 : pageIndex;
            e.StopBeforePrint = StopAllPages;
            list.push_back(e);
        }
    };
    if (AFormulDataIndex < 0) {
        // pages typed with every document shown: none of them a padding sheet
        if (UseUserPages && !AllPagesText().trimmed().isEmpty()) {
            try {
                return ParsePagesToPrint(AllPagesText(), 0, false);
            } catch (const std::exception&) {
                // A text that does not read is forgotten, and the default list below takes its
                // place.
                AllPagesText().clear();
            }
        }
        for (int d = 0; d < FFormuls->FormulDataCount(); ++d)
            if (TKVD2FormulData* doc = FFormuls->FormulData(d); doc && doc->FormulDefinition())
                append(doc->FormulDefinition());
        return list;
    }
    TKVD2FormulData* doc = AFormulDataIndex < FFormuls->FormulDataCount() ? FFormuls->FormulData(AFormulDataIndex) : nullptr;
    TKVD2FormulDefinition* def = doc ? doc->FormulDefinition() : nullptr;
    if (!def)
        return list;
    const QString text = DefPagesText(def);
    if (UseUserPages && !text.trimmed().isEmpty()) {
        try {
            // The number of the last sheet and whether it is padding go to the reader, so a typed
            // number for it becomes a padding entry and not a sheet to print.
            const int last = SheetCount(def);
            return ParsePagesToPrint(text, last, last > 0 && SheetIsPadding(def, last - 1));
        } catch (const std::exception&) {
            DefPagesText(def).clear();  // a text that no longer reads gives the default list back
        }
    }
    append(def);
    return list;
}

const TPagesToPrint& TKVD2VCLCustomPrinterFrame::PagesToPrint()
{
    // An empty list means "not built yet", so clearing FPagesToPrint is how other methods ask for
    // a new one. The reference returned is to the member itself and shows later changes to it.
    if (FPagesToPrint.empty() && FFormuls)
        SetPagesToPrint(MakePagesToPrint(FFormulDataIndex, true));
    return FPagesToPrint;
}

// Keeps the order and drops numbers outside the documents: with 5 sheets "4..7" leaves 4 and 5.
// List must not be FPagesToPrint itself, which is emptied before List is read.
void TKVD2VCLCustomPrinterFrame::SetPagesToPrint(const TPagesToPrint& List)
{
    const int max = MaxPageNum();
    FPagesToPrint.clear();
    for (const TRPagesToPrint& e : List)
        if (e.PageNo >= 1 && e.PageNo <= max)
            FPagesToPrint.push_back(e);
}

bool TKVD2VCLCustomPrinterFrame::IsPageToPrint(const TRPagesToPrint& Page)
{
    const TPagesToPrint& list = PagesToPrint();
    return std::any_of(list.begin(), list.end(), [&](const TRPagesToPrint& e) { return e.PageNo == Page.PageNo; });
}

void TKVD2VCLCustomPrinterFrame::ArrangeOrderPages(bool Always)
{
    TKVD2FormulData* doc = FFormulDataIndex >= 0 ? ShownDocument() : nullptr;
    TKVD2FormulDefinition* def = doc ? doc->FormulDefinition() : nullptr;
    // the pages typed for the document shown, or for every document: their order stays
    QString* typed = TypedPagesText(def);
    // Without Always an existing text wins over the order switches, and the list is read from it
    // when next needed. For a single document this includes a text written by an earlier run of
    // this method, as it stores its result at the end.
    if (!Always && typed && !typed->trimmed().isEmpty()) {
        RefillVisiblePages();
        return;
    }
    if (typed)
        typed->clear();
    // The text is cleared first, so a list that has to be rebuilt here starts from the default. A
    // list already built is used as it is: typed pages 3,1 stay the same two pages and become 1,3.
    const TPagesToPrint list = PagesToPrint();
    SetPagesToPrint(ArrangePages(
        list,
        {.Sorted = true, .OddFirst = OddFirstPrint, .EvenReverse = EvenInReverseOrderPrint, .Stop = StopAllPages}));
    ClearWorking();
    // The new order is kept as the document's text, from which it can be rebuilt and saved. With
    // all documents shown it is not written, so the common text holds just what was typed or
    // loaded.
    if (def)
        DefPagesText(def) = PagesToPrintText(FPagesToPrint);
    RefillVisiblePages();
}

void TKVD2VCLCustomPrinterFrame::ClearWorking()
{
    FNewPagesSetup.Clear();
}

TPagesSetup& TKVD2VCLCustomPrinterFrame::BasicPagesSetup()
{
    return FViewer->BasicPagesSetup();
}

TPagesSetup& TKVD2VCLCustomPrinterFrame::NewPagesSetup(bool NoDataLoad)
{
    // Layouts already built are returned as they are, so whoever changes the list or the mode must
    // call ClearWorking first, or the indexes would point at layouts of the old list.
    if (FNewPagesSetup.Count() > 0)
        return FNewPagesSetup;
    TPagesSetup& basic = BasicPagesSetup();
    // Stored setups may bring a page text as well, so they are read before PagesToPrint below; a
    // list not built yet then follows that text.
    if (!NoDataLoad)
        LoadFormulPrintSetups(basic);
    const int offset = FFormulDataIndex >= 0 ? DocumentOffset(FFormulDataIndex) : 0;
    // One layout is added for each entry that is not padding, in list order. For pages 3,1 of a
    // document that starts at offset 3 these are the basic entries 5 and 3.
    for (const TRPagesToPrint& e : PagesToPrint()) {
        if (e.EmptyPage)
            continue;
        const int at = offset + e.PageIndex;
        if (at >= 0 && at < basic.Count())
            FNewPagesSetup.Add(basic.LargePages(at), basic.DataID(at));
        else
            FNewPagesSetup.Add(new TRLargePages());  // a number beyond the documents: a blank sheet
    }
    return FNewPagesSetup;
}

void TKVD2VCLCustomPrinterFrame::RefillVisiblePages()
{
    // Filling the combo box changes its current entry; the flag keeps this method from running
    // inside itself and marks such changes as not made by the user.
    if (IsUpdate_e_VisiblePage)
        return;
    IsUpdate_e_VisiblePage = true;
    C->e_VisiblePage->clear();
    const TPagesToPrint& list = PagesToPrint();
    int selected = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        C->e_VisiblePage->addItem(QString::number(list[i].PageNo), list[i].PageIndex);
        // The page is found again by its number, and the first match is taken when a page is
        // listed twice.
        if (list[i].PageNo == FPageVisible.PageNo && selected < 0)
            selected = int(i);
    }
    if (selected < 0 && !list.empty()) {
        // the shown page dropped out: the page of the last number, else the first
        const int max = MaxPageNum();
        selected = 0;
        // A number past the last sheet, as after a change to dual mode, leads to the last sheet if
        // that is listed. Any other lost number leads to the first entry.
        if (FPageVisible.PageNo > max)
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].PageNo == max)
                    selected = int(i);
    }
    if (selected >= 0) {
        // The whole entry is taken from the new list, not just its number kept, because its
        // indexes, stop and padding mark may have changed.
        FPageVisible = list[size_t(selected)];
        C->e_VisiblePage->setCurrentIndex(selected);
    } else {
        FPageVisible = TRPagesToPrint{};
        C->e_VisiblePage->setEditText(QStringLiteral("0"));
    }
    IsUpdate_e_VisiblePage = false;
}

void TKVD2VCLCustomPrinterFrame::SetPageIndex(int Index)
{
    // Looks for the first entry with this index. If the list has none, the shown page stays, but
    // controls and preview are refreshed all the same.
    const TPagesToPrint& list = PagesToPrint();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].PageIndex == Index) {
            FPageVisible = list[i];
            IsUpdate_e_VisiblePage = true;
            C->e_VisiblePage->setCurrentIndex(int(i));
            IsUpdate_e_VisiblePage = false;
            break;
        }
    UpdateFrame();
    RepaintViewer(false);
}

void TKVD2VCLCustomPrinterFrame::ChangeVisible(int Step)
{
    const TPagesToPrint& list = PagesToPrint();
    // A page that is not in the list leaves at at -1, so a step of 1 goes to the first entry and a
    // step back is ignored. There is no wrapping at either end.
    int at = -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].PageNo == FPageVisible.PageNo && list[i].PageIndex == FPageVisible.PageIndex)
            at = int(i);
    const int next = at + Step;
    if (next < 0 || next >= int(list.size()))
        return;
    FPageVisible = list[size_t(next)];
    IsUpdate_e_VisiblePage = true;
    C->e_VisiblePage->setCurrentIndex(next);
    IsUpdate_e_VisiblePage = false;
    UpdateFrame();
    RepaintViewer(false);
}

bool TKVD2VCLCustomPrinterFrame::CommitPagesEdit()
{
    if (!FPagesModified)
        return true;
    // A text refused a moment ago is refused again without a second message, for instance when the
    // edit has just been left by pressing the print button. The caller still gets false and must
    // not go on.
    return !FPagesRefusedNow && ApplyPagesText();
}

bool TKVD2VCLCustomPrinterFrame::ApplyPagesText()
{
    // The text is being taken now, so a delayed run of the timer is no longer wanted. The early
    // return below gives true because nothing was refused.
    C->TimerEPages->stop();
    if (IsUpdateFrame || !FFormuls)
        return true;
    const QString text = C->e_Pages->text();
    TPagesToPrint parsed;
    TKVD2FormulData* doc = FFormulDataIndex >= 0 ? ShownDocument() : nullptr;
    TKVD2FormulDefinition* def = doc ? doc->FormulDefinition() : nullptr;
    if (!text.trimmed().isEmpty()) {
        QString error;
        try {
            // With all documents shown there is no single last sheet, so 0 is passed and no entry
            // becomes padding.
            const int last = def ? SheetCount(def) : 0;
            parsed = ParsePagesToPrint(text, last, last > 0 && SheetIsPadding(def, last - 1));
            error = NoPagesToPrintText(parsed, MaxPageNum());
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        if (!error.isEmpty()) {
            // the text stays for the person to mend, and stays untaken: a print asks it again
            FRefusedPagesText = text;
            FPagesRefusedNow = true;
            ShowLibMessageBox(QStringLiteral("Nieprawidłowy spis stron do druku: %1\n%2").arg(text, error),
                              QStringLiteral("Błąd !"), MB_ICONHAND);
            // FPagesRefusedNow lasts until the event loop runs again, so calls within the same
            // event stay quiet, while a later attempt to print reports the bad text anew.
            QTimer::singleShot(0, this, [this] { FPagesRefusedNow = false; });
            UpdateFrame();
            return false;
        }
    }
    FRefusedPagesText.clear();
    FPagesRefusedNow = false;
    // A typed list sets its own order, so the order switches go off; left on, they would describe
    // an order that no longer holds.
    OddFirstPrint = false;
    EvenInReverseOrderPrint = false;
    IsUpdateFrame = true;
    ClearWorking();
    QString* typed = TypedPagesText(def);
    if (!text.trimmed().isEmpty()) {
        SetPagesToPrint(parsed);
        // The text is written back from the filtered list, so numbers past the last sheet are gone
        // from it too. An empty text instead clears list and text, which brings back the default
        // pages.
        if (typed)
            *typed = PagesToPrintText(FPagesToPrint);
    } else {
        FPagesToPrint.clear();
        if (typed)
            typed->clear();
    }
    IsUpdateFrame = false;
    // While the edit has the focus the person may still be typing. The mark stays on, and
    // UpdateSheetControls then leaves the text and the cursor alone.
    if (!C->e_Pages->hasFocus())
        FPagesModified = false;
    RefillVisiblePages();
    RepaintViewer(false);
    UpdateFrame();
    return true;
}

// ---- page layout --------------------------------------------------------------------------------

TRLargePages* TKVD2VCLCustomPrinterFrame::VisibleSetup()
{
    // A padding sheet or an empty list has no layout. Null is a normal answer here, which
    // UpdateSheetControls shows as automatic scale and zero shifts.
    if (FPageVisible.EmptyPage || FPageVisible.PageSetupIndex < 0)
        return nullptr;
    return NewPagesSetup(false).LargePages(FPageVisible.PageSetupIndex);
}

// All means the layouts of the pages to print, not every sheet of the documents. Change runs once
// per layout and the controls are refreshed once at the end, so Change itself need not update the
// screen.
void TKVD2VCLCustomPrinterFrame::ForVisibleOrAll(bool All, const std::function<void(TRLargePages&)>& Change)
{
    TPagesSetup& working = NewPagesSetup(false);
    if (All) {
        for (int i = 0; i < working.Count(); ++i)
            if (TRLargePages* l = working.LargePages(i))
                Change(*l);
    } else if (TRLargePages* l = VisibleSetup()) {
        Change(*l);
    }
    PageLayoutChanged();
}

void TKVD2VCLCustomPrinterFrame::PageLayoutChanged()
{
    UpdateFrame();
    RepaintViewer(true);
}

// ---- the screen ---------------------------------------------------------------------------------

void TKVD2VCLCustomPrinterFrame::UpdateFrame()
{
    if (IsUpdateFrame)
        return;
    // Writing into the controls sends signals. While the flag is set, a call that comes back here
    // or into ApplyPagesText returns at once, so half-written controls are not read as input.
    IsUpdateFrame = true;
    const bool hasDocs = FFormuls && FFormuls->FormulDataCount() > 0;
    C->tc_Document->setVisible(hasDocs);
    const TRProfileInfo* profile = GetProfileInfo(FProfileIndex);
    const bool userProfile = profile && !profile->Simple;
    C->m_ProfileEdit->setEnabled(userProfile);
    C->m2_ProfileEdit->setEnabled(userProfile);
    if (C->c_Printers->count() != int(FProfileList.size()))
        FillPrinterList();
    SelectProfileItem();
    TTARVIKLIBCustomPrinter* printer = FViewer->Printer();
    const bool landscape = printer->Orientation() == QPageLayout::Landscape;
    C->r_Landscape->setChecked(landscape);
    C->r_Portrait->setChecked(!landscape);
    for (int t = 0; t < C->tc_Document->count(); ++t) {
        const QVariant d = C->tc_Document->tabData(t);
        // A tab without data stands for -1. A lone tab is made current whatever the index is.
        if ((d.isValid() ? d.toInt() : -1) == FFormulDataIndex || C->tc_Document->count() == 1)
            C->tc_Document->setCurrentIndex(t);
    }
    UpdateSheetControls();
    if (!FDualPagesMode)
        ShowSecondPagePanel(false);
    C->m_LaunchPDF->setChecked(PDFAutoLaunch);
    C->m_OpenFolderPDF->setChecked(PDFOpenFolder);
    C->c_DualModePage->setChecked(FDualPagesMode);
    C->c_OddFirst->setEnabled(!FDualPagesMode);
    C->c_EvenInReverseOrder->setEnabled(!FDualPagesMode);
    C->c_DocsSeparate->setChecked(FormulsSeparate);
    C->b_DuoPageMarg->setEnabled(FDualPagesMode);
    UpdateOrderBoxes();
    // the shown page is not printed: a note in place of the preview
    const bool listed = FPageVisible.PageNo == 0 || IsPageToPrint(FPageVisible);
    C->l_Info1->setText(QStringLiteral("Strona %1 nie jest wymieniona\nw stronach do druku.").arg(FPageVisible.PageNo));
    C->l_Info1->setVisible(!listed);
    FViewer->setVisible(listed);
    SetDefaultPrintAction(FDefaultPrintAction);
    UpdatePrinterCapabilities(printer);
    C->tc_Document->update();
    IsUpdateFrame = false;
    UpdateCorrectionMenus();
}

// The scale, angle and shifts of the sheet shown.
void TKVD2VCLCustomPrinterFrame::UpdateSheetControls()
{
    const TRLargePages* setup = VisibleSetup();
    const TPageScaleMethod method = setup ? setup->ScaleMethod : psm_auto;
    C->rb_AutoAdjust->setChecked(method == psm_auto);
    C->rb_OrginalSize->setChecked(method == psm_orginal);
    C->rb_InScale->setChecked(method == psm_scale);
    C->rb_fitToPages->setChecked(method == psm_Justify || method == psm_ProportionalJustify);
    C->c_proportional->setEnabled(method == psm_Justify || method == psm_ProportionalJustify);
    // For the other scale methods the box keeps its last state and is just disabled, so the choice
    // is still there when fitting to pages is picked again.
    if (method == psm_Justify || method == psm_ProportionalJustify)
        C->c_proportional->setChecked(method == psm_ProportionalJustify);
    // Text in the scale box is not replaced while the person is typing there.
    if (!C->e_Scale->hasFocus())
        C->e_Scale->setEditText(method == psm_scale && setup ? QString::number(setup->Scale.scaleX) : QString());
    // The list is written into the edit unless that would destroy input: a text being typed, or
    // one that was refused and is still unchanged. An emptied edit is not protected and fills with
    // the default pages again.
    const bool typing = C->e_Pages->hasFocus() && FPagesModified && !C->e_Pages->text().trimmed().isEmpty();
    const bool refused = FPagesModified && !FRefusedPagesText.isEmpty() && C->e_Pages->text() == FRefusedPagesText;
    if (!typing && !refused) {
        C->e_Pages->setText(PagesToPrintText(PagesToPrint()));
        FPagesModified = false;
    }
    // Angles are kept in tenths of a degree and the combo box has quarter turns, so 2700 selects
    // entry 3. An angle between quarter turns leaves the box as it is.
    if (setup && setup->PageAngle % 900 == 0 && setup->PageAngle >= 0 && setup->PageAngle < 3600)
        C->cb_PageAngle->setCurrentIndex(setup->PageAngle / 900);
    // Shifts are kept in hundredths of the value shown, 1500 appearing as 15. SmallPages may be
    // empty or have a single entry, hence the checks; a missing page shows 0.
    const QPoint shift = setup && !setup->SmallPages.empty() ? setup->SmallPages[0].PagePosCorrect : QPoint();
    C->e_MoveHorz->setValue(shift.x() / 100);
    C->e_MoveVert->setValue(shift.y() / 100);
    const QPoint second = setup && setup->SmallPages.size() > 1 ? setup->SmallPages[1].PagePosCorrect : QPoint();
    C->e_MoveHorzDuoPage->setValue(second.x() / 100);
    C->e_MoveVertDuoPage->setValue(second.y() / 100);
}

// The order boxes, from the order of the list to print.
void TKVD2VCLCustomPrinterFrame::UpdateOrderBoxes()
{
    const TPagesToPrint& list = PagesToPrint();
    const TPagesToPrint full = MakePagesToPrint(FFormulDataIndex, false);
    // The list is compared as text with three reference orders of the default list. For 4 pages
    // these are 1,3,2,4 for O1, 1,3,4,2 for O2 and the plain order for N; OrderText has removed
    // the stops, so they do not disturb the match.
    const QString T = OrderText(list);
    const QString O1 = OrderText(ArrangePages(full, {.Sorted = true, .OddFirst = true}));
    const QString O2 = OrderText(ArrangePages(full, {.Sorted = true, .OddFirst = true, .EvenReverse = true}));
    const QString N = OrderText(ArrangePages(full, {.Sorted = true}));
    bool matched = false;
    Qt::CheckState odd = Qt::PartiallyChecked, even = Qt::PartiallyChecked;
    if (T == O1) {
        odd = Qt::Checked;
        // With 3 pages there is one even page, and both odd-first orders are 1,3,2. The text
        // cannot tell them apart, so the switch decides what is shown.
        even = T == O2 && EvenInReverseOrderPrint ? Qt::Checked : Qt::Unchecked;
        matched = true;
    } else if (T == O2) {
        odd = even = Qt::Checked;
        matched = true;
    }
    const bool natural = T == N;
    if (natural)
        odd = even = Qt::Unchecked;
    // With 1 or 2 pages the odd-first order is also the plain one, so both boxes follow the
    // switches. Dual mode, or a list in no known order, shows both as partly checked.
    if (matched && natural && !FDualPagesMode) {
        odd = OddFirstPrint ? Qt::Checked : Qt::Unchecked;
        even = EvenInReverseOrderPrint ? Qt::Checked : Qt::Unchecked;
    } else if (FDualPagesMode || (!matched && !natural)) {
        odd = even = Qt::PartiallyChecked;
    }
    C->c_OddFirst->setCheckState(odd);
    C->c_EvenInReverseOrder->setCheckState(even);
    const auto stops = std::count_if(list.begin(), list.end(), [](const TRPagesToPrint& e) { return e.StopBeforePrint; });
    // The first entry of a list read from text has no stop, so "1,s,2,s,3" counts 2 stops in 3
    // entries. In such mixed cases StopAllPages decides.
    C->c_StopPages->setCheckState(list.empty() || stops == 0 ? Qt::Unchecked
                                  : size_t(stops) == list.size() ? Qt::Checked
                                                                 : (StopAllPages ? Qt::Checked : Qt::Unchecked));
}

// Only what the printer can change is offered.
void TKVD2VCLCustomPrinterFrame::UpdatePrinterCapabilities(TTARVIKLIBCustomPrinter* Printer)
{
    // Capabilities are bit flags. What the printer cannot do is disabled and also set back, to
    // portrait and a single copy, so a value from another printer is not carried into the job.
    // Collating needs more than one copy as well.
    const int caps = Printer->Capabilities();
    const bool canTurn = caps & pcOrientation;
    C->r_Landscape->setEnabled(canTurn);
    C->m_landscape->setEnabled(canTurn);
    if (!canTurn)
        C->r_Portrait->setChecked(true);
    const bool canCopy = caps & pcCopies;
    C->e_CopiesCount->setEnabled(canCopy);
    C->l_CopiesCount->setEnabled(canCopy);
    QPalette copiesColours = C->e_CopiesCount->palette();
    copiesColours.setColor(QPalette::Base, canCopy ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xC0));
    C->e_CopiesCount->setPalette(copiesColours);
    if (!canCopy)
        C->e_CopiesCount->setValue(1);
    C->c_Collate->setEnabled((caps & pcCollation) && C->e_CopiesCount->value() > 1);
}

void TKVD2VCLCustomPrinterFrame::RepaintViewer(bool Repaint)
{
    // Requests add up until the preview is drawn: a full repaint asked for once is not lost when a
    // lighter request follows. Starting the timer again restarts it, so a quick series of changes
    // leads to one drawing.
    FRepaintFull = FRepaintFull || Repaint;
    C->TimerRefresh->start();
}

void TKVD2VCLCustomPrinterFrame::UpdateAndRepaint(bool Repaint)
{
    // Draws at once and cancels the waiting request, as this drawing replaces it. The print job
    // uses it to show a page while the job is still running.
    C->TimerRefresh->stop();
    FViewer->UpdateAndRepaint(Repaint);
    FRepaintFull = false;
}

// ---- the actions --------------------------------------------------------------------------------

void TKVD2VCLCustomPrinterFrame::EnableActions(bool On)
{
    C->b_Print->setEnabled(On);
    C->b_PrintMenu->setEnabled(On);
}

void TKVD2VCLCustomPrinterFrame::CloseWindow()
{
    // A frame that is itself the window is not closed. Otherwise the host window gets an ordinary
    // close, so TPrintForm still asks its OnCloseQuery.
    if (QWidget* w = window(); w && w != this)
        w->close();
}

// Runs a job with the print buttons disabled and the wait cursor on. No exception gets out: each
// ends as a message, and buttons and cursor are restored afterwards. A caller that must know about
// success sets a variable at the end of its command.
void TKVD2VCLCustomPrinterFrame::Guarded(const std::function<void()>& Command)
{
    EnableActions(false);
    BeginWaitCursor();
    try {
        Command();
    } catch (const EPrintError& e) {
        ShowLibMessageBox(e.Text(), QStringLiteral("Błąd !"), MB_ICONHAND);
    } catch (const std::exception& e) {
        ShowLibMessageBox(QStringLiteral("Nie udało się wykonać polecenia: %1").arg(QString::fromStdString(e.what())),
                          QStringLiteral("Błąd !"), MB_ICONHAND);
    } catch (...) {
        ShowLibMessageBox(QStringLiteral("Nie udało się wykonać polecenia."), QStringLiteral("Błąd !"), MB_ICONHAND);
    }
    EndWaitCursor();
    EnableActions(true);
}

void TKVD2VCLCustomPrinterFrame::TellSaved(const TTARVIKLIBPDFPrinter& Pdf)
{
    if (!Pdf.SavedMessage().isEmpty())
        ShowLibMessageBox(Pdf.SavedMessage(), QStringLiteral("Informacja"), MB_ICONASTERISK);
}

// A job cannot start while the printer is at work. The window closes afterwards if
// PrintPagesToPrinter returned true; after an error close is still false and the window stays
// open.
void TKVD2VCLCustomPrinterFrame::Print()
{
    // pages typed that do not read print nothing: said when they were taken
    if (!CommitPagesEdit())
        return;
    TTARVIKLIBCustomPrinter* printer = FViewer->Printer();
    if (printer->Printing() || !FFormuls || !ProfilePrinterTold())
        return;
    bool close = false;
    Guarded([&] {
        // The settings are stored before the job, so they are kept even if printing fails. If
        // storing throws, Guarded reports it and nothing is printed.
        StoreSettings();
        TKVD2VCLPrintDocument doc;
        doc.SetPrinter(printer);
        doc.Formuls = FFormuls;
        doc.DualPagesMode = FDualPagesMode;
        // Layouts are built afresh so that they match the list handed over two lines below, entry
        // by entry.
        ClearWorking();
        doc.SetPagesSetup(NewPagesSetup(false));
        doc.PagesToPrint = PagesToPrint();
        doc.Copies = C->e_CopiesCount->value();
        doc.Collate = C->c_Collate->isChecked();
        doc.VisibleLayersSymbols = FViewer->VisibleLayersSymbols;
        doc.FormulsSeparate = FormulsSeparate;
        doc.Title = PrintTitle;
        const QPointer<TKVD2VCLCustomPrinterFrame> self(this);
        // When the job stops, the preview moves to the page concerned and is drawn directly, not
        // through the refresh timer. The frame may have gone by the time of the call, so self is
        // tested before any member is used.
        doc.OnStopBeforePrintPage = [this, self](const TRPagesToPrint& Page, bool&) {
            if (!self)
                return;
            SetPageIndex(Page.PageIndex);
            UpdateAndRepaint(false);
        };
        if (doc.PagesToPrint.empty())
            throw EPrintError(QStringLiteral("Brak stron do wydrukowania."));
        close = doc.PrintPagesToPrinter();
        if (auto* pdf = dynamic_cast<TTARVIKLIBPDFPrinter*>(printer))
            TellSaved(*pdf);
    });
    // The window is closed after Guarded has returned, because Guarded still enables the buttons
    // once the command is done.
    if (close)
        CloseWindow();
}

// Makes a PDF whichever printer is chosen. A PDF profile's own printer is used directly; for
// another printer a temporary PDF printer is made, with its stored settings and the chosen printer
// as its source.
void TKVD2VCLCustomPrinterFrame::SaveToPDF(bool Mail)
{
    if (!CommitPagesEdit() || !FFormuls)
        return;
    TTARVIKLIBCustomPrinter* viewerPrinter = FViewer->Printer();
    auto* pdfProfile = dynamic_cast<TTARVIKLIBPDFPrinter*>(viewerPrinter);
    if (pdfProfile && pdfProfile->Printing())
        return;
    bool close = false;
    Guarded([&] {
        StoreSettings();
        // Declared before the Finally object below, so it is destroyed after it: the restoring
        // code still writes to the temporary printer, which hold keeps alive until then.
        TPrinterRef hold;
        TTARVIKLIBPDFPrinter* pdf = pdfProfile;
        if (!pdf) {
            pdf = new TTARVIKLIBPDFPrinter();
            hold.Reset(pdf);
            if (OnDataTransfer) {
                QByteArray data;
                // The temporary printer's settings are asked for under its own id, printer and
                // driver joined by "_", not under the chosen profile's id. If the host has none,
                // the printer keeps its defaults.
                OnDataTransfer(pdf->ID() + QLatin1Char('_') + pdf->DriverID(), data, dtt_PrinterProfile, dta_Load);
                if (!data.isEmpty())
                    pdf->SetPrinterData(data);
            }
            pdf->SetSourcePrinter(viewerPrinter);
        }
        // what the job changes on the profile's printer comes back afterwards, failed or not
        const Finally remembered{[pdf, sendEmail = pdf->SendEmail, autoLaunch = pdf->AutoLaunch,
                                  openFolder = pdf->OpenFolderAfterSave,
                                  fileName = pdfProfile ? pdf->PDFFileName() : QString()] {
            // These four values belong to this one job. They are put back on each way out,
            // including a cancelled file dialog and an exception, so a PDF profile does not keep
            // the mail switch or the file name.
            pdf->SendEmail = sendEmail;
            pdf->AutoLaunch = autoLaunch;
            pdf->OpenFolderAfterSave = openFolder;
            pdf->SetPDFFileName(fileName);
        }};
        if (Mail) {
            // For mail no file name is asked for; the name is emptied so that one from an earlier
            // job is not used again.
            pdf->SendEmail = true;
            pdf->AutoLaunch = false;
            pdf->OpenFolderAfterSave = false;
            pdf->SetPDFFileName(QString());
        } else {
            QString proposal = ProposedPdfName(LibSeams().Now());
            if (!pdf->FolderPDF.isEmpty())
                proposal = QDir(pdf->FolderPDF).filePath(proposal);
            QString name = LibSeams().SaveFileName(QString::fromUtf8(PdfSaveDialogTitle), proposal,
                                                   QStringLiteral("Plik PDF (*.pdf);;Wszystkie pliki (*)"));
            // Cancelling the dialog leaves just the command. close stays false, so the print
            // window remains open.
            if (name.isEmpty())
                return;
            // "report" becomes "report.PDF", while a name with any suffix, such as "report.txt",
            // is kept as typed.
            if (QFileInfo(name).suffix().isEmpty())
                name += QLatin1String(".PDF");
            pdf->SetPDFFileName(QFileInfo(name).absoluteFilePath());
            pdf->AutoLaunch = PDFAutoLaunch;
            pdf->OpenFolderAfterSave = PDFOpenFolder;
            pdf->SendEmail = false;
        }
        TKVD2VCLPrintDocument doc;
        doc.SetPrinter(pdf);
        doc.Formuls = FFormuls;
        doc.DualPagesMode = FDualPagesMode;
        if (pdfProfile)
            ClearWorking();
        doc.SetPagesSetup(NewPagesSetup(false));
        doc.PagesToPrint = PagesToPrint();
        doc.VisibleLayersSymbols = FViewer->VisibleLayersSymbols;
        // Printing documents separately is an option of the chosen profile, so it is passed on
        // when that profile is the PDF printer itself.
        if (pdfProfile)
            doc.FormulsSeparate = FormulsSeparate;
        if (doc.PagesToPrint.empty())
            throw EPrintError(QStringLiteral("Brak stron do wydrukowania."));
        doc.PrintPagesToPrinter();
        TellSaved(*pdf);
        // Reached when nothing above has thrown or returned, so a failed or cancelled job keeps
        // the window open.
        close = true;
    });
    if (close)
        CloseWindow();
}

// ---- what the host keeps ------------------------------------------------------------------------


QByteArray TKVD2VCLCustomPrinterFrame::ProfileData()
{
    // The result has two parts divided by the first comma: "key=value" lines in hex, then the
    // printer's own data unchanged. Hex digits contain no comma, so SetProfileData can split there
    // even if the printer's data has commas. New keys have to be added in both methods.
    TTARVIKLIBCustomPrinter* printer = FViewer->Printer();
    const auto flag = [](bool On) { return On ? QStringLiteral("1") : QStringLiteral("0"); };
    QStringList lines{QStringLiteral("PID=") + printer->ID(),
                      QStringLiteral("PDID=") + printer->DriverID(),
                      QStringLiteral("DM=") + flag(FDualPagesMode),
                      QStringLiteral("OF=") + flag(OddFirstPrint),
                      QStringLiteral("FS=") + flag(FormulsSeparate),
                      QStringLiteral("SP=") + flag(StopAllPages),
                      QStringLiteral("RO=") + flag(EvenInReverseOrderPrint),
                      QStringLiteral("CN=") + QString::number(C->e_CopiesCount->value()),
                      QStringLiteral("CC=") + flag(C->c_Collate->isChecked()),
                      QStringLiteral("PDFAL=") + flag(PDFAutoLaunch),
                      QStringLiteral("PDFOF=") + flag(PDFOpenFolder)};
    if (C->cb_Layers->count() > 0) {
        QStringList layers;
        // Each layer is stored as "symbol=1" or "symbol=0" and passed through commaItem, since the
        // items are joined by commas and a symbol may contain one.
        for (int i = 0; i < C->cb_Layers->count(); ++i)
            layers << commaItem(C->cb_Layers->item(i)->data(Qt::UserRole).toString() + QLatin1Char('=') +
                                flag(C->cb_Layers->item(i)->checkState() == Qt::Checked));
        lines << QStringLiteral("LS=") + layers.join(QLatin1Char(','));
    }
    // the pages typed with every document shown, of each mode
    if (!FAllPagesText[0].isEmpty())
        lines << QStringLiteral("PTP=") + FAllPagesText[0];
    if (!FAllPagesText[1].isEmpty())
        lines << QStringLiteral("PTPDM=") + FAllPagesText[1];
    return StrToHexUTF8(lines.join(QLatin1String("\r\n"))) + ',' + printer->PrinterData();
}

void TKVD2VCLCustomPrinterFrame::SetProfileData(const QByteArray& Data)
{
    // Data without a comma is taken as settings alone, with nothing for the printer. Empty data
    // resets all to the defaults below, so a profile never saved does not inherit the switches of
    // the one before.
    const qsizetype comma = Data.indexOf(',');
    const QByteArray hex = comma < 0 ? Data : Data.left(comma);
    // bad hex reads as nothing: the defaults
    const bool hexOk = std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(uchar(c)); });
    const QHash<QString, QString> v = keyedLines(hexOk ? HexUTF8ToStr(hex) : QString());
    const auto on = [&](const char* Key, bool Default) {
        const QString k = QString::fromLatin1(Key);
        return v.contains(k) ? v.value(k) == QLatin1String("1") : Default;
    };
    IsUpdateFrame = true;
    // (before the controls below: a list built meanwhile is built from these)
    FAllPagesText[0] = v.value(QStringLiteral("PTP"));
    FAllPagesText[1] = v.value(QStringLiteral("PTPDM"));
    FDualPagesMode = on("DM", false);
    FViewer->DualPagesMode = FDualPagesMode;
    OddFirstPrint = on("OF", false);
    FormulsSeparate = on("FS", true);
    StopAllPages = on("SP", false);
    EvenInReverseOrderPrint = on("RO", false);
    bool ok = false;
    const int copies = v.value(QStringLiteral("CN")).toInt(&ok);
    // A stored count is held between 1 and 10, so 25 becomes 10; text that is not a number gives
    // 1.
    C->e_CopiesCount->setValue(ok ? std::clamp(copies, 1, 10) : 1);
    C->c_Collate->setChecked(on("CC", false));
    PDFAutoLaunch = on("PDFAL", false);
    PDFOpenFolder = on("PDFOF", true);
    if (PDFAutoLaunch && PDFOpenFolder)
        PDFOpenFolder = false;  // they exclude each other
    QStringList visible;
    const QStringList stored = SplitCommaText(v.value(QStringLiteral("LS")));
    for (int i = 0; i < C->cb_Layers->count(); ++i) {
        QListWidgetItem* it = C->cb_Layers->item(i);
        const QString symbol = it->data(Qt::UserRole).toString();
        // Without stored layers all are shown. With them a layer needs its own "=1" entry, so one
        // missing from the stored list comes out unticked.
        const bool shown = !v.contains(QStringLiteral("LS")) || stored.contains(symbol + QStringLiteral("=1"));
        it->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        if (shown)
            visible << symbol;
    }
    // Three cases must stay distinct: nothing stored gives an empty text, nothing ticked gives
    // "-", otherwise the symbols are listed. An empty text for the second case would look like the
    // first.
    FViewer->VisibleLayersSymbols = !v.contains(QStringLiteral("LS")) ? QString()
                                    : visible.isEmpty()              ? QStringLiteral("-")
                                                                     : visible.join(QLatin1Char(','));
    IsUpdateFrame = false;
    // the printer's own settings only for the same printer with the same driver
    TTARVIKLIBCustomPrinter* printer = FViewer->Printer();
    if (!v.isEmpty() && comma >= 0 && printer->ID() == v.value(QStringLiteral("PID")) &&
        printer->DriverID() == v.value(QStringLiteral("PDID"))) {
        try {
            // Everything after the first comma goes to the printer, later commas included.
            printer->SetPrinterData(Data.mid(comma + 1));
        } catch (const std::exception&) {
            // settings the printer does not take leave its own
        }
    }
}

void TKVD2VCLCustomPrinterFrame::LoadProfileData()
{
    const QString id = ProfileID();
    // The profile is read once per change of id, so that calling this again does not overwrite
    // what the person has altered since.
    if (id.isEmpty() || id == FLastLoadProfileID || !OnDataTransfer)
        return;
    QByteArray data;
    OnDataTransfer(id, data, dtt_PrinterProfile, dta_Load);
    SetProfileData(data);
    // The id is remembered after the data has been taken; if the host throws, the next call tries
    // again.
    FLastLoadProfileID = id;
}

void TKVD2VCLCustomPrinterFrame::LoadFormulPrintSetups(TPagesSetup& Setup)
{
    if (!FFormuls || !OnDataTransfer)
        return;
    QSet<QString> handled;
    for (int d = 0; d < FFormuls->FormulDataCount(); ++d) {
        TKVD2FormulData* doc = FFormuls->FormulData(d);
        TKVD2FormulDefinition* def = doc ? doc->FormulDefinition() : nullptr;
        if (!def)
            continue;
        // The key joins profile, mode and form symbol, so the same form has separate setups for
        // each profile and for single and dual pages. SaveFormulPrintSetups must build it the same
        // way.
        const QString id = ProfileID() + (FDualPagesMode ? QStringLiteral("#DM#") : QStringLiteral("#")) + doc->FormulDefSymbol;
        // one stored setup serves the first document of a form, once per profile and mode
        if (handled.contains(id) || FLoadedSetups.contains(id))
            continue;
        handled.insert(id);
        // Noted before the host is asked, so a form without stored data is not asked for again and
        // a later call does not undo changes. SetFormuls empties the set.
        FLoadedSetups.insert(id);
        QByteArray data;
        OnDataTransfer(id, data, dtt_FormulPrintSetup, dta_Load);
        const bool hexOk = std::all_of(data.begin(), data.end(), [](char c) { return std::isxdigit(uchar(c)); });
        if (data.isEmpty() || !hexOk)
            continue;
        const QHash<QString, QString> v = keyedLines(HexUTF8ToStr(data));
        DefPagesText(def) = v.value(QStringLiteral("PTP"));
        int n = 0;
        // n counts the sheets of this document and i runs through all of them. With entries of
        // documents A, A, B the first sheet of B is at i = 2 but reads key "1". It counts on even
        // when a line is missing, so later sheets keep their keys.
        for (int i = 0; i < Setup.Count() && n < SheetCount(def); ++i) {
            if (Setup.DataID(i) != doc->DocID())
                continue;
            ++n;
            TRLargePages* entry = Setup.LargePages(i);
            const QString line = v.value(QString::number(n));
            if (!entry || line.isEmpty())
                continue;
            entry->SetAsText(line);
            // A setup just loaded is not a change by the person; without this
            // SaveFormulPrintSetups would take it as modified and write it back.
            entry->ClearLastModified();
        }
    }
}

void TKVD2VCLCustomPrinterFrame::SaveFormulPrintSetups(bool Whole)
{
    if (!FFormuls || !OnDataTransfer)
        return;
    TPagesSetup& basic = BasicPagesSetup();
    // When a document is shown and Whole is off, just that one is saved. With all documents shown
    // shown is null, and those with changes are saved.
    TKVD2FormulData* shown = FFormulDataIndex >= 0 && !Whole ? ShownDocument() : nullptr;
    QSet<QString> done;
    for (int d = 0; d < FFormuls->FormulDataCount(); ++d) {
        TKVD2FormulData* doc = FFormuls->FormulData(d);
        TKVD2FormulDefinition* def = doc ? doc->FormulDefinition() : nullptr;
        if (!def || (shown && doc != shown))
            continue;
        const QString id = ProfileID() + (FDualPagesMode ? QStringLiteral("#DM#") : QStringLiteral("#")) + doc->FormulDefSymbol;
        // An id enters done when it has been saved, so an unchanged first document of a form does
        // not keep a changed second one from being stored. After one has been saved, the others
        // with that id are skipped.
        if (done.contains(id))
            continue;
        QStringList lines;
        // A document counts as modified when the whole set or this document is asked for, when it
        // has a page text, or when a sheet in the loop below was changed.
        bool modified = Whole || doc == shown || !DefPagesText(def).isEmpty();
        int n = 0;
        for (int i = 0; i < basic.Count() && n < SheetCount(def); ++i) {
            if (basic.DataID(i) != doc->DocID())
                continue;
            TRLargePages* entry = basic.LargePages(i);
            ++n;
            if (!entry)
                continue;
            modified = modified || entry->LastModified();
            lines << QString::number(n) + QLatin1Char('=') + entry->AsText();
        }
        if (!modified || lines.isEmpty())
            continue;
        done.insert(id);
        // The marks are cleared for the saved document alone; other documents keep theirs for a
        // later save.
        for (int i = 0; i < basic.Count(); ++i)
            if (basic.DataID(i) == doc->DocID() && basic.LargePages(i))
                basic.LargePages(i)->ClearLastModified();
        // Prepending FV and then FS gives FS, FV and then the sheets. At least one sheet line is
        // certain here, so position 3 exists and PTP goes in after the first sheet. Reading goes
        // by key, so the place does not matter to it. FS is the form symbol here, while in
        // ProfileData it is a switch.
        lines.prepend(QStringLiteral("FV=") + doc->FormulDefVersion);
        lines.prepend(QStringLiteral("FS=") + doc->FormulDefSymbol);
        if (!DefPagesText(def).isEmpty())
            lines.insert(3, QStringLiteral("PTP=") + DefPagesText(def));
        QByteArray data = StrToHexUTF8(lines.join(QLatin1String("\r\n")));
        OnDataTransfer(id, data, dtt_FormulPrintSetup, dta_Save);
    }
}

void TKVD2VCLCustomPrinterFrame::StoreSettings()
{
    // Saves the profile and then the sheet setups. Exceptions pass through, so in Print and
    // SaveToPDF a failed save ends the job before anything is printed.
    SaveProfileData();
    SaveFormulPrintSetups();
    C->tc_Document->update();
}

}  // namespace formqel
