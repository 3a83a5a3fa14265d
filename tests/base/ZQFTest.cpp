/*
 * Checks how a container of named entries is written and read, down to single bytes. A container
 * is a header line, then entries that each have their own header line and payload, then a trailer
 * with the entry count. Small helpers glue such pieces together, sound or damaged, and hand them
 * over as a stream or a file, while what the writer produces is compared with those bytes or read
 * back. Errors come in two forms: an exception with a code, or data returned with ErrorCode set. A
 * container on a file writes it at Flush or when destroyed, so several tests close it in a block
 * before looking at the file.
 */
#include "base/ZQF.h"

#include "TestFileLayer.h"
#include "TestSupport.h"
#include "base/Cp1250.h"
#include "base/Crc32.h"
#include "base/QelError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Seven bytes: the mark byte three times, then "ZQF_". Eight digits follow it, so a whole trailer
// takes 15 bytes.
const QByteArray kTrailerMark("\xFD\xFD\xFDZQF_", 7);

QByteArray fileHeader(const QByteArray& Version = "1.0.0")
{
    return QByteArray("\xFF\xFF\xFFZQF_V_") + Version + " 77 \n";
}

// Payload goes in as it is, so for a compressed kind the caller passes bytes that are already
// packed. Size and Crc replace the true values when they are not negative; 0 is therefore a CRC
// that can be asked for, and -1 means "work it out".
QByteArray entry(const QByteArray& Kind, const QByteArray& Name, const QByteArray& Payload,
                 const QByteArray& Version = "1.0.0", qint64 Size = -1, qint64 Crc = -1)
{
    // The running value starts with all bits set and is stored without the closing inversion of
    // the usual CRC-32.
    const quint32 crc = Crc >= 0 ? quint32(Crc) : UpdateCRC32(0xFFFFFFFFu, Payload.constData(), Payload.size());
    return QByteArray("\xFE\xFE\xFEZQF_") + Kind + "_V_" + Version + ' ' + Name + ' '
           + QByteArray::number(Size >= 0 ? Size : Payload.size()) + ' ' + QByteArray::number(crc) + " \n" + Payload;
}

// The count is padded with zeros on the left to eight digits: trailer(1) ends in 00000001.
QByteArray trailer(int Count)
{
    return kTrailerMark + QByteArray::number(Count).rightJustified(8, '0');
}

// The buffer and its bytes are gone once this returns, so the tests that use the container rely on
// its not reading from the stream later.
std::unique_ptr<TZQFFile> fromBytes(QByteArray Bytes)
{
    QBuffer buffer(&Bytes);
    buffer.open(QIODevice::ReadOnly);
    return TZQFFile::CreateFromStream(&buffer, false);
}

// An exception from ReadNext passes through and the bytes are lost with it, but Name belongs to
// the caller and keeps what was set before the throw. Several tests check the name of a refused
// entry that way.
QByteArray readEntry(TZQFFile& Zqf, QString& Name)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Zqf.ReadNext(&buffer, Name);
    return bytes;
}

