#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QComboBox;
class TIniFile;
struct TIndexTaxpayers;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTimer;

// The saved-files chooser "Wybór zapisanych zeznań podatkowych": taxpayers of the folder's
// taxpayer index on the left, the chosen taxpayer's files on the right, each list with a
// search box that filters it half a second after the last keystroke. The index is rebuilt
// when it is missing or was never completed, and on "&Aktualizuj listę"; "Przerwij" of the
// progress box stops it while it searches the folder as well as while it reads the files. A
// rebuild that cannot be written (another user's index in a shared folder, a folder the user
// may not write) says why, and the chooser shows what it found, from memory, until another
// folder or year is chosen.

// The progress box of a rebuild; "Przerwij" sets its abort mark.
class TForm_TrwaSynchronizacja : public QDialog {
public:
    explicit TForm_TrwaSynchronizacja(QWidget* Parent);
    QLabel* Label1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    bool Abort = false;
};

class TForm_WyborFormularza : public QDialog {
public:
    explicit TForm_WyborFormularza(QWidget* Parent = nullptr);
    ~TForm_WyborFormularza() override;

    QLabel* l_Dir = nullptr;
    QLineEdit* e_Szukaj = nullptr;
    QLineEdit* e_Szukaj2 = nullptr;
    QListWidget* ListBox = nullptr;  // taxpayers
    QListWidget* ListBox2 = nullptr; // files of the chosen taxpayer
    QSplitter* Splitter1 = nullptr;
    QPushButton* b_OK2 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* b_Zmien = nullptr;
    QPushButton* Button2 = nullptr;
    QComboBox* c_Rok = nullptr;
    QLabel* l_Rok = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;

    void SetYear(int Year);
    void SetImportMode(bool Value);
    void LoadIndex();
    void FillTaxpayerList();
    void ShowFiles();
    void FillFileList();
    // Reads every file of the folder into its index, with the progress box; the chooser
    // takes no input meanwhile.
    void RebuildIndex(bool Clear);

    QString ChosenFile() const;
    QString ChosenTaxpayerKey() const;

    void b_OK2Click();
    void BitBtn1Click();
    void Button1Click();
    void b_ZmienClick();
    void Button2Click();
    void c_RokClick();

    QString Folder;
    int Year = 0;
    QString DataExt;
    QString IndexKey;
    bool ImportMode = false;
    QStringList TaxpayerLines;
    QStringList ShownTaxpayerLines;
    QStringList FileLines;
    QString PreselectedTaxpayer;
    bool AnyFile = false;
    int IndexVersion = 0;
    TForm_TrwaSynchronizacja* ProgressBox = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool progressStep(const QString& FileName);
    // Of the index held in memory, else of the index file.
    TIndexTaxpayers readTaxpayers() const;
    // Takes the chosen file out of the index (the file, and the one in memory) and deletes it.
    void removeFile(const QString& File);
    // Both chosen, else the message says which is missing.
    bool checkChosen(QString& Key, QString& File) const;
    void selectTaxpayer(const QString& Key);
    bool m_shown = false;
    // "Przerwij" stopped the last rebuild: the index is not rebuilt again on its own (only
    // "&Aktualizuj listę", another folder or another year rebuilds it)
    bool m_rebuildStopped = false;
    // The last rebuild of the folder and year, when it could not be written: shown in place of
    // the index file, and not made again on its own
    std::shared_ptr<TIniFile> m_unwritten;
};

// The save-name dialog "Zapisz formularze".
class TForm_ZapisFormularza : public QDialog {
public:
    explicit TForm_ZapisFormularza(QWidget* Parent = nullptr);
    QLabel* l_Dir = nullptr;
    QLineEdit* e_Nazwa = nullptr;
    QRadioButton* c_NewFile = nullptr;
    QRadioButton* c_RenameFile = nullptr;
    QPushButton* b_OK2 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* b_Zmien = nullptr;

    void b_OK2Click();
    void b_ZmienClick();
};

// Runs the chooser for Year (0 = 2012); ImportMode starts in the import folder. The file
// chosen, or empty. ChooseSavedFileAnyFile says whether the user asked for any file instead.
QString ChooseSavedFile(QWidget* Owner, int Year, bool ImportMode);
bool ChooseSavedFileAnyFile();
// Forgets the taxpayer the chooser remembers for the program run (tests, shut-down).
void ResetSavedFileChooser();

// Asks the name of a set's file ("" on Cancel); Rename says whether the old file goes.
QString AskSaveName(const QString& Proposal, bool& Rename, QWidget* Owner = nullptr);

// The title of the folder choice of both dialogs.
inline constexpr char SavedFilesFolderTitle[] = "Wybór foldera z plikami danych formularzy";
