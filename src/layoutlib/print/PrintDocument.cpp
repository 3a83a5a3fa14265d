/*
 * Lays out the small pages of a sheet in device pixels and paints them on a printer's canvas.
 * PrintPagesToPrinter walks the chosen entries, opens, splits and ends the jobs, and paints each
 * sheet through PaintSheet. PaintSheet collects the page definitions, lets LayoutSheet fill in
 * their turn, scale and bounds, then handles each page twice: measured on a small image with the
 * printer's resolution, then drawn on the canvas. LayoutSheet repeats its rounds on one
 * TSheetLayout, whose scale, method and shift change from round to round. Lengths are in 0.01 mm
 * until LogToPix makes them pixels, and angles are in tenths of a degree.
 */
#include "layoutlib/print/PrintDocument.h"

#include "layoutlib/print/LibUi.h"
#include "layoutlib/print/PagePanels.h"

#include "layoutlib/model/Kvd2Canvas.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"
#include "layoutlib/model/Kvd2Render.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace formqel {

namespace {



// The page's rectangle turned by Angle about (0, 0), in 0.01 mm.
TRect turned(const TRect& R, int Angle)
{
    TPoints p = RectToPoints(R, false);
    // A multiple of 3600 is a whole turn, so the corners can stay as they are.
    if (Angle % 3600 != 0)
        RotatePoints(p, QPoint(0, 0), Angle);
    return PointsBoundsRect(p);
}

// Turns 0.01 mm into pixels at a percentage scale: 21000 at 100 % and 600 dpi gives 4961, at 50 %
// it gives 2480.
int scaled(int Value, double Scale, int Dpi)
{
    return int(std::lround(double(Value) * Scale / 100.0 * Dpi / 2540.0));
}

// "Combine": -2 on an axis takes the other axis' factor, -2 on both the smaller.
void combine(double SX, double SY, double& FX, double& FY)
{
    // Factors of 97 and 68 with -2 on both axes become 68 and 68, so the page keeps its
    // proportions and still fits both ways. An axis with another negative value keeps the factor
    // worked out for it alone.
    if (SX == -2 && SY == -2)
        FX = FY = std::min(FX, FY);
    else if (SX == -2)
        FY = FX;
    else if (SY == -2)
        FX = FY;
}

// Adds one pixel to the size of a non-zero shift, so that rounding to pixels does not eat into the
// distance wanted: 5 becomes 6 and -5 becomes -6.
int awayFromZero(int V)
{
    return V > 0 ? V + 1 : V - 1;
}

// One sheet being laid out: the pages' scales and rectangles (kept, pixels), in up to four
// rounds (a second one for dual pages with a fitting scale, another when the pages are too
// large for the printable area).
struct TSheetLayout {
    // The references belong to the caller of LayoutSheet, so this object must not outlive that
    // call.
    const TPagesSetup& Setup;
    const int Index;
    const bool DualPagesMode;
    const TPrinterMargins& M;
    std::vector<TSheetPage>& Pages;
    // The constructor raises both to at least 1, because PixToLog answers 0 for a resolution of 0
    // and the fitting would then work with empty sizes.
    const int dx, dy;
    const int SA;
    // Percent per axis; a negative value asks for a fitting scale. LayoutSheet sets it to -2 on
    // both axes when the pages are too large, and scaleDualPair replaces it with the factors
    // found.
    TScaleXY S;
    TPageScaleMethod method;
    // Set once a round meets a scale that is not positive and not cleared again, so it still tells
    // a fitted sheet apart after scaleDualPair has put positive factors in S.
    bool fit = false;
    // 0 until scaleDualPair has found the factors, then 1: dualPosition then shrinks the offsets
    // and starts from the printable area.
    int pass = 0;
    QPoint shift{0, 0};  // 0.01 mm in the second dual pass, pixels at the end
    // Runs parallel to Pages by index; the entries of placeholders stay null rectangles.
    std::vector<QRect> kept;

