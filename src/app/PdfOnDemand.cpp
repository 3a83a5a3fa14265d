// The window part's PDF outlines: the module with the PDF library, loaded beside this file at
// the first call (see app/PdfModule.h).

#include "app/ModuleBeside.h"
#include "app/PdfModule.h"
#include "base/QelError.h"

namespace {

struct TPdfModule {
    TPdfOutlinesEntry AddOutlines = nullptr;
    TPdfReadOutlineEntry ReadOutline = nullptr;
    QString Message;  // why it is missing
};

// Loads the module at the first call and keeps the outcome, good or bad, for the rest of the run.
const TPdfModule& pdfModule()
{
    static const TPdfModule module = [] {
        TPdfModule m;
        TModuleBeside beside = LoadModuleBeside(PdfModuleFileName);
        m.AddOutlines = reinterpret_cast<TPdfOutlinesEntry>(beside.Entry(PdfOutlinesEntryName));
        m.ReadOutline = reinterpret_cast<TPdfReadOutlineEntry>(beside.Entry(PdfReadOutlineEntryName));
        // Both entries or neither: clearing the two pointers lets each caller test just the one it
        // uses, and Message is set whenever they are null.
        if (!m.AddOutlines || !m.ReadOutline) {
            m.Message = ModuleMissingMessage(QStringLiteral("Nie można utworzyć pliku PDF"), beside);
            m.AddOutlines = nullptr;
            m.ReadOutline = nullptr;
        }
        return m;
    }();
    return module;
}

} // namespace

// Raises EQelError with the stored message when the module is missing, so no PDF without its
// outlines is returned as if complete.
QByteArray AddPdfOutlinesAndInfo(const QByteArray& Pdf, const std::vector<TPdfOutlineEntry>& Outline,
                                 const TPdfDocumentInfo& Info)
{
    const TPdfModule& module = pdfModule();
    if (!module.AddOutlines)
        throw EQelError(module.Message);
    QByteArray result;
    module.AddOutlines(&Pdf, &Outline, &Info, &result);
    return result;
}

// Unlike AddPdfOutlinesAndInfo, this raises nothing for a missing module: the list is simply
// empty.
QStringList ReadPdfOutline(const QByteArray& Pdf)
{
    QStringList result;
    if (const TPdfModule& module = pdfModule(); module.ReadOutline)
        module.ReadOutline(&Pdf, &result);
    return result;
}
