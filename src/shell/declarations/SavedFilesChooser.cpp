/*
 * Lets the user pick one saved tax form file, first the taxpayer and then one of that taxpayer's
 * files, and in a second dialog asks for the name to save forms under. ChooseSavedFile sets folder
 * mode and year before the chooser is shown, because the first show event reads the index of that
 * folder and year. Index lines are kept in ShownTaxpayerLines and FileLines, and list rows carry
 * only positions in them, so a line list and its widget must be refilled together. When a rebuilt
 * index could not be written, it is held in m_unwritten and read instead of the disk until the
 * folder or year changes or another rebuild replaces it.
 */
#include "shell/declarations/SavedFilesChooser.h"

#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/Folders.h"
#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/FormPlacement.h"
#include "base/gui/SelectFolder.h"
#include "base/gui/WindowRoutines.h"
#include "declarations/TaxpayerIndex.h"
#include "sets/FormulUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kWarning = QStringLiteral("Uwaga!");
const QString kUserFolders = QStringLiteral("UserFolders");

// Kept for the program run: the taxpayer chosen last and whether "any file" was asked.
QString g_lastTaxpayer;
bool g_anyFile = false;

// One counter for the whole run, so that the box refreshes on every tenth file.
int g_progressCounter = 0;

QString keyOfLine(const QString& Line)
{
    return GetIniLineName(Line);
}

// Stacks a caption, its search field and a list into one pane. The buddy link makes the caption's
// mnemonic move focus to the field, and the stretch of 1 gives spare height to the list. The pane
// starts without a parent; the splitter it is added to takes ownership, and the layout reparents
// Buddy and Below to the pane.
QWidget* labelled(const QString& Text, QWidget* Buddy, QWidget* Below)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(Text);
    label->setBuddy(Buddy);
    layout->addWidget(label);
    layout->addWidget(Buddy);
    layout->addWidget(Below, 1);
    return box;
}

} // namespace

TForm_TrwaSynchronizacja::TForm_TrwaSynchronizacja(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Trwa aktualizacja list wyboru formularzy"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setMinimumWidth(420);
    // File names are shown as they are; without this, a name that looks like markup could be
    // rendered as rich text.
    Label1->setTextFormat(Qt::PlainText);
    BitBtn1 = new QPushButton(QStringLiteral("Przerwij"), this);
    layout->addWidget(Label1);
    layout->addWidget(BitBtn1, 0, Qt::AlignCenter);
    // The button only raises a flag. progressStep returns it to the running scan, and RebuildIndex
    // destroys the box afterwards.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Abort = true; });
}