    // The scale and the method are copied out of Setup, so the rounds can change them without
    // touching the caller's setup. A sheet without large pages counts as psm_auto.
    TSheetLayout(const TPagesSetup& Setup, int Index, bool DualPagesMode, const TPrinterMargins& M,
                 std::vector<TSheetPage>& Pages)
        : Setup(Setup), Index(Index), DualPagesMode(DualPagesMode), M(M), Pages(Pages), dx(std::max(1, M.lpx)),
          dy(std::max(1, M.lpy)), SA(Setup.SheetAngle(Index)), S(Setup.SheetScale(Index)),
          method(Setup.LargePages(Index) ? Setup.LargePages(Index)->ScaleMethod : psm_auto), kept(Pages.size())
    {
    }

    void scalePage(TSheetPage& page, const TRect& natural)
    {
        // Only a scale that is positive on both axes is used as given; otherwise the sheet counts
        // as fitted.
        if (S.scaleX > 0 && S.scaleY > 0) {
            page.Scale = S;
            return;
        }
        fit = true;
        // A fitted pair needs one common scale, so its pages are first placed at 100 % and
        // scaleDualPair measures them together.
        if (DualPagesMode) {
            page.Scale = {100, 100};
            return;
        }
        const int w100 = scaled(natural.Right - natural.Left, 100, dx), h100 = scaled(natural.Bottom - natural.Top, 100, dy);
        double fx = S.scaleX, fy = S.scaleY;
        // Fits the width into the printable area less a hundredth. An area of 20000 at 600 dpi
        // leaves 19800, which is 4677 pixels; a page 21000 wide is 4961 pixels, so the factor is
        // about 94.3 %. A page of no width gets 100 and avoids the division by zero.
        if (S.scaleX < 0)
            fx = w100 > 0 ? double(LogToPix(M.sheetAreaW - M.sheetAreaW / 100, dx)) / w100 * 100 : 100;
        if (S.scaleY < 0)
            fy = h100 > 0 ? double(LogToPix(M.sheetAreaH - M.sheetAreaH / 100, dy)) / h100 * 100 : 100;
        combine(S.scaleX, S.scaleY, fx, fy);
        page.Scale = {fx, fy};
    }

    // A page of a dual pair: placed after the one before it, turned with the sheet.
    QPoint dualPosition(const TSheetPage& page, int A, bool first, int previousSmall, QRect& R) const
    {
        // In a fitted pair the first page is the origin from which the other is measured; its real
        // place on the sheet is added only in the second pass.
        QPoint P = first && fit ? QPoint(0, 0) : Setup.SmallPagePosition(Index, page.Small, method, true);
        // A later page's position counts from the page before it. Without fitting that page has an
        // offset of its own, which has to be added here.
        if (!first && !fit && previousSmall >= 0)
            P += Setup.SmallPagePosition(Index, previousSmall, method, true);
        if (A != 0 && SA != 0) {
            // The remainder is brought into 0..3599, so -900 is treated as 2700. R starts at (0,
            // 0) and is moved to the side where a turn about that corner leaves the page: up for
            // 900, left and up for 1800, left for 2700.
            switch (((SA % 3600) + 3600) % 3600) {
            case 900:
                R.translate(0, -R.height());
                break;
            case 1800:
                R.translate(-R.width(), -R.height());
                break;
            case 2700:
                R.translate(-R.width(), 0);
                break;
            default:
                break;
            }
        }
        // The offset between the pages turns with the sheet, or the pages would turn in place and
        // overlap.
        if (SA != 0)
            P = RotatePoint(P, QPoint(0, 0), SA);
        // The offsets were measured at 100 %, so they shrink with the pages: 14850 at 70 % becomes
        // 10395. Here shift is still in 0.01 mm, like everything else in the sum.
        if (pass == 1)
            P = QPoint(int(std::trunc(P.x() * S.scaleX / 100)), int(std::trunc(P.y() * S.scaleY / 100))) +
                QPoint(M.LeftMarg, M.TopMarg) + Setup.SmallPageCorrection(Index, 0) + shift;
        return P;
    }

