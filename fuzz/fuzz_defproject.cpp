// The definition-project reader on any file: a damaged container ends in EQelError, a
// damaged block header in load messages, never in a crash or a hang.

#include "base/QelError.h"
#include "formmodel/definitions/DefinitionProject.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("FUZZ_1.KVDDef"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            abort();
    }
    try {
        const TDefinitionProject p = ReadDefinitionProject(path);
        if (!p.Found || p.Result >= int(p.Definitions.size()))
            abort();
        for (const TDefinitionText& d : p.Definitions)
            for (const TDefinitionMessage& m : d.Messages)
                if (m.Kind < TMessageKind::Error || m.Kind > TMessageKind::Severe || m.Text.isEmpty())
                    abort();
    } catch (const EQelError&) {
    }
    return 0;
}