// A file that cannot be opened gives a text of its own, so a comparison cannot mistake it for an
// empty file.
QByteArray fileBytes(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Opening for writing alone empties an existing file, so a test may use one path for many cases. A
// failed assertion here leaves only this helper, not the test that called it.
void writeFile(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// The framework makes a new fixture for each test, so each has its own directory, which is deleted
// together with the fixture.
struct ZqfTest : ::testing::Test {
    QTemporaryDir dir{TestRootDir() + QStringLiteral("/zqf-XXXXXX")};
    QString path(const char* Name) const { return dir.path() + QLatin1Char('/') + QLatin1String(Name); }
};

} // namespace

TEST(Crc32, JamCrcValues)
{
    // This is the complement of the usual CRC-32 of the same digits: 0xCBF43926 with all bits
    // turned is 0x340BC6D9.
    EXPECT_EQ(UpdateCRC32(0xFFFFFFFFu, "123456789", 9), 0x340BC6D9u);
    EXPECT_EQ(UpdateCRC32(0xFFFFFFFFu, nullptr, 0), 4294967295u);
    TCRC32 crc;
    QByteArray digits("123456789");
    QBuffer buffer(&digits);
    buffer.open(QIODevice::ReadOnly);
    // From position 4 the stream gives "56789", so after "1234" the sum covers the same nine
    // digits as above.
    buffer.seek(4); // continues from the position the caller left
    crc.AddBuffer("1234", 4);
    crc.AddStream(&buffer);
    crc.AddStream(nullptr);
    // 873187033 is 0x340BC6D9 in decimal: adding in parts equals adding at once, and the null
    // stream changed nothing.
    EXPECT_EQ(crc.GetValue(), 873187033u);
    crc.Reset();
    EXPECT_EQ(crc.GetValue(), 0xFFFFFFFFu);
}

TEST_F(ZqfTest, EmptyContainerAndFirstEntryAreByteExact)
{
    const QString file = path("empty.zqf");
    QString fileId;
    {
        // Nothing is added and Flush is not called: the destructor at the end of the block writes
        // the file.
        TZQFFile zqf(file, true);
        // The container picks its own id, so it must be copied before the container goes; the
        // expected header is built from it.
        fileId = zqf.FileId;
        EXPECT_FALSE(fileId.isEmpty());
        // HeaderLine keeps the closing blank but not the line feed, which the file does have.
        EXPECT_EQ(zqf.HeaderLine, Cp1250ToWide(QByteArray("\xFF\xFF\xFFZQF_V_1.0.0 ") + fileId.toLatin1() + ' '));
    }
    const QByteArray header = QByteArray("\xFF\xFF\xFFZQF_V_1.0.0 ") + fileId.toLatin1() + " \n";
    EXPECT_EQ(fileBytes(file), header + trailer(0));

    const QString one = path("abc.zqf");
    {
        TZQFFile zqf(one, true);
        QByteArray abc("abc");
        QBuffer buffer(&abc);
        buffer.open(QIODevice::ReadOnly);
        QString name;
        zqf.AddStream(&buffer, false, QString(), false, QStringLiteral("x"), name);
        EXPECT_EQ(name, QStringLiteral("x"));
        EXPECT_EQ(zqf.EntryCount, 1);
        zqf.Flush();
    }
    const QByteArray bytes = fileBytes(one);
    // Everything up to the first line feed is the file header, whose id is not known beforehand,
    // so the comparison starts behind it. The entry has a size of 3 and the uninverted CRC of
    // "abc", and its payload is followed directly by the trailer.
    EXPECT_EQ(bytes.mid(bytes.indexOf('\n') + 1),
              QByteArray("\xFE\xFE\xFEZQF_Text_V_1.0.0 x 3 3403398717 \nabc") + trailer(1));
}

TEST_F(ZqfTest, ReadsEveryKindOfAStoredFile)
{
    const QString fixture = FixturePath(QStringLiteral("zqf/sample.zqf"));
    const QByteArray text = WideToCp1250(QStringLiteral("Ala ma kota\r\nzażółć gęślą jaźń\r\n[PARAM]"));
    QByteArray all;
    // All 256 byte values, so zeros, line ends and the mark bytes themselves occur inside a
    // payload.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // The order must be that of the entries in the stored file, since the loop reads them one
    // after another and does not look them up by name.
    const struct {
        const char* name;
        QByteArray content;
        bool compressed, scrambled, binary;
    } expected[] = {
        {"plain", text, false, false, false},
        {"packed", text.repeated(20), true, true, false},
        {"bytes", all, true, false, true},
        {"scr", all, false, true, true},
    };
    TZQFFile zqf(fixture, false);
    EXPECT_EQ(zqf.EntryCount, 4);
    EXPECT_EQ(zqf.FileId, QStringLiteral("1"));
    for (const auto& e : expected) {
        // Stops the test when the file has fewer entries than expected, before a read past the
        // last one.
        ASSERT_FALSE(zqf.Eof());
        QString name;
        EXPECT_EQ(readEntry(zqf, name), e.content) << e.name;
        EXPECT_EQ(name, QLatin1String(e.name));
        EXPECT_EQ(zqf.ErrorCode, 0);
        EXPECT_EQ(zqf.CurrentEntry.Compressed, e.compressed) << e.name;
        EXPECT_EQ(zqf.CurrentEntry.Scrambled, e.scrambled) << e.name;
        EXPECT_EQ(zqf.CurrentEntry.IsBinary, e.binary) << e.name;
    }
    EXPECT_TRUE(zqf.Eof()); // the reader steps past the trailer

    // The writer stores the kinds without compression exactly as the file holds them
    // (compressed bytes may differ between zlib versions, so those are only read back).
    const QByteArray stored = fileBytes(fixture);
    for (const auto& e : {expected[0], expected[3]}) {
        // The name between two blanks is found in the entry's header line; from there the search
        // goes back to the nearest mark, which is where that line starts.
        const qsizetype start = stored.lastIndexOf("\xFE\xFE\xFE", stored.indexOf(QByteArray(" ") + e.name + ' '));
        // The search starts 3 bytes further on, or it would find the entry's own mark again.
        qsizetype end = stored.indexOf("\xFE\xFE\xFE", start + 3);
        // No mark follows the last entry, so the trailer ends it.
        if (end < 0)
            end = stored.indexOf(kTrailerMark);
        // Both rounds use the same path: a container made for writing starts empty, so the second
        // file holds one entry again, as trailer(1) expects.
        const QString file = path("again.zqf");
        {
            TZQFFile out(file, true);
            QByteArray content = e.content;
            QBuffer buffer(&content);
            buffer.open(QIODevice::ReadOnly);
            QString name;
            out.AddStream(&buffer, false, e.scrambled ? QStringLiteral("x") : QString(), e.binary,
                          QLatin1String(e.name), name);
        }
        const QByteArray written = fileBytes(file);
        EXPECT_EQ(written.mid(written.indexOf('\n') + 1), stored.mid(start, end - start) + trailer(1)) << e.name;
    }
}

TEST_F(ZqfTest, EveryKindRoundTripsThroughAFile)
{
    QByteArray payload;
    // 7 and 256 have no common factor, so the pattern runs through all 256 byte values before it
    // repeats, and 5000 bytes cover it more than 19 times.
    for (int i = 0; i < 5000; ++i)
        payload.append(char(i * 7 % 256));
    const QString file = path("kinds.zqf");
    QStringList names;
    {
        TZQFFile zqf(file, true);
        // The three bits of k choose the kind: 1 compresses, 2 scrambles, 4 makes it binary. k =
        // 5, for instance, is compressed and binary but not scrambled. The reading loop below
        // takes the expected flags from the same bits.
        for (int k = 0; k < 8; ++k) {
            QBuffer buffer(&payload);
            buffer.open(QIODevice::ReadOnly);
            buffer.seek(100); // the whole stream is stored, whatever its position
            QString name;
            // No name is asked for here, so the container makes one up and returns it through the
            // last argument.
            zqf.AddStream(&buffer, k & 1, (k & 2) ? QStringLiteral("tak") : QString(), k & 4, QString(), name);
            names.append(name);
        }
        const QStringList lines{QStringLiteral("[PARAM]"), QStringLiteral("Pole=zażółć"), QString()};
        QString name;
        zqf.AddStrings(&lines, true, QString(), false, name, QStringLiteral("dane"));
        EXPECT_EQ(name, QStringLiteral("dane"));
    }
    // The call returns how many it removed; with 0 the list is unchanged, and names[k] still
    // belongs to entry k below.
    EXPECT_EQ(names.removeDuplicates(), 0); // generated names differ

    TZQFFile zqf(file, false);
    // Eight streams and the string list.
    EXPECT_EQ(zqf.EntryCount, 9);
    for (int k = 0; k < 8; ++k) {
        QString name;
        EXPECT_EQ(readEntry(zqf, name), payload) << k;
        EXPECT_EQ(name, names[k]);
        EXPECT_EQ(zqf.CurrentEntry.Compressed, bool(k & 1));
        EXPECT_EQ(zqf.CurrentEntry.Scrambled, bool(k & 2));
        EXPECT_EQ(zqf.CurrentEntry.IsBinary, bool(k & 4));
    }
    // Kept so that the entry can be read a second time after the end has been reached.
    const qint64 textEntry = zqf.GetPosition();
    QStringList lines;
    QString name;
    zqf.ReadNextStrings(lines, name);
    // Lines joined by CR LF: a last empty line leaves no trace, as a string list reads it.
    EXPECT_EQ(lines, QStringList({QStringLiteral("[PARAM]"), QStringLiteral("Pole=zażółć")}));
    EXPECT_TRUE(zqf.Eof());
    zqf.SetPosition(textEntry);
    zqf.ReadNextStrings(lines, name);
    EXPECT_EQ(name, QStringLiteral("dane"));
    // Goes back to the first entry, whatever was read before.
    zqf.Reset();
    EXPECT_EQ(readEntry(zqf, name), payload);
    EXPECT_EQ(name, names[0]);
}

// The last number of an entry's version does not matter: 1.0.5 and 0.0.7 are read. The first two
// are judged separately, so 0.1.0 is refused for its middle number although its first is lower
// than that of 1.0.0.
TEST(Zqf, EntryVersions)
{
    const struct {
        const char* version;
        int code;
    } cases[] = {{"1.0.0", 0}, {"1.0.5", 0}, {"0.0.7", 0}, {"1.1.0", 12}, {"2.0.0", 12}, {"0.1.0", 12}};
    for (const auto& c : cases) {
        auto zqf = fromBytes(fileHeader() + entry("Text", "a", "abc", c.version) + trailer(1));
        QString name;
        if (c.code == 0) {
            EXPECT_EQ(readEntry(*zqf, name), QByteArray("abc")) << c.version;
            continue;
        }
        try {
            readEntry(*zqf, name);
            ADD_FAILURE() << c.version;
        } catch (const EQelError& e) {
            EXPECT_EQ(e.code(), 12);
            EXPECT_EQ(zqf->ErrorCode, 12);
            // The quotes are empty because a container made from a stream has no file name to put
            // there.
            EXPECT_EQ(e.message(), QStringLiteral("Plik \"\" został zapisany nowszą wersją programu i może być "
                                                  "odczytany tylko tamtą lub nowszą wersją !"));
        }
    }
}

TEST_F(ZqfTest, DamagedHeadersAndTrailersRaiseTheirCodes)
{
    const QByteArray good = fileHeader() + entry("Text", "a", "abc");
    // atOpen tells whether the constructor has to throw or only the first read. Trailer and file
    // header are checked on opening, entry headers when their turn comes, so the cases for entries
    // need a sound file header and trailer around them. The runs of 80 and 90 letters push any
    // line feed out of the stretch in which the reader looks for it.
    const struct {
        const char* what;
        QByteArray bytes;
        bool atOpen;
        int code;
    } cases[] = {
        {"no trailer digits", good + "\xFD\xFD\xFDZQF_0000000x", true, 4},
        {"too short for a trailer", "1234567", true, 4},
        {"not a container", QByteArray("PK\x03\x04 zip file ") + trailer(0), true, 2},
        {"no version", QByteArray("\xFF\xFF\xFFZQF_V_1.0 77 \n") + trailer(0), true, 1},
        {"no second blank", QByteArray("\xFF\xFF\xFFZQF_V_1.0.0 77\n") + trailer(0), true, 1},
        {"no line feed", QByteArray("\xFF\xFF\xFFZQF_V_1.0.0 77 ") + QByteArray(80, 'x') + trailer(0), true, 1},
        {"entry without line feed", fileHeader() + QByteArray(90, 'x') + trailer(1), false, 11},
        {"entry without mark", fileHeader() + "ZQF_Text_V_1.0.0 a 3 1 \nabc" + trailer(1), false, 11},
        {"unknown kind", fileHeader() + entry("Img", "a", "abc") + trailer(1), false, 10},
        {"no name", fileHeader() + entry("Text", "", "abc") + trailer(1), false, 10},
        {"size not a number", fileHeader() + "\xFE\xFE\xFEZQF_Text_V_1.0.0 a 3x 1 \nabc" + trailer(1), false, 10},
        {"negative size", fileHeader() + "\xFE\xFE\xFEZQF_Bin_V_1.0.0 a -3 1 \nabc" + trailer(1), false, 10},
        {"no CRC", fileHeader() + "\xFE\xFE\xFEZQF_Text_V_1.0.0 a 3\nabc" + trailer(1), false, 10},
        {"bad version", fileHeader() + entry("Text", "a", "abc", "1.0") + trailer(1), false, 10},
        {"reading the trailer", fileHeader() + trailer(0), false, 11},
    };
    const QString file = path("bad.zqf");
    for (const auto& c : cases) {
        writeFile(file, c.bytes);
        try {
            TZQFFile zqf(file, false);
            // Reached only if the constructor did not throw, which is a failure for the cases that
            // must be refused at opening.
            ASSERT_FALSE(c.atOpen) << c.what;
            QString name;
            readEntry(zqf, name);
            ADD_FAILURE() << c.what;
        } catch (const EQelError& e) {
            EXPECT_EQ(e.code(), c.code) << c.what;
            // A container opened from a file names that file in its messages.
            EXPECT_TRUE(e.message().contains(file)) << c.what;
        }
    }
    try {
        fromBytes("garbage");
        ADD_FAILURE();
    } catch (const EQelError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Uszkodzony plik Dokumentu - brak poprawnego zakończenia pliku !"));
    }
}

TEST(Zqf, DamagedPayloads)
{
    QString name;
    // A plain entry with a wrong CRC is returned, flagged, without an exception.
    auto zqf = fromBytes(fileHeader() + entry("Text", "a", "abc", "1.0.0", -1, 12345) + trailer(1));
    EXPECT_EQ(readEntry(*zqf, name), QByteArray("abc"));
    // The bytes are complete by their size, so only the flag tells the caller that the CRC does
    // not match.
    EXPECT_EQ(zqf->ErrorCode, 30);
    EXPECT_TRUE(zqf->Eof());

    // Unlike the plain entry above, these cases give the caller no data: the read throws, always
    // with code 30 and the same message.
    const auto failsWith30 = [](const QByteArray& Bytes, const char* What) {
        auto z = fromBytes(Bytes);
        QString n;
        try {
            readEntry(*z, n);
            ADD_FAILURE() << What;
        } catch (const EQelError& e) {
            EXPECT_EQ(e.code(), 30) << What;
            EXPECT_EQ(e.message(), QStringLiteral("Dane w pliku \"\" są uszkodzone !")) << What;
        }
    };
    const QByteArray packed = entry("BinZ", "z", QByteArray(10, 'x'));
    failsWith30(fileHeader() + packed + trailer(1), "not a zlib stream");
    failsWith30(fileHeader() + entry("BinZ", "z", "abc", "1.0.0", 900000000000) + trailer(1), "size beyond the file");
    // For a binary entry bytes before the trailer are an error that throws; after a text they are
    // passed over with only the flag set, as the last test shows.
    failsWith30(fileHeader() + entry("Bin", "b", "abc") + "junk" + trailer(1), "bytes after a binary entry");
    QByteArray truncated(1000, 'a');
    // On entry to compress2 this is the room in the output, afterwards the length really written;
    // that is why the cut below counts from size and not from z.size().
    uLongf size = compressBound(1000);
    QByteArray z(int(size), '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(truncated.constData()), 1000, 9);
    // A zlib stream ends with a four-byte checksum, so leaving out six bytes also takes the last
    // two of the packed data. The entry's size and CRC are worked out from the cut bytes and agree
    // with them, which leaves the stream itself as the damage.
    failsWith30(fileHeader() + entry("TextZ", "t", z.left(int(size) - 6)) + trailer(1), "cut zlib stream");
}

TEST(Zqf, InflationStopsAtTheCap)
{
    // A few hundred kilobytes that would inflate to more than the cap.
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 1), Z_OK);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray bomb;
    QByteArray out(1 << 16, Qt::Uninitialized);
    // The loop runs from 0 to chunks inclusive, which is one pass more than chunks. With a cap of
    // N whole MiB, N + 2 MiB go in, so the data surely exceeds it.
    const qint64 chunks = TZQFFile::MaxInflatedSize / zeros.size() + 1;
    for (qint64 i = 0; i <= chunks; ++i) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        zs.avail_in = zeros.size();
        // The last chunk is passed together with Z_FINISH, which makes zlib write out what it
        // holds and close the stream.
        const int flush = i == chunks ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer means that more may be waiting, so deflate is called again until it
        // leaves room.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = out.size();
            deflate(&zs, flush);
            bomb.append(out.constData(), out.size() - zs.avail_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    auto zqf = fromBytes(fileHeader() + entry("BinZ", "bomb", bomb) + trailer(1));
    QString name;
    try {
        readEntry(*zqf, name);
        ADD_FAILURE();
    } catch (const EQelError& e) {
        EXPECT_EQ(e.code(), 30);
    }
    // The name is set before the payload is inflated, so it is known even for an entry that is
    // refused.
    EXPECT_EQ(name, QStringLiteral("bomb"));
}

// Entries each within the cap add up: a container inflates at most its total, whatever the
// number of entries, and says so; what an entry inflated before it was stopped counts too, so
// the compressed entries after it are refused at once.
TEST(Zqf, AContainerInflatesAtMostItsTotal)
{
    const auto pack = [](const QByteArray& Plain) {
        uLongf size = compressBound(uLong(Plain.size()));
        QByteArray packed(qsizetype(size), '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(Plain.constData()),
                  uLong(Plain.size()), 9);
        // The buffer was made for the worst case; without this cut, leftover zeros would count as
        // part of the entry.
        packed.truncate(qsizetype(size));
        return packed;
    };
    {
        // exactly the total: every entry reads whole
        const QByteArray quarter(TZQFFile::MaxInflatedTotal / 4, '\0');
        // Four entries with the same name are fine here, since they are read in order.
        const QByteArray packed = pack(quarter);
        QByteArray bytes = fileHeader();
        for (int i = 0; i < 4; ++i)
            bytes += entry("BinZ", "q", packed);
        auto zqf = fromBytes(bytes + trailer(4));
        QString name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(readEntry(*zqf, name).size(), quarter.size()) << i;
        EXPECT_TRUE(zqf->Eof());
        // one byte more, in one entry: refused
        zqf = fromBytes(fileHeader() + entry("BinZ", "r", pack(QByteArray(TZQFFile::MaxInflatedTotal + 1, '\0'))) + trailer(1));
        EXPECT_THROW(readEntry(*zqf, name), EQelError);
    }
    const QByteArray zeros(12 << 20, '\0');
    const QByteArray packed = pack(zeros);
    // Rounded down, so this many entries stay within the total and the next one crosses it. If the
    // total were 128 MiB, ten entries of 12 MiB would take 120, and the eleventh would be stopped
    // after 8.
    const int fitting = int(TZQFFile::MaxInflatedTotal / zeros.size());
    QByteArray bytes = fileHeader();
    // One entry more than fits. With the two added below that makes fitting + 3, the count in the
    // trailer.
    for (int i = 0; i <= fitting; ++i)
        bytes += entry("BinZ", "zera" + QByteArray::number(i), packed);
    bytes += entry("TextZ", "abc", pack("abc")) + entry("Text", "plain", "abc") + trailer(fitting + 3);
    auto zqf = fromBytes(bytes);
    QString name;
    for (int i = 0; i < fitting; ++i)
        ASSERT_EQ(readEntry(*zqf, name).size(), zeros.size()) << i;
    // The first refusal uses up what was left of the total. The second entry would inflate to
    // three bytes and is refused all the same, which also shows that a refused entry is stepped
    // over and not met again.
    for (const char* refused : {"zera", "abc"}) {
        try {
            readEntry(*zqf, name);
            ADD_FAILURE() << refused;
        } catch (const EQelError& e) {
            EXPECT_EQ(e.code(), 30) << refused;
            EXPECT_EQ(e.message(), TZQFFile::InflatedTotalError(QString())) << refused;
            EXPECT_EQ(zqf->ErrorCode, 30) << refused;
        }
        EXPECT_TRUE(name.startsWith(QLatin1String(refused))) << name.toStdString();
        // Equal after both refusals: the first filled the total to its limit and the second added
        // nothing.
        EXPECT_EQ(zqf->InflatedTotal(), TZQFFile::MaxInflatedTotal) << refused;
    }
    // a plain entry is its own bytes, not inflated
    EXPECT_EQ(readEntry(*zqf, name), QByteArray("abc"));
    EXPECT_TRUE(zqf->Eof());
}

TEST_F(ZqfTest, AnEntryLargerThanTheCapIsRefusedUnread)
{
    // A sparse file: the entry claims more than the cap and the file really holds that much.
    const QString file = path("huge.zqf");
    // The payload is empty while the size claims one byte more than the cap; the CRC is given as 0
    // because there are no bytes to take it from.
    const QByteArray head = fileHeader() + entry("BinZ", "big", QByteArray(), "1.0.0", TZQFFile::MaxInflatedSize + 1, 0);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
        // Lengthens the file without writing the payload, so the test needs neither the time nor,
        // where the file system allows holes, the space.
        ASSERT_TRUE(f.resize(head.size() + TZQFFile::MaxInflatedSize + 1));
        // Resizing does not move the write position to the new end, and the trailer must be the
        // last thing in the file.
        f.seek(f.size());
        f.write(trailer(1));
    }
    TZQFFile zqf(file, false);
    QString name;
    try {
        readEntry(zqf, name);
        ADD_FAILURE();
    } catch (const EQelError& e) {
        EXPECT_EQ(e.code(), 30);
    }
    EXPECT_EQ(name, QStringLiteral("big"));
    EXPECT_EQ(zqf.GetPosition(), head.size()); // none of the payload was read
}

