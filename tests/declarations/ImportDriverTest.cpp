/*
 * Checks how an import rewrites identity lines, how it picks the housing amounts for PIT/D, and
 * how a failed apply is undone. The first two tests run tables of cases in memory: the situation
 * code of the source and the current one of the set, together with the options, decide the result.
 * The last test lets a string list stand for the set and passes the guard its save, restore and
 * apply steps as callbacks.
 */
#include "TestSupport.h"
#include "base/QelError.h"
#include "declarations/ImportDriver.h"

#include <gtest/gtest.h>

namespace {

// The prefix 1_ marks the taxpayer and 2_ the spouse. The two are interleaved so that a change of
// order would show in the comparison.
const QStringList kLines{QStringLiteral("1_nazwisko=A"), QStringLiteral("2_nazwisko=B"), QStringLiteral("1_imie1=C"),
                         QStringLiteral("2_imie1=D")};

} // namespace

TEST(ImportDriverRules, IdentityLinesByOptionAndSituation)
{
    // Code is the situation of the source, Current that of the set being filled. With DaneZony the
    // 1_ lines turn into 2_ lines and the source's own 2_ lines go; with Zamien the prefixes
    // change places, but not for a one-person set (3 into 1). Codes 5 and 6 leave the lines alone
    // whatever the options.
    struct Case {
        int Code, Current;
        bool DaneZony, Zamien, ZMal;
        QStringList Expected;
    } cases[] = {
        {1, 0, false, false, false, kLines},
        {1, 3, true, false, false, {QStringLiteral("2_nazwisko=A"), QStringLiteral("2_imie1=C")}},
        {2, 1, true, false, false, {}},  // the taxpayer as spouse into a one-person set: nothing
        {0, 1, false, false, false, {QStringLiteral("1_nazwisko=A"), QStringLiteral("1_imie1=C")}},
        {3, 4, false, true, false,
         {QStringLiteral("2_nazwisko=A"), QStringLiteral("1_nazwisko=B"), QStringLiteral("2_imie1=C"), QStringLiteral("1_imie1=D")}},
        {3, 1, false, true, false, {QStringLiteral("1_nazwisko=A"), QStringLiteral("1_imie1=C")}},
        {4, 2, false, false, true, {QStringLiteral("1_nazwisko=B"), QStringLiteral("1_imie1=D")}},
        {6, 0, false, true, true, kLines},
        {5, 3, false, false, true, kLines},
    };
    for (const Case& c : cases) {
        TImportOptions o;
        o.DaneZony = c.DaneZony;
        o.ZamienDane = c.Zamien;
        o.ZDanychMal = c.ZMal;
        // The lines are edited in place, so each case needs a fresh copy.
        QStringList lines = kLines;
        EditImportIdentityLines(lines, c.Code, c.Current, o);
        EXPECT_EQ(lines, c.Expected) << c.Code << "/" << c.Current;
    }
    // Only the first equals sign parts name from value, so a value may hold one itself.
    EXPECT_EQ(ImportIdentityReport({QStringLiteral("1_nazwisko=A=B")}),
              QStringList({QStringLiteral("Przeniesiono dane identyfikacyjne:"), QStringLiteral("A=B")}));
}

TEST(ImportDriverRules, HousingAmountsForPitdBySituation)
{
    TImport2011 imp;
    // Each pair holds the amounts for positions 39 and 48. The sums tell which sources were used:
    // the taxpayer alone gives 100 + 1 = 101 and 10 + 0 = 10, both persons give 301 and 30.
    imp.HousingPIT37 = {Currency::fromZloty(100), Currency::fromZloty(10)};
    imp.HousingPIT28 = {Currency::fromZloty(1), Currency()};
    imp.HousingPIT36Spouse = {Currency::fromZloty(200), Currency::fromZloty(20)};
    struct Case {
        int Code, Current;
        bool ZMal;
        bool Write;
        qint64 P39, P48;
        const char* Text;
    } cases[] = {
        {3, 0, false, true, 301, 30, "Przeniesiono kwoty ze wspólnego rozliczenia małżonków do PIT/D do poz. 39 i 48."},
        {4, 1, true, true, 200, 20, "Przeniesiono kwoty z rozliczenia małżonka do PIT/D do poz. 39 i 48."},
        {4, 2, false, true, 101, 10, "Przeniesiono kwoty z rozliczenia podatnika do PIT/D do poz. 39 i 48."},
        {4, 3, false, true, 301, 30, "Przeniesiono kwoty z rozliczenia podatnika i małżonka do PIT/D do poz. 39 i 48."},
        {1, 5, false, true, 101, 10, "Przeniesiono kwoty rozliczenia podatnika do PIT/D do poz. 39 i 48."},
        {0, 0, false, true, 101, 10, "Przeniesiono kwoty rozliczenia podatnika do PIT/D do poz. 39 i 48."},
        {4, 0, false, false, 0, 0, ""},
        {4, 5, false, false, 0, 0, ""},
        {5, 3, false, false, 0, 0, ""},
        {6, 3, false, false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // One imp serves all cases, so a call that changed its amounts would spoil the cases after
        // it.
        imp.SituationCode = c.Code;
        imp.Options.ZDanychMal = c.ZMal;
        const TPitdTransfer t = ImportPitdTransfer(imp, c.Current);
        EXPECT_EQ(t.Write, c.Write) << c.Code << "/" << c.Current;
        // The amounts are compared even where Write is false; they must then be zero.
        EXPECT_EQ(t.Pos39, Currency::fromZloty(c.P39)) << c.Code << "/" << c.Current;
        EXPECT_EQ(t.Pos48, Currency::fromZloty(c.P48)) << c.Code << "/" << c.Current;
        EXPECT_EQ(t.ReportText, QString::fromUtf8(c.Text)) << c.Code << "/" << c.Current;
    }
}

// A failure while applying puts the set's data text back, whatever was changed before it.
TEST(ImportDriverRules, FailedApplyRestoresTheSet)
{
    QStringList set{QStringLiteral("[BEGINDATA]"), QStringLiteral("11=\"Kowalski\""), QStringLiteral("[ENDDATA]")};
    const QStringList before = set;
    // The lambda returns a copy, so later changes to set do not touch what was saved.
    const auto save = [&] { return set; };
    const auto restore = [&](const QStringList& L) { set = L; };
    EXPECT_EQ(ApplyImportGuarded(save, restore,
                                 [&] {
                                     // The change comes before the throw, so the set is right
                                     // afterwards only if restore has run.
                                     set[1] = QStringLiteral("11=\"Nowak\"");
                                     throw EQelError(QStringLiteral("Błąd zapisu"));
                                 }),
              QStringLiteral("Błąd zapisu"));
    EXPECT_EQ(set, before);
    // Exceptions of other types are caught as well and must still give some message, since an
    // empty text means success.
    EXPECT_FALSE(ApplyImportGuarded(save, restore, [&] { throw std::runtime_error("bad"); }).isEmpty());
    EXPECT_EQ(set, before);
    // After success nothing is restored: one of the three lines stays removed.
    EXPECT_EQ(ApplyImportGuarded(save, restore, [&] { set.removeAt(1); }), QString());
    EXPECT_EQ(set.size(), 2);
}
