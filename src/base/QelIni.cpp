#include "base/QelIni.h"

#include "base/Cp1250.h"
#include "base/Folders.h"
#include "base/FormUtils.h"
#include "base/Rounding.h"
#include "base/SafeFile.h"
#include "base/Seams.h"
#include "base/TextEncoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <deque>
#include <map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxIniFileSize = qint64(64) << 20;
constexpr qint64 kReadWaitMs = 30000;
constexpr qint64 kWriteWaitMs = 10000;
constexpr int kRetryPauseMs = 100;
constexpr qint64 kChangeCheckMs = 1000;
constexpr size_t kKeptImages = 10;

struct tDaneSekcji {
    QString header; // as read, or "[" + name + "]"; empty for the lines before the first header
    QStringList lines;
    QHash<QString, qsizetype> index; // upper-cased name part -> line
    quint64 order = 0;               // when read or first made (IniFlags::KeepOrder)

    void addLine(const QString& Line)
    {
        const QString name = UpperCasePL(GetIniLineName(Line));
        const auto it = index.constFind(name);
        if (it != index.constEnd()) {
            lines[*it] = Line; // the last value wins, the first position stays
            return;
        }
        index.insert(name, lines.size());
        lines.append(Line);
    }
    qsizetype find(const QString& Ident) const { return index.value(UpperCasePL(Ident), -1); }
    void rebuildIndex()
    {
        index.clear();
        for (qsizetype i = 0; i < lines.size(); ++i)
            index.insert(UpperCasePL(GetIniLineName(lines[i])), i);
    }
};

