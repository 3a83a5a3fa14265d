// Part D (donees) and part E (children) of PIT/O: the children table over the copies of both
// persons and the child relief it gives.

#include "base/QelFields.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/other/PITO_18A.h"
#include "taxforms/other/UnitCall.h"

#include <QDate>

namespace {

// Box 1 of a whole-year position; the twelve boxes of a month set.
const TChoiceSet OneBox = TChoiceSet().set(1);
// Bit m stands for box m and bit 0 stays clear, the numbering that TChoiceSet and the
// std::bitset<13> month sets share in this code.
const TChoiceSet MonthBoxes = [] {
    TChoiceSet boxes;
    for (int m = 1; m <= 12; ++m)
        boxes.set(size_t(m));
    return boxes;
}();

// The reads of one copy's children rows, each what GetPozText, GetPozDate and IsPozInSet of
// that copy give. A position its engine has already calculated in this pass, or is
// calculating now, is read as it stands (SettledPosition): the table is rebuilt at every
// whole-document step of the first copies, several times a pass, so most of its reads are
// of such positions.
class TCopyRows {
public:
    // Copy nullptr (no copy to read, or left out) reads nothing; Reader is the engine whose
    // calculation reads the rows.
    TCopyRows(TCustomFormulCalc* Reader, TCustomFormulCalc* Copy)
        : m_reader(Reader)
        , m_copy(Copy)
        , m_rows(dynamic_cast<TPITFormulCalc*>(Copy))
    {
    }

    QString Text(int N) const
    {
        // A null copy gives empty text here, 0 in Date, false in InSet and no months in Months.
        // ReadSeries relies on this to pass over a left-out copy without a check of its own.
        if (!m_copy)
            return QString();
        // A settled position is taken straight from the field; otherwise Read has the copy's
        // engine calculate it first and the text goes through ReadText. Both ways trim, so a box
        // holding just spaces counts as empty when the child's key is built.
        if (TFormulField* field = Settled(N))
            return field->GetValueText().trimmed();
        const TFormulField* field = Read(N);
        return field ? m_copy->ReadText(field).trimmed() : QString();
    }
    double Date(int N) const
    {
        if (!m_copy)
            return 0;
        TFormulField* field = Settled(N);
        if (!field)
            field = Read(N);
        // 0 means no date, whether the copy, the field or the entry is missing; ReadSeries then
        // tries the PESEL.
        return field ? field->GetDate() : 0;
    }
    bool InSet(int N, const TChoiceSet& Set) const
    {
        if (!m_copy)
            return false;
        TFormulField* field = Settled(N);
        if (!field)
            field = Read(N);
        return field && (field->GetChoices() & Set).any();
    }
    // The months a whole-year box or a month set give: all twelve for box 1 of WholeYear, else
    // the boxes of Months. The month set is read (and so calculated) once, not once per box.
    std::bitset<13> Months(int WholeYear, int Months) const
    {
        std::bitset<13> out;
        if (!m_copy)
            return out;
        // The whole-year box wins: when it is marked the month set isn't looked at, so its boxes
        // can neither reduce nor add to the twelve months.
        if (InSet(WholeYear, OneBox)) {
            for (int m = 1; m <= 12; ++m)
                out.set(size_t(m));
            return out;
        }
        // This call comes before Field on purpose: InSet gets the month set calculated if it
        // wasn't settled, and Field then just picks up the stored choices. Without it, Field could
        // return choices from before the calculation.
        if (!InSet(Months, MonthBoxes))
            return out;
        // Starting from the mask and and-ing the choices into it drops whatever lies outside boxes
        // 1 to 12.
        TChoiceSet boxes = MonthBoxes;
        if (TFormulField* field = Field(Months))
            boxes &= field->GetChoices();
        for (int m = 1; m <= 12; ++m)
            if (boxes.test(size_t(m)))
                out.set(size_t(m));
        return out;
    }

private:
    // Finds the field without calculating it, so it fits only after a read through Settled or
    // Read, as Months does.
    TFormulField* Field(int N) const
    {
        if (!m_rows)
            return FindFieldNo(m_copy, N);
        // read as it stands
        TFormulField* field = m_rows->FindPositionField(N);
        if (field)
            field->MarkReadInPass();
        return field;
    }
    // a position the copy has settled in this pass, recorded as read
    TFormulField* Settled(int N) const
    {
        // Null for a copy that isn't a TPITFormulCalc as well as for a position not yet settled;
        // in both cases the callers fall back to Read. The read is recorded here because this
        // route bypasses ReadOther.
        TFormulField* field = m_rows ? m_rows->SettledPosition(N) : nullptr;
        if (field)
            m_reader->RecordRead(m_copy, field);
        return field;
    }
    // a position calculated first by the copy's engine
    TFormulField* Read(int N) const { return m_reader->ReadOther(m_copy, m_copy->FindPositionField(N)); }

