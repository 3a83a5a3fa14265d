// Declaration files and set data texts as the document frame reads them: a container's
// entries (or a text's blocks) with their headers, the project each names, and the data
// text read into a PIT-37 document; then the same bytes as a file through the reader of the
// declaration XML tool's sets. Damage must end in EQelError (or the set reader's Polish
// reason), never in a crash or a hang.

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/ZQF.h"
#include "efiling/sending/DeclarationSet.h"
#include "formmodel/definitions/FormLoader.h"
#include "formmodel/document/FormulData.h"
#include "sets/BatchText.h"
#include "sets/DeclarationFile.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

TFormulData& document()
{
    static std::unique_ptr<TFormulData> doc = LoadFormFromProject(QStringLiteral("PIT37_18"));
    return *doc;
}

// One block as the frame reads it; the number of lines the data text took.
int readBlock(const QStringList& Lines)
{
    const TDeclarationBlockInfo info = ReadDeclarationBlockInfo(Lines);
    DeclarationBlockDocumentId(Lines);
    if (!FindDeclarationProjectFile(info.ProjectFileName, {QStringLiteral("/nonexistent-tavo-folder")}).isEmpty())
        abort();
    const int read = document().LoadDataFromStrings(&Lines, {.KeepSettings = true});
    if (read < 0 || read > Lines.size())
        abort();
    return read;
}

// The set reader of the declaration XML tool on the bytes as a file: read or refused with
// a reason, and each damaged entry named.
void readSet(const QByteArray& Bytes)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/set");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        f.write(Bytes);
    }
    TDeclarationSet set;
    const bool read = set.LoadFile(path);
    if ((read && set.Documents().empty()) || (!read && set.Error.isEmpty()))
        abort();
    for (const QString& damage : std::as_const(set.Damaged))
        if (damage.isEmpty())
            abort();
}

void readFrame(QByteArray& bytes);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    readFrame(bytes);
    readSet(bytes);
    return 0;
}

namespace {

void readFrame(QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFF\xFFZQF")) {
        try {
            QBuffer source(&bytes);
            source.open(QIODevice::ReadOnly);
            auto zqf = TZQFFile::CreateFromStream(&source, false);
            // As the frame opens a file: a damaged entry is passed over to the next one.
            for (int i = 0; i < zqf->EntryCount && i < 50 && !zqf->Eof(); ++i) {
                QStringList lines;
                QString entry;
                const qint64 start = zqf->GetPosition();
                try {
                    zqf->ReadNextStrings(lines, entry);
                } catch (const EQelError&) {
                    if (!zqf->SkipToNextEntry(start + 1))
                        break;
                    if (zqf->GetPosition() <= start)
                        abort();
                    continue;
                }
                readBlock(lines);
                if (!lines.isEmpty() && lines.constFirst() == QLatin1String("[D3I]"))
                    break;
            }
        } catch (const EQelError&) {
        }
        return;
    }
    // As the batch road reads a data text: its encoding guessed, its blocks named.
    const TBatchText text = DecodeBatchText(bytes, QStringLiteral("f"));
    if (!text.Error.isEmpty() && !text.Lines.isEmpty())
        abort();
    QStringList lines = text.Lines;
    BatchBlockSymbols(lines);
    // what the road tells of a set: cut blocks, entries as typed
    const QString cut = BatchTextCut(lines, QStringLiteral("f"));
    const QList<TBatchBlock> blocks = BatchBlocks(lines);
    if (cut.isEmpty() && std::any_of(blocks.cbegin(), blocks.cend(), [](const TBatchBlock& B) { return !B.Ended; }))
        abort();
    // an item that names no option gives the form that reads whole, which reads as one value
    for (const TBatchBlock& block : blocks)
        for (const TBatchEntry& entry : block.Entries)
            if (entry.UnknownOption.isEmpty() != entry.QuotedForm.isEmpty()
                || (!entry.QuotedForm.isEmpty()
                    && BatchBlocks({QStringLiteral("[FormulData]"), entry.QuotedForm}).value(0).Entries.value(0).UnknownOption
                           != QString()))
                abort();
    TBatchCheck check(text.Lines, QStringLiteral("f"));
    while (true) {
        while (!lines.isEmpty() && lines.constFirst().trimmed().isEmpty())
            lines.removeFirst();
        if (lines.isEmpty())
            break;
        const int read = readBlock(lines);
        if (read == 0)
            break;
        lines.erase(lines.begin(), lines.begin() + read);
        UnreadableFields(&document());
        // the check of a user's text over the block read, and its typed entries written back
        check.Read({&document()});
        QStringList written;
        document().SaveDataToStrings(&written, {.AllFields = true, .SysValues = true, .WithParams = true});
        check.RestoreTyped(written);
        check.Findings();
    }
}

} // namespace
