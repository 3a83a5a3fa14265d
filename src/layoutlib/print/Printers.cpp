/*
 * Provides two output devices with the same calls: a system printer over QPrinter, and a PDF
 * printer that builds the document in memory and writes the file in EndDoc. A job runs from
 * BeginDoc through drawing on Canvas, with NewPage between pages, to EndDoc. Both keep their page
 * measures in FPrinterMargins, where an lpx of 0 means not worked out yet; setters that change the
 * page clear it. Settings travel as key=value lines packed into one text by PrinterData and read
 * back by SetPrinterData. Questions to the print server go through AskPrintServer, and silence
 * becomes EPrintServerSilent. A finished PDF can be opened, shown in its folder or mailed.
 */
#include "layoutlib/print/Printers.h"

#include "base/DesktopLauncher.h"
#include "base/PrintQueueRefusal.h"
#include "base/PrintServer.h"
#include "layoutlib/model/Kvd2Base.h"
#include "layoutlib/model/LibSafeFile.h"
#include "layoutlib/print/PdfSetupDialog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <utility>

namespace formqel {

// Rounds to the nearest pixel: 500 (5 mm) at 600 dpi is 118.11 and gives 118.
int LogToPix(int Value, int Dpi)
{
    return int(std::lround(double(Value) * Dpi / 2540.0));
}

// The way back is only as exact as a pixel: 118 at 600 dpi is 499.53 and gives 500. Without a
// resolution the answer is 0, not a division by zero.
int PixToLog(int Value, int Dpi)
{
    return Dpi > 0 ? int(std::lround(double(Value) * 2540.0 / Dpi)) : 0;
}

// The hex text contains no comma, which leaves ',' free for the PDF printer to set its model
// printer's data apart.
QByteArray SettingsToData(const QStringList& Lines)
{
    return StrToHexUTF8(Lines.join(QStringLiteral("\r\n")));
}

// Takes lines ending in CR LF or LF alone and drops those without '=', so settingsMap can count on
// finding one.
QStringList DataToSettings(const QByteArray& Data)
{
    const QString text = HexUTF8ToStr(Data.trimmed());
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.contains(QLatin1Char('=')))
            lines << line;
    }
    return lines;
}

namespace {

QString privatePdfPath();

QHash<QString, QString> settingsMap(const QByteArray& Data)
{
    QHash<QString, QString> map;
    for (const QString& line : DataToSettings(Data)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first of two equal keys wins. The split is at the first '=', so a folder name may
        // itself contain one: "FolderPDF=/a=b" gives "/a=b".
        if (!map.contains(line.left(eq)))
            map.insert(line.left(eq), line.mid(eq + 1));
    }
    return map;
}

// A whole number in 0.01 mm or dots, within what a sheet can be (10 m); else Current.
int sizeValue(const QHash<QString, QString>& Map, const char* Key, int Current)
{
    // A missing key reads as empty text, which is no number, so the current value stays. Zero is
    // accepted; PrinterMargins of the PDF printer replaces a sheet side of 0.
    bool ok = false;
    const int v = Map.value(QLatin1String(Key)).trimmed().toInt(&ok);
    return ok && v >= 0 && v <= 1000000 ? v : Current;
}

// The printable area on the paper: a print system's margins may reach past the paper's edges
// or be wider together than the paper.
QRectF onPaper(const QRectF& Paint, const QRectF& Full)
{
    // A printable area from -3 mm that is 216 mm wide on 210 mm paper becomes 0 to 210. The right
    // edge uses the original left, so clamping the left does not move it, and its lower limit
    // keeps the width from going negative.
    const double left = std::clamp(Paint.left(), 0.0, Full.width());
    const double top = std::clamp(Paint.top(), 0.0, Full.height());
    const double right = std::clamp(Paint.left() + Paint.width(), left, Full.width());
    const double bottom = std::clamp(Paint.top() + Paint.height(), top, Full.height());
    return QRectF(left, top, right - left, bottom - top);
}

int screenDpi()
{
    return 96;
}

// Kept to the very end of the process: the library's main objects, which remove the files
// when they go, may be destroyed after the function statics made later than they were.
QStringList& mailedFiles()
{
    static QStringList* files = new QStringList;
    return *files;
}

}  // namespace

// ---- a printer of the system ----------------------------------------------------------------

TTARVIKLIBCustomPrinter* TPrinterRef::GetOrMake()
{
    // If the constructor throws because the server is silent, nothing is stored and the next call
    // tries again.
    if (!FPrinter)
        Reset(new TTARVIKLIBPrinter());
    return FPrinter;
}

static TPrinterJobFileSeam& jobFileSeam()
{
    static TPrinterJobFileSeam seam;
    return seam;
}

const TPrinterJobFileSeam& PrinterJobFileSeam()
{
    return jobFileSeam();
}

// While a seam is installed, new system printers write PDF files and BeginDoc asks it for each
// file name; an empty one brings back printing to a queue.
TPrinterJobFileSeam InstallPrinterJobFileSeam(TPrinterJobFileSeam Seam)
{
    return std::exchange(jobFileSeam(), std::move(Seam));
}

