/*
 * Calculates, checks and describes a Polish tax payment slip that comes in three printed layouts
 * sharing one engine and one set of rules. UspwCalc treats field number 0 as the start of a pass
 * and sends other numbers to FieldRule, while UspwSuggest proposes texts from the slip's current
 * state. RefreshUspwContext picks the main tax return, and while there is one the rules copy from
 * it; otherwise they work on what was typed or handed over. The two options, Variant and
 * FullWords, live in the engine, in fields 900 and 901 and in the program's parameters, and
 * LoadOptions and SaveOptions keep these in step.
 */
#include "taxforms/other/USPW0_2.h"

#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/Seams.h"
#include "tables/UrzedySkarbowe.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/engine/EditSeam.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/other/USPW_2.h"

#include <memory>
#include <utility>

namespace {

using E_t = TPolaformulUSPW_2;

// MainField answers with this number when the main return has no field for a datum, so its callers
// need no separate failure path.
constexpr int NoField = 999;
const QString VariantSetting = QStringLiteral("uspw_pw");
const QString FullWordsSetting = QStringLiteral("uspw_tks");

// Null selects the built-in tables. The pointer is borrowed, so whoever sets it through
// SetSlipOfficeDirectory must keep the tables alive while it is set. Lookups and choice lists both
// go by it, so they agree on the known offices.
const TUSTables* OfficeDirectory = nullptr;

QString AccountOfOffice(const QString& Office)
{
    return OfficeDirectory ? OfficeDirectory->FindKontoByUSName(Office) : FindKontoByUSName(Office);
}

QString OfficeOfAccount(const QString& Account)
{
    return OfficeDirectory ? OfficeDirectory->FindUSNameByKonto(Account) : FindUSNameByKonto(Account);
}

QString T(E_t* E, int N)
{
    return GetPozText(E, N);
}

// A field handed over from outside (801-811), read as it stands: reading it through the
// engine would calculate it first, and its calculation empties it.
QString HandedOver(E_t* E, int N)
{
    const TFormulField* f = FindFieldNo(E, N);
    return f ? f->GetValueText() : QString();
}

// An option field written whatever the pass (a suggestion pass only proposes texts).
void SetOption(E_t* E, int N, const QString& Text)
{
    TFormulField* f = FindFieldNo(E, N);
    if (f && !E->IsVerifying() && f->GetValueText() != Text)
        f->SetValue(Text);
}

// Datum is the slip's own numbering from 1 to 13, which MainField turns into a field number of the
// particular return. Without a main return the answer is empty text, so callers can test the value
// alone.
QString Main(E_t* E, int Datum)
{
    return E->HasMainReturn() ? GetPozTextOf(E, E->MainAlias, E->MainField(Datum)) : QString();
}

QString Without(QString Text, std::initializer_list<QChar> Chars)
{
    for (const QChar c : Chars)
        Text.remove(c);
    return Text;
}

// The office account in the form the slip prints: a 17-digit stem becomes the whole NRB with
// the sub-account of Symbol, any other text that is no account number gets the short code;
// a complete account number stays as it is.
QString CompleteOfficeAccount(const QString& Account, const QString& Symbol)
{
    if (Account.size() == 17)
        return SlipAccountWithSubAccount(Account, Symbol, true);
    if (CheckAccountNumber(Account) == -2)
        return SlipAccountWithSubAccount(Account, Symbol, false);
    return Account;
}

// The main return takes the office the slip names and every document of the set follows.
void PushOfficeToMainReturn(E_t* E, const QString& Office)
{
    // A verifying pass must not change other documents. Otherwise the order counts: the office has
    // to stand in the main return before its links are pushed, and both come before the full
    // recalculation, or the set would be worked out with the former office.
    if (!E->HasMainReturn() || E->IsVerifying())
        return;
    const int field = E->MainField(1);
    SetPozTextOf(E, E->MainAlias, field, Office);
    PushPozLinksOf(E, E->MainAlias, field);
    if (TFormulCalcManager* manager = E->CalcManager())
        manager->Recalculate(nullptr, {.Full = true});
}

// Stays silent unless the pass reports checks, so ordinary calculation of a half-filled slip
// raises no complaint about missing entries.
void Required(E_t* E, TMessageKind Kind, const QString& Text)
{
    if (E->ReportChecks())
        E->AddMessage(Kind, Text);
}

// Settles the office name from up to three sources in turn: the handed-over texts, the main
// return, and an account number typed in field 3. Trigger is the number of the field that set off
// the calculation. It decides who wins when slip and return differ: after typing in field 1 the
// slip's office goes to the return, in other cases the return's office comes to the slip.
void OfficeRule(E_t* E, int Trigger)
{
    // Handed-over texts are taken only while field 1 is empty, so this step cannot overwrite an
    // office that is already there.
    if (!(HandedOver(E, 810) + HandedOver(E, 811)).isEmpty() && T(E, 1).isEmpty()) {
        SetPozText(E, 1, HandedOver(E, 810));
        SetPozText(E, 3, HandedOver(E, 811));
    }
    if (E->HasMainReturn()) {
        const QString office = Main(E, 1);
        if (office != T(E, 1)) {
            if (Trigger == 1) {
                const QString typed = T(E, 1);
                // The directory's account goes in without a sub-account; AccountRule completes it
                // when field 3 is worked out.
                SetPozText(E, 3, AccountOfOffice(typed));
                PushOfficeToMainReturn(E, typed);
            } else {
                SetResultText(E, office);
                const QString account = AccountOfOffice(office);
                // An office the directory does not know leaves the account in field 3 as it was.
                if (!account.isEmpty())
                    SetPozText(E, 3, CompleteOfficeAccount(account, E->MainAlias));
            }
        }
    }
    if (Trigger == 3) {
        QString account = T(E, 3);
        // The lookup gets the account without its short sub-account: "12345-3" becomes "12345". A
        // dash left at the end is dropped as well.
        if (account.size() >= 2 && account[account.size() - 2] == QLatin1Char('-'))
            account.chop(2);
        if (account.endsWith(QLatin1Char('-')))
            account.chop(1);
        const QString office = OfficeOfAccount(account);
        if (!office.isEmpty()) {
            SetResultText(E, office);
            PushOfficeToMainReturn(E, office);
        }
    }
    if (T(E, 1).isEmpty())
        Required(E, TMessageKind::Error, QStringLiteral("Nie wpisano nazwy organu podatkowego - zgodnie z właściwością miejscową."));
}

// Runs within the rule of field 3, so it writes the office to field 1 by number and not as the
// result. It acts only when field 3 itself was typed, and an account unknown to the directory
// changes nothing.
void OfficeFromTypedAccount(E_t* E, int Trigger, const QString& Account)
{
    if (Trigger != 3)
        return;
    const QString office = OfficeOfAccount(Account);
    if (office.isEmpty())
        return;
    SetPozText(E, 1, office);
    PushOfficeToMainReturn(E, office);
}

// Cleans the text of field 3, replaces it by the office's account if the office was what changed,
// and then adds the sub-account that fits the symbol in field 12. Messages come last, and only in
// passes that report checks, so they judge the completed number.
void AccountRule(E_t* E, int Trigger)
{
    // blanks and dashes go, except the dash of a short-form sub-account ("...-3"): without it
    // the code would be added again on every pass
    QString t = T(E, 3);
    // The dash has to be noticed before cleaning removes it: "12 34-3" turns into "12343", and the
    // dash is put back before the last character to give "1234-3".
    const bool shortForm = t.size() >= 2 && t[t.size() - 2] == QLatin1Char('-');
    t = Without(t, {QLatin1Char(' '), QLatin1Char('-')});
    if (shortForm && !t.isEmpty())
        t.insert(t.size() - 1, QLatin1Char('-'));
    // A newly typed office overrides the account that stood here, but one without a known account
    // keeps the cleaned text.
    if (Trigger == 1) {
        const QString account = AccountOfOffice(T(E, 1));
        if (!account.isEmpty())
            t = CompleteOfficeAccount(account, T(E, 12));
    }
    const auto nextToLastIsDash = [](const QString& Text) {
        return Text.size() >= 2 && Text[Text.size() - 2] == QLatin1Char('-');
    };
    if (t.size() == 17) {
        // the stem of an NRB (bank and office, without check digits and sub-account)
        OfficeFromTypedAccount(E, Trigger, t);
        t = SlipAccountWithSubAccount(t, T(E, 12), true);
    } else if (!t.isEmpty() && CheckAccountNumber(t) == -2 && !nextToLastIsDash(t)) {
        if (t.endsWith(QLatin1Char('-')))
            t.chop(1);
        // The office is looked up while t is still what the user typed, before the next line adds
        // a sub-account to it.
        OfficeFromTypedAccount(E, Trigger, t);
        t = SlipAccountWithSubAccount(t, T(E, 12), false);
    }
    // the field the user has just typed takes no result, only what is written into it
    SetResultText(E, t);
    if (T(E, 3) != t)
        SetPozText(E, 3, t);
    if (!E->ReportChecks())
        return;
    if (t.isEmpty())
        E->AddMessage(TMessageKind::Error, QStringLiteral("Nie wpisano numeru rachunku bankowego organu podatkowego."));
    const QString symbol = T(E, 12);
    // The hints exclude each other: a number that fails the validity check gets that hint alone,
    // and its sub-account is not compared with the symbol.
    if (!t.isEmpty() && !IsValidAccountNumber(t)) {
        E->AddMessage(TMessageKind::Hint, QStringLiteral("Numer rachunku bankowego w poz.") + GetPozLabel(E, 3)
                             + QStringLiteral(" jest niepoprawny!"));
    } else if (CheckAccountNumber(t) == -2) {
        const QString code = SlipSubAccountCode(symbol, false);
        if (!nextToLastIsDash(t))
            E->AddMessage(TMessageKind::Hint, QStringLiteral("Konto urzędu należy uzupełnić o numer subkonta:  -1  dla podatku CIT;  -2  "
                                            "dla podatku VAT, AKC i od gier;  -3  dla podatku PIT;  -5  dla dochodów "
                                            "państwowych jedn. budżet.;  -7  dla pozostałych dochodów z tyt. "
                                            "podatkowych i niepodat. należności budżet.."));
        else if (!code.isEmpty() && code != t.right(2))
            E->AddMessage(TMessageKind::Hint, QStringLiteral("Błędne subkonto konta urzędu skarbowego wobec symbolu wpłaty w poz.12."));
    } else if (t.size() == 26) {
        // A 26-digit number carries its sub-account in the last seven digits, while the short form
        // above is compared by its last two characters, such as "-3". When the symbol has no
        // expected code, nothing is compared and no hint appears.
        const QString code = SlipSubAccountCode(symbol, true);
        if (!code.isEmpty() && code != t.right(7))
            E->AddMessage(TMessageKind::Hint, QStringLiteral("Błędne subkonto konta urzędu skarbowego wobec symbolu wpłaty w poz.12."));
    }
}

// Appends the datum of the main return with its separator; a blank is not put first.
struct TPayerText {
    E_t* E;
    QString Text;
    void Add(int Datum, const QString& Separator)
    {
        const QString value = Main(E, Datum).trimmed();
        if (value.isEmpty())
            return;
        // With nothing written yet a separator of blanks is dropped, while one containing a comma
        // or slash is still written.
        if (!(Text.isEmpty() && Separator.trimmed().isEmpty()))
            Text += Separator;
        Text += value;
    }
};

// Builds the payer's name and address as one line from the main return. The layout depends on
// whether the post office lies in another town. Writing datum numbers for the values, with town A,
// post office B and datum 5 empty the address runs ", A 6/7, 9 B"; with A for both and datum 5
// filled it runs ", 9 A, 5 6/7".
void PayerRule(E_t* E)
{
    if (E->HasMainReturn()) {
        TPayerText p{E, QString()};
        const QString next = QStringLiteral(", ");
        p.Add(3, QStringLiteral(" "));
        p.Add(4, QStringLiteral(" "));
        const QString country = Main(E, 13).trimmed();
        // The home country is left out in whatever letter case it was entered; another country is
        // printed after the name.
        if (!country.isEmpty() && UpperCasePL(country) != QLatin1String("POLSKA"))
            p.Add(13, next);
        const QString town = Main(E, 8), post = Main(E, 10);
        if (!post.isEmpty() && post != town) {
            p.Add(8, next);
            if (Main(E, 5).isEmpty()) {
                p.Add(6, QStringLiteral(" "));
                p.Add(7, QStringLiteral("/"));
            }
            p.Add(9, next);
            p.Add(10, QStringLiteral(" "));
        } else {
            p.Add(9, next);
            p.Add(town.isEmpty() ? 10 : 8, QStringLiteral(" "));
        }
        if (!Main(E, 5).isEmpty()) {
            p.Add(5, next);
            p.Add(6, QStringLiteral(" "));
            p.Add(7, QStringLiteral("/"));
        }
        // If nothing but separators came together, the return holds no usable payer data, and
        // field 7 keeps its present text.
        if (!Without(p.Text, {QLatin1Char(' '), QLatin1Char('-'), QLatin1Char('.'), QLatin1Char('/'),
                              QLatin1Char(',')})
                 .isEmpty())
            SetResultText(E, p.Text);
    }
    if (T(E, 7).isEmpty())
        Required(E, TMessageKind::Error, QStringLiteral("Nie wpisano nazwy i adresu zobowiązanego."));
}

// Sets the number in field 9 and its type in field 10 together, so that they cannot drift apart.
// Handed-over values come first, and the main return, if there is one, then has the last word on
// the number.
void IdentifierRule(E_t* E)
{
    const auto h = [E](int N) { return HandedOver(E, N); };
    if (!(h(801) + h(802) + h(803) + h(804) + h(805)).isEmpty()) {
        bool taken = false;
        // The first filled field wins, in the order 801, 802, 803, and brings its type letter
        // along. Fields 804 and 805 count only when all three are empty.
        for (const auto& [n, type] : {std::pair{801, "N"}, std::pair{802, "P"}, std::pair{803, "R"}}) {
            if (!h(n).isEmpty()) {
                SetPozText(E, 9, h(n));
                SetPozText(E, 10, QLatin1String(type));
                taken = true;
                break;
            }
        }
        if (!taken && !h(804).isEmpty()) {
            SetPozText(E, 9, h(804));
            SetPozText(E, 10, QStringLiteral("1"));
            // 805 replaces 804 when both are filled; it is looked at only after 804 was found
            // filled.
            if (!h(805).isEmpty()) {
                SetPozText(E, 9, h(805));
                SetPozText(E, 10, QStringLiteral("2"));
            }
        }
    }
    if (E->HasMainReturn()) {
        const QString id = Without(Main(E, 11).trimmed(), {QLatin1Char('-')});
        // Kinds 2 and 3 set the type to N and P. Another kind leaves field 10 as it stands.
        const int kind = GetIdentifierKind(id);
        if (kind == 2)
            SetPozText(E, 10, QStringLiteral("N"));
        else if (kind == 3)
            SetPozText(E, 10, QStringLiteral("P"));
        SetResultText(E, id);
        // Without a number, a type such as "1" or "R" would describe nothing and is cleared, while
        // N and P may stay.
        if (id.isEmpty() && T(E, 10) != QLatin1String("N") && T(E, 10) != QLatin1String("P"))
            SetPozText(E, 10, QString());
    }
    if (T(E, 9).isEmpty())
        Required(E, TMessageKind::Error, QStringLiteral("Nie wpisano numeru NIP lub identyfikatora uzupełniającego zobowiązanego."));
}

void IdentifierTypeRule(E_t* E)
{
    const QString type = T(E, 10), id = T(E, 9);
    if (type.isEmpty()) {
        if (!id.isEmpty())
            Required(E, TMessageKind::Error, QStringLiteral("Nie wpisano typu identyfikatora."));
        return;
    }
    // Only the first character decides, in either case, so "n" and "NIP" both count as N.
    const QChar c = type[0].toUpper();
    if (!QStringLiteral("123NPR").contains(c)) {
        E->AddMessage(TMessageKind::Hint, QStringLiteral("Niepoprawny typ identyfikatora dokumentu."));
        return;
    }
    // Without a number there is no check digit to test; IdentifierRule reports the missing number
    // itself.
    if (id.isEmpty())
        return;
    QString hint;
    if (c == QLatin1Char('N') && !IsValidNIP(id))
        hint = QStringLiteral("Cyfra kontrolna w identyfikatorze NIP jest błędna.");
    else if (c == QLatin1Char('P') && !IsValidPESEL(id))
        hint = QStringLiteral("Cyfra kontrolna w numerze PESEL jest błędna.");
    else if (c == QLatin1Char('R') && !IsValidREGON(id))
        hint = QStringLiteral("Cyfra kontrolna w numerze REGON jest błędna.");
    if (!hint.isEmpty()) {
        E->AddMessage(TMessageKind::Hint, hint);
        // This rule runs for field 10, but the wrong digit is in field 9, so the hint is moved
        // there.
        E->MoveMessageTo(9);
    }
}

void PeriodRule(E_t* E)
{
    if (E->HasMainReturn()) {
        const QString year = Main(E, 12);
        // A whole-year period is the last two digits of the year and "R": "2024" gives "24R". A
        // year shorter than four characters leaves the field alone.
        if (year.size() >= 4)
            SetResultText(E, year.mid(2, 2) + QStringLiteral("R"));
        // The hints on the form of a period are only for periods without a main return behind
        // them.
        return;
    }
    for (const QString& hint : SlipPeriodHints(T(E, 11)))
        E->AddMessage(TMessageKind::Hint, hint);
}

// The index is the MainIndex that RefreshUspwContext sets, from 1 to 6. The order must match the
// table of amounts in MainField; an index outside the range gives empty text.
QString MainSymbol(int Index)
{
    static const char* const symbols[] = {"", "PIT-28", "PIT-36", "PIT-37", "PIT-36L", "PIT-38", "PIT-39"};
    return Index >= 1 && Index <= 6 ? QLatin1String(symbols[Index]) : QString();
}

// Applies the rule of one field. Inside a rule the SetResult calls write the field being worked
// out, while SetPozText and SetPozAmount name their target, so each rule has to run under its own
// number. A number without a case has no rule.
void FieldRule(E_t* E, int N, int Trigger)
{
    switch (N) {
    case 1: OfficeRule(E, Trigger); return;
    case 3: AccountRule(E, Trigger); return;
    case 4: {
        const bool w = IsPozInSet(E, 4, {1}), p = IsPozInSet(E, 4, {2});
        // The choice goes both to the engine and to field 900, because LoadOptions reads that
        // field first and would otherwise bring the former variant back. Marking W or P still
        // raises the error below.
        if (Trigger == 4 || Trigger == 6) {
            if (w) {
                E->Variant = 1;
                SetPozText(E, 900, QStringLiteral("1"));
            } else if (p) {
                E->Variant = 2;
                SetPozText(E, 900, QStringLiteral("2"));
            }
        }
        if (w || p)
            E->AddMessage(TMessageKind::Error, QStringLiteral("Kwardatów W/P nie należy skreślać. Pola skreśla bank."));
        return;
    }
    case 5:
        if (E->HasMainReturn()) {
            // Field 910 remembers the amount copied from the return. PassStart compares field 5
            // with it to tell a copied amount from one the user changed.
            const Currency due = GetPozAmountOf(E, E->MainAlias, E->MainField(2));
            SetResultAmount(E, due);
            SetPozAmount(E, 910, due);
        }
        if (E->ReportChecks() && GetPozAmount(E, 5).isZero())
            E->AddMessage(TMessageKind::Hint, QStringLiteral("Nie wpisano kwoty."));
        return;
    case 6: {
        const QString t = Without(T(E, 6), {QLatin1Char(' '), QLatin1Char('-')});
        if (T(E, 900) == QLatin1String("1"))
            SetPozText(E, 6, t);
        else
            SetResultText(E, t);
        // Only in variant 1 does field 6 hold the payer's account number, so only then is it
        // checked as one.
        if (E->Variant == 1) {
            if (!IsValidAccountNumber(T(E, 6)))
                E->AddMessage(TMessageKind::Hint, QStringLiteral("Numer rachunku bankowego w poz.") + GetPozLabel(E, 6)
                                     + QStringLiteral(" jest niepoprawny!"));
            if (T(E, 6).isEmpty())
                Required(E, TMessageKind::Error, QStringLiteral("Nie wpisano numeru rachunku bankowego zobowiązanego."));
        }
        return;
    }
    case 7: PayerRule(E); return;
    case 9: IdentifierRule(E); return;
    case 10: IdentifierTypeRule(E); return;
    case 11: PeriodRule(E); return;
    case 12:
        if (E->HasMainReturn())
            SetResultText(E, MainSymbol(E->MainIndex));
        if (T(E, 12).isEmpty() || T(E, 12) == QLatin1String("?"))
            Required(E, TMessageKind::Error, QStringLiteral("Nie wpisano symbolu formularza lub płatności."));
        return;
    case 801: case 802: case 803: case 804: case 805: case 810: case 811:
        // handed over once: the fields that take them are calculated first
        SetResultText(E, QString());
        return;
    default: return;
    }
}

// Prepares a pass and decides whether the options are read again. They are when checks are
// reported for an amount above 10 units, after triggers 6 and 7, and after trigger 5 unless the
// amount still equals the one copied from the main return.
void PassStart(E_t* E, int Trigger)
{
    const Currency amount = GetPozAmount(E, 5);
    bool load = false;
    if (E->ReportChecks() && amount.units() > 10)
        load = true;
    else if (Trigger == 6 || Trigger == 7)
        load = true;
    else if (Trigger == 5)
        load = !(E->HasMainReturn() && amount == GetPozAmount(E, 910));
    if (load)
        E->LoadOptions();
    E->RefreshTabOrder();
}

std::unique_ptr<TPITFormulCalc> MakeUspwEngine()
{
    return std::make_unique<TPolaformulUSPW_2>();
}

const TTabWyboru& IdentifierTypes()
{
    // The codes in the first column are the characters IdentifierTypeRule accepts, so a new row
    // needs the matching change there. The table is static because callers receive a reference to
    // it.
    static const TTabWyboru rows = {
        {QStringLiteral(""), QStringLiteral("Typ identyfikatora osoby"), 2},
        {QStringLiteral("N"), QStringLiteral("N - NIP"), 0},
        {QStringLiteral("R"), QStringLiteral("R - REGON"), 0},
        {QStringLiteral("P"), QStringLiteral("P - PESEL"), 0},
        {QStringLiteral("1"), QStringLiteral("1 - Dowód osobisty"), 0},
        {QStringLiteral("2"), QStringLiteral("2 - Paszport"), 0},
        {QStringLiteral("3"), QStringLiteral("3 - Inny dokument potwierdzający tożsamość"), 0},
    };
    return rows;
}

// What the three layouts answer alike.
QVariant CommonInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola)
{
    // Becomes null for a missing engine or one of another kind. Answers that read or set up the
    // engine then come back empty, while the group symbol can still be given.
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    switch (Nr) {
    case PITInfoData::GroupSymbol: return QStringLiteral("USPW");
    case PITInfoData::TaxYear: return E ? QVariant(GetPozDatePart(E, 14, 1)) : QVariant();
    case 12: return E ? QVariant(GetPozDatePart(E, 14, 2)) : QVariant();
    case PITInfo::CalcOrder:
        // The slip's own fields 1 to 36 must come before 801 to 811, whose rule empties them; in
        // the other order the handed-over values would be lost before use. The higher ranges
        // follow once the slip is settled.
        if (E)
            E->SetCalcOrder({{1, 36}, {801, 805}, {810, 811}, {101, 136}, {201, 236}, {301, 337}});
        return QVariant();
    case PITInfo::TabOrder:
        if (E && E->Variant >= 0 && E->Variant <= 2)
            E->SetTabOrder({1, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15});
        return QVariant();
    case PITInfo::ChoiceTable:
        if (!E)
            return QVariant();
        // The rows come from the same directory as the lookups, so the account of an office picked
        // here is searched for where the office came from.
        if (NrPola == 1) {
            const auto& offices = OfficeDirectory ? OfficeDirectory->Urzedy() : GetTabUrzedySkarbowe();
            E->SetChoiceTableCount(offices.data(), int(offices.size()));
            return 1;
        }
        if (NrPola == 3) {
            const auto& accounts = OfficeDirectory ? OfficeDirectory->KontaUS() : GetTabKontUS();
            E->SetChoiceTableCount(accounts.data(), int(accounts.size()));
            return 1;
        }
        if (NrPola == 10) {
            E->SetChoiceTable(IdentifierTypes());
            return 1;
        }
        return QVariant();
    case PITInfo::SetContext:
        RefreshUspwContext(E);
        return QVariant();
    default: return QVariant();
    }
}

