#pragma once

#include "formmodel/fields/DefFields.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "formmodel/engine/PITUnitManager.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <vector>

class QObject;

// The side of the tax-form unit protocol that every unit shares. A unit registers its
// calculation and suggestion routines, its information and user-interface callbacks, its
// engine class and its named field hooks (RegisterPITUnit), answers the engine's questions
// (PITInfo codes) from static tables, and tells the screens which special editor or chooser a
// field needs (PITUI codes); the screens map those names to their frames and dialogs.

// Questions units answer as data of their form, which the program never asks.
namespace PITInfoData {
enum : quint8 {
    ShortSymbol = 2,     // "PIT37"
    ShortCaption = 3,    // "PIT-37(18)(za 2012)"
    FullCaption = 4,
    GroupSymbol = 8,     // "PITP", "USPW"
    OfficeKind = 9,      // "01. US - Urząd skarbowy"
    TaxYear = 10,
    CatalogPath = 13,    // "Podatek dochodowy - PIT\Deklaracje"
    FormVersion = 14,    // 180 for PIT-36 and PIT-37
    DisplaySymbol = 202, // "PIT-37"
};
}

// The special editors a unit answers to user-interface code 1 (by name; nothing means the
// window's own editor: the generic sub-field editor for a field with sub-fields, else the
// plain one).
namespace SpecialEditor {
inline const QString KosztySP = QStringLiteral("TFrame_KosztySPField");
inline const QString KosztyDzialOsob = QStringLiteral("TFrame_KosztyDzialOsobField");
inline const QString DochZagrAPIT36 = QStringLiteral("TFrame_DochZagrAPIT36");
inline const QString UlgaAbolicyjnaPIT36L = QStringLiteral("TFrame_UlgaAbolicyjnaPIT36L_2012");
inline const QString Rehabilitacyjne = QStringLiteral("TFrame_RehabilitacyjneField_2012");
inline const QString UlgaProrodzinna = QStringLiteral("TFrame_UlgaProrodzinna_2012");
inline const QString UlgaOdsetkowa = QStringLiteral("TFrame_UlgaOdsetkowaField");
}

// The answer to user-interface code 22 for a field whose selection the unit runs itself.
inline QVariant OwnSelectionAnswer()
{
    return QStringLiteral("ok");
}

// The choosers a unit runs for user-interface code 122. The window installs its dialogs; the
// default answers as a cancelled dialog.
class TTaxUnitChoosers {
public:
    virtual ~TTaxUnitChoosers() = default;
    // The organisation for the 1 % of tax ("Wybór OPP dla 1% podatku"), shown at Control; false
    // when the user chose none.
    virtual bool ChooseOPP(QObject* Control, QString& Name, QString& Krs);
};
TTaxUnitChoosers& TaxUnitChoosers();
// Returns the previous choosers so that a test can put them back.
std::unique_ptr<TTaxUnitChoosers> InstallTaxUnitChoosers(std::unique_ptr<TTaxUnitChoosers> Choosers);

// The information answers of a unit: what its form says (asked at registration or never) and
// the few questions about a document that every unit answers alike.
struct TTaxUnitInfo {
    QString Symbol;                      // codes 1 and 201
    QString ShortSymbol;                 // 2: "PIT36"
    QString ShortCaption;                // 3: "PIT-36(18)(za 2012)"; 4 adds the title of a return
    QString GroupSymbol;                 // 8; empty: not answered
    int FormVersion = 0;                 // 14
    std::vector<quint8> FlagCodes;       // answered with the number 1
    std::vector<int> Numbers;            // 51; empty: not answered
    int NumberCount = 0;                 // 52
    QString DisplaySymbol;               // 202; empty: not answered
    int YearPosition = 0;                // 10: the year part of this position
    std::vector<int> TaxOfficePositions; // 22: these choose from the tax-office table
    void (*RefreshContext)(TPITFormulCalc*) = nullptr; // 40
};
// First .. Last and then Extra, for code 51.
std::vector<int> NumberTable(int First, int Last, int Extra);
// Answers what Info covers; without an engine every question about the document is answered
// with nothing. False leaves Nr to the unit.
bool AnswerUnitInfo(const TTaxUnitInfo& Info, quint8 Nr, TPITFormulCalc* Engine, quint16 NrPola, QVariant& Answer);

// The positions whose special editor is Editor (user-interface code 1).
struct TSpecialEditorUse {
    QString Editor;
    std::vector<int> Positions;
};
// User-interface codes 1, 22 and 122 of a unit whose OPP is chosen at KrsPos and NamePos.
QVariant AnswerUnitUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, TFormulField* Field,
                      const std::vector<TSpecialEditorUse>& Editors, int KrsPos, int NamePos);

// The OPP hooks every unit registers, after its own ones.
TFieldHookTable WithOppHooks(TFieldHookTable Hooks = {});

// Info code 22 for a tax-office position: hands the engine the tax-office table.
QVariant AnswerTaxOfficeTable(TPITFormulCalc* E);
// User-interface code 122 for an OPP position: runs the chooser and, when the user picked an
// organisation, writes its KRS number and name into the two positions and recalculates.
QVariant RunOppChooser(QObject* FormWindow, TPITFormulCalc* PolaFormul, TFormulField* Field, int KrsPos,
                       int NamePos);

// The static tables of a unit's form. Units whose tab order depends on the document answer
// code 18 themselves.
struct TTaxUnitTables {
    std::vector<TRTabPodpol> SubFields;   // code 24
    std::vector<TFieldRange> CalcOrder;   // code 15
    std::vector<quint16> TabOrder;        // code 18; empty: the engine's default
};
// Hands the tables over for codes 24, 15 and 18 (always answering nothing, as the protocol
// wants); false for any other code, which the unit answers itself.
bool AnswerUnitTables(const TTaxUnitTables& Tables, quint8 Nr, TPITFormulCalc* PolaFormul);

// What a field hook asks of the engine that runs it: the document window (for message boxes)
// and the engine itself. Without Query both are nullptr.
struct THookContext {
    QObject* Window = nullptr;
    TPITFormulCalc* Engine = nullptr;
};
THookContext QueryHookContext(THookQueryProc Query, void* QueryArg, const THookQueryMethod& Method);

// Default parameters for several positions of one form at once.
void AddDefaultFieldParams(const QString& FormSymbol, std::initializer_list<int> Positions,
                           const std::vector<TParamRec>& Params);