TTARVIKLIBPrinter::TTARVIKLIBPrinter()
{
    // Qt's printer asks the server for its default printer when made
    const bool toFile = bool(PrinterJobFileSeam());
    // toFile is read beforehand and captured by value, so the step run for the server does not
    // touch the seam.
    std::optional<std::unique_ptr<QPrinter>> made = AskPrintServer<std::unique_ptr<QPrinter>>([toFile] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (toFile)
            printer->setOutputFormat(QPrinter::PdfFormat);
        return printer;
    });
    // An empty result means that no answer came, so no printer object exists to go on with.
    if (!made)
        throw EPrintServerSilent(PrintServerBusyText());
    FPrinter = std::move(*made);
}

TTARVIKLIBPrinter::~TTARVIKLIBPrinter()
{
    // A painter has to end while its QPrinter still exists.
    if (FPainter && FPainter->isActive())
        FPainter->end();
}

// Null outside a job; a pointer taken here is good only until EndDoc.
QPainter* TTARVIKLIBPrinter::Canvas()
{
    return FPainter.get();
}

int TTARVIKLIBPrinter::Capabilities() const
{
    // A print server that takes more than one copy of a job also collates them; the job files
    // written in place of a printer stand for such a server.
    const bool copies = FPrinter->outputFormat() == QPrinter::PdfFormat || FPrinter->supportsMultipleCopies();
    return pcOrientation | (copies ? pcCopies | pcCollation : 0);
}

bool TTARVIKLIBPrinter::Collate() const
{
    return FPrinter->collateCopies();
}

void TTARVIKLIBPrinter::SetCollate(bool Value)
{
    FPrinter->setCollateCopies(Value);
}

int TTARVIKLIBPrinter::Copies() const
{
    // Never below 1, whatever the print system reports.
    return std::max(1, FPrinter->copyCount());
}

void TTARVIKLIBPrinter::SetCopies(int Value)
{
    FPrinter->setCopyCount(std::clamp(Value, 1, 999));
}

// Empty while the output goes to a file, as there is no queue to name.
QString TTARVIKLIBPrinter::ID() const
{
    return FPrinter->outputFormat() == QPrinter::PdfFormat ? QString() : FPrinter->printerName();
}

void TTARVIKLIBPrinter::SetID(const QString& Value)
{
    if (FPrinter->outputFormat() == QPrinter::PdfFormat)
        return;
    // The queue's settings come from the server: the printer is made again off this thread for
    // that queue (a queue that is gone: the default one), with the settings set here so far.
    struct TKept {
        // Values only, so that the step running off this thread needs nothing from the present
        // printer.
        QPageSize Paper;
        QPageLayout::Orientation Orientation;
        QPrinter::DuplexMode Duplex;
        QPrinter::ColorMode Colour;
        int Copies;
        bool Collate;
    };
    const TKept kept{FPrinter->pageLayout().pageSize(), FPrinter->pageLayout().orientation(), FPrinter->duplex(),
                     FPrinter->colorMode(), FPrinter->copyCount(), FPrinter->collateCopies()};
    std::optional<std::unique_ptr<QPrinter>> made = AskPrintServer<std::unique_ptr<QPrinter>>([Value, kept] {
        // A queue that is no longer known falls back to the default printer, so ID() may
        // afterwards differ from Value.
        QPrinterInfo info = QPrinterInfo::printerInfo(Value);
        if (info.isNull())
            info = QPrinterInfo::defaultPrinter();
        auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        printer->setPageSize(kept.Paper);
        printer->setPageOrientation(kept.Orientation);
        printer->setDuplex(kept.Duplex);
        printer->setColorMode(kept.Colour);
        printer->setCopyCount(kept.Copies);
        printer->setCollateCopies(kept.Collate);
        return printer;
    });
    // The exception leaves before FPrinter is replaced, so the former queue stays in use.
    if (!made)
        throw EPrintServerSilent(PrintServerBusyText(Value));
    // The former QPrinter is destroyed here, so the queue must not be changed between BeginDoc and
    // EndDoc, while FPainter still draws on it.
    FPrinter = std::move(*made);
    FPrinterMargins = {};
}

QPageLayout::Orientation TTARVIKLIBPrinter::Orientation() const
{
    return FPrinter->pageLayout().orientation();
}

void TTARVIKLIBPrinter::SetOrientation(QPageLayout::Orientation Value)
{
    FPrinter->setPageOrientation(Value);
    // Turning the paper swaps its sides and margins, so the measures are worked out again at the
    // next request.
    FPrinterMargins = {};
}

QByteArray TTARVIKLIBPrinter::PrinterData() const
{
    const QPageLayout layout = FPrinter->pageLayout();
    return SettingsToData({QStringLiteral("Paper=") + layout.pageSize().key(),
                           QStringLiteral("Orientation=%1").arg(layout.orientation() == QPageLayout::Landscape ? 1 : 0),
                           QStringLiteral("Duplex=%1").arg(int(FPrinter->duplex())),
                           QStringLiteral("Copies=%1").arg(FPrinter->copyCount()),
                           QStringLiteral("Collate=%1").arg(FPrinter->collateCopies() ? 1 : 0),
                           QStringLiteral("Resolution=%1").arg(FPrinter->resolution()),
                           QStringLiteral("Color=%1").arg(FPrinter->colorMode() == QPrinter::Color ? 1 : 0)});
}

