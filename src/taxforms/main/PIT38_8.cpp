#include "taxforms/main/PIT38_8.h"

#include "formmodel/CalcHelpers.h"
#include "formmodel/FormulField.h"
#include "formmodel/SourceElement.h"
#include "formmodel/TaxYearRules.h"
#include "taxforms/TaxUnitProtocol.h"

#include <memory>

namespace {

const QChar Br = QChar(0x02D9);  // the line-break mark of captions

QString Lines(const QString& Text)
{
    QString text = Text;
    text.replace(QLatin1Char('|'), Br);
    return text;
}

const std::vector<TRTabPodpol>& SubFieldTable()
{
    static const std::vector<TRTabPodpol> Table = {
        {22, 322, QStringLiteral("22a"), Lines(QStringLiteral("22a. Przychód - inne przychody"))},
        {22, 323, QStringLiteral("22b"), Lines(QStringLiteral("22b. Przychód uzyskany z zagranicy, o którym mowa w art.30b ust.5a i 5b ustawy| wykazany w informacji PIT/ZG"))},
        {23, 423, QStringLiteral("23a"), Lines(QStringLiteral("23a. Koszty - inne przychody"))},
        {23, 424, QStringLiteral("23b"), Lines(QStringLiteral("23b. Koszty uzyskania przychodów z zagranicy, o których mowa w art.30b ust.5a i 5b ustawy| wykazanych w informacji PIT/ZG"))},
        {32, 332, QStringLiteral("32a"), Lines(QStringLiteral("32a. Podatek zapłacony za granicą przeliczony na złote (art.30b ust.5a i 5b ustawy)"))},
        {32, 32, QStringLiteral("32"), Lines(QStringLiteral("32. Podatek możliwy do odliczenia przeliczony na złote (art.30b ust.5a i 5b ustawy)"))},
        {37, 337, QStringLiteral("37a"), Lines(QStringLiteral("37a. Zryczałtowany podatek dochodowy, o którym mowa w art.29, 30 i 30a (Z WYJĄTKIEM art.30a ust.1 pkt 1-3) ustawy,|jeżeli podatek ten nie został pobrany przez płatnika,|z wyjątkiem podatku wykazanego w poz.38, 39, 40 oraz w części F|(po zaokrągleniu do pełnych złotych)"))},
        {37, 237, QStringLiteral("37b"), Lines(QStringLiteral("37b. Zryczałtowany podatek dochodowy, o którym mowa w art.30a ust.1 pkt 1-3 ustawy,|jeżeli podatek ten nie został pobrany przez płatnika,|z wyjątkiem podatku wykazanego w poz.38, 39, 40 oraz w części F|(w zł i gr - zgodnie z przypisem \"4)\")"))},
        {38, 338, QStringLiteral("38a"), Lines(QStringLiteral("38a. Zryczałtowany podatek obliczony od przychodów (dochodów), o których mowa w art.30a ust.1 pkt 1-5 (Z WYJĄTKIEM art.30a ust.1 pkt 1-3) ustawy,|uzyskanych poza granicami Rzeczypospolitej Polskiej"))},
        {38, 238, QStringLiteral("38b"), Lines(QStringLiteral("38b. Zryczałtowany podatek obliczony od przychodów (dochodów), o których mowa w art.30a ust.1 pkt 1-3 ustawy,|uzyskanych poza granicami Rzeczypospolitej Polskiej"))},
        {39, 339, QStringLiteral("39a"), Lines(QStringLiteral("39a. Podatek zapłacony za granicą, o którym mowa w art.30a ust.9 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) INNYCH NIŻ wymienione w art.30a ust.1 pkt 1-3 ustawy"))},
        {39, 239, QStringLiteral("39b"), Lines(QStringLiteral("39b. Podatek zapłacony za granicą, o którym mowa w art.30a ust.9 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) wymienionych w art.30a ust.1 pkt 1-3 ustawy"))},
        {40, 340, QStringLiteral("40a"), Lines(QStringLiteral("40a. Podatek zapłacony za granicą, o którym mowa w art.30a ust.10 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) INNYCH NIŻ wymienione w art.30a ust.1 pkt 1-3 ustawy"))},
        {40, 240, QStringLiteral("40b"), Lines(QStringLiteral("40b. Podatek zapłacony za granicą, o którym mowa w art.30a ust.10 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) wymienionych w art.30a ust.1 pkt 1-3 ustawy"))},
        {58, 58, QStringLiteral("58"), Lines(QStringLiteral("58. Numer KRS Organizacji Pożytku Publicznego|Numer KRS jest widoczny w formularzu, gdy wystąpi kwota 1% podatku."))},
        {58, 758, QStringLiteral("58a"), Lines(QStringLiteral("58a. Nazwa Organizacji Pożytku Publicznego|To jest pole informacyjne i może pozostać niewypełnione."))},
        {59, 359, QStringLiteral("59a"), Lines(QStringLiteral("59a. Maksymalna kwota jaką podatnik chce przekazać dla OPP|(wypełnić w przypadku wnioskowania niższej kwoty niż limit 1% podatku)"))},
        {59, 59, QStringLiteral("59"), Lines(QStringLiteral("59. Wnioskowana kwota dla OPP (do 1% podatku)"))},
    };
    return Table;
}

const std::vector<TFieldRange> CalcOrder = {
    {1, 21}, {101, 102}, {322, 323}, {22, 22}, {423, 424}, {23, 23}, {24, 31}, {332, 332}, {32, 36},
    {237, 237}, {337, 337}, {37, 37}, {238, 238}, {338, 338}, {38, 38}, {239, 239}, {339, 339}, {39, 39},
    {240, 240}, {340, 340}, {40, 40}, {41, 58}, {758, 758}, {359, 359}, {59, 65}, {404, 407}};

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
        l.ForeignUsed = {323, 32};
        l.ForeignTaxTexts = {332};
        l.LumpFirst = 37;
        l.Remark = 62;
        l.Signature = 64;
        l.OppKrs = 58;
        l.OppName = 758;
        l.OppPurpose = 60;
        l.OppCheckBox = 61;
        l.OppRequested = 359;
        l.OppTax = 34;
        l.OppOnePercent = 59;
        l.OppContactTarget = 62;
        return l;
    }();
    return Layout;
}

