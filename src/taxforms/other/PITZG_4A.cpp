/*
 * Calculates and checks the PIT/ZG attachment on income from abroad and the tax paid there.
 * RefreshPitZGContext first settles whose copy this is and which return it goes with; the rules
 * then read that context. PitZGCalc handles one position per call, and FieldRule picks its rule.
 * Amounts flow upwards: sub-fields numbered above 100 give the row incomes, the rows give totals
 * 26 to 28, and PartsRule at position 34 compares the finished parts, so the order in CalcOrder
 * matters. RegisterPITZG_4A hands the unit's entry points and its engine factory to the engine.
 */
#include "taxforms/other/PITZG_4A.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxAmount.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/other/IncomeAttachments.h"

#include <memory>

// The order carries meaning: entries 2k and 2k+1 are the taxpayer's and the spouse's series for
// return kind k of the enum below. RefreshPitZGContext turns a matching index straight into Role,
// so a pattern moved here would tie its copies to another return or person.
const QString TPolaFormulPITZG_4A::Patterns[8] = {
    QStringLiteral("PITZG_Z%n"),    QStringLiteral("PITZG_M_Z%n"),    QStringLiteral("PITZG36L_Z%n"),
    QStringLiteral("PITZG36L_M_Z%n"), QStringLiteral("PITZG38_Z%n"),  QStringLiteral("PITZG38_M_Z%n"),
    QStringLiteral("PITZG39_Z%n"),  QStringLiteral("PITZG39_M_Z%n")};