// A key that is missing or has no usable value leaves its setting as it is, so partial data
// changes only what it names.
void TTARVIKLIBPrinter::SetPrinterData(const QByteArray& Data)
{
    const QHash<QString, QString> map = settingsMap(Data);
    if (map.contains(QStringLiteral("Paper"))) {
        // The saved text is Qt's key for the size, and the loop looks for the size that has it; an
        // unknown key keeps the present paper.
        for (int id = 0; id <= int(QPageSize::LastPageSize); ++id)
            if (QPageSize::key(QPageSize::PageSizeId(id)) == map.value(QStringLiteral("Paper"))) {
                FPrinter->setPageSize(QPageSize(QPageSize::PageSizeId(id)));
                break;
            }
    }
    if (map.contains(QStringLiteral("Orientation")))
        FPrinter->setPageOrientation(map.value(QStringLiteral("Orientation")) == QLatin1String("1") ? QPageLayout::Landscape
                                                                                                     : QPageLayout::Portrait);
    bool ok = false;
    // A missing key gives empty text and ok = false, so no separate test for the key is needed.
    // The same holds for the copies and the resolution below.
    const int duplex = map.value(QStringLiteral("Duplex")).toInt(&ok);
    if (ok && duplex >= 0 && duplex <= int(QPrinter::DuplexShortSide))
        FPrinter->setDuplex(QPrinter::DuplexMode(duplex));
    const int copies = map.value(QStringLiteral("Copies")).toInt(&ok);
    // Goes through SetCopies for its limits: 0 becomes 1 and 5000 becomes 999.
    if (ok)
        SetCopies(copies);
    if (map.contains(QStringLiteral("Collate")))
        FPrinter->setCollateCopies(map.value(QStringLiteral("Collate")) == QLatin1String("1"));
    const int resolution = map.value(QStringLiteral("Resolution")).toInt(&ok);
    // Values outside 72 to 2400 dpi are ignored, not clamped.
    if (ok && resolution >= 72 && resolution <= 2400)
        FPrinter->setResolution(resolution);
    if (map.contains(QStringLiteral("Color")))
        FPrinter->setColorMode(map.value(QStringLiteral("Color")) == QLatin1String("1") ? QPrinter::Color : QPrinter::GrayScale);
    FPrinterMargins = {};
}

TPrinterMargins TTARVIKLIBPrinter::PrinterMargins()
{
    // PrinterMarginsOf gives an lpx of at least 1, so a filled cache is always recognised.
    if (FPrinterMargins.lpx)
        return FPrinterMargins;
    FPrinterMargins = PrinterMarginsOf(FPrinter->pageLayout(), FPrinter->resolution());
    return FPrinterMargins;
}

// Turns Qt's millimetres into 0.01 mm, with one resolution for both axes.
TPrinterMargins PrinterMarginsOf(const QPageLayout& Layout, int Resolution)
{
    TPrinterMargins m;
    const QRectF full = Layout.fullRect(QPageLayout::Millimeter);
    const QRectF paint = onPaper(Layout.paintRect(QPageLayout::Millimeter), full);
    m.lpx = m.lpy = std::max(1, Resolution);
    m.sheetWidth = int(std::lround(full.width() * 100));
    m.sheetHeight = int(std::lround(full.height() * 100));
    m.sheetAreaW = int(std::lround(paint.width() * 100));
    m.sheetAreaH = int(std::lround(paint.height() * 100));
    m.LeftMarg = int(std::lround(paint.left() * 100));
    m.TopMarg = int(std::lround(paint.top() * 100));
    // Takes off the truncated left margin, not the rounded one. With 4.236 mm left and 201.528 mm
    // printable on 210 mm, LeftMarg is 424, the area 20153 and RightMarg 21000 - 20153 - 423 =
    // 424, so the three together can be one more than the sheet.
    m.RightMarg = m.sheetWidth - m.sheetAreaW - int(std::trunc(paint.left() * 100));
    m.BottomMarg = m.sheetHeight - m.sheetAreaH - int(std::trunc(paint.top() * 100));
    return m;
}

void TTARVIKLIBPrinter::BeginDoc()
{
    // a queue whose server does not answer now is not painted for: said at once
    if (FPrinter->outputFormat() == QPrinter::NativeFormat && !PrintServerAnswersNow())
        throw EPrintServerSilent(PrintServerBusyText(FPrinter->printerName()));
    // Each job gets a number of its own, so the seam can name a separate file for every document
    // of a run.
    ++FJobs;
    if (PrinterJobFileSeam())
        FPrinter->setOutputFileName(PrinterJobFileSeam()(FJobs));
    // File name and title are set before the painter begins, because that is when the job is
    // opened with them.
    FPrinter->setDocName(Title);
    FPainter = std::make_unique<QPainter>();
    // The painter is dropped on failure, so Printing() is false and the caller has no job to
    // abort.
    if (!FPainter->begin(FPrinter.get())) {
        FPainter.reset();
        throw EPrintError(QStringLiteral("Nie można rozpocząć drukowania na drukarce %1.").arg(FPrinter->printerName()));
    }
}