void TPolaFormulPIT38_8::InitFieldLinks()
{
    if (!InitZGReturnLinks(this, Pit38Layout()))
        return;
    for (int n : {141, 142})
        if (TFormulField* f = FindFieldNo(this, n)) {
            f->SetNoEdit(false);
            if (f->Element())
                f->Element()->NoEdit = 0;
        }
}

void RefreshPit38Context(TPITFormulCalc* PolaFormul)
{
    RefreshZGReturnContext(dynamic_cast<TPolaFormulPIT38_8*>(PolaFormul), Pit38Layout());
}

QVariant Pit38Info(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola)
{
    switch (Nr) {
    case 0: return QStringLiteral("01");
    case 1: case 201: return Pit38Layout().Symbol;
    case 2: return QStringLiteral("PIT38");
    case 3: return QStringLiteral("PIT-38(8)(za 2012)");
    case 4:
        return QStringLiteral("PIT-38(8)(za 2012) Zeznanie o wysokości osiągniętego dochodu (poniesionej straty) w roku "
                              "podatkowym");
    case 8: return QStringLiteral("RUZIV");
    case 9: return QStringLiteral("01. US - Urząd skarbowy");
    case 13: return QStringLiteral("Podatek dochodowy - PIT\\Deklaracje");
    case 14: return 80;
    case 19:
        if (NrPola == 323 || NrPola == 332 || NrPola == 424)
            IgnoreInfoTable19({{NrPola, NrPola}});
        return QVariant();
    case 28: return 3;
    case 50: case 53: return 1;
    case 51: {
        QVariantList numbers;
        for (int n = 426540; n <= 426563; ++n)
            numbers.append(n);
        numbers.append(238682);
        return numbers;
    }
    case 52: return 25;
    default: break;
    }
    auto* E = dynamic_cast<TPolaFormulPIT38_8*>(PolaFormul);
    if (!E)
        return QVariant();
    switch (Nr) {
    case 10: return GetPozDatePart(E, 4, 1);
    case 15: E->SetCalcOrder(CalcOrder); return QVariant();
    case 18: E->SetCalcOrder(TabOrder); return QVariant();
    case 24: E->AddSubFields(SubFieldTable()); return QVariant();
    case 27: return FieldHookName(E, NrPola);
    default: break;
    }
    bool answered = false;
    return ZGReturnInfo(E, Pit38Layout(), Nr, NrPola, answered);
}

QVariant Pit38UI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject*, TFormulField* Field)
{
    return ZGReturnUI(Pit38Layout(), Code, FormWindow, PolaFormul, Field);
}

void RegisterPIT38_8()
{
    LinkedFieldTabs = true;
    RegisterPITUnit(&Pit38Calc, &Pit38Suggest, &Pit38Info, &Pit38UI, &MakePit38Engine, ZGReturnHooks());
}
