// The payment slip filled from its return: office and account, amount, payer, period and form
// symbol; the account forms and the checks of a slip typed by hand; the options kept in the
// settings and the question about the amount in words.

#include "Pit37TestSupport.h"
#include "TaxUnitTestSupport.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "base/QelUtils.h"
#include "tables/UrzedySkarbowe.h"
#include "formmodel/engine/EditSeam.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "taxforms/other/USPW0_2.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <gtest/gtest.h>

namespace {

const QString Mokotow = QStringLiteral("Urząd Skarbowy Warszawa-Mokotów 02-520 Warszawa ul. Wiśniowa 52");
const QString Kielce = QStringLiteral("Urząd Skarbowy 25-001 Kielce ul. Sandomierska 1");
const QString MokotowStem = QStringLiteral("10101010000000222");
const QString KielceStem = QStringLiteral("10101269000000444");

// The whole NRB of an office account stem with the sub-account of the income tax.
QString PitAccount(const QString& Stem)
{
    return GetNRBCheckDigits(Stem + QStringLiteral("3000000")) + Stem + QStringLiteral("3000000");
}

// The offices of the fixture, which (unlike the shipped list) name their accounts; the
// options start from nothing, as on a fresh installation.
class UspSlip : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile f(FixturePath(QStringLiteral("offices/slip_offices.txt")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        offices = std::make_unique<TUSTables>(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')));
        previousOffices = SetSlipOfficeDirectory(offices.get());
        ApliParams()->SetParam(QStringLiteral("uspw_pw"), 0);
        ApliParams()->SetParam(QStringLiteral("uspw_tks"), false);
    }
    // installing hands back the directory it replaces
    void TearDown() override { EXPECT_EQ(SetSlipOfficeDirectory(previousOffices), offices.get()); }
    const TUSTables* previousOffices = nullptr;

    static TPolaformulUSPW_2* Slip(const TaxFormSet& Set, TFormulData* Doc)
    {
        return dynamic_cast<TPolaformulUSPW_2*>(Set.Calc(Doc));
    }
    // What the slip prints: the proposals of its positions.
    static void ExpectPrinted(const TaxFormSet& Set, TFormulData* Doc, const TShownTexts& Expected)
    {
        for (const auto& [n, text] : Expected)
            EXPECT_EQ(Set.Field(Doc, n)->GetVisibleText(), QString::fromUtf8(text)) << "position " << n;
    }

    std::unique_ptr<TUSTables> offices;
};

// A PIT-37 of one employment, by hand (2012 scale: 18 % less 556,02 zł; one employment's
// costs 1 335 zł; the tax and its advances in whole złoty):
//   pay 50 000,00, costs 1 335,00: income and base 48 665
//   tax 18 % x 48 665 = 8 759,70 - 556,02 = 8 203,68 -> 8 204
//   advances withheld 8 000: to pay 204
void Pit37WithTaxToPay(Pit37Set& Set, const QString& Office)
{
    Identification(Set, {1});
    Set.Field(9)->SetValue(Office);
    Set.Put({{37, "50000"}, {438, "1335"}, {41, "8000"}});
}

TEST_F(UspSlip, OnAPit37TheSlipTakesEverythingFromTheReturn)
{
    Pit37Set set;
    Pit37WithTaxToPay(set, Mokotow);
    TFormulData* slip = set.Add(QStringLiteral("USP5_2"), QStringLiteral("USPW"), set.Return());
    set.Recalc();
    set.Recalc(slip);
    EXPECT_EQ(set.Text(120), QStringLiteral("204"));

    TPolaformulUSPW_2* E = Slip(set, slip);
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->MainAlias, QStringLiteral("PIT37_18"));
    EXPECT_EQ(E->MainIndex, 3);
    EXPECT_EQ(set.Text(slip, 1), Mokotow);
    // the office's 17-digit stem with the income-tax sub-account, as a whole NRB
    EXPECT_EQ(set.Text(slip, 3), PitAccount(MokotowStem));
    EXPECT_EQ(CheckAccountNumber(set.Text(slip, 3)), 0);
    EXPECT_EQ(set.Amount(slip, 5), Zl("204"));
    EXPECT_EQ(set.Amount(slip, 910), Zl("204"));
    EXPECT_EQ(set.Text(slip, 7), QStringLiteral("KOWALSKI JAN, 02-500 WARSZAWA, PUŁAWSKA 10"));
    EXPECT_EQ(set.Text(slip, 9), QStringLiteral("90010100009"));
    EXPECT_EQ(set.Text(slip, 10), QStringLiteral("P"));
    EXPECT_EQ(set.Text(slip, 11), QStringLiteral("12R"));
    EXPECT_EQ(set.Text(slip, 12), QStringLiteral("PIT-37"));

    // what the slip prints: the office over the alternative lines (63 characters), the
    // amount in digit codes, and the second slip of the page repeating the first
    ExpectPrinted(set, slip, {
        {1, ""}, {2, ""},
        {21, "URZĄD SKARBOWY WARSZAWA-MOKOTÓW 02-520"}, {22, "WARSZAWA UL. WIŚNIOWA 52"},
        {3, PitAccount(MokotowStem).toUtf8().constData()}, {23, ""},
        {6, "dwa*zer*czt*zł*zer*zer*gr"},
        {7, "KOWALSKI JAN, 02-500"}, {8, "WARSZAWA, PUŁAWSKA 10"},
        {11, "12R"}, {12, "PIT-37"},
        {121, "URZĄD SKARBOWY WARSZAWA-MOKOTÓW 02-520"}, {106, "dwa*zer*czt*zł*zer*zer*gr"}, {111, "12R"},
    });
    // the copies are never typed
    EXPECT_TRUE(set.Field(slip, 101)->NoEdit());
    EXPECT_FALSE(set.Field(slip, 1)->NoEdit());
}

TEST_F(UspSlip, TheOfficeTypedOnTheSlipOrFoundByItsAccountGoesToTheReturn)
{
    Pit37Set set;
    Pit37WithTaxToPay(set, Mokotow);
    TFormulData* slip = set.Add(QStringLiteral("USP1_2"), QStringLiteral("USPW"), set.Return());
    set.Recalc();
    set.Recalc(slip);

    set.Edit(slip, 1, Kielce);
    EXPECT_EQ(set.Text(9), Kielce);
    EXPECT_EQ(set.Text(slip, 3), PitAccount(KielceStem));
    // a name of 47 characters goes over the two lines, split at its last blank within 27
    ExpectPrinted(set, slip, {{1, "URZĄD SKARBOWY 25-001"}, {2, "KIELCE UL. SANDOMIERSKA 1"}, {21, ""}, {22, ""}});

    // the other office's stem typed as the account brings its office back
    set.Edit(slip, 3, MokotowStem);
    EXPECT_EQ(set.Text(slip, 1), Mokotow);
    EXPECT_EQ(set.Text(9), Mokotow);
    EXPECT_EQ(set.Text(slip, 3), PitAccount(MokotowStem));
}

TEST_F(UspSlip, OnAPit38AndOnAPit36)
{
    {
        // PIT-38 of a gain: income 25 500,60 - 15 100 = 10 400,60, less a loss of 2 000:
        // base 8 401; tax 19 % = 1 596,19 -> 1 596 (the same return as in Pit38Returns)
        TaxFormSet set(QStringLiteral("PIT38_8"), QStringLiteral("PIT38_8"));
        set.Put({{1, "5260250995"}, {7, "NOWAK"}, {8, "ADAM"}, {10, "NIEMCY"}, {17, "BERLIN"}, {18, "10115"},
                 {19, "BERLIN"}, {14, "UNTER DEN LINDEN"}, {15, "7"},
                 {20, "25000.60"}, {21, "15000"}, {322, "500"}, {423, "100"}, {28, "2000"}, {30, "19"}});
        set.Field(5)->SetValue(Kielce);
        TFormulData* slip = set.Add(QStringLiteral("USP4_2"), QStringLiteral("USPW_38"), set.Return());
        set.Recalc();
        set.Recalc(slip);
        EXPECT_EQ(set.Text(43), QStringLiteral("1 596,00"));
        EXPECT_EQ(Slip(set, slip)->MainIndex, 5);
        EXPECT_EQ(set.Amount(slip, 5), Zl("1596"));
        EXPECT_EQ(set.Text(slip, 3), PitAccount(KielceStem));
        // a payer abroad: the country after the name, the town with its postal code
        EXPECT_EQ(set.Text(slip, 7), QStringLiteral("NOWAK ADAM, NIEMCY, 10115 BERLIN, UNTER DEN LINDEN 7"));
        EXPECT_EQ(set.Text(slip, 9), QStringLiteral("5260250995"));
        EXPECT_EQ(set.Text(slip, 10), QStringLiteral("N"));
        EXPECT_EQ(set.Text(slip, 12), QStringLiteral("PIT-38"));
        // the fourth slip of the page repeats the first
        ExpectPrinted(set, slip, {{305, "1596,00"}, {312, "PIT-38"}, {310, "N"}});
    }
    {
        // a slip attached to a PIT-36 and to a PIT-28 pays the PIT-36
        TaxFormSet set(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18"));
        TFormulData* pit28 = set.Add(QStringLiteral("P28_16A"), QStringLiteral("P28_16A"));
        set.Freeze(set.Return());
        set.Put({{9, Kielce.toUtf8().constData()}, {11, "KOWALSKI"}, {12, "JAN"}, {5, "2012"}, {203, "1692"}});
        set.Freeze(pit28);
        set.Put(pit28, {{5, Mokotow.toUtf8().constData()}});
        TFormulData* slip = set.Add(QStringLiteral("USP5_2"), QStringLiteral("USPW"), set.Return());
        slip->AddMainData(pit28);
        set.Recalc(slip);
        EXPECT_EQ(Slip(set, slip)->MainAlias, QStringLiteral("PIT36_18"));
        EXPECT_EQ(set.Amount(slip, 5), Zl("1692"));
        EXPECT_EQ(set.Text(slip, 1), Kielce);
        EXPECT_EQ(set.Text(slip, 12), QStringLiteral("PIT-36"));
    }
}

TEST_F(UspSlip, TheSpousesSlipPaysTheSpousesReturn)
{
    TaxFormSet set(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18"));
    TFormulData* spouse = set.Add(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18_M"));
    set.Freeze(set.Return());
    set.Freeze(spouse);
    set.Put({{120, "10"}});
    set.Put(spouse, {{120, "20"}, {9, Mokotow.toUtf8().constData()}});
    TFormulData* slip = set.Add(QStringLiteral("USP1_2"), QStringLiteral("USPW_M"), spouse);
    set.Recalc(slip);
    EXPECT_EQ(Slip(set, slip)->MainAlias, QStringLiteral("PIT37_18_M"));
    EXPECT_EQ(set.Amount(slip, 5), Zl("20"));
    EXPECT_EQ(set.Text(slip, 1), Mokotow);
}

TEST_F(UspSlip, OnAPit28TheSlipPaysItsAmountDue)
{
    // the rental-only return of Pit28Returns: lump sum 2 995, monthly lump sums 2 805: 190 to pay
    // (110); the return is frozen with that figure, so only the slip calculates here
    TaxFormSet set(QStringLiteral("P28_16A"), QStringLiteral("P28_16A"));
    set.Freeze(set.Return());
    set.Put({{1, "75031512345"}, {5, Kielce.toUtf8().constData()}, {7, "NOWAK"}, {8, "ANNA"}, {110, "190"}});
    TFormulData* slip = set.Add(QStringLiteral("USP1_2"), QStringLiteral("USPW_28"), set.Return());
    set.Recalc(slip);
    EXPECT_EQ(Slip(set, slip)->MainAlias, QStringLiteral("P28_16A"));
    EXPECT_EQ(Slip(set, slip)->MainIndex, 1);
    EXPECT_EQ(set.Amount(slip, 5), Zl("190"));
    EXPECT_EQ(set.Text(slip, 1), Kielce);
    EXPECT_EQ(set.Text(slip, 3), PitAccount(KielceStem));
    EXPECT_EQ(set.Text(slip, 9), QStringLiteral("75031512345"));
    EXPECT_EQ(set.Text(slip, 12), QStringLiteral("PIT-28"));
}

TEST_F(UspSlip, AccountFormsOfASlipTypedByHand)
{
    struct Case {
        QString Typed;
        const char* Symbol;  // field 12
        QString Account;     // what 3 becomes
        QStringList Messages;
    };
    const QString badDigits = QStringLiteral("Numer rachunku bankowego w poz.3 jest niepoprawny!");
    const QString subAccount = QStringLiteral("Błędne subkonto konta urzędu skarbowego wobec symbolu wpłaty w poz.12.");
    const QString noSubAccount = QStringLiteral(
        "Konto urzędu należy uzupełnić o numer subkonta:  -1  dla podatku CIT;  -2  dla podatku VAT, AKC i od gier;  "
        "-3  dla podatku PIT;  -5  dla dochodów państwowych jedn. budżet.;  -7  dla pozostałych dochodów z tyt. "
        "podatkowych i niepodat. należności budżet..");
    const QString nrb = PitAccount(KielceStem);
    QString spaced = nrb;
    spaced.insert(2, QLatin1Char(' ')).insert(7, QLatin1Char('-'));
    QString wrong = nrb;
    wrong[0] = wrong[0] == QLatin1Char('9') ? QLatin1Char('1') : QChar(wrong[0].unicode() + 1);
    const QString cit = GetNRBCheckDigits(KielceStem + QStringLiteral("1000000")) + KielceStem + QStringLiteral("1000000");
    const std::vector<Case> cases = {
        // the 17-digit stem becomes the whole NRB of the symbol's sub-account
        {KielceStem, "PIT-37", nrb, {}},
        {KielceStem, "PCC-3", GetNRBCheckDigits(KielceStem + QStringLiteral("7000000")) + KielceStem
                                            + QStringLiteral("7000000"), {}},
        // blanks and dashes of a whole number go
        {spaced, "PIT-37", nrb, {}},
        {wrong, "PIT-37", wrong, {Hint(badDigits)}},
        // a whole number with another symbol's sub-account
        {cit, "PIT-37", cit, {Hint(subAccount)}},
        // a number too short to be an account
        {QStringLiteral("1234567"), "PIT-37", QStringLiteral("1234567"), {Hint(badDigits)}},
        // an office account in the short form: the code is added once, then checked against
        // the symbol
        {QStringLiteral("KONTO US"), "PIT-37", QStringLiteral("KONTOUS-3"), {}},
        {QStringLiteral("KONTOUS-3"), "PIT-37", QStringLiteral("KONTOUS-3"), {}},
        {QStringLiteral("KONTOUS-3"), "CIT-8", QStringLiteral("KONTOUS-3"), {Hint(subAccount)}},
        {QStringLiteral("KONTOUS"), "", QStringLiteral("KONTOUS"), {Hint(noSubAccount)}},
        // nothing typed: the missing account and, since nothing is no account, its sub-account
        {QStringLiteral(""), "PIT-37", QString(), {Error(QStringLiteral("Nie wpisano numeru rachunku bankowego organu podatkowego.")),
                                   Hint(noSubAccount)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        TaxFormSet set(QStringLiteral("USP1_2"), QStringLiteral("USPW"));
        set.ReportChecks = true;
        set.Put({{12, c.Symbol}});
        set.Edit(3, c.Typed);
        set.Recalc();
        EXPECT_EQ(set.Text(3), c.Account);
        EXPECT_EQ(set.Messages(3), c.Messages);
    }
}

TEST_F(UspSlip, ChecksOfASlipTypedByHand)
{
    TaxFormSet set(QStringLiteral("USP5_2"), QStringLiteral("USPW"));
    set.ReportChecks = true;
    set.Put({{11, "12K5"}, {9, "90010100008"}, {10, "p"}});
    set.Tick(4, {1});
    set.Edit(4, set.Field(4)->GetValueText());
    TPolaformulUSPW_2* E = Slip(set, set.Return());
    // box W chosen on the slip: the payer's account goes into 6, and the bank's boxes are
    // not for the payer to cross
    EXPECT_EQ(E->Variant, 1);
    EXPECT_EQ(set.Text(900), QStringLiteral("1"));
    EXPECT_EQ(set.Messages(4), QStringList{Error(QStringLiteral("Kwardatów W/P nie należy skreślać. Pola skreśla bank."))});
    EXPECT_EQ(set.Messages(11), QStringList{Hint(QStringLiteral("Numer kwartału należy wpisać jako dwucyfrowy."))});
    EXPECT_EQ(set.Messages(9), QStringList{Hint(QStringLiteral("Cyfra kontrolna w numerze PESEL jest błędna."))});
    EXPECT_EQ(set.Messages(1), QStringList{Error(QStringLiteral(
                                   "Nie wpisano nazwy organu podatkowego - zgodnie z właściwością miejscową."))});
    EXPECT_EQ(set.Messages(5), QStringList{Hint(QStringLiteral("Nie wpisano kwoty."))});
    EXPECT_EQ(set.Messages(6), QStringList{Error(QStringLiteral("Nie wpisano numeru rachunku bankowego zobowiązanego."))});
    EXPECT_EQ(set.Messages(7), QStringList{Error(QStringLiteral("Nie wpisano nazwy i adresu zobowiązanego."))});
    EXPECT_EQ(set.Messages(12), QStringList{Error(QStringLiteral("Nie wpisano symbolu formularza lub płatności."))});

    set.Put({{10, "X"}, {11, "12K04"}});
    set.Recalc();
    EXPECT_EQ(set.Messages(10), QStringList{Hint(QStringLiteral("Niepoprawny typ identyfikatora dokumentu."))});
    EXPECT_TRUE(set.Messages(11).isEmpty());
}

TEST_F(UspSlip, IdentifiersOfficeAndAccountHandedOverInHiddenFields)
{
    TaxFormSet set(QStringLiteral("USP1_2"), QStringLiteral("USPW"));
    set.Put({{802, "90010100009"}, {804, "ABC123456"}, {810, Kielce.toUtf8().constData()},
             {811, "10101269000000444"}, {12, "PIT-37"}});
    set.Recalc();
    // the PESEL is taken before the identity card; the hand-over fields empty themselves
    EXPECT_EQ(set.Text(9), QStringLiteral("90010100009"));
    EXPECT_EQ(set.Text(10), QStringLiteral("P"));
    EXPECT_EQ(set.Text(1), Kielce);
    EXPECT_EQ(set.Text(3), PitAccount(KielceStem));
    // and, hidden, show no text of the slip's own fields
    for (int n : {801, 802, 803, 804, 805, 810, 811}) {
        EXPECT_EQ(set.Text(n), QString()) << n;
        EXPECT_EQ(set.Field(n)->GetVisibleText(), QString()) << n;
    }
    // a typed office stays once the hand-over is gone
    set.Recalc();
    EXPECT_EQ(set.Text(1), Kielce);

    // an identity card alone, and then a passport, which wins over it
    TaxFormSet cards(QStringLiteral("USP1_2"), QStringLiteral("USPW"));
    cards.Put({{804, "ABC123456"}});
    cards.Recalc();
    EXPECT_EQ(cards.Text(10), QStringLiteral("1"));
    cards.Put({{804, "ABC123456"}, {805, "EE1234567"}});
    cards.Recalc();
    EXPECT_EQ(cards.Text(9), QStringLiteral("EE1234567"));
    EXPECT_EQ(cards.Text(10), QStringLiteral("2"));
}

// A window for the question's hook: the hook asks only with one.
class HookWindow {
public:
    THookQueryMethod Method(TPITFormulCalc* E)
    {
        return [this, E](void*, const QString& Request, QVariant& Answer) {
            if (Request == QLatin1String("GFWH") || Request == QLatin1String("WH"))
                Answer = QVariant::fromValue(&window);
            else if (Request == QLatin1String("GPF"))
                Answer = QVariant::fromValue(E);
        };
    }
    QObject window;
};

TEST_F(UspSlip, AmountInFullWordsOrDigitCodesKeptInTheSettings)
{
    ScriptedUi ui;
    std::vector<TFormulData*> stopped;
    SetStopEditHook([&stopped](TFormulData* Data) { stopped.push_back(Data); });

    // the last choice of the user: the amount in words (variant 2) in full words
    ApliParams()->SetParam(QStringLiteral("uspw_pw"), 2);
    ApliParams()->SetParam(QStringLiteral("uspw_tks"), true);
    {
        TaxFormSet set(QStringLiteral("USP1_2"), QStringLiteral("USPW"));
        set.Put({{5, "1234,50"}});
        set.Recalc();
        EXPECT_EQ(set.Text(900), QStringLiteral("2"));
        EXPECT_EQ(set.Text(901), QStringLiteral("1"));
        EXPECT_EQ(set.Field(6)->GetVisibleText(), QString());  // 27 characters and more go to 26
        EXPECT_EQ(set.Field(26)->GetVisibleText(), QStringLiteral("jeden tysiąc dwieście trzydzieści cztery 50/100"));

        // asked again, the user answers No: digit codes from now on
        ui->answers.push_back(ID::NO);
        TPITFormulCalc* E = Slip(set, set.Return());
        HookWindow window;
        Pytanie2USPW_2(&TPITFormulCalc::HookQueryProc, nullptr, 6, window.Method(E), 0);
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown[0].text, QStringLiteral("Czy zastosować \"pełną\" kwotę słownie?"));
        EXPECT_EQ(ui->shown[0].caption, QStringLiteral("UWAGA !"));
        EXPECT_EQ(ui->shown[0].flags, MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON1);  // Yes while full words
        EXPECT_EQ(stopped, std::vector<TFormulData*>{set.Return()});
        EXPECT_EQ(set.Text(901), QStringLiteral("0"));
        EXPECT_FALSE(ApliParams()->GetParam(QStringLiteral("uspw_tks")).toBool());
        EXPECT_EQ(set.Field(6)->GetVisibleText(), QString());
        EXPECT_EQ(set.Field(26)->GetVisibleText(), QStringLiteral("jed*dwa*trz*czt*zł*pię*zer*gr"));

        // without a window nothing is asked
        Pytanie2USPW_2(nullptr, nullptr, 6, THookQueryMethod(), 0);
        Pytanie1USPW_2(&TPITFormulCalc::HookQueryProc, nullptr, 6, window.Method(E), 0);
        EXPECT_EQ(ui->shown.size(), 1u);
    }
    // a new slip starts with the last choice, kept when the slip went away
    EXPECT_EQ(ApliParams()->GetParam(QStringLiteral("uspw_pw")).toInt(), 2);
    TaxFormSet next(QStringLiteral("USP5_2"), QStringLiteral("USPW"));
    next.Recalc();
    EXPECT_EQ(next.Text(901), QStringLiteral("0"));
    SetStopEditHook(nullptr);
}

TEST_F(UspSlip, AnswersOfTheUnit)
{
    TaxFormSet set(QStringLiteral("USP1_2"), QStringLiteral("USPW"));
    set.Put({{12, "PIT-37"}, {11, "12R"}, {1, "URZĄD SKARBOWY"}, {2, "W KIELCACH"}});
    set.Recalc();
    auto* E = Slip(set, set.Return());
    EXPECT_EQ(E->GetDescription(), QStringLiteral("USPW - PIT-37, 12R URZĄD SKARBOWY W KIELCACH"));
    EXPECT_EQ(UspwUI(1, nullptr, E, nullptr, set.Field(5)).toString(), QStringLiteral("TFrame_KwotaUSPField"));
    EXPECT_EQ(UspwUI(1, nullptr, E, nullptr, set.Field(6)).toString(), QStringLiteral("TFrame_KwotaUSPField"));
    set.Put({{900, "1"}});
    EXPECT_FALSE(UspwUI(1, nullptr, E, nullptr, set.Field(6)).isValid());
    EXPECT_FALSE(UspwUI(1, nullptr, E, nullptr, set.Field(7)).isValid());
    // the three layouts are one unit each, sharing the hooks
    for (const char* symbol : {"USP1_2", "USP4_2", "USP5_2"}) {
        const TRPITUnitManager* unit = PITUnitManager()->FindUnit(QLatin1String(symbol));
        ASSERT_NE(unit, nullptr) << symbol;
        EXPECT_NE(unit->FindHook(QStringLiteral("Pytanie2USPW_2")), nullptr);
    }
}

TEST_F(UspSlip, AnyTextsInAnyFieldGiveHintsNeverACrash)
{
    const QString huge(5000, QChar(0x0142));
    const QString digits(400, QLatin1Char('9'));
    for (const char* symbol : {"USP1_2", "USP4_2"}) {
        TaxFormSet set(QLatin1String(symbol), QStringLiteral("USPW"));
        set.ReportChecks = true;
        for (int n : {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 801, 810, 811, 900, 901})
            set.Field(n)->SetValue(n % 2 ? huge : digits + QStringLiteral("\r\n- -"));
        set.Field(5)->SetValue(QStringLiteral("999999999999"));
        set.Edit(3, digits);
        set.Edit(11, QStringLiteral("99J3102"));
        set.Recalc();
        EXPECT_FALSE(set.Messages(11).isEmpty());
        EXPECT_EQ(set.Field(23)->GetVisibleText(), set.Text(3).mid(10).left(245));
    }
}

} // namespace

namespace {

TEST(UspDefinitions, KindsOfThePositionsOfEverySlipOnThePage)
{
    // the first slip's positions; each copy on the page repeats them 100 further on
    const std::vector<int> texts = {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 21, 22, 23, 26, 27, 28, 33, 36};
    const std::vector<std::pair<const char*, int>> layouts = {{"USP1_2", 1}, {"USP5_2", 2}, {"USP4_2", 4}};
    for (const auto& [symbol, slips] : layouts) {
        SCOPED_TRACE(symbol);
        TaxFormSet set(QLatin1String(symbol), QStringLiteral("USPW"));
        std::vector<ExpectedKind> table = {
            {{{801, 805}, {810, 811}, {900, 901}}, fdt_Text, 0},
            {{{910, 910}}, fdt_Amount, 2},
        };
        for (int copy = 0; copy < slips; ++copy) {
            const int base = 100 * copy;
            ExpectedKind text{{}, fdt_Text, 0};
            for (int n : texts)
                text.Ranges.push_back({base + n, base + n});
            table.push_back(text);
            table.push_back({{{base + 5, base + 5}}, fdt_Amount, 2});
            table.push_back({{{base + 14, base + 14}}, fdt_Date, 0});
            table.push_back({{{base + 4, base + 4}}, fdt_Choices, 0});
        }
        CheckPositions(set, set.Return(), table);
        // no copy beyond the page's slips
        EXPECT_EQ(set.Return()->Fields().FindField(QString::number(100 * slips + 1), QString()), nullptr);
    }
}

} // namespace

// The PIT-37 of Pit37Batch with advances of 4 000 instead of 5 000: due 4 300, to pay 300. Its
// slip, through the program's batch road, takes the amount, the identifier and the symbol.
TEST(UspBatch, ASlipOnAPit37ThroughTheBatchRoad)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    const QStringList out = RunProgramBatch(QStringLiteral("attachments/pit37_with_slip.txt"), {QStringLiteral("CALC=1")});
    ExpectLines(WrittenBlock(out, QStringLiteral("ProjectSymbol=PIT37_18")), {"118=4300", "119=4000.00", "120=300"});
    const QStringList slip = WrittenBlock(out, QStringLiteral("ProjectSymbol=USP1_2"));
    ASSERT_FALSE(slip.isEmpty()) << out.join(QLatin1Char('|')).toStdString();
    ExpectLines(slip, {"5=300.00", "9=90010100009", "12=PIT-37"});
}