QString TTARVIKLIBPrinter::DriverID() const
{
    // File output and a printer without a name have no driver; they give an empty text without
    // asking the server.
    const QString name = FPrinter->outputFormat() == QPrinter::NativeFormat ? FPrinter->printerName() : QString();
    if (name.isEmpty())
        return QString();
    // An unknown queue gives an empty text, a silent server an exception, so the caller can tell
    // the two apart.
    const std::optional<QString> model = AskPrintServer<QString>([name] {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        return info.isNull() ? QString() : info.makeAndModel();
    });
    if (!model)
        throw EPrintServerSilent(PrintServerBusyText(name));
    return *model;
}

void TTARVIKLIBPrinter::EndDoc()
{
    // The painter is released before the queue is asked, so a refusal thrown below leaves the
    // printer out of its job and ready for another.
    const bool ended = FPainter && FPainter->isActive() && FPainter->end();
    FPainter.reset();
    // Only a job that was really ended on a queue can have been refused by it; file output is not
    // asked about.
    if (ended && FPrinter->outputFormat() == QPrinter::NativeFormat) {
        const QString refusal = PrintQueueRefusal(FPrinter->printerName());
        if (!refusal.isEmpty())
            throw EPrintError(refusal);
    }
}

// The exception reaches PrintPagesToPrinter, which aborts the whole job instead of printing on
// over the same page.
void TTARVIKLIBPrinter::NewPage()
{
    if (!FPrinter->newPage())
        throw EPrintError(QStringLiteral("Drukarka %1 nie przyjęła nowej strony.").arg(FPrinter->printerName()));
}

bool TTARVIKLIBPrinter::Printing() const
{
    return FPainter && FPainter->isActive();
}

bool TTARVIKLIBPrinter::SetupDialogExecute(QWidget* Parent)
{
    // the dialog asks the server for its printers on this thread: only when it answers now
    if (!PrintServerAnswersNow())
        throw EPrintServerSilent(PrintServerBusyText(ID()));
    // The dialog changes FPrinter directly, so after acceptance only the cached measures have to
    // be cleared.
    QPrintDialog dialog(FPrinter.get(), Parent);
    const bool ok = LibDialogRunner()(dialog) == QDialog::Accepted;
    if (ok)
        FPrinterMargins = {};
    return ok;
}

// ---- PDF ------------------------------------------------------------------------------------

TTARVIKLIBPDFPrinter::TTARVIKLIBPDFPrinter()
{
    // Starts as an upright A4 sheet, 210 by 297 mm, with 5 mm margins all round. This lpx and lpy
    // are kept with the settings only; PrinterMargins draws at a resolution of its own.
    Margins2.lpx = Margins2.lpy = screenDpi();
    Margins2.sheetWidth = 21000;
    Margins2.sheetHeight = 29700;
    Margins2.LeftMarg = Margins2.TopMarg = Margins2.RightMarg = Margins2.BottomMarg = 500;
}

TTARVIKLIBPDFPrinter::~TTARVIKLIBPDFPrinter()
{
    // A job left open is closed while the writer and the buffer below it still exist; nothing is
    // saved.
    if (FPainter && FPainter->isActive())
        FPainter->end();
}

QPainter* TTARVIKLIBPDFPrinter::Canvas()
{
    return FPainter.get();
}

void TTARVIKLIBPDFPrinter::SetOrientation(QPageLayout::Orientation Value)
{
    // Margins2 is left alone, since it describes the upright sheet; PrinterMargins swaps the sides
    // when the page lies.
    FOrientation = Value;
    FPrinterMargins = {};
}

QByteArray TTARVIKLIBPDFPrinter::PrinterData() const
{
    QStringList lines{QStringLiteral("lpx=%1").arg(Margins2.lpx),
                      QStringLiteral("lpy=%1").arg(Margins2.lpy),
                      QStringLiteral("Width=%1").arg(Margins2.sheetWidth),
                      QStringLiteral("Height=%1").arg(Margins2.sheetHeight),
                      QStringLiteral("MargLeft=%1").arg(Margins2.LeftMarg),
                      QStringLiteral("MargTop=%1").arg(Margins2.TopMarg),
                      QStringLiteral("MargRight=%1").arg(Margins2.RightMarg),
                      QStringLiteral("MargBottom=%1").arg(Margins2.BottomMarg),
                      QStringLiteral("AutoLaunch=%1").arg(AutoLaunch ? 1 : 0),
                      QStringLiteral("OpenFolder=%1").arg(OpenFolderAfterSave ? 1 : 0),
                      QStringLiteral("SendEmail=%1").arg(SendEmail ? 1 : 0)};
    // Written for landscape only; SetPrinterData reads a missing key as portrait.
    if (FOrientation == QPageLayout::Landscape)
        lines << QStringLiteral("Orientation=1");
    lines << QStringLiteral("TempFolder=%1").arg(TempFolderPDF ? 1 : 0) << QStringLiteral("FolderPDF=") + FolderPDF
          << QStringLiteral("FileNameMask=") + FileNameMask;
    if (UsePrinter)
        lines << QStringLiteral("UsePrinter=1") << QStringLiteral("PrinterID=") + PrinterID
              << QStringLiteral("PrinterDriverID=") + PrinterDriverID;
    QByteArray data = SettingsToData(lines);
    // The model printer's data follows the comma as it came, still in its own packed form.
    if (UsePrinter)
        data += ',' + ModelPrinterData;
    return data;
}