    QPoint singlePosition(const TSheetPage& page) const
    {
        QPoint P = Setup.SmallPagePosition(Index, page.Small, method, false);
        // A fitted axis ignores the position from the setup and starts half of the spare hundredth
        // inside the area: with a margin of 500 and an area of 20000 the page starts at 600.
        if (S.scaleX < 0)
            P.setX(M.LeftMarg + M.sheetAreaW / 200);
        if (S.scaleY < 0)
            P.setY(M.TopMarg + M.sheetAreaH / 200);
        if (fit)
            P += Setup.SmallPageCorrection(Index, 0);
        return P;
    }

    // One round: every page's turn, scale and rectangle.
    void placePages()
    {
        bool first = true;
        int previousSmall = -1;
        for (size_t i = 0; i < Pages.size(); ++i) {
            TSheetPage& page = Pages[i];
            // A placeholder takes no part: it neither counts as the first page nor becomes the
            // page the next one is placed after.
            if (!page.PageDefID)
                continue;
            const int A = Setup.SmallPageAngle(Index, page.Small);
            page.RotateAngle = A + SA;
            const TRect natural = turned(page.PageRect, page.RotateAngle);
            scalePage(page, natural);
            // The extra pixel keeps the rectangle of even an empty page from being null, which
            // unite reads as nothing collected yet.
            QRect R(0, 0, scaled(natural.Right - natural.Left, page.Scale.scaleX, dx) + 1,
                    scaled(natural.Bottom - natural.Top, page.Scale.scaleY, dy) + 1);
            // dualPosition may also move R for a turned page, so it has to run before R is
            // translated to P.
            const QPoint P = DualPagesMode ? dualPosition(page, A, first, previousSmall, R) : singlePosition(page);
            R.translate(LogToPix(P.x(), dx), LogToPix(P.y(), dy));
            kept[i] = R;
            first = false;
            previousSmall = page.Small;
        }
    }

    // Bounds of the pages laid out, in pixels; a null rectangle means that the sheet has
    // placeholders only.
    QRect unite() const
    {
        QRect u;
        for (size_t i = 0; i < Pages.size(); ++i)
            if (Pages[i].PageDefID)
                u = u.isNull() ? kept[i] : u.united(kept[i]);
        return u;
    }

    // dual pages turned together: their common corner goes where the first page belongs
    void placeTurnedPair()
    {
        // The turn about (0, 0) can leave the pair left of or above the sheet's corner, so the
        // target corner is worked out afresh, for a fitted sheet from the printable area.
        const QPoint Q = !fit ? Setup.SmallPagePosition(Index, 0, method, true)
                              : QPoint(M.LeftMarg, M.TopMarg) + Setup.SmallPageCorrection(Index, 0) + shift;
        const QRect u = unite();
        // One translation for all pages keeps their distance from each other.
        const QPoint by = QPoint(LogToPix(Q.x(), dx), LogToPix(Q.y(), dy)) - u.topLeft();
        for (size_t i = 0; i < Pages.size(); ++i)
            if (Pages[i].PageDefID)
                kept[i].translate(by);
    }

