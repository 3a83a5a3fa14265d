#pragma once

#include "base/Currency.h"
#include "formmodel/engine/PITFormulCalc.h"

#include <QString>
#include <QVariant>

#include <array>

class QObject;
class TFormulField;

// The tax-form unit of PIT-36 edition 18, the return for tax year 2012 of those who also have
// a business or other income taxed by the scale. The taxpayer's return carries the alias
// "PIT36_18", the spouse's own return "PIT36_18_M"; one document holds a taxpayer and a spouse
// column.
//
// The engine makes one TPolaFormulPIT36_18 per open PIT-36 document. RefreshPit36Context
// fills the members once per round: which returns and attachments the set holds, which of
// them take part, and for which of the two people this return is computed.
class TPolaFormulPIT36_18 : public TPITFormulCalc {
public:
    void InitFieldLinks() override;

    // ---- role -----------------------------------------------------------------------------
    bool TaxpayerRole = true;
    bool SpouseRole = false;
    bool IsTaxpayerReturn = true;

    // ---- main returns of the set ----------------------------------------------------------
    QString MainAlias = QStringLiteral("PIT36_18");
    QString SpouseMainAlias;
    QString Pit28Alias, SpousePit28Alias;
    bool HasPit36 = false, HasSpousePit36 = false, HasPit37 = false, HasSpousePit37 = false;
    bool HasPit28 = false, HasSpousePit28 = false;
    bool Pit36Active = false, SpousePit36Active = false, Pit37Active = false, SpousePit37Active = false;
    bool Pit28Active = false, SpousePit28Active = false;
    // As they were before the roles were swapped.
    bool SpouseFilesPit36 = false, SpouseFilesPit37 = false;
    bool Pit36LActive = false, SpousePit36LActive = false;
    QString Pit36LAlias;
    QString Pit38Alias;

    // ---- PIT/D and PIT-2K -----------------------------------------------------------------
    bool HasPitD = false, PitDActive = false;
    bool PitDPActive = false, PitDMActive = false;
    QString PitDAlias = QStringLiteral("PITD");
    bool HasPit2K = false, Pit2KActive = false;
    QString Pit2KAlias = QStringLiteral("PIT2K");

    // ---- attachments by column ------------------------------------------------------------
    QString PitOPattern;
    bool HasPitO = false, PitOActive = false;
    int PitOCount = 0;

    QString PitZGPattern, SpousePitZGPattern;
    int PitZGCount = 0, SpousePitZGCount = 0;
    int PitZGCountCopy = 0, SpousePitZGCountCopy = 0;
    bool HasPitZG = false, HasSpousePitZG = false;
    bool PitZGActive = false, SpousePitZGActive = false;

    QString PitBAlias, SpousePitBAlias;
    int PitBCount = 0, SpousePitBCount = 0;
    bool HasPitB = false, HasSpousePitB = false;
    bool PitBActive = false, SpousePitBActive = false;

    QString PitZAlias, SpousePitZAlias;
    bool HasPitZ = false, PitZActive = false, HasSpousePitZ = false, SpousePitZActive = false;

    QString PitMPattern, SpousePitMPattern;
    bool HasPitM = false, HasSpousePitM = false;
    int PitMCount = 0, SpousePitMCount = 0;
    bool PitMActive = false, SpousePitMActive = false;

    bool HasSseR = false, SseRActive = false, HasSpouseSseR = false, SpouseSseRActive = false;
    bool HasSseA = false, SseAActive = false, HasSerA = false, SerAActive = false;
    bool HasSpouseSseA = false, SpouseSseAActive = false, HasSpouseSerA = false, SpouseSerAActive = false;

    // ---- written by the calculation -------------------------------------------------------
    // Art. 13 costs of positions 63 (column 0) and 106 (column 1), groups pkt 5, 7 and 9.
    std::array<std::array<Currency, 3>, 2> Art13CostsTotal{};
    std::array<std::array<Currency, 3>, 2> Art13CostsForeign{};
    std::array<std::array<Currency, 3>, 2> Art13CostsLimited{};
    std::array<Currency, 2> Art13OtherCostsForeign{};
    int CalcReasons = 0;
    bool ConnectingToMain = false;
    // 199-202 were computed by footnote 4).
    std::array<bool, 4> Footnote4Flags{};
};

// The form symbol and the spouse's alias.
inline const QString Pit36Symbol = QStringLiteral("PIT36_18");
inline const QString Pit36SpouseAlias = QStringLiteral("PIT36_18_M");

// The unit's routines as the engine calls them.
void Pit36Calc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void Pit36Suggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
bool Pit36Suggests(quint16 NrPola);
QVariant Pit36Info(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);
QVariant Pit36UI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra, TFormulField* Field);
// The set context; the full analysis only when the engine asks for it (FullContext).
void RefreshPit36Context(TPITFormulCalc* PolaFormul);
void AddPit36DefaultFields();

// The PIT/ZG copies of the two columns that the context counted.
long double SumPitZGColumn(int No, TPolaFormulPIT36_18* E, quint8 AllCountries);
long double SumSpousePitZGColumn(int No, TPolaFormulPIT36_18* E, quint8 AllCountries);
QString ConcatPitZGColumn(int No, TPolaFormulPIT36_18* E);
QString ConcatSpousePitZGColumn(int No, TPolaFormulPIT36_18* E);
long double Pit36EmployeeCostLimit(int Kind, int Year);
QString FirstPitOAlias();
QString FirstSpousePitOAlias();

// Registers the unit with its hooks and default field parameters; called once at start-up.
void RegisterPIT36_18();