TForm_WyborFormularza::TForm_WyborFormularza(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("Form_WyborFormularza"));
    setSizeGripEnabled(true);
    resize(640, 420);

    l_Dir = new QLabel(this);
    l_Dir->setTextFormat(Qt::PlainText);
    e_Szukaj = new QLineEdit(this);
    e_Szukaj2 = new QLineEdit(this);
    ListBox = new QListWidget(this);
    ListBox->setSortingEnabled(true);
    ListBox2 = new QListWidget(this);
    // Both list widgets already exist here, which eventFilter relies on once the filter is
    // installed.
    for (QLineEdit* e : {e_Szukaj, e_Szukaj2}) {
        e->setClearButtonEnabled(true);
        e->installEventFilter(this);
    }

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->addWidget(labelled(QStringLiteral("&Podatnik (szukaj):"), e_Szukaj, ListBox));
    Splitter1->addWidget(labelled(QStringLiteral("&Formularze (szukaj):"), e_Szukaj2, ListBox2));
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 1);

    c_Rok = new QComboBox(this);
    c_Rok->addItems({QStringLiteral("2012"), QStringLiteral("2011")});
    // With no entry current, the SetYear call at the end of the constructor picks the matching
    // one.
    c_Rok->setCurrentIndex(-1);
    l_Rok = new QLabel(QStringLiteral("Rok:"), this);
    c_Rok->hide();
    l_Rok->hide();

    b_OK2 = new QPushButton(QStringLiteral("OK"), this);
    b_OK2->setDefault(true);
    BitBtn4 = new QPushButton(QStringLiteral("Zamknij"), this);
    BitBtn1 = new QPushButton(QStringLiteral("&Usuń"), this);
    Button1 = new QPushButton(QStringLiteral("&Aktualizuj listę"), this);
    b_Zmien = new QPushButton(QStringLiteral("Zmień &folder"), this);
    Button2 = new QPushButton(QStringLiteral("&Dowolny plik"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Folder:"), this));
    top->addWidget(l_Dir, 1);
    top->addWidget(l_Rok);
    top->addWidget(c_Rok);
    top->addWidget(b_Zmien);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    buttons->addWidget(b_OK2);
    buttons->addWidget(BitBtn4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Splitter1, 1);
    layout->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer2 = new QTimer(this);
    Timer3 = new QTimer(this);
    // Single-shot timers act as a delay: each new start restarts the wait. Typing refilters a list
    // half a second after the last change, not at every letter.
    for (QTimer* t : {Timer1, Timer2, Timer3}) {
        t->setSingleShot(true);
        t->setInterval(500);
    }
    Timer3->setInterval(250);

    connect(e_Szukaj, &QLineEdit::textChanged, Timer1, qOverload<>(&QTimer::start));
    connect(e_Szukaj2, &QLineEdit::textChanged, Timer2, qOverload<>(&QTimer::start));
    connect(Timer1, &QTimer::timeout, this, [this] { FillTaxpayerList(); });
    connect(Timer2, &QTimer::timeout, this, [this] { FillFileList(); });
    connect(Timer3, &QTimer::timeout, this, [this] { ShowFiles(); });
    // A click on the row that is already current changes no row, so itemClicked is handled as well
    // as currentRowChanged. When one click raises both, the second start restarts Timer3 and the
    // files are read once.
    connect(ListBox, &QListWidget::itemClicked, this, [this] {
        ListBox2->clear();
        Timer3->start();
    });
    connect(ListBox, &QListWidget::currentRowChanged, this, [this] {
        // The old files go at once, before the delayed read, so OK cannot accept a file of the
        // previous taxpayer in the meantime.
        ListBox2->clear();
        Timer3->start();
    });
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, [this] { b_OK2->click(); });
    connect(b_OK2, &QPushButton::clicked, this, [this] { b_OK2Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(b_Zmien, &QPushButton::clicked, this, [this] { b_ZmienClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(c_Rok, qOverload<int>(&QComboBox::activated), this, [this] { c_RokClick(); });

    // the window's place and size under "OpenForm\" of the settings key
    auto* placement = new TFormPlacement(this);
    placement->SetUseRegistry(true);
    placement->SetIniFileName(ApliParams()->GetRegistryKey());
    placement->SetIniSection(QStringLiteral("OpenForm\\"));
    placement->Loaded();

    Folder = ReadDocumentsDir(false);
    l_Dir->setText(Folder);
    // Sets Year, DataExt and IndexKey together, so the object is usable even if the caller sets no
    // year.
    SetYear(2012);
}

TForm_WyborFormularza::~TForm_WyborFormularza() = default;

// Year, DataExt and IndexKey must change together, as reading uses IndexKey while rebuilding uses
// Year. It does not reload the lists; a caller with the dialog already open follows it with
// LoadIndex and ShowFiles.
void TForm_WyborFormularza::SetYear(int Value)
{
    Year = Value;
    DataExt = DataExtOfYear(Value).mid(1);
    IndexKey = IndexKeyOfYear(Value);
    // Only an unset box is adjusted, so a later call leaves the shown entry as it is.
    if (c_Rok->currentIndex() < 0)
        c_Rok->setCurrentIndex(c_Rok->findText(QString::number(Value)));
}

// Switches between the documents folder and the import folder. Like SetYear it only changes the
// state, so it belongs before the dialog is shown. If no import folder is stored, Folder keeps its
// present value.
void TForm_WyborFormularza::SetImportMode(bool Value)
{
    if (Value == ImportMode)
        return;
    ImportMode = Value;
    if (Value) {
        const QString dir = ApliParams()->GetSectionValue(kUserFolders, QStringLiteral("ImportPopDir")).toString().trimmed();
        if (!dir.isEmpty())
            Folder = NormalizeDirName(dir);
    } else {
        Folder = ReadDocumentsDir(false);
    }
    l_Dir->setText(Folder);
}

// The index in memory wins over the one on disk, because it exists only when the last rebuild gave
// back a result that was not written.
TIndexTaxpayers TForm_WyborFormularza::readTaxpayers() const
{
    return m_unwritten ? IndexTaxpayersOf(*m_unwritten) : ReadIndexTaxpayers(Folder, IndexKey);
}

// Reads the taxpayers and, if there are none, scans the folder once and reads again. A scan the
// user stopped is not started anew from here; m_rebuildStopped holds it back until the folder or
// year changes or a later rebuild runs to its end.
void TForm_WyborFormularza::LoadIndex()
{
    TIndexTaxpayers index = readTaxpayers();
    IndexVersion = index.Version;
    TaxpayerLines = index.Lines;
    // (one held in memory is what the folder holds now)
    if (TaxpayerLines.isEmpty() && !m_rebuildStopped && !m_unwritten) {
        RebuildIndex(false);
        TaxpayerLines = readTaxpayers().Lines;
    }
    ShownTaxpayerLines = TaxpayerLines;
    FillTaxpayerList();
}

void TForm_WyborFormularza::FillTaxpayerList()
{
    const QString search = UpperCasePL(e_Szukaj->text());
    // Clearing and refilling would otherwise raise currentRowChanged, which empties the file list
    // and starts Timer3.
    const QSignalBlocker block(ListBox);
    ListBox->clear();
    // Sorting is off while rows are added, so the list is sorted once at the end and not at every
    // insertion.
    ListBox->setSortingEnabled(false);
    for (qsizetype i = 0; i < ShownTaxpayerLines.size(); ++i) {
        const QString& line = ShownTaxpayerLines[i];
        if (!IndexLineMatches(line, search))
            continue;
        auto* item = new QListWidgetItem(IndexLineDisplay(line));
        item->setData(Qt::UserRole, int(i));
        ListBox->addItem(item);
    }
    ListBox->setSortingEnabled(true);
    ListBox->sortItems();
    // No taxpayer is current after a refill. Code that wants to keep the choice saves the key
    // first and calls selectTaxpayer afterwards.
    ListBox->setCurrentRow(-1);
}

void TForm_WyborFormularza::ShowFiles()
{
    const QString key = ChosenTaxpayerKey();
    FileLines = m_unwritten ? IndexFilesOf(*m_unwritten, key) : ReadIndexFiles(Folder, IndexKey, key);
    FillFileList();
}

// Filters FileLines without reading the index again, so Timer2 can call it for each search. Rows
// stay in index order, as this list is not sorted.
void TForm_WyborFormularza::FillFileList()
{
    const QString search = UpperCasePL(e_Szukaj2->text());
    ListBox2->clear();
    for (qsizetype i = 0; i < FileLines.size(); ++i) {
        const QString& line = FileLines[i];
        if (!IndexLineMatches(line, search))
            continue;
        auto* item = new QListWidgetItem(IndexLineDisplay(line));
        item->setData(Qt::UserRole, int(i));
        item->setToolTip(IndexShownText(keyOfLine(line)));
        ListBox2->addItem(item);
    }
    // A single remaining file is chosen at once, so OK works without a click on it.
    if (ListBox2->count() == 1)
        ListBox2->setCurrentRow(0);
}

// Called for each file name during a rebuild; the result tells the scan whether to stop. The
// counter runs on between rebuilds, so the box is refreshed at counts 1, 11, 21 and so on: a scan
// that starts at count 14 first shows it at 21, and a short one may never show it.
bool TForm_WyborFormularza::progressStep(const QString& FileName)
{
    ++g_progressCounter;
    if (g_progressCounter % 10 != 1)
        return false;
    if (!ProgressBox)
        return false;
    if (!ProgressBox->isVisible())
        ShowInFront(ProgressBox, this);
    ProgressBox->Label1->setText(FileName);
    // The scan runs in the GUI thread, so a press of the stop button is delivered here and the
    // flag is read straight after.
    QApplication::processEvents();
    return ProgressBox->Abort;
}

// Runs the global RebuildIndex for the current folder and year and keeps its outcome in
// m_rebuildStopped and m_unwritten. It does not refill the lists; callers read the index again
// themselves.
void TForm_WyborFormularza::RebuildIndex(bool Clear)
{
    // Only the progress box takes input while the files are read.
    // The box is a window of its own (kept above the chooser), so that disabling the
    // chooser leaves "Przerwij" working.
    setEnabled(false);
    auto box = std::make_unique<TForm_TrwaSynchronizacja>(nullptr);
    SetFormOwner(box.get(), this);
    ProgressBox = box.get();
    const TIndexRebuild result =
        ::RebuildIndex(Folder, Year, Clear, [this](const QString& FileName) { return progressStep(FileName); });
    m_rebuildStopped = result.Stopped;
    m_unwritten = result.Unwritten;
    // The pointer is cleared before the box is destroyed, so progressStep can never reach a dead
    // window.
    ProgressBox = nullptr;
    box.reset();
    setEnabled(true);
    // The message waits until the chooser is enabled and the progress box is gone.
    if (!result.Failure.isEmpty())
        ShowMessageBox(QStringLiteral("Nie można zapisać listy podatników w pliku \"%1\": %2.\n"
                                      "Pokazane są zeznania znalezione teraz w folderze; przy następnym otwarciu "
                                      "folder zostanie przeszukany ponownie.")
                           .arg(IndexFileName(Folder, IndexKey), result.Failure),
                       kWarning, MB::OK | MB::ICONWARNING);
}

// The entry is taken out of the memory copy too, because the lists are read from that copy as long
// as it is held.
void TForm_WyborFormularza::removeFile(const QString& File)
{
    RemoveFileFromIndex(Folder, File, Year);
    if (m_unwritten)
        TakeFileOutOfIndex(*m_unwritten, Folder, File);
}

// Gives an empty string when no row is current. An out-of-range position is harmless as well,
// since value() then yields an empty line.
QString TForm_WyborFormularza::ChosenTaxpayerKey() const
{
    const QListWidgetItem* item = ListBox->currentItem();
    if (!item || !ListBox->currentIndex().isValid())
        return QString();
    return keyOfLine(ShownTaxpayerLines.value(item->data(Qt::UserRole).toInt()));
}

QString TForm_WyborFormularza::ChosenFile() const
{
    const QListWidgetItem* item = ListBox2->currentItem();
    if (!item || !ListBox2->currentIndex().isValid())
        return QString();
    const QString path = IndexShownText(keyOfLine(FileLines.value(item->data(Qt::UserRole).toInt())));
    // Folder and the stored path are joined with no separator added, so one of them has to bring
    // it; cleanPath folds a doubled one.
    return QDir::cleanPath(Folder + path);
}

// Does nothing when the key is not among the rows shown, for example when the search text hides
// it.
void TForm_WyborFormularza::selectTaxpayer(const QString& Key)
{
    for (int i = 0; i < ListBox->count(); ++i)
        if (keyOfLine(ShownTaxpayerLines.value(ListBox->item(i)->data(Qt::UserRole).toInt())) == Key) {
            ListBox->setCurrentRow(i);
            // The row change has only cleared the files and started Timer3; the direct call fills
            // them without the wait.
            ShowFiles();
            return;
        }
}

void TForm_WyborFormularza::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (m_shown)
        return;
    // Set before loading, because the scan handles events and another show event must not start a
    // second load.
    m_shown = true;
    LoadIndex();
    // An index without a positive version is rebuilt right away, unless a scan was stopped or its
    // result is held in memory.
    if (IndexVersion <= 0 && !m_rebuildStopped && !m_unwritten) {
        TWaitCursor wait;
        Button1Click();
    }
    // The remembered taxpayer may come from another folder or year, so it is selected only if this
    // index has it.
    if (!PreselectedTaxpayer.isEmpty())
        for (const QString& line : TaxpayerLines)
            if (keyOfLine(line) == PreselectedTaxpayer) {
                selectTaxpayer(PreselectedTaxpayer);
                break;
            }
}

// Lets the user walk a list while the cursor stays in its search field. A key the list has taken
// is swallowed here; everything else goes on to the dialog.
bool TForm_WyborFormularza::eventFilter(QObject* Watched, QEvent* Event)
{
    if ((Watched == e_Szukaj && ForwardListWalkKey(Event, ListBox))
        || (Watched == e_Szukaj2 && ForwardListWalkKey(Event, ListBox2)))
        return true;
    return QDialog::eventFilter(Watched, Event);
}

// Fills both outputs even on failure and reports only the first thing missing, the taxpayer before
// the file.
bool TForm_WyborFormularza::checkChosen(QString& Key, QString& File) const
{
    Key = ChosenTaxpayerKey();
    File = ChosenFile();
    const QString missing = Key.isEmpty()    ? QStringLiteral("Nie wybrano podatnika.")
                            : File.isEmpty() ? QStringLiteral("Nie wybrano formularza.")
                                             : QString();
    if (missing.isEmpty())
        return true;
    ShowMessageBox(missing, kWarning, MB::OK | MB::ICONERROR);
    return false;
}

void TForm_WyborFormularza::b_OK2Click()
{
    QString key, file;
    if (!checkChosen(key, file))
        return;
    // The index can outlive the files it lists. A vanished file is dropped from the index and the
    // dialog stays open for another choice.
    if (!QFileInfo(file).isFile()) {
        ShowMessageBox(QStringLiteral("Wybranego pliku nie ma już na dysku w zapamiętanej lokalizacji!"), kWarning,
                       MB::OK | MB::ICONERROR);
        removeFile(file);
        return;
    }
    accept();
}

void TForm_WyborFormularza::BitBtn1Click()
{
    QString key, file;
    if (!checkChosen(key, file))
        return;
    if (ShowMessageBox(QStringLiteral("Czy usunąć plik: \"%1\"?").arg(file), kWarning, MB::YESNO | MB::ICONQUESTION)
        != ID::YES)
        return;
    removeFile(file);
    LoadIndex();
    ShowFiles();
    // LoadIndex has cleared the current row, so the key saved at the start brings the taxpayer
    // back. If that was the taxpayer's last file and the key is gone, nothing is selected.
    selectTaxpayer(key);
}

void TForm_WyborFormularza::Button1Click()
{
    const QString key = ChosenTaxpayerKey();
    RebuildIndex(true);
    LoadIndex();
    // Read again because LoadIndex takes the version before any scan of its own, which could leave
    // an outdated value.
    IndexVersion = readTaxpayers().Version;
    ShowFiles();
    if (!key.isEmpty())
        selectTaxpayer(key);
}

// Cancelling the folder dialog changes nothing. Otherwise the choice is stored under the setting
// that matches the mode, the same one SetImportMode reads for import.
void TForm_WyborFormularza::b_ZmienClick()
{
    QString dir = Folder;
    if (!SelectFolderDialog(this, QString::fromUtf8(SavedFilesFolderTitle), dir))
        return;
    ApliParams()->SetSectionValue(kUserFolders, ImportMode ? QStringLiteral("ImportPopDir") : QStringLiteral("DocumentsDir_def"),
                                  dir);
    Folder = NormalizeDirName(dir);
    l_Dir->setText(Folder);
    // Rows of the old folder are removed first, since LoadIndex may start a long scan.
    ListBox->clear();
    ListBox2->clear();
    // A stopped scan and an unwritten index belong to the old folder; kept, they would block the
    // new scan or show the old taxpayers.
    m_rebuildStopped = false;
    m_unwritten.reset();
    LoadIndex();
    ShowFiles();
}

void TForm_WyborFormularza::Button2Click()
{
    AnyFile = true;
    accept();
}

// Choosing the same year again also raises activated, and the comparison spares a reload then.
// Text that is not a number counts as 2012.
void TForm_WyborFormularza::c_RokClick()
{
    bool ok = false;
    int chosen = c_Rok->currentText().toInt(&ok);
    if (!ok)
        chosen = 2012;
    if (chosen == Year)
        return;
    SetYear(chosen);
    m_rebuildStopped = false;
    // The memory index was built for the previous year and would hide the one on disk.
    m_unwritten.reset();
    LoadIndex();
    ShowFiles();
}

// Returns the chosen path, or an empty string on cancel. Accepting through the any-file button can
// also return an empty string, so the caller needs ChooseSavedFileAnyFile to tell the two apart.
// Year 0 means no fixed year and starts with 2012.
QString ChooseSavedFile(QWidget* Owner, int Year, bool ImportMode)
{
    // Reset before the dialog runs, so a cancelled call does not leave the answer of an earlier
    // one.
    g_anyFile = false;
    TForm_WyborFormularza chooser(Owner ? Owner->window() : nullptr);
    chooser.SetImportMode(ImportMode);
    if (Year == 0) {
        chooser.SetYear(2012);
    } else {
        chooser.SetYear(Year);
        chooser.c_Rok->hide();
        chooser.l_Rok->hide();
    }
    chooser.setWindowTitle(chooser.Year == 2012
                               ? QStringLiteral("Wybór zapisanych zeznań podatkowych")
                               : QStringLiteral("Wybór zapisanych zeznań za rok: %1").arg(chooser.Year));
    chooser.PreselectedTaxpayer = g_lastTaxpayer;
    if (RunDialog(chooser) != QDialog::Accepted)
        return QString();
    // Reached only on acceptance; cancelling keeps the taxpayer remembered from before. Accepting
    // any file with no row current stores an empty key, and the next run then preselects nothing.
    g_lastTaxpayer = chooser.ChosenTaxpayerKey();
    g_anyFile = chooser.AnyFile;
    return chooser.ChosenFile();
}

bool ChooseSavedFileAnyFile()
{
    return g_anyFile;
}

void ResetSavedFileChooser()
{
    g_lastTaxpayer.clear();
    g_anyFile = false;
}

TForm_ZapisFormularza::TForm_ZapisFormularza(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Zapisz formularze"));
    l_Dir = new QLabel(this);
    l_Dir->setObjectName(QStringLiteral("l_Dir"));
    l_Dir->setTextFormat(Qt::PlainText);
    e_Nazwa = new QLineEdit(this);
    e_Nazwa->setToolTip(QStringLiteral("Nazwa pliku formularzy (bez rozszerzenia!)"));
    e_Nazwa->setMinimumWidth(380);
    auto* label = new QLabel(QStringLiteral("N&azwa pliku:"), this);
    label->setBuddy(e_Nazwa);
    c_NewFile = new QRadioButton(QStringLiteral("Jako &nowy plik"), this);
    // Radio buttons with the same parent exclude each other, so checking one clears the other and
    // AskSaveName needs to ask only c_RenameFile.
    c_NewFile->setChecked(true);
    c_RenameFile = new QRadioButton(QStringLiteral("Zmień nazwę &pliku"), this);
    b_OK2 = new QPushButton(QStringLiteral("Zapisz"), this);
    b_OK2->setDefault(true);
    BitBtn4 = new QPushButton(QStringLiteral("Anuluj"), this);
    b_Zmien = new QPushButton(QStringLiteral("Zmień &folder"), this);

    auto* folder = new QHBoxLayout;
    folder->addWidget(new QLabel(QStringLiteral("Folder:"), this));
    folder->addWidget(l_Dir, 1);
    folder->addWidget(b_Zmien);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(b_OK2);
    buttons->addWidget(BitBtn4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(folder);
    layout->addWidget(label);
    layout->addWidget(e_Nazwa);
    layout->addWidget(c_NewFile);
    layout->addWidget(c_RenameFile);
    layout->addLayout(buttons);

    connect(b_OK2, &QPushButton::clicked, this, [this] { b_OK2Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(b_Zmien, &QPushButton::clicked, this, [this] { b_ZmienClick(); });
    l_Dir->setText(ReadDocumentsDir(false));
}

void TForm_ZapisFormularza::b_OK2Click()
{
    // A name made only of spaces is refused and the dialog stays open. The trimmed text serves
    // this test alone; AskSaveName returns the name as typed.
    if (e_Nazwa->text().trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("Nie wpisano nazwy dla formularzy"), QStringLiteral("UWAGA !"),
                       MB::OK | MB::ICONINFORMATION);
        return;
    }
    accept();
}

void TForm_ZapisFormularza::b_ZmienClick()
{
    QString dir = ReadDocumentsDir(false);
    if (!SelectFolderDialog(this, QString::fromUtf8(SavedFilesFolderTitle), dir))
        return;
    // The folder is stored at once and stays changed even if the dialog is cancelled later.
    // AskSaveName does not return it, so it reaches the caller only through this setting.
    ApliParams()->SetSectionValue(kUserFolders, QStringLiteral("DocumentsDir_def"), dir);
    l_Dir->setText(ReadDocumentsDir(false));
}

// An empty result means cancel, as b_OK2Click lets no blank name through. Rename is set to false
// first, so it has a defined value on that path too.
QString AskSaveName(const QString& Proposal, bool& Rename, QWidget* Owner)
{
    Rename = false;
    QWidget* parent = Owner ? Owner->window() : QApplication::activeWindow();
    TForm_ZapisFormularza dialog(parent);
    dialog.e_Nazwa->setText(Proposal);
    if (RunDialog(dialog) != QDialog::Accepted)
        return QString();
    Rename = dialog.c_RenameFile->isChecked();
    return dialog.e_Nazwa->text();
}
