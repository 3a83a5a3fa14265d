// The print preview and settings frame of the program's own printing: the sheet of printer
// paper with the document's pages laid out on it, and tool bars for the printer, orientation,
// copies, the page-selection text, the range printed, the sheet shown, scale, fitting,
// arrangement, position and rotation. It prints through its print run.
#pragma once

#include <QStyle>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMainWindow;
class QMenuBar;
class TPrinterDevice;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTimer;
class QToolBar;
class QVBoxLayout;
class TControlBarManager;
class TFormulData;
class TFormulPrinterSheet;
class TLogPagesRec;
class TPagesRec;
class TPrintInfo;
class TPrintRun;
class TPrintSettingMan;
class TPrintSettingsHost;
class TQELCheckedComboBox;
class TSpinFloatEdit;

class TFrame_FormulPrint : public QWidget {
public:
    explicit TFrame_FormulPrint(QWidget* Parent = nullptr);
    ~TFrame_FormulPrint() override;

    TFormulData* FormulData() const;
    void SetFormulData(TFormulData* Document);
    TFormulPrinterSheet* Sheet() const { return FormulPrinterSheet1; }
    TPrintRun& Run() { return *m_run; }
    TPrintInfo& PrintInfo() { return *m_printInfo; }
    // A named tool bar button or menu item.
    QAction* Item(const QString& Name) const;

    // ---- printing ----------------------------------------------------------------------------------
    void b_PrintClick();
    // The print window's own handler of "Drukowanie" (it closes first, then prints).
    std::function<void()> OnPrintButton;
    // After every print job, whatever happened.
    std::function<void()> OnAfterJob;
    // Told every step of a print after the progress log.
    std::function<void(TLogPagesRec* LogPage, TPagesRec* Page, const QString& Text)> OnPrintProgress;
    bool QueryStopPrinting();
    int FirstLogPage() const;
    int LastLogPage() const;
    void SetFirstLogPage(int N);
    void SetLastLogPage(int N);
    int Copies() const;

    // ---- printer (the current printer of the program's own printing) ----------------------------------
    void RefreshPrinterList();
    void SyncWithCurrentPrinter();
    // A printer picked in the list: changed settings asked about first.
    void c_PrinterListClick();
    // After another printer became current: the profile's settings for it.
    void ApplyPrinterChange();
    void SetOrientation(int Orientation);  // 0 portrait, 1 landscape
    int Orientation() const { return m_orientation; }
    void b_PrinterParamClick();
    // The printer list changed or was asked for (the window polls while it is visible).
    void PrinterSettingChanged();
    TPrinterDevice* DeviceMode() const { return m_deviceMode.get(); }

    // ---- sheet -----------------------------------------------------------------------------------------
    void RelayoutSheet();
    void ResetView();
    // Takes the pages box's text when it changed; false when it does not read (said, the sheets
    // left as they were).
    bool b_PagesApplyClick();
    void b_MakePagesClick();
    void l_PageClick();
    void l_ToPageClick();
    void c_PagesListClick();
    void UpdateScaleEdits();
    void UpdatePositionEdits();
    void UpdateAngleControls();
    void l_PageAngleClick();
    void SetScaleAllPages(bool Value);
    void SetAdjustAllPages(bool Value);
    void SetArrangeAllPages(bool Value);
    void SetAngleAllPages(bool Value);
    bool AdjustAllPages() const { return m_adjustAllPages; }
    bool ArrangeAllPages() const { return m_arrangeAllPages; }
    bool AngleAllPages() const { return m_angleAllPages; }
    void SetAdjustViewType(int Type);
    // The deferred scale (300 ms in use, settable for tests).
    void SetScaleDelay(int Ms);
    void ApplyFontParams();

    // ---- print profiles (FormulPrintProfiles.cpp) ------------------------------------------------------
    TPrintSettingMan* SettingMan() const { return m_settingMan.get(); }
    // The current profile's settings of the document's form on its printer.
    void ApplyStoredSettings();
    void ReloadPrintSettings();
    void ApplyStoredDevMode();
    QString CurrentDevModeHex() const;
    void FillProfileList();
    void SelectCurrentProfile();
    // 0 nothing changed or No, 1 Cancel, 2 Yes; without CanCancel only Yes and No are offered.
    int QuerySaveProfile(bool CanCancel = true);
    // Writes the current profile; a store that cannot be written is told to the user and
    // gives false.
    bool StoreProfile();
    void SaveProfile();
    void MarkSettingsSaved(bool Clear);
    void c_ProfileListClick(int Index);
    void m_ProfileNewClick();
    // "Nowe" with Name: the settings shown become a new profile; false for a name the store
    // cannot keep and when the store could not be written (the user was told why).
    bool NewProfile(const QString& Name);
    void m_ProfileNameChangeClick();
    void m_ProfileDeleteClick();
    void m_ProfileCopyClick();
    void menu_ProfileResetClick();
    bool Loading() const { return m_loading; }

    // ---- printed layers and drawing corrections (FormulPrintLayers.cpp) --------------------------------
    void FillLayerLists();
    // Checks the layers of both lists from stored layer states (empty: every layer).
    void ApplyLayerStates(const QString& Text);
    // "LC" of a layer list: empty when every layer is checked.
    QString GetLayerStates(const TQELCheckedComboBox* Combo) const;
    void c_LayersChange(QObject* Sender);
    void c_Layers2Change();
    void LoadCorrections();
    void FillCorrectionLists();
    QString GetSelectedCorrection() const;
    void c_CorrectsClick(QObject* Sender);
    // Where a definition's corrections file is looked for, in this order.
    QStringList CorrectionFolders;

    // ---- the printer's settings kept per form ---------------------------------------------------------
    void b_IndividualPrinterParamClick(bool On);

