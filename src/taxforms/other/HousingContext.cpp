/*
 * Decides whose a housing document is, the taxpayer's or the spouse's, and which returns stand
 * beside it. ReadHousingContext collects the returns of both persons and, for a shared document,
 * exchanges them when the spouse owns it, so that Own is the document's owner. AddHousingLinks
 * turns the result into link prefixes, and RefreshPartner makes the partner document's engine read
 * its own context again.
 */
#include "taxforms/other/HousingContext.h"

#include "formmodel/engine/CalcHelpers.h"

namespace {

// The aliases are spelled once: every pass start reads the context again.
struct TMark {
    QString Alias;
    int Pos;
};

void ReadPerson(TPITFormulCalc* E, THousingPerson& P, const QString& Pit36, const QString& Pit37, const QString& P28)
{
    // The assignments inside the conditions are intended. When the PIT-36 is present the PIT-37 is
    // not looked up at all, so Has37 stays false and MainAlias names the PIT-36.
    if ((P.Has36 = HousingPresent(E, Pit36)))
        P.MainAlias = Pit36;
    else if ((P.Has37 = HousingPresent(E, Pit37)))
        P.MainAlias = Pit37;
    if ((P.Has28 = HousingPresent(E, P28)))
        P.P28Alias = P28;
}

// The mark of where the shared document is filed, on the person's first return.
bool FirstReturnMark(TPITFormulCalc* E, const TMark (&Marks)[3], int Choice)
{
    // Only the first present return decides: a PIT-36 without the choice gives false even if the
    // PIT-37 after it has it.
    for (const TMark& m : Marks)
        if (HousingPresent(E, m.Alias))
            return IsPozInSetOf(E, m.Alias, m.Pos, {Choice});
    return false;
}

} // namespace

QString THousingContext::OwnPrefix() const
{
    return (SpouseCopy || (!TaxpayerCopy && Swapped)) ? QStringLiteral("2") : QStringLiteral("1");
}

QString THousingContext::OtherPrefix() const
{
    return Swapped ? QStringLiteral("1") : QStringLiteral("2");
}

bool HousingPresent(TPITFormulCalc* E, const QString& Alias)
{
    return HasSetDocumentP(E, Alias) && IsPozInSetOf(E, Alias, 0, TChoiceSet());
}

QString HousingAlias(const THousingContext& Context, const QString& Base)
{
    if (Context.TaxpayerCopy)
        return Base + QStringLiteral("_P");
    if (Context.SpouseCopy)
        return Base + QStringLiteral("_M");
    return Base;
}

THousingContext ReadHousingContext(TPITFormulCalc* E, const QString& Base)
{
    THousingContext c;
    c.TaxpayerCopy = IsCalcAliasP(E, Base + QStringLiteral("_P"));
    c.SpouseCopy = !c.TaxpayerCopy && IsCalcAliasP(E, Base + QStringLiteral("_M"));
    if (!c.SpouseCopy)
        ReadPerson(E, c.Own, QStringLiteral("PIT36_18"), QStringLiteral("PIT37_18"), QStringLiteral("P28_16A"));
    if (!c.TaxpayerCopy)
        ReadPerson(E, c.Other, QStringLiteral("PIT36_18_M"), QStringLiteral("PIT37_18_M"), QStringLiteral("P28_16A_M"));
    if (c.SpouseCopy) {
        // ReadPerson has filled Other from the "_M" aliases; a spouse's copy has one person only,
        // so that person becomes Own and Other is emptied.
        c.Own = c.Other;
        c.Other = THousingPerson();
    }
    if (c.TaxpayerCopy || c.SpouseCopy)
        return c;
    static const TMark Taxpayer[] = {{QStringLiteral("PIT36_18"), 318}, {QStringLiteral("PIT37_18"), 132},
                                     {QStringLiteral("P28_16A"), 135}};
    static const TMark Spouse[] = {{QStringLiteral("PIT36_18_M"), 318}, {QStringLiteral("PIT37_18_M"), 132},
                                   {QStringLiteral("P28_16A_M"), 135}};
    // The taxpayer's mark counts only when the spouse has a return to exchange with.
    if (c.Other.AnyReturn())
        c.Swapped = FirstReturnMark(E, Taxpayer, 2);
    // Without a taxpayer's return the document goes to the spouse, even when the spouse has none
    // either; OwnPrefix is then "2".
    if (!c.Swapped)
        c.Swapped = !c.Own.AnyReturn() || FirstReturnMark(E, Spouse, 1);
    if (c.Swapped)
        std::swap(c.Own, c.Other);
    return c;
}

void AddHousingLinks(TPITFormulCalc* E, const THousingContext& Context, int OwnFirst, int OtherFirst)
{
    const auto block = [](int First) {
        std::vector<int> numbers;
        for (int n = First; n <= First + 12; ++n)
            numbers.push_back(n);
        return numbers;
    };
    E->AddFieldLinksNamed({1}, Context.OwnPrefix(), {QStringLiteral("NIP_PESEL")}, true);
    E->AddFieldLinks(block(OwnFirst), Context.OwnPrefix());
    if (Context.TaxpayerCopy || Context.SpouseCopy)
        return;
    E->AddFieldLinksNamed({2}, Context.OtherPrefix(), {QStringLiteral("NIP_PESEL")}, true);
    E->AddFieldLinks(block(OtherFirst), Context.OtherPrefix());
}

void RefreshPartner(TPITFormulCalc* E, const QString& Alias)
{
    // the partner related to this document: another taxpayer's in the set is not its partner
    auto* partner = dynamic_cast<TPITFormulCalc*>(E->LookupCalc(Alias));
    if (!partner || partner == E)
        return;
    partner->MarkWrittenByOther();
    // The flag is raised for this one refresh and put back afterwards. InitFieldLinks comes last
    // so that it works on the context just read.
    const bool saved = partner->FullContext;
    partner->FullContext = true;
    partner->RefreshSetContext();
    partner->FullContext = saved;
    partner->InitFieldLinks();
}