namespace {

using E_t = TPolaFormulPITZG_4A;

// These values index HasReturn, SpouseReturn and the list of return aliases in
// RefreshPitZGContext, and doubled they index Patterns and Role. The order must stay the same in
// all of these places.
enum { Pit36, Pit36L, Pit38, Pit39 };

TAmount A(E_t* E, int N)
{
    return GetPozAmount(E, N);
}

QString T(E_t* E, int N)
{
    return GetPozText(E, N);
}

// Looks at text and not at amounts, so a typed 0 counts as filled. An empty list gives false.
bool HasText(E_t* E, std::initializer_list<int> Ns)
{
    for (const int n : Ns)
        if (!T(E, n).isEmpty())
            return true;
    return false;
}

QString L(E_t* E, int N)
{
    return GetPozLabel(E, N);
}

void Msg(E_t* E, TMessageKind Kind, const QString& Text)
{
    E->AddMessage(Kind, Text);
}

QString Caption(std::initializer_list<QString> Lines)
{
    return CaptionLines(Lines);
}

const std::vector<TRTabPodpol>& SubFieldTable()
{
    // Built at the first call and kept for the life of the program, so later calls return the same
    // table. An entry holds the row, the sub-field's position, its label and its caption.
    static const std::vector<TRTabPodpol> Table = [] {
        std::vector<TRTabPodpol> t;
        const QString choose = ChooseSubFieldLine;
        // the employment costs of rows 1 (8) and 2 (9)
        for (const int row : {8, 9}) {
            const QString r = QString::number(row);
            // Row 8 gets revenue 108 and costs 430 to 435, row 9 gets 109 and 440 to 445.
            // FieldRule passes the same numbers to EmploymentIncome, so both places must change
            // together.
            const int revenue = 100 + row, base = row == 8 ? 430 : 440;
            t.push_back({quint16(row), quint16(revenue), r + QStringLiteral("a"),
                         r + QStringLiteral("a. Przychód - należności ze stosunku pracy...")});
            const QString k = r + QStringLiteral("-koszty ");
            t.push_back({quint16(row), quint16(base), k + QStringLiteral("a"),
                         Caption({k + QStringLiteral("a. Koszty uzyskania przychodu z jednego stosunku pracy max 1335 zł"), choose})});
            t.push_back({quint16(row), quint16(base + 1), k + QStringLiteral("b"),
                         Caption({k + QStringLiteral("b. Koszty uzyskania przychodu z wielu stosunków pracy max 2002,05 zł"), choose})});
            t.push_back({quint16(row), quint16(base + 2), k + QStringLiteral("c"),
                         Caption({k + QStringLiteral("c. Koszty uzyskania przychodu z jednego stosunku pracy + dojazd z innej"),
                                  QStringLiteral("miejscowości max 1668,72 zł"), choose})});
            t.push_back({quint16(row), quint16(base + 3), k + QStringLiteral("d"),
                         Caption({k + QStringLiteral("d. Koszty uzyskania przychodu z wielu stosunków pracy + dojazd z innej"),
                                  QStringLiteral("miejscowości max 2502,56 zł"), choose})});
            t.push_back({quint16(row), quint16(base + 4), k + QStringLiteral("e"),
                         Caption({k + QStringLiteral("e. Koszty uzyskania przychodu z jednego lub wielu stosunków pracy + dojazd"),
                                  QStringLiteral("z innej miejscowości udokumentowany biletami imiennymi"), choose})});
            t.push_back({quint16(row), quint16(base + 5), k + QStringLiteral("f"),
                         Caption({k + QStringLiteral("f. Inne koszty nielimitowane"), choose})});
        }
        t.push_back({12, 112, QStringLiteral("12a"), QStringLiteral("12a. Przychód - pozarolnicza działalność gospodarcza")});
        t.push_back({12, 212, QStringLiteral("12b"),
                     QStringLiteral("12b. Koszty uzyskania przychodu - pozarolnicza działalność gospodarcza")});
        t.push_back({15, 115, QStringLiteral("15a"), QStringLiteral("15a. Przychód - działalność wykonywana osobiście...")});
        // the costs of personal activity, one pair per point of art. 13
        const char* points[3] = {"5", "7", "9"};
        // Each pass adds a pair, one contract and then several: 459 and 460 as 15b and 15c, 461
        // and 462 as 15d and 15e, 463 and 464 as 15f and 15g. PersonalActivityIncome relies on
        // this alternation when it picks the limit by an even or odd offset from 459.
        for (int i = 0; i < 3; ++i) {
            const QString one = QString(QLatin1Char('b' + 2 * i)), many = QString(QLatin1Char('c' + 2 * i));
            const QString art = QStringLiteral("art.13 pkt ") + QLatin1String(points[i]) + QStringLiteral(" ustawy;");
            t.push_back({15, quint16(459 + 2 * i), QStringLiteral("15") + one,
                         Caption({QStringLiteral("15") + one
                                      + QStringLiteral(". Koszty uzyskania przychodu z tytułu JEDNEGO stosunku prawnego - ") + art,
                                  QStringLiteral("max 1335 zł"), choose})});
            t.push_back({15, quint16(460 + 2 * i), QStringLiteral("15") + many,
                         Caption({QStringLiteral("15") + many
                                      + QStringLiteral(". Koszty uzyskania przychodu od więcej niż jednego podmiotu albo od tego samego podmiotu,")
                                      + (i == 2 ? QStringLiteral(" ") : QString()),
                                  QStringLiteral("ale z tytułu KILKU stosunków prawnych - ") + art,
                                  QStringLiteral("max 2002,05 zł"), choose})});
        }
        t.push_back({15, 465, QStringLiteral("15h"),
                     Caption({QStringLiteral("15h. Koszty uzyskania przychodu - art.13 pkt 2, 4, 6 i 8 ustawy"), choose})});
        t.push_back({18, 118, QStringLiteral("18a"), QStringLiteral("18a. Przychód - najem lub dzierżawa")});
        t.push_back({18, 218, QStringLiteral("18b"), QStringLiteral("18b. Koszty uzyskania przychodu - najem lub dzierżawa")});
        t.push_back({21, 121, QStringLiteral("21a"), QStringLiteral("21a. Przychód - prawa autorskie...")});
        t.push_back({21, 221, QStringLiteral("21b"), QStringLiteral("21b. Koszty uzyskania przychodu - prawa autorskie...")});
        t.push_back({24, 245, QStringLiteral("24a"),
                     Caption({QStringLiteral("24a. Emerytury - renty zagraniczne nieubruttowione stosownie do art.55 ust.6 ustawy"),
                              QStringLiteral("(prawo do emer. - renty i obowiązek podatkowy istniały w dniu 1 stycznia 1992 r. lub po tym dniu)"),
                              choose})});
        t.push_back({24, 246, QStringLiteral("24b"),
                     Caption({QStringLiteral("24b. Emerytury - renty zagraniczne, do których nie stosuje się art.55 ust.6 ustawy"),
                              QStringLiteral("(prawo do emer. - renty i obowiązek podatkowy istniały przed dniem 1 stycznia 1992 r.)"),
                              choose})});
        t.push_back({24, 273, QStringLiteral("24c"),
                     Caption({QStringLiteral("24c. Inne źródła, niewymienione w wierszach od 1 do 5 i w podpolach 24a i 24b"), choose})});
        t.push_back({24, 224, QStringLiteral("24d"), QStringLiteral("24d. Koszty uzyskania przychodu - inne źródła, ...")});
        // The offsets of 100 for revenue and 200 for costs are what RevenueLessCosts counts on for
        // 29 and 31. Part 33 has the further sub-field 333, added below, and therefore a rule of
        // its own in FieldRule.
        for (const int part : {29, 31, 33}) {
            const QString p = QString::number(part);
            t.push_back({quint16(part), quint16(100 + part), p + QStringLiteral("a"), p + QStringLiteral("a. Przychód")});
            t.push_back({quint16(part), quint16(200 + part), p + QStringLiteral("b"),
                         p + QStringLiteral("b. Koszty uzyskania przychodu")});
        }
        t.push_back({33, 333, QStringLiteral("33c"), QStringLiteral("33c. Suma odpisów amortyzacyjnych")});
        return t;
    }();
    return Table;
}

// Sub-fields stand ahead of the closing range 2 to 34, as the row rules read them. Within that
// range the rising order matters too: 26 sums rows 8 to 23, 27 looks at the text of 26, 28 at
// both, and 34 compares the parts once they are worked out. Likewise 224 follows 245, 246 and 273,
// which its check reads.
const std::vector<TFieldRange> CalcOrder = {
    {108, 108}, {430, 435}, {109, 109}, {440, 445}, {112, 112}, {212, 212}, {115, 115}, {459, 465},
    {118, 118}, {218, 218}, {121, 121}, {221, 221}, {245, 246}, {273, 273}, {224, 224}, {129, 129},
    {229, 229}, {131, 131}, {231, 231}, {133, 133}, {233, 233}, {333, 333}, {1, 1}, {101, 102}, {2, 34}};

// the rows' computed incomes are edited through their sub-fields: each row comes before them,
// as Tab passes a sub-field's own entry and opens the row's frame at the row
const std::vector<quint16> TabOrder = {1,   2,   3,   4,   5,   6,   8,   108, 430, 431, 432, 433, 434, 435, 9,
                                       109, 440, 441, 442, 443, 444, 445, 10,  11,  12,  112, 212, 13,  14,  15,
                                       16,  17,  18,  118, 218, 19,  20,  21,  121, 221, 22,  23,  24,  245, 246,
                                       273, 224, 25,  26,  27,  28,  29,  129, 229, 30,  31,  131, 231, 32,  133,
                                       233, 333, 33,  34};

// ---- incomes ----------------------------------------------------------------------------

// Rows 1 and 2: pay less the employee costs (sub-fields Base .. Base + 5), the lump sums cut to
// the highest yearly limit of the kinds filled.
void EmploymentIncome(E_t* E, int N, int Revenue, int Base)
{
    static const char* const kinds[4] = {"z jednego stosunku pracy", "z wielu stosunków pracy",
                                         "z jednego stosunku pracy z dojazdem", "z wielu stosunków pracy z dojazdem"};
    const int year = GetPozDatePart(E, 2, 1);
    int count = 0;
    // The limit starts at minus 1 zł to keep three cases apart: below zero means no lump-sum kind
    // was filled, zero means one was filled but its limit for the year is zero, and above zero is
    // a limit to apply. Starting at zero would bring up the missing-limit hint on a return with no
    // lump sums.
    TAmount total, limit = -TAmount(Currency::fromUnits(10000));
    QString limitText;
    bool anyFilled = false;
    for (int k = 0; k <= 4; ++k) {
        const TAmount amount = A(E, Base + k);
        total += amount;
        if (!IsPositive(amount))
            continue;
        ++count;
        // Kind 4, the costs proved by tickets, counts as filled and is in the total but brings no
        // limit. With tickets alone the limit stays at minus 1 zł and nothing is cut.
        if (k > 3)
            continue;
        // The limit kinds are numbered from 1 while k starts at 0. The highest limit wins, and its
        // text is kept for the notice.
        const TAmount kindLimit = Currency::fromExtended(EmployeeCostLimit(k + 1, year));
        if (kindLimit > limit) {
            limit = kindLimit;
            limitText = QString::fromUtf8(kinds[k]);
        }
    }
    const TAmount lumpSums = A(E, Base) + A(E, Base + 1) + A(E, Base + 2) + A(E, Base + 3);
    // Two lump-sum kinds together do not bring this hint; it needs a lump sum beside ticket costs.
    // It changes no amount.
    if (count > 1 && !NearZero(lumpSums) && !NearZero(A(E, Base + 4)))
        Msg(E, TMessageKind::Hint, QStringLiteral("Nie można jednocześnie zastosować kosztów biletów imiennych i kosztów zryczałtowanych!"));
    // The cut applies to the sum of kinds 0 to 4, not to each kind. With the limits named in the
    // captions, 1000 in 430 and 1500 in 431 make 2500, which is cut to the higher limit, 2002,05.
    if (limit > ZeroAmount && Exceeds(total, limit)) {
        total = limit;
        Msg(E, TMessageKind::Notice, QStringLiteral("W poz.") + L(E, N)
                      + QStringLiteral(" kwotę kosztów uzyskania przychodu ograniczono do przysługującego ")
                      + QStringLiteral("limitu kosztów ") + limitText + QStringLiteral(" w wysokości ")
                      + FormatCalcAmount(E, limit) + QStringLiteral(" zł."));
    } else if (limit == ZeroAmount) {
        Msg(E, TMessageKind::Hint, QStringLiteral("Brak definicji limitów kosztów ze stosunku pracy na rok ") + QString::number(year)
                      + QStringLiteral("!"));
    }
    // The other costs have no limit, so they are added after the cut: 1500 in 430 and 200 in 435
    // give 1335 + 200 = 1535. Added earlier, they would be cut along with the lump sums.
    total += A(E, Base + 5);
    // The first loop left out Base + 5, so the fields are gone through again with it included.
    // Revenue plays no part here: with revenue but no positive cost the income goes through
    // SetResultAmountBlank.
    for (int k = 0; k <= 5; ++k)
        anyFilled = anyFilled || IsPositive(A(E, Base + k));
    const TAmount income = IncomeOf(A(E, Revenue), total);
    if (anyFilled)
        SetResultAmount(E, income);
    else
        SetResultAmountBlank(E, income);
}

// Row 3: personal activity, the costs of each point of art. 13 cut to the 2012 limits.
void PersonalActivityIncome(E_t* E)
{
    SkipVerify(E, true);
    TAmount x[7];
    // Works on local copies, so the cuts below change the sum while the sub-fields keep what was
    // typed.
    for (int i = 0; i < 7; ++i)
        x[i] = A(E, 459 + i);
    static const char* const texts[3] = {"przychodów - art.13 pkt 5 ustawy.", "przychodów - art.13 pkt 7 ustawy.",
                                         "przychodów - art.13 pkt 9 ustawy."};
    // Checks the pairs 459/460, 461/462 and 463/464. This is just a hint: both amounts of a pair
    // still enter the total below.
    for (int i = 0; i < 3; ++i)
        if (IsPositive(x[2 * i]) && IsPositive(x[2 * i + 1]))
            Msg(E, TMessageKind::Hint, QStringLiteral("Wypełniono poz.") + L(E, 459 + 2 * i) + QStringLiteral(" i ") + L(E, 460 + 2 * i)
                          + QStringLiteral(". Można wypełnić tylko jedną z tych pozycji dotyczących kosztów uzyskania ")
                          + QString::fromUtf8(texts[i]));
    // Index 0 is the limit for one contract, index 1 for several, matching the alternating
    // sub-fields.
    const TAmount limits[2] = {Currency::fromExtended(EmployeeCostLimit(1, 2012)),
                               Currency::fromExtended(EmployeeCostLimit(2, 2012))};
    TAmount total;
    // Unlike in EmploymentIncome, each field is cut on its own before it is added. With the
    // caption limits, 1400 in 459 becomes 1335 and 2100 in 460 becomes 2002,05, together 3337,05,
    // and each cut gives its own notice.
    for (int i = 0; i < 6; ++i) {
        const TAmount limit = limits[i % 2];
        if (IsPositive(x[i]) && Exceeds(x[i], limit)) {
            x[i] = limit;
            Msg(E, TMessageKind::Notice, QStringLiteral("W poz.") + L(E, 459 + i)
                          + QStringLiteral(" kwotę kosztów uzyskania przychodu ograniczono do przysługującego ")
                          + QStringLiteral("limitu kosztów w wysokości ") + FormatCalcAmount(E, limit) + QStringLiteral(" zł."));
        }
        total += x[i];
    }
    // Position 465 has no limit, so it joins the sum outside the loop.
    total += x[6];
    const TAmount income = IncomeOf(A(E, 115), total);
    if (NearZero(total))
        SetResultAmountBlank(E, income);
    else
        SetResultAmount(E, income);
}

// For rows whose revenue is at N + 100 and costs at N + 200, such as 112 and 212 for row 12. The
// revenue's text decides how the result is written: a typed 0 counts as filled, while costs
// without revenue do not.
void RevenueLessCosts(E_t* E, int N)
{
    const TAmount income = IncomeOf(A(E, N + 100), A(E, N + 200));
    if (!T(E, N + 100).isEmpty())
        SetResultAmount(E, income);
    else
        SetResultAmountBlank(E, income);
}

// Typed says whether the source fields hold text, whatever the amounts are. A sum of zero that
// comes from typed entries is thus told apart from one that comes from empty fields.
void WriteIf(E_t* E, bool Typed, TAmount Value)
{
    if (Typed)
        SetResultAmount(E, Value);
    else
        SetResultAmountBlank(E, Value);
}

// ---- identification and country ---------------------------------------------------------

void IdentityRule(E_t* E, int N)
{
    // Without a return there is nothing to take the data from, so the person is told what is
    // missing. N must be 1 to 5, as it picks the ending of the message; FieldRule calls this for
    // those positions only.
    if (!E->ReturnFound()) {
        static const char* const tails[5] = {" nie wpisano identyfikatora podatkowego.", " nie wpisano roku.",
                                             " nie wpisano nazwiska.", " nie wpisano imienia.",
                                             " nie wpisano daty urodzenia."};
        MissingDataCheck(E, N, QString::fromUtf8(tails[N - 1]));
        return;
    }
    if (N != 2)
        return;
    // The year is at position 5 on PIT-36 and at position 4 on the other three returns. An empty
    // year there leaves the one on the attachment as it is, and an equal one is not written again.
    const QString year = GetPozTextOf(E, E->ReturnAlias, E->HasReturn[Pit36] ? 5 : 4);
    if (!year.isEmpty() && year != T(E, 2))
        SetResultText(E, year);
}

// Upper-cased letters a-z only, as the country names of the list are written.
QString UpperAscii(const QString& Text)
{
    // Outer spaces go as well, so " Francja " becomes "FRANCJA". Letters outside a to z are left
    // as typed.
    QString text = Text.trimmed();
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return text;
}

void CountryRule(E_t* E)
{
    const QString text = T(E, 6);
    if (text.trimmed().isEmpty()) {
        // An empty name is reported only when checks are being reported, so the hint does not show
        // during ordinary recalculation. The hints further down do not wait for that.
        if (E->ReportChecks())
            Msg(E, TMessageKind::Hint, QStringLiteral("W poz.6 nie wpisano nazwy państwa uzyskania dochodu."));
        return;
    }
    // Two everyday names are replaced by the wording of the list: "holandia" becomes "HOLANDIA"
    // and then "HOLANDIA (NIDERLANDY)". The result is matched by neither replacement, so a further
    // pass leaves it alone.
    QString name = UpperAscii(text);
    if (name == QLatin1String("ANGLIA"))
        name = QStringLiteral("WIELKA BRYTANIA");
    else if (name == QLatin1String("HOLANDIA"))
        name = QStringLiteral("HOLANDIA (NIDERLANDY)");
    // Position 6 is written back only when the name really changed, which keeps a settled name
    // from being stored again on each calculation.
    if (name != text)
        SetPozText(E, 6, name);
    // Poland is tested before the list so that it gets its own explanation, whether or not the
    // list knows the name.
    if (name == QLatin1String("POLSKA"))
        Msg(E, TMessageKind::Hint, QStringLiteral("W PIT/ZG wykazuje się dochody uzyskane poza Polską. Proszę wpisać nazwę właściwego "
                                 "państwa uzyskania dochodu."));
    else if (!IsKnownCountry(name))
        Msg(E, TMessageKind::Hint, QStringLiteral("Program nie potrafi rozpoznać nazwy państwa. Proszę wybrać nazwę państwa z dołączonego spisu!"));
}

// ---- parts C.1 to C.4 against the return -------------------------------------------------

bool ReturnIs(E_t* E, std::initializer_list<int> Kinds)
{
    // While no return is found the answer is false for all kinds, so the messages about a wrong
    // return stay silent on an attachment not yet tied to one.
    if (!E->ReturnFound())
        return false;
    for (const int k : Kinds)
        if (E->HasReturn[k])
            return true;
    return false;
}

void PartsRule(E_t* E)
{
    // Parts C.2 to C.4 are judged by revenue, costs and one further position, not by the income
    // alone. With 100 in both 129 and 229 the income is zero, yet C.2 still counts as filled.
    const bool filled[4] = {IsPositive(A(E, 26) + A(E, 27) + A(E, 28)), IsPositive(A(E, 129) + A(E, 229) + A(E, 30)),
                            IsPositive(A(E, 131) + A(E, 231) + A(E, 32)), IsPositive(A(E, 133) + A(E, 233) + A(E, 33))};
    int count = 0, last = -1;
    for (int i = 0; i < 4; ++i)
        if (filled[i]) {
            ++count;
            last = i;
        }
    if (count > 1) {
        Msg(E, TMessageKind::Hint, QStringLiteral("Można wypełnić tylko jedną z części: C.1., C.2., C.3. lub C.4. Do zeznań PIT-36, "
                                 "PIT-36L, PIT-38, PIT-39 załącza się odrębne załączniki PIT/ZG."));
        // The message goes to the last filled part: with C.1 and C.3 filled, last is 2 and the
        // target is position 32. Entry 0 merely keeps the indexes in step, as two filled parts put
        // last at 1 or more.
        static const int targets[4] = {0, 30, 32, 33};
        if (last > 0)
            E->MoveMessageTo(targets[last]);
    }
    if (ReturnIs(E, {Pit36, Pit36L, Pit38}) && IsPositive(A(E, 33) + A(E, 34)))
        Msg(E, TMessageKind::Error, QStringLiteral("Jeśli podatnik wypełnia część C.4. na PIT/ZG, załącznik PIT/ZG dołącza do zeznania PIT-39."));
}

// One call works out one position and reads the others as they stand, so a rule sees fresh values
// only if its sources came earlier in CalcOrder. Positions without a case have no rule here.
void FieldRule(E_t* E, int N)
{
    switch (N) {
    case 1: case 2: case 3: case 4: case 5: IdentityRule(E, N); return;
    case 6: CountryRule(E); return;
    case 8: EmploymentIncome(E, 8, 108, 430); return;
    case 9: EmploymentIncome(E, 9, 109, 440); return;
    case 15: PersonalActivityIncome(E); return;
    case 10: case 13: case 16: case 19: case 22: case 25:
        // Position N holds the foreign tax and N - 1 the income beside it. With 500 in 9 and
        // nothing in 10 the hint appears; a 0 typed in 10 is text and settles it.
        if (E->ReportChecks() && ReturnIs(E, {Pit36}) && T(E, N).isEmpty() && IsPositive(A(E, N - 1)))
            Msg(E, TMessageKind::Hint, QStringLiteral("W poz.") + L(E, N) + QStringLiteral(" nie wpisano kwoty podatku zapłaconego za granicą. ")
                          + QStringLiteral("Jeśli podatek nie był zapłacony za granicą, należy wpisać 0."));
        return;
    case 12: case 18: case 21: case 29: case 31: RevenueLessCosts(E, N); return;
    case 24:
        // The costs in 224 lower only the other sources in 273, never the pensions, and that
        // difference stops at zero. With 1000 in 245, 200 in 273 and 500 in 224 the row is 1000,
        // not 700.
        WriteIf(E, HasText(E, {273, 245, 246, 224}), A(E, 245) + A(E, 246) + Max0(A(E, 273) - A(E, 224)));
        return;
    case 26: {
        bool typed = false;
        // Text in the whole block 8 to 25 counts, though the sum takes just six of those
        // positions. A block filled only in the other columns therefore gives a written zero here.
        for (int n = 8; n <= 25 && !typed; ++n)
            typed = !T(E, n).isEmpty();
        WriteIf(E, typed, A(E, 8) + A(E, 11) + A(E, 14) + A(E, 17) + A(E, 20) + A(E, 23));
        return;
    }
    case 27:
        // Including 26 in the test passes its filled state on, so entries in the first column
        // alone still give 27 a written zero. Position 28 does the same with 26 and 27, which is
        // why the three must be calculated in rising order.
        WriteIf(E, HasText(E, {26, 9, 12, 15, 18, 21, 24, 10, 13, 16, 19, 22, 25}),
                A(E, 9) + A(E, 12) + A(E, 15) + A(E, 18) + A(E, 21) + A(E, 24));
        return;
    case 28:
        WriteIf(E, HasText(E, {26, 27, 10, 13, 16, 19, 22, 25}),
                A(E, 10) + A(E, 13) + A(E, 16) + A(E, 19) + A(E, 22) + A(E, 25));
        if (ReturnIs(E, {Pit36L, Pit38, Pit39}) && HasText(E, {26, 27, 28}))
            Msg(E, TMessageKind::Error, QStringLiteral("Jeśli podatnik wypełnia część C.1. na PIT/ZG, załącznik PIT/ZG dołącza do zeznania PIT-36."));
        return;
    case 30:
        if (ReturnIs(E, {Pit36, Pit38, Pit39}) && HasText(E, {29, 30}))
            Msg(E, TMessageKind::Error, QStringLiteral("Jeśli podatnik wypełnia część C.2. na PIT/ZG, załącznik PIT/ZG dołącza do zeznania PIT-36L."));
        return;
    case 32:
        if (ReturnIs(E, {Pit36, Pit36L, Pit39}) && HasText(E, {31, 32}))
            Msg(E, TMessageKind::Error, QStringLiteral("Jeśli podatnik wypełnia część C.3. na PIT/ZG, załącznik PIT/ZG dołącza do zeznania PIT-38."));
        return;
    case 33: {
        // The depreciation write-offs in 333 are added back to revenue less costs: 300000 - 280000
        // + 15000 = 35000. Whether the income counts as filled depends on the text of the revenue
        // in 133 alone.
        const TAmount income = IncomeOf(A(E, 133) - A(E, 233) + A(E, 333), ZeroAmount);
        WriteIf(E, !T(E, 133).isEmpty(), income);
        const int year = GetPozDatePart(E, 2, 1);
        if (HasText(E, {133, 233, 333, 34}) && year <= 2008)
            Msg(E, TMessageKind::Hint, QStringLiteral("Części C.4. nie wypełnia się! PIT-39 składa się do uzyskanych dochodów lub "
                                     "poniesionych strat od dnia 1 stycznia 2009 r.."));
        return;
    }
    case 34: PartsRule(E); return;
    case 224:
        // Warns when costs stand beside pensions with no other source in 273. The rule for 24
        // gives such costs no effect, since it takes them from 273 alone.
        if (!NearZero(A(E, 224)) && NearZero(A(E, 273)) && !NearZero(A(E, 245) + A(E, 246)))
            Msg(E, TMessageKind::Hint, QStringLiteral("Koszty uzyskania przychodu nie przysługują od emerytury - renty z zagranicy."));
        return;
    default: return;
    }
}

std::unique_ptr<TPITFormulCalc> MakePitZGEngine()
{
    return std::make_unique<TPolaFormulPITZG_4A>();
}

} // namespace