TEST(Zqf, TextEntriesAreRecutAtTheNextEntry)
{
    const QByteArray second = entry("Text", "b", "drugi");
    QString name;
    {
        // The text grew after its size was written: the rest up to the next entry belongs to it.
        auto zqf = fromBytes(fileHeader() + entry("Text", "a", "Ala ma kota", "1.0.0", 3) + second + trailer(2));
        // The stated size of 3 covers only "Ala"; the other eight bytes are taken in up to the
        // mark of the next entry.
        EXPECT_EQ(readEntry(*zqf, name), QByteArray("Ala ma kota"));
        EXPECT_EQ(zqf->ErrorCode, 30);
        EXPECT_EQ(readEntry(*zqf, name), QByteArray("drugi"));
        EXPECT_EQ(name, QStringLiteral("b"));
        EXPECT_EQ(zqf->ErrorCode, 0);
    }
    {
        // The text shrank: it is cut before the next entry, which is read next.
        const QByteArray text("x=1\r\ny=2\r\n");
        auto zqf = fromBytes(fileHeader() + entry("Text", "a", text, "1.0.0", text.size() + 20) + second + trailer(2));
        // The text has 10 bytes but claims 30, which reaches into the next header line. The cut
        // also drops the line end before the mark, so 8 bytes remain.
        EXPECT_EQ(readEntry(*zqf, name), QByteArray("x=1\r\ny=2"));
        EXPECT_EQ(zqf->ErrorCode, 30);
        // Reading goes on at the mark where the text was cut, not at the position its stated size
        // would give.
        EXPECT_EQ(readEntry(*zqf, name), QByteArray("drugi"));
    }
    {
        // The last text grew: the trailer is no part of it.
        auto zqf = fromBytes(fileHeader() + entry("Text", "a", "Ala ma kota", "1.0.0", 3) + trailer(1));
        EXPECT_EQ(readEntry(*zqf, name), QByteArray("Ala ma kota"));
        EXPECT_EQ(zqf->ErrorCode, 30);
        EXPECT_TRUE(zqf->Eof());
    }
}

