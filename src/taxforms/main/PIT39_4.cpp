#include "taxforms/main/PIT39_4.h"

#include "formmodel/CalcHelpers.h"
#include "formmodel/FormulField.h"
#include "taxforms/TaxUnitProtocol.h"

#include <memory>

namespace {

QString Lines(const QString& Text)
{
    QString text = Text;
    text.replace(QLatin1Char('|'), QChar(0x02D9));
    return text;
}

const std::vector<TRTabPodpol>& SubFieldTable()
{
    static const std::vector<TRTabPodpol> Table = {
        {20, 320, QStringLiteral("20a"), Lines(QStringLiteral("20a. Przychód (uzyskany w Polsce)"))},
        {20, 321, QStringLiteral("20b"), Lines(QStringLiteral("20b. Przychód uzyskany z zagranicy, o którym mowa w art.30e ust.8 i 9 ustawy| wykazany w informacji PIT/ZG"))},
        {21, 421, QStringLiteral("21a"), Lines(QStringLiteral("21a. Koszty uzyskania przychodów (w Polsce)"))},
        {21, 422, QStringLiteral("21b"), Lines(QStringLiteral("21b. Koszty uzyskania przychodów z zagranicy, o których mowa w art.30e ust.8 i 9 ustawy| wykazanych w informacji PIT/ZG"))},
        {22, 222, QStringLiteral("22a"), Lines(QStringLiteral("22a. Suma odpisów amortyzacyjnych (ze źródeł w Polsce)"))},
        {22, 322, QStringLiteral("22b"), Lines(QStringLiteral("22b. Suma odpisów amortyzacyjnych od źródła przychodu|z zagranicy wykazana w informacji PIT/ZG"))},
        {25, 325, QStringLiteral("25a"), Lines(QStringLiteral("25a. Wydatki poniesione na własne cele mieszkaniowe od dnia odpłatnego zbycia,|nie później niż w okresie dwóch lat od końca roku podatkowego, w którym nastąpiło odpłatne zbycie|(wydatki za kwotę przychodu uzyskanego ze zbycia tej nieruchomości lub tego prawa majątkowego)"))},
        {25, 25, QStringLiteral("25"), Lines(QStringLiteral("25. Kwota dochodu zwolnionego na podstawie art.21 ust.1 pkt 131 ustawy"))},
        {28, 328, QStringLiteral("28a"), Lines(QStringLiteral("28a. Podatek zapłacony za granicą przeliczony na złote (art.30e ust.8 i 9 ustawy)"))},
        {28, 28, QStringLiteral("28"), Lines(QStringLiteral("28. Podatek możliwy do odliczenia przeliczony na złote (art.30e ust.8 i 9 ustawy)"))},
        {30, 330, QStringLiteral("30a"), Lines(QStringLiteral("30a. Zryczałtowany podatek dochodowy, o którym mowa w art.29, 30 i 30a (Z WYJĄTKIEM art.30a ust.1 pkt 1-3) ustawy,|jeżeli podatek ten nie został pobrany przez płatnika,|z wyjątkiem podatku wykazanego w poz.31, 32, 33 oraz w części F|(po zaokrągleniu do pełnych złotych)"))},
        {30, 230, QStringLiteral("30b"), Lines(QStringLiteral("30b. Zryczałtowany podatek dochodowy, o którym mowa w art.30a ust.1 pkt 1-3 ustawy,|jeżeli podatek ten nie został pobrany przez płatnika,|z wyjątkiem podatku wykazanego w poz.31, 32, 33 oraz w części F|(w zł i gr - zgodnie z przypisem \"2)\")"))},
        {31, 331, QStringLiteral("31a"), Lines(QStringLiteral("31a. Zryczałtowany podatek obliczony od przychodów (dochodów), o których mowa w art.30a ust.1 pkt 1-5 (Z WYJĄTKIEM art.30a ust.1 pkt 1-3) ustawy,|uzyskanych poza granicami Rzeczypospolitej Polskiej"))},
        {31, 231, QStringLiteral("31b"), Lines(QStringLiteral("31b. Zryczałtowany podatek obliczony od przychodów (dochodów), o których mowa w art.30a ust.1 pkt 1-3 ustawy,|uzyskanych poza granicami Rzeczypospolitej Polskiej"))},
        {32, 332, QStringLiteral("32a"), Lines(QStringLiteral("32a. Podatek zapłacony za granicą, o którym mowa w art.30a ust.9 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) INNYCH NIŻ wymienione w art.30a ust.1 pkt 1-3 ustawy"))},
        {32, 232, QStringLiteral("32b"), Lines(QStringLiteral("32b. Podatek zapłacony za granicą, o którym mowa w art.30a ust.9 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) wymienionych w art.30a ust.1 pkt 1-3 ustawy"))},
        {33, 333, QStringLiteral("33a"), Lines(QStringLiteral("33a. Podatek zapłacony za granicą, o którym mowa w art.30a ust.10 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) INNYCH NIŻ wymienione w art.30a ust.1 pkt 1-3 ustawy"))},
        {33, 233, QStringLiteral("33b"), Lines(QStringLiteral("33b. Podatek zapłacony za granicą, o którym mowa w art.30a ust.10 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) wymienionych w art.30a ust.1 pkt 1-3 ustawy"))},
        {51, 51, QStringLiteral("51"), Lines(QStringLiteral("51. Numer KRS Organizacji Pożytku Publicznego|Numer KRS jest widoczny w formularzu, gdy wystąpi kwota 1% podatku."))},
        {51, 751, QStringLiteral("51a"), Lines(QStringLiteral("51a. Nazwa Organizacji Pożytku Publicznego|To jest pole informacyjne i może pozostać niewypełnione."))},
        {52, 359, QStringLiteral("52a"), Lines(QStringLiteral("52a. Maksymalna kwota jaką podatnik chce przekazać dla OPP|(wypełnić w przypadku wnioskowania niższej kwoty niż limit 1% podatku)"))},
        {52, 52, QStringLiteral("52"), Lines(QStringLiteral("52. Wnioskowana kwota dla OPP (do 1% podatku)"))},
    };
    return Table;
}

const std::vector<TFieldRange> CalcOrder = {
    {1, 19}, {101, 102}, {320, 320}, {321, 321}, {20, 20}, {421, 421}, {422, 422}, {21, 21}, {222, 222},
    {322, 322}, {22, 24}, {325, 325}, {25, 27}, {328, 328}, {28, 29}, {230, 230}, {330, 330}, {30, 30},
    {231, 231}, {331, 331}, {31, 31}, {232, 232}, {332, 332}, {32, 32}, {233, 233}, {333, 333}, {33, 33},
    {34, 51}, {751, 751}, {359, 359}, {52, 58}, {404, 407}};

const std::vector<TFieldRange> TabOrder = {{1, 51}, {751, 751}, {52, 58}};

std::unique_ptr<TPITFormulCalc> MakePit39Engine()
{
    return std::make_unique<TPolaFormulPIT39_4>();
}

} // namespace