qint64 modificationTime(const QString& Path)
{
    struct stat st {};
    if (Path.isEmpty() || ::stat(QFile::encodeName(Path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool startsAsHeader(const QString& Line)
{
    qsizetype i = 0;
    while (i < Line.size() && isBlank(Line[i]))
        ++i;
    return i < Line.size() && Line[i] == QLatin1Char('[');
}

// A NUL makes a file that is no text: it would be kept as read from then on (readText).
bool storable(const QString& Text, bool Utf8)
{
    return !Text.contains(QLatin1Char('\r')) && !Text.contains(QLatin1Char('\n')) && !Text.contains(QChar(0))
           && (Utf8 ? Text.isValidUtf16() : IsCp1250Text(Text));
}

// A file's text as the engine reads it, and whether a rewrite would change what the file
// says to its reader: its bytes, read in the encoding chosen, do not come back the same when
// written in it again (UTF-16, UTF-8 with bytes of another code page, bytes no UTF-8 reader
// takes), or they hold a NUL and are no text at all. Such a file is read and never rewritten.
struct tReadText {
    QString text;
    TTextEncoding encoding = TTextEncoding::Cp1250;
    bool kept = false;
    QString found; // what makes it kept, as a message says it
};

// The line (from 1) of the first byte of Bytes that begins no UTF-8 character, 0 when all do.
int firstNonUtf8Line(const QByteArray& Bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.constData());
    const qsizetype n = Bytes.size();
    for (qsizetype i = Bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0; i < n;) {
        const unsigned char c = p[i];
        const int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 && c >= 0xC2 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 && c <= 0xF4 ? 3 : -1;
        bool ok = more >= 0 && i + more < n;
        for (int k = 1; ok && k <= more; ++k)
            ok = (p[i + k] & 0xC0) == 0x80;
        // no overlong form, no surrogate, nothing past U+10FFFF
        if (ok && more == 2)
            ok = !(c == 0xE0 && p[i + 1] < 0xA0) && !(c == 0xED && p[i + 1] >= 0xA0);
        if (ok && more == 3)
            ok = !(c == 0xF0 && p[i + 1] < 0x90) && !(c == 0xF4 && p[i + 1] >= 0x90);
        if (!ok)
            return int(QByteArrayView(Bytes).first(i).count('\n')) + 1;
        i += more + 1;
    }
    return 0;
}

QString atLine(int Line)
{
    return Line > 0 ? QStringLiteral(" (pierwszy w wierszu %1)").arg(Line) : QString();
}

tReadText readText(const QByteArray& Bytes)
{
    tReadText result;
    const bool le = Bytes.startsWith("\xFF\xFE");
    if ((le || Bytes.startsWith("\xFE\xFF")) && Bytes.size() % 2 == 0) {
        // Rewritten in the code page or UTF-8 it would no longer be the file its writer
        // reads. Bytes that only begin like UTF-16 (no "=" nor "[" among the characters they
        // make) are read as any other file.
        QStringDecoder decoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        QString text = decoder(Bytes.mid(2));
        if (!decoder.hasError() && (text.contains(QLatin1Char('=')) || text.contains(QLatin1Char('[')))) {
            result.text = std::move(text);
            result.kept = true;
            result.found = QStringLiteral("jest zapisany w kodowaniu UTF-16");
            return result;
        }
    }
    TDecodedText decoded = DecodeText(Bytes);
    result.encoding = decoded.Encoding;
    if (const qsizetype nul = Bytes.indexOf('\0'); nul >= 0 && decoded.Text.contains(QChar(0)))
        result.found = QStringLiteral("zawiera bajt zerowy (NUL) w wierszu %1")
                           .arg(QByteArrayView(Bytes).first(nul).count('\n') + 1);
    else if (EncodeText(decoded.Text, decoded.Encoding) != Bytes) // every code page 1250 byte comes back
        result.found = QStringLiteral("jest zapisany w kodowaniu UTF-8, ale zawiera bajty, które nie są znakami UTF-8")
                       + atLine(firstNonUtf8Line(Bytes));
    result.kept = !result.found.isEmpty();
    result.text = std::move(decoded.Text);
    return result;
}

QString programFileName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return ProgramShortName();
}

} // namespace

// One file's image, shared by every TIniFile that names the file.
class tListaIni {
public:
    QString key;
    QString fileName; // empty: never written anywhere
    std::map<QString, tDaneSekcji> sections; // by upper-cased name, which is the write-back order
    int flags = 0;
    bool modified = false;
    bool loadFailed = false;
    TTextEncoding encoding = TTextEncoding::Cp1250; // as the file was read
    // Read but never written back: its text is in a form that a rewrite would not give back
    // the same (UTF-16, or bytes that are no text at all), named in keptFound.
    bool keptAsRead = false;
    QString keptFound;
    int readError = 0;     // of a read that failed (loadFailed)
    QString writeFailure;  // the reason the last write failed, as a message says it
    qint64 fileTime = -1;
    qint64 lastCheckMs = 0;
    int refCount = 0;
    bool inCache = false;
    quint64 nextOrder = 0;

    bool utf8() const { return encoding != TTextEncoding::Cp1250 || (flags & IniFlags::Utf8); }

    tDaneSekcji* section(const QString& Name)
    {
        const auto it = sections.find(UpperCasePL(Name));
        return it == sections.end() ? nullptr : &it->second;
    }
    const tDaneSekcji* section(const QString& Name) const
    {
        const auto it = sections.find(UpperCasePL(Name));
        return it == sections.end() ? nullptr : &it->second;
    }

    tDaneSekcji& make(const QString& UpperName)
    {
        tDaneSekcji& sec = sections[UpperName];
        sec.order = nextOrder++;
        return sec;
    }

    void parse(const QStringList& Lines, bool StrictHeaders)
    {
        tDaneSekcji* current = nullptr;
        bool skipping = false;
        for (const QString& line : Lines) {
            if (line.isEmpty())
                continue;
            const bool header = StrictHeaders ? line.startsWith(QLatin1Char('[')) : startsAsHeader(line);
            if (header) {
                const QString name = UpperCasePL(line.size() >= 2 ? line.mid(1, line.size() - 2) : QString());
                // A repeated section is read past: reading sees the first, writing drops it.
                skipping = sections.count(name) != 0;
                if (!skipping) {
                    current = &make(name);
                    current->header = line;
                }
                continue;
            }
            if (skipping)
                continue;
            if (!current)
                current = &make(QString());
            current->addLine(line);
        }
    }

    void readFile()
    {
        sections.clear();
        loadFailed = false;
        encoding = TTextEncoding::Cp1250;
        keptAsRead = false;
        TFileLayer& layer = FileLayer();
        QByteArray bytes;
        qint64 firstFailure = -1;
        for (;;) {
            // found as a save finds it: never through a link the save refuses, so that nothing of
            // a file such a link names is taken, nor kept in the copy of a refused write
            struct stat status {};
            int error = ReadSaveTarget(fileName, bytes, kMaxIniFileSize, status);
            // (judged by the file that was read, whatever lay at the name before)
            if (error == 0 && (flags & IniFlags::OwnFileOnly) && status.st_uid != ::geteuid()) {
                bytes.clear();
                error = EFOREIGNFILE;
            }
            if (error == 0)
                break;
            if (error == ENOENT) {
                loadFailed = firstFailure >= 0; // it vanished while we waited
                fileTime = -1;
                lastCheckMs = layer.MonotonicMs();
                return;
            }
            // Only another program holding the file makes waiting worth while.
            if (!IsTransientFileError(error)) {
                loadFailed = true;
                readError = error;
                fileTime = modificationTime(fileName);
                lastCheckMs = layer.MonotonicMs();
                return;
            }
            const qint64 now = layer.MonotonicMs();
            if (firstFailure < 0)
                firstFailure = now;
            if (now - firstFailure < kReadWaitMs) {
                layer.Sleep(kRetryPauseMs);
                continue;
            }
            // Cancel is the default so that a run without a user never waits for ever.
            const int answer = UserInterface().MessageBox(
                QStringLiteral("Zbiór ") + fileName + QStringLiteral(" jest chwilowo zablokowany.\nNależy czekać ..."),
                programFileName(), MB::OKCANCEL | MB::ICONQUESTION | MB::DEFBUTTON2);
            if (answer != ID::OK)
                throw EAbort();
        }
        fileTime = modificationTime(fileName);
        lastCheckMs = layer.MonotonicMs();
        parse(SplitTextLines(decode(bytes)), false);
    }

    QString decode(const QByteArray& Bytes)
    {
        tReadText read = readText(Bytes);
        encoding = read.encoding;
        keptAsRead = read.kept;
        keptFound = read.found;
        return std::move(read.text);
    }

    // The file's text in the encoding it was read in (a new file: code page 1250, or UTF-8
    // behind the mark with IniFlags::Utf8). A text that those bytes would not give back when
    // read again (code page 1250 bytes that form UTF-8 with Polish letters, UTF-8 without the
    // mark that reads as code page 1250) is written in UTF-8 behind the mark instead.
    QByteArray encoded(const QString& out) const
    {
        if (!(flags & IniFlags::Utf8) && encoding != TTextEncoding::Utf8Marked) {
            QByteArray plain = EncodeText(out, encoding);
            if (DecodeText(plain).Text == out)
                return plain;
        }
        return EncodeText(out, TTextEncoding::Utf8Marked);
    }

    QString text() const
    {
        std::vector<std::pair<const QString*, const tDaneSekcji*>> ordered;
        ordered.reserve(sections.size());
        for (const auto& [name, sec] : sections)
            ordered.emplace_back(&name, &sec);
        if (flags & IniFlags::KeepOrder)
            std::sort(ordered.begin(), ordered.end(),
                      [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
        QString out;
        for (const auto& [namePtr, secPtr] : ordered) {
            const QString& name = *namePtr;
            const tDaneSekcji& sec = *secPtr;
            if (!name.isEmpty())
                out += sec.header;
            out += QLatin1String("\r\n");
            for (const QString& line : sec.lines) {
                out += line;
                out += QLatin1String("\r\n");
            }
            out += QLatin1String("\r\n");
        }
        return out;
    }

    bool write(bool AllowTempCopy)
    {
        writeFailure.clear();
        if (fileName.isEmpty())
            return true;
        if (sections.empty() && !QFileInfo::exists(fileName)) {
            modified = false;
            return true;
        }
        TFileLayer& layer = FileLayer();
        const QString out = text();
        const QByteArray bytes = encoded(out);
        // An image of a file that could not be read, or not read as text that comes back the
        // same, must never replace that file; nor is a file written that would be read back
        // as other text or kept as read from then on.
        const tReadText back = readText(bytes);
        const bool refused = loadFailed || keptAsRead || back.kept || back.text != out;
        int error = refused ? (loadFailed || keptAsRead ? EIO : EILSEQ) : 0;
        // A file that already holds these bytes is left alone: a run that changed no setting
        // neither touches it nor waits for the disk (the machine-wide file, as root).
        // (but a file of the owner's alone that others may read is written again, to close it)
        QByteArray present;
        struct stat status {};
        if (!refused && layer.ReadAll(fileName, present, kMaxIniFileSize, true, &status) == 0 && present == bytes
            && (!(flags & IniFlags::OwnerOnly) || (status.st_mode & 077) == 0)) {
            fileTime = modificationTime(fileName);
            lastCheckMs = layer.MonotonicMs();
            modified = false;
            return true;
        }
        qint64 firstFailure = -1;
        while (!refused) {
            error = SafeWriteFile(fileName, bytes, (flags & IniFlags::OwnerOnly) ? 0600 : -1);
            if (error == 0 || !IsTransientFileError(error))
                break;
            const qint64 now = layer.MonotonicMs();
            if (firstFailure < 0)
                firstFailure = now;
            if (now - firstFailure >= kWriteWaitMs)
                break;
            layer.Sleep(kRetryPauseMs);
        }
        lastCheckMs = layer.MonotonicMs();
        if (error == 0)
            fileTime = modificationTime(fileName);
        modified = false;
        if (error != 0)
            writeFailure = loadFailed && readError == EFOREIGNFILE ? SaveErrorText(readError)
                           : loadFailed  ? QStringLiteral("nie udało się go odczytać: ") + ReadErrorText(readError)
                           : keptAsRead  ? keptFound + QStringLiteral(", a takiego pliku program nie zapisuje")
                           : refused     ? QStringLiteral("zapisany tekst nie odczytałby się z pliku taki sam")
                                         : SaveErrorText(error);
        if (error != 0 && AllowTempCopy)
            saveTempCopy(bytes);
        return error == 0;
    }

    void saveTempCopy(const QByteArray& Bytes) const
    {
        QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/friXXXXXX"));
        temp.setAutoRemove(false);
        const bool saved = temp.open() && temp.write(Bytes) == Bytes.size() && temp.flush();
        const QString tempName = temp.fileName();
        temp.close();
        TUserInterface& ui = UserInterface();
        ui.MessageBox(QStringLiteral("Program nie może zapisać pliku: ") + fileName + QStringLiteral(" ! (%1)\n").arg(writeFailure)
                          + QStringLiteral("Plik zostanie zapisany po inną nazwą w katalogu tymczasowym. "),
                      programFileName(), MB::OK | MB::ICONERROR);
        if (!saved)
            return;
        ui.MessageBox(QStringLiteral("Nowa nazwa pliku: ") + tempName + QStringLiteral(" .\n")
                          + QStringLiteral("Właściwa nazwa pliku: ") + fileName + QStringLiteral(" .\n")
                          + QStringLiteral("Po usunięciu przyczyny blokady pliku należy zapamiętany plik "
                                           "skopiować pod właściwą nazwą."),
                      QStringLiteral("Proszę zanotować: "), MB::OK | MB::ICONERROR);
    }

    // A released image taken again: re-read when the file changed meanwhile. Only an
    // explicit write marks an image changed, so a file that was only read is never
    // written back.
    void checkForChange()
    {
        if (modified || fileName.isEmpty())
            return;
        TFileLayer& layer = FileLayer();
        const qint64 now = layer.MonotonicMs();
        if (now - lastCheckMs < kChangeCheckMs)
            return;
        lastCheckMs = now;
        if (loadFailed || modificationTime(fileName) != fileTime)
            readFile();
    }
};

namespace {

struct tPlikiIni {
    std::map<QString, std::shared_ptr<tListaIni>> images;
    std::deque<std::shared_ptr<tListaIni>> kept;
};

tPlikiIni& cache()
{
    static tPlikiIni c;
    return c;
}

// The cache key and the file an image reads. File names keep their letter case: on this
// system "a.ini" and "A.INI" are two files.
void resolveName(const QString& FileName, QString& Key, QString& Path)
{
    if (FileName.isEmpty()) {
        Key.clear();
        Path.clear();
        return;
    }
    const QString upper = UpperCasePL(FileName);
    const bool win = upper.contains(QLatin1String("WIN.INI"));
    if (win || upper.contains(QLatin1String("SYSTEM.INI"))) {
        // The old system files: a copy beside the program serves, else nothing does.
        const QString local = GetProgramDir() + (win ? QStringLiteral("WIN.INI") : QStringLiteral("SYSTEM.INI"));
        const QString found = GetLongFileName(local);
        if (found.isEmpty()) {
            Key = QStringLiteral("\x01system:") + upper;
            Path.clear();
            return;
        }
        Path = GetProgramDir() + found;
    } else {
        Path = QDir::cleanPath(QFileInfo(FileName).absoluteFilePath());
    }
    Key = Path;
}

std::shared_ptr<tListaIni> openImage(const QString& FileName, int Flags)
{
    QString key, path;
    resolveName(FileName, key, path);
    tPlikiIni& c = cache();
    const auto it = c.images.find(key);
    if (it != c.images.end()) {
        std::shared_ptr<tListaIni> image = it->second;
        image->flags = Flags;
        if (image->refCount == 0) {
            std::erase(c.kept, image);
            ++image->refCount; // held while the check may ask the user
            try {
                image->checkForChange();
            } catch (...) {
                --image->refCount;
                c.kept.push_back(image);
                throw;
            }
        } else {
            ++image->refCount;
        }
        return image;
    }
    auto image = std::make_shared<tListaIni>();
    image->key = key;
    image->fileName = path;
    image->flags = Flags;
    if (!path.isEmpty())
        image->readFile();
    image->refCount = 1;
    image->inCache = true;
    c.images.emplace(key, image);
    return image;
}

void releaseImage(const std::shared_ptr<tListaIni>& Image)
{
    if (!Image || !Image->inCache)
        return;
    if (Image->refCount >= 2) {
        --Image->refCount;
        return;
    }
    if (Image->modified && !(Image->flags & IniFlags::NoWriteBack))
        Image->write(true);
    Image->refCount = 0;
    tPlikiIni& c = cache();
    c.kept.push_back(Image);
    if (c.kept.size() > kKeptImages) {
        const std::shared_ptr<tListaIni> oldest = c.kept.front();
        c.kept.pop_front();
        oldest->inCache = false;
        c.images.erase(oldest->key);
    }
}

} // namespace

TIniFile::TIniFile(const QString& FileName) : TIniFile(FileName, 0) {}

TIniFile::TIniFile(const QString& FileName, int Flags)
    : m_fileName(FileName), m_image(openImage(FileName, (Flags & ~IniFlags::FromLines) | IniFlags::Standard))
{
}

std::unique_ptr<TIniFile> TIniFile::CreateFromLines(const QStringList& Lines, int Flags)
{
    std::unique_ptr<TIniFile> ini(new TIniFile());
    // An image of its own, outside the cache: two texts held at once must not share one.
    ini->m_image = std::make_shared<tListaIni>();
    ini->m_image->flags = Flags | IniFlags::FromLines | IniFlags::Standard;
    ini->m_image->refCount = 1;
    ini->m_image->parse(Lines, true);
    return ini;
}

TIniFile::~TIniFile()
{
    releaseImage(m_image);
}

bool TIniFile::UpdateFile()
{
    return m_image->write(true);
}

bool TIniFile::TryUpdateFile()
{
    return m_image->write(false);
}

bool TIniFile::Modified() const
{
    return m_image->modified;
}

bool TIniFile::LoadFailed() const
{
    return m_image->loadFailed;
}

bool TIniFile::IsUtf8() const
{
    return m_image->utf8();
}

bool TIniFile::KeptAsRead() const
{
    return m_image->keptAsRead;
}

QString TIniFile::KeptAsReadReason() const
{
    return m_image->keptAsRead ? m_image->keptFound : QString();
}

QString TIniFile::WriteFailure() const
{
    return m_image->writeFailure;
}

QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const
{
    if (Ident.isEmpty())
        return Default;
    const tDaneSekcji* sec = m_image->section(Section);
    const qsizetype i = sec ? sec->find(Ident) : -1;
    return i < 0 ? Default : GetIniLineValue(sec->lines[i]);
}

bool TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    const bool utf8 = m_image->utf8();
    if (Ident.isEmpty() || Ident.contains(QLatin1Char('=')) || startsAsHeader(Ident) || !storable(Section, utf8)
        || !storable(Ident, utf8) || !storable(Value, utf8))
        return false;
    tDaneSekcji* sec = m_image->section(Section);
    if (!sec) {
        sec = &m_image->make(UpperCasePL(Section));
        sec->header = QLatin1Char('[') + Section + QLatin1Char(']');
    }
    const QString line = Ident + QLatin1Char('=') + Value;
    const qsizetype i = sec->find(Ident);
    if (i >= 0) {
        if (sec->lines[i] == line)
            return true;
        sec->lines[i] = line;
    } else {
        sec->addLine(line);
    }
    m_image->modified = true;
    return true;
}

int TIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const
{
    const QString text = ReadString(Section, Ident, QString());
    qint64 value = 0;
    if (text.isEmpty() || ValInteger(text, value) != 0)
        return Default;
    if (value >= INT32_MIN && value <= INT32_MAX)
        return static_cast<int>(value);
    // Hexadecimal texts up to eight digits stand for the 32-bit pattern, as they always did.
    const QString bare = text.trimmed().toUpper();
    const bool hex = bare.startsWith(QLatin1Char('$')) || bare.startsWith(QLatin1Char('X'))
                     || bare.startsWith(QLatin1String("0X"));
    if (hex && value > 0 && value <= 0xFFFFFFFFLL)
        return static_cast<int>(static_cast<quint32>(value));
    return Default;
}

bool TIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value)
{
    return WriteString(Section, Ident, QString::number(Value));
}

double TIniFile::ReadFloat(const QString& Section, const QString& Ident, double Default) const
{
    if (Ident.isEmpty())
        return Default;
    const tDaneSekcji* sec = m_image->section(Section);
    const qsizetype i = sec ? sec->find(Ident) : -1;
    if (i < 0)
        return Default;
    QString text = GetIniLineValue(sec->lines[i]).left(40);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0xA0));
    // Plain decimal notation only, the same whatever the system's settings.
    qsizetype p = 0;
    const auto digits = [&] {
        const qsizetype s = p;
        while (p < text.size() && text[p].isDigit() && text[p].unicode() < 128)
            ++p;
        return p - s;
    };
    if (p < text.size() && (text[p] == QLatin1Char('+') || text[p] == QLatin1Char('-')))
        ++p;
    qsizetype mantissa = digits();
    if (p < text.size() && text[p] == QLatin1Char('.')) {
        ++p;
        mantissa += digits();
    }
    if (mantissa == 0)
        return Default;
    if (p < text.size() && (text[p] == QLatin1Char('e') || text[p] == QLatin1Char('E'))) {
        ++p;
        if (p < text.size() && (text[p] == QLatin1Char('+') || text[p] == QLatin1Char('-')))
            ++p;
        if (digits() == 0)
            return Default;
    }
    if (p != text.size())
        return Default;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : Default;
}