// Holds what differs between the printed layouts; LayoutInfo reads it. The pointers refer to
// string literals, which last for the whole run.
struct TSlipLayout {
    const char* Symbol;
    const char* AltKey;  // nullptr: not answered
    const char* ShortCaption;
    const char* FullCaption;
    int Version;
    bool Transfer;  // the description begins "PRZELEW/WPŁATA - "
};

// Answers the questions that depend on the layout or have a fixed answer and passes the others to
// CommonInfo.
QVariant LayoutInfo(const TSlipLayout& L, quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola)
{
    switch (Nr) {
    case 0: return QStringLiteral("01");
    case PITInfo::Symbol: return QLatin1String(L.Symbol);
    case PITInfoData::ShortSymbol: return QStringLiteral("USPW");
    case PITInfoData::ShortCaption: return QString::fromUtf8(L.ShortCaption);
    case PITInfoData::FullCaption: return QString::fromUtf8(L.FullCaption);
    case PITInfoData::OfficeKind: return QStringLiteral("01. US - Urząd skarbowy;05. Przelewy, przekazy, dowody wpłaty");
    case PITInfoData::CatalogPath: return QStringLiteral("Przelewy;Dowody wplaty");
    case PITInfoData::FormVersion: return L.Version;
    case 28: return 2;
    // A layout without a second key leaves this question and the next one unanswered, as Usp5
    // does.
    case PITInfo::AltKey: return L.AltKey ? QVariant(QLatin1String(L.AltKey)) : QVariant();
    case PITInfoData::DisplaySymbol: return L.AltKey ? QVariant(QStringLiteral("USPW")) : QVariant();
    case PITInfo::Description: {
        auto* E = dynamic_cast<E_t*>(PolaFormul);
        if (!E)
            return QVariant();
        E->UseValueText = true;
        // Trimming removes the joining blank when one of the two office fields is empty. With
        // symbol PIT-37 and period 24R the text becomes "USPW - PIT-37, 24R " and the office, or
        // "PRZELEW/WPŁATA - PIT-37 24R " and the office for a transfer layout.
        const QString office = (T(E, 1) + QLatin1Char(' ') + T(E, 2)).trimmed();
        const QString text = L.Transfer
            ? QStringLiteral("PRZELEW/WPŁATA - ") + T(E, 12) + QLatin1Char(' ') + T(E, 11) + QLatin1Char(' ') + office
            : QStringLiteral("USPW - ") + T(E, 12) + QStringLiteral(", ") + T(E, 11) + QLatin1Char(' ') + office;
        return E->DescriptionToPChar(text);
    }
    default: return CommonInfo(Nr, PolaFormul, NrPola);
    }
}