TEST_F(ZqfTest, MissingFileAndStreamContainers)
{
    // Opening a file that does not exist is no error: the container is at its end, has no
    // position, gives no bytes and does not create the file.
    TZQFFile missing(path("none.zqf"), false);
    EXPECT_TRUE(missing.Eof());
    EXPECT_EQ(missing.GetPosition(), -1);
    QString name = QStringLiteral("old");
    EXPECT_TRUE(readEntry(missing, name).isEmpty());
    EXPECT_FALSE(QFile::exists(path("none.zqf")));

    QByteArray source = fileHeader() + entry("Text", "a", "abc") + trailer(1);
    const QByteArray original = source;
    QBuffer buffer(&source);
    buffer.open(QIODevice::ReadWrite);
    // A position in the middle, to show that the container reads the stream from its start and
    // puts the caller's position back.
    buffer.seek(5);
    auto zqf = TZQFFile::CreateFromStream(&buffer, false);
    // A container opened for reading stands at its first entry, right behind the 19 bytes of the
    // file header.
    EXPECT_EQ(zqf->GetPosition(), fileHeader().size());
    zqf->Rewrite();
    QByteArray more("more");
    QBuffer moreBuffer(&more);
    moreBuffer.open(QIODevice::ReadOnly);
    zqf->AddStream(&moreBuffer, true, QString(), true, QStringLiteral("m"), name);
    // Rewriting and adding change only the container; the stream it came from keeps its bytes.
    EXPECT_EQ(source, original);
    EXPECT_EQ(buffer.pos(), 5);
}

