// The texts of the payment slip: the tax office's account with its sub-account, the period
// typed by hand, names over lines of 27 characters and the amount in words.

#include "TaxUnitTestSupport.h"

#include "formmodel/rules/IdentifierChecks.h"
#include "taxforms/other/USPW_2.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Checks the text functions of the payment slip against fixed inputs and exact expected strings.
// The account, period and amount-in-words functions are called directly with plain values. The
// tests on single fields go through the Slip helper, which feeds typed texts and slip settings to
// SlipProposal and returns what it proposes for a field number. Each test builds its own input, so
// they share no state and can run in any order.
TEST(UspAccount, SubAccountsAndTheNrbForm)
{
    struct Case {
        const char* Symbol;
        const char* Nrb;
        const char* Short;
    };
    // The match ignores case ("pit-28" gives the same code as a PIT symbol in capitals), and "GL"
    // does not match as a prefix, since "GLX" gets no code. Symbols without a code, the empty one
    // included, must give an empty string in both forms.
    const Case cases[] = {
        {"PIT-37", "3000000", "-3"}, {"pit-28", "3000000", "-3"}, {"CIT-8", "1000000", "-1"},
        {"VAT-7", "2000000", "-2"},  {"GL", "2000000", "-2"},     {"GLX", "", ""},
        {"PCC-3", "7000000", "-7"},  {"KP", "7000000", "-7"},     {"SD-3", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Symbol);
        EXPECT_EQ(SlipSubAccountCode(QLatin1String(c.Symbol), true), QLatin1String(c.Nrb));
        EXPECT_EQ(SlipSubAccountCode(QLatin1String(c.Symbol), false), QLatin1String(c.Short));
    }
    // a 17-digit stem (the bank's 8 digits and the office's 9) becomes a valid 26-digit NRB
    // ending with the code; a symbol without a code leaves the account as it is
    const QString stem17 = QStringLiteral("10100071222000000");
    // The length adds up as 2 check digits + 17 of the stem + 7 of the code = 26, so the stem must
    // reappear from index 2.
    const QString nrb = SlipAccountWithSubAccount(stem17, QStringLiteral("PIT-28"), true);
    EXPECT_EQ(nrb.size(), 26);
    EXPECT_TRUE(nrb.endsWith(QStringLiteral("3000000")));
    EXPECT_EQ(nrb.mid(2, 17), stem17);
    // A result of 0 means the number is accepted, so the check digits are tested by the program's
    // own validator and not by a literal.
    EXPECT_EQ(CheckAccountNumber(nrb), 0) << nrb.toStdString();
    EXPECT_TRUE(SlipAccountWithSubAccount(stem17, QStringLiteral("PCC-3"), true).endsWith(QStringLiteral("7000000")));
    // The short form only appends "-3" to the stem: no check digits are put in front and nothing
    // is padded.
    EXPECT_EQ(SlipAccountWithSubAccount(stem17, QStringLiteral("PIT-37"), false), stem17 + QStringLiteral("-3"));
    EXPECT_EQ(SlipAccountWithSubAccount(stem17, QStringLiteral("XYZ"), true), stem17);
    // any number of digits: check digits of two characters, never an overflow
    const QString longDigits(300, QLatin1Char('9'));
    EXPECT_EQ(SlipAccountWithSubAccount(longDigits, QStringLiteral("PIT"), true).size(), 300 + 2 + 7);
}

