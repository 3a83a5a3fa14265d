#pragma once

#include "declarations/KZData.h"

#include <array>
#include <functional>
#include <map>

class TIniFile;

// PIT-36 and PIT-36L of 2012 built from the monthly advance forms of the year: the export
// files of the bookkeeping program (TImportJorbel) or the accounting-office program's own
// PIT-5 forms turned into the same layout in memory (TImportPIT5zKZ).
class TImportJorbel : public TImport2011 {
public:
    TImportJorbel();
    ~TImportJorbel() override;

    // The program's data folder, ending with "/".
    QString DataFolder;
    // Export files found: full name and the text shown for it.
    struct TExportFile {
        QString FileName;
        QString Shown;
    };
    QList<TExportFile> ExportFiles;
    // The files chosen for the taxpayer and the spouse.
    QString TaxpayerFile, SpouseFile;
    bool CzyWspolne = false, CzyOsobne = false, CzySamotne = false;

    // Answers of the user: a pick from a list (index, -1 when cancelled) and a yes/no
    // question. Unset: the first item, and no.
    std::function<int(const QString& Caption, const QStringList& Items)> PickFromList;
    std::function<bool(const QString& Question)> AskYesNo;
    // Lines for the report window (HTML).
    QStringList Report;

    // Lists the export files of the JORBEL folder.
    void ListExportFiles();
    // The message that stops "Importuj", empty when the choice is complete; Field tells
    // which edit gets the focus (1 taxpayer, 2 spouse, 3 taxpayer November, 4 spouse November).
    virtual QString CheckChoice(int& Field) const;

    void MapDocument(const QStringList& Fields, const QString& Symbol, const QString& Alias) override;
    bool ReadSource() override;
    // The INI of the chosen file of the person (1 taxpayer, 2 spouse); null when none.
    virtual std::unique_ptr<TIniFile> OpenSourceIni(int Index);
    // Appends every chosen file to the archive and only then deletes them; raises
    // EQelError (Polish) with all files kept when the archive cannot be written.
    void ArchiveChosenFiles();

    // The new documents (null until made), index 0 the taxpayer, 1 the spouse.
    std::array<TDoc*, 2> Pit36{}, Pit36L{}, PitO{};
    TDoc* PitD = nullptr;
    std::array<std::map<int, TDoc*>, 2> PitB;

    // Word exchange of a report text written for the taxpayer into the spouse's.
    static QString SpouseWords(const QString& Text);

protected:
    struct TSums {
        Currency F31, F32, F34, F35, F37, F39, F40, F43, F46, F48, F50, F567, F568;
        QString Text36, Text38, Text49;
        Currency Business, Due, Paid;
        int Copy = 0, OwnRows = 0, PartRows = 0;
    };
    std::array<TSums, 2> m_sums;
    int m_person = 0;  // 0 or 1 while a person's forms are mapped
    bool m_deducted[2] = {false, false};

private:
    void readPerson(int Person);
    Currency amount(const QStringList& Fields, int N) const;
    void addSums(const QStringList& Fields, bool Pit5L);
    void businessRows(const QStringList& Fields, std::initializer_list<int> Firsts);
    void identity(const QStringList& Fields);
    void months(TIniFile& Ini, const QString& LastSymbol);
    void askPaid();
    void writeSums();
    void fieldsL(int Person);
    void deductionT(int Person, TDoc* Doc);
    void deductionJ();
    void advancesT(int Person, TDoc* Doc);
    void advancesJ();
    void pitD(int Person, bool ReportLine);
    TDoc* pitO(int Person);
    void report(int Person, const QString& Text);
};

// The PIT-5 forms of the accounting-office program's income ledger: each person's December
// and November choices give an in-memory export of one person.
class TImportPIT5zKZ : public TImportJorbel {
public:
    // December and November of the taxpayer, then of the spouse.
    std::array<std::unique_ptr<TResultWyborFormularzaKZ>, 4> Choices;

    QString CheckChoice(int& Field) const override;
    std::unique_ptr<TIniFile> OpenSourceIni(int Index) override;
    // The export INI of one person's two choices (no file is written).
    QStringList MakeSourceLines(int Index) const;
};