    // Pages that fit the printable area keep 1 mm from its edges (shift, pixels); false
    // when they are too large for it.
    bool shiftIntoArea(const QRect& u)
    {
        // Compared in 0.01 mm, with one more pixel on each side so that a page ending exactly on
        // the edge still counts in full.
        const int W = PixToLog(u.width() + 1, dx), H = PixToLog(u.height() + 1, dy);
        if (W > M.sheetAreaW || H > M.sheetAreaH)
            return false;
        QPoint O(PixToLog(u.left(), dx), PixToLog(u.top(), dy));
        // Right and bottom come first. On a sheet 21000 wide with a right margin of 500, a page at
        // 1000 that is 19800 wide would need 20900 with its 1 mm, beyond 20500, so it moves by
        // -400 to 600.
        if (M.sheetWidth - M.RightMarg < O.x() + W + 100)
            shift.setX(M.sheetWidth - M.RightMarg - O.x() - W - 100);
        if (M.sheetHeight - M.BottomMarg < O.y() + H + 100)
            shift.setY(M.sheetHeight - M.BottomMarg - O.y() - H - 100);
        O += shift;
        // Left and top come last and so win when 1 mm cannot be kept on both sides. With margins
        // of 500 a page 19950 wide at 600 is first moved by -150, then this test brings the shift
        // back to 0. O already contains the shift, hence the subtraction.
        if (O.x() - 100 < M.LeftMarg)
            shift.setX(M.LeftMarg + shift.x() - O.x() + 100);
        if (O.y() - 100 < M.TopMarg)
            shift.setY(M.TopMarg + shift.y() - O.y() + 100);
        // From here shift is in pixels, as LayoutSheet adds it to the finished rectangles.
        if (!shift.isNull()) {
            shift = QPoint(LogToPix(shift.x(), dx), LogToPix(shift.y(), dy));
            shift = QPoint(awayFromZero(shift.x()), awayFromZero(shift.y()));
        }
        return true;
    }

    // dual pages with a fitting scale: the pair measured at 100 % sets the factors
    void scaleDualPair()
    {
        const QRect u = unite();
        const int Wl = PixToLog(u.width(), dx), Hl = PixToLog(u.height(), dy);
        double fx = S.scaleX, fy = S.scaleY;
        if (S.scaleX < 0) {
            // Pages measuring 42000 together on an area 28000 wide get 27720 / 42000, which is 66
            // %. The shift of 140 is half of the 280 left over and centres the pair.
            fx = Wl ? double(M.sheetAreaW - M.sheetAreaW / 100) / Wl * 100 : 0;
            shift.setX(M.sheetAreaW / 200);
        }
        if (S.scaleY < 0) {
            fy = Hl ? double(M.sheetAreaH - M.sheetAreaH / 100) / Hl * 100 : 0;
            shift.setY(M.sheetAreaH / 200);
        }
        combine(S.scaleX, S.scaleY, fx, fy);
        // The factors replace the request in S, so the next round scales with them and LayoutSheet
        // no longer sees a negative value for this pair.
        S = {fx, fy};
        pass = 1;
    }
};

}  // namespace

void LayoutSheet(const TPagesSetup& Setup, int Index, bool DualPagesMode, bool DataLayerOnly, const TPrinterMargins& M,
                 std::vector<TSheetPage>& Pages)
{
    TSheetLayout l(Setup, Index, DualPagesMode, M, Pages);
    // A fixed scale that fits is done in one round. A single page that is too large takes two, and
    // a dual pair that is too large takes three: as asked, measured at 100 %, then placed with the
    // factors found.
    for (int round = 0; round < 4; ++round) {
        l.placePages();
        // The measuring round is left out, as only the size of the pair matters there.
        if (DualPagesMode && l.SA != 0 && !(l.fit && l.pass == 0))
            l.placeTurnedPair();
        // A single page gets its fitting factor within scalePage and is finished after one
        // placing; a dual pair is finished only when S holds no negative value.
        if (!DualPagesMode || (l.S.scaleX >= 0 && l.S.scaleY >= 0)) {
            // In a fitted pair the shift is already part of the positions, in 0.01 mm; left in
            // place it would be added again below as pixels.
            l.shift = QPoint(0, 0);
            const QRect u = l.unite();
            // shiftIntoArea stands last because it changes shift: fitted sheets, sheets with a
            // method of their own and prints of the data layer alone must stay exactly where they
            // were placed.
            if (l.fit || l.method != psm_auto || DataLayerOnly || u.isNull() || l.shiftIntoArea(u))
                break;
            // too large for the printable area: fitted keeping the proportions
            l.S = {-2, -2};
            // SmallPagePosition gets this method in the next round.
            l.method = psm_ProportionalJustify;
            continue;
        }
        l.scaleDualPair();
    }
    for (size_t i = 0; i < Pages.size(); ++i)
        if (Pages[i].PageDefID)
            Pages[i].Bounds = l.kept[i].translated(l.shift.x(), l.shift.y());
}