    // Plain pointers, none of them deleted here. m_rows is the same engine as m_copy, seen as a
    // TPITFormulCalc, and is null when the copy is null or of another type.
    TCustomFormulCalc* m_reader;
    TCustomFormulCalc* m_copy;
    TPITFormulCalc* m_rows;
};

// Any of the twelve month boxes of N: one read of the month set, as TCopyRows::Months does.
bool AnyMonth(const TUnitCall& C, int N)
{
    return IsPozInSet(C.E, N, MonthBoxes);
}

// Merges the rows of one person's copies into E->Children, one entry per key. OwnPass tells
// whether the months of the first column go to MonthsOwn or to MonthsOther; MonthsAny gets them
// either way. It adds to what is there, so the caller clears the table first.
void ReadSeries(TPolaFormulPITO_18A* E, int Series, bool OwnPass)
{
    for (int n = 1; n <= PitOMaxCopies; ++n) {
        const QString& alias = PitOCopyAlias(Series, n);
        // The copy's engine is looked up once for all its rows: the reads below are those of
        // GetPozTextOf and its kin, which read nothing where either document is left out.
        TCustomFormulCalc* found = E->LookupCalc(alias);
        // The first alias without an engine ends the series: if copy 2 isn't there, copy 3 isn't
        // read. A copy that exists but is excluded doesn't end it; it reads as empty and the loop
        // goes on.
        if (!found)
            break;
        const TCopyRows copy(E, E->IsExcluded() || found->IsExcluded() ? nullptr : found);
        for (int k = 1; k <= 5; ++k) {
            // Rows lie ten positions apart. For k = 3, j is 20: the PESEL is at 111, the names at
            // 112 and 113, the birth date at 114, the whole-year boxes at 115 and 116 and the
            // month sets at 117 and 118.
            const int j = 10 * (k - 1);
            const QString pesel = copy.Text(91 + j);
            // The names are read only when there is no PESEL, so the key is either the PESEL alone
            // or first name plus surname. Names typed beside a PESEL therefore can't split one
            // child into two entries.
            const QString first = pesel.isEmpty() ? copy.Text(92 + j) : QString();
            const QString surname = pesel.isEmpty() ? copy.Text(93 + j) : QString();
            // a row with none of the three is no child (its key would be empty)
            if (pesel.isEmpty() && first.isEmpty() && surname.isEmpty())
                continue;
            const QString key = pesel + first + surname;
            auto it = E->Children.find(key);
            // The first row found for a child fixes its alias, row number and birth date; later
            // rows with the same key only add months. PitOChildRelief uses that alias and row
            // number to find the boxes its message is about.
            if (it == E->Children.end()) {
                TRTablicyDzieci row;
                row.Alias = alias;
                row.ChildNo = k;
                row.Pesel = pesel;
                row.FirstName = first;
                row.Surname = surname;
                row.BirthDate = copy.Date(94 + j);
                // Without a typed date the birth date is taken from the PESEL. If that gives no
                // valid date either, BirthDate stays 0 and RebuildChildrenTable leaves the child's
                // months uncut.
                if (row.BirthDate == 0 && !pesel.isEmpty()) {
                    const QDate born = BirthDateFromPESEL(pesel);
                    double serial = 0;
                    if (born.isValid() && EncodeDateSerial(born.year(), born.month(), born.day(), serial))
                        row.BirthDate = serial;
                }
                it = E->Children.emplace(key, row).first;
            }
            TRTablicyDzieci& row = it->second;
            const std::bitset<13> months = copy.Months(95 + j, 97 + j);
            // The months are joined as a union, so a month marked on two copies, or by both
            // persons, counts once in MonthsAny. Own January to June and the other's April to
            // September make nine months, not twelve.
            row.MonthsAny |= months;
            (OwnPass ? row.MonthsOwn : row.MonthsOther) |= months;
            // In a joint return the second column of the same row holds the spouse's boxes.
            // Otherwise that column is not read and the other person's months come from their own
            // series, in a second call.
            if (E->Joint) {
                const std::bitset<13> other = copy.Months(96 + j, 98 + j);
                row.MonthsAny |= other;
                row.MonthsOther |= other;
            }
        }
    }
}

long double MonthsAmount(const std::bitset<13>& Months)
{
    // Left unrounded so that the totals are rounded once, after adding up the children. Bit 0 is
    // never set, so the count is at most 12.
    return ChildReliefPerMonth.toExtended() * (long double)Months.count();
}

} // namespace

