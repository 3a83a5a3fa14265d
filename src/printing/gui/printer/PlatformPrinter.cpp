#include "printing/gui/printer/PlatformPrinter.h"

#include "base/MemoryFile.h"
#include "base/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <sys/resource.h>

namespace {

QString& currentName()
{
    static QString name;
    return name;
}

struct FakeState {
    std::vector<TFakePrinter> Printers;
    QHash<QString, int> JobsPerFile;
    QStringList Files;
};

FakeState& fakes()
{
    static FakeState state;
    return state;
}

const TFakePrinter* findFake(const QString& Name)
{
    for (const TFakePrinter& p : fakes().Printers)
        if (p.Name == Name)
            return &p;
    return nullptr;
}

// "o.pdf", then "o-2.pdf", "o-3.pdf" ...
QString nextJobFile(const QString& Base)
{
    const int n = ++fakes().JobsPerFile[Base];
    if (n == 1)
        return Base;
    const QFileInfo info(Base);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-%1").arg(n) + suffix);
}

// The printable area on the paper (both from the paper's corner): a print system's margins may
// reach past the paper's edges or be wider together than the paper.
template <class TRect>
TRect onPaper(const TRect& Paint, const TRect& Full)
{
    const auto left = std::clamp(Paint.x(), decltype(Paint.x())(0), Full.width());
    const auto top = std::clamp(Paint.y(), decltype(Paint.y())(0), Full.height());
    const auto right = std::clamp(Paint.x() + Paint.width(), left, Full.width());
    const auto bottom = std::clamp(Paint.y() + Paint.height(), top, Full.height());
    return TRect(left, top, right - left, bottom - top);
}

int mmToPixels(double Mm, int Dpi)
{
    return int(std::lround(Mm * Dpi / 25.4));
}

// A job file read back larger than this is no print of a return.
constexpr qint64 kMaxJobFileSize = qint64(1) << 30;

// The bytes of a PDF file written to its end: its header first, its end mark last.
bool wholePdf(const QByteArray& Data)
{
    return Data.startsWith("%PDF-") && Data.right(64).trimmed().endsWith("%%EOF");
}

// Why the pages written aside came out cut, as far as the system can tell afterwards: the file
// size limit of the process reached, else a write error.
int cutFileError(qint64 Size)
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && Size >= qint64(limit.rlim_cur))
        return EFBIG;
    return EIO;
}

}  // namespace

TPrinterMetrics PrinterMetricsOf(const TPrinterDevice& Printer)
{
    return PrinterMetricsOf(Printer.Device().pageLayout(), Printer.Resolution(), Printer.Colour());
}

TPrinterMetrics PrinterMetricsOf(const QPageLayout& Layout, int Resolution, bool Colour)
{
    TPrinterMetrics m;
    const int dpi = Resolution > 0 ? Resolution : 600;
    const QRect full = Layout.fullRectPixels(dpi);
    const QRect paint = onPaper(Layout.paintRectPixels(dpi), full);
    m.Resolution = dpi;
    m.PhysicalWidth = full.width();
    m.PhysicalHeight = full.height();
    m.PhysicalOffsetX = paint.left();
    m.PhysicalOffsetY = paint.top();
    m.HorzRes = paint.width();
    m.VertRes = paint.height();
    const QRectF paintMm = onPaper(Layout.paintRect(QPageLayout::Millimeter), Layout.fullRect(QPageLayout::Millimeter));
    m.HorzSize = int(std::lround(paintMm.width()));
    m.VertSize = int(std::lround(paintMm.height()));
    m.NumColors = Colour ? -1 : 2;
    return m;
}

TPrinterMetrics NoPrinterMetrics()
{
    TPrinterMetrics m;
    const int dpi = 600;
    m.Resolution = dpi;
    m.PhysicalWidth = mmToPixels(210, dpi);
    m.PhysicalHeight = mmToPixels(297, dpi);
    m.PhysicalOffsetX = m.PhysicalOffsetY = mmToPixels(5, dpi);
    m.HorzRes = m.PhysicalWidth - 2 * m.PhysicalOffsetX;
    m.VertRes = m.PhysicalHeight - 2 * m.PhysicalOffsetY;
    m.HorzSize = 200;
    m.VertSize = 287;
    return m;
}