void TIniFile::ReadSection(const QString& Section, QStringList& Strings) const
{
    if (const tDaneSekcji* sec = m_image->section(Section))
        for (const QString& line : sec->lines) {
            const QString name = GetIniLineName(line);
            if (!name.isEmpty())
                Strings.append(name);
        }
}

void TIniFile::ReadSectionValues(const QString& Section, QStringList& Strings) const
{
    if (const tDaneSekcji* sec = m_image->section(Section))
        for (const QString& line : sec->lines)
            if (!line.isEmpty())
                Strings.append(line);
}

bool TIniFile::WriteSectionValues(const QString& Section, const QStringList& Strings)
{
    bool ok = true;
    for (const QString& line : Strings)
        ok = WriteString(Section, GetIniLineName(line), GetIniLineValue(line)) && ok;
    return ok;
}

bool TIniFile::SectionExists(const QString& Section) const
{
    return m_image->section(Section) != nullptr;
}

void TIniFile::ReadSections(QStringList& Strings) const
{
    for (const auto& [name, sec] : m_image->sections)
        Strings.append(name.isEmpty() ? QString() : sec.header.mid(1, sec.header.size() - 2));
}

void TIniFile::EraseSection(const QString& Section)
{
    if (m_image->sections.erase(UpperCasePL(Section)) != 0)
        m_image->modified = true;
}

