#pragma once

#include "base/Currency.h"
#include "base/TabWyboru.h"
#include "formmodel/engine/PITUnitManager.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class TCustomFormulCalc;
class TPITFormulCalc;

// The rules and data of tax year 2012 that several tax-form units share: copy aliases,
// the yearly limits of employee costs, the country and tax-haven lists, the filing
// deadline, the lookups in the list of public-benefit organisations (OPP) and the rules of
// the OPP positions every annual return carries. Everything here is process-wide and runs
// on the user-interface thread; the clock and the random choice go through the seams.

// ---- aliases of numbered copies ---------------------------------------------------------

// Pattern with its first "%N" (letter case ignored) replaced by N in decimal and then its
// first "%S" by the letter of code 64 + N (1 gives "A").
QString ExpandAliasPattern(const QString& Pattern, int N);
// The same routine under the name the importers use.
QString MakeAliasFromPattern(const QString& Pattern, int N);
// Pattern with its first "%N" (letter case ignored) replaced by N in decimal.
QString ExpandAliasNumber(const QString& Pattern, int N);

// ---- numbers ----------------------------------------------------------------------------

// Value rounded to 0.001 (halves away from zero), then cut toward zero to 0.1.
long double TruncateToTenths(long double Value);
// Value rounded to whole grosze (halves away from zero); EQelOverflow when it does not fit.
Currency RoundToGrosz(long double Value);
// The yearly limit of employee costs in zloty: Kind 1 one employment, 2 several, 3 one with
// commuting, 4 several with commuting; 0 for a year or kind without a limit.
long double EmployeeCostLimit(int Kind, int Year);

// ---- countries --------------------------------------------------------------------------

struct TSpisPanstwRec {
    QString Code;
    QString Name;
    QString Description;
};

// A caption row "Spis państw" (kind 2) and every country (code and description both its
// name), built once.
const TTabWyboru& CountryChoiceTable();
// The number of countries (the caption row not counted).
int CountryCount();
// The countries and territories, ISO code and Polish name, in the order of their names.
const QList<TSpisPanstwRec>& CountryTable();
// The countries and territories that the tax law lists for harmful tax competition: name
// as in the country table, official name as description.
const QList<TSpisPanstwRec>& TaxHavenTable();
// Name, without its blanks and non-breaking spaces and upper-cased, is a country of the
// list (compared without their blanks); false for an empty name.
bool IsKnownCountry(const QString& Name);
// The same against the tax havens; true for an empty name.
bool IsTaxHaven(const QString& Name);

// ---- filing deadline --------------------------------------------------------------------

// 30 April 2013, or 31 January 2013 for the form "P28_16A"; a Sunday moves to the next
// day, a Saturday two days on.
QDate FilingDeadline(const QString& FormSymbol);
// Today (through the clock seam) is not after the deadline of FormSymbol.
bool IsBeforeDeadlineOf(const QString& FormSymbol);
// The same for the form of the engine's document.
bool IsBeforeDeadline(TCustomFormulCalc* Engine);

// ---- OPP --------------------------------------------------------------------------------

// What the edition package read at start-up says about the 1 % donation; empty or false
// until it is read.
struct TOppPackage {
    // The organisation shown first in the OPP list.
    QString FeaturedOppKrs;
    // No organisation is drawn at random when none is featured.
    bool NoRandomOpp = false;
    // Below this 1 % amount the hint that more could be given is left out.
    Currency OppLowerLimit;
    // The text InfoCelSzczegolowyProc shows.
    QString SpecificPurposeText;
    // The edition is for the featured organisation alone: no "PytanieOPP" hooks.
    bool OppExclusive = false;
};
TOppPackage& OppPackage();

// One organisation of the OPP list as the lookups need it.
struct TOppListEntry {
    QString Krs;
    QString Nazwa;
    QString CelSzczegolowy;
    int Waga = 1;
};
// Reads the OPP list in its display order. The declaration sets own the list, so start-up
// installs a source that reads it; without one the lookups are empty. A source that fails
// with EQelError also leaves them empty (the OPP chooser reports the broken list itself).
using TOppListSource = std::function<std::vector<TOppListEntry>()>;
// Installs Source and drops the lookups built so far; returns the previous source.
TOppListSource SetOppListSource(TOppListSource Source);

// The name of the first organisation with this KRS (letter case ignored); empty when
// unknown or when Krs is empty.
QString OppNameOfKrs(const QString& Krs);
// The KRS of the first organisation of this name (both upper-cased); empty when none.
QString OppKrsOfName(const QString& Name);
// The specific purpose of the first organisation with this KRS; empty when unknown.
QString OppPurposeOfKrs(const QString& Krs);
// A KRS drawn through the random seam, each organisation as likely as its weight says
// (an organisation of weight 0 or less never); empty when the list has none.
QString RandomOppKrs();
// Draws the featured organisation when none is set and drawing is allowed.
void PickFeaturedOpp();

// ---- the OPP positions of a return ------------------------------------------------------
// The units call these from their field routines with the field being calculated (No, 0
// for the start of a pass), the edited field (TriggerNo) and the numbers of their OPP
// positions: the specific purpose, the consent box, the requested maximum, the tax, the 1 %
// amount, the KRS number and the organisation's name. A 1 % amount below 0.001 zł counts as
// none.

// Suggestion pass: the proposal of No is its own text, emptied for the name, purpose and
// KRS while there is no 1 % amount.
void SetOppTextResult(TCustomFormulCalc* Engine, int No, int TriggerNo, int Purpose, int Requested, int Tax,
                      int OnePercent, int Krs, int Name);
// Calculation: the 1 % amount, KRS, name and purpose completed from each other through the
// OPP list, and the OPP messages.
void CalcOppField(TPITFormulCalc* Engine, int No, int TriggerNo, int Purpose, int CheckBox, int Requested,
                  int Tax, int OnePercent, int Krs, int Name);
// The organisation's address, telephone, fax and e-mail of FirstNo to FirstNo + 3 joined
// into TargetNo; those four are emptied when calculated.
void OppContactText(TCustomFormulCalc* Engine, int No, int TriggerNo, int FirstNo, int TargetNo);

// The page PytanieOPP offers to open.
extern const QString OppInfoUrl;
// The question of the "PytanieOPP" hook: offers the OPP page and opens it on Yes. Returns
// the button pressed.
int AskOppInfoPage();
// The "InfoCelSzczegolowyProc" hook: shows SpecificPurposeText. Returns the button pressed.
int ShowSpecificPurpose();

// The same two as field hooks that form definitions name. They live in a static library:
// the units reference them in their hook tables, and the executable exports them.
extern "C" {
void PytanieOPP(THookQueryProc Query, void* QueryArg, quint16 FieldNo, const THookQueryMethod& Method,
                qintptr Spare);
void InfoCelSzczegolowyProc(THookQueryProc Query, void* QueryArg, quint16 FieldNo, const THookQueryMethod& Method,
                            qintptr Spare);
}
