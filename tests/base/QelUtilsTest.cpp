#include "base/QelUtils.h"

#include "TestSupport.h"
#include "base/QelError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <vector>

namespace {

// Records what the core hands to the desktop: shell opens, mail and the hourglass.
class RecordingUserInterface : public TUserInterface {
public:
    // The depth is taken inside the call, because the hourglass is already gone when the caller
    // gets control back.
    struct Opened {
        QString target;
        QStringList params;
        int waitDepth;
    };
    std::vector<Opened> opened;
    std::vector<MailRequest> mails;
    // Holds one entry for each switch of the hourglass the core asks for, so nested starts that
    // should stay silent would show up here as extra entries.
    std::vector<bool> cursor;
    // Both results are plain fields: a test sets them before the call to play a failed open or a
    // cancelled mail, and the value stays until it is set again.
    bool openResult = true;
    int mailResult = 0;

    bool OpenWithShell(const QString& target, const QStringList& params) override
    {
        opened.push_back({target, params, WaitCursorDepth()});
        return openResult;
    }
    int SendMail(const MailRequest& mail) override
    {
        mails.push_back(mail);
        return mailResult;
    }
    void SetWaitCursor(bool busy) override { cursor.push_back(busy); }
};

// Each test that declares one gets a new recorder with empty lists; its fields are reached through
// the arrow operator.
struct RecordingUi : SeamGuard<RecordingUserInterface, std::unique_ptr<TUserInterface> (*)(std::unique_ptr<TUserInterface>)> {
    RecordingUi() : SeamGuard(std::make_unique<RecordingUserInterface>(), &InstallUserInterface) {}
};

} // namespace