void TIniFile::DeleteKey(const QString& Section, const QString& Ident)
{
    tDaneSekcji* sec = m_image->section(Section);
    const qsizetype i = sec && !Ident.isEmpty() ? sec->find(Ident) : -1;
    if (i < 0)
        return;
    sec->lines.removeAt(i);
    sec->rebuildIndex();
    m_image->modified = true;
}

QString GetIniLineName(const QString& Line)
{
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    return eq < 0 ? Line : Line.left(eq);
}

QString GetIniLineValue(const QString& Line)
{
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : Line.mid(eq + 1);
}

QStringList SplitTextLines(const QString& Text)
{
    QStringList lines;
    qsizetype pos = 0;
    QStringView line;
    while (NextTextLine(Text, pos, line))
        lines.append(line.toString());
    return lines;
}

namespace {

// The first CR or LF of P[I..N), or N. Eight characters at a time where the processor
// can: a definition is cut into tens of thousands of short lines at every start.
qsizetype lineBreakAt(const char16_t* P, qsizetype I, qsizetype N)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    for (; I + 8 <= N; I += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + I));
        const unsigned found =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chars, cr), _mm_cmpeq_epi16(chars, lf))));
        if (found)
            return I + std::countr_zero(found) / 2;
    }
#endif
    while (I < N && P[I] != u'\r' && P[I] != u'\n')
        ++I;
    return I;
}

} // namespace

bool NextTextLine(QStringView Text, qsizetype& Pos, QStringView& Line)
{
    const qsizetype n = Text.size();
    if (Pos >= n)
        return false;
    const char16_t* p = Text.utf16();
    const qsizetype i = lineBreakAt(p, Pos, n);
    Line = Text.sliced(Pos, i - Pos);
    const bool crLf = i < n && p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n';
    Pos = i + (crLf ? 2 : 1);
    return true;
}

void FreeIniCache()
{
    tPlikiIni& c = cache();
    for (auto& [key, image] : c.images) {
        if (image->refCount > 0 && image->modified && !(image->flags & IniFlags::NoWriteBack))
            image->write(true);
        image->inCache = false;
    }
    c.images.clear();
    c.kept.clear();
}