TEST(UspPeriod, HintsOnAPeriodTypedByHand)
{
    // Each text maps to the complete list of hints in their expected order. "12J3104" is a fault
    // of the day because April has 30 days, while "12D0413" breaks both decade and month and so
    // yields two hints. An empty list means the period is accepted.
    const std::map<QString, QStringList> cases = {
        {QStringLiteral("12R"), {}},
        {QStringLiteral("12r1"), {QStringLiteral("W poz.11 dla roku \"R\" nie wpisuje się dodatkowych cyfr.")}},
        {QStringLiteral("1"), {QStringLiteral("W poz.11 należy wpisać rok w formacie dwucyfrowym.")}},
        {QStringLiteral("1X"), {QStringLiteral("W poz. 11 wpisano błędny rok.")}},
        {QStringLiteral("12"), {QStringLiteral("W poz.11 nie wpisano typu okresu.")}},
        {QStringLiteral("12P"), {QStringLiteral("W poz.11 nie wpisano oznaczenia półrocza.")}},
        {QStringLiteral("12P01"), {}},
        {QStringLiteral("12K5"), {QStringLiteral("Numer kwartału należy wpisać jako dwucyfrowy.")}},
        {QStringLiteral("12K05"), {QStringLiteral("W poz.11 wpisano zły numer kwartału.")}},
        {QStringLiteral("12K04"), {}},
        {QStringLiteral("12K07"), {QStringLiteral("W poz.11 wpisano zły numer kwartału.")}},
        {QStringLiteral("12K041"), {QStringLiteral("W poz.11 wpisano zbyt dużo cyfr.")}},
        {QStringLiteral("12M12"), {}},
        {QStringLiteral("12M13"), {QStringLiteral("W poz.11 wpisano zły numer miesiąca.")}},
        {QStringLiteral("12D0312"), {}},
        {QStringLiteral("12D0413"), {QStringLiteral("W poz. 11 wpisano zły numer dekady."),
                                     QStringLiteral("W poz. 11 wpisano zły numer miesiąca.")}},
        {QStringLiteral("12D03"), {QStringLiteral("W poz.11 nie wpisano właściwie numeru dekady i miesiąca.")}},
        {QStringLiteral("12J3112"), {}},
        {QStringLiteral("12J3104"), {QStringLiteral("W poz. 11 wpisano zły numer dnia.")}},
        {QStringLiteral("12J30022"), {QStringLiteral("W poz. 11 wpisano zły numer dnia.")}},
        {QStringLiteral("12J01xx"), {QStringLiteral("W poz. 11 wpisano zły numer dnia."),
                                     QStringLiteral("W poz. 11 wpisano zły numer miesiąca.")}},
        {QStringLiteral("12X"), {QStringLiteral("W poz.11 wpisano zły znak typu okresu. Dopuszczalne znaki to: R-rok, "
                                                "P-półrocze, K-kwartał, M-miesiąc, D-dekada, J-dzień.")}},
    };
    for (const auto& [text, hints] : cases)
        EXPECT_EQ(SlipPeriodHints(text), hints) << text.toStdString();
}

// The first slip's fields as typed, for the proposals.
struct Slip {
    std::map<int, QString> texts;
    TSlipTexts In;
    // The defaults suit the name and identifier tests, which pass only texts; the tests on words
    // give the variant, the word form and the amount explicitly.
    Slip(std::map<int, QString> Texts, int Variant = 2, bool FullWords = false, Currency Amount = Currency())
        : texts(std::move(Texts))
    {
        // The lambda keeps a pointer to this object, so a Slip has to stay where it was built: a
        // copy would still read the texts of its source. A field that was not typed reads as an
        // empty string.
        In.Text = [this](int N) { return texts.count(N) ? texts.at(N) : QString(); };
        In.Variant = Variant;
        In.FullWords = FullWords;
        In.Amount = Amount;
    }
    QString P(int N) const { return SlipProposal(N, In).value_or(QStringLiteral("<none>")); }
};

TEST(UspLines, NamesOverTwoLinesOrTheAlternativeLines)
{
    // 40 characters whose last blank within the first 27 is the 20th
    const QString forty = QStringLiteral("URZĄD-SKARBOWY-ŁÓDŹ BAŁUTYXX SKARBOWY XX");
    ASSERT_EQ(forty.size(), 40);
    ASSERT_EQ(forty.left(27).lastIndexOf(QLatin1Char(' ')), 19);
    Slip office({{1, forty}});
    // The cut falls on the blank at index 19: characters 0 to 18 go to field 1, the blank is
    // dropped, and the rest from index 20 goes to field 2.
    EXPECT_EQ(office.P(1), forty.left(19));
    EXPECT_EQ(office.P(2), forty.mid(20));
    EXPECT_EQ(office.P(21), QString());
    EXPECT_EQ(office.P(22), QString());
    EXPECT_EQ(office.P(101), office.P(1));  // the copies repeat the first slip

    const QString thirty(30, QLatin1Char('A'));
    Slip noBlank({{7, thirty}});
    // With no blank to cut at, the text is split hard after 27 characters, leaving 3 for the
    // second line.
    EXPECT_EQ(noBlank.P(7), thirty.left(27));
    EXPECT_EQ(noBlank.P(8), QStringLiteral("AAA"));

    // 60 characters: the alternative lines, cut at the last blank up to the 40th character
    const QString sixty = QStringLiteral("ABCDEFGHIJ ABCDEFGHIJ ABCDEFGHIJ ABCDEF GHIJABCDEFGHIJABCDEF");
    ASSERT_EQ(sixty.size(), 60);
    Slip longName({{1, sixty}});
    EXPECT_EQ(longName.P(1), QString());
    EXPECT_EQ(longName.P(2), QString());
    // 60 characters exceed two lines of 27, so both normal lines stay empty. The last blank within
    // the first 40 characters is at index 39, which gives 39 characters in field 21 and 20 in
    // field 22.
    EXPECT_EQ(longName.P(21), sixty.left(39));
    EXPECT_EQ(longName.P(22), sixty.mid(40));

    // both lines typed: as typed while they fit, else the alternative lines
    Slip typed({{7, QStringLiteral("Jan Kowalski")}, {8, QStringLiteral("ul. Długa 1")}});
    EXPECT_EQ(typed.P(7), QStringLiteral("Jan Kowalski"));
    EXPECT_EQ(typed.P(8), QStringLiteral("ul. Długa 1"));
    EXPECT_EQ(typed.P(27), QString());
    Slip tooLong({{7, QStringLiteral("Jan Kowalski")}, {8, QStringLiteral("ul. Bardzo Długa Nazwa Ulicy 1")}});
    // The second line has 30 characters, so both lines move together, although the name alone
    // would fit. The alternative lines are in capitals, whereas typed lines that fit keep their
    // case.
    EXPECT_EQ(tooLong.P(7), QString());
    EXPECT_EQ(tooLong.P(27), QStringLiteral("JAN KOWALSKI"));
    EXPECT_EQ(tooLong.P(28), QStringLiteral("UL. BARDZO DŁUGA NAZWA ULICY 1"));

    // line breaks of a pasted text become blanks
    EXPECT_EQ(SlipLineText(QStringLiteral("a\nb \n c\rd")), QStringLiteral("A B  C D"));
}

