// The readers of the edition packages ("KRS.htm", "INFOEx.htm", "dodajOPP.txt", the
// information package file) and the argument parser of the start panel's HTML commands.
// The first byte chooses the reader.

#include "base/Cp1250.h"
#include "tables/DeclarationPackages.h"
#include "formmodel/rules/TaxYearRules.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(Data) + 1, static_cast<qsizetype>(Size - 1));
    const QString text = Cp1250ToWide(bytes);
    switch (Data[0] % 5) {
    case 0: ReadKrsLines(text.split(QLatin1Char('\n'))); break;
    case 1: ReadInfoExBytes(bytes); break;
    case 2: ReadAddedOppBytes(bytes); break;
    case 3: {
        (void)ParseHtmlCommandArgs(text);
        // the data text never gains a line of its own from an argument
        const QStringList lines = BpwDataText(QStringLiteral("cmd=BPW ") + text);
        for (const QString& line : lines)
            for (QChar c : line)
                if (c.unicode() < 32)
                    abort();
        break;
    }
    default: {
        const QString path = QDir::tempPath() + QStringLiteral("/fuzz_declaration_packages_html.zqf");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(bytes);
            f.close();
            (void)ReadEditionPackages(path);
        }
        break;
    }
    }
    OppPackage() = TOppPackage();
    return 0;
}