void TPolaFormulPITZG_4A::InitFieldLinks()
{
    // Links already present are kept, so calling this again adds no duplicates. The person is
    // therefore fixed by what TaxpayerCopy answers when the links are first made.
    if (!FieldLinks().IsEmpty())
        return;
    const QString prefix = TaxpayerCopy() ? QStringLiteral("1") : QStringLiteral("2");
    AddFieldLinksNamed({1}, prefix, {QStringLiteral("NIP_PESEL")}, true);
    AddFieldLinks({3, 4, 5}, prefix);
}

void RefreshPitZGContext(TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    // The cast gives null for null or for another unit's engine, and then nothing happens. Without
    // FullContext the values set before are left untouched.
    if (!E || !E->FullContext)
        return;
    // The steps below only switch things on, so the state of an earlier call must be cleared
    // first. Otherwise a return since removed from the set would still seem to be there.
    for (bool& r : E->Role)
        r = false;
    for (int k = 0; k < 4; ++k)
        E->HasReturn[k] = E->SpouseReturn[k] = false;
    E->ReturnAlias.clear();
    E->CopyNo = 0;
    // Tries copy numbers 1 to 10 against the eight patterns and goes no further once a number has
    // made this a copy. A match records both the series and the number.
    for (int n = 1; n <= 10 && !E->IsCopy(); ++n)
        for (int p = 0; p < 8; ++p)
            if (IsCalcAlias(E, ExpandAliasNumber(E_t::Patterns[p], n))) {
                E->Role[p] = true;
                E->CopyNo = n;
            }
    static const char* const returns[4] = {"PIT36_18", "PIT36L_8", "PIT38_8", "PIT39_4"};
    // Role 2k looks for the taxpayer's return and 2k+1 for the spouse's, whose alias ends in _M.
    // Pattern 3, for example, gives k = 1 and the alias PIT36L_8_M. If nothing is found,
    // ReturnAlias stays empty.
    for (int k = 0; k < 4; ++k) {
        const QString own = QLatin1String(returns[k]);
        const QString spouse = own + QStringLiteral("_M");
        if (E->Role[2 * k] && AttachmentInSet(E, own)) {
            E->HasReturn[k] = true;
            E->ReturnAlias = own;
        } else if (E->Role[2 * k + 1]) {
            // The spouse's own return comes first, and only PIT-36 falls back to the shared one.
            // SpouseReturn stays false in that fallback, which tells a joint return from a
            // separate one.
            if (AttachmentInSet(E, spouse)) {
                E->HasReturn[k] = E->SpouseReturn[k] = true;
                E->ReturnAlias = spouse;
            } else if (k == Pit36 && AttachmentInSet(E, own)) {
                // the spouse's copy of a joint PIT-36
                E->HasReturn[k] = true;
                E->ReturnAlias = own;
            }
        }
    }
}