TEST_F(ZqfTest, ReadOnlyFilesAreNeverReplaced)
{
    const QString file = path("locked.zqf");
    const QByteArray before("keep me");
    writeFile(file, before);
    FileLayerGuard layer;
    // Fails every open of this file that is not for reading alone, so the file can still be read
    // but not written. Returning 0 lets the open go ahead.
    layer->openError = [&](const QString& Path, int Flags) {
        return Path == file && (Flags & O_ACCMODE) != O_RDONLY ? EACCES : 0;
    };
    {
        TZQFFile zqf(file, true);
        EXPECT_TRUE(zqf.ReadOnly);
        QStringList lines{QStringLiteral("x")};
        QString name;
        zqf.AddStrings(&lines, false, QString(), false, name);
        // Writing to a read-only file is skipped without an exception, here and again in the
        // destructor.
        zqf.Flush();
        EXPECT_TRUE(zqf.ReadOnly);
    }
    EXPECT_EQ(fileBytes(file), before);

    // A file that was only locked when the container was made is written once it is free.
    const QString other = path("later.zqf");
    writeFile(other, before);
    layer->openError = [&](const QString& Path, int) { return Path == other ? EBUSY : 0; };
    TZQFFile zqf(other, true);
    EXPECT_TRUE(zqf.ReadOnly);
    layer->openError = nullptr;
    // Flush tries the file again and does not rely on what the constructor found, so the flag is
    // cleared and the new content replaces the old.
    zqf.Flush();
    EXPECT_FALSE(zqf.ReadOnly);
    EXPECT_TRUE(fileBytes(other).startsWith("\xFF\xFF\xFFZQF_V_1.0.0 "));
}