// Not every missing key is treated alike here: sizes keep their present value, the folder and the
// file mask become empty, and most switches go off.
void TTARVIKLIBPDFPrinter::SetPrinterData(const QByteArray& Data)
{
    // Split at the first comma only, so the model printer's data may contain commas of its own.
    const qsizetype comma = Data.indexOf(',');
    const QHash<QString, QString> map = settingsMap(comma < 0 ? Data : Data.left(comma));
    const auto flag = [&](const char* Key) { return map.value(QLatin1String(Key)) == QLatin1String("1"); };
    FOrientation = flag("Orientation") ? QPageLayout::Landscape : QPageLayout::Portrait;
    Margins2.lpx = sizeValue(map, "lpx", Margins2.lpx);
    Margins2.lpy = sizeValue(map, "lpy", Margins2.lpy);
    Margins2.sheetWidth = sizeValue(map, "Width", Margins2.sheetWidth);
    Margins2.sheetHeight = sizeValue(map, "Height", Margins2.sheetHeight);
    Margins2.LeftMarg = sizeValue(map, "MargLeft", Margins2.LeftMarg);
    Margins2.TopMarg = sizeValue(map, "MargTop", Margins2.TopMarg);
    Margins2.RightMarg = sizeValue(map, "MargRight", Margins2.RightMarg);
    Margins2.BottomMarg = sizeValue(map, "MargBottom", Margins2.BottomMarg);
    AutoLaunch = flag("AutoLaunch");
    SendEmail = flag("SendEmail");
    // The temporary folder, like opening the folder further down, is on unless the data says
    // otherwise; the switches read with flag() alone are off by default.
    TempFolderPDF = !map.contains(QStringLiteral("TempFolder")) || flag("TempFolder");
    FolderPDF = map.value(QStringLiteral("FolderPDF"));
    FileNameMask = map.value(QStringLiteral("FileNameMask"));
    OpenFolderAfterSave = !map.contains(QStringLiteral("OpenFolder")) || flag("OpenFolder");
    UsePrinter = flag("UsePrinter");
    // Without UsePrinter the model printer's identity and data keep their earlier values and are
    // simply not used.
    if (UsePrinter) {
        PrinterID = map.value(QStringLiteral("PrinterID"));
        PrinterDriverID = map.value(QStringLiteral("PrinterDriverID"));
        ModelPrinterData = comma < 0 ? QByteArray() : Data.mid(comma + 1);
    }
    FPrinterMargins = {};
}

void TTARVIKLIBPDFPrinter::SetSourcePrinter(TTARVIKLIBCustomPrinter* P)
{
    if (!P)
        return;
    // The first calls may have to wait for the print server and can throw. Margins2 and UsePrinter
    // are set only after the last question to P, so a failure does not leave half a sheet behind.
    try {
        PrinterID = P->ID();
        PrinterDriverID = P->DriverID();
        TPrinterMargins m = P->PrinterMargins();
        ModelPrinterData = P->PrinterData();
        FOrientation = P->Orientation();
        // A lying sheet of 29700 by 21000 is stored upright as 21000 by 29700, with left and top,
        // and right and bottom, exchanged. PrinterMargins swaps them back, so without this step
        // the page would be turned twice.
        if (FOrientation == QPageLayout::Landscape) {
            std::swap(m.sheetWidth, m.sheetHeight);
            std::swap(m.LeftMarg, m.TopMarg);
            std::swap(m.RightMarg, m.BottomMarg);
            std::swap(m.sheetAreaW, m.sheetAreaH);
        }
        Margins2 = m;
        UsePrinter = true;
        FPrinterMargins = {};
    } catch (...) {
        // a printer that cannot be asked gives no page: the PDF keeps its own sheet and margins
    }
}

bool TTARVIKLIBPDFPrinter::SetupDialogExecute(QWidget* Parent)
{
    return TPDFPrinterSetupForm::ExecuteFor(*this, Parent);
}