// ---- the print document ---------------------------------------------------------------------

TKVD2VCLPrintDocument::TKVD2VCLPrintDocument() = default;

TKVD2VCLPrintDocument::~TKVD2VCLPrintDocument() = default;

TTARVIKLIBCustomPrinter* TKVD2VCLPrintDocument::Printer()
{
    return FPrinter.GetOrMake();
}

void TKVD2VCLPrintDocument::SetPrinter(TTARVIKLIBCustomPrinter* P)
{
    FPrinter.Reset(P);
}

bool TKVD2VCLPrintDocument::IsDataLayerOnly() const
{
    return VisibleLayersSymbols.trimmed().compare(QLatin1String("dt"), Qt::CaseInsensitive) == 0;
}

bool TKVD2VCLPrintDocument::PrintPagesToPrinter()
{
    bool result = true;
    TTARVIKLIBCustomPrinter* printer = Printer();
    // Copies, collation and title are set before BeginDoc, which takes the title into the job.
    printer->SetCopies(Copies);
    printer->SetCollate(Collate);
    printer->Title = Title;
    // the pages printed add up in the printer's output: the run and each document have a budget
    const TKVD2DrawingRun run;
    try {
        printer->BeginDoc();
        // Sheets painted since the job or, in a PDF, the document began. At 0 the page opened by
        // BeginDoc is still unused, so no NewPage is needed.
        int n = 0;
        FLastFormulDataID.clear();
        for (size_t e = 0; e < PagesToPrint.size(); ++e) {
            const TRPagesToPrint& entry = PagesToPrint[e];
            bool paused = false;
            // The first entry does not pause, and the handler can turn a pause down through
            // canStop.
            if (e > 0 && entry.StopBeforePrint && printer->PauseInclude()) {
                bool canStop = true;
                if (OnStopBeforePrintPage)
                    OnStopBeforePrintPage(entry, canStop);
                if (canStop) {
                    // The job is ended before the question, so that the sheets so far go to the
                    // printer while the user handles the paper.
                    printer->EndDoc();
                    const int answer = ShowLibMessageBox(
                        QStringLiteral("Oczekiwanie na drukowanie strony nr.%1...\nPrzełóż kartki i naciśnik \"Tak\"").arg(entry.PageNo),
                        QString(), MB_YESNOBUTTONS | MB_ICONEXCLAMATION);
                    // The job is already closed here, so stopping leaves nothing to end or abort.
                    if (answer != ID_YESANSWER) {
                        result = false;
                        break;
                    }
                    printer->BeginDoc();
                    paused = true;
                    n = 0;
                }
            }
            if (!paused && n > 0) {
                // An empty page has no setup to ask and counts as part of the document before it.
                const QString dataID = entry.EmptyPage ? FLastFormulDataID : FPagesSetup.DataID(entry.PageSetupIndex);
                const bool otherDocument = dataID != FLastFormulDataID;
                if (!FormulsSeparate) {
                    printer->NewPage();
                } else if (printer->IsPdf()) {
                    printer->NewPage();
                    // After three sheets the first NewPage opens page 4 and this one page 5. After
                    // two, page 3 is already odd and n simply runs on.
                    if (otherDocument && n % 2 == 1) {
                        printer->NewPage();  // each document begins on an odd page
                        n = 0;
                    }
                } else if (otherDocument) {
                    // On a system printer each document becomes a job of its own.
                    printer->EndDoc();
                    printer->BeginDoc();
                    n = 0;
                } else {
                    printer->NewPage();
                }
            }
            // An empty entry leaves blank the page opened for it above.
            if (entry.EmptyPage || entry.PageSetupIndex < 0 || entry.PageSetupIndex >= FPagesSetup.Count())
                continue;
            FLastFormulDataID = FPagesSetup.DataID(entry.PageSetupIndex);
            ++n;
            PrintSheet(entry.PageSetupIndex);
            // past the budget the job is dropped whole: a print that lacks pages could pass for all
            if (!run.Refusal().isEmpty())
                throw EPrintError(QStringLiteral("Wydruk został przerwany. %1").arg(run.Refusal()));
        }
    } catch (...) {
        // An EndDoc that throws has already let go of its painter, so there is no second attempt
        // to close that job.
        if (printer->Printing()) {
            try {
                printer->AbortDoc();
            } catch (...) {
                // the failure that stopped the job is the one passed on below
            }
        }
        throw;
    }
    // This last EndDoc lies outside the try block, so its failure goes straight to the caller.
    // After a refused pause nothing is printing and it is skipped.
    if (printer->Printing())
        printer->EndDoc();
    return result;
}