void RebuildChildrenTable(TPolaFormulPITO_18A* E)
{
    // Cleared before the early return, so that later copies, and forms for neither ForTaxpayer nor
    // ForSpouse, end with an empty table and a count of 0 instead of rows from an earlier step.
    E->Children.clear();
    E->OwnChildCount = 0;
    if (!(E->ForTaxpayer || E->ForSpouse) || E->CopyNo > 1)
        return;
    const int own = E->ForTaxpayer ? PitOTaxpayerSeries : PitOSpouseSeries;
    const int other = E->ForTaxpayer ? PitOSpouseSeries : PitOTaxpayerSeries;
    // The order matters twice: children found in both series keep the alias of the own copy, and
    // the count is taken before the other series is added. With two own children, and one of them
    // plus a new one in the other series, the table has three entries but OwnChildCount is 2.
    ReadSeries(E, own, true);
    E->OwnChildCount = int(E->Children.size());
    if (!E->Joint)
        ReadSeries(E, other, false);
    for (auto& [key, row] : E->Children) {
        int y = 0, m = 0, d = 0;
        if (row.BirthDate != 0 && DecodeDateSerial(row.BirthDate, y, m, d)) {
            // Drops the months before the birth and keeps the month of birth. For a child born in
            // April 2012 with the whole-year box marked, January to March go and nine months
            // remain. A birth in January 2012 or in an earlier year changes nothing.
            if (y == 2012 && m >= 2) {
                for (int month = 1; month < m; ++month) {
                    // The flags have to be taken before the resets below, as they are the one
                    // trace left of a month marked too early; PitOChildRelief turns them into
                    // messages.
                    row.EarlyOwn = row.EarlyOwn || row.MonthsOwn.test(size_t(month));
                    row.EarlyOther = row.EarlyOther || row.MonthsOther.test(size_t(month));
                    row.MonthsAny.reset(size_t(month));
                    row.MonthsOwn.reset(size_t(month));
                    row.MonthsOther.reset(size_t(month));
                }
            } else if (y > 2012) {
                // Born after 2012: no month counts, so all of the child's amounts become 0.
                row.MonthsAny.reset();
                row.MonthsOwn.reset();
                row.MonthsOther.reset();
            }
        }
        // Computed after the months are cut, so the amounts hold only months that count. Outside a
        // joint return AmountOther is 0, though the other person's months still feed AmountAny
        // through the union.
        row.AmountAny = MonthsAmount(row.MonthsAny);
        row.AmountOwn = MonthsAmount(row.MonthsOwn);
        row.AmountOther = E->Joint ? MonthsAmount(row.MonthsOther) : 0;
    }
}

Currency ChildReliefTotal(TPolaFormulPITO_18A* E)
{
    // The table is built for the first copy alone, so later copies report zero relief.
    if (E->CopyNo >= 2)
        return Currency();
    long double sum = 0;
    for (const auto& [key, row] : E->Children)
        sum += row.AmountAny;
    return RoundToGrosz(sum);
}

