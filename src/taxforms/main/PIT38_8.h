#pragma once

#include "base/Currency.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "taxforms/TaxUnitProtocol.h"

#include <QString>
#include <QVariant>

#include <vector>

class QObject;
class TFormulField;

// PIT-38 (capital gains) and PIT-39 (sale of real estate) are built the same way: one
// person's return whose foreign amounts come from its own PIT/ZG attachments, a block of
// lump-sum taxes with a footnote on how their balance is rounded, the 1 % for an OPP and the
// same header. The two units share the rules below, each with the position numbers of its
// form; what only one form has stays in its own files.

// Amounts closer than this count as equal; "present" means above it.
inline constexpr Currency ZGTolerance = Currency::fromUnits(10);

// The positions by which the two forms differ.
struct TZGReturnLayout {
    QString Symbol;           // the taxpayer's alias, also the form symbol
    QString ShortName;        // "PIT-38": the start of the description
    QString ZGPattern;        // the taxpayer's PIT/ZG copies
    QString SpouseZGPattern;  // the spouse's
    int Footnote = 0;         // the number of the rounding footnote on the form
    int AttachCount = 0;      // the number of PIT/ZG attached
    int ForeignRevenue = 0;   // revenue taken from PIT/ZG
    int ForeignTax = 0;       // tax paid abroad taken from PIT/ZG
    // The sub-fields the PIT/ZG copies fill: Own takes Copy summed over the copies taking
    // part (Word names the amount in the transfer hint); Sign is how it counts in the foreign
    // income, 0 for the tax paid abroad.
    struct TForeignAmount {
        int Own = 0;
        int Copy = 0;
        QString Word;
        int Sign = 0;
    };
    std::vector<TForeignAmount> ForeignAmounts;
    // The credit for tax paid abroad, the tax it lowers and the whole income that tax is on.
    int Credit = 0, CreditTax = 0, WholeIncome = 0;
    std::vector<int> ForeignUsed;     // foreign amounts that need a PIT/ZG
    std::vector<int> ForeignTaxTexts; // without any of them the count of PIT/ZG is doubtful
    // The lump-sum block: LumpFirst .. LumpFirst + 3 with sub-fields 200 and 300 above, the
    // balance to pay at LumpFirst + 4 and the excess at LumpFirst + 5, and their footnote
    // marks 100 above those two.
    int LumpFirst = 0;
    int Remark = 0;           // the remarks, where the footnote is mentioned
    int Signature = 0;
    int OppKrs = 0, OppName = 0, OppPurpose = 0, OppCheckBox = 0, OppRequested = 0, OppTax = 0, OppOnePercent = 0;
    int OppContactTarget = 0;
    std::vector<int> Table19Positions; // info code 19 hands each its own range
};

// The engine of either form; the members describe the PIT/ZG attachments of the return.
class TZGReturnCalc : public TPITFormulCalc {
public:
    bool TaxpayerRole = true;
    bool SpouseRole = false;
    QString PitZGPattern;
    bool HasPitZG = false;
    int PitZGCount = 0;
    bool PitZGActive = false;
    // The balance (0) and the excess (1) of the lump-sum block were computed by the footnote.
    bool FootnoteAt[2] = {false, false};
};

// The PIT/ZG context of the set (only when the engine asks for the full analysis).
void RefreshZGReturnContext(TZGReturnCalc* E, const TZGReturnLayout& L);
// The links of the identification and the attributes of the lump-sum sub-fields; nothing
// once the links are made.
bool InitZGReturnLinks(TZGReturnCalc* E, const TZGReturnLayout& L);
// A * B / C to 1/10000 zł, halves to even; 0 for a zero C. EQelOverflow when it does not fit.
Currency MulDivAmount(Currency A, Currency B, Currency C);
// The foreign sub-fields taken from PIT/ZG and the credit for tax paid abroad; false when No
// is none of them.
bool ZGReturnForeignRules(TZGReturnCalc* E, const TZGReturnLayout& L, int No);
// The header rules shared by both forms (identifier, year, address, purpose, office, the PIT/ZG
// count); false when No is none of them.
bool ZGReturnHeaderRules(TZGReturnCalc* E, const TZGReturnLayout& L, int No);
// The lump-sum block, the OPP and contact positions; false when No is none of them.
bool ZGReturnLumpSumAndOppRules(TZGReturnCalc* E, const TZGReturnLayout& L, int No, int TriggerNo);
void ZGReturnSuggest(TZGReturnCalc* E, const TZGReturnLayout& L, int No, int TriggerNo);
// The positions ZGReturnSuggest acts on.
bool ZGReturnSuggests(const TZGReturnLayout& L, int No);
// The information answers both forms give alike; each adds what its form says.
TTaxUnitInfo ZGReturnInfoOf(const TZGReturnLayout& L);
// Answers Info, code 19 and the description (11); false leaves Nr to the unit.
bool AnswerZGReturnInfo(const TZGReturnLayout& L, const TTaxUnitInfo& Info, quint8 Nr, TZGReturnCalc* E,
                        quint16 NrPola, QVariant& Answer);
QVariant ZGReturnUI(const TZGReturnLayout& L, int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul,
                    TFormulField* Field);
// "PytanieOPP" for the fields of the organisation unless the featured one is exclusive.
QVariant OppQuestionHook();
TFieldHookTable ZGReturnHooks();

// ---- PIT-38 -----------------------------------------------------------------------------

// The return PIT-38 edition 8 for 2012: income from capital gains, taxed at the rate the user
// enters. The taxpayer's return has the alias "PIT38_8", the spouse's own one any other
// ("PIT38_8_M").
class TPolaFormulPIT38_8 : public TZGReturnCalc {
public:
    void InitFieldLinks() override;
    bool Footnote4At41() const { return FootnoteAt[0]; }
    bool Footnote4At42() const { return FootnoteAt[1]; }
};

const TZGReturnLayout& Pit38Layout();

void Pit38Calc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void Pit38Suggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
bool Pit38Suggests(quint16 NrPola);
QVariant Pit38Info(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);
QVariant Pit38UI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra, TFormulField* Field);
void RefreshPit38Context(TPITFormulCalc* PolaFormul);

// Registers the unit; called once at start-up.
void RegisterPIT38_8();