const TSlipLayout Usp1{"USP1_2", "Usp1_2",
                       "USPW(1 odc.)(2005) Polecenie przelewu/wpłaty na rachunek organu podatkowego",
                       "USPW(1 odc.)(2005) Polecenie przelewu/wpłaty na rachunek organu podatkowego (dla drukarek "
                       "igłowych)",
                       20, false};
const TSlipLayout Usp4{"USP4_2", "Usp4_2", "USPW(1x4 odc.)(2005)",
                       "USPW(1x4 odc.)(2005) Polecenie przelewu/wpłaty na rachunek organu podatkowego", -20, false};
const TSlipLayout Usp5{"USP5_2", nullptr, "USPW(1x2 odc.)(2005) Polecenie przelewu/wpłaty podatku",
                       "USPW(1x2 odc.)(2005) Polecenie przelewu/wpłaty na rachunek organu podatkowego", 20, true};

// Registration takes plain functions without a layout argument, so each layout gets a small one
// that supplies its own constants.
QVariant Usp1Info(quint8 Nr, TPITFormulCalc* E, quint16 N) { return LayoutInfo(Usp1, Nr, E, N); }
QVariant Usp4Info(quint8 Nr, TPITFormulCalc* E, quint16 N) { return LayoutInfo(Usp4, Nr, E, N); }
QVariant Usp5Info(quint8 Nr, TPITFormulCalc* E, quint16 N) { return LayoutInfo(Usp5, Nr, E, N); }

} // namespace

