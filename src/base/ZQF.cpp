#include "base/ZQF.h"

#include "base/Cp1250.h"
#include "base/Crc32.h"
#include "base/QelError.h"
#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "base/SafeFile.h"
#include "base/ScopeExit.h"
#include "base/Seams.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <zlib.h>

#include <cmath>

namespace {

const QByteArray kFileMark("\xFF\xFF\xFFZQF_", 7);
const QByteArray kEntryMark("\xFE\xFE\xFEZQF", 6);
const QByteArray kTrailerMark("\xFD\xFD\xFDZQF", 6);
const char kVersion[] = "1.0.0";
// The longest entry header line a reader accepts, line feed included.
constexpr qint64 kEntryHeaderMax = 82;
constexpr qint64 kFileHeaderMax = 72;
// First value of the scrambling counter; every container ever scrambled depends on it.
constexpr quint8 kScrambleStart = 0xA7;
constexpr qint64 kInflateBlock = 20000;

QString message(int Code)
{
    switch (Code) {
    case 1: return QStringLiteral("Nieznany lub uszkodzony nagłówek pliku \"%s\" .");
    case 2: return QStringLiteral("Plik: \"%s\" ma nieznany format.");
    case 4: return QStringLiteral("Uszkodzony plik %s - brak poprawnego zakończenia pliku !");
    case 10: return QStringLiteral("Nieznany lub uszkodzony nagłówek danych w pliku \"%s\" .");
    case 11: return QStringLiteral("Nieznany format danych - uszkodzony plik \"%s\" ?");
    case 12:
        return QStringLiteral("Plik \"%s\" został zapisany nowszą wersją programu i może być odczytany tylko "
                              "tamtą lub nowszą wersją !");
    default: return QStringLiteral("Dane w pliku \"%s\" są uszkodzone !");
    }
}

[[noreturn]] void raiseText(const QString& Text, const QString& Name, int Code = 0)
{
    throw EQelError(QString(Text).replace(QStringLiteral("%s"), Name), Code);
}

// Module handle, date-time times 10^10 and a counter, as every container has named its
// files and anonymous entries.
QString makeUniqueName(quint32& Counter)
{
    const long double stamp = static_cast<long double>(DateTimeToNumber(Now())) * 1e10L;
    return QString::number(QCoreApplication::applicationPid()) + QString::number(std::llrint(stamp))
           + QString::number(++Counter);
}

quint32 g_fileIdCounter = 0;
quint32 g_entryNameCounter = 0;

// Reads digits at Pos up to Stop; false when there are none, another character comes
// first or the number exceeds Max.
bool readNumber(const QByteArray& Line, qsizetype& Pos, char Stop, quint64 Max, quint64& Value)
{
    Value = 0;
    const qsizetype start = Pos;
    while (Pos < Line.size() && Line[Pos] >= '0' && Line[Pos] <= '9') {
        Value = Value * 10 + static_cast<quint64>(Line[Pos] - '0');
        if (Value > Max)
            return false;
        ++Pos;
    }
    if (Pos == start || Pos >= Line.size() || Line[Pos] != Stop)
        return false;
    ++Pos;
    return true;
}

bool parseWhole(const QByteArray& Text, bool AllowMinus, qint64& Value)
{
    if (Text.isEmpty())
        return false;
    qsizetype i = 0;
    const bool negative = AllowMinus && Text[0] == '-';
    if (negative)
        i = 1;
    if (i >= Text.size() || Text.size() - i > 18)
        return false;
    Value = 0;
    for (; i < Text.size(); ++i) {
        if (Text[i] < '0' || Text[i] > '9')
            return false;
        Value = Value * 10 + (Text[i] - '0');
    }
    if (negative)
        Value = -Value;
    return true;
}

void scramble(QByteArray& Bytes, int Direction)
{
    quint8 counter = kScrambleStart;
    char* p = Bytes.data();
    for (qsizetype i = 0; i < Bytes.size(); ++i, ++counter)
        p[i] = static_cast<char>(static_cast<quint8>(p[i]) + Direction * counter);
}

QByteArray deflateLevel9(const QByteArray& Data)
{
    uLongf size = compressBound(static_cast<uLong>(Data.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(Data.constData()),
                  static_cast<uLong>(Data.size()), Z_BEST_COMPRESSION)
        != Z_OK)
        throw EQelError(QStringLiteral("Brak pamięci do spakowania danych."));
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

QByteArray joinLinesCrLf(const QByteArray& Text)
{
    const QStringList lines = SplitTextLines(Cp1250ToWide(Text));
    return WideToCp1250(lines.join(QStringLiteral("\r\n")));
}

} // namespace

TZQFFile::TZQFFile(const QString& FileName_, bool CreateNew, bool Salvage)
{
    FileName = FileName_;
    ReadOnly = false;
    const bool exists = QFileInfo::exists(FileName);
    if (CreateNew) {
        if (exists)
            ReadOnly = TestWriteAccess(FileName) != 0;
        m_createdNew = true;
        Rewrite();
        return;
    }
    if (!exists)
        return;
    // a regular file only: a pipe at the name is neither read nor waited on
    struct stat st {};
    const int fd = OpenFileToRead(FileName, true, st);
    m_file = std::make_unique<QFile>();
    if (fd < 0 || !m_file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            FileLayer().Close(fd);
        m_file.reset();
        raiseText(QStringLiteral("Nie można otworzyć pliku \"%s\" ."), FileName);
    }
    // Others may go on reading it; only the test below asks for writing.
    ReadOnly = TestWriteAccess(FileName) != 0;
    m_current = m_file.get();
    readTrailer(FileName, Salvage);
    readFileHeader();
}

std::unique_ptr<TZQFFile> TZQFFile::CreateFromStream(QIODevice* Source, bool CreateNew)
{
    std::unique_ptr<TZQFFile> zqf(new TZQFFile());
    if (CreateNew || !Source) {
        zqf->Rewrite();
        return zqf;
    }
    const qint64 oldPos = Source->isSequential() ? 0 : Source->pos();
    if (!Source->isSequential())
        Source->seek(0);
    zqf->m_image = Source->readAll();
    if (!Source->isSequential())
        Source->seek(oldPos);
    zqf->m_imageDevice = std::make_unique<QBuffer>(&zqf->m_image);
    zqf->m_imageDevice->open(QIODevice::ReadWrite);
    zqf->m_current = zqf->m_imageDevice.get();
    zqf->readTrailer(QStringLiteral("Dokumentu"));
    zqf->readFileHeader();
    return zqf;
}

TZQFFile::~TZQFFile()
{
    if (!m_unsaved)
        return;
    try {
        Flush();
    } catch (const EQelError& e) {
        // The owner did not flush; a destructor cannot pass the failure on, so tell the user.
        UserInterface().MessageBox(e.message(), QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
    } catch (const std::exception&) {
        UserInterface().MessageBox(QStringLiteral("Nie można zapisać pliku \"%1\" !").arg(FileName),
                                   QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
    }
}

void TZQFFile::raise(int Code)
{
    ErrorCode = Code;
    const QString name = Code == 4 && FileName.isEmpty() ? QStringLiteral("Dokumentu") : FileName;
    throw EQelError(message(Code).replace(QStringLiteral("%s"), name), Code);
}

void TZQFFile::newImage()
{
    m_image.clear();
    m_imageDevice = std::make_unique<QBuffer>(&m_image);
    m_imageDevice->open(QIODevice::ReadWrite);
    m_current = m_imageDevice.get();
}

void TZQFFile::readTrailer(const QString& Name, bool Salvage)
{
    const qint64 size = m_current->size();
    QByteArray count;
    if (size >= 8 && m_current->seek(size - 8))
        count = m_current->read(8);
    qint64 value = 0;
    const bool ok = count.size() == 8 && std::all_of(count.cbegin(), count.cend(), [](char c) {
                        return c >= '0' && c <= '9';
                    }) && parseWhole(count, false, value);
    if (!ok) {
        ErrorCode = 4;
        if (Salvage) {
            EntryCount = -1;
            m_current->seek(0);
            return;
        }
        raiseText(message(4), Name, 4);
    }
    EntryCount = static_cast<int>(value);
    m_current->seek(0);
}

void TZQFFile::readFileHeader()
{
    m_current->seek(0);
    const QByteArray head = m_current->read(kFileHeaderMax);
    if (!head.startsWith(kFileMark))
        raise(2);
    const qsizetype lf = head.indexOf('\n');
    if (lf < 0)
        raise(1);
    const QByteArray line = head.left(lf);
    qsizetype pos = kFileMark.size();
    quint64 n = 0;
    if (line.mid(pos, 2) != "V_")
        raise(1);
    pos += 2;
    if (!readNumber(line, pos, '.', 0xFFFF, n) || !readNumber(line, pos, '.', 0xFFFF, n)
        || !readNumber(line, pos, ' ', 0xFFFF, n))
        raise(1);
    const qsizetype second = line.indexOf(' ', pos);
    if (second < 0)
        raise(1);
    FileId = Cp1250ToWide(line.mid(pos, second - pos));
    HeaderLine = Cp1250ToWide(line);
    m_current->seek(lf + 1);
}

void TZQFFile::parseEntryHeader(const QByteArray& Line)
{
    if (!Line.startsWith(kEntryMark) || Line.size() < 7 || Line[6] != '_')
        raise(11);
    TZQFEntryHeader h;
    const qsizetype underscore = Line.indexOf('_', 7);
    if (underscore < 0 || Line.mid(underscore + 1, 2) != "V_")
        raise(10);
    qsizetype pos = underscore + 3;
    quint64 v[3] = {0, 0, 0};
    if (!readNumber(Line, pos, '.', 0xFFFF, v[0]) || !readNumber(Line, pos, '.', 0xFFFF, v[1])
        || !readNumber(Line, pos, ' ', 0xFFFF, v[2]))
        raise(10);
    if (!((v[0] == 1 && v[1] == 0) || (v[0] == 0 && v[1] == 0)))
        raise(12);
    for (int i = 0; i < 3; ++i)
        h.Version[i] = static_cast<quint16>(v[i]);

    const QByteArray kind = Line.mid(7, underscore - 7);
    QByteArray flags;
    if (kind.startsWith("Bin")) {
        h.IsBinary = true;
        flags = kind.mid(3);
    } else if (kind.startsWith("Text")) {
        h.IsText = true;
        flags = kind.mid(4);
    } else {
        raise(10);
    }
    h.Compressed = flags.contains('Z');
    h.Scrambled = flags.contains('C');

    // pos is just after the blank that ends the version: name, size and CRC follow.
    const qsizetype second = Line.indexOf(' ', pos);
    const qsizetype third = second < 0 ? -1 : Line.indexOf(' ', second + 1);
    if (second <= pos || third < 0)
        raise(10);
    const qsizetype fourth = Line.indexOf(' ', third + 1);
    const QByteArray sizeText = Line.mid(second + 1, third - second - 1);
    const QByteArray crcText = Line.mid(third + 1, fourth < 0 ? -1 : fourth - third - 1);
    qint64 size = 0, crc = 0;
    if (!parseWhole(sizeText, false, size) || !parseWhole(crcText, true, crc) || crc < -qint64(0x80000000LL)
        || crc > qint64(0xFFFFFFFFLL))
        raise(10);
    h.Name = Cp1250ToWide(Line.mid(pos, second - pos));
    h.Size = size;
    h.Crc = static_cast<quint32>(crc);
    CurrentEntry = h;
}

QByteArray TZQFFile::readBytes(qint64 Count)
{
    return m_current->read(Count);
}

QByteArray TZQFFile::peek(qint64 Count)
{
    return m_current->peek(Count);
}

QString TZQFFile::InflatedTotalError(const QString& FileName)
{
    return QStringLiteral("Dane w pliku \"%1\" po rozpakowaniu zajmują więcej niż %2 MB. Plik jest uszkodzony "
                          "albo nie jest plikiem programu.")
        .arg(FileName, QString::number(MaxInflatedTotal >> 20));
}

QByteArray TZQFFile::inflatePayload(const QByteArray& Stored)
{
    // What is left of the container's total, which the entries before this one have used;
    // inflating one byte past it tells a stream that ends right there from one that goes on.
    const qint64 allowed = std::max<qint64>(0, std::min(MaxInflatedSize, MaxInflatedTotal - m_inflated));
    const qint64 cap = allowed + 1;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        raise(30);
    QByteArray out;
    // Text packs to about a quarter: start there and grow by half each time. Every growth is
    // an exact reserve, so the buffer never exceeds the cap whatever the stream claims.
    out.reserve(std::min<qint64>(std::max<qint64>(kInflateBlock, Stored.size() * 4), cap));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Stored.constData()));
    zs.avail_in = static_cast<uInt>(Stored.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (out.size() >= cap)
            break;
        const qsizetype used = out.size();
        const qint64 room = out.capacity() - used;
        const qint64 block = std::min<qint64>(room >= kInflateBlock ? room : std::max<qint64>(kInflateBlock, used / 2),
                                              cap - used);
        if (used + block > out.capacity())
            out.reserve(used + block);
        out.resize(used + block);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        zs.avail_out = static_cast<uInt>(block);
        rc = inflate(&zs, Z_NO_FLUSH);
        out.resize(used + block - zs.avail_out);
        if (rc == Z_BUF_ERROR && zs.avail_out != 0)
            break; // input ended before the stream did
        if (rc == Z_BUF_ERROR)
            rc = Z_OK;
    }
    inflateEnd(&zs);
    m_inflated += std::min<qint64>(out.size(), allowed);
    if (out.size() > allowed && allowed < MaxInflatedSize) {
        ErrorCode = 30;
        throw EQelError(InflatedTotalError(FileName), 30);
    }
    if (rc != Z_STREAM_END || out.size() > allowed)
        raise(30);
    return out;
}

void TZQFFile::writeBytes(const QByteArray& Bytes)
{
    if (m_current->write(Bytes) != Bytes.size())
        raiseText(QStringLiteral("Nie można zapisać pliku \"%s\" !"), FileName);
}

void TZQFFile::Flush()
{
    if (FileName.isEmpty() || !m_createdNew || !m_imageDevice || m_current != m_imageDevice.get()
        || WriteCancelled)
        return;
    // The permission bits say nothing to the superuser: only an open for writing tells
    // whether the file may be replaced. A read-only file is never replaced.
    if (QFileInfo::exists(FileName)) {
        ReadOnly = TestWriteAccess(FileName) != 0;
        if (ReadOnly) {
            m_unsaved = false;
            return;
        }
    } else {
        ReadOnly = false;
    }
    QByteArray bytes = m_image;
    bytes += "\xFD\xFD\xFDZQF_" + QByteArray::number(EntryCount).rightJustified(8, '0');
    const int error = SafeWriteFile(FileName, bytes);
    if (error != 0) {
        if (QFileInfo::exists(FileName) && TestWriteAccess(FileName) != 0) {
            ReadOnly = true;
            m_unsaved = false;
            return;
        }
        // the reason comes after the message ("na dysku brak miejsca")
        raiseText(QStringLiteral("Nie można zapisać pliku \"%s\" ! (") + SaveErrorText(error) + QLatin1Char(')'), FileName);
    }
    m_unsaved = false;
}

void TZQFFile::Rewrite()
{
    // A container opened on a file is never written: emptying it starts an image instead.
    newImage();
    if (FileId.isEmpty())
        FileId = makeUniqueName(g_fileIdCounter);
    QByteArray header = kFileMark + "V_" + kVersion + ' ' + WideToCp1250(FileId) + " \n";
    HeaderLine = Cp1250ToWide(header.left(header.size() - 1));
    writeBytes(header);
    EntryCount = 0;
    m_unsaved = true;
}

void TZQFFile::Reset()
{
    if (m_current)
        readFileHeader();
}

bool TZQFFile::Eof() const
{
    return !m_current || m_current->pos() >= m_current->size();
}

qint64 TZQFFile::GetPosition() const
{
    return m_current ? m_current->pos() : -1;
}

void TZQFFile::SetPosition(qint64 Position)
{
    if (m_current)
        m_current->seek(std::clamp<qint64>(Position, 0, m_current->size()));
}

bool TZQFFile::SkipToNextEntry(qint64 From)
{
    if (!m_current)
        return false;
    const qint64 start = std::max(From, m_current->pos());
    if (start >= m_current->size() || !m_current->seek(start)) {
        m_current->seek(m_current->size());
        return false;
    }
    const QByteArray rest = m_current->peek(m_current->size() - start);
    const qsizetype next = rest.indexOf(kEntryMark);
    if (next < 0) {
        m_current->seek(m_current->size());
        return false;
    }
    m_current->seek(start + next);
    return true;
}

void TZQFFile::AddStream(QIODevice* Stream, bool Compress, const QString& Scramble, bool IsBinary,
                         const QString& Name, QString& EntryName)
{
    if (!Stream)
        return;
    if (!m_imageDevice || m_current != m_imageDevice.get())
        raiseText(QStringLiteral("Nie można zapisać pliku \"%s\" !"), FileName);
    const QString name = Name.isEmpty() ? makeUniqueName(g_entryNameCounter) : Name;
    bool nameOk = false;
    const QByteArray name8 = WideToCp1250(name, &nameOk);
    // A blank, a control character or an over-long name would make the entry unreadable.
    const bool plainName = std::all_of(name8.cbegin(), name8.cend(), [](char c) {
        return static_cast<quint8>(c) > 0x20;
    });
    if (!nameOk || !plainName || name8.isEmpty())
        raiseText(QStringLiteral("Nieprawidłowa nazwa danych \"%s\" ."), name);

    QByteArray stored;
    if (const auto* buffer = qobject_cast<const QBuffer*>(Stream)) {
        stored = buffer->data(); // shared, not copied
    } else {
        if (!Stream->isSequential())
            Stream->seek(0);
        stored = Stream->readAll();
    }
    if (Compress)
        stored = deflateLevel9(stored);
    if (!Scramble.isEmpty())
        scramble(stored, 1);

    TZQFEntryHeader h;
    h.Compressed = Compress;
    h.Scrambled = !Scramble.isEmpty();
    h.IsBinary = IsBinary;
    h.IsText = !IsBinary;
    h.Name = name;
    h.Size = stored.size();
    h.Crc = UpdateCRC32(0xFFFFFFFFu, stored.constData(), stored.size());

    QByteArray kind = IsBinary ? "Bin" : "Text";
    if (h.Compressed)
        kind += 'Z';
    if (h.Scrambled)
        kind += 'C';
    const QByteArray header = kEntryMark + "_" + kind + "_V_" + kVersion + ' ' + name8 + ' '
                              + QByteArray::number(h.Size) + ' ' + QByteArray::number(h.Crc) + " \n";
    // A reader looks for the line feed within its first bytes only: a longer line (a long
    // name with a large size) would be written but could never be read back.
    if (header.size() > kEntryHeaderMax)
        raiseText(QStringLiteral("Nieprawidłowa nazwa danych \"%s\" ."), name);
    writeBytes(header);
    writeBytes(stored);
    ++EntryCount;
    CurrentEntry = h;
    EntryName = name;
    m_unsaved = true;
}

void TZQFFile::AddStrings(const QStringList* Strings, bool Compress, const QString& Scramble, bool IsBinary,
                          QString& EntryName, const QString& Name)
{
    if (!Strings)
        return;
    bool ok = false;
    QByteArray text = WideToCp1250(Strings->join(QStringLiteral("\r\n")), &ok);
    if (!ok)
        raiseText(QStringLiteral("Tekst zawiera znaki, których nie można zapisać w pliku \"%s\" ."), FileName);
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    AddStream(&buffer, Compress, Scramble, IsBinary, Name, EntryName);
}

void TZQFFile::ReadNext(QIODevice* Dest, QString& EntryName)
{
    if (!Dest)
        return;
    if (!m_current) {
        EntryName = CurrentEntry.Name;
        return;
    }
    const Finally nameOnExit{[this, &EntryName] { EntryName = CurrentEntry.Name; }};

    const QByteArray head = peek(kEntryHeaderMax);
    const qsizetype lf = head.indexOf('\n');
    if (lf < 0)
        raise(11);
    readBytes(lf + 1);
    parseEntryHeader(head.left(lf));

    const qint64 payloadStart = m_current->pos();
    const qint64 remaining = m_current->size() - payloadStart;
    const TZQFEntryHeader& h = CurrentEntry;
    QByteArray content;

    // No entry of ours comes near the cap: a larger size is damage, refused before any of it
    // is read or inflated.
    if (h.Size > MaxInflatedSize)
        raise(30);
    if (h.Compressed || h.Scrambled) {
        if (h.Size > remaining)
            raise(30);
        content = readBytes(h.Size);
        bool atEnd = false;
        if (UpdateCRC32(0xFFFFFFFFu, content.constData(), content.size()) != h.Crc) {
            ErrorCode = 30;
        } else {
            const QByteArray next = peek(6);
            if (next == kTrailerMark)
                atEnd = true;
            else if (!next.isEmpty() && next != kEntryMark)
                raise(30);
        }
        if (h.Scrambled)
            scramble(content, -1);
        if (h.Compressed)
            content = inflatePayload(content);
        if (atEnd)
            m_current->seek(m_current->size());
        Dest->write(content);
        return;
    }

    ErrorCode = 0;
    content = readBytes(std::min(h.Size, remaining));
    // A text whose size and CRC agree is exactly what was stored: it is never re-cut, even
    // when it happens to hold the bytes of an entry header.
    const bool intact =
        content.size() == h.Size && UpdateCRC32(0xFFFFFFFFu, content.constData(), content.size()) == h.Crc;
    if (!intact)
        ErrorCode = 30;
    const QByteArray next = peek(6);
    if (next == kTrailerMark) {
        m_current->seek(m_current->size());
    } else if (next.isEmpty() || next == kEntryMark) {
        // A text whose size was too large swallowed the next entry: give that entry back.
        const qsizetype cut = h.IsText && !intact && next.isEmpty() ? content.indexOf(kEntryMark) : -1;
        if (cut >= 0) {
            content = joinLinesCrLf(content.left(cut));
            m_current->seek(payloadStart + cut);
        }
    } else if (!h.IsText) {
        raise(30);
    } else {
        ErrorCode = 30;
        const qsizetype cut = intact ? -1 : content.indexOf(kEntryMark);
        if (cut >= 0) {
            // Text edited by hand: its size no longer fits, so cut it at the next entry header.
            content = joinLinesCrLf(content.left(cut));
            m_current->seek(payloadStart + cut);
        } else {
            // The bytes up to the next entry belong to an edited text; after an intact one
            // they are only passed over. The trailer is no part of any text.
            const qint64 from = m_current->pos();
            const QByteArray rest = m_current->readAll();
            const qsizetype nextEntry = rest.indexOf(kEntryMark);
            const qsizetype trailer = rest.indexOf(kTrailerMark);
            qsizetype taken = rest.size();
            if (nextEntry >= 0 && (trailer < 0 || nextEntry < trailer)) {
                taken = nextEntry;
                m_current->seek(from + nextEntry);
            } else if (trailer >= 0) {
                taken = trailer;
                m_current->seek(m_current->size());
            }
            if (!intact)
                content += rest.left(taken);
        }
    }
    Dest->write(content);
}

void TZQFFile::ReadNextStrings(QStringList& Strings, QString& EntryName)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ReadNext(&buffer, EntryName);
    Strings = SplitTextLines(Cp1250ToWide(bytes));
}