// The part of the relief due to one person. Spouse chooses between the two columns of a joint
// return and has no effect otherwise, where the form's own ForSpouse decides.
Currency ChildReliefShare(TPolaFormulPITO_18A* E, bool Spouse)
{
    if (E->CopyNo >= 2)
        return Currency();
    long double a = 0, p = 0, s = 0;
    for (const auto& [key, row] : E->Children) {
        a += row.AmountAny;
        p += row.AmountOwn;
        if (E->Joint)
            s += row.AmountOther;
    }
    TAmount result;
    if (E->Joint) {
        // The total a is split in proportion to the months each person marked. If one child has
        // twelve months marked by the taxpayer and six of them by the spouse, a is worth 12 months
        // and the ratio is 6 / 18, so the spouse gets 4 months' worth and the taxpayer 8. With no
        // months at all the ratio is 0, which avoids a division by zero.
        const long double ratio = p + s > 0 ? s / (p + s) : 0;
        const TAmount otherPart = RoundToGrosz(a * ratio);
        // Only the spouse's part is rounded from the ratio; the taxpayer gets the remainder.
        // Rounding both separately could make them miss the rounded total by a grosz.
        result = Spouse ? otherPart : TAmount(RoundToGrosz(a)) - otherPart;
    } else if (E->ForSpouse) {
        // With separate returns the taxpayer's first copy is served first and the spouse gets what
        // it leaves of the common total. If it already took more than the total, the difference is
        // negative and Max0 below turns it into 0.
        result = TAmount(RoundToGrosz(a)) - TAmount(GetPozAmountOf(E, PitOCopyAlias(PitOTaxpayerSeries, 1), 35));
    } else {
        result = RoundToGrosz(a);
    }
    return Max0(result);
}

// ---- part D -------------------------------------------------------------------------------

// D1: the donee block whose fields F belongs to.
bool PitODonee(const TUnitCall& C, TPolaFormulPITO_18A* O)
{
    const int F = C.No;
    // The two donee blocks have the same layout, starting at 51 and 71. For the first, the amounts
    // are 260 and 360 for the taxpayer and 261 and 361 for the spouse, with their sums shown at 60
    // and 61.
    for (int first : {51, 71}) {
        const int amountA = first + 209;  // 260 / 280
        const int spouseA = amountA + 1;  // 261 / 281
        if (F == first + 7) {
            // The code is tested only when the country reads POLSKA, in whatever letter case;
            // foreign codes pass as typed. An empty code is left to PitODoneeAddress.
            if (C.HasText(F) && C.T(first + 1).trimmed().toUpper() == QStringLiteral("POLSKA") && !IsValidPostCode(C.T(F)))
                C.Msg(TMessageKind::Error, QStringLiteral("Niepoprawny kod pocztowy w poz.") + C.L(F) + QStringLiteral("."));
            return true;
        }
        if (F == amountA) {
            const QString both = QStringLiteral("Należy wypełnić tylko jedno z podpól, jedną z kwot darowizny należy wpisać w kolejnej części!");
            if (IsPositive(C.A(amountA)) && IsPositive(C.A(amountA + 100)))
                C.Msg(TMessageKind::Hint, QStringLiteral("Jednocześnie wpisano kwotę przekazanej darowizny w poz.") + C.L(amountA) + QStringLiteral(" oraz ")
                             + C.L(amountA + 100) + QStringLiteral(". ") + both);
            if (C.Checking()) {
                bool anyText = false;
                // Offset 2 is not in the list, so text at 53 or 73 alone doesn't count as a donee
                // that needs an amount.
                for (int n : {0, 1, 3, 4, 5, 6, 7, 8})
                    anyText = anyText || C.HasText(first + n);
                if (anyText) {
                    const int sumField = first + 9;
                    if (!O->Joint) {
                        // When the parent form isn't known and position 4 is above 1, an amount in
                        // the spouse's sub-fields is enough as well, so the hint isn't given for a
                        // donation entered just there.
                        const bool four = !O->ParentKnown && C.I(4) > 1;
                        const TAmount tested = four ? C.Sum({amountA, amountA + 100, spouseA, spouseA + 100})
                                                    : C.Sum({amountA, amountA + 100});
                        if (tested < AmountTolerance)
                            C.Msg(TMessageKind::Hint, QStringLiteral("Nie podano kwoty darowizny w poz.") + C.L(sumField) + QStringLiteral("."));
                    } else if (C.Sum({amountA, amountA + 100, spouseA, spouseA + 100}) < AmountTolerance) {
                        C.Msg(TMessageKind::Hint, QStringLiteral("Nie podano kwoty darowizny w poz.") + C.L(sumField) + QStringLiteral(" lub/i poz.")
                                     + C.L(sumField + 1) + QStringLiteral("."));
                    }
                }
            }
            return true;
        }
        if (F == spouseA) {
            // The remaining checks concern a spouse's amount that was really entered, so an empty
            // or zero one ends here as handled.
            if (!IsPositive(C.A(spouseA)))
                return true;
            if (IsPositive(C.A(spouseA + 100)))
                C.Msg(TMessageKind::Hint, QStringLiteral("w części małżonka jednocześnie wpisano kwotę przekazanej darowizny w poz.") + C.L(spouseA)
                             + QStringLiteral(" oraz ") + C.L(spouseA + 100)
                             + QStringLiteral(". Należy wypełnić tylko jedno z podpól, jedną z kwot darowizny należy wpisać w "
                                              "kolejnej części!"));
            if (O->ParentIs28)
                C.Msg(TMessageKind::Hint, QStringLiteral("Nie należy wpisywać odliczeń małżonka, jeśli jest wypełniany PIT-28! Osobny PIT/O należy "
                                        "dołączyć do oddzielnego zeznania małżonka PIT-28, 36 lub 37!"));
            else if ((O->ParentIs36 || O->ParentIs37) && !O->Joint)
                C.Msg(TMessageKind::Hint, QStringLiteral("Nie należy wpisywać odliczeń małżonka, jeśli w zeznaniu PIT-36 lub PIT-37 w poz.6 nie "
                                        "zaznaczono kwadratu 2 lub 3. Jeśli małżonek składa osobne zeznanie, należy wypełnić "
                                        "oddzielny PIT/O i dołączyć do zeznania małżonka."));
            return true;
        }
    }
    return false;
}

