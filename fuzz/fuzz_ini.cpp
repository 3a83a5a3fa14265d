// The INI engine on any file: reading never crashes, a file that was only read is never
// rewritten, and what is written reads back after the file is read again.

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

    {
        TIniFile ini(file);
        if (ini.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("zażółć")) && !ini.UpdateFile())
            abort();
    }
    FreeIniCache();
    {
        TIniFile ini(file);
        if (ini.ReadString(QStringLiteral("fuzz"), QStringLiteral("key"), QString()) != QStringLiteral("zażółć"))
            abort();
    }
    FreeIniCache();

    QStringList lines = SplitTextLines(QString::fromLatin1(bytes));
    auto memory = TIniFile::CreateFromLines(lines, 0);
    memory->ReadSectionValues(QString(), lines);
    return 0;
}