// ---- the engine -------------------------------------------------------------------------

TPolaformulUSPW_2::~TPolaformulUSPW_2()
{
    // The engine's last settings become the program's defaults, used by a later slip whose option
    // fields are empty.
    SaveOptions();
}

void TPolaformulUSPW_2::InitFieldLinks()
{
    // no links: the slip reads its main return itself; the copies and the hidden fields are
    // never typed
    TFormulData* data = FormulData();
    if (!data)
        return;
    const TFormulFieldList& fields = data->Fields();
    for (int i = 0; i < fields.Count(); ++i)
        if (TFormulField* f = fields.GetField(i); f->GetSymbolNo() > 100)
            f->SetNoEdit(true);
}

// Translates a datum number into a field number of the current main return. The amount due, datum
// 2, has its own table by MainIndex; the other data share one table with a shift for two of the
// returns.
int TPolaformulUSPW_2::MainField(int Datum) const
{
    if (!HasMainReturn() || Datum < 1 || Datum > 13)
        return NoField;
    // PIT-36 and PIT-37 keep the taxpayer's data four positions further on
    const bool pit36or37 = MainIndex == 2 || MainIndex == 3;
    if (Datum == 2) {
        // The position is MainIndex, so PIT-37 with index 3 has its amount due in field 120.
        static const int due[] = {NoField, 110, 203, 120, 66, 43, 36};
        return MainIndex >= 1 && MainIndex <= 6 ? due[MainIndex] : NoField;
    }
    static const int fields[] = {0, 5, 0, 7, 8, 14, 15, 16, 17, 18, 19, 1, 4, 10};
    const int n = fields[Datum];
    if (Datum == 11)
        return n;
    // Datum 8 is field 17, and 21 in PIT-37. The year, datum 12, moves only from 4 to 5. Datum 11
    // was returned above because it is field 1 in each of the returns.
    return pit36or37 ? (Datum == 12 ? 5 : n + 4) : n;
}

