/*
 * Supplies the PIT-38 (8) unit, mostly as data for routines shared by returns with PIT/ZG
 * attachments. Pit38Layout names the positions that play each part, and the links, context,
 * information and UI routines all pass it on, so one change there reaches all of them. Pit38Info
 * adds what is particular to this form: the sub-field rows, the orders and the hook names.
 * RegisterPIT38_8 hands the routines to the engine.
 */
#include "taxforms/main/PIT38_8.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/definitions/SourceElement.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"

#include <memory>

namespace {

const std::vector<TRTabPodpol>& SubFieldTable()
{
    // Unlike PIT-37, the offset from the parent is not uniform: 22 has 322 and 323, 23 has 423 and
    // 424, while 37 to 40 use 300 for "a" and 200 for "b". The numbers have to be taken from this
    // table and not computed. Rows with equal numbers (32, 58, 59) caption the position itself.
    static const std::vector<TRTabPodpol> Table = {
        {22, 322, QStringLiteral("22a"), CaptionFromBars(QStringLiteral("22a. Przychód - inne przychody"))},
        {22, 323, QStringLiteral("22b"), CaptionFromBars(QStringLiteral("22b. Przychód uzyskany z zagranicy, o którym mowa w art.30b ust.5a i 5b ustawy| wykazany w informacji PIT/ZG"))},
        {23, 423, QStringLiteral("23a"), CaptionFromBars(QStringLiteral("23a. Koszty - inne przychody"))},
        {23, 424, QStringLiteral("23b"), CaptionFromBars(QStringLiteral("23b. Koszty uzyskania przychodów z zagranicy, o których mowa w art.30b ust.5a i 5b ustawy| wykazanych w informacji PIT/ZG"))},
        {32, 332, QStringLiteral("32a"), CaptionFromBars(QStringLiteral("32a. Podatek zapłacony za granicą przeliczony na złote (art.30b ust.5a i 5b ustawy)"))},
        {32, 32, QStringLiteral("32"), CaptionFromBars(QStringLiteral("32. Podatek możliwy do odliczenia przeliczony na złote (art.30b ust.5a i 5b ustawy)"))},
        {37, 337, QStringLiteral("37a"), CaptionFromBars(QStringLiteral("37a. Zryczałtowany podatek dochodowy, o którym mowa w art.29, 30 i 30a (Z WYJĄTKIEM art.30a ust.1 pkt 1-3) ustawy,|jeżeli podatek ten nie został pobrany przez płatnika,|z wyjątkiem podatku wykazanego w poz.38, 39, 40 oraz w części F|(po zaokrągleniu do pełnych złotych)"))},
        {37, 237, QStringLiteral("37b"), CaptionFromBars(QStringLiteral("37b. Zryczałtowany podatek dochodowy, o którym mowa w art.30a ust.1 pkt 1-3 ustawy,|jeżeli podatek ten nie został pobrany przez płatnika,|z wyjątkiem podatku wykazanego w poz.38, 39, 40 oraz w części F|(w zł i gr - zgodnie z przypisem \"4)\")"))},
        {38, 338, QStringLiteral("38a"), CaptionFromBars(QStringLiteral("38a. Zryczałtowany podatek obliczony od przychodów (dochodów), o których mowa w art.30a ust.1 pkt 1-5 (Z WYJĄTKIEM art.30a ust.1 pkt 1-3) ustawy,|uzyskanych poza granicami Rzeczypospolitej Polskiej"))},
        {38, 238, QStringLiteral("38b"), CaptionFromBars(QStringLiteral("38b. Zryczałtowany podatek obliczony od przychodów (dochodów), o których mowa w art.30a ust.1 pkt 1-3 ustawy,|uzyskanych poza granicami Rzeczypospolitej Polskiej"))},
        {39, 339, QStringLiteral("39a"), CaptionFromBars(QStringLiteral("39a. Podatek zapłacony za granicą, o którym mowa w art.30a ust.9 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) INNYCH NIŻ wymienione w art.30a ust.1 pkt 1-3 ustawy"))},
        {39, 239, QStringLiteral("39b"), CaptionFromBars(QStringLiteral("39b. Podatek zapłacony za granicą, o którym mowa w art.30a ust.9 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) wymienionych w art.30a ust.1 pkt 1-3 ustawy"))},
        {40, 340, QStringLiteral("40a"), CaptionFromBars(QStringLiteral("40a. Podatek zapłacony za granicą, o którym mowa w art.30a ust.10 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) INNYCH NIŻ wymienione w art.30a ust.1 pkt 1-3 ustawy"))},
        {40, 240, QStringLiteral("40b"), CaptionFromBars(QStringLiteral("40b. Podatek zapłacony za granicą, o którym mowa w art.30a ust.10 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) wymienionych w art.30a ust.1 pkt 1-3 ustawy"))},
        {58, 58, QStringLiteral("58"), CaptionFromBars(QStringLiteral("58. Numer KRS Organizacji Pożytku Publicznego|Numer KRS jest widoczny w formularzu, gdy wystąpi kwota 1% podatku."))},
        {58, 758, QStringLiteral("58a"), CaptionFromBars(QStringLiteral("58a. Nazwa Organizacji Pożytku Publicznego|To jest pole informacyjne i może pozostać niewypełnione."))},
        {59, 359, QStringLiteral("59a"), CaptionFromBars(QStringLiteral("59a. Maksymalna kwota jaką podatnik chce przekazać dla OPP|(wypełnić w przypadku wnioskowania niższej kwoty niż limit 1% podatku)"))},
        {59, 59, QStringLiteral("59"), CaptionFromBars(QStringLiteral("59. Wnioskowana kwota dla OPP (do 1% podatku)"))},
    };
    return Table;
}

// Sub-fields precede their position, so 322 and 323 are reached before 22, and 359 before 59.
// Among 37 to 40 the "b" sub-field leads: 237, 337, then 37. Every position from 1 to 65 occurs
// once, so a range that is split must still cover both of its parts.
const std::vector<TFieldRange> CalcOrder = {
    {1, 21}, {101, 102}, {322, 323}, {22, 22}, {423, 424}, {23, 23}, {24, 31}, {332, 332}, {32, 36},
    {237, 237}, {337, 337}, {37, 37}, {238, 238}, {338, 338}, {38, 38}, {239, 239}, {339, 339}, {39, 39},
    {240, 240}, {340, 340}, {40, 40}, {41, 58}, {758, 758}, {359, 359}, {59, 65}, {404, 407}};

// Number 758, the organisation's name, is placed right after its KRS number in 58. No other
// sub-field is listed.
const std::vector<TFieldRange> TabOrder = {{1, 58}, {758, 758}, {59, 65}};

std::unique_ptr<TPITFormulCalc> MakePit38Engine()
{
    return std::make_unique<TPolaFormulPIT38_8>();
}

QVariant FieldHookName(TPolaFormulPIT38_8* E, quint16 N)
{
    switch (N) {
    case 58: case 59: case 359: case 758:
        return OppQuestionHook();
    case 60:
        // The purpose message needs both a text in the package and an amount in 59 above the
        // tolerance; otherwise position 60 has no hook, which the invalid QVariant says.
        if (!OppPackage().SpecificPurposeText.isEmpty() && GetPozAmount(E, 59) > ZGTolerance)
            return QStringLiteral("InfoCelSzczegolowyProc");
        return QVariant();
    default:
        return QVariant();
    }
}

} // namespace

