/*
 * Help archives are loaded whole into memory, looked up by name and built anew here. Loading
 * unwraps a container if there is one, checks header and trailer, and turns the index text into
 * the lines of Index. Look-ups scan those lines in order, and the offset and length found there
 * cut the member out of Data, with offsets counted from the first header byte. Load before
 * extracting: an object with neither index nor data yields nothing.
 */
#include "base/HTAFile.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/ZQF.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString kReadError = QStringLiteral("Wystapił błąd odczytu tekstu pomocy.");

[[noreturn]] void readError()
{
    throw EQelError(kReadError);
}

} // namespace

void tHTAFile::Clear()
{
    Data.clear();
    Index.clear();
    FileName.clear();
}

void tHTAFile::LoadFromStream(QIODevice* Source)
{
    if (!Source)
        return;
    Data.clear();
    Index.clear();
    Source->seek(0);
    // Peeking leaves the position at the start, so whichever reader follows sees the first bytes
    // too.
    const QByteArray head = Source->peek(6);
    if (head == QByteArray("\xFF\xFF\xFFZQF", 6)) {
        std::unique_ptr<TZQFFile> zqf;
        try {
            zqf = TZQFFile::CreateFromStream(Source, false);
        } catch (const EQelError&) {
            readError();
        }
        QBuffer entry(&Data);
        entry.open(QIODevice::WriteOnly);
        QString name;
        try {
            zqf->ReadNext(&entry, name);
        } catch (const EQelError&) {
            // Bytes unpacked before the failure must not stay behind as content.
            Data.clear();
            readError();
        }
    } else {
        Data = Source->readAll();
    }
    // Eleven bytes, five letters and six digits, are the smallest archive: "HTA01000000" loads
    // with an empty index.
    if (Data.size() < 5 || !Data.startsWith("HTA01") || Data.size() < 11)
        readError();
    const QByteArray tail = Data.right(6);
    bool ok = false;
    const qint64 n = tail.toLongLong(&ok);
    // The conversion alone would let signs and blanks through, such as "+00012", so each character
    // must be a digit.
    for (char c : tail)
        if (c < '0' || c > '9')
            ok = false;
    // The index lies between the header and the trailer.
    if (!ok || n > Data.size() - 11)
        readError();
    // With 40 bytes of data and the trailer 000012, the index starts at 40 - 6 - 12 = 22.
    const QByteArray index = Data.mid(Data.size() - 6 - n, n);
    for (const QString& line : Cp1250ToWide(index).split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        if (!line.isEmpty())
            Index << line;
}

void tHTAFile::LoadFromFile(const QString& Name)
{
    QFile file(Name);
    if (!file.open(QIODevice::ReadOnly))
        throw EQelError(QStringLiteral("Nie odnaleziono danych %1.").arg(Name));
    // The name is set only after a successful load; LoadFromStream itself leaves FileName alone.
    LoadFromStream(&file);
    FileName = Name;
}

QString tHTAFile::findValue(QString Name, QString* Looked) const
{
    Name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (Looked)
        *Looked = Name;
    const auto lookUp = [this](const QString& Key) {
        // The first matching line wins, and one without "=" is passed over. An empty value cannot
        // be told from a missing name.
        for (const QString& line : Index) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq >= 0 && SameTextPL(line.left(eq), Key))
                return line.mid(eq + 1).left(40);
        }
        return QString();
    };
    QString value = lookUp(Name);
    // The first dot counts, so the second try for "A.B.HTM" is "A_.B.HTM".
    const qsizetype dot = Name.indexOf(QLatin1Char('.'));
    if (value.isEmpty() && dot >= 0)
        value = lookUp(Name.left(dot) + QLatin1Char('_') + Name.mid(dot));
    return value;
}

// True says only that the index names the member; its offset and length are checked when it is
// extracted.
bool tHTAFile::HasMember(const QString& Name) const
{
    return !Name.isEmpty() && !findValue(Name).isEmpty();
}

void tHTAFile::ExtractToStream(QIODevice* Dest, const QString& Name) const
{
    if (!Dest || Name.isEmpty() || (Index.isEmpty() && Data.isEmpty()))
        return;
    QString looked;
    const QString value = findValue(Name, &looked);
    if (value.isEmpty())
        throw EQelError(QStringLiteral("Nie odnaleziono danych %1.").arg(looked));
    // Without a comma both flags stay false and the value is refused below. There the offset is
    // tested before it is subtracted from the size, so no sum of offset and length can overflow.
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    bool okOffset = false, okLength = false;
    const qint64 offset = comma < 0 ? 0 : value.left(comma).trimmed().toLongLong(&okOffset);
    const qint64 length = comma < 0 ? 0 : value.mid(comma + 1).trimmed().toLongLong(&okLength);
    // A member that would lie outside the archive is a damaged index, not bytes to read.
    if (!okOffset || !okLength || offset < 0 || length < 0 || offset > Data.size() || length > Data.size() - offset)
        readError();
    Dest->write(Data.constData() + offset, length);
}

// An empty result may mean an empty name, an object with nothing loaded or a member of no bytes; a
// missing member throws.
QByteArray tHTAFile::Extract(const QString& Name) const
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    ExtractToStream(&buffer, Name);
    return out;
}

void tHTAFile::AddMember(QIODevice* Source, const QString& Name)
{
    if (!Source || Name.isEmpty() || !findValue(Name).isEmpty())
        return;
    Source->seek(0);
    const QByteArray bytes = Source->readAll();
    // The size before the append is the new member's offset: 20 bytes added to 500 are entered as
    // "500,20". Existing offsets stay valid because nothing before them moves.
    Index << QStringLiteral("%1=%2,%3").arg(Name).arg(Data.size()).arg(bytes.size());
    Data += bytes;
}

QByteArray BuildHTAArchive(const std::vector<std::pair<QString, QByteArray>>& Members)
{
    QByteArray out("HTA01");
    QString index;
    for (const auto& [name, bytes] : Members) {
        // Offsets include the header: members of 10 and 4 bytes are entered as "5,10" and "15,4".
        // Duplicate names are not refused, and a look-up then finds the first.
        index += QStringLiteral("%1=%2,%3\r\n").arg(name).arg(out.size()).arg(bytes.size());
        out += bytes;
    }
    const QByteArray indexBytes = WideToCp1250(index);
    // The trailer has six digits, so a longer index could not state its length.
    if (indexBytes.size() > 999999)
        throw EQelError(QStringLiteral("Spis archiwum pomocy jest zbyt duży."));
    out += indexBytes;
    out += QByteArray::number(indexBytes.size()).rightJustified(6, '0');
    return out;
}
