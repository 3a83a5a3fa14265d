// The INI engine on any file: reading never crashes, a file that was only read is never
// rewritten, and what is written reads back, all of it, after the file is read again.

#include "base/QelIni.h"
#include "base/SafeFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// Durability is no concern here; syncing every write would slow the run down a hundredfold.
struct NoSyncLayer : TFileLayer {
    int Sync(int) override { return 0; }
};

QByteArray readAll(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every section's name and lines, in the image's order; a section without lines holds no
// data (the lines before the first header, when there are none, are no section on disk).
QStringList image(const TIniFile& Ini)
{
    QStringList out, sections;
    Ini.ReadSections(sections);
    for (const QString& section : sections) {
        QStringList lines;
        Ini.ReadSectionValues(section, lines);
        if (!lines.isEmpty())
            out << QLatin1Char('[') + section + QLatin1Char(']') << lines;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const bool layerSet = (InstallFileLayer(std::make_unique<NoSyncLayer>()), true);
    (void)layerSet;
    const QString file = dir.path() + QStringLiteral("/fuzz.ini");
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            abort();
    }
    {
        TIniFile ini(file);
        QStringList sections;
        ini.ReadSections(sections);
        for (const QString& section : sections) {
            QStringList names, lines;
            ini.ReadSection(section, names);
            ini.ReadSectionValues(section, lines);
            for (const QString& name : names) {
                ini.ReadString(section, name, QString());
                ini.ReadInteger(section, name, 0);
                ini.ReadFloat(section, name, 0);
            }
        }
        if (ini.Modified())
            abort();
    }
    FreeIniCache();
    if (readAll(file) != bytes)
        abort();

    // A rewrite gives back every section and line as the image held them, whatever the file's
    // encoding (code page 1250, UTF-8 with or without the mark); a file kept as it was read
    // (UTF-16) is never rewritten.
    QStringList held;
    bool kept = false;
    {
        TIniFile ini(file, IniFlags::NoWriteBack);
        if (!ini.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("zażółć")))
            abort();
        held = image(ini);
        kept = ini.KeptAsRead();
        // a file kept as read is named for what it holds, and a write that failed says why
        if (kept == ini.KeptAsReadReason().isEmpty())
            abort();
        const bool written = ini.TryUpdateFile();
        if (written == kept || written != ini.WriteFailure().isEmpty())
            abort();
    }
    FreeIniCache();
    if (kept) {
        if (readAll(file) != bytes)
            abort();
    } else {
        TIniFile ini(file);
        if (image(ini) != held || ini.ReadString(QStringLiteral("fuzz"), QStringLiteral("key"), QString()) != QStringLiteral("zażółć"))
            abort();
    }
    FreeIniCache();

    QStringList lines = SplitTextLines(QString::fromLatin1(bytes));
    auto memory = TIniFile::CreateFromLines(lines, 0);
    memory->ReadSectionValues(QString(), lines);
    return 0;
}