void PitZGCalc(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    if (!E || NrPola == 0)
        return;
    E->UseValueText = true;
    // The identifier is checked only when it is filled in and the copy is known, since the wording
    // names the taxpayer or the spouse. The missing identifier is left to IdentityRule, reached
    // through FieldRule below.
    if (NrPola == 1 && !T(E, 1).isEmpty() && E->IsCopy())
        CheckTaxIdMarks(E, 1, 0, E->TaxpayerCopy() ? QStringLiteral("podatnika") : QStringLiteral("małżonka"), false,
                        101, 102);
    FieldRule(E, NrPola);
}

void PitZGSuggest(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    if (PolaFormul)
        SuggestIdentifierAndMarks(PolaFormul, NrPola);
}

QVariant PitZGInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola)
{
    // Shared data about the form, built once. RefreshContext is passed as a pointer so that the
    // common attachment code can have this unit's context set without knowing the unit.
    static const TAttachmentInfo Info = [] {
        TAttachmentInfo info;
        info.Symbol = QStringLiteral("PITZG_4A");
        info.ShortSymbol = QStringLiteral("PITZG");
        info.ShortCaption = QStringLiteral("PIT/ZG(4)(za 2012)");
        info.Title = QStringLiteral("Informacja o wysokości dochodów z zagranicy i zapłaconym podatku");
        info.DisplaySymbol = QStringLiteral("PIT/ZG");
        info.FormVersion = 41;
        info.DescriptionPrefix = QStringLiteral("PIT/ZG - ");
        info.DescriptionPositions = {3, 4};
        info.RefreshContext = &RefreshPitZGContext;
        return info;
    }();
    QVariant answer;
    if (AnswerAttachmentInfo(Info, Nr, PolaFormul, answer))
        return answer;
    // The tables are handed over through PolaFormul, so an empty QVariant is returned even when
    // the request was met.
    if (AnswerUnitTables({SubFieldTable(), CalcOrder, TabOrder}, Nr, PolaFormul))
        return QVariant();
    // Only position 6, the country, has a choice list. The request goes unanswered without an
    // engine, as the list is set on it.
    if (Nr == PITInfo::ChoiceTable && PolaFormul && NrPola == 6) {
        PolaFormul->SetChoiceTableCount(CountryChoiceTable().constData(), CountryCount() + 1);
        return 1;
    }
    return QVariant();
}

QVariant PitZGUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject*, TFormulField* Field)
{
    // Rows 8, 9 and 15 are the ones whose costs are split into several limited kinds, and each
    // opens a frame of its own.
    static const std::vector<TSpecialEditorUse> Editors = {
        {QStringLiteral("TFrame_KosztySPFieldZG"), {8}},
        {QStringLiteral("TFrame_KosztySPFieldZG2"), {9}},
        {QStringLiteral("TFrame_KosztyDzialOsobFieldZG"), {15}}};
    if (Code != PITUI::FieldEditor)
        return QVariant();
    return AnswerUnitUI(Code, FormWindow, PolaFormul, Field, Editors, 0, 0);
}

void RegisterPITZG_4A()
{
    RegisterPITUnit(&PitZGCalc, &PitZGSuggest, &PitZGInfo, &PitZGUI, &MakePitZGEngine);
}