TEST_F(ZqfTest, AFailedSaveLeavesThePreviousFile)
{
    const QString file = path("doc.zqf");
    {
        TZQFFile zqf(file, true);
    }
    const QByteArray before = fileBytes(file);
    ASSERT_TRUE(before.endsWith(trailer(0)));

    // Larger than the budget of 50000 bytes below, so that case breaks off in the middle of
    // writing.
    QByteArray big(100000, 'q');
    // the disk fills up (at once, half-way), or the file is too large for its file system
    const struct {
        qint64 budget;
        int openError;
        const char* reason;
    } failures[] = {{0, 0, "na dysku brak miejsca"}, {50000, 0, "na dysku brak miejsca"},
                    {-1, EFBIG, "plik jest za duży dla tego dysku"}};
    // A budget of -1 sets no limit, so in the last case only the failing open stops the save.
    for (const auto& failure : failures) {
        FileLayerGuard layer;
        layer->writeBudget = failure.budget;
        // Only opens that may create a file fail; others go through.
        layer->openError = [&](const QString&, int Flags) { return Flags & O_CREAT ? failure.openError : 0; };
        TZQFFile zqf(file, true);
        QBuffer buffer(&big);
        buffer.open(QIODevice::ReadOnly);
        QString name;
        zqf.AddStream(&buffer, false, QString(), true, QString(), name);
        try {
            zqf.Flush();
            ADD_FAILURE();
        } catch (const EQelError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Nie można zapisać pliku \"%1\" ! (%2)").arg(file, QString::fromUtf8(failure.reason)));
        }
        // The disk works again before the container is destroyed, so only WriteCancelled can keep
        // the destructor from saving.
        layer->writeBudget = -1;
        layer->openError = nullptr;
        zqf.WriteCancelled = true; // the caller gives up: the destructor writes nothing either
    }
    EXPECT_EQ(fileBytes(file), before);
    // Hidden files are listed as well, so a temporary file left by a failed save would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("doc.zqf")}));
}