namespace PlatformPrinters {

QStringList Names()
{
    if (!fakes().Printers.empty()) {
        QStringList names;
        for (const TFakePrinter& p : fakes().Printers)
            names << p.Name;
        return names;
    }
    return PrintSupport::PrinterNames();
}

bool ServerAnswered()
{
    return !fakes().Printers.empty() || PrintSupport::PrintServerAnswered();
}

QString DefaultName()
{
    if (!fakes().Printers.empty())
        return fakes().Printers.front().Name;
    return PrintSupport::DefaultPrinterName();
}

QString CurrentName()
{
    const QString& name = currentName();
    return !name.isEmpty() && Names().contains(name) ? name : DefaultName();
}

void SetCurrent(const QString& Name)
{
    currentName() = Names().contains(Name) ? Name : QString();
}

bool HasDeviceMode(const QString& Name)
{
    if (Name.isEmpty())
        return false;
    if (!fakes().Printers.empty())
        return findFake(Name) != nullptr;
    return PrintSupport::HasPrinter(Name);
}

std::unique_ptr<TPrinterDevice> CreateDeviceMode(const QString& Name)
{
    if (fakes().Printers.empty())
        return PrintSupport::CreatePrinter(Name);
    const TFakePrinter* fake = findFake(Name);
    if (!fake)
        return nullptr;
    std::unique_ptr<TPrinterDevice> printer = PrintSupport::CreatePdfPrinter();
    if (!printer)
        return nullptr;
    printer->SetResolution(fake->Resolution);
    printer->Device().setPageLayout(QPageLayout(QPageSize(fake->Paper), QPageLayout::Portrait, fake->MarginsMm, QPageLayout::Millimeter));
    printer->SetColour(fake->Colour);
    printer->SetOutputFileName(fake->OutputFile);
    return printer;
}

void SetFakePrinters(std::vector<TFakePrinter> Printers)
{
    fakes().Printers = std::move(Printers);
    currentName().clear();
    fakes().JobsPerFile.clear();
    fakes().Files.clear();
}

bool FakePrintersInstalled()
{
    return !fakes().Printers.empty();
}

QStringList FakeJobFiles()
{
    return fakes().Files;
}

}  // namespace PlatformPrinters

TPrintJob::TPrintJob(TPrinterDevice& Printer, QString PrinterName) : m_printer(Printer), m_name(std::move(PrinterName)) {}

TPrintJob::~TPrintJob()
{
    if (m_painter.isActive())
        Abort();
    dropAside();
}

TPrinterMetrics TPrintJob::Metrics() const
{
    return PrinterMetricsOf(m_printer);
}

void TPrintJob::SetTitle(const QString& Title)
{
    m_printer.SetTitle(Title);
}

bool TPrintJob::BeginDoc()
{
    m_aborted = false;
    m_target.clear();
    // a queue whose server does not answer now is not painted for: said at once
    m_error = m_printer.JobBarrier();
    if (!m_error.isEmpty())
        return false;
    if (m_printer.PrintsToFile()) {
        if (const TFakePrinter* fake = findFake(m_name)) {
            m_target = nextJobFile(fake->OutputFile);
            fakes().Files << m_target;
        } else {
            m_target = m_printer.OutputFileName();
        }
    }
    if (!m_target.isEmpty()) {
        // The pages go to a file aside, in memory: the job's file is replaced only when they are
        // whole, and the printed return is on no disk but the one the user chose, even for a
        // moment (a job killed half-way leaves nothing).
        m_aside = std::make_unique<TMemoryFile>();
        if (const int error = m_aside->Error()) {
            m_error = SaveFailureMessage(m_target, error);
            m_aside.reset();
            return false;
        }
        m_printer.SetOutputFileName(m_aside->Path());
    }
    if (!m_painter.begin(&m_printer.Device())) {
        dropAside();
        return false;
    }
    ++m_jobs;
    return true;
}

bool TPrintJob::NewPage()
{
    return m_printer.Device().newPage();
}

bool TPrintJob::EndDoc()
{
    if (!m_painter.isActive())
        return false;
    const bool ended = m_painter.end() && !m_printer.Failed();
    if (!m_aside) {
        if (ended)
            m_error = m_printer.JobRefusal();
        return ended && m_error.isEmpty();
    }
    // Qt's PDF writer tells no failed write (a full disk, the file size limit): the file
    // written aside is read back and must be a whole PDF before it replaces the job's file.
    QByteArray data;
    int error = ended ? m_aside->ReadAll(data, kMaxJobFileSize) : 0;
    if (ended && error == 0 && !wholePdf(data))
        error = cutFileError(data.size());
    dropAside();
    if (ended && error == 0)
        error = SafeWriteFile(m_target, data);
    if (error != 0)
        m_error = SaveFailureMessage(m_target, error);
    return ended && error == 0;
}

void TPrintJob::Abort()
{
    m_aborted = true;
    m_printer.Abort();
    if (m_painter.isActive())
        m_painter.end();
    // an aborted job prints nothing: its file stays as it was
    dropAside();
}

void TPrintJob::dropAside()
{
    if (!m_aside)
        return;
    m_aside.reset();
    m_printer.SetOutputFileName(m_target);
}