void TKVD2VCLPrintDocument::PrintSheet(int Index)
{
    TTARVIKLIBCustomPrinter* printer = Printer();
    QPainter* canvas = printer->Canvas();
    if (!canvas || !Formuls)
        return;
    PaintSheet(canvas, Formuls, FPagesSetup, Index, DualPagesMode, VisibleLayersSymbols, printer->PrinterMargins());
}

void PaintSheet(QPainter* Canvas, TKVD2VCLFormuls* Formuls, const TPagesSetup& Setup, int Index, bool DualPagesMode,
                const QString& VisibleLayersSymbols, const TPrinterMargins& M)
{
    if (!Canvas || !Formuls || Index < 0 || Index >= Setup.Count())
        return;
    const QString dataID = Setup.DataID(Index);
    // Data, definition and design are all needed; when one is missing the sheet stays blank
    // without an error.
    TKVD2FormulData* doc = Formuls->FormulDataByID(dataID);
    TKVD2FormulDefinition* def = doc ? doc->FormulDefinition() : nullptr;
    TKVD2FormulDesign* design = def ? def->FormulDesign() : nullptr;
    if (!design)
        return;
    std::vector<TSheetPage> pages;
    // Every small page gets an entry, even without a definition, so that the index in Small keeps
    // matching the setup.
    for (int s = 0; s < Setup.PageCount(Index); ++s) {
        TSheetPage page;
        page.Small = s;
        const int id = Setup.SmallPage(Index, s).PageDefID;
        if (TKVD2PageDefinition* pd = id ? def->PageDefByID(id) : nullptr) {
            page.PageDefID = id;
            page.PageRect = pd->GetRect(nullptr, false);
        }
        pages.push_back(page);
    }
    const bool dataOnly = VisibleLayersSymbols.trimmed().compare(QLatin1String("dt"), Qt::CaseInsensitive) == 0;
    LayoutSheet(Setup, Index, DualPagesMode, dataOnly, M, pages);
    const QString layers = VisibleLayersSymbols.trimmed().isEmpty() ? AllLayerSymbols(design) : VisibleLayersSymbols;
    const QString correction = dataOnly ? Setup.FieldCorrectIDByDataID(dataID) : QString();
    // Bounds count from the corner of the sheet but the canvas starts at the printable area, so O
    // is taken off every position: a margin of 500 at 600 dpi is 118 pixels.
    const QPoint O(LogToPix(M.LeftMarg, M.lpx), LogToPix(M.TopMarg, M.lpy));
    // the page is built with the printer's metrics on an image of its resolution, then drawn
    QImage measure(1, 1, QImage::Format_RGB32);
    // QImage takes dots per metre: 600 dpi becomes 23622.
    measure.setDotsPerMeterX(int(std::lround(M.lpx / 0.0254)));
    measure.setDotsPerMeterY(int(std::lround(M.lpy / 0.0254)));
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // without widgets (a run with no user interface) the painters draw alone
        for (const TSheetPage& page : pages) {
            if (!page.PageDefID)
                continue;
            std::unique_ptr<TKVD2PagePainter> painter(design->NewPagePainter(page.PageDefID));
            if (!painter)
                continue;
            painter->SetScale(page.Scale);
            painter->SetRotateAngle(page.RotateAngle);
            painter->SetFieldsCorrectID(correction);
            QPainter mp(&measure);
            TKVD2CustomCanvas measuring(&mp);
            const QRect at = painter->GetRect(&measuring, page.Scale);
            // The painter's own rectangle need not start at (0, 0), so its corner is subtracted to
            // bring the page exactly onto Bounds.
            painter->SetDXY(page.Bounds.topLeft() - O - at.topLeft());
            painter->CreateMetaFile(&measuring, layers, dataID);
            // Ended before the next page, since an image can have only one active painter at a
            // time.
            mp.end();
            // What one page changes on the printer's painter must not carry over to the next.
            Canvas->save();
            TKVD2CustomCanvas out(Canvas);
            painter->Paint(&out, layers, nullptr);
            Canvas->restore();
        }
        return;
    }
    // an off-screen page panel per page, as on screen: measured, then painted onto the printer
    for (const TSheetPage& page : pages) {
        if (!page.PageDefID)
            continue;
        TKVD2VCLPagePanel panel;
        panel.SetVCLFormuls(Formuls);
        panel.SetFormulDefSymbol(def->Symbol);
        panel.SetFormulDefVersion(def->Version);
        panel.SetFormulDataID(dataID);
        // Page numbers on the panel count from 1, Small from 0.
        panel.SetPageNum(page.Small + 1);
        panel.SetPageDefID(page.PageDefID);
        panel.SetScaleX(page.Scale.scaleX);
        panel.SetScaleY(page.Scale.scaleY);
        panel.SetRotateAngle(page.RotateAngle);
        panel.SetFieldsCorrectID(correction);
        panel.SetVisibleLayersSymbols(layers);
        panel.ToPrinter = true;
        panel.setGeometry(page.Bounds);
        {
            QPainter mp(&measure);
            // The first call only works out the transformation with the printer's metrics; the
            // second, with the flag off again, draws on the real canvas.
            panel.NoPaintTransformOnly = true;
            panel.PaintPage(&mp, nullptr, page.Bounds.topLeft() - O);
        }
        panel.NoPaintTransformOnly = false;
        panel.PaintPage(Canvas, nullptr, page.Bounds.topLeft() - O);
    }
}

