#pragma once

#include "declarations/ImportJorbel.h"

#include <QDialog>
#include <QFrame>
#include <QLineEdit>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

// A file-name edit with its choose button: F2 presses the button, Enter presses the
// dialog's "Importuj"; with SwallowTyping typed characters and Delete do nothing.
class TImportFileEdit : public QLineEdit {
public:
    explicit TImportFileEdit(QWidget* Parent = nullptr);
    std::function<void()> OnButton;
    std::function<void()> OnEnter;
    bool SwallowTyping = false;
    bool SwallowDelete = false;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
};

// "Import danych z poprzedniego roku": chooses the source, then reads it through the
// windowless importer it owns. Nothing is applied here; the main window applies what the
// importer gathered.
class TForm_Import2011 : public QDialog {
    Q_OBJECT  // the help manager knows the import dialogs by class

public:
    explicit TForm_Import2011(std::unique_ptr<TImport2011> Import = nullptr, QWidget* Parent = nullptr);
    ~TForm_Import2011() override;

    TImport2011& Import() { return *m_import; }
    // The modal run and the reading; false when cancelled or when the source could not be
    // read (the message was shown then).
    virtual bool Execute();
    void SetCurrentSituation(int Code);
    void SetNewFormul(bool On);

    // The first choice opens by itself when the dialog shows (off for pictures of it).
    bool AutoChoose = true;

    QLabel* Label1 = nullptr;
    TImportFileEdit* e_FileName = nullptr;
    QLabel *l_DaneZony = nullptr, *l_ZamienDane = nullptr, *l_ZDanychMal = nullptr;
    QCheckBox *c_DaneZony = nullptr, *c_ZamienDane = nullptr, *c_ZDanychMal = nullptr, *c_NewFormul = nullptr;
    // "Pomoc" opens the help page of the dialog's help context.
    QPushButton *b_Imp = nullptr, *b_Cancel = nullptr, *b_Help = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    // The edit's button.
    virtual void choose();
    // "Importuj": true when the dialog may close with OK.
    virtual bool checkImport();
    // The first choice on show; false when it was cancelled and the dialog closes.
    virtual bool chooseOnShow();
    bool readAndReport();
    void syncOptions();
    void message(const QString& Text, int Icon, QWidget* Focus);
    QWidget* m_body = nullptr;
    std::unique_ptr<TImport2011> m_import;
};

// A 2011 return of the accounting-office program.
class TForm_Import2011KZ : public TForm_Import2011 {
    Q_OBJECT

public:
    explicit TForm_Import2011KZ(QWidget* Parent = nullptr);
    TImport2011KZ& ImportKZ() { return static_cast<TImport2011KZ&>(Import()); }

protected:
    void choose() override;
    bool checkImport() override;
    bool chooseOnShow() override;
};

// "PIT-36/36L na podstawie Haldo lub Jorbel".
class TForm_ImportJORBEL : public TForm_Import2011 {
    Q_OBJECT

public:
    explicit TForm_ImportJORBEL(QWidget* Parent = nullptr, std::unique_ptr<TImportJorbel> Import = nullptr);
    TImportJorbel& ImportJorbel() { return static_cast<TImportJorbel&>(Import()); }
    bool Execute() override;
    virtual void UpdateSpouseControls();

    QLabel* l_FileName_mal = nullptr;
    TImportFileEdit* e_FileName_mal = nullptr;
    QCheckBox *c_CzyWspolne = nullptr, *c_CzyOsobne = nullptr, *c_CzySamotne = nullptr;
    // The notice that the import is a trial one: built hidden, "OK" hides it again.
    QFrame* p_Notice = nullptr;
    QPushButton* b_NoticeOK = nullptr;

protected:
    void choose() override;
    bool checkImport() override;
    bool chooseOnShow() override;
    void chooseFor(int Person);
    // The edit whose choice a check reported (1..4).
    virtual QWidget* editOf(int Field);
    bool m_archive = true;
};

// "PIT-36 / 36L na podstawie "Księgi dochodów"": the ledger's PIT-5 forms.
class TForm_ImportPIT5zKZ : public TForm_ImportJORBEL {
    Q_OBJECT

public:
    explicit TForm_ImportPIT5zKZ(QWidget* Parent = nullptr);
    TImportPIT5zKZ& ImportPIT5() { return static_cast<TImportPIT5zKZ&>(Import()); }
    void UpdateSpouseControls() override {}

    QLabel *Label4 = nullptr, *Label5 = nullptr;
    TImportFileEdit *e_FileNameListopad = nullptr, *e_FileNameListopad_mal = nullptr;

protected:
    bool chooseOnShow() override { return true; }
    QWidget* editOf(int Field) override;
    void chooseForm(int Index);
};