TEST(Zqf, NamesThatWouldBreakTheHeaderAreRefused)
{
    auto zqf = TZQFFile::CreateFromStream(nullptr, true);
    QByteArray data("x");
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // A blank would split the header line into too many fields, a line feed would end it early, 60
    // letters make it too long, and the last letter does not exist in code page 1250.
    for (const QString& bad : {QStringLiteral("a b"), QStringLiteral("a\nb"), QString(60, QLatin1Char('n')),
                               QStringLiteral("Ж")}) {
        QString name;
        EXPECT_THROW(zqf->AddStream(&buffer, false, QString(), true, bad, name), EQelError) << bad.toStdString();
    }
    // A refused name leaves the container as it was, with no half-added entry.
    EXPECT_EQ(zqf->EntryCount, 0);
    const QStringList cyrillic{QStringLiteral("Ж")};
    QString name;
    // The same letter is refused in the text itself and is not replaced by another character.
    EXPECT_THROW(zqf->AddStrings(&cyrillic, false, QString(), false, name), EQelError);
}

// The reader finds an entry's header line within its first 82 bytes: the writer takes every
// name whose whole line fits, and no other, so whatever it writes reads back.
TEST(Zqf, WhatTheWriterAcceptsReadsBack)
{
    QByteArray noise(1 << 20, Qt::Uninitialized); // does not pack: the stored size keeps 7 digits
    quint32 x = 2; // its stored CRC has ten digits
    for (char& c : noise)
        c = char((x = x * 1103515245u + 12345u) >> 24);
    // Apart from kind, name, size and CRC, an entry's header line has 20 bytes. In the second case
    // the name adds 40, the size 7 and the CRC 10, which is 77, and the kind brings it to 83, one
    // too many. With a name of 20 letters the same data needs 63.
    const struct {
        QString name;
        QByteArray data;
        bool compress;
        bool accepted;
    } cases[] = {
        {QString(45, QLatin1Char('n')), "x", false, true},
        {QString(40, QLatin1Char('n')), noise, true, false}, // the line would be 83 bytes long
        {QString(20, QLatin1Char('n')), noise, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        auto zqf = TZQFFile::CreateFromStream(nullptr, true);
        QByteArray data = c.data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QString written;
        if (!c.accepted) {
            // The name alone would be acceptable; it is the length of the packed size and the CRC
            // that makes the line too long.
            EXPECT_THROW(zqf->AddStream(&buffer, c.compress, QStringLiteral("s"), false, c.name, written), EQelError);
            EXPECT_EQ(zqf->EntryCount, 0);
            continue;
        }
        zqf->AddStream(&buffer, c.compress, QStringLiteral("s"), false, c.name, written);
        QString read;
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        // Back to the first entry, since the container is read here right after it was written.
        zqf->Reset();
        ASSERT_NO_THROW(zqf->ReadNext(&out, read));
        EXPECT_EQ(read, c.name);
        EXPECT_EQ(bytes, c.data);
    }
}

TEST(Zqf, IntactTextsAreNeverRecut)
{
    // The text contains a complete entry header. As long as size and CRC agree, the payload is
    // taken by its size and marks inside it mean nothing; searching for the next mark is only for
    // texts that do not match.
    const QByteArray text = QByteArray("przed\r\n\xFE\xFE\xFEZQF_Text_V_1.0.0 a 1 1 \npo");
    QString name;
    auto built = TZQFFile::CreateFromStream(nullptr, true); // read back before any trailer exists
    QByteArray source = text;
    QBuffer buffer(&source);
    buffer.open(QIODevice::ReadOnly);
    built->AddStream(&buffer, false, QString(), false, QStringLiteral("a"), name);
    built->Reset();
    EXPECT_EQ(readEntry(*built, name), text);
    EXPECT_EQ(built->ErrorCode, 0);
    // With no trailer yet, the end of the data counts as the end of the container.
    EXPECT_TRUE(built->Eof());

    // Junk after an intact text is passed over, not added to it.
    auto junk = fromBytes(fileHeader() + entry("Text", "a", "abc") + "junk" + entry("Text", "b", "def") + trailer(2));
    EXPECT_EQ(readEntry(*junk, name), QByteArray("abc"));
    // The text itself is whole; the flag reports the four bytes between it and the next entry.
    EXPECT_EQ(junk->ErrorCode, 30);
    EXPECT_EQ(readEntry(*junk, name), QByteArray("def"));
}
