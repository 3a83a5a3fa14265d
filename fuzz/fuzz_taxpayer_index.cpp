// The taxpayer index meets two kinds of outside input: declaration files of the documents
// folder (read into the index after a save and by the rebuild) and the index file itself
// (read by the saved-files chooser). Neither may crash, and nothing may be written outside
// the folder being indexed.

#include "base/QelIni.h"
#include "declarations/TaxpayerIndex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void writeFile(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/fuzz-index-XXXXXX"));
    const QString folder = root.path() + QStringLiteral("/docs/");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("sub"));
    FreeIniCache(); // every round reads its own bytes

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString key = IndexKeyOfYear(2012);

    // As a declaration file saved into a subfolder.
    const QString file = folder + QStringLiteral("sub/a=b.TAVO2012NG");
    writeFile(file, bytes);
    UpdateIndexForFile(folder, file, key);
    for (const QString& line : ReadIndexTaxpayers(folder, key).Lines)
        for (const QString& entry : ReadIndexFiles(folder, key, line.section(QLatin1Char('='), 0, 0)))
            if (IndexShownText(entry.section(QLatin1Char('='), 0, 0)) != QStringLiteral("sub/a=b.TAVO2012NG"))
                abort();
    RemoveFileFromIndex(folder, file, 2012);
    FreeIniCache();

    // As the index the chooser loads, then changed by a save.
    writeFile(IndexFileName(folder, key), bytes);
    const TIndexTaxpayers taxpayers = ReadIndexTaxpayers(folder, key);
    for (const QString& line : taxpayers.Lines) {
        IndexLineMatches(line, QStringLiteral("A"));
        IndexLineDisplay(line);
        for (const QString& entry : ReadIndexFiles(folder, key, line.section(QLatin1Char('='), 0, 0)))
            IndexLineDisplay(entry);
    }
    writeFile(file, QByteArray());
    UpdateIndexForFile(folder, file, key);
    FreeIniCache();

    // Nothing but the index and the saved file may exist.
    const QStringList left = QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (left != QStringList{QStringLiteral("docs")})
        abort();
    return 0;
}