const TZGReturnLayout& Pit38Layout()
{
    // Filled once on the first call and returned by reference, so every routine works from the
    // same object. Being local to the function, it is ready even if another static initialiser
    // asks for it.
    static const TZGReturnLayout Layout = [] {
        TZGReturnLayout l;
        l.Symbol = QStringLiteral("PIT38_8");
        l.ShortName = QStringLiteral("PIT-38");
        l.ZGPattern = QStringLiteral("PITZG38_Z%n");
        l.SpouseZGPattern = QStringLiteral("PITZG38_M_Z%n");
        l.Footnote = 4;
        l.AttachCount = 63;
        l.ForeignRevenue = 323;
        l.ForeignTax = 332;
        // The sub-fields fed here are the foreign ones of SubFieldTable: 323 is 22b, 424 is 23b
        // and 332 is 32a. The closing number is 1 for revenue, -1 for costs and 0 for tax.
        l.ForeignAmounts = {{323, 131, QStringLiteral("przychodu"), 1},
                            {424, 231, QStringLiteral("kosztów"), -1},
                            {332, 32, QStringLiteral("podatku"), 0}};
        l.Credit = 32;
        l.CreditTax = 31;
        l.WholeIncome = 26;
        l.ForeignUsed = {323, 32};
        l.ForeignTaxTexts = {332};
        l.LumpFirst = 37;
        l.Remark = 62;
        l.Signature = 64;
        // The numbers of the 1% part also appear in FieldHookName (58, 59, 359, 758 and 60) and in
        // the order tables, so renumbering here alone would leave the hooks on the old positions.
        l.OppKrs = 58;
        l.OppName = 758;
        l.OppPurpose = 60;
        l.OppCheckBox = 61;
        l.OppRequested = 359;
        l.OppTax = 34;
        l.OppOnePercent = 59;
        l.Table19Positions = {323, 332, 424};
        l.OppContactTarget = 62;
        return l;
    }();
    return Layout;
}