const TZGReturnLayout& Pit39Layout()
{
    static const TZGReturnLayout Layout = [] {
        TZGReturnLayout l;
        l.Symbol = QStringLiteral("PIT39_4");
        l.ShortName = QStringLiteral("PIT-39");
        l.ZGPattern = QStringLiteral("PITZG39_Z%n");
        l.SpouseZGPattern = QStringLiteral("PITZG39_M_Z%n");
        l.Footnote = 2;
        l.AttachCount = 56;
        l.ForeignRevenue = 321;
        l.ForeignTax = 328;
        l.ForeignUsed = {321, 328};
        l.ForeignTaxTexts = {28, 328};
        l.LumpFirst = 30;
        l.Remark = 55;
        l.Signature = 57;
        l.OppKrs = 51;
        l.OppName = 751;
        l.OppPurpose = 53;
        l.OppCheckBox = 54;
        l.OppRequested = 359;
        l.OppTax = 29;
        l.OppOnePercent = 52;
        l.OppContactTarget = 55;
        return l;
    }();
    return Layout;
}

void TPolaFormulPIT39_4::InitFieldLinks()
{
    InitZGReturnLinks(this, Pit39Layout());
}

void RefreshPit39Context(TPITFormulCalc* PolaFormul)
{
    RefreshZGReturnContext(dynamic_cast<TPolaFormulPIT39_4*>(PolaFormul), Pit39Layout());
}

QVariant Pit39Info(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola)
{
    switch (Nr) {
    case 0: return QStringLiteral("01");
    case 1: case 201: return Pit39Layout().Symbol;
    case 2: return QStringLiteral("PIT39");
    case 3: return QStringLiteral("PIT-39(4)(za 2012)");
    case 4:
        return QStringLiteral("PIT-39(4)(za 2012) Zeznanie o wysokości osiągniętego dochodu (poniesionej straty) w roku "
                              "podatkowym");
    case 8: return QStringLiteral("RUZIV");
    case 9: return QStringLiteral("01. US - Urząd skarbowy");
    case 13: return QStringLiteral("Podatek dochodowy - PIT\\Deklaracje");
    case 14: return 30;
    case 19:
        if (NrPola == 321 || NrPola == 328 || NrPola == 422)
            IgnoreInfoTable19({{NrPola, NrPola}});
        return QVariant();
    case 28: return 3;
    case 50: case 53: return 1;
    case 51: {
        QVariantList numbers;
        for (int n = 532540; n <= 532551; ++n)
            numbers.append(n);
        numbers.append(476358);
        return numbers;
    }
    case 52: return 13;
    case 202: return QStringLiteral("PIT-39");
    default: break;
    }
    auto* E = dynamic_cast<TPolaFormulPIT39_4*>(PolaFormul);
    if (!E)
        return QVariant();
    switch (Nr) {
    case 10: return GetPozDatePart(E, 4, 1);
    case 15: E->SetCalcOrder(CalcOrder); return QVariant();
    case 18: E->SetCalcOrder(TabOrder); return QVariant();
    case 24: E->AddSubFields(SubFieldTable()); return QVariant();
    case 27:
        return NrPola == 51 || NrPola == 52 || NrPola == 359 || NrPola == 751 ? OppQuestionHook() : QVariant();
    default: break;
    }
    bool answered = false;
    return ZGReturnInfo(E, Pit39Layout(), Nr, NrPola, answered);
}

QVariant Pit39UI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject*, TFormulField* Field)
{
    return ZGReturnUI(Pit39Layout(), Code, FormWindow, PolaFormul, Field);
}

void RegisterPIT39_4()
{
    LinkedFieldTabs = true;
    RegisterPITUnit(&Pit39Calc, &Pit39Suggest, &Pit39Info, &Pit39UI, &MakePit39Engine, ZGReturnHooks());
}