// D2: the address of a donee that was named or given an amount (full check).
bool PitODoneeAddress(const TUnitCall& C, TPolaFormulPITO_18A*)
{
    const int F = C.No;
    // Each block runs to its two sums, 51 to 61 and 71 to 81. Returning false hands other
    // positions back to the caller, while true means handled, even when there was nothing to
    // report.
    const int first = (F >= 51 && F <= 61) ? 51 : (F >= 71 && F <= 81) ? 71 : 0;
    if (first == 0)
        return false;
    if (!C.Checking())
        return true;
    // the length of the block's texts put together (each is read, and so calculated)
    qsizetype joined = 0;
    for (int n = first; n <= first + 8; ++n)
        joined += C.T(n).size();
    // No amount and at most one character in the whole block counts as an unused donee, so a lone
    // dash doesn't call for an address.
    if (C.Sum({first + 9, first + 10}).isZero() && joined < 2)
        return true;
    if (C.HasText(F))
        return true;
    const char* ending = nullptr;
    // The required fields are those at offsets 0, 1, 3, 5 and 7. The others, such as 53 or 55, may
    // stay empty: default returns before the message, so ending is never null there.
    switch (F - first) {
    case 0: ending = " nie wpisano nazwy pełnej."; break;
    case 1: ending = " nie wpisano kraju."; break;
    case 3: ending = " nie wpisano miejscowości."; break;
    case 5: ending = " nie wpisano nr domu."; break;
    case 7: ending = " nie wpisano kodu pocztowego."; break;
    default: return true;
    }
    C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(F) + QString::fromUtf8(ending));
    return true;
}

// D3: the donee's amounts are the sums of their two sub-fields.
bool PitODonationSums(const TUnitCall& C)
{
    const int F = C.No;
    if (F != 60 && F != 61 && F != 80 && F != 81)
        return false;
    // For 60 this adds 260 and 360, for 81 it adds 281 and 381.
    C.AmountBlank(C.A(F + 200) + C.A(F + 300));
    return true;
}

// ---- part E -------------------------------------------------------------------------------

