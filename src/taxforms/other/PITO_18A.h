#pragma once

#include "base/Currency.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "taxforms/TaxUnitShared.h"

#include <QString>
#include <QVariant>

#include <array>
#include <bitset>
#include <map>

class QObject;
class TFormulField;

// One child of part E as the children table counts it: the same child (same PESEL, or same
// first name and surname) found in several copies or in both persons' series is one row.
struct TRTablicyDzieci {
    QString Alias;     // the copy that first named the child
    int ChildNo = 0;   // its row 1-5 there
    QString Pesel, FirstName, Surname;
    double BirthDate = 0;
    std::bitset<13> MonthsAny, MonthsOwn, MonthsOther;  // months 1-12
    bool EarlyOwn = false, EarlyOther = false;          // months before the birth were marked
    long double AmountAny = 0, AmountOwn = 0, AmountOther = 0;
};

// The tax-form unit of PIT/O edition 18, the information on deductions from income and from
// tax attached to a PIT-36, PIT-37 or PIT-28 (up to 20 numbered copies per person and return).
// The engine makes one TPolaFormulPITO_18A per PIT/O document; its set context says which
// return and which person the copy belongs to.
class TPolaFormulPITO_18A : public TPITFormulCalc {
public:
    void ResetCache() override;
    void InitFieldLinks() override;

    // ---- set context (RefreshPitOContext) ----
    QString ParentSymbol;
    QString OwnAlias;
    bool ForTaxpayer = false, ForSpouse = false, ForTaxpayer28 = false, ForSpouse28 = false;
    int CopyNo = 0;
    int CopyCount = 0;
    // the copies of the own series counted last, and for what set (CountCopies)
    bool CopiesCounted = false;
    std::array<quint64, 5> CopiesKey{};
    int CopiesCount = 0;
    QString OwnPattern;
    int OwnSeries = -1;  // the PitOSeries of OwnPattern, -1 with none
    bool FirstMainCopy = false, FirstSpouseMainCopy = false, FirstCopy28 = false, FirstSpouseCopy28 = false;
    bool ParentIs36 = false, ParentIs37 = false, ParentIs28 = false;
    bool Spouse36InSet = false, Spouse37InSet = false, Spouse28InSet = false;
    bool HasSser = false, HasSpouseSser = false;
    bool ParentKnown = false;
    // The parent return is filed jointly; recomputed at the start of every pass.
    bool Joint = false;
    bool JointAtLinks = false;

    // ---- parent values, read once per recalculation ----
    Currency TaxpayerBase();
    Currency SpouseBase();
    Currency TaxAfterHealth();

    // ---- children table (part E) ----
    std::map<QString, TRTablicyDzieci> Children;
    int OwnChildCount = 0;

private:
    bool m_taxpayerBaseStale = true, m_spouseBaseStale = true, m_taxStale = true;
    Currency m_taxpayerBase, m_spouseBase, m_tax;
};

inline const QString PitOSymbol = QStringLiteral("PITO_18A");

// The four alias patterns of the copies.
inline const QString PitOTaxpayerPattern = QStringLiteral("PITO_Z%n");
inline const QString PitOSpousePattern = QStringLiteral("PITO_M_Z%n");
inline const QString PitOTaxpayer28Pattern = QStringLiteral("PITO_28_Z%n");
inline const QString PitOSpouse28Pattern = QStringLiteral("PITO_28_MAL_Z%n");

// The four series in the order of the patterns above.
enum PitOSeries { PitOTaxpayerSeries, PitOSpouseSeries, PitOTaxpayer28Series, PitOSpouse28Series };
inline constexpr int PitOMaxCopies = 20;
// The alias of copy N (1 to PitOMaxCopies) of Series, what ExpandAliasNumber gives for its
// pattern, spelled once: a set document is looked up fastest by a text that stays the same.
const QString& PitOCopyAlias(int Series, int N);

// The 2012 limits.
inline constexpr Currency ChildReliefPerMonth = Currency::fromUnits(926700);     // 92,67 zł
inline constexpr Currency ChildReliefPerYear = Currency::fromUnits(11120400);    // 1 112,04 zł
inline constexpr Currency InternetLimit = Currency::fromZloty(760);
inline constexpr Currency IkzeLimit = Currency::fromUnits(40308000);             // 4 030,80 zł

// The unit's routines as the engine calls them.
void PitOCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
// The rule groups of PitOCalc: it enters group G (bit G of PitOGroupsOf) only for the
// positions its table gives the group. Each group acts on its own positions only and answers
// whether NrPola is one of them; a test holds the table to the answers, as a position added
// to a group and not to the table would never be calculated.
int PitORuleGroupCount();
bool PitORunRuleGroup(int Group, quint16 NrPola, TPITFormulCalc* PolaFormul);
quint32 PitOGroupsOf(int No);
void PitOSuggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
bool PitOSuggests(quint16 NrPola);
QVariant PitOInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);
QVariant PitOUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra, TFormulField* Field);
// The set context: which copy, which person, which parent return.
void RefreshPitOContext(TPITFormulCalc* PolaFormul);
// The tab order for the parent and joint filing as they are now.
void AnswerPitOTabOrder(TPolaFormulPITO_18A* E);

// The children of part E over every copy of the own series (and the other person's when not
// joint); rebuilt at the start of every pass of the first copy.
void RebuildChildrenTable(TPolaFormulPITO_18A* E);
Currency ChildReliefShare(TPolaFormulPITO_18A* E, bool Spouse);
Currency ChildReliefTotal(TPolaFormulPITO_18A* E);

void RegisterPITO_18A();
