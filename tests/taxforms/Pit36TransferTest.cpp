// The hints of PIT-36 that an amount typed into a position will come from an attachment, or
// disagrees with what the attachment gives, seen through the rules that fill the positions.

#include "Pit36TestSupport.h"

#include <gtest/gtest.h>

namespace {

using TTyped = std::vector<std::pair<int, const char*>>;

// One document to attach to the return. An empty Values list means it is attached but not filled
// in, which the cases below keep apart from one that gives a different amount.
struct TAttachment {
    const char* Symbol;
    const char* Alias;
    TTyped Values;  // as calculated: the entries and the totals they give
};

struct TransferCase {
    const char* Name;
    int Box;  // position 6
    // Pairs of position and box, ticked after position 6 and before the attachments are added.
    std::vector<std::pair<int, int>> Ticks;
    std::vector<TAttachment> Attachments;
    TTyped Typed;  // what the return holds when it is checked
    int On;
    QString Expected;  // empty: no message at all
    bool Marked = false;  // the engine marks the position as differing from what it computes
};

// The return as the user left it, checked without being recalculated first, so that the
// amounts typed meet what the attachments give.
void CheckCase(const TransferCase& c)
{
    // The cases run in a loop, so a failure is reported with the name of its case. Each case also
    // builds its own set, and nothing typed in one reaches the next.
    SCOPED_TRACE(c.Name);
    Pit36Set set;
    set.Tick(6, {c.Box});
    for (const auto& [n, box] : c.Ticks)
        set.Tick(n, {box});
    // Values are written straight into the attachment's fields, totals included, because no
    // recalculation runs here that would derive a total from its entries. A case that gives only
    // the entry and not the total would describe a different attachment.
    for (const TAttachment& a : c.Attachments) {
        TFormulData* doc = set.Attach(QLatin1String(a.Symbol), QLatin1String(a.Alias));
        for (const auto& [n, text] : a.Values)
            set.PutAmount(doc, n, text);
    }
    for (const auto& [n, text] : c.Typed)
        set.Field(n)->SetValue(QString::fromUtf8(text));
    set.Verify();
    // The whole list is compared, so a second message on the same position fails the case just as
    // a missing one does.
    const QStringList messages = set.Messages(c.On);
    if (c.Expected.isEmpty())
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    else
        EXPECT_EQ(messages, QStringList{Hint(c.Expected)});
    // where a hint names the difference, the position is not marked as well
    EXPECT_EQ(set.Field(c.On)->ErrorCode() == TFieldError::Mismatch, c.Marked);
}

const QString PitBPending = QStringLiteral("Do poz.51a zostanie przeniesiona kwota przychodu z załącznika(-ów) PIT/B. "
                                           "Proszę wypełnić załącznik(-i) PIT/B.");
const QString PitBMismatch = QStringLiteral("Kwota w poz.51a jest niezgodna z obliczoną kwotą przychodu na podstawie "
                                            "danych z załącznika(-ów) PIT/B.");

TEST(Pit36Transfer, PitBGivesNothingOrSomethingElse)
{
    // Position 451 is shown to the user as 51a. An attachment holding 0 is treated like an empty
    // one and gives the pending hint. With 800 attached and 500 typed, the mismatch depends on the
    // count in 307: 1 is met by the one copy and the hint appears, while 2 leaves a copy
    // outstanding and the hint is held back. In the joint case the copy under PITB_M_Z1 makes up
    // the count of 2, so 500 is again reported, now against 800 + 100 = 900.
    const std::vector<TransferCase> cases = {
        {"nothing in PIT/B", 1, {}, {{"PITB_11", "PITB_Z1", {}}}, {{451, "500"}}, 451, PitBPending},
        {"0 in PIT/B", 1, {}, {{"PITB_11", "PITB_Z1", {{10, "0"}, {52, "0"}}}}, {{451, "500"}}, 451, PitBPending},
        {"another amount", 1, {}, {{"PITB_11", "PITB_Z1", {{10, "800"}, {52, "800"}}}}, {{451, "500"}, {307, "1"}}, 451, PitBMismatch},
        {"another amount, PIT/B not all attached", 1, {}, {{"PITB_11", "PITB_Z1", {{10, "800"}, {52, "800"}}}},
         {{451, "500"}, {307, "2"}}, 451, QString()},
        {"the same amount", 1, {}, {{"PITB_11", "PITB_Z1", {{10, "800"}, {52, "800"}}}}, {{451, "800"}}, 451, QString()},
        {"the spouse's copy counts too", 2, {},
         {{"PITB_11", "PITB_Z1", {{10, "800"}, {52, "800"}}}, {"PITB_11", "PITB_M_Z1", {{10, "100"}, {52, "100"}}}},
         {{451, "500"}, {307, "2"}}, 451, PitBMismatch},
        {"the spouse's costs", 2, {}, {{"PITB_11", "PITB_M_Z1", {{11, "300"}, {53, "300"}}}}, {{595, "200"}}, 595,
         QStringLiteral("Kwota w poz.595 jest niezgodna z obliczoną kwotą kosztów na podstawie danych z "
                        "załącznika(-ów) PIT/B.")},
    };
    for (const TransferCase& c : cases)
        CheckCase(c);
}

TEST(Pit36Transfer, PitMHintHasNoBlankBeforeTheSuffix)
{
    // The taxpayer's copy feeds position 129 and the spouse's copy, with _M_ in its alias, feeds
    // 132, whose text adds the word for the spouse. In the last case 100 is typed against 50 in
    // the attachment: no message is expected, yet the field must carry the Mismatch error code,
    // hence Marked is true.
    const std::vector<TransferCase> cases = {
        {"taxpayer", 2, {}, {{"PITM_5", "PITM_Z1", {}}}, {{129, "100"}}, 129,
         QStringLiteral("Do poz.129 zostanie przeniesiona kwota z załącznika PIT/M. Proszę wypełnić załącznik PIT/M.")},
        {"spouse", 2, {}, {{"PITM_5", "PITM_M_Z1", {}}}, {{132, "100"}}, 132,
         QStringLiteral("Do poz.132 zostanie przeniesiona kwota małżonka z załącznika PIT/M. Proszę wypełnić załącznik "
                        "PIT/M.")},
        // PIT/M has no hint of its own for a difference
        {"PIT/M gives something else", 2, {}, {{"PITM_5", "PITM_Z1", {{6, "50"}, {29, "50"}}}}, {{129, "100"}}, 129, QString(),
         true},
    };
    for (const TransferCase& c : cases)
        CheckCase(c);
}

TEST(Pit36Transfer, ForeignIncomeOfALossAbroadAnnouncesNothing)
{
    const QString pending = QStringLiteral("Do poz.171a zostanie przeniesiona kwota dochodu z załącznika(-ów) PIT/ZG. "
                                           "Proszę wypełnić załącznik(-i) PIT/ZG.");
    // A PIT/ZG with 500 in position 212 counts as filled in although it gives no income. Typing 0
    // therefore agrees with it and is silent, and typing 100 is a mismatch instead of the pending
    // hint. The same 100 against an empty PIT/ZG does give the pending hint. The messages show 871
    // as 171a and 882 as 172b.
    const std::vector<TransferCase> cases = {
        {"a loss abroad, 0 typed", 1, {}, {{"PITZG_4A", "PITZG_Z1", {{212, "500"}}}}, {{871, "0"}}, 871, QString()},
        {"a loss abroad, an amount typed", 1, {}, {{"PITZG_4A", "PITZG_Z1", {{212, "500"}}}}, {{871, "100"}}, 871,
         QStringLiteral("Kwota w poz.171a jest niezgodna z obliczoną kwotą dochodu na podstawie danych z "
                        "załącznika(-ów) PIT/ZG.")},
        {"PIT/ZG empty, an amount typed", 1, {}, {{"PITZG_4A", "PITZG_Z1", {}}}, {{871, "100"}}, 871, pending},
        {"the spouse's tax", 2, {}, {{"PITZG_4A", "PITZG_M_Z1", {}}}, {{882, "100"}}, 882,
         QStringLiteral("Do poz.172b zostanie przeniesiona kwota podatku z załącznika(-ów) PIT/ZG małżonka. Proszę "
                        "wypełnić załącznik(-i) PIT/ZG małżonka.")},
    };
    for (const TransferCase& c : cases)
        CheckCase(c);
}

TEST(Pit36Transfer, PitZByBooksNotFilledYet)
{
    // With box 1 of position 39 ticked, the hint for 451 names PIT/Z, where the earlier cases
    // without that tick name PIT/B. One empty PIT/Z is announced for both income in 53 and revenue
    // in 451. Once it holds 100, the same 100 typed into 53 agrees and nothing is said.
    const std::vector<TransferCase> cases = {
        {"income", 1, {{39, 1}}, {{"PITZ_3", "PITZ", {}}}, {{53, "100"}}, 53,
         QStringLiteral("Do poz.53 zostanie przeniesiona kwota dochodu z załącznika PIT/Z. Proszę wypełnić załącznik "
                        "PIT/Z.")},
        {"revenue", 1, {{39, 1}}, {{"PITZ_3", "PITZ", {}}}, {{451, "100"}}, 451,
         QStringLiteral("Do poz.51a zostanie przeniesiona kwota przychodu z załącznika PIT/Z. Proszę wypełnić "
                        "załącznik PIT/Z.")},
        {"filled", 1, {{39, 1}}, {{"PITZ_3", "PITZ", {{10, "100"}, {20, "100"}}}}, {{53, "100"}}, 53, QString()},
    };
    for (const TransferCase& c : cases)
        CheckCase(c);
}

} // namespace
