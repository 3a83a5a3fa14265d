// The print frame's profiles: the tool bar "Profile wydruku", the profile commands, and the
// frame's side of the settings manager (its settings as stored lines and back, the printer's
// settings as a record).

#include "printing/gui/frame/FormulPrintFrame.h"

#include "base/ApliParams.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/document/FormulData.h"
#include "pages/editing/CheckedComboBox.h"
#include "printing/PrintSettingsText.h"
#include "printing/gui/frame/PrintSettingMan.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/sheet/FormulPrinterSheet.h"
#include "base/gui/ControlBar.h"
#include "base/gui/UniversalListBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPageSize>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Connects the print frame with its settings manager, which keeps the profiles. The manager
// reaches the frame through SettingsHost: it asks for the shown settings as text lines and hands
// stored lines back to be applied. Loading sets the controls with m_loading raised, may switch to
// the profile's printer, then applies the stored device record, and at the end marks the result as
// the state later changes are measured against. Storing takes a fresh device record first. The
// profile commands change the manager's current id and name around these two paths, so the order
// of those assignments decides which profile is read or written.
const QString kCaution = QStringLiteral("UWAGA!");
const QString kUnnamed = QStringLiteral("Bez nazwy");

// Used both when a record is written and when it is read, so the two names compared in
// ApplyStoredDevMode are made the same way.
QString MakeAndModelOf(const QString& Printer)
{
    return PrintSupport::MakeAndModel(Printer);
}

}  // namespace

// The frame as the settings manager sees it. Being nested, it may call the frame's private
// methods, which keeps them out of the frame's public interface.
class TFrame_FormulPrint::SettingsHost : public TPrintSettingsHost {
public:
    explicit SettingsHost(TFrame_FormulPrint& Frame) : m_frame(Frame) {}
    bool HasDocument() const override { return m_frame.FormulData() != nullptr; }
    QStringList CurrentSettingsLines() override { return m_frame.CurrentSettingsLines(); }
    void ApplySettingsLines(const QStringList& Lines) override { m_frame.ApplySettingsLines(Lines); }
    bool PrinterInstalled(const QString& Name) const override { return PlatformPrinters::Names().contains(Name); }
    QString CurrentPrinterName() const override { return PlatformPrinters::CurrentName(); }
    QString CurrentDevModeHex() const override { return m_frame.CurrentDevModeHex(); }
    void SwitchToEasyView() override { m_frame.SetEasyView(true); }

private:
    // Not owned: the frame owns this host and has to outlive it.
    TFrame_FormulPrint& m_frame;
};

