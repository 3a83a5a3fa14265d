/*
 * Wraps Qt's QPrinter behind TPrinterDevice and puts questions about printers to the print server
 * through askServer, which comes back empty when no answer arrives in time. The outcome is noted
 * in one shared TServerAnswers: PrinterNames and DefaultPrinterName fall back on the last answer
 * kept there, and PrintServerAnswered reports the latest outcome. The Create functions for
 * printers build a TQtPrinter inside such a question, so a server that does not answer yields
 * nullptr. CreatePrintDialog works on the calling thread instead and therefore first checks that
 * the server answers now.
 */
#include "base/gui/print/PrintSupport.h"

#include "base/PrintQueueRefusal.h"
#include "base/PrintServer.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

namespace {

// CreatePrintDialog casts back to this class to reach the QPrinter. Device() and Printer() hand
// out references into m_printer, which last only as long as this object.
class TQtPrinter final : public TPrinterDevice {
public:
    explicit TQtPrinter(QPrinter::PrinterMode Mode) : m_printer(Mode) {}
    TQtPrinter(const QPrinterInfo& Info, QPrinter::PrinterMode Mode) : m_printer(Info, Mode) {}

    QPrinter& Printer() { return m_printer; }

    QPagedPaintDevice& Device() override { return m_printer; }
    const QPagedPaintDevice& Device() const override { return m_printer; }
    QString PrinterName() const override { return m_printer.printerName(); }
    int Resolution() const override { return m_printer.resolution(); }
    void SetResolution(int Dpi) override { m_printer.setResolution(Dpi); }
    int CopyCount() const override { return m_printer.copyCount(); }
    void SetCopyCount(int Count) override { m_printer.setCopyCount(Count); }
    bool CollateCopies() const override { return m_printer.collateCopies(); }
    void SetCollateCopies(bool Collate) override { m_printer.setCollateCopies(Collate); }
    int Duplex() const override { return int(m_printer.duplex()); }
    // The mode arrives as a plain int, for instance from TakeJobSettings, so it is checked before
    // the cast: a number outside the enum, such as -1, keeps the mode already set.
    void SetDuplex(int Mode) override
    {
        if (Mode >= QPrinter::DuplexNone && Mode <= QPrinter::DuplexShortSide)
            m_printer.setDuplex(QPrinter::DuplexMode(Mode));
    }
    int PaperSource() const override { return int(m_printer.paperSource()); }
    void SetPaperSource(int Source) override
    {
        if (Source >= 0 && Source <= QPrinter::LastPaperSource)
            m_printer.setPaperSource(QPrinter::PaperSource(Source));
    }
    bool Colour() const override { return m_printer.colorMode() == QPrinter::Color; }
    void SetColour(bool Colour) override { m_printer.setColorMode(Colour ? QPrinter::Color : QPrinter::GrayScale); }
    void SetTitle(const QString& Title) override
    {
        m_printer.setDocName(Title);
        m_printer.setCreator(Title);
    }
    bool PrintsToFile() const override { return m_printer.outputFormat() == QPrinter::PdfFormat; }
    QString OutputFileName() const override { return m_printer.outputFileName(); }
    void SetOutputFileName(const QString& Name) override { m_printer.setOutputFileName(Name); }
    QRectF PageRectPixels() const override { return m_printer.pageRect(QPrinter::DevicePixel); }
    bool PageRangeChosen() const override { return m_printer.printRange() == QPrinter::PageRange; }
    void SetFromTo(int From, int To) override { m_printer.setFromTo(From, To); }
    bool Failed() const override { return m_printer.printerState() == QPrinter::Error; }
    QString JobBarrier() const override
    {
        const bool queue = m_printer.outputFormat() == QPrinter::NativeFormat;
        // Only a job for a queue depends on the server: with PDF output !queue is true, the test
        // stops there and PrintServerAnswersNow() is not called.
        return !queue || PrintServerAnswersNow() ? QString() : PrintServerBusyText(m_printer.printerName());
    }
    QString JobRefusal() const override
    {
        return m_printer.outputFormat() == QPrinter::NativeFormat ? PrintQueueRefusal(m_printer.printerName()) : QString();
    }
    void Abort() override { m_printer.abort(); }

private:
    QPrinter m_printer;
};

}  // namespace