// Fields 900 and 901 come before the program's parameters, so a slip keeps the choice it was
// filled in with. An empty field is filled from the parameter where there is one to take, and any
// unexpected text leaves the engine's value unchanged.
void TPolaformulUSPW_2::LoadOptions()
{
    const QString variant = GetPozText(this, 900);
    if (variant == QLatin1String("1")) {
        Variant = 1;
    } else if (variant == QLatin1String("2")) {
        Variant = 2;
    } else if (variant.isEmpty()) {
        Variant = ApliParams()->GetParam(VariantSetting).toInt();
        // A stored 0 means that no variant was chosen, so field 900 stays empty. Other values than
        // 1 count as 2.
        if (Variant != 0) {
            Variant = Variant == 1 ? 1 : 2;
            SetOption(this, 900, QString::number(Variant));
        }
    }
    const QString words = GetPozText(this, 901);
    if (words == QLatin1String("0")) {
        FullWords = false;
    } else if (words == QLatin1String("1")) {
        FullWords = true;
    } else if (words.isEmpty()) {
        FullWords = ApliParams()->GetParam(FullWordsSetting).toBool();
        // Unlike the variant, this option has no undecided state, so "0" is written as well.
        SetOption(this, 901, FullWords ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

void TPolaformulUSPW_2::SaveOptions() const
{
    ApliParams()->SetParam(VariantSetting, Variant);
    ApliParams()->SetParam(FullWordsSetting, FullWords);
}

void RefreshUspwContext(TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    if (!E || !E->FullContext)
        return;
    // The former choice is cleared first; if no return qualifies, the slip counts as having none
    // and its rules stop copying.
    E->MainAlias.clear();
    E->MainIndex = 0;
    // The order sets both the priority and the index: the list runs from index 6 down to 1, so
    // PIT37_18 at k = 3 gives 6 - 3 = 3. MainSymbol and MainField rely on these numbers.
    static const char* const returns[] = {"PIT39_4", "PIT38_8", "PIT36L_8", "PIT37_18", "PIT36_18", "P28_16A"};
    // All six names are tried without the suffix before the first one with "_M", so a plain PIT-28
    // goes before a PIT-39 with the suffix.
    for (const QString& suffix : {QString(), QStringLiteral("_M")}) {
        for (int k = 0; k < 6; ++k) {
            const QString alias = QLatin1String(returns[k]) + suffix;
            // Being in the set is not enough: position 0 of the return must also hold 1.
            if (HasMainDocumentP(E, alias) && IsPozInSetOf(E, alias, 0, {1})) {
                E->MainAlias = alias;
                E->MainIndex = 6 - k;
                return;
            }
        }
    }
}

// ---- routines ---------------------------------------------------------------------------

void UspwCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    if (!E)
        return;
    // Set on each entry, before the first field is read.
    E->UseValueText = true;
    if (NrPola == 0)
        PassStart(E, TriggerNo);
    else
        FieldRule(E, NrPola, TriggerNo);
}

void UspwSuggest(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    if (!E)
        return;
    E->UseValueText = true;
    // The proposals depend on Variant and FullWords, so the options are loaded at the start of the
    // pass.
    if (NrPola == 0) {
        E->LoadOptions();
        return;
    }
    // the hidden fields (801 and on) are no copies of the slip: they propose nothing
    if (NrPola > 400)
        return;
    TSlipTexts slip;
    // Fields are read only when SlipProposal asks for them. The function holds the bare engine
    // pointer and must not outlive this call.
    slip.Text = [E](int N) { return GetPozText(E, N); };
    slip.Amount = GetPozAmount(E, 5);
    slip.Variant = E->Variant;
    slip.FullWords = E->FullWords;
    // No proposal leaves the field untouched, which is different from proposing an empty text.
    if (const std::optional<QString> proposal = SlipProposal(NrPola, slip))
        SetResultText(E, *proposal);
}

QVariant UspwUI(int Code, QObject*, TPITFormulCalc* PolaFormul, QObject*, TFormulField* Field)
{
    if (Code != PITUI::FieldEditor || !Field || !PolaFormul)
        return QVariant();
    const int n = Field->GetSymbolNo();
    const QString variant = GetPozText(PolaFormul, 900);
    // Field 5 always gets the amount editor. Field 6 gets it unless variant 1 is set, where it
    // holds an account number. The variant is read from field 900, so this works without a cast to
    // the slip's engine.
    if (n == 5 || (n == 6 && (variant == QLatin1String("2") || variant.isEmpty())))
        return QStringLiteral("TFrame_KwotaUSPField");
    return QVariant();
}

void Pytanie1USPW_2(THookQueryProc Query, void* QueryArg, quint16, const THookQueryMethod& Method, qintptr)
{
    if (Query) {
        Query(QueryArg, QStringLiteral("WH"), Method);
        Query(QueryArg, QStringLiteral("GPF"), Method);
    }
}

// Lets the user choose the full wording of the amount. It goes no further when the first query
// yields no object or the engine is not the slip's own.
void Pytanie2USPW_2(THookQueryProc Query, void* QueryArg, quint16, const THookQueryMethod& Method, qintptr)
{
    if (!Query || !Query(QueryArg, QStringLiteral("GFWH"), Method).value<QObject*>())
        return;
    auto* E = dynamic_cast<E_t*>(Query(QueryArg, QStringLiteral("GPF"), Method).value<TPITFormulCalc*>());
    if (!E)
        return;
    // The default button follows the present setting, so confirming at once keeps it.
    const int answer = UserInterface().MessageBox(
        QStringLiteral("Czy zastosować \"pełną\" kwotę słownie?"), QStringLiteral("UWAGA !"),
        MB::YESNO | MB::ICONQUESTION | (E->FullWords ? MB::DEFBUTTON1 : MB::DEFBUTTON2));
    // Any answer but yes turns the option off. Field 901 has to be written before the
    // recalculation, since LoadOptions would take the former value back from it.
    E->FullWords = answer == ID::YES;
    SetPozText(E, 901, E->FullWords ? QStringLiteral("1") : QStringLiteral("0"));
    E->SaveOptions();
    StopEditOn(E->FormulData());
    RecalcWithinCalc(E);
}

// Returns the previous directory so that a caller can put it back after a temporary change.
const TUSTables* SetSlipOfficeDirectory(const TUSTables* Tables)
{
    return std::exchange(OfficeDirectory, Tables);
}

// The layouts differ only in name and info function. A further one needs its own constants, an
// info function and a line here.
void RegisterUSPW_2()
{
    const TFieldHookTable hooks = {{QStringLiteral("Pytanie1USPW_2"), &Pytanie1USPW_2},
                                   {QStringLiteral("Pytanie2USPW_2"), &Pytanie2USPW_2}};
    RegisterPITUnitNamed(QStringLiteral("USP1_2"), &UspwCalc, &UspwSuggest, &Usp1Info, &UspwUI, &MakeUspwEngine, hooks);
    RegisterPITUnitNamed(QStringLiteral("USP4_2"), &UspwCalc, &UspwSuggest, &Usp4Info, &UspwUI, &MakeUspwEngine, hooks);
    RegisterPITUnitNamed(QStringLiteral("USP5_2"), &UspwCalc, &UspwSuggest, &Usp5Info, &UspwUI, &MakeUspwEngine, hooks);
}