// Builds the profile bar and creates the settings manager. FormulPrinterSheet1 must exist by now,
// since its OnLayoutWork is set here.
void TFrame_FormulPrint::buildProfileBar()
{
    auto* bar = new TQELToolBar(QStringLiteral("Profile wydruku"), ControlBar);
    bar->setObjectName(QStringLiteral("tb_Profile"));
    // a row of its own: at the end of a full row the list would only show behind the bar's arrow
    ControlBar->addToolBarBreak(Qt::TopToolBarArea);
    ControlBar->addToolBar(Qt::TopToolBarArea, bar);
    ControlBarManager->AddToolBar(bar);
    bar->addWidget(new QLabel(QStringLiteral("Profil: "), bar));
    c_ProfileList = new QComboBox(bar);
    c_ProfileList->setObjectName(QStringLiteral("c_ProfileList"));
    c_ProfileList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c_ProfileList->setMinimumContentsLength(16);
    bar->addWidget(c_ProfileList);

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menu_Profile"));
    // Captures by reference, which is fine for a helper used only inside this method; the handlers
    // passed to it capture the frame.
    const auto item = [&](const char* Name, const QString& Caption, auto Handler) {
        QAction* a = menu->addAction(Caption);
        a->setObjectName(QString::fromLatin1(Name));
        connect(a, &QAction::triggered, this, Handler);
    };
    item("m_ProfileNew", QStringLiteral("Nowe"), [this] { m_ProfileNewClick(); });
    item("m_ProfileSave", QStringLiteral("Zapisz"), [this] { SaveProfile(); });
    item("m_ProfileNameChange", QStringLiteral("Zmień nazwę"), [this] { m_ProfileNameChangeClick(); });
    item("m_ProfileDelete", QStringLiteral("Usuń"), [this] { m_ProfileDeleteClick(); });
    item("m_ProfileCopy", QStringLiteral("Kopiuj z..."), [this] { m_ProfileCopyClick(); });
    menu->addSeparator();
    item("menu_ProfileReset", QStringLiteral("Resetuj"), [this] { menu_ProfileResetClick(); });
    QAction* apply = bar->addAction(QStringLiteral("Zapisz"));
    apply->setObjectName(QStringLiteral("b_Apply"));
    apply->setToolTip(QStringLiteral("Zapisz ustawienia wydruku w profilu"));
    apply->setMenu(menu);
    // The button itself saves, and only its arrow opens the menu.
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(apply)))
        b->setPopupMode(QToolButton::MenuButtonPopup);
    connect(apply, &QAction::triggered, this, [this] { SaveProfile(); });
    connect(c_ProfileList, &QComboBox::activated, this, [this](int Index) { c_ProfileListClick(Index); });

    // The host comes first because the manager is given a reference to it.
    m_settingsHost = std::make_unique<SettingsHost>(*this);
    m_settingMan = std::make_unique<TPrintSettingMan>(*m_settingsHost, *ApliParams());
    // a sheet laid out as its pending fit asks, when shown or printed, changes no setting of the user's
    FormulPrinterSheet1->OnLayoutWork = [this](const TLogPagesRec& Rec, const std::function<void()>& Work) {
        const TLogPagesList& list = FormulPrinterSheet1->LogPages();
        const QString before = LogPageLine(list, Rec.Number - 1);
        Work();
        const QString after = LogPageLine(list, Rec.Number - 1);
        if (m_settingMan)
            m_settingMan->LayoutChanged(before, after);
        // nor does it end a run of the simplified view's choices
        const qsizetype left = m_choicesLeft.indexOf(before);
        // The remembered line is replaced by its new text, so a later comparison with the page as
        // it now stands still matches.
        if (left >= 0)
            m_choicesLeft[left] = after;
    };
    FillProfileList();
}

// ---- the frame's settings as stored lines ---------------------------------------------------------------

QStringList TFrame_FormulPrint::CurrentSettingsLines()
{
    TStoredPrintSettings s;
    s.PerFormDevMode = m_settingMan && m_settingMan->PerFormDevMode;
    s.Copies = Copies();
    s.Orientation = m_orientation;
    s.PagesText = FormulPrinterSheet1->GetPagesText();
    s.FirstLogPage = FirstLogPage();
    s.LastLogPage = LastLogPage();
    s.EasyView = m_easyView;
    s.AdjustToPage = r_AdjustToPage->isChecked();
    s.KeepRatio = c_Ratio->isChecked();
    s.TwoPages = c_TwoPages->isChecked();
    s.Recto = c_Recto->isChecked();
    s.RectoReversed = c_RectoRev->isChecked();
    // The check list counts only when a document has filled it. Otherwise the manager's own text
    // is passed on, so that storing without layers on show does not wipe the stored choice.
    s.LayerStates = FormulData() && !c_Layers->Items().isEmpty() ? GetLayerStates(c_Layers)
                    : m_settingMan                                 ? m_settingMan->LayerStates
                                                                   : QString();
    // The correction choices for all layer sets live in the manager; the frame shows just the one
    // for the current set.
    if (m_settingMan)
        s.CorrectionChoices = m_settingMan->CorrectionChoices;
    return WritePrintSettingsLines(s, FormulPrinterSheet1->LogPages());
}