TEST(UspLines, AccountsIdentifiersAndTheTextOf13)
{
    Slip slip({{3, QStringLiteral("12 1010 1010-0000 0122 3000 0000")},
               {9, QStringLiteral("526-025-09.95/")},
               {13, QString(21, QLatin1Char('x'))},
               {16, QStringLiteral("a1b2")}});
    // Blanks and hyphens are dropped and the 26 digits remain, which fit field 3 and leave 23
    // empty.
    EXPECT_EQ(slip.P(3), QStringLiteral("12101010100000012230000000"));
    EXPECT_EQ(slip.P(23), QString());
    EXPECT_EQ(slip.P(9), QStringLiteral("5260250995"));
    // a text of exactly 21 characters stays in 13
    EXPECT_EQ(slip.P(13), QString(21, QLatin1Char('X')));
    EXPECT_EQ(slip.P(33), QString());
    // Letters are removed as well, so only the digits of "a1b2" are left.
    EXPECT_EQ(slip.P(16), QStringLiteral("12"));
    Slip longer({{13, QString(22, QLatin1Char('x'))}, {3, QString(40, QLatin1Char('1'))}});
    // One character over the limit of 21 moves the whole text to 33; it is not divided between the
    // two fields.
    EXPECT_EQ(longer.P(13), QString());
    EXPECT_EQ(longer.P(33), QString(22, QLatin1Char('X')));
    // Unlike the text of 13, a long account is divided: of 40 digits, 10 stay in 3 and 30 go to
    // 23.
    EXPECT_EQ(longer.P(3), QString(10, QLatin1Char('1')));
    EXPECT_EQ(longer.P(23), QString(30, QLatin1Char('1')));
}

TEST(UspWords, DigitCodesAndFullWords)
{
    const Currency hundred = Zl("100");
    // The code form spells each digit as three letters, the two digits of the grosze included even
    // when they are zero.
    EXPECT_EQ(SlipAmountInWords(hundred, false), QStringLiteral("jed*zer*zer*zł*zer*zer*gr"));
    EXPECT_EQ(SlipAmountInWords(hundred, true), QStringLiteral("sto 00/100"));
    EXPECT_EQ(SlipAmountInWords(Zl("1234.56"), true), QStringLiteral("jeden tysiąc dwieście trzydzieści cztery 56/100"));
    // the words go into 6 while they fit, else into 26
    Slip shortWords({}, 2, true, hundred);
    EXPECT_EQ(shortWords.P(6), QStringLiteral("sto 00/100"));
    EXPECT_EQ(shortWords.P(26), QString());
    Slip longWords({}, 2, false, Zl("1234.56"));
    EXPECT_EQ(longWords.P(6), QString());
    // The coded amount takes 29 characters, more than a line of 27, so it goes to 26 in one piece.
    EXPECT_EQ(longWords.P(26), QStringLiteral("jed*dwa*trz*czt*zł*pię*sze*gr"));
    // The copy's field number is the first slip's plus 100.
    EXPECT_EQ(longWords.P(105), longWords.P(5));
}

} // namespace
