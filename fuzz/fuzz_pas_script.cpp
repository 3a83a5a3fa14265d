// The script interpreter of the e-declaration definitions: arbitrary text as the library and
// the main script (split at the first NUL byte, UTF-8), compiled and run as Main with a small
// step budget and the built-ins registered. Every outcome must be a value or error lines.

#include "base/Seams.h"
#include "efiling/core/PasInterpreter.h"
#include "efiling/core/ScriptBuiltins.h"

#include <cstdint>
#include <cstdlib>

namespace {

class SilentUserInterface : public TUserInterface {
public:
    int MessageBox(const QString&, const QString&, int) override { return ID::OK; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = [] {
        InstallUserInterface(std::make_unique<SilentUserInterface>());
        return true;
    }();
    (void)installed;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = bytes.indexOf('\0');
    const QString lib = split < 0 ? QString() : QString::fromUtf8(bytes.left(split));
    const QString main = QString::fromUtf8(split < 0 ? bytes : bytes.mid(split + 1));

    TQelPasInterpreter interpreter;
    RegisterBuiltInFunctions(interpreter);
    interpreter.SetStepBudget(20000);
    interpreter.SetMaxTextLength(100000);
    interpreter.SetPasLIB(lib.split(QLatin1Char('\n')));
    interpreter.SetPas(main.split(QLatin1Char('\n')));
    TScriptVariant result;
    interpreter.RunFunction(QStringLiteral("Main"), result);
    for (const QString& line : interpreter.Errors)
        if (line.isEmpty())
            abort();  // every error says something
    (void)ScriptValueToText(result);
    return 0;
}