// Puts stored lines on show: first the pages and their ranges, then the options, then the values
// of single sheets, and last the layers and correction.
void TFrame_FormulPrint::ApplySettingsLines(const QStringList& Lines)
{
    const TReadPrintSettings read = ReadPrintSettingsLines(Lines);
    // Loading may already be in progress when this is called, so the earlier value is put back
    // instead of false.
    const bool wasLoading = m_loading;
    m_loading = true;
    // Lines without an orientation leave the current one alone.
    if (read.HasOrientation && read.Values.Orientation != m_orientation)
        SetOrientation(read.Values.Orientation);
    FormulPrinterSheet1->SetPagesText(read.Values.PagesText);
    // New sheets are fitted before the stored sheet values are applied further down, so the stored
    // ones have the last word.
    FitNewSheets();
    // The range lists must match the new pages before a first and last page are chosen in them.
    FillPageRangeLists();
    c_Pages->setEditText(FormulPrinterSheet1->GetPagesText());
    SetFirstLogPage(read.Values.FirstLogPage);
    SetLastLogPage(read.Values.LastLogPage);
    e_Copies->setValue(read.Values.Copies);
    Item(QStringLiteral("b_IndividualPrinterParam"))->setChecked(read.Values.PerFormDevMode);
    Item(QStringLiteral("m_IndividualPrinterParam"))->setChecked(read.Values.PerFormDevMode);
    if (read.HasEasyView)
        SetEasyView(read.Values.EasyView);
    // the simplified view's options, set without running their handlers
    r_AdjustToPage->setChecked(read.Values.AdjustToPage);
    r_Scale->setChecked(!read.Values.AdjustToPage);
    c_Ratio->setEnabled(read.Values.AdjustToPage);
    c_Ratio->setChecked(read.Values.KeepRatio);
    c_TwoPages->setChecked(read.Values.TwoPages);
    c_Recto->setChecked(read.Values.Recto);
    c_RectoRev->setChecked(read.Values.RectoReversed);
    c_RectoRev->setEnabled(read.Values.Recto);
    e_Scale2->setEnabled(!read.Values.AdjustToPage);
    // stored sheets keep their own scales, places and pending adjustments
    ApplyStoredLogPages(Lines, FormulPrinterSheet1->LogPages());
    RelayoutSheet();
    FormulPrinterSheet1->ApplyScale(true);
    ResetView();
    UpdateScaleEdits();
    UpdatePositionEdits();
    UpdateAngleControls();
    m_loading = wasLoading;
    // the layers and the correction of the profile read
    if (FormulData() && !c_Layers->Items().isEmpty()) {
        ApplyLayerStates(read.Values.LayerStates);
        // ApplyLayerStates gets as far as the corrections only if a check mark changed. Profiles
        // can differ in the correction alone, so it is filled in and passed to the sheet here in
        // any case.
        FillCorrectionLists();
        c_CorrectsClick(this);
    }
    SyncEasyPanel(true);
}

// ---- the printer's settings as a record ------------------------------------------------------------------

QString TFrame_FormulPrint::CurrentDevModeHex() const
{
    // With no device there is no record; ApplyStoredDevMode in turn takes an empty text as nothing
    // to apply.
    if (!m_deviceMode)
        return QString();
    const TPrinterDevice& p = *m_deviceMode;
    TPrinterSettingsRecord r;
    // Marks each group that is filled in below, because the reader skips a group whose flag is
    // missing.
    r.Fields = TPrinterSettingsRecord::f_Paper | TPrinterSettingsRecord::f_Orientation | TPrinterSettingsRecord::f_Copies |
               TPrinterSettingsRecord::f_Collate | TPrinterSettingsRecord::f_Duplex | TPrinterSettingsRecord::f_Color |
               TPrinterSettingsRecord::f_Resolution | TPrinterSettingsRecord::f_Source;
    const QPageSize size = p.Device().pageLayout().pageSize();
    r.PaperId = int(size.id());
    const QSizeF mm = size.size(QPageSize::Millimeter);
    // Sizes are kept as whole hundredths of a millimetre: A4, 210 x 297 mm, becomes 21000 x 29700,
    // and reading divides by 100 again.
    r.PaperWidth = qRound(mm.width() * 100);
    r.PaperHeight = qRound(mm.height() * 100);
    r.Orientation = p.Device().pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    r.Copies = p.CopyCount();
    r.Collate = p.CollateCopies();
    r.Duplex = p.Duplex();
    r.Color = p.Colour();
    r.Resolution = p.Resolution();
    r.Source = p.PaperSource();
    // Lets the reader tell whether the model-dependent values, resolution and paper source, belong
    // to the printer in use.
    r.MakeAndModel = MakeAndModelOf(m_printerName);
    return EncodePrinterSettings(r);
}

