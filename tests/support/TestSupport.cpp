/*
 * Supplies the tests with data and with controlled surroundings. Fixture files and the examples in
 * the README are read, cut into blocks and edited into the sample clients of OfficeClients, which
 * stops the run with qFatal when a source no longer holds what it relies on. The scripted user
 * interface records what the program shows, mails or opens and answers from a prepared queue.
 * ScriptedUi and PinnedClock install their objects through SeamGuard, while ZoneGuard swaps the TZ
 * variable for its own lifetime.
 */
#include "TestSupport.h"

#include "base/Cp1250.h"

#include <QFile>
#include <QRegularExpression>

#include <ctime>

QString FixturePath(const QString& relative)
{
    return QStringLiteral(TAVO_FIXTURES_DIR_STR "/") + relative;
}

// An unreadable file gives "<missing>", so a comparison fails visibly and the case differs from an
// empty file.
QByteArray ReadFileBytes(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QFile buffers, so an error such as a full disk may show only at the flush; its result is part of
// the answer.
bool WriteFileBytes(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size() && f.flush();
}

// Each block runs from its marker up to the next one, the last to the end of the text. Anything
// before the first marker is dropped: "x[BEGINDATA]a[BEGINDATA]b" gives "[BEGINDATA]a" and
// "[BEGINDATA]b". No marker gives no blocks.
std::vector<QByteArray> DataTextBlocks(const QByteArray& Text)
{
    std::vector<QByteArray> blocks;
    for (qsizetype at = Text.indexOf("[BEGINDATA]"); at >= 0;) {
        const qsizetype next = Text.indexOf("[BEGINDATA]", at + 1);
        blocks.push_back(Text.mid(at, next < 0 ? -1 : next - at));
        at = next;
    }
    return blocks;
}

// An example is an indented code block that opens with [BEGINDATA], followed by a paragraph
// quoting its figures. That paragraph must be there: the next text after the blank lines is read
// as the figures, even if it is another code block.
std::vector<ReadmeExample> ReadmeExamples()
{
    QFile readme(FixturePath(QStringLiteral("../../README.md")));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'));
    static const QRegularExpression figure(QStringLiteral("`(\\d+=[^`]+)`"));
    std::vector<ReadmeExample> examples;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] != QLatin1String("    [BEGINDATA]"))
            continue;
        ReadmeExample example;
        // The four spaces of indentation are cut off, and the lines get the CRLF ends and the code
        // page 1250 of a data file. A line without the indentation, a blank one too, ends the set.
        for (; i < lines.size() && lines[i].startsWith(QLatin1String("    ")); ++i)
            example.set += WideToCp1250(lines[i].mid(4) + QStringLiteral("\r\n"));
        while (i < lines.size() && lines[i].trimmed().isEmpty())
            ++i;
        // Collects what stands in backticks as number=value, such as `440=1668,72`; other quoted
        // words are passed over.
        for (; i < lines.size() && !lines[i].trimmed().isEmpty(); ++i)
            for (const QRegularExpressionMatch& m : figure.globalMatch(lines[i]))
                example.figures << m.captured(1);
        examples.push_back(example);
    }
    return examples;
}

namespace {

// Text with each of Replaced's pairs replaced; a pair that finds nothing to replace stops the
// test run, as the texts it makes would no longer be the clients they are said to be.
QByteArray edited(QByteArray Text, std::initializer_list<std::pair<const char*, const char*>> Replaced)
{
    // The pairs apply in order, each to the result of the one before, and every occurrence is
    // replaced. Hence the "\n" in front of "1=" in the callers' pairs: without it field 11 or 91
    // could match too.
    for (const auto& [from, to] : Replaced) {
        if (!Text.contains(from))
            qFatal("no \"%s\" in the client's text", from);
        Text.replace(from, to);
    }
    return Text;
}

} // namespace