    // ---- simplified view (FormulPrintEasy.cpp) ---------------------------------------------------------
    void SetEasyView(bool V);
    bool EasyView() const { return m_easyView; }
    void SyncEasyPanel(bool WithScale);
    void ReapplyEasyFit(QObject* Sender = nullptr);
    void r_ScaleClick(QObject* Sender);
    void r_AdjustToPageClick(QObject* Sender);
    void e_Scale2Change(QObject* Sender);
    void b_100bClick();
    void c_TwoPagesClick(QObject* Sender);
    // Runs a choice's handler; choices set back to the saved ones bring back the saved sheets,
    // so a change undone by hand is no change.
    void easyChoice(const std::function<void()>& Handler);
    void e_Page2Change();
    void e_ToPage2Change();

    // ---- controls (named as the tool bars know them) ------------------------------------------------
    QMainWindow* ControlBar;
    TControlBarManager* ControlBarManager;
    QScrollArea* ScrollSheet;
    QWidget* PanelSheet;
    TFormulPrinterSheet* FormulPrinterSheet1;
    QComboBox *c_ProfileList, *c_PrinterList, *l_Page, *l_ToPage, *c_PagesList, *c_Pages, *l_PageAngle;
    QSpinBox *e_Scale, *e_ScaleHeight, *e_ColsRows, *e_Copies;
    TSpinFloatEdit *e_PageLeft, *e_PageTop;
    TQELCheckedComboBox *c_Layers, *c_Layers2;
    QComboBox *c_Corrects, *c_Corrects2;
    QLabel *l_Corrects, *l_Corrects2;
    // the simplified view
    QWidget* EasyPanel;
    QComboBox* c_PrinterList2;
    QPushButton *b_PrinterParam2, *b_Portrait2, *b_Landscape2, *b_100b, *SpeedButton1, *b_ProofPanel, *b_Print2;
    QSpinBox *e_Copies2, *e_Page2, *e_ToPage2, *e_Scale2;
    QCheckBox *c_TwoPages, *c_Recto, *c_RectoRev, *c_Ratio;
    QRadioButton *r_AdjustToPage, *r_Scale;
    TSpinFloatEdit *e_PageLeft2, *e_PageTop2;
    QMenuBar* MainMenu;
    QTimer *Timer1, *Timer2, *Timer3, *Timer4, *Timer5;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    // the page text's error box is up: it takes the focus, and the text is not applied again
    // meanwhile
    bool m_sayingPagesError = false;
    void buildControls();
    void buildSheet();
    void buildTimers();
    void buildPrintBars();
    void buildPageBars();
    void buildPlacementBars();
    QToolBar* AddToolBar(const char* Name, const QString& Caption);
    // A tool-bar command the frame owns, found by its name.
    QAction* AddToolAction(QToolBar* Bar, const char* Name, const QString& Caption, const QString& Hint = QString(),
                           bool Checkable = false, QStyle::StandardPixmap Icon = QStyle::SP_CustomBase);
    void buildMenu();
    void FillPageRangeLists();
    void FillVisiblePageList();
    void MarkPartialRange();
    void PanelSheetResize();
    void FitSheetToView();
    void CenterSheet();
    void UpdateWaitButton();
    void Timer2Timer();
    void FitNewSheets();
    void Timer3Timer();
    void Timer4Timer();
    void FitCommand(int Kind);
    void ArrangeCommand(int Kind);
    void e_PagePosChange();
    std::unique_ptr<TPrinterDevice> CreatePrintPrinter() const;
    bool EnsurePrinterReady(bool Interactive);
    void applyMetrics();
    void buildProfileBar();
    void buildLayerBars();
    // an edit of a page's position in millimetres
    static TSpinFloatEdit* NewPositionEdit(QWidget* Parent, const char* Name);
    void buildEasyPanel();
    QWidget* buildEasyPrinterGroup();
    void buildEasyPageChoices(QVBoxLayout* Column);
    QWidget* buildEasySizeGroup();
    void connectEasyPanel();
    void SetCopies(int N);
    // the simplified view's range edits bounded by the logical pages
    void syncEasyRange();
    void applyLayersFrom(TQELCheckedComboBox* Combo, QObject* Sender);
    QStringList CurrentSettingsLines();
    void ApplySettingsLines(const QStringList& Lines);
    // the name of a new or renamed profile, asked until it is one the store can keep
    bool AskProfileName(const QString& Caption, const QString& Prompt, const QString& EmptyText, int EmptyIcon,
                        QString& Name);
    class SettingsHost;

    std::unique_ptr<TPrintInfo> m_printInfo;
    std::unique_ptr<TPrintRun> m_run;
    std::unique_ptr<TPrinterDevice> m_deviceMode;
    std::unique_ptr<TPrintSettingsHost> m_settingsHost;
    std::unique_ptr<TPrintSettingMan> m_settingMan;
    bool m_loading = false;
    bool m_settingsRead = false;  // the profile's settings were read for the document shown
    bool m_printerQuery = false;  // asking about a removed printer's settings
    bool m_easyView = false;
    QWidget* m_body = nullptr;
    int m_layerLock = 0, m_fillingLayers = 0, m_easyScaleLock = 0, m_easyLock = 0;
    // the settings as the simplified view's last choice left them, and whether that run of
    // choices began with the saved sheets
    QStringList m_choicesLeft;
    bool m_choicesFromSaved = false;
    QString m_printerName;
    QStringList m_knownPrinters;
    int m_orientation = 0;
    bool m_scaleAllPages = false, m_adjustAllPages = false, m_arrangeAllPages = false, m_angleAllPages = false;
    int m_viewFitType = 3;
    int m_scaleLock = 0, m_positionLock = 0, m_angleLock = 0, m_resizeDepth = 0, m_layoutPasses = 0;
};