namespace {

// The print server's last answers, kept for a question it does not answer in time.
struct TServerAnswers {
    QStringList Names;
    QString Default;
    // True before the first question, so PrintServerAnswered() reports no failure while nothing
    // has been asked.
    bool Answered = true;
};

// There is no lock here. The questions passed to askServer do not touch this object, only the code
// around them does, so the functions of PrintSupport must be called from one thread.
TServerAnswers& lastAnswers()
{
    static TServerAnswers answers;
    return answers;
}

// Ask's answer from the print server, or nothing when it does not answer in time.
template <class R, class F>
std::optional<R> askServer(F Ask)
{
    std::optional<R> answer = AskPrintServer<R>(std::move(Ask));
    // Tells only whether an answer came, not what it says: an answer of false or of a null pointer
    // still counts as answered.
    lastAnswers().Answered = answer.has_value();
    return answer;
}

}  // namespace

namespace PrintSupport {

QStringList PrinterNames()
{
    // The condition tests the optional, not the list: an answered empty list replaces the names
    // kept, while a question left unanswered leaves them to be returned again.
    if (const auto names = askServer<QStringList>([] { return QPrinterInfo::availablePrinterNames(); }))
        lastAnswers().Names = *names;
    return lastAnswers().Names;
}

QString DefaultPrinterName()
{
    if (const auto name = askServer<QString>([] { return QPrinterInfo::defaultPrinterName(); }))
        lastAnswers().Default = *name;
    return lastAnswers().Default;
}

bool PrintServerAnswered()
{
    return lastAnswers().Answered;
}

bool HasPrinter(const QString& Name)
{
    // False stands both for an unknown printer and for no answer; PrintServerAnswered(), read
    // right after, tells them apart. Name is captured by value, so the question holds its own copy
    // and not a reference to the caller's string.
    return askServer<bool>([Name] { return !QPrinterInfo::printerInfo(Name).isNull(); }).value_or(false);
}

QString MakeAndModel(const QString& Name)
{
    return askServer<QString>([Name] { return QPrinterInfo::printerInfo(Name).makeAndModel(); }).value_or(QString());
}

std::unique_ptr<TPrinterDevice> CreatePrinter(const QString& Name)
{
    // the printer's settings come from the print server too
    using TMade = std::unique_ptr<TPrinterDevice>;
    // Two levels of nothing meet here: a null pointer inside the answer means the printer is
    // unknown or not valid, an empty optional means no answer, and value_or turns both into
    // nullptr. It is called on the temporary optional because a unique_ptr can only be moved out.
    return askServer<TMade>([Name]() -> TMade {
               const QPrinterInfo info = QPrinterInfo::printerInfo(Name);
               if (info.isNull())
                   return nullptr;
               auto printer = std::make_unique<TQtPrinter>(info, QPrinter::HighResolution);
               if (!printer->Printer().isValid())
                   return nullptr;
               printer->Printer().setFullPage(false);
               return printer;
           })
        .value_or(nullptr);
}

// Qt's printer asks the server for its default printer when made, even one that writes a file
std::unique_ptr<TPrinterDevice> CreatePdfPrinter()
{
    using TMade = std::unique_ptr<TPrinterDevice>;
    return askServer<TMade>([]() -> TMade {
               auto printer = std::make_unique<TQtPrinter>(QPrinter::HighResolution);
               // With this format PrintsToFile() is true, and JobBarrier() and JobRefusal() return
               // empty without asking the server.
               printer->Printer().setOutputFormat(QPrinter::PdfFormat);
               printer->Printer().setFullPage(false);
               return printer;
           })
        .value_or(nullptr);
}

std::unique_ptr<TPrinterDevice> CreateDefaultPrinter()
{
    using TMade = std::unique_ptr<TPrinterDevice>;
    return askServer<TMade>([]() -> TMade { return std::make_unique<TQtPrinter>(QPrinter::ScreenResolution); }).value_or(nullptr);
}

std::unique_ptr<QDialog> CreatePrintDialog(TPrinterDevice& Printer, QWidget* Parent, int LastPage)
{
    // the dialog asks the server for its printers on this thread: only when it answers now
    if (!PrintServerAnswersNow()) {
        lastAnswers().Answered = false;
        return nullptr;
    }
    // Printer must be a TQtPrinter, as the Create functions here return; the cast is not checked.
    // The dialog keeps a pointer to its QPrinter, so Printer has to outlive the dialog.
    auto dialog = std::make_unique<QPrintDialog>(&static_cast<TQtPrinter&>(Printer).Printer(), Parent);
    if (LastPage > 0) {
        dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog->setMinMax(1, LastPage);
        dialog->setFromTo(1, LastPage);
    }
    return dialog;
}

}  // namespace PrintSupport