namespace {

// E1 and E2, at the PESEL of row j (at the first row's also for the whole part).
[[gnu::noinline]] void ChildRowEntries(const TUnitCall& C, TPolaFormulPITO_18A* O, int j)
{
    const int F = C.No;
    // Done once for the whole part, at 91, but it looks at all five rows. Each row with an entry
    // or a marked box gives its own hint, and the cursor goes to 91 whichever row it was.
    if (F == 91 && (O->ForTaxpayer28 || O->ForSpouse28)) {
        for (int k = 0; k < 50; k += 10) {
            bool any = false;
            for (int c = 91; c <= 94; ++c)
                any = any || C.HasText(c + k);
            any = any || C.Box(95 + k, {1}) || C.Box(96 + k, {1}) || AnyMonth(C, 97 + k) || AnyMonth(C, 98 + k);
            if (any) {
                C.Msg(TMessageKind::Hint, QStringLiteral("Części E nie wypełniają podatnicy składający załącznik PIT/O wraz z zeznaniem PIT-28."));
                C.MoveTo(91);
            }
        }
    }
    if ((O->ForTaxpayer || O->ForSpouse) && !C.T(F).trimmed().isEmpty()) {
        // The date at 94 + j is tested as text with the names, so any one of the three beside a
        // PESEL is enough for the error.
        if (!(C.T(92 + j) + C.T(93 + j) + C.T(94 + j)).trimmed().isEmpty()) {
            C.Msg(TMessageKind::Error, QStringLiteral("W części E wystarczy wpisać numer PESEL dziecka LUB imię, nazwisko i datę urodzenia."));
            if (C.HasText(92 + j))
                C.MoveTo(92 + j);
        }
        CheckPeselBirthDate(C.E, 91 + j, 94 + j, QStringLiteral("dziecka"));
    }
}

// E3, at the boxes (column Col of row j).
[[gnu::noinline]] void ChildRowBoxes(const TUnitCall& C, TPolaFormulPITO_18A* O, int col, int j)
{
    const int n = j / 10 + 1;
    const bool with28 = O->ForTaxpayer28 || O->ForSpouse28;
    // the row's number as the messages end with it, built only for a message
    const auto row = [n] { return QString::number(n) + QStringLiteral("."); };
    switch (col) {
    case 97: {
        // The check of a whole row hangs on column 97, so it runs once per row and not again at
        // its other boxes.
        if (C.Checking() && !with28) {
            // unmarked means that no box that counts is set: the taxpayer's column, and in a joint
            // return the spouse's too. Three cases follow: a child without boxes, boxes without a
            // child, and boxes with no PESEL, where surname, first name and birth date are each
            // required.
            bool unmarked = !AnyMonth(C, 97 + j) && !C.Box(95 + j, {1});
            if (O->Joint)
                unmarked = unmarked && !AnyMonth(C, 98 + j) && !C.Box(96 + j, {1});
            const bool named = !(C.T(93 + j) + C.T(92 + j) + C.T(91 + j)).trimmed().isEmpty();
            if (unmarked && named) {
                C.Msg(TMessageKind::Hint, QStringLiteral("Nie zaznaczono kwadratu(-ów) w części E.") + row());
            } else if (!unmarked && !named) {
                C.Msg(TMessageKind::Error, QStringLiteral("Nie wpisano danych dziecka mimo zaznaczenia kwadratu(-ów) w części E.") + row());
                C.MoveTo(91 + j);
            } else if (!unmarked && C.T(91 + j).trimmed().isEmpty()) {
                if (C.T(93 + j).trimmed().isEmpty()) {
                    C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(93 + j) + QStringLiteral(" nie wpisano nazwiska dziecka."));
                    C.MoveTo(93 + j);
                }
                if (C.T(92 + j).trimmed().isEmpty()) {
                    C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(92 + j) + QStringLiteral(" nie wpisano imienia dziecka."));
                    C.MoveTo(92 + j);
                }
                if (GetPozDate(C.E, 94 + j) == 0) {
                    C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(94 + j) + QStringLiteral(" nie wpisano daty urodzenia dziecka."));
                    C.MoveTo(94 + j);
                }
            }
        }
        // The whole-year box and the month set exclude each other, and C.Trigger decides which one
        // gives way: 97 is emptied when 95 is the trigger, 95 when 97 is. Without that test, a row
        // with both filled could lose both. Columns 96 and 98 work the same way for the spouse.
        if (C.Trigger == 95 + j && C.Box(95 + j, {1}))
            SetPozText(C.E, 97 + j, QString());
        break;
    }
    case 98:
        // Outside a joint return ReadSeries skips the spouse's column, so marks there would give
        // no relief.
        if (!O->Joint && (AnyMonth(C, 98 + j) || C.Box(96 + j, {1})))
            C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie zaznaczono kwadrat(-y) małżonka w części E.") + row());
        if (C.Trigger == 96 + j && C.Box(96 + j, {1}))
            SetPozText(C.E, 98 + j, QString());
        break;
    case 95:
        if (C.Trigger == 97 + j && AnyMonth(C, 97 + j))
            SetPozText(C.E, 95 + j, QString());
        break;
    case 96:
        if (C.Trigger == 98 + j && AnyMonth(C, 98 + j))
            SetPozText(C.E, 96 + j, QString());
        break;
    default: break;
    }
}

} // namespace