// Applies the stored device record group by group, each only if its flag is set, then lays the
// sheet out again.
void TFrame_FormulPrint::ApplyStoredDevMode()
{
    if (!m_settingMan || !m_deviceMode || m_settingMan->DevModeHex.isEmpty())
        return;
    // a text that does not decode changes nothing
    const std::optional<TPrinterSettingsRecord> r = DecodePrinterSettings(m_settingMan->DevModeHex);
    if (!r)
        return;
    TPrinterDevice& p = *m_deviceMode;
    // another printer model or record version: only what any printer understands
    const bool whole = r->Version == TPrinterSettingsRecord::kVersion &&
                       r->MakeAndModel == MakeAndModelOf(m_printerName);
    if (r->Has(TPrinterSettingsRecord::f_Paper)) {
        const auto id = QPageSize::PageSizeId(r->PaperId);
        // Ids below Custom are standard sizes and need no measurements. Custom needs both sides
        // above zero and at most 500000, which is 5000 mm; a record outside these limits leaves
        // the paper as it is.
        if (id >= QPageSize::PageSizeId(0) && id < QPageSize::Custom)
            p.Device().setPageSize(QPageSize(id));
        else if (id == QPageSize::Custom && r->PaperWidth > 0 && r->PaperHeight > 0 && r->PaperWidth <= 500000 &&
                 r->PaperHeight <= 500000)
            p.Device().setPageSize(QPageSize(QSizeF(r->PaperWidth / 100.0, r->PaperHeight / 100.0), QPageSize::Millimeter));
    }
    if (r->Has(TPrinterSettingsRecord::f_Orientation)) {
        p.Device().setPageOrientation(r->Orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
        // The frame keeps its own copy of the orientation, which must follow the device because
        // the two buttons below are set from it.
        m_orientation = r->Orientation == 1 ? 1 : 0;
    }
    // A stored 0 becomes 1 and a stored 5000 becomes 1000.
    if (r->Has(TPrinterSettingsRecord::f_Copies))
        p.SetCopyCount(std::clamp(r->Copies, 1, 1000));
    if (r->Has(TPrinterSettingsRecord::f_Collate))
        p.SetCollateCopies(r->Collate);
    // a duplex mode or paper source the print system does not know changes nothing
    if (r->Has(TPrinterSettingsRecord::f_Duplex))
        p.SetDuplex(r->Duplex);
    if (r->Has(TPrinterSettingsRecord::f_Color))
        p.SetColour(r->Color);
    // Only for the same model and record version, since another printer may not offer this
    // resolution.
    if (whole && r->Has(TPrinterSettingsRecord::f_Resolution) && r->Resolution > 0 && r->Resolution <= 9600)
        p.SetResolution(r->Resolution);
    if (whole && r->Has(TPrinterSettingsRecord::f_Source))
        p.SetPaperSource(r->Source);
    Item(QStringLiteral("b_Portrait"))->setChecked(m_orientation == 0);
    Item(QStringLiteral("b_Landscape"))->setChecked(m_orientation == 1);
    // Paper and orientation may both have changed, so the metrics are renewed before the sheet is
    // laid out by them.
    applyMetrics();
    RelayoutSheet();
}

// ---- the profile ---------------------------------------------------------------------------------------------

void TFrame_FormulPrint::ApplyStoredSettings()
{
    // Loading needs both the manager and a form, as the form's symbol is given to the manager
    // before the profile is read.
    if (!m_settingMan || !FormulData())
        return;
    m_settingMan->FormSymbol = FormulData()->FormSymbol;
    // With no printer named, the profile is looked for under the frame's current one.
    if (m_settingMan->PrinterName.isEmpty())
        m_settingMan->PrinterName = m_printerName;
    // The flag is saved and put back because the profile copy and other loading code raise it too.
    const bool wasLoading = m_loading;
    m_loading = true;
    m_settingsRead = m_settingMan->LoadProfile();
    if (m_settingsRead) {
        // The printer is switched only if the profile names a different one that is installed;
        // otherwise the current one stays.
        if (m_settingMan->PrinterName != m_printerName && PlatformPrinters::Names().contains(m_settingMan->PrinterName)) {
            PlatformPrinters::SetCurrent(m_settingMan->PrinterName);
            SyncWithCurrentPrinter();
            // Showing the new printer in the list must not count as the user choosing it.
            const QSignalBlocker block(c_PrinterList);
            c_PrinterList->setCurrentIndex(c_PrinterList->findText(m_printerName));
            // the stored lines once more, now for this printer's paper
            const QString saved = m_settingMan->SavedSettingsText();
            // Splitting an empty string gives one empty line in Qt, so an empty text is turned
            // into an empty list by hand.
            m_settingMan->ReadSettings(saved.isEmpty() ? QStringList() : saved.split(QLatin1Char('\n')));
        }
        // Comes after the printer switch, because the record is compared with the model of the
        // printer now in use and written to its device.
        ApplyStoredDevMode();
    }
    m_loading = wasLoading;
    // what the profile gave (or, with nothing read, what is shown) is what changes are told
    // against: a stored text of another layout or printer, or a printer that takes its stored
    // settings only in part, is no change of the user's
    MarkSettingsSaved(false);
    SelectCurrentProfile();
}

void TFrame_FormulPrint::ReloadPrintSettings()
{
    ApplyStoredSettings();
}

// Refills the list with each profile's line in the manager as item data. Qt makes the first entry
// of a refilled list current, so SelectCurrentProfile should follow to show the real one.
void TFrame_FormulPrint::FillProfileList()
{
    const QSignalBlocker block(c_ProfileList);
    c_ProfileList->clear();
    if (!m_settingMan)
        return;
    for (int i = 0; i < m_settingMan->ProfileCount(); ++i)
        c_ProfileList->addItem(m_settingMan->ProfileNameAt(i), i);
}

void TFrame_FormulPrint::SelectCurrentProfile()
{
    if (!m_settingMan)
        return;
    const int index = m_settingMan->ProfileIndexOf(m_settingMan->ProfileId);
    // A profile that is not in the list leaves the selection as it was.
    if (index < 0)
        return;
    const QSignalBlocker block(c_ProfileList);
    c_ProfileList->setCurrentIndex(c_ProfileList->findData(index));
}

// Asks whether to keep changed settings and returns 0 to go on without storing, 1 for cancel and 2
// for store. Nothing is stored here: the caller does that on a 2. Unchanged settings give 0
// without a question.
int TFrame_FormulPrint::QuerySaveProfile(bool CanCancel)
{
    if (!m_settingMan || !m_settingMan->SettingsChanged())
        return 0;
    const QString name = m_settingMan->ProfileName().isEmpty() ? kUnnamed : m_settingMan->ProfileName();
    // A minimised or hidden window is brought up first, so the question appears with the window it
    // is about.
    if (QWidget* w = window()) {
        if (w->isMinimized())
            w->showNormal();
        else if (!w->isVisible())
            w->show();
        w->raise();
    }
    // Without CanCancel the box has no cancel button, so a caller that cannot stop does not offer
    // it.
    switch (ShowMessageBox(QStringLiteral("Czy zapisać w profilu \"%1\" zmienione ustawienia wydruku?").arg(name), kCaution,
                           (CanCancel ? MB::YESNOCANCEL : MB::YESNO) | MB::ICONQUESTION)) {
    case ID::CANCEL:
        return 1;
    case ID::YES:
        return 2;
    default:
        return 0;
    }
}

// Writes the shown settings to the manager's current profile. A failure is reported to the user
// here and returned as false, so callers need no message of their own.
bool TFrame_FormulPrint::StoreProfile()
{
    if (!m_settingMan)
        return false;
    const QString before = m_settingMan->ProfileName();
    if (m_settingMan->PrinterName.isEmpty())
        m_settingMan->PrinterName = m_printerName;
    // Taken from the device at this moment, replacing whatever record the last load left in the
    // manager.
    m_settingMan->DevModeHex = CurrentDevModeHex();
    bool stored = true;
    try {
        m_settingMan->WriteProfile();
    } catch (const EQelError& e) {
        stored = false;
        ShowMessageBox(QStringLiteral("Nie udało się zapisać profilu ustawień wydruku.\n%1").arg(e.message()), kCaution,
                       MB::OK | MB::ICONERROR);
    }
    // A name that came out of the write different from before makes the captions in the list out
    // of date.
    if (m_settingMan->ProfileName() != before) {
        FillProfileList();
        SelectCurrentProfile();
    }
    return stored;
}

// The save command: stores the profile, then reads the profile list again and shows the current
// one in it.
void TFrame_FormulPrint::SaveProfile()
{
    if (!m_settingMan || !FormulData())
        return;
    if (m_settingMan->PrinterName.isEmpty())
        m_settingMan->PrinterName = m_printerName;
    // Still empty means the frame has no printer either, and then nothing is stored.
    if (m_settingMan->PrinterName.isEmpty())
        return;
    StoreProfile();
    m_settingMan->LoadProfileList();
    FillProfileList();
    SelectCurrentProfile();
}

void TFrame_FormulPrint::MarkSettingsSaved(bool Clear)
{
    if (m_settingMan)
        m_settingMan->MarkSettingsSaved(Clear);
}

// ---- the commands ----------------------------------------------------------------------------------------------

void TFrame_FormulPrint::c_ProfileListClick(int Index)
{
    if (!m_settingMan)
        return;
    // Asked while the manager still points at the old profile, because a store on answer 2 has to
    // go to that one.
    const int answer = QuerySaveProfile();
    if (answer == 1) {
        // The list already shows the entry clicked, so cancelling has to put the old one back.
        SelectCurrentProfile();
        return;
    }
    if (answer == 2)
        StoreProfile();
    const int line = c_ProfileList->itemData(Index).toInt();
    if (Index < 0 || line < 0 || line >= m_settingMan->ProfileCount())
        return;
    m_settingMan->ProfileId = m_settingMan->ProfileIdAt(line);
    m_settingMan->SetProfileName(m_settingMan->ProfileNameAt(line));
    // Drops the printer of the profile being left; ApplyStoredSettings then starts from the
    // frame's current printer until the new profile names its own.
    m_settingMan->PrinterName.clear();
    ReloadPrintSettings();
    SelectCurrentProfile();
}

// Repeats the question until the name is usable or the user cancels, and returns false only on
// cancel. Name holds the suggestion on entry and the accepted name on return. Callers must have
// checked m_settingMan, which is used here without a test.
bool TFrame_FormulPrint::AskProfileName(const QString& Caption, const QString& Prompt, const QString& EmptyText, int EmptyIcon,
                                        QString& Name)
{
    for (;;) {
        if (!InputQuery(Caption, Prompt, Name, this))
            return false;
        if (Name.isEmpty()) {
            ShowMessageBox(EmptyText, kCaution, MB::OK | EmptyIcon);
            continue;
        }
        // with settings in INI files a name the code page lacks could not be stored at all
        if (!m_settingMan->NameStorable(Name)) {
            ShowMessageBox(QStringLiteral("Nazwa profilu zawiera znaki, których nie można zapisać."), kCaution,
                           MB::OK | MB::ICONINFORMATION);
            continue;
        }
        return true;
    }
}

void TFrame_FormulPrint::m_ProfileNewClick()
{
    if (!m_settingMan)
        return;
    QString name;
    if (!AskProfileName(QStringLiteral("Nowy profil ustawień wydruku"), QStringLiteral("Nazwa: "),
                        QStringLiteral("Musisz wprowadzić nazwę nowego profilu ustawień wydruku!"), MB::ICONERROR, name))
        return;
    NewProfile(name);
}

// Creates and stores a profile without asking anything, and returns whether the write succeeded.
// It checks the name itself, so it does not depend on AskProfileName having run.
bool TFrame_FormulPrint::NewProfile(const QString& Name)
{
    if (!m_settingMan || Name.isEmpty() || !m_settingMan->NameStorable(Name))
        return false;
    // the new profile starts from the settings shown (nothing is read for it first)
    m_settingMan->CreateProfile(Name);
    // Read back instead of reusing Name, so that the name the manager settled on is the one set
    // and written below.
    const QString unique = m_settingMan->ProfileName();
    FillProfileList();
    m_settingMan->SetProfileName(unique);
    const bool stored = StoreProfile();
    m_settingMan->LoadProfileList();
    FillProfileList();
    SelectCurrentProfile();
    return stored;
}

void TFrame_FormulPrint::m_ProfileNameChangeClick()
{
    if (!m_settingMan)
        return;
    // The current name is the starting text, so it can be edited instead of typed again.
    QString name = m_settingMan->ProfileName();
    if (!AskProfileName(QStringLiteral("Zmiana nazwy profilu ustawień wydruku."), QStringLiteral("Wprowadź nową nazwę."),
                        QStringLiteral("Nazwa nie może być pusta!"), MB::ICONINFORMATION, name))
        return;
    m_settingMan->SetProfileName(name);
    StoreProfile();
    // StoreProfile refills the list only when the name changes during its own write. Here it
    // changed beforehand, so the list has to be refilled explicitly.
    FillProfileList();
    SelectCurrentProfile();
}

void TFrame_FormulPrint::m_ProfileDeleteClick()
{
    if (!m_settingMan)
        return;
    if (m_settingMan->ProfileCount() == 0) {
        ShowMessageBox(QStringLiteral("Nie ma profili do usunięcia."), kCaution, MB::OK | MB::ICONINFORMATION);
        return;
    }
    // An empty name stands for no profile chosen, so there is nothing the question below could
    // name.
    if (m_settingMan->ProfileName().isEmpty()) {
        ShowMessageBox(QStringLiteral("Najpierw wybierz profil, który chcesz usunąć."), kCaution, MB::OK | MB::ICONINFORMATION);
        return;
    }
    // The second button, No, is the default, so pressing Enter by habit deletes nothing.
    if (ShowMessageBox(QStringLiteral("Czy usunąć profil \"%1\"?").arg(m_settingMan->ProfileName()), kCaution,
                       MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON2) == ID::YES)
        m_settingMan->DeleteProfile();
    ReloadPrintSettings();
    FillProfileList();
    SelectCurrentProfile();
}

// Copies another profile's settings into the current one by pointing the manager at the source for
// one load, then giving it back its own id, name and printer and storing.
void TFrame_FormulPrint::m_ProfileCopyClick()
{
    if (!m_settingMan)
        return;
    if (m_settingMan->ProfileCount() <= 1) {
        ShowMessageBox(QStringLiteral("Nie ma innych profili ustawień wydruku"), kCaution, MB::OK | MB::ICONINFORMATION);
        return;
    }
    QStringList names;
    QVector<int> lines;
    for (int i = 0; i < m_settingMan->ProfileCount(); ++i)
        if (m_settingMan->ProfileIdAt(i) != m_settingMan->ProfileId) {
            names << m_settingMan->ProfileNameAt(i);
            lines << i;
        }
    const int pick = SelectFromList(QStringLiteral("Wybór danych do skopiowania"), names);
    if (pick < 0 || pick >= lines.size())
        return;
    const QString id = m_settingMan->ProfileId;
    const QString name = m_settingMan->ProfileName();
    // The source is read under this profile's printer, not under the one the source may have been
    // saved with.
    const QString printer = m_settingMan->PrinterName.isEmpty() ? m_printerName : m_settingMan->PrinterName;
    m_settingMan->ProfileId = m_settingMan->ProfileIdAt(lines[pick]);
    m_settingMan->PrinterName = printer;
    const bool wasLoading = m_loading;
    m_loading = true;
    // If nothing could be loaded, the page choice is reset to an empty text.
    if (!m_settingMan->LoadProfile())
        FormulPrinterSheet1->SetPagesText(QString());
    m_loading = wasLoading;
    c_Pages->setEditText(FormulPrinterSheet1->GetPagesText());
    // Must be back before StoreProfile, which writes to whatever profile the manager points at;
    // otherwise the source would be overwritten.
    m_settingMan->ProfileId = id;
    m_settingMan->SetProfileName(name);
    m_settingMan->PrinterName = printer;
    // the driver's settings are not copied: the printer keeps its own
    SetOrientation(m_deviceMode && m_deviceMode->Device().pageLayout().orientation() == QPageLayout::Landscape ? 1 : m_orientation);
    RelayoutSheet();
    FormulPrinterSheet1->ApplyScale(true);
    ResetView();
    // Also replaces the device record that came with the source, since StoreProfile takes a new
    // one from this printer's device.
    StoreProfile();
}

void TFrame_FormulPrint::menu_ProfileResetClick()
{
    if (!m_settingMan)
        return;
    if (ShowMessageBox(QStringLiteral("Czy zastąpić Twoje ustawienia wydruku ustawieniami standardowymi?"), kCaution,
                       MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON2) != ID::YES)
        return;
    // Kept aside because the reload below may leave the manager with another id or name, while the
    // reset profile is to stay the same one.
    const QString name = m_settingMan->ProfileName();
    const QString id = m_settingMan->ProfileId;
    m_settingMan->DeleteProfileStorage();
    // Runs after the stored data is deleted, so the old settings are not simply read back.
    ReloadPrintSettings();
    m_settingMan->ProfileId = id;
    m_settingMan->SetProfileName(name);
    // Writes the profile again under its own id and name, now with the settings the reload left on
    // show.
    StoreProfile();
    // Makes the state after the reset the one later changes are measured against, so closing or
    // switching does not ask about it.
    m_settingMan->MarkSettingsSaved(false);
}