bool PrintSheets(TKVD2VCLFormuls* Formuls, TTARVIKLIBCustomPrinter* Printer, const QString& Sheets, bool DualPagesMode,
                 bool FormulsSeparate, const QString& Title)
{
    // Copies stays 1 and Collate false here, and PrintPagesToPrinter sets both on the given
    // Printer, replacing what it had. The empty layer list makes PaintSheet take all layers.
    TKVD2VCLPrintDocument doc;
    doc.SetPrinter(Printer);
    doc.Formuls = Formuls;
    doc.DualPagesMode = DualPagesMode;
    doc.FormulsSeparate = FormulsSeparate;
    doc.Title = Title;
    TPagesSetup setup;
    CreateOrgPagesSetup(Formuls, DualPagesMode, setup);
    doc.SetPagesSetup(setup);
    QString why;
    doc.PagesToPrint = SelectPagesToPrint(AllPagesToPrint(Formuls, DualPagesMode, setup), Sheets, &why);
    // A selection that cannot be used, or that leaves no sheet, is reported before a job is
    // opened.
    if (!why.isEmpty())
        throw EPrintError(why);
    if (doc.PagesToPrint.empty())
        throw EPrintError(QStringLiteral("Brak stron do wydrukowania."));
    return doc.PrintPagesToPrinter();
}

}  // namespace formqel