TPrinterMargins TTARVIKLIBPDFPrinter::PrinterMargins()
{
    if (FPrinterMargins.lpx)
        return FPrinterMargins;
    TPrinterMargins m;
    // the drawing resolution of the written pages: fine enough for text fitting and lines
    m.lpx = m.lpy = 600;
    // A sheet side of 0, which the settings may hold, falls back to A4.
    const int width = Margins2.sheetWidth > 0 ? Margins2.sheetWidth : 21000;
    const int height = Margins2.sheetHeight > 0 ? Margins2.sheetHeight : 29700;
    if (FOrientation == QPageLayout::Landscape) {
        // a quarter turn back of the way a landscape model printer is stored
        m.sheetWidth = height;
        m.sheetHeight = width;
        m.LeftMarg = Margins2.TopMarg;
        m.TopMarg = Margins2.LeftMarg;
        m.RightMarg = Margins2.BottomMarg;
        m.BottomMarg = Margins2.RightMarg;
    } else {
        m.sheetWidth = width;
        m.sheetHeight = height;
        m.LeftMarg = Margins2.LeftMarg;
        m.TopMarg = Margins2.TopMarg;
        m.RightMarg = Margins2.RightMarg;
        m.BottomMarg = Margins2.BottomMarg;
    }
    // margins that leave no printable area are not taken
    if (m.LeftMarg + m.RightMarg >= m.sheetWidth)
        m.LeftMarg = m.RightMarg = 0;
    // Top and bottom margins of 15000 each on a height of 29700 would leave less than nothing, so
    // both become 0. The area computed below is therefore always larger than 0.
    if (m.TopMarg + m.BottomMarg >= m.sheetHeight)
        m.TopMarg = m.BottomMarg = 0;
    m.sheetAreaW = m.sheetWidth - m.LeftMarg - m.RightMarg;
    m.sheetAreaH = m.sheetHeight - m.TopMarg - m.BottomMarg;
    // A later change to Margins2 has no effect until FPrinterMargins is cleared.
    FPrinterMargins = m;
    return m;
}

// Sets the layout of the page about to be opened: before the painter begins for the first page,
// before newPage for the others. The size goes first, as the margins apply to the page it gives;
// 21000 becomes 210 mm.
void TTARVIKLIBPDFPrinter::StartPage()
{
    const TPrinterMargins m = PrinterMargins();
    FWriter->setPageSize(QPageSize(QSizeF(m.sheetWidth / 100.0, m.sheetHeight / 100.0), QPageSize::Millimeter));
    // the device's drawing starts at the printable area, as a printer's does
    FWriter->setPageMargins(QMarginsF(m.LeftMarg / 100.0, m.TopMarg / 100.0, m.RightMarg / 100.0, m.BottomMarg / 100.0),
                            QPageLayout::Millimeter);
}

void TTARVIKLIBPDFPrinter::PageOrigin()
{
    // drawing stays inside the printable area
    const TPrinterMargins m = PrinterMargins();
    // The painter lives through the whole document, so a transformation left by the last page is
    // removed first; the clip rectangle is meant in untransformed pixels.
    FPainter->resetTransform();
    FPainter->setClipRect(QRect(0, 0, LogToPix(m.sheetAreaW, m.lpx), LogToPix(m.sheetAreaH, m.lpy)));
}

void TTARVIKLIBPDFPrinter::BeginDoc()
{
    // Results of an earlier job are cleared first, so that a failure now cannot be taken for that
    // file.
    FLastFileName.clear();
    FSavedMessage.clear();
    FFolder.clear();
    QString folder;
    // With a file name given, FFolder stays empty. EndDoc uses that to tell such a file from one
    // put in the program's own folder.
    if (!FPDFFileName.isEmpty()) {
        folder = QFileInfo(QFileInfo(FPDFFileName).absoluteFilePath()).absolutePath();
    } else {
        const QDateTime now = LibSeams().Now ? LibSeams().Now() : QDateTime::currentDateTime();
        FStamp = now.toString(QStringLiteral("dd-MM-yyyy hh:mm"));
        // Keeps blanks and colons out of the file name: a time part " 09:05" becomes "g09m05".
        FStamp.replace(QLatin1Char(':'), QLatin1Char('m')).replace(QLatin1Char(' '), QLatin1Char('g'));
        // "the temporary folder" is the user's own: a return never lies where others read
        const bool mailOnly = SendEmail && !AutoLaunch && !OpenFolderAfterSave;
        // The private folder is used for a file made only to be mailed, when the temporary folder
        // is chosen, and when no folder is set; only otherwise does FolderPDF count.
        folder = mailOnly || TempFolderPDF || FolderPDF.trimmed().isEmpty() ? PrivatePdfFolder()
                                                                            : QFileInfo(FolderPDF).absoluteFilePath();
        FFolder = folder;
    }
    // made as the PDF's save finds its folder: none where another user's link points
    if (const int error = LibMakePath(folder))
        throw EPrintError(QStringLiteral("Nie można utworzyć folderu %1 na pliki PDF: %2.")
                              .arg(QDir::toNativeSeparators(folder), LibFileErrorText(error)));
    // Everything is written to memory, so a job that fails or is aborted leaves no partial file on
    // disk.
    FBuffer = std::make_unique<QBuffer>();
    FBuffer->open(QIODevice::WriteOnly);
    FWriter = std::make_unique<QPdfWriter>(FBuffer.get());
    // Has to equal the lpx that layout and clipping use, or the drawing would come out at the
    // wrong size.
    FWriter->setResolution(PrinterMargins().lpx);
    FWriter->setCreator(QStringLiteral("FormQelModule"));
    FWriter->setTitle(Title);
    FPainter = std::make_unique<QPainter>();
    // Must come before begin, which opens the first page with the layout set so far.
    StartPage();
    if (!FPainter->begin(FWriter.get())) {
        DropDocument();
        throw EPrintError(QStringLiteral("Nie można rozpocząć tworzenia pliku PDF."));
    }
    FPrinting = true;
    PageOrigin();
}

