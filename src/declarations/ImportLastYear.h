#pragma once

#include "base/Currency.h"
#include "formmodel/document/FormulDocs.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The windowless half of the import dialogs: what one import gathers from its source
// (last year's declaration file here; the accounting-office program's returns and the
// bookkeeping exports in the descendants) before the main window applies it. Nothing here
// touches an open set: a reader fills its own state, and a failure (EQelError with a
// Polish message) leaves the caller nothing to apply.

// A housing-relief carry-over: the amount still to deduct and the second one of the return.
struct THousingAmounts {
    Currency First;
    Currency Second;
};

// The data options of the dialog (check boxes) and whether each can be chosen.
struct TImportOptions {
    bool DaneZony = false;    // imported taxpayer becomes the spouse
    bool ZamienDane = false;  // taxpayer and spouse swapped
    bool ZDanychMal = false;  // imported spouse becomes the taxpayer
    bool NewFormul = false;   // build the analogous set of 2012
    bool DaneZonyEnabled = true;
    bool ZamienDaneEnabled = true;
    bool ZDanychMalEnabled = true;
};

class TImport2011 {
public:
    TImport2011();
    virtual ~TImport2011();
    TImport2011(const TImport2011&) = delete;
    TImport2011& operator=(const TImport2011&) = delete;

    // Filing situation of the imported data, coded as field 1005 (1 alone ... 6 deceased
    // spouse); the situation of the set the import goes into (0: none).
    int SituationCode = 1;
    int CurrentSituation = 0;
    QString FolderName;
    QString FileName;
    // "1_key=value" (taxpayer) and "2_key=value" (spouse), in the order gathered.
    QStringList IdentityLines;
    // The new documents of 2012; null until the first one is made.
    std::unique_ptr<TSetDocs> Documents;
    THousingAmounts HousingPIT28, HousingPIT28Spouse, HousingPIT36, HousingPIT36Spouse, HousingPIT37,
        HousingPIT37Spouse;
    Currency HousingTotal;
    TImportOptions Options;

    // Gathers what one source document gives: Fields are its "number=value" lines.
    virtual void MapDocument(const QStringList& Fields, const QString& Symbol, const QString& Alias);
    // Reads the chosen source; false when there is none. Raises EQelError (Polish) on a
    // damaged source, a value that is no number, or a file of another tax year (the message
    // names the file's year and the one read here).
    virtual bool ReadSource();

    // Enables the data options for the set's situation Code (0 when the window holds none).
    void SetCurrentSituation(int Code);
    // Ticks or unticks "build a new analogous set" and enables the options again.
    void SetNewFormul(bool On);

    TDoc* AddDocument(const QString& Symbol, const QString& Alias, const QStringList& Parents);
    void AddIdentityLine(const QStringList& Fields, int FieldNumber, const QString& Key);
    void AddCarryOver(const QStringList& Fields, int FieldNumber, Currency& Amount);

    // The value of field FieldNumber among Fields, its first comma item without quotes.
    static QString GetSourceFieldValue(const QStringList& Fields, int FieldNumber);
    // Blanks removed, "," read as the decimal point. Where names the value in the message
    // ("pole 150 w pliku ...") of the EQelError raised for a text that is no number.
    static Currency ParseImportAmount(const QString& Text, const QString& Where = QString());
    static long double ParseImportNumber(const QString& Text, const QString& Where = QString());

protected:
    void resetAmounts();
    // "pole N" and the source for ParseImportAmount's message.
    QString fieldPlace(int FieldNumber) const;
    // The source named in messages; the file name by default.
    QString SourceName;

private:
    void mapSituation(const QStringList& Fields, const QString& Alias);
    void mapIdentity(const QStringList& Fields, const QString& Alias);
    void mapAttachmentKeys(const QStringList& Fields, const QString& Alias);
    void mapHousingCarryOver(const QStringList& Fields, const QString& Alias);
    void mapNewDocuments(const QString& Symbol, const QString& Alias);
};

// What the last-year import says of a file written for another tax year (Year) than the
// one it reads.
QString WrongYearMessage(const QString& FileName, int Year);

// The folder of the last file accepted by the last-year dialog in this run.
QString& LastImportFolder();

// Once at start-up, before the auto-complete dictionary is loaded: when this year's
// dictionary setting ("Dict"/"1") is empty, last year's (product key "TAVO2011NG") is copied.
void CopyLastYearDictionary();
