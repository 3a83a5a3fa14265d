// The window part's printers and print dialogs: the print module, loaded beside this file at
// the first printer wanted (see app/PrintModule.h). Without it nothing prints: the action raises
// a Polish message that names the missing file, and nothing else changes.

#include "app/ModuleBeside.h"
#include "app/PrintModule.h"
#include "base/QelError.h"

#include <QDialog>

namespace {

struct TPrintModule {
    const TPrintSupportEntries* Entries = nullptr;
    QString Message;  // why it is missing
};

const TPrintSupportEntries& printModule()
{
    static const TPrintModule module = [] {
        TPrintModule m;
        TModuleBeside beside = LoadModuleBeside(PrintModuleFileName);
        if (const auto entry = reinterpret_cast<TPrintSupportEntry>(beside.Entry(PrintSupportEntryName)))
            m.Entries = entry();
        else
            m.Message = ModuleMissingMessage(QStringLiteral("Nie można drukować"), beside);
        return m;
    }();
    if (!module.Entries)
        throw EQelError(module.Message);
    return *module.Entries;
}

}  // namespace

namespace PrintSupport {

QStringList PrinterNames()
{
    return printModule().PrinterNames();
}

QString DefaultPrinterName()
{
    return printModule().DefaultPrinterName();
}

bool PrintServerAnswered()
{
    return printModule().PrintServerAnswered();
}

bool HasPrinter(const QString& Name)
{
    return printModule().HasPrinter(Name);
}

QString MakeAndModel(const QString& Name)
{
    return printModule().MakeAndModel(Name);
}

std::unique_ptr<TPrinterDevice> CreatePrinter(const QString& Name)
{
    return printModule().CreatePrinter(Name);
}

std::unique_ptr<TPrinterDevice> CreatePdfPrinter()
{
    return printModule().CreatePdfPrinter();
}

std::unique_ptr<TPrinterDevice> CreateDefaultPrinter()
{
    return printModule().CreateDefaultPrinter();
}

std::unique_ptr<QDialog> CreatePrintDialog(TPrinterDevice& Printer, QWidget* Parent, int LastPage)
{
    return printModule().CreatePrintDialog(Printer, Parent, LastPage);
}

}  // namespace PrintSupport