void TTARVIKLIBPDFPrinter::NewPage()
{
    // Without a document in progress the call does nothing.
    if (!FWriter || !FPainter)
        return;
    // The writer takes a new layout with its next page, so it is set before newPage.
    StartPage();
    FWriter->newPage();
    PageOrigin();
}

// Takes the document apart from the top: the painter draws on the writer and the writer writes to
// the buffer, so each has to go before the one it uses. Also serves a job that never properly
// began.
void TTARVIKLIBPDFPrinter::DropDocument()
{
    FPrinting = false;
    if (FPainter && FPainter->isActive())
        FPainter->end();
    FPainter.reset();
    FWriter.reset();
    FBuffer.reset();
}

QString TTARVIKLIBPDFPrinter::SaveFile(const QByteArray& Data)
{
    // a PDF holds a tax return: readable by its owner only
    constexpr int mode = 0600;
    // A name the caller gave is meant to be written again, so an existing file is replaced. The
    // generated names below never replace one.
    if (!FPDFFileName.isEmpty()) {
        const QString file = QFileInfo(FPDFFileName).absoluteFilePath();
        if (const int error = LibReplaceFile(file, Data, mode))
            throw EPrintError(QStringLiteral("Nie można zapisać pliku PDF %1: %2.")
                                  .arg(QDir::toNativeSeparators(file), LibFileErrorText(error)));
        return file;
    }
    // a name taken meanwhile, or anything left at it (a link too), moves on to the next number
    for (int counter = 1; counter <= 9999; ++counter) {
        // The first try has no number, the second ends in "(2)": two prints within the same minute
        // share the stamp and differ only in this.
        const QString name = counter == 1 ? QStringLiteral("PDFFormul_%1.PDF").arg(FStamp)
                                          : QStringLiteral("PDFFormul_%1(%2).PDF").arg(FStamp).arg(counter);
        const QString file = QDir(FFolder).absoluteFilePath(name);
        const int error = LibWriteNewFile(file, Data, mode);
        if (error == 0)
            return file;
        // Only a taken name leads to the next number; a full disk or a missing right would fail
        // for every name.
        if (error != EEXIST)
            throw EPrintError(QStringLiteral("Nie można zapisać pliku PDF %1: %2.")
                                  .arg(QDir::toNativeSeparators(file), LibFileErrorText(error)));
    }
    throw EPrintError(QStringLiteral("Nie można zapisać pliku PDF w folderze %1: wszystkie nazwy są zajęte.")
                          .arg(QDir::toNativeSeparators(FFolder)));
}

void TTARVIKLIBPDFPrinter::AbortDoc()
{
    // Only EndDoc saves, so no file results; a folder made by BeginDoc stays.
    DropDocument();
}

void TTARVIKLIBPDFPrinter::EndDoc()
{
    // whatever follows, the printer is no longer printing
    const bool ended = FPainter && FPainter->isActive() && FPainter->end();
    // Read after end(), which completes the PDF, and before DropDocument, which destroys the
    // buffer.
    const QByteArray data = FBuffer ? FBuffer->data() : QByteArray();
    DropDocument();
    if (!ended || data.isEmpty())
        throw EPrintError(QStringLiteral("Nie udało się utworzyć pliku PDF."));
    const QString file = SaveFile(data);
    FLastFileName = file;
    QStringList notes;
    // The file is already saved here, so a viewer or file manager that does not start only adds a
    // note to the message and does not fail the job.
    if (AutoLaunch && !ShellOpenFile(file, QString()))
        notes << QStringLiteral("Nie udało się otworzyć pliku w przeglądarce PDF.");
    if (OpenFolderAfterSave && !ShellOpenFile(QFileInfo(file).absolutePath(), QString()))
        notes << QStringLiteral("Nie udało się otworzyć folderu z plikiem w menedżerze plików: otwórz go sam, "
                                "wpisując ścieżkę podaną wyżej.");
    if (SendEmail) {
        const bool mailed = MailPdf(file, Title, QGuiApplication::applicationDisplayName());
        // Only a file made for the mail alone is put on the list that RemoveMailedPdfFiles
        // deletes. FSavedMessage stays empty in that case, as BeginDoc left it.
        if (!AutoLaunch && !OpenFolderAfterSave) {
            // made for the mail alone; a failed mail has said where the file stays
            if (mailed)
                mailedFiles() << file;
            return;
        }
    }
    // The folder "for temporary files" was not chosen by the user: he is told what it is, and
    // how he finds it below his home (the folders on the way are hidden).
    // (the path alone: the file is written, nothing is made or refused here any more)
    const bool temporary = !FFolder.isEmpty() && QFileInfo(file).absolutePath() == privatePdfPath();
    FSavedMessage = (temporary ? QStringLiteral("Plik PDF zapisano w folderze programu na pliki tymczasowe:\n%1")
                               : QStringLiteral("Plik PDF zapisano:\n%1"))
                        .arg(QDir::toNativeSeparators(file));
    if (temporary) {
        const QString home = QDir::homePath();
        // The slash keeps a neighbour with a longer name from matching: /home/abc/x.pdf does not
        // lie in /home/ab.
        if (file.startsWith(home + QLatin1Char('/'))) {
            FSavedMessage += QStringLiteral("\n\nTen folder leży w Twoim folderze domowym (%1).").arg(QDir::toNativeSeparators(home));
            // The way from the home folder, such as .cache/FormQel/PDF, is split so that one part
            // starting with a dot is enough for the hint about hidden folders.
            const QStringList way = QDir(home).relativeFilePath(QFileInfo(file).absolutePath()).split(QLatin1Char('/'));
            if (std::any_of(way.begin(), way.end(), [](const QString& Part) { return Part.startsWith(QLatin1Char('.')); }))
                FSavedMessage += QStringLiteral(" Folder, którego nazwa zaczyna się od kropki, jest ukryty: menedżer plików "
                                                "pokazuje go po naciśnięciu Ctrl+H.");
        }
    }
    for (const QString& note : notes)
        FSavedMessage += QLatin1String("\n\n") + note;
}

