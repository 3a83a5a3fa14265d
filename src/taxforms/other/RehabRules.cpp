/*
 * Decides how much of each of the sixteen yearly entries counts and adds the results with an
 * overflow check. The same entry index also picks the Polish words for the entry. IsMonth and
 * IsLimited steer both halves, so the word lists must stay in step with the index ranges. No state
 * is kept between calls.
 */
#include "taxforms/other/RehabRules.h"

namespace Rehab {

Currency MonthlyDeductible(Currency A)
{
    // Exactly 100 zł gives zero and 130 zł gives 30 zł.
    return A <= MonthlyFloor ? Currency() : A - MonthlyFloor;
}

Currency LimitedDeductible(Currency A)
{
    return A <= LimitedCap ? A : LimitedCap;
}

Currency Deductible(int I, Currency A)
{
    if (IsMonth(I))
        return MonthlyDeductible(A);
    if (IsLimited(I))
        return LimitedDeductible(A);
    return A;
}

std::optional<Currency> Total(const std::array<Currency, Count>& A)
{
    qint64 sum = 0;
    // Each month loses its own floor before adding: 150 zł and 60 zł in two months give 50 zł, not
    // 110 zł.
    for (int i = 0; i < Count; ++i)
        if (__builtin_add_overflow(sum, Deductible(i, A[size_t(i)]).units(), &sum))
            return std::nullopt;
    return Currency::fromUnits(sum);
}

namespace {
const char* const Months[12] = {"styczeń", "luty", "marzec", "kwiecień", "maj", "czerwiec",
                                "lipiec", "sierpień", "wrzesień", "październik", "listopad", "grudzień"};
// These are the forms that follow "w" in EntryCaption, in the same order as Months.
const char* const MonthsOf[12] = {"styczniu", "lutym", "marcu", "kwietniu", "maju", "czerwcu",
                                  "lipcu", "sierpniu", "wrześniu", "październiku", "listopadzie", "grudniu"};
const char* const Others[4] = {
    ("adaptacja mieszkań, pojazdów, sprzęt, turnusy rehabilitacyjne, opieka pielęgniarska, "
     "tłumacz języka migowego, kolonie i obozy, przejazdy środkami transportu publicznego i inne"),
    "utrzymanie psa asystującego",
    "używanie samochodu osobowego dla potrzeb związanych z koniecznym przewozem na zabiegi",
    "opłacenie przewodników osób niewidomych lub z niepełnosprawnością narządu ruchu"};
} // namespace

QString EntryName(int Position, int I)
{
    const QString symbol = QString::number(Position);
    // Entry 12 becomes inne(1) and entry 15 inne(4).
    return IsMonth(I) ? symbol + QLatin1Char(' ') + QString::fromUtf8(Months[I])
                      : symbol + QStringLiteral(" inne(%1)").arg(I - Other + 1);
}

QString EntryCaption(int I)
{
    if (IsMonth(I))
        return QStringLiteral("Kwota wydana na leki w %1 (odlicza się nadwyżkę ponad 100 zł)")
            .arg(QString::fromUtf8(MonthsOf[I]));
    return IsLimited(I) ? QStringLiteral("Kwota wydana na %1 (odlicza się do 2280 zł rocznie)").arg(EntryKind(I))
                        : QStringLiteral("Kwota wydana do odliczenia, wydatki bez limitu: ") + EntryKind(I);
}

QString EntryKind(int I)
{
    // The index must stay below Count, as Others holds entries 12 to 15.
    return IsMonth(I) ? QString() : QString::fromUtf8(Others[I - Other]);
}

} // namespace Rehab