TEST(QelUtilsText, SmallTextRoutines)
{
    // The first "=" divides name and value, so later ones belong to the value. Without one, the
    // whole text is the name and the value is empty.
    EXPECT_EQ(ExtractNamePart(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(ExtractValuePart(QStringLiteral("abc")), QString());
    EXPECT_EQ(ExtractNamePart(QStringLiteral("a=b=c")), QStringLiteral("a"));
    EXPECT_EQ(ExtractValuePart(QStringLiteral("a=b=c")), QStringLiteral("b=c"));

    // A width below the text's length leaves the text whole; padding never cuts.
    EXPECT_EQ(PadLeftChar(QLatin1Char('*'), QStringLiteral("abc"), 2), QStringLiteral("abc"));
    EXPECT_EQ(PadLeftChar(QLatin1Char('*'), QStringLiteral("abc"), 5), QStringLiteral("**abc"));
    EXPECT_EQ(ZeroPadLeft(QStringLiteral("7"), 3), QStringLiteral("007"));

    // The limit counts the suffix too: 4 less the 2 dots leaves room for "ab". A text of exactly 4
    // characters is not shortened.
    EXPECT_EQ(ShortenText(QStringLiteral("abcdef"), 4, QStringLiteral("..")), QStringLiteral("ab.."));
    EXPECT_EQ(ShortenText(QStringLiteral("abcd"), 4, QStringLiteral("..")), QStringLiteral("abcd"));
    // a suffix longer than the room left is all that remains
    EXPECT_EQ(ShortenText(QStringLiteral("abcdef"), 1, QStringLiteral("...")), QStringLiteral("..."));

    // The no-break space used between thousands goes as well as the plain blank.
    EXPECT_EQ(RemoveSpaces(QStringLiteral("1 234\u00A0567 zł")), QStringLiteral("1234567zł"));
    EXPECT_EQ(RemoveChar(QStringLiteral("12-345-6"), QLatin1Char('-')), QStringLiteral("123456"));
    // Matching ignores case for Polish letters too. Only the words go: the blanks around them
    // stay, hence the two at the start of the result.
    EXPECT_EQ(RemoveSubstrings(QStringLiteral("Poz. ŻÓŁW i żółw, poz."), {QStringLiteral("żółw"), QStringLiteral("POZ.")}),
              QStringLiteral("  i , "));

    // Zeros are stripped from both ends like blanks and punctuation, so a number loses its
    // trailing zeros and a text of zeros becomes empty.
    EXPECT_EQ(TrimWide(QStringLiteral("00120")), QStringLiteral("12"));
    EXPECT_EQ(TrimWide(QStringLiteral("000")), QString());
    EXPECT_EQ(TrimWide(QStringLiteral(" -.0A1/ ")), QStringLiteral("A1"));

    const unsigned char bytes[] = {0x00, 0x1F, 0xAB, 0xFF};
    EXPECT_EQ(BufferToHex(bytes, 4), QStringLiteral("001FABFF"));
    EXPECT_EQ(BufferToHex(bytes, 0), QString());
    // A null buffer gives an empty text even when the length says 4, so the pointer has to be
    // tested before the length is used.
    EXPECT_EQ(BufferToHex(nullptr, 4), QString());

    EXPECT_EQ(PCharToStr("\xBF\xF3\xB3w"), QStringLiteral("żółw")); // code page 1250
    EXPECT_EQ(PCharToStr(nullptr), QString());
}

TEST(QelUtilsText, StrToIntValReadsLikeTheRunTime)
{
    // When a bad character stops the reading, the result is the digits before it without their
    // sign: "-12a" gives 12, while "-$10", read to its end, keeps the minus. Overflow follows the
    // same rule: in "2147483648" the last 8 would leave the range, so 214748364 remains. A run of
    // nines stops after nine digits, since a tenth would not fit.
    const struct {
        const char* text;
        qint32 value;
    } cases[] = {
        {"  -42", -42}, {"$1F", 31}, {"12x", 12}, {"-12a", 12}, {"", 0}, {"   ", 0},
        {"+7", 7}, {"0x1f", 31}, {"X10", 16}, {"-$10", -16}, {"- 5", 0}, {"--5", 0}, {"$", 0},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        // the digit that leaves the 32-bit range is the bad one
        {"2147483648", 214748364}, {"-2147483649", 214748364},
        {"99999999999999999999999", 999999999},
        // hexadecimal fills all 32 bits
        {"$FFFFFFFF", -1}, {"$123456789", 0x12345678},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToIntVal(QString::fromLatin1(c.text)), c.value) << c.text;

    qint32 v = 5;
    EXPECT_TRUE(TryStrToInt(QStringLiteral("-12"), v));
    EXPECT_EQ(v, -12);
    for (const char* bad : {"", "12 ", "1a", "2147483648"}) {
        // Reset for every text, so that the check after the call proves a refused text leaves the
        // output variable alone. A trailing blank is enough for a refusal.
        v = 5;
        EXPECT_FALSE(TryStrToInt(QString::fromLatin1(bad), v)) << bad;
        EXPECT_EQ(v, 5);
    }
}

TEST(QelUtilsText, SplitIntoLines)
{
    EXPECT_EQ(SplitIntoLines(QStringLiteral("aaaa bbbb cccc dddd eeee ffff"), 3),
              QStringLiteral("aaaa bbbb\r\ncccc dddd\r\neeee ffff"));
    // The number of lines is an upper limit: with one blank there is one place to break, so four
    // lines asked for give two.
    EXPECT_EQ(SplitIntoLines(QStringLiteral("xxxxx xxxx"), 4), QStringLiteral("xxxxx\r\nxxxx"));
    // One line or fewer means no splitting at all.
    for (int lines : {1, 0, -3})
        EXPECT_EQ(SplitIntoLines(QStringLiteral("a b c d"), lines), QStringLiteral("a b c d"));
    EXPECT_EQ(SplitIntoLines(QStringLiteral("bezspacji"), 3), QStringLiteral("bezspacji"));

    // A longer text: only blanks become breaks, never more lines than asked, none empty.
    const QString text = QStringLiteral("Kwota odliczenia z tytułu ulgi na dzieci nie może przekroczyć kwoty podatku "
                                        "pomniejszonej o składki na ubezpieczenie zdrowotne");
    for (int lines = 2; lines <= 6; ++lines) {
        const QString split = SplitIntoLines(text, lines);
        const QStringList parts = split.split(QStringLiteral("\r\n"));
        EXPECT_LE(parts.size(), lines);
        EXPECT_GE(parts.size(), 2);
        // Joining with one blank restores the text only if every break took the place of exactly
        // one blank.
        EXPECT_EQ(parts.join(QLatin1Char(' ')), text);
        for (const QString& p : parts)
            EXPECT_FALSE(p.isEmpty());
    }
}

// One unit per character: the fold of a one-line box, word wrapping of a box of several lines,
// a word wider than the box and the text's own breaks.
TEST(QelUtilsText, FoldTextLines)
{
    // The measure is passed in as a function, so the folding needs no font here and the widths
    // below can be checked by counting letters.
    const auto chars = [](const QString& t) { return qint64(t.size()); };
    struct Case {
        const char* text;
        int width;
        bool multiLine;
        QStringList lines;
    } cases[] = {
        {"aaaa bbbb cccc dddd", 9, false, {"aaaa bbbb", "cccc dddd"}},  // twice the box: folded
        {"aaaa bbbb cccc", 9, false, {"aaaa bbbb cccc"}},               // less than twice: one line
        {"aaaa bbbb cccc dddd eeee ffff", 9, false, {"aaaa bbbb", "cccc dddd", "eeee ffff"}},
        {"aaa bbb ccc", 7, true, {"aaa bbb", "ccc"}},
        {"abcdefghij xy", 5, true, {"abcdefghij", "xy"}},
        {"ab\ncd ef gh", 5, true, {"ab", "cd ef", "gh"}},
        {"ab\r\ncd", 10, false, {"ab\r\ncd"}},  // a one-line box keeps its text whole
        {"", 5, true, {""}},
    };
    // In a one-line box of 9 the limit is 18: the text of 19 characters is folded, the one of 14
    // is not. In a box of several lines "aaa bbb" fills a width of 7 exactly and still fits. A
    // word wider than the box gets a line of its own and is not cut.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FoldTextLines(QString::fromUtf8(c.text), c.width, c.multiLine, chars), c.lines);
    }
}

TEST(QelUtilsText, DelimitedTextAndLines)
{
    const QChar semi = QLatin1Char(';'), quote = QLatin1Char('"');
    // An unquoted blank separates items just as the semicolon does, so "b c" makes two; inside
    // quotes it is kept, and a doubled quote stands for one.
    EXPECT_EQ(SplitDelimitedText(QStringLiteral("a;b c;\"d e\";\"f\"\"g\""), semi, quote),
              (QStringList{"a", "b", "c", "d e", "f\"g"}));
    // A separator at the very end adds an empty last item, while blanks around a separator add
    // none.
    EXPECT_EQ(SplitDelimitedText(QStringLiteral("  a ; b;"), semi, quote), (QStringList{"a", "b", ""}));
    // A quoted item that is never closed takes the rest of the text, blanks included.
    EXPECT_EQ(SplitDelimitedText(QStringLiteral("\"unterminated x"), semi, quote), (QStringList{"unterminated x"}));
    EXPECT_TRUE(SplitDelimitedText(QStringLiteral("   "), semi, quote).isEmpty());

    // A break at the end closes the last line and opens no empty one; an empty line in the middle
    // is kept.
    EXPECT_EQ(TextToLines(QStringLiteral("a\r\nb\nc\rd\r\n")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(TextToLines(QStringLiteral("a\n\nb")), (QStringList{"a", "", "b"}));
}

TEST(QelUtilsText, MakeUniqueIdUsesTheClockAndACounter)
{
    // With the clock standing still, the two identifiers can differ only in their counter, the
    // last of the three parts.
    PinnedClock clock(QDateTime(QDate(2012, 12, 12), QTime(12, 17, 39, 456)));
    const QString first = MakeUniqueId();
    const QString second = MakeUniqueId();
    const QStringList a = first.split(QLatin1Char('-')), b = second.split(QLatin1Char('-'));
    ASSERT_EQ(a.size(), 3);
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(a[0], QString::number(QCoreApplication::applicationPid()));
    // 41255 days after 30 December 1899; 12:17:39.456 is 0.5122622222... of a day
    EXPECT_EQ(a[1], QStringLiteral("41255.5122622222"));
    // The counter is compared with its previous value, not with a fixed number, as earlier calls
    // in the same process may have moved it.
    EXPECT_EQ(b[2].toUInt(), a[2].toUInt() + 1);
    EXPECT_NE(first, second);

    // Midnight still prints all ten decimals, so the middle part keeps its form.
    clock->now = QDateTime(QDate(2012, 12, 12), QTime(0, 0));
    EXPECT_EQ(MakeUniqueId().split(QLatin1Char('-'))[1], QStringLiteral("41255.0000000000"));
    // The last millisecond is 86399.999 / 86400 of a day, which at ten decimals stays below 1 and
    // does not carry into the next day.
    clock->now = QDateTime(QDate(2012, 12, 12), QTime(23, 59, 59, 999));
    EXPECT_EQ(MakeUniqueId().split(QLatin1Char('-'))[1], QStringLiteral("41255.9999999884"));
}

// The number is the wall clock with no zone: the same in every zone, for a moment written in
// local time or in UTC, on both sides of day 0 and on a clock put forward in spring.
TEST(QelUtilsDateNumber, WallClockAndNumberAgreeInEveryZone)
{
    struct Case {
        QDate date;
        QTime time;
        double number;
    };
    // Whole days count from 30 December 1899. Below zero the whole part goes back and the fraction
    // goes forward: -1.25 is day -1, 29 December, plus a quarter of a day, so 06:00.
    const Case cases[] = {
        {QDate(2013, 1, 15), QTime(12, 0), 41289.5},             // winter
        {QDate(2013, 7, 15), QTime(12, 0), 41470.5},             // summer
        {QDate(2013, 3, 31), QTime(2, 30), 41364 + 2.5 / 24},    // skipped by the Warsaw clock
        {QDate(2012, 12, 12), QTime(23, 59, 59, 999), 41255 + 86399999 / 86400000.0},
        {QDate(1899, 12, 30), QTime(0, 0), 0},
        {QDate(1899, 12, 31), QTime(18, 0), 1.75},
        {QDate(1899, 12, 29), QTime(6, 0), -1.25},                // the fraction still adds the time
        {QDate(1800, 1, 1), QTime(0, 0), -36522},
    };
    for (const char* zone : {"Europe/Warsaw", "UTC"}) {
        // The guard lives for one pass of the loop, so the next zone starts from a clean setting.
        ZoneGuard guard(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.date.toString(Qt::ISODate).toStdString() + " " +
                         c.time.toString().toStdString());
            EXPECT_DOUBLE_EQ(DateTimeToNumber(QDateTime(c.date, c.time)), c.number);
            EXPECT_DOUBLE_EQ(DateTimeToNumber(QDateTime(c.date, c.time, Qt::UTC)), c.number);
            // The way back must give the same date and time and then the same number, so the two
            // conversions are tested as inverses of each other.
            const QDateTime back = NumberToDateTime(c.number);
            ASSERT_TRUE(back.isValid());
            EXPECT_EQ(back.date(), c.date);
            EXPECT_EQ(back.time(), c.time);
            EXPECT_DOUBLE_EQ(DateTimeToNumber(back), c.number);
            EXPECT_EQ(DayNumberToDate(c.number), c.date);
            // The day is cut towards zero, not rounded down: -1.25 belongs to day -1, while
            // rounding down would give -2 and the wrong date.
            EXPECT_EQ(DateToDayNumber(c.date), qint64(std::trunc(c.number)));
        }
        // a number comes back in local time
        EXPECT_EQ(NumberToDateTime(41289.5).timeSpec(), Qt::LocalTime);
    }
    ZoneGuard warsaw("Europe/Warsaw");
    // 12:00 UTC is 13:00 in Warsaw in winter: each zone's wall clock gives its own number
    EXPECT_DOUBLE_EQ(DateTimeToNumber(QDateTime(QDate(2013, 1, 15), QTime(12, 0), Qt::UTC).toLocalTime()),
                     41289.5 + 1.0 / 24);
}

TEST(QelUtilsDateNumber, RoundingAndNumbersWithoutADate)
{
    // a fraction that rounds to midnight is the next day, on both sides of day 0
    EXPECT_EQ(NumberToDateTime(41289.99999999999), QDateTime(QDate(2013, 1, 16), QTime(0, 0)));
    // This is day -1 with a fraction so near 1 that it rounds to a full day, which leads to day 0.
    EXPECT_EQ(NumberToDateTime(-1.99999999999), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    // Day 0 plus half a day: between -1 and 0 the sign has no whole day to act on, so -0.5 and 0.5
    // name the same noon.
    EXPECT_EQ(NumberToDateTime(-0.5), QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    // Here the time of day is dropped, not rounded, so even 0.99 stays on the same date.
    EXPECT_EQ(DayNumberToDate(40909.99), QDate(2012, 1, 1));
    // the first and last days of the years 1 to 9999, and what lies beyond them
    EXPECT_EQ(DayNumberToDate(-693593), QDate(1, 1, 1));
    EXPECT_EQ(DayNumberToDate(2958465.5), QDate(9999, 12, 31));
    // The first two lie one day outside the range. The huge value, NaN and infinity have no day
    // number at all, so they must be caught before any conversion to an integer.
    for (double bad : {-693594.0, 2958466.0, 1e300, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(NumberToDateTime(bad).isValid()) << bad;
        EXPECT_FALSE(DayNumberToDate(bad).isValid()) << bad;
    }
    // An invalid date gives 0, which is also the number of 30 December 1899; from the number alone
    // a caller cannot tell the two apart.
    EXPECT_EQ(DateTimeToNumber(QDateTime()), 0);
    EXPECT_EQ(DateToDayNumber(QDate()), 0);
}

TEST(QelUtilsShell, MessageBoxGoesThroughTheSeam)
{
    ScriptedUi ui;
    // The scripted answer has to come back as the function's own result, and the flags must arrive
    // with buttons and icon together.
    ui->answers = {ID::NO};
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Usunąć?"), QStringLiteral("Pytanie"), MB::YESNO | MB::ICONQUESTION), ID::NO);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].flags, MB::YESNO | MB::ICONQUESTION);
}

TEST(QelUtilsShell, ShellOpenAndMailto)
{
    RecordingUi ui;
    // An empty target is refused before the interface is asked, so nothing is recorded.
    EXPECT_FALSE(ShellOpen(QString()));
    EXPECT_TRUE(ui->opened.empty());

    EXPECT_TRUE(ShellOpen(QStringLiteral("/tmp/a b.pdf"), QStringLiteral("-x \"c d\"")));
    ASSERT_EQ(ui->opened.size(), 1u);
    // The parameters come as one text and are split at blanks, with quotes keeping "c d" together
    // and then removed.
    EXPECT_EQ(ui->opened[0].params, (QStringList{"-x", "c d"}));
    // The hourglass is on while the shell call runs and off again once it has returned.
    EXPECT_EQ(ui->opened[0].waitDepth, 1);
    EXPECT_EQ(WaitCursorDepth(), 0);

    // A refusal by the desktop must reach the caller, and it must not leave the hourglass on.
    ui->openResult = false;
    EXPECT_FALSE(SendMailTo(QStringLiteral("biuro@example.org"), QStringLiteral("Pytanie o PIT"),
                            QStringLiteral("a b\r\nc")));
    EXPECT_EQ(ui->opened.back().target,
              QStringLiteral("mailto:biuro@example.org?subject=Pytanie%20o%20PIT&body=a%20b%0Ac"));
    EXPECT_EQ(ui->opened.back().waitDepth, 1);

    SendMailTo(QStringLiteral("x@example.org"), QString(), QString());
    // With neither subject nor body the address carries no query part.
    EXPECT_EQ(ui->opened.back().target, QStringLiteral("mailto:x@example.org"));
    SendMailTo(QStringLiteral("x@example.org"), QString(), QStringLiteral("b"));
    // A body alone still brings an empty subject field, so the query keeps the same form.
    EXPECT_EQ(ui->opened.back().target, QStringLiteral("mailto:x@example.org?subject=&body=b"));

    // The line break pair becomes a single %0A, and a blank becomes %20, not a plus sign.
    EXPECT_EQ(EncodeMailtoText(QStringLiteral("a b\r\nc")), QStringLiteral("a%20b%0Ac"));
}

TEST(QelUtilsShell, SendMailMapi)
{
    RecordingUi ui;
    const QString dir = TestRootDir() + QStringLiteral("/mail dir");
    QDir().mkpath(dir);
    // The folder and the file name both contain a blank, so the path has to be quoted in the
    // attachment list.
    const QString present = dir + QStringLiteral("/zeznanie 2012.zqf");
    {
        QFile f(present);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // every attachment is tested before anything is sent
    EXPECT_EQ(SendMailMAPI(QString(), QString(), QStringLiteral("Zeznanie"), QString(),
                           QLatin1Char('"') + present + QStringLiteral("\";\"") + dir + QStringLiteral("/brak.zqf\""), true),
              MailMissingAttachment);
    // A path that exists is not enough: an attachment must be a file.
    EXPECT_EQ(SendMailMAPI(QString(), QString(), QString(), QString(), dir, true), MailMissingAttachment); // a folder
    // One missing item stops the whole mail, although the first attachment of the first call was
    // there.
    EXPECT_TRUE(ui->mails.empty());

    // The code returned by the interface must come back unchanged, which keeps a cancelled mail
    // distinct from a missing attachment.
    ui->mailResult = 1; // the user cancelled
    EXPECT_EQ(SendMailMAPI(QStringLiteral("a@example.org; b@example.org"), QStringLiteral("Pomoc"),
                           QStringLiteral("Temat"), QStringLiteral("Treść"), QLatin1Char('"') + present + QLatin1Char('"'), false),
              1);
    ASSERT_EQ(ui->mails.size(), 1u);
    // This refers to an element of the vector, and the next recorded mail may move it, so all
    // checks through it stand before the second send.
    const MailRequest& m = ui->mails[0];
    EXPECT_EQ(m.recipients, (QStringList{"a@example.org", "b@example.org"}));
    EXPECT_EQ(m.attachments, QStringList{present});
    EXPECT_EQ(m.recipientName, QStringLiteral("Pomoc"));
    EXPECT_EQ(m.body, QStringLiteral("Treść"));
    EXPECT_FALSE(m.showDialog);

    ui->mailResult = 0;
    // Empty recipient and attachment texts give empty lists, not lists with one empty item, and
    // the mail is still handed over.
    EXPECT_EQ(SendMailMAPI(QString(), QString(), QStringLiteral("s"), QStringLiteral("b"), QString(), true), 0);
    EXPECT_TRUE(ui->mails.back().recipients.isEmpty());
    EXPECT_TRUE(ui->mails.back().attachments.isEmpty());
}

TEST(QelUtilsShell, UrlParts)
{
    // Whichever of "?" and "#" comes first ends the document name. A "#" after the "?" belongs to
    // the query and gives no anchor, while a "?" after the "#" ends the anchor.
    const struct {
        const char *url, *document, *anchor;
    } cases[] = {
        {"x.htm?a#b", "x.htm", ""},
        {"x.htm#top?a", "x.htm", "top"},
        {"x.htm#top", "x.htm", "top"},
        {"x.htm", "x.htm", ""},
        {"#a", "", "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetUrlDocument(QString::fromLatin1(c.url)), QString::fromLatin1(c.document)) << c.url;
        EXPECT_EQ(GetUrlAnchor(QString::fromLatin1(c.url)), QString::fromLatin1(c.anchor)) << c.url;
    }
}

TEST(QelUtilsShell, WaitCursorNests)
{
    RecordingUi ui;
    // The depth must not fall below zero, or the next start would only bring it back to zero and
    // show no hourglass.
    StopWaitCursor(); // without a start: nothing
    EXPECT_TRUE(ui->cursor.empty());
    EXPECT_EQ(WaitCursorDepth(), 0);

    StartWaitCursor();
    {
        // The object form counts like a start and takes its step back when the block ends.
        TWaitCursor inner;
        EXPECT_EQ(WaitCursorDepth(), 2);
    }
    EXPECT_EQ(WaitCursorDepth(), 1);
    StopWaitCursor();
    // One stop more than there were starts; it must not record a second switch-off.
    StopWaitCursor();
    // Only the steps from 0 to 1 and from 1 to 0 reach the interface; going to 2 and back adds
    // nothing.
    EXPECT_EQ(ui->cursor, (std::vector<bool>{true, false}));
    EXPECT_EQ(WaitCursorDepth(), 0);
}

TEST(QelUtilsCmdLine, SwitchesByName)
{
    // A leading "/" or "-" is dropped and the name is compared without regard to case, so the
    // different spellings of one switch are all found by one name.
    SetCmdLineParams({QStringLiteral("/dtx=file.txt"), QStringLiteral("DTX"), QStringLiteral("CALC=1"),
                      QStringLiteral("-hide="), QStringLiteral("/HIDE=tak"), QStringLiteral("żółw=1"),
                      QStringLiteral("plik.zqf")});
    EXPECT_TRUE(HasCmdLineParam(QStringLiteral("DTX")));
    EXPECT_EQ(GetCmdLineParam(QStringLiteral("dtx")), QStringLiteral("file.txt"));
    EXPECT_TRUE(HasCmdLineParam(QStringLiteral("calc")));
    EXPECT_EQ(GetCmdLineParam(QStringLiteral("CALC")), QStringLiteral("1"));
    // an empty value goes on to the next spelling
    EXPECT_TRUE(HasCmdLineParam(QStringLiteral("HIDE")));
    EXPECT_EQ(GetCmdLineParam(QStringLiteral("HIDE")), QStringLiteral("tak"));
    EXPECT_TRUE(HasCmdLineParam(QStringLiteral("ŻÓŁW")));
    // items without "=" are never switches
    EXPECT_FALSE(HasCmdLineParam(QStringLiteral("plik.zqf")));
    // The whole name has to match: the DTX switch in the list does not answer for a longer name
    // that begins with it.
    EXPECT_FALSE(HasCmdLineParam(QStringLiteral("DTXOUT")));
    EXPECT_EQ(GetCmdLineParam(QStringLiteral("DTXOUT")), QString());

    // Setting the list replaces the old one, so the earlier "/dtx=file.txt" no longer counts.
    SetCmdLineParams({QStringLiteral("DTX")});
    EXPECT_FALSE(HasCmdLineParam(QStringLiteral("DTX")));
    // The list is shared by the whole process; clearing it keeps these switches from later tests.
    SetCmdLineParams({});
}

namespace {
// Writes its number to the log when destroyed, which makes the order of freeing visible. The log
// is held by reference and must outlive the object, so the registry has to be emptied before the
// log goes.
struct Tracked {
    Tracked(std::vector<int>& log, int id) : log(log), id(id) {}
    ~Tracked() { log.push_back(id); }
    std::vector<int>& log;
    int id;
};
} // namespace

TEST(QelUtilsRegistries, AutoFreeObjectsGoInRegistrationOrder)
{
    // Objects left by earlier tests would otherwise be freed along with the ones tracked here.
    FreeAutoFreeObjects(); // start from an empty registry
    std::vector<int> log;
    bool forgotten = false;
    // A null pointer is handed straight back.
    EXPECT_EQ(RegisterAutoFreeObject(std::unique_ptr<Tracked>()), nullptr);
    // The registry becomes the owner and the caller gets a plain pointer, good until the registry
    // is freed. The callback runs at that time, so the caller can drop its copy.
    Tracked* first = RegisterAutoFreeObject(std::make_unique<Tracked>(log, 1), [&] { forgotten = true; });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 1);
    RegisterAutoFreeObject(std::make_unique<Tracked>(log, 2), [&] {
        // registered while the registry is being freed: freed as well
        RegisterAutoFreeObject(std::make_unique<Tracked>(log, 4));
    });
    RegisterAutoFreeObject(std::make_unique<Tracked>(log, 3));
    EXPECT_TRUE(log.empty());
    FreeAutoFreeObjects();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(forgotten);
    // A second pass finds nothing left: the log stays at four entries and no object is destroyed
    // twice.
    FreeAutoFreeObjects();
    EXPECT_EQ(log.size(), 4u);
}

TEST(QelUtilsRegistries, NamedMemoryFiles)
{
    EXPECT_EQ(GetMemFile(QStringLiteral("portal.hta")), nullptr);
    ReleaseMemFile(QStringLiteral("portal.hta")); // nothing to release

    QBuffer source;
    source.setData("xxABCDEF");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Storing starts at the stream's current position, so the two leading x are left out of the
    // content.
    source.seek(2);
    PutMemFile(QStringLiteral("portal.hta"), source);

    QBuffer other;
    other.setData("other");
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    // The name is compared without regard to case, so this adds to the existing entry and its
    // reference count becomes 2.
    PutMemFile(QStringLiteral("PORTAL.HTA"), other); // one more reference, content kept

    QIODevice* stream = GetMemFile(QStringLiteral("Portal.hta"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->readAll(), QByteArray("ABCDEF"));
    // The read above left the stream at its end. Each lookup puts it back to the start, so a
    // caller must not look the name up again halfway through reading.
    EXPECT_EQ(GetMemFile(QStringLiteral("portal.hta"))->pos(), 0); // rewound

    // Two puts need two releases: the first leaves the entry in place, the second removes it.
    ReleaseMemFile(QStringLiteral("portal.hta"));
    EXPECT_NE(GetMemFile(QStringLiteral("portal.hta")), nullptr);
    ReleaseMemFile(QStringLiteral("portal.hta"));
    EXPECT_EQ(GetMemFile(QStringLiteral("portal.hta")), nullptr);

    // the store goes at program end, and comes back on the next use
    PutMemFile(QStringLiteral("a"), source);
    // The store is freed together with the auto-free objects, whatever references are still held.
    FreeAutoFreeObjects();
    EXPECT_EQ(GetMemFile(QStringLiteral("a")), nullptr);
    PutMemFile(QStringLiteral("a"), source);
    EXPECT_NE(GetMemFile(QStringLiteral("a")), nullptr);
    // Gives back the last reference, so the name is free for whatever runs next.
    ReleaseMemFile(QStringLiteral("a"));
}

TEST(QelUtilsProperties, ByNameWithoutRegardToCase)
{
    QTimer timer;
    // The text "250" is converted to the property's own integer type.
    SetPropIfExists(&timer, QStringLiteral("INTERVAL"), QStringLiteral("250"));
    EXPECT_EQ(timer.interval(), 250);
    // An unknown name is passed over without an error, unlike a value that cannot be converted.
    SetPropIfExists(&timer, QStringLiteral("noSuchProperty"), 1);
    SetPropIfExists(&timer, QStringLiteral("active"), true); // read-only: left alone
    EXPECT_FALSE(timer.isActive());
    EXPECT_THROW(SetPropIfExists(&timer, QStringLiteral("interval"), QStringLiteral("abc")), EQelError);
    // The failed conversion must leave the earlier value in place.
    EXPECT_EQ(timer.interval(), 250);

    QVariant v = QStringLiteral("untouched");
    EXPECT_FALSE(GetPropIfExists(&timer, QStringLiteral("noSuchProperty"), v));
    // On failure the output keeps what it held, so a caller may put a default there beforehand.
    EXPECT_EQ(v, QVariant(QStringLiteral("untouched")));
    ASSERT_TRUE(GetPropIfExists(&timer, QStringLiteral("Interval"), v));
    EXPECT_EQ(v.toInt(), 250);
    timer.setTimerType(Qt::PreciseTimer);
    ASSERT_TRUE(GetPropIfExists(&timer, QStringLiteral("timerType"), v));
    // An enumerated property comes back as the name of its value, not as a number.
    EXPECT_EQ(v, QVariant(QStringLiteral("PreciseTimer")));
    // A null object counts as one without the property.
    EXPECT_FALSE(GetPropIfExists(nullptr, QStringLiteral("interval"), v));
}
