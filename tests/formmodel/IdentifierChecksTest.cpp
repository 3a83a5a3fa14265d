#include "formmodel/rules/IdentifierChecks.h"

#include <gtest/gtest.h>

namespace {
QString Q(const char* text) { return QString::fromUtf8(text); }
}

TEST(IdentifierChecks, PeselCheckDigit)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"90010100009", true},
        {"  90010100009 ", true},   // blanks around are trimmed
        {"90010100008", false},     // check digit off by one
        {"09010100009", false},     // two digits swapped: the weights catch it
        {"9001010000", false},      // ten digits
        {"900101000090", false},    // twelve digits
        {"9001010000a", false},
        {"\t90010100009", false},   // only blanks are trimmed
        {"9001010000\u0669", false},  // a digit of another script is no digit
        {"00210100004", true},
        {"02233000000", true},      // check digit 0 from a sum ending in 0
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidPESEL(Q(c.text)), c.valid) << c.text;
}

TEST(IdentifierChecks, BirthDateAcrossCenturies)
{
    const struct {
        const char* pesel;
        QDate date;
    } cases[] = {
        {"90010100009", QDate(1990, 1, 1)},
        {"99123100003", QDate(1999, 12, 31)},
        {"00210100004", QDate(2000, 1, 1)},
        {"00320100008", QDate(2000, 12, 1)},
        {"00222900009", QDate(2000, 2, 29)},   // 2000 is a leap year
        {"85812312341", QDate(1885, 1, 23)},
        {"02412934568", QDate(2102, 1, 29)},
        {"45611500004", QDate(2245, 1, 15)},
        {"22723111126", QDate(2222, 12, 31)},
        {"900101", QDate(1990, 1, 1)},         // six digits are enough; no check digit needed
        {"90010100008", QDate(1990, 1, 1)},    // the check digit is not looked at
        {"00130100003", QDate()},              // month 13
        {"00022900003", QDate()},              // 29 February 1900 does not exist
        {"45622932102", QDate()},              // nor 29 February 2245
        {"99023100000", QDate()},
        {"90000100000", QDate()},              // month 0
        {"90010000000", QDate()},              // day 0
        {"90010", QDate()},
        {"900101000091", QDate()},
        {"9001O1", QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BirthDateFromPESEL(Q(c.pesel)), c.date) << c.pesel;
}

TEST(IdentifierChecks, PeselAgainstBirthDate)
{
    EXPECT_TRUE(PeselMatchesBirthDate(Q("90010100009"), QDate(1990, 1, 1)));
    EXPECT_FALSE(PeselMatchesBirthDate(Q("90010100009"), QDate(1990, 1, 2)));
    EXPECT_FALSE(PeselMatchesBirthDate(Q("90010100009"), QDate()));
    // an invalid PESEL leaves nothing to compare
    EXPECT_TRUE(PeselMatchesBirthDate(Q("90010100008"), QDate(2001, 5, 5)));
    // a valid PESEL without a calendar date matches no date
    EXPECT_FALSE(PeselMatchesBirthDate(Q("45622932102"), QDate(2245, 2, 28)));
}

TEST(IdentifierChecks, Nip)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"1000000012", true},
        {"100-000-00-12", true},
        {"100-00-00-012", true},
        {"PL1000000012", true},
        {"PL100-000-00-12", true},
        {" 1234563218 ", true},
        {"7792415274", true},
        {"1000000013", false},      // wrong check digit
        {"0100000012", false},      // digits swapped
        {"10-00-00-0012", false},   // dashes in the wrong places
        {"1000-00-00-12", false},
        {"100-000-0012", false},    // two dashes make 12 characters: a prefix "10" is cut
        {"10000000120", false},
        {"100000001", false},
        {"100000001X", false},
        {"1000000160", false},      // remainder 10 has no check digit
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidNIP(Q(c.text)), c.valid) << c.text;
}

TEST(IdentifierChecks, Regon)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"111111110", true},
        {"111111110-12345", true},  // the part after the dash is not checked
        {"11111111012345", true},
        {"123456785", true},
        {"012345675", true},
        {"123456784", false},
        {"12345678", false},
        {"123456785123456", false},
        {"12345678X", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidREGON(Q(c.text)), c.valid) << c.text;
}

