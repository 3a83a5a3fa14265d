// The window part's PDF outlines: the module with the PDF library, loaded beside this file at
// the first call (see app/PdfModule.h).

#include "app/PdfModule.h"
#include "base/QelError.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace {

struct TPdfModule {
    TPdfOutlinesEntry AddOutlines = nullptr;
    TPdfReadOutlineEntry ReadOutline = nullptr;
    QString Path, Error;
};

// Found by the location of the file that holds this code only: neither the working folder nor
// the environment chooses the code loaded. Loaded once, never closed.
const TPdfModule& pdfModule()
{
    static const TPdfModule module = [] {
        TPdfModule m;
        Dl_info self{};
        if (dladdr(reinterpret_cast<void*>(&pdfModule), &self) == 0 || !self.dli_fname) {
            m.Error = QStringLiteral("nie wiadomo, gdzie leży program");
            return m;
        }
        m.Path = QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath() + QLatin1Char('/')
                 + QLatin1String(PdfModuleFileName);
        void* handle = dlopen(QFile::encodeName(m.Path).constData(), RTLD_LAZY | RTLD_LOCAL);
        if (handle) {
            m.AddOutlines = reinterpret_cast<TPdfOutlinesEntry>(dlsym(handle, PdfOutlinesEntryName));
            m.ReadOutline = reinterpret_cast<TPdfReadOutlineEntry>(dlsym(handle, PdfReadOutlineEntryName));
        }
        if (!m.AddOutlines || !m.ReadOutline) {
            const char* reason = dlerror();
            m.Error = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("brak punktu wejścia");
            m.AddOutlines = nullptr;
            m.ReadOutline = nullptr;
        }
        return m;
    }();
    return module;
}

} // namespace

QByteArray AddPdfOutlinesAndInfo(const QByteArray& Pdf, const std::vector<TPdfOutlineEntry>& Outline,
                                 const TPdfDocumentInfo& Info)
{
    const TPdfModule& module = pdfModule();
    if (!module.AddOutlines)
        throw EQelError(QStringLiteral("Nie można utworzyć pliku PDF: nie można załadować części programu z pliku %1:\n%2\n"
                                       "Program jest zainstalowany niekompletnie: zainstaluj go ponownie.")
                            .arg(module.Path, module.Error));
    QByteArray result;
    module.AddOutlines(&Pdf, &Outline, &Info, &result);
    return result;
}

QStringList ReadPdfOutline(const QByteArray& Pdf)
{
    QStringList result;
    if (const TPdfModule& module = pdfModule(); module.ReadOutline)
        module.ReadOutline(&Pdf, &result);
    return result;
}
