// The body of the library's print window: the preview of each sheet, the profile (a printer
// of the system or the PDF "printer"), the page layout of the sheet shown, the pages to print
// and their order, layers and copies, and the action: print, create a PDF or mail one.
#pragma once

#include "layoutlib/print/PagesSetup.h"
#include "layoutlib/print/Printers.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabBar;
class QTimer;
class QToolButton;

namespace formqel {

class TKVD2VCLFormuls;
class TKVD2FormulDefinition;
class TKVD2FormulData;
class TKVD2VCLPrintDocumentViewer;
class TKVD2CustomFieldsCorrect;
class TKVD2FieldsCorrectList;
class TKVD2FormulDesign;

enum TDefaultPrintAction { dpa_Print, dpa_CreatePDF, dpa_CreatePDFAndEmail };
enum TDataTransferType { dtt_PrinterProfile, dtt_FormulPrintSetup, dtt_FormulFieldsCorrect };
enum TDataTransferAction { dta_Load, dta_Save, dta_Delete };
using TDataTransferEvent =
    std::function<void(const QString& DataID, QByteArray& Data, TDataTransferType DataType, TDataTransferAction Action)>;

// The name the PDF profile has in the profile list.
inline const char* const PdfProfileName = "=> Do pliku PDF";
inline const char* const PdfProfileID = "WPPDFPrinter";
inline const char* const SystemPrinterClass = "TTARVIKLIBPrinter";
inline const char* const PdfPrinterClass = "TTARVIKLIBPDFPrinter";

// One print profile: the PDF "printer" or a printer of the system (a basic profile, named by
// its printer and kept under the printer's name), or the user's own on one of them.
struct TRProfileInfo {
    QString Name;
    QString ID;
    QString PrinterID;
    QString PrinterClass;  // SystemPrinterClass or PdfPrinterClass
    bool Simple = false;
    bool Hide = false;
};

class TKVD2VCLProfileEditorForm;

class TKVD2VCLCustomPrinterFrame : public QWidget {
public:
    explicit TKVD2VCLCustomPrinterFrame(QWidget* Parent = nullptr);
    ~TKVD2VCLCustomPrinterFrame() override;

    TKVD2VCLFormuls* Formuls() const { return FFormuls; }
    void SetFormuls(TKVD2VCLFormuls* F);
    TDefaultPrintAction DefaultPrintAction() const { return FDefaultPrintAction; }
    void SetDefaultPrintAction(TDefaultPrintAction A);
    QString PrintTitle;
    TDataTransferEvent OnDataTransfer;

    TKVD2VCLPrintDocumentViewer* PrintDocumentViewer() const { return FViewer; }
    int FormulDataIndex() const { return FFormulDataIndex; }
    void SetFormulDataIndex(int Index);
    bool DualPageMode() const { return FDualPagesMode; }
    void SetDualPageMode(bool On);
    bool OddFirstPrint = false, EvenInReverseOrderPrint = false, StopAllPages = false, FormulsSeparate = false;
    bool PDFAutoLaunch = false, PDFOpenFolder = true;

    // The pages to print in print order, built when empty.
    const TPagesToPrint& PagesToPrint();
    void SetPagesToPrint(const TPagesToPrint& List);
    TPagesToPrint MakePagesToPrint(int AFormulDataIndex, bool UseUserPages);
    int MaxPageNum() const;
    bool IsPageToPrint(const TRPagesToPrint& Page);
    void ArrangeOrderPages(bool Always);
    // The working sheet setups of the pages to print (entries shared with the basic ones).
    TPagesSetup& NewPagesSetup(bool NoDataLoad);
    TPagesSetup& BasicPagesSetup();
    const TRPagesToPrint& PageVisible() const { return FPageVisible; }
    // Shows the entry of the list whose page index is Index.
    void SetPageIndex(int Index);
    // Applies a modified pages text (Enter, leaving the field, the typing pause). False when
    // the text does not read or names a page the documents do not have: said, nothing taken.
    bool CommitPagesEdit();

    void UpdateFrame();
    void RepaintViewer(bool Repaint);
    void UpdateAndRepaint(bool Repaint);