void TPolaFormulPIT38_8::InitFieldLinks()
{
    // A false result ends the set-up here, leaving 141 and 142 as they are.
    if (!InitZGReturnLinks(this, Pit38Layout()))
        return;
    for (int n : {141, 142})
        if (TFormulField* f = FindFieldNo(this, n)) {
            // Both flags are cleared, the field's current one and the one from its definition, so
            // neither keeps 141 or 142 closed to editing. A position that is not found is skipped.
            f->SetNoEdit(false);
            f->SetDefinedNoEdit(false);
        }
}

void RefreshPit38Context(TPITFormulCalc* PolaFormul)
{
    RefreshZGReturnContext(dynamic_cast<TPolaFormulPIT38_8*>(PolaFormul), Pit38Layout());
}

QVariant Pit38Info(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola)
{
    static const TTaxUnitInfo Info = [] {
        // Starts from what the layout already determines and then sets the form's own values, so
        // the assignments have to follow this call or they would be overwritten by it.
        TTaxUnitInfo info = ZGReturnInfoOf(Pit38Layout());
        info.ShortSymbol = QStringLiteral("PIT38");
        info.ShortCaption = QStringLiteral("PIT-38(8)(za 2012)");
        info.FormVersion = 80;
        info.Numbers = NumberTable(426540, 426563, 238682);
        info.NumberCount = 25;
        info.RefreshContext = &RefreshPit38Context;
        return info;
    }();
    auto* E = dynamic_cast<TPolaFormulPIT38_8*>(PolaFormul);
    QVariant answer;
    // The switch gets only the codes that the shared answer leaves open. Codes 15 and 24 work on
    // the engine directly, so they must come with a TPolaFormulPIT38_8.
    if (AnswerZGReturnInfo(Pit38Layout(), Info, Nr, E, NrPola, answer))
        return answer;
    switch (Nr) {
    case 15: E->SetCalcOrder(CalcOrder); return QVariant();
    case 18: E->SetCalcOrder(TabOrder); return QVariant();
    case 24: E->AddSubFields(SubFieldTable()); return QVariant();
    case 27: return FieldHookName(E, NrPola);
    default: return QVariant();
    }
}

QVariant Pit38UI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject*, TFormulField* Field)
{
    // The form has no special editors of its own; the layout is all the shared routine needs to
    // know about it. The unnamed QObject argument is not passed on.
    return ZGReturnUI(Pit38Layout(), Code, FormWindow, PolaFormul, Field);
}

void RegisterPIT38_8()
{
    // This variable is not local to the unit: registering PIT-38 sets it for whatever else reads
    // it.
    LinkedFieldTabs = true;
    RegisterPITUnit(&Pit38Calc, &Pit38Suggest, &Pit38Info, &Pit38UI, &MakePit38Engine, ZGReturnHooks());
    // The symbol is read from the layout, so the suggestions are declared under the same name that
    // the rest of the unit uses.
    DeclareSuggestedPositions(Pit38Layout().Symbol, &Pit38Suggests);
}