// ---- mail -----------------------------------------------------------------------------------

static TMailProgramSeam& mailProgramSeam()
{
    // Gives 0 when the program answered, its exit code when it failed and -1 for any other
    // outcome; MailPdf picks its message by the sign.
    static TMailProgramSeam seam = [](const QString& Program, const QStringList& Arguments) {
        const TDesktopLaunch launch = LaunchDesktopProgram(Program, Arguments);
        switch (launch.Outcome) {
        case TDesktopLaunch::Answered: return 0;
        case TDesktopLaunch::Failed: return launch.ExitCode;
        default: return -1;
        }
    };
    return seam;
}

const TMailProgramSeam& MailProgramSeam()
{
    return mailProgramSeam();
}

// Hands back the seam in use before, the default one included, so the caller can restore it.
TMailProgramSeam InstallMailProgramSeam(TMailProgramSeam Seam)
{
    return std::exchange(mailProgramSeam(), std::move(Seam));
}

bool MailPdf(const QString& FileName, const QString& Subject, const QString& ApplicationTitle)
{
    const QString body = QStringLiteral("To jest plik PDF z formularzem utworzony programem \"%1\".").arg(ApplicationTitle);
    // Each argument is an item of its own, so blanks in the title or the path need no quoting.
    const int code = MailProgramSeam()(QStringLiteral("xdg-email"), {QStringLiteral("--subject"), Subject, QStringLiteral("--body"), body,
                                                                     QStringLiteral("--attach"), FileName});
    if (code == 0)
        return true;
    // the PDF stays where it was written
    const QString why = code < 0 ? QStringLiteral("Nie znaleziono programu pocztowego (xdg-email).")
                                 : QStringLiteral("Program pocztowy zakończył się błędem (kod %1).").arg(code);
    ShowLibMessageBox(QStringLiteral("Nie można wysłać pliku PDF pocztą elektroniczną. %1\nPlik PDF zapisano: %2")
                          .arg(why, QDir::toNativeSeparators(FileName)),
                      QStringLiteral("Uwaga"), MB_ICONEXCLAMATION);
    // On false EndDoc keeps the file off the list for deletion, so the path shown to the user
    // stays valid.
    return false;
}

namespace {

// Where the private folder for PDF files lies; empty when the user has no cache folder.
QString privatePdfPath()
{
    // Only works out the path and creates nothing, which lets EndDoc use it for a comparison;
    // PrivatePdfFolder makes the folder.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : QDir(cache).absoluteFilePath(QStringLiteral("FormQel/PDF"));
}

} // namespace

QString PrivatePdfFolder()
{
    const QString folder = privatePdfPath();
    // There is no fallback to a shared temporary folder: without a folder of the user's own the
    // job fails.
    if (folder.isEmpty())
        throw EPrintError(QStringLiteral("Nie można ustalić folderu użytkownika na pliki PDF."));
    if (const int error = LibMakePrivateFolder(folder))
        throw EPrintError(QStringLiteral("Nie można przygotować folderu %1 na pliki PDF: %2.")
                              .arg(QDir::toNativeSeparators(folder), LibFileErrorText(error)));
    return folder;
}

// Kept apart from EndDoc because the mail program may still read the attachment after MailPdf has
// returned.
void RemoveMailedPdfFiles()
{
    for (const QString& file : mailedFiles())
        QFile::remove(file);
    // The list is emptied even when a file could not be removed, so a second call does not try it
    // again.
    mailedFiles().clear();
}

}  // namespace formqel