    // The commands.
    void Print();
    void SaveToPDF(bool Mail);
    void RunDefaultAction();
    // The profiles of the list: the PDF profile first, then the printers of the system sorted
    // by name, then the user's profiles.
    QStringList ProfileNames() const;
    const TRProfileInfo* GetProfileInfo(int Index) const;
    int ProfileIndexByID(const QString& ID) const;
    // Rebuilds the list from the system's printers and the stored profile list, keeping the
    // current profile by its identifier.
    void UpdatePrinters();
    // The same from the printer names the print system gave; DefaultPrinter gives its default
    // printer's name, asked only on a first start.
    void UpdatePrinters(QStringList Printers, const std::function<QString()>& DefaultPrinter);
    // The identifier the current profile's data is kept under: "WPPDFPrinter" for the PDF
    // profile, the printer's name for a printer's, a unique identifier for the user's own.
    QString ProfileID() const;
    void SetProfileID(const QString& ID);
    // The profile list as the host keeps it, and back (adds the stored user profiles, makes
    // the selected one current).
    QByteArray ProfileListData() const;
    void SetProfileListData(const QByteArray& Data);
    // The profile commands: a new user profile, editing and deleting one, the reset of the
    // current profile and of the forms' setups, the printer's own settings dialog.
    TKVD2VCLProfileEditorForm* CreateProfileEditor();
    void NewProfile();
    void EditProfile();
    void DeleteProfile(const QString& ID);
    void ResetProfile();
    void PrinterSetup();
    // The window's line on the print server: Text when a printer could not be set up or asked
    // for now, else (empty) that the list of printers could not be read while that holds.
    void SayPrintServerSilent(const QString& Text);
    // The second page's shift in dual-page printing: the panel under "strona obok ->".
    void ShowSecondPagePanel(bool Show);
    bool SecondPagePanelShown() const;
    // The frame's options and the printer's own settings as the host keeps them, and back
    // (an empty or unreadable text gives the defaults).
    QByteArray ProfileData();
    void SetProfileData(const QByteArray& Data);
    // Through the host: the current profile's data with the profile list, and the per-form
    // page setups of the documents (only the shown one when one is shown; every document's
    // with Whole, as a new profile takes them all).
    void SaveProfileData();
    void LoadProfileData();
    void SaveFormulPrintSetups(bool Whole = false);
    void LoadFormulPrintSetups(TPagesSetup& Setup);
    // Stores everything the window keeps ("Akceptuj", before printing).
    void StoreSettings();
    int ProfileIndex() const { return FProfileIndex; }
    void SetProfileIndex(int Index);

    // Field-position corrections: the user's own of every form, kept through the host, the
    // choice for the document shown (applied when only the data layer is printed), new,
    // copied, edited and deleted corrections.
    void LoadUserFieldsCorrect();
    void ClearLoadedUserFieldsCorrect();
    void Updatecb_CorrectFieldList();
    // The user's corrections of one form stored at the host.
    void SaveUserFieldsCorrect(const QString& Symbol, const QString& Version);
    // Chooses the item of the correction list (the correction, or none).
    void ChooseFieldsCorrect(int Item);
    void NewFieldsCorrect(bool FromCurrent);
    void EditFieldsCorrect();
    void DeleteFieldsCorrect(const QString& ID);
    // What the correction editor calls when the user saves the correction.
    void DoSaveCorrect(TKVD2CustomFieldsCorrect* Correct);
    // The correction chosen for the document shown, empty for none.
    QString FieldsCorrectID() const;
    const TKVD2FieldsCorrectList& LoadedUserFieldsCorrect() const { return *FLoadedUserFieldsCorrectList; }
    // The correction editor: shows the correction for the document, modally; without it the
    // commands that make or edit a correction do nothing.
    std::function<void(TKVD2CustomFieldsCorrect* Correct, TKVD2FormulData* Document)> OnEditFieldsCorrect;
    // What could not be read of the stored corrections, one entry per form.
    QStringList CorrectionErrors;