bool PitOChildRules(const TUnitCall& C, TPolaFormulPITO_18A* O, int Step)
{
    const int F = C.No;
    if (F < 91 || F > 138)
        return false;
    // The integer division finds the row: for F = 117 it gives j = 20 and column 97. Numbers
    // between the rows, such as 99 or 100, come out above column 98 and are not handled here.
    const int j = (F - 91) / 10 * 10;
    const int col = F - j;  // 91 .. 98 of row 1
    if (col > 98)
        return false;
    // Step 4 runs the checks at the PESEL; any other step runs those at the boxes. The name and
    // date columns have no rule of their own but still count as handled.
    if (Step == 4) {
        if (col == 91)
            ChildRowEntries(C, O, j);
    } else if (col >= 95) {
        ChildRowBoxes(C, O, col, j);
    }
    return true;
}

// E6 with E4: the automatic child relief of 235 and 236 and the months before a birth.
bool PitOChildRelief(const TUnitCall& C, TPolaFormulPITO_18A* O)
{
    if (C.No != 235 && C.No != 236)
        return false;
    // The text 2 at position 335 switches from typed to computed relief.
    const bool automatic = C.T(335) == QStringLiteral("2");
    if (C.No == 235) {
        if (automatic) {
            if (O->CopyNo == 1) {
                if (O->ForTaxpayer || O->ForSpouse) {
                    SetPozAmount(C.E, 235, ChildReliefShare(O, false));
                    // A computed zero is written out as the text 0,00, in contrast to 236 outside
                    // a joint return, which is emptied.
                    if (C.A(235).isZero())
                        SetPozText(C.E, 235, QStringLiteral("0,00"));
                } else if (O->ForTaxpayer28 || O->ForSpouse28) {
                    C.Msg(TMessageKind::Hint, QStringLiteral("Nie można odliczyć ulgi prorodzinnej od podatku wykazanego w PIT-28."));
                }
            } else {
                C.Msg(TMessageKind::Error, QStringLiteral("Automatyczne obliczanie ulgi prorodzinnej należy zaznaczyć na pierwszym załączniku PIT/O."));
            }
        } else if (C.Checking()) {
            // For typed relief the table gives the upper limit. On later copies ChildReliefTotal
            // is zero, so any positive amount there exceeds it.
            const TAmount limit = ChildReliefTotal(O);
            const QString over = QStringLiteral("Suma kwot ulgi na dzieci przekracza limit obliczony na podstawie danych w części(-ach) E.");
            if (O->Joint) {
                if (C.A(235) > limit)
                    C.Msg(TMessageKind::Hint, over);
            } else if (O->ForTaxpayer || O->ForSpouse) {
                const QString& other = PitOCopyAlias(O->ForTaxpayer ? PitOSpouseSeries : PitOTaxpayerSeries, 1);
                // With separate returns the limit covers the children of both persons, so the 235
                // of the other person's first copy is added before comparing.
                if (limit < C.A(235) + C.AOf(other, 235))
                    C.Msg(TMessageKind::Hint, over);
            }
        }
        return true;
    }
    // Writes 236 before the limit is tested below, so that the test sees the new amount together
    // with 235.
    if (automatic && O->CopyNo == 1) {
        if (O->Joint) {
            SetPozAmount(C.E, 236, ChildReliefShare(O, true));
            if (C.A(236).isZero())
                SetPozText(C.E, 236, QStringLiteral("0,00"));
        } else {
            SetPozText(C.E, 236, QString());
        }
    }
    if (C.Checking() && O->Joint && IsPositive(C.A(236)) && TAmount(ChildReliefTotal(O)) < C.Sum({236, 235}))
        C.Msg(TMessageKind::Hint, QStringLiteral("Suma kwot ulgi na dzieci przekracza limit obliczony na podstawie danych w części(-ach) E."));
    if (O->ForTaxpayer28 || O->ForSpouse28)
        return true;
    for (const auto& [key, row] : O->Children) {
        // Box numbers make sense only within the copy the row came from, so children first found
        // on another copy are passed over.
        if (row.Alias.compare(O->OwnAlias, Qt::CaseInsensitive) != 0)
            continue;
        // ChildNo 3 gives 115, the taxpayer's whole-year box of the third row; the spouse's is one
        // higher.
        const int box = 95 + 10 * (row.ChildNo - 1);
        const auto early = [&C](int Field) {
            C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(Field) + QStringLiteral(" zaznaczono miesiące wcześniejsze od dnia urodzenia dziecka."));
            C.MoveTo(Field);
        };
        if (row.EarlyOwn)
            early(box);
        if (row.EarlyOther)
            early(box + 1);
    }
    return true;
}

