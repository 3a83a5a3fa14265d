/*
 * Answers the questions of electronic filing from the form symbol of a return and its ticked
 * boxes. The choice answers go through parentChoices, which reads the choice set of the parent of
 * a numbered field, and then exactly, which accepts a single tick only. A null document gets a
 * default instead of an error: the April deadline, no correction, method 1 or an empty text.
 */
#include "declarations/SendPreparation.h"

#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"

namespace {

// The choice set of the choice field that owns the first field of number No.
std::optional<TChoiceSet> parentChoices(const TFormulData* Document, const QString& No)
{
    TFormulField* field = Document ? Document->FindField(No) : nullptr;
    TFormulField* parent = field ? field->Parent() : nullptr;
    if (!parent)
        return std::nullopt;
    return parent->GetChoices();
}

// The count matters: a set with both 2 and 3 ticked passes for neither.
bool exactly(const TChoiceSet& Set, int Choice)
{
    return Set.count() == 1 && Set.test(static_cast<size_t>(Choice));
}

} // namespace

QDate GetFilingDeadline(const TFormulData* Document)
{
    QDate date = Document && Document->FormSymbol == QLatin1String("P28_16A") ? QDate(2013, 1, 31) : QDate(2013, 4, 30);
    // Qt counts Saturday as 6 and Sunday as 7. Both dates given here are weekdays (a Thursday and
    // a Tuesday), so they stay as they are.
    while (date.dayOfWeek() >= 6)
        date = date.addDays(1);
    return date;
}

bool IsCorrection(const TFormulData* Document)
{
    if (!Document)
        return false;
    const QString& symbol = Document->FormSymbol;
    QString no;
    if (symbol == QLatin1String("PIT37_18") || symbol == QLatin1String("PIT36_18"))
        no = QStringLiteral("10");
    else if (symbol == QLatin1String("PIT36L_8") || symbol == QLatin1String("PIT38_8") ||
             symbol == QLatin1String("PIT39_4") || symbol == QLatin1String("P28_16A"))
        no = QStringLiteral("6");
    // A form outside both lists has no number to look up and is never a correction.
    if (no.isEmpty())
        return false;
    const std::optional<TChoiceSet> set = parentChoices(Document, no);
    return set && exactly(*set, 2);
}

int GetTaxationMethod(const TFormulData* Document)
{
    if (!Document ||
        (Document->FormSymbol != QLatin1String("PIT37_18") && Document->FormSymbol != QLatin1String("PIT36_18")))
        return 1;
    const std::optional<TChoiceSet> set = parentChoices(Document, QStringLiteral("6"));
    if (!set)
        return 1;
    // Boxes 2 and 3 share method 2; no tick, or several, falls through to 1.
    if (exactly(*set, 2) || exactly(*set, 3))
        return 2;
    if (exactly(*set, 4))
        return 4;
    return 1;
}

QString OnePersonReturn(const TFormulData* Document)
{
    if (!Document || (Document->FormSymbol != QLatin1String("PIT37_18") && Document->FormSymbol != QLatin1String("PIT36_18")))
        return QString();
    const std::optional<TChoiceSet> set = parentChoices(Document, QStringLiteral("6"));
    for (const int box : {1, 4})
        if (set && exactly(*set, box))
            return QStringLiteral("w poz. 6 zaznaczono kwadrat %1").arg(box);
    return QString();
}