    static constexpr int DesignWidth = 695, DesignHeight = 538;
    // The smallest size: the designed one, larger where the controls need it to show their
    // texts whole (measured with their fonts and style once polished).
    void FitMinimumSize();
    // The smallest size at which the settings beside the preview need no scrolling.
    QSize UnscrolledSize() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    struct Controls;
    void BuildControls();
    QLayout* BuildProfileBar();
    QLayout* BuildPreview();
    QWidget* BuildPageSettings();
    QLayout* BuildPagesBar();
    QLayout* BuildButtonsBar();
    void ConnectPagesControls();
    void ConnectSettingsAndButtons();
    void BuildMenus();
    void BuildPrintMenu();
    QMenu* BuildProfileMenu();
    void UpdateSheetControls();
    void UpdateOrderBoxes();
    void UpdatePrinterCapabilities(TTARVIKLIBCustomPrinter* Printer);
    void BuildProfileMenus(QMenu* Profile);
    void FillProfileDeleteMenu(QMenu* Menu);
    void FillPrinterList();
    void SelectProfileItem();
    void ApplyProfileList(const QString& Text, QString* SelectID);
    void BuildCorrectionMenus(QMenu* Page);
    void BuildSecondPagePanel(QWidget* RightBox);
    void BuildPageMenus(QMenu* Window, QMenu* Profile, QMenu* Page, QMenu* Run);
    void BuildSizeMenu(QMenu* Page, QAction* Before);
    void BuildPositionMenu(QMenu* Page, QAction* Before);
    void FillTabsMenu(QMenu* Menu);
    // A command run later (a menu closes first) under Guarded; nothing once the frame is gone.
    std::function<void()> Posted(std::function<void(TKVD2VCLCustomPrinterFrame*)> Command);
    // The viewer's printer object of the profile's class, set to the profile's printer.
    void UsePrinterOf(const TRProfileInfo& Profile);
    // Before a print on a printer of the system: when the profile's queue is gone (the print
    // system gave its default one in its place) the person is told so and which printer prints
    // instead, and asked; false when nothing is to be printed.
    bool ProfilePrinterTold();
    // Makes the new profile at Index current with the settings shown.
    void TakeOverSettings(int Index);
    void FillCorrectionDeleteMenu(QMenu* Menu);
    void FillCorrectionTabsMenu(QMenu* Menu, bool Popup);
    void UpdateCorrectionMenus();
    TKVD2FormulDesign* CorrectionDesign() const;
    TKVD2CustomFieldsCorrect* CurrentFieldsCorrect(bool UserOnly) const;
    void SetDocumentCorrection(TKVD2FormulData* Document, const QString& ID);
    void RebuildTabs();
    void FillLayers();
    void RefillVisiblePages();
    bool ApplyPagesText();
    void ClearWorking();
    int DocumentOffset(int Index) const;
    int SheetCount(TKVD2FormulDefinition* Def) const;
    bool SheetIsPadding(TKVD2FormulDefinition* Def, int Sheet) const;
    TKVD2FormulData* ShownDocument() const;
    QString& DefPagesText(TKVD2FormulDefinition* Def);
    // The pages typed with every document shown, of the current mode (kept with the profile).
    QString& AllPagesText() { return FAllPagesText[FDualPagesMode ? 1 : 0]; }
    // The pages typed for what is shown: the document's of Def, else every document's when
    // every document is shown; nullptr for a document without a definition.
    QString* TypedPagesText(TKVD2FormulDefinition* Def);
    void ChangeVisible(int Step);
    // Runs a command: a failure of the printer, the print document or the host becomes a
    // Polish message; the buttons come back and the busy cursor ends in every case.
    void Guarded(const std::function<void()>& Command);
    // Tells where a written PDF went.
    void TellSaved(const TTARVIKLIBPDFPrinter& Pdf);
    void EnableActions(bool On);
    void CloseWindow();
    // Focuses a control reached from the menu (a drop-down list drops down) and paints it yellow
    // until it loses the focus.
    void FocusMarked(QWidget* W);
    TRLargePages* VisibleSetup();
    void ForVisibleOrAll(bool All, const std::function<void(TRLargePages&)>& Change);
    void PageLayoutChanged();

    TKVD2VCLFormuls* FFormuls = nullptr;
    TKVD2VCLPrintDocumentViewer* FViewer = nullptr;
    TDefaultPrintAction FDefaultPrintAction = dpa_Print;
    int FFormulDataIndex = -1;
    bool FDualPagesMode = false;
    TPagesToPrint FPagesToPrint;
    TRPagesToPrint FPageVisible;
    TPagesSetup FNewPagesSetup;
    QHash<TKVD2FormulDefinition*, QString> FDefPagesText[2];
    QString FAllPagesText[2];
    std::vector<TRProfileInfo> FProfileList;
    std::unique_ptr<TKVD2FieldsCorrectList> FLoadedUserFieldsCorrectList;
    bool MialBycWyborKorekty = false;
    int FProfileIndex = -1;
    bool FPrintersUnread = false;  // the print server did not give its printers in time
    QString FLastLoadProfileID;
    QSet<QString> FLoadedSetups;
    TPrinterRef FPdfPrinter, FSystemPrinter;
    bool IsUpdateFrame = false;
    bool IsUpdate_e_VisiblePage = false;
    bool FPagesModified = false;
    // A pages text refused: kept in the field until changed; within the event that said so
    // (Enter, which also presses the window's default button) nothing prints.
    QString FRefusedPagesText;
    bool FPagesRefusedNow = false;
    bool FRepaintFull = false;
    Controls* C = nullptr;
};

// The save dialog's title, and the proposed name of a new PDF at Now: PDF_dd-mm-yyyyghhmmm.
inline const char* const PdfSaveDialogTitle = "Ustal nazwę tworzonego pliku PDF";
QString ProposedPdfName(const QDateTime& Now);

}  // namespace formqel