// E5: the number of children comes from part E.
bool PitOChildCount(const TUnitCall& C, TPolaFormulPITO_18A* O)
{
    if (C.No != 34)
        return false;
    const QString noCount = QStringLiteral(" nie wpisano liczby dzieci. Ilość dzieci jest obliczana na podstawie danych w części E "
                                           "załącznika(-ów) PIT/O. Należy poprawnie wpisać dane dzieci w części E.");
    // With PIT-28 a count typed in gets a hint, and an empty or zero one passes through to the
    // returns below; no count is computed in either case.
    if (O->ParentIs28 && C.I(34) > 0) {
        C.Msg(TMessageKind::Hint, QStringLiteral("Poz.") + C.L(34) + QStringLiteral(" nie wypełniają podatnicy składający załącznik PIT/O wraz z zeznaniem PIT-28."));
        return true;
    }
    // The count belongs on the first copy. Later ones get a hint if a number was typed and never
    // reach the calculation.
    if (C.I(4) >= 2) {
        if (C.I(34) >= 1) {
            C.Msg(TMessageKind::Hint, QStringLiteral("Liczbę dzieci z poz.") + C.L(34) + QStringLiteral(" należy wpisać w załączniku PIT/O nr 1."));
            C.SkipVerify();
        }
        return true;
    }
    if (O->ParentIs28)
        return true;
    const int count = O->OwnChildCount;
    C.E->BlankZeroInteger = true;
    // The typed number has to be compared before SetResultInteger puts the count from part E in
    // its place; afterwards the difference would be gone.
    if (C.I(34) != count) {
        C.Msg(TMessageKind::Hint, QStringLiteral("Ilość dzieci jest obliczana na podstawie danych w części E załącznika(-ów) PIT/O. Należy poprawnie "
                                "wpisać dane dzieci w części E."));
        C.SkipVerify();
    }
    SetResultInteger(C.E, count);
    // The spouse's 236 counts only in a joint return. A positive relief with a count of 0 means
    // that no child in part E backs the amount.
    const TAmount relief = O->Joint ? C.Sum({235, 236}) : C.A(235);
    if (C.I(34) == 0 && IsPositive(relief)) {
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(34) + noCount);
        return true;
    }
    // children listed and no relief, neither typed nor computed: said at every calculation, as
    // the relief is lost without a word otherwise
    if (C.I(34) >= 1 && relief < AmountTolerance && C.T(335) != QStringLiteral("2")) {
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(235) + (O->Joint ? QStringLiteral(" i/lub ") + C.L(236) : QString())
                     + QStringLiteral(" nie wpisano kwoty ulgi na dzieci."));
        C.MoveTo(235);
    }
    return true;
}