TEST(IdentifierChecks, AccountNumbers)
{
    const struct {
        const char* text;
        int result;
    } cases[] = {
        {"61 1090 1014 0000 0712 1981 2874", 0},
        {"61109010140000071219812874", 0},
        {"PL61 1090 1014 0000 0712 1981 2874", 0},
        {"pl61109010140000071219812874", 0},
        {" \t61 1090 1014 0000 0712 1981 2874", 0},
        {"6110901014 0000 0712 1981 2874", 0},
        {"DE89370400440532013000", 0},
        {"GB82 WEST 1234 5698 7654 32", 0},
        {"61 1090 1014 0000 0712 1981 2875", -1},  // one digit changed
        {"16 1090 1014 0000 0712 1981 2874", -1},  // check digits swapped
        {"DE89370400440532013001", -1},
        {"ABC", -2},
        {"", -2},
        {"PL 61 1090", -2},
        {"1A", -2},
        {"123-ABC", -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckAccountNumber(Q(c.text)), c.result) << c.text;

    EXPECT_TRUE(IsValidAccountNumber(Q(" 61 1090 1014 0000 0712 1981 2874 ")));
    EXPECT_TRUE(IsValidAccountNumber(Q("ABC")));  // no account number: not rejected here
    EXPECT_FALSE(IsValidAccountNumber(Q("61 1090 1014 0000 0712 1981 2875")));
}

TEST(IdentifierChecks, NrbCheckDigits)
{
    EXPECT_EQ(GetNRBCheckDigits(Q("109010140000071219812874")), Q("61"));
    EXPECT_EQ(GetNRBCheckDigits(Q("419213637762334789637457")), Q("07"));
    EXPECT_EQ(CheckAccountNumber(Q("07419213637762334789637457")), 0);
    EXPECT_EQ(IbanCheckDigits(Q("PL"), Q("109010140000071219812874")), 61);
    EXPECT_EQ(IbanCheckDigits(Q("de"), Q("370400440532013000")), 89);
    EXPECT_EQ(IbanCheckDigits(Q("POL"), Q("1")), -1);
}

TEST(IdentifierChecks, PostCode)
{
    for (const char* good : {"", "00-950", "00950", " 00-950 "})
        EXPECT_TRUE(IsValidPostCode(Q(good))) << good;
    for (const char* bad : {"00 950", "0-0950", "00-95", "00-9500", "0095O", "00_950", "0095"})
        EXPECT_FALSE(IsValidPostCode(Q(bad))) << bad;
}

TEST(IdentifierChecks, IdentifierKind)
{
    const struct {
        const char* text;
        int kind;
        const char* name;
    } cases[] = {
        {"", 0, ""},
        {"90010100009", 3, "PESEL"},
        {"90010100008", 3, "PESEL"},     // the shape only, not the check digit
        {"1000000012", 2, "NIP"},
        {"100-000-00-12", 2, "NIP"},
        {"10-00-00-0012", 2, "NIP"},     // dash places are not looked at
        {"PL1000000012", 2, "NIP"},
        {"PL100-000-00-12", 2, "NIP"},
        {"100-000-0012", 1, ""},         // 12 characters, but a dash after the prefix
        {"100-000-00012", 1, ""},        // two dashes only
        {"1234", 1, ""},
        {"90010100009 ", 1, ""},         // not trimmed here
        {"??1234567890", 2, "NIP"},      // the first two of twelve are not looked at
        {"9001010000a", 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetIdentifierKind(Q(c.text)), c.kind) << c.text;
        EXPECT_EQ(GetIdentifierKindName(Q(c.text)), Q(c.name)) << c.text;
    }
}

TEST(IdentifierChecks, TrimAndDigits)
{
    QString text = Q("  a b \t ");
    TrimBlanks(text);
    EXPECT_EQ(text, Q("a b \t"));
    EXPECT_FALSE(HasNonDigit(Q("0123456789")));
    EXPECT_FALSE(HasNonDigit(QString()));
    EXPECT_TRUE(HasNonDigit(Q("12 3")));
    EXPECT_TRUE(HasNonDigit(Q("１２")));  // full-width digits
}