// The two-list picker of the accounting-office program: its taxpayers above and, below,
// what the selected one holds (employees or forms); each list has a search edit that
// filters it after a pause, and a click on a taxpayer reads its lower list after a pause.
class TKZTwoListPicker : public QDialog {
public:
    void SelectTaxpayer(int SourceIndex);
    void SelectTaxpayerFolder(const QString& Folder);
    void ApplyFilters();
    // Reads the lower list of the selected taxpayer.
    void LoadList2();

    QLineEdit *e_Szukaj = nullptr, *e_Szukaj2 = nullptr;
    QPushButton *b_OK2 = nullptr, *BitBtn4 = nullptr;
    QListWidget *ListBox = nullptr, *ListBox2 = nullptr;
    QTimer *Timer1 = nullptr, *Timer2 = nullptr, *Timer3 = nullptr;

protected:
    // With TaxpayerButtons the upper half has an OK and a close button of its own (the
    // person picker); without, the lower OK is the default button (the form picker).
    TKZTwoListPicker(const QString& Caption, bool TaxpayerButtons, bool FormLines, const QString& Label1,
                     const QString& Label2, const QString& Ok2Text, QWidget* Parent);
    // The lower list's lines of Taxpayer (none: nullptr), read afresh.
    virtual void readList2(const TKZTaxpayer* Taxpayer) = 0;
    // The lower list's line I: its text and what the search looks in.
    virtual int list2Count() const = 0;
    virtual QString list2Text(int I) const = 0;
    virtual QString list2SearchText(int I) const { return list2Text(I); }
    const TKZTaxpayer* selectedTaxpayer() const;
    // The upper half's own buttons, else nullptr.
    QPushButton *m_ok1 = nullptr, *m_close1 = nullptr;
    QList<TKZTaxpayer> m_taxpayers;
};

// The person picker: a taxpayer (and its data variant) or one of its employees.
class TForm_PodatList : public TKZTwoListPicker {
public:
    explicit TForm_PodatList(QWidget* Parent = nullptr);
    void LoadEmployees() { LoadList2(); }
    // After OK: the choice made.
    bool TakeChoice(TResultWyborPodatLubPrac& Choice);

    QPushButton *b_OK1 = nullptr, *BitBtn2 = nullptr;

protected:
    void readList2(const TKZTaxpayer* Taxpayer) override;
    int list2Count() const override { return int(m_employees.size()); }
    QString list2Text(int I) const override;

private:
    void okTaxpayer();
    void okEmployee();
    QStringList m_employees;
    QString m_variant;
    bool m_employee = false;
};
bool SelectKZPerson(TResultWyborPodatLubPrac& Choice, QWidget* Parent = nullptr);

// The form picker: a taxpayer, then one of its forms of the given kinds and year.
class TForm_PodatFormulList : public TKZTwoListPicker {
public:
    TForm_PodatFormulList(int Year, const QStringList& Kinds, QWidget* Parent = nullptr);
    void LoadForms() { LoadList2(); }
    bool TakeChoice(TResultWyborFormularzaKZ& Choice) const;

protected:
    void showEvent(QShowEvent* Event) override;
    void readList2(const TKZTaxpayer* Taxpayer) override;
    int list2Count() const override { return int(m_forms.size()); }
    QString list2Text(int I) const override { return m_forms[I].Caption; }
    QString list2SearchText(int I) const override;

private:
    void ok();
    int m_year;
    QStringList m_kinds;
    QList<TKZFormLine> m_forms;
};
bool SelectKZForm(TResultWyborFormularzaKZ& Choice, int Year, const QStringList& Kinds, QWidget* Parent = nullptr);

// The wizard's home-tab frame: the taxpayer's and the spouse's data from the
// accounting-office program, kept in KZIdentityLines.
class TFrame_KZDataSelect : public QFrame {
public:
    explicit TFrame_KZDataSelect(QWidget* Parent = nullptr);
    void b_dane1Click();
    void b_dane2Click();
    void b_Clear1Click();
    void b_Clear2Click();
    void ShowChoice(const TResultWyborPodatLubPrac& Choice, const QString& Prefix);

    QPushButton *b_dane1 = nullptr, *b_dane2 = nullptr, *b_Clear1 = nullptr, *b_Clear2 = nullptr;
    QLabel *l_p = nullptr, *l_m = nullptr;
};

class TForm_PITWindow;

// The four imports of the Import menu.
enum class TImportKind { LastYear, KZ2011, Jorbel, Ledger };
// The dialog of an import (owned by Parent).
TForm_Import2011* MakeImportDialog(TImportKind Kind, QWidget* Parent);
// Runs an import into the window's set: the dialog, then the documents (in this window
// when it is empty, else in a new one), the identity lines, the housing amounts into PIT/D
// and the report. A failure while applying puts the window's set back as it was. True
// when something was imported.
bool ImportIntoSet(TForm_PITWindow* Window, TImportKind Kind);
// Whether the accounting-office program is known, after asking the user to point to it.
bool EnsureKZProgram(QWidget* Parent);
