/*
 * Opens a shared library lying in the same folder as the binary that holds this code, and looks up
 * its entries by name. Failures raise nothing: their reason stays in Error, from which
 * ModuleMissingMessage builds the user's text.
 */
#include "app/ModuleBeside.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

void* TModuleBeside::Entry(const char* Name)
{
    // Error keeps the reason of the failed load; dlsym on a null handle could search the whole
    // program instead.
    if (!Handle)
        return nullptr;
    void* entry = dlsym(Handle, Name);
    if (!entry) {
        const char* reason = dlerror();
        Error = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("brak punktu wejścia %1").arg(QLatin1String(Name));
    }
    return entry;
}

TModuleBeside LoadModuleBeside(const char* FileName)
{
    TModuleBeside m;
    Dl_info self{};
    // The function's own address tells dladdr which loaded file contains it, program or library.
    if (dladdr(reinterpret_cast<void*>(&LoadModuleBeside), &self) == 0 || !self.dli_fname) {
        m.Error = QStringLiteral("nie wiadomo, gdzie leży program");
        return m;
    }
    m.Path = QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath() + QLatin1Char('/') + QLatin1String(FileName);
    m.Handle = dlopen(QFile::encodeName(m.Path).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!m.Handle) {
        const char* reason = dlerror();
        m.Error = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("nie można go otworzyć");
    }
    return m;
}

QString ModuleMissingMessage(const QString& What, const TModuleBeside& Module)
{
    return QStringLiteral("%1: nie można załadować części programu z pliku %2:\n%3\n"
                          "Program jest zainstalowany niekompletnie: zainstaluj go ponownie.")
        .arg(What, Module.Path, Module.Error);
}