std::vector<OfficeClient> OfficeClients()
{
    const std::vector<ReadmeExample> readme = ReadmeExamples();
    // The first example holding the text wins. qFatal does not return, so the lambda needs no
    // value after it.
    const auto example = [&readme](const char* Holding) {
        for (const ReadmeExample& e : readme)
            if (e.set.contains(Holding))
                return e.set;
        qFatal("the README shows no example with \"%s\"", Holding);
    };
    const QByteArray withPitO = example("ALIAS=PITO_Z1");
    // the couple of the PIT/D fixture: his PIT-37, his PIT-28, her PIT-37, her PIT-28, the PIT/D
    // tied to his PIT-37; her returns linked as a window links them, his PIT-28 left out
    std::vector<QByteArray> couple = DataTextBlocks(ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit37_pit28_separate_pitd.txt"))));
    // The blocks are picked by index below, so a changed count would pair the wrong returns.
    if (couple.size() != 5)
        qFatal("the couple's fixture is not the five blocks it was");
    static const QRegularExpression links(QStringLiteral("LDID\\d+=\\w+\r?\n"));
    // Latin-1 maps each byte to one character and back, so the Polish letters of code page 1250
    // come through unchanged.
    for (QByteArray& block : couple)
        block = QString::fromLatin1(block).remove(links).toLatin1();
    // Where a main document's ID is renamed, the MDID1 of its attachment is renamed with it.
    // "ID=ZEZNANIE" does not match inside "MDID1=ZEZNANIE", so each needs a pair of its own.
    return {
        {"PIT-37 (README)",
         edited(example("440=\"1668,72\""),
                {{"[FormulData]", "[PARAM]\r\nID=PRACOWNIK\r\n[FormulData]"}, {"\n1=90010100009", "\n1=90010100023"}})},
        {"PIT-37 with a PIT/O of two children (README)", withPitO},
        {"PIT-37 with a PIT/O of one child",
         edited(withPitO, {{"ID=ZEZNANIE", "ID=KLIENT2"},
                           {"MDID1=ZEZNANIE", "MDID1=KLIENT2"},
                           {"ID=ULGI", "ID=ULGI2"},
                           {"\n1=90010100009", "\n1=85050512347"},
                           {"11=KOWALSKI", "11=NOWAK"},
                           {"12=JAN", "12=PIOTR"},
                           {"91=05231512348", "91=06231012340"},
                           {"101=07230333339\r\n105=01\r\n", ""}})},
        {"PIT-36 with a PIT/B (README)",
         edited(example("ALIAS=PITB_Z1"), {{"ID=ZEZNANIE", "ID=HANDEL"}, {"MDID1=ZEZNANIE", "MDID1=HANDEL"}, {"ID=PITB", "ID=HANDEL-PITB"}})},
        {"PIT-36 with a PIT/B and a PIT/O", ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit36_attachments.txt")))},
        {"PIT-38 with a PIT/ZG", ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit38_pitzg.txt")))},
        {"PIT-28 with a PIT-28/A, a PIT-28/B and a PIT/O",
         ReadFileBytes(FixturePath(QStringLiteral("edeklaracje/pit28_attachments.txt")))},
        {"a couple: his PIT-37, her PIT-37 and PIT-28, their PIT/D on his",
         edited(couple[0], {{"\n1=90010100009", "\n1=90010100016"}}) + edited(couple[2], {{"ID=ZONA\r\n", "ID=ZONA\r\nLDID1=MAZ\r\n"}})
             + edited(couple[3], {{"ID=ZONA28\r\n", "ID=ZONA28\r\nLDID1=ZONA\r\n"}}) + couple[4]},
    };
}

// Shifts the block number in messages by Before: with 3, "Blok 2 (" becomes "Blok 5 (". Only the
// first such number in a line is moved; lines without one pass unchanged.
QStringList LinesAfterBlocks(const QStringList& Lines, int Before)
{
    static const QRegularExpression blockNumber(QStringLiteral("\\bBlok (\\d+) \\("));
    QStringList moved;
    for (QString line : Lines) {
        if (const QRegularExpressionMatch m = blockNumber.match(line); m.hasMatch())
            line.replace(m.capturedStart(1), m.capturedLength(1), QString::number(m.captured(1).toInt() + Before));
        moved << line;
    }
    return moved;
}

// Recorded before it is answered, so unexpected boxes show up in the list as well. Answers are
// used up in order and not checked against flags; once they run out, the default for the flags is
// returned.
int ScriptedUserInterface::MessageBox(const QString& text, const QString& caption, int flags)
{
    shown.push_back({text, caption, flags});
    if (answers.empty())
        return DefaultMessageBoxResult(flags);
    const int a = answers.front();
    answers.pop_front();
    return a;
}

int ScriptedUserInterface::SendMail(const MailRequest& mail)
{
    mails.push_back(mail);
    return mailResult;
}

// Nothing is opened: the target is only noted, the arguments are ignored and success is reported.
bool ScriptedUserInterface::OpenWithShell(const QString& target, const QStringList&)
{
    opened.append(target);
    return true;
}

ScriptedUi::ScriptedUi()
    : SeamGuard(std::make_unique<ScriptedUserInterface>(),
                [](std::unique_ptr<TUserInterface> p) { return InstallUserInterface(std::move(p)); })
{
}

PinnedClock::PinnedClock(const QDateTime& now)
    : SeamGuard(std::make_unique<FixedClock>(now),
                [](std::unique_ptr<TClock> p) { return InstallClock(std::move(p)); })
{
}

// Whether TZ was set is kept apart from its value, as an empty TZ means UTC and an unset one the
// system's zone.
ZoneGuard::ZoneGuard(const char* Zone) : m_wasSet(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ"))
{
    qputenv("TZ", Zone);
    // The C library keeps the zone it has read, so it must be told to read TZ again.
    tzset();
}

// Puts back what its own constructor found, so nested guards must end in reverse order.
ZoneGuard::~ZoneGuard()
{
    if (m_wasSet)
        qputenv("TZ", m_previous);
    else
        qunsetenv("TZ");
    tzset();
}
