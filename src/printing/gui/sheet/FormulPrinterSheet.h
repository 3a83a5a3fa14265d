// The sheet of printer paper at the centre of the program's own print window: white, in the
// paper's proportions, with the printable area framed in red and the pages of one document
// placed on it as page panels. It owns the logical pages read from a page-selection text, the
// panels (one per placed page, shown while their logical page is current), the grid that
// places them, the scaling, fitting, aligning and turning commands, the adjustments still due
// on each logical page, and the print loop that draws the chosen sheets on a printer. It knows
// the document, never owns it. Positions are in tenths of a millimetre from the paper's
// top-left corner; the printer's measures turn them into printer and sheet pixels.
#pragma once

#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/sheet/PageLists.h"

#include "formmodel/document/FormulData.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TFormulPanel;
class TScaler;
class TSheetPagePanel;
class TSheetPrintableFrame;

enum TArrangePages { ap_LeftToRight, ap_TopToBottom };

// A rectangle of the paper with exclusive right and bottom edges, in tenths of a millimetre.
struct TSheetRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

// Called while printing: a logical page begins (Page nullptr, Text empty), one of its pages is
// drawn (Page set), or the wait prompt of a logical page is shown (Text the prompt).
using TPrintPageEvent = std::function<void(TLogPagesRec* LogPage, TPagesRec* Page, const QString& Text)>;

class TFormulPrinterSheet : public QWidget {
public:
    explicit TFormulPrinterSheet(QWidget* Parent = nullptr);
    ~TFormulPrinterSheet() override;

    // ---- document and printer --------------------------------------------------------------
    TFormulData* FormulData() const { return m_link.Document(); }
    void SetFormulData(TFormulData* Data);
    // The measures of the printer the sheet shows (NoPrinterMetrics() until set); lays out again.
    void SetPrinterMetrics(const TPrinterMetrics& Metrics);
    const TPrinterMetrics& PrinterMetrics() const { return m_metrics; }
    // Makes the sheet as large as Available allows in the paper's proportions.
    void FitSheetToPaper(QSize Available);

    // ---- grid ----------------------------------------------------------------------------------
    int Rows() const { return m_rows; }
    void SetRows(int Value);
    int Cols() const { return m_cols; }
    void SetCols(int Value);
    int DistancePageX() const { return m_distanceX; }
    void SetDistancePageX(int Value);
    int DistancePageY() const { return m_distanceY; }
    void SetDistancePageY(int Value);
    TArrangePages ArrangePages() const { return m_arrange; }
    void SetArrangePages(TArrangePages Value);

    // ---- logical pages -----------------------------------------------------------------------
    void SetPagesText(const QString& Text);
    QString GetPagesText() const { return m_logPages.GetText(); }
    int LogPageCount() const { return m_logPages.Count(); }
    TLogPagesList& LogPages() { return m_logPages; }
    TPagesList& Pages() { return m_logPages.Pages(); }
    QString GetLogPagePagesText(const TLogPagesRec& Rec) const { return m_logPages.PagesText(Rec); }
    int CurrentLogPage() const { return m_currentLogPage; }
    void SetCurrentLogPage(int Number);
    bool LogPageHasPage(int Id, int LogPage) const;
    void SetKeepPositions(bool Value) { m_keepPositions = Value; }

    // ---- scale -----------------------------------------------------------------------------------
    double Scale() const { return m_scale; }
    void SetScale(double Value);
    double ScaleHeight() const { return m_scaleHeight; }
    void SetScaleHeight(double Value);
    void SetLogPageScale(int LogPage, double Value);
    double GetLogPageScale(int LogPage) const;
    void SetLogPageScaleHeight(int LogPage, double Value);
    double GetLogPageScaleHeight(int LogPage) const;
    // False: every logical page takes the sheet's scale; True: each its own again.
    void ApplyScale(bool OwnScales);

    // ---- placing (LogPage 0 = the current one) ---------------------------------------------------
    void LayoutLogPage(bool Reset, int LogPage);
    void UpdateLogPage(int LogPage) { LayoutLogPage(false, LogPage); }
    void FitWidthToMargins(int LogPage);
    void FitHeightToMargins(int LogPage);
    void StretchToMargins(int LogPage);
    void FitToMargins(int LogPage);
    void AlignLeft(int LogPage);
    void AlignRight(int LogPage);
    void AlignTop(int LogPage);
    void ArrangeLeftToRight(int LogPage);
    void ArrangeTopToBottom(int LogPage);
    void SetAdjustFlag(TPageAdjust Member);
    void ApplyAdjustFlags(TLogPagesRec* Rec);
    void SetPagePosition(TPagesRec* Page, QPoint Point);
    // The union of the logical page's page rectangles (right and bottom inclusive).
    TSheetRect GetLogPageRect(int LogPage);
    const TSheetRect& MarginsRect() const { return m_margins; }

    // ---- turning and selection -------------------------------------------------------------------
    void SetPagesAngle(bool AllPages, int LogPage, double Angle);
    void RotatePages(bool AllPages, int LogPage, double Delta);
    int SelectedPageId() const;
    void DeselectAll();
    TFormulPanel* PanelOf(const TPagesRec* Page) const;

    // ---- layers and drawing corrections --------------------------------------------------------
    // The layers drawn. Until ApplyActiveLayers first runs every layer is drawn.
    const TActiveLayers& ActiveLayers() const { return m_activeLayers; }
    void AddActiveLayer(int Number) { m_activeLayers.Add(Number); }
    void RemoveActiveLayer(int Number) { m_activeLayers.Remove(Number); }
    void ClearActiveLayers() { m_activeLayers.Clear(); }
    // The active layers' numbers in ascending order, joined by ",".
    QString GetActiveLayersText() const;
    // Hands the active layers to every page shown and to the pages printed from now on.
    void ApplyActiveLayers();
    // The corrections offered (an INI text, a section per correction).
    TLayersCorrects& LayersCorrects() { return *m_layersCorrects; }
    void SetCorrectionsText(const QStringList& Lines);
    // The correction applied: a section of the corrections; any other name applies none.
    QString CorrectsName() const { return m_correctsName; }
    void SetCorrectsName(const QString& Name);
    // Every page shown reads its fields from the document again.
    void RefreshPanelFields();

    // ---- printing ----------------------------------------------------------------------------------
    void SetPrintBreak(bool Value) { m_printBreak = Value; }
    bool PrintBreak() const { return m_printBreak; }
    // Prints the logical pages of these numbers, one sheet each, on a job already begun. A
    // logical page marked S is a job of its own, released after the user's OK; Cancel stops.
    void Print(TPrintJob& Job, const QVector<int>& LogPages, int AALevel, const TPrintPageEvent& OnPrintPage);
    void RefreshPanels();

    std::function<void(TFormulPrinterSheet*, TFormulPanel*)> OnMovePanel, OnSelectedPanel;
    std::function<void()> OnSetPages, OnPageChange;
    // Runs Work, the sheet laying out the logical page Rec as its pending fit or alignment asks
    // (when the page is shown or printed): the layout's own work, not the user's.
    std::function<void(const TLogPagesRec& Rec, const std::function<void()>& Work)> OnLayoutWork;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    friend class TSheetPagePanel;
    friend class TSheetPrintableFrame;
    void BuildPanels();
    void ClearPanels();
    void UpdateScalers();
    void InvalidateLayout();
    TLogPagesRec* logPage(int LogPage) const;
    // The page's size on the paper at its panel's zoom (turned); blank pages by their own size.
    QSize ZoomedSize(const TPagesRec* Page) const;
    bool NextPagePosition(int ZoomedWidth, int ZoomedHeight, int& Row, int& Col, int& X, int& Y, int& XOff, int& YOff);
    void ScalePagePosition(TPagesRec* Page, double ScaleHeight, double Scale);
    void ScalePagePositions(TLogPagesRec* Rec, double ScaleHeight, double Scale);
    void SetPagesScale(const QVector<int>& Ids, bool MovePositions, double ScaleHeight, double Scale);
    void ResetForFitting(TLogPagesRec* Rec);
    void MovePages(TLogPagesRec* Rec, int DX, int DY);
    void Align(int LogPage, TPageAdjust Side);
    void Fit(int LogPage, TPageAdjust Kind);
    void Arrange(int LogPage, TArrangePages Order);
    // The pending adjustments of Rec applied and the logical page LogPage (0 the one shown)
    // laid out, through OnLayoutWork.
    void AdjustAndLayOut(TLogPagesRec* Rec, int LogPage);
    void PanelMoved(TSheetPagePanel* Panel);
    void PanelSelected(TSheetPagePanel* Panel);
    bool ConfirmWaitBeforePage(TLogPagesRec* Rec, const TPrintPageEvent& OnPrintPage);
    int logToSheet(int Value, bool Horizontal) const;

    // the layers and the correction values (as the page panels take them) of one page panel
    void ApplyLayersAndCorrects(TFormulPanel& Panel) const;

    TDataLink m_link;
    TActiveLayers m_activeLayers;
    bool m_layersApplied = false;
    std::unique_ptr<TLayersCorrects> m_layersCorrects;
    QStringList m_correctionsText, m_correctValues;
    QString m_correctsName;
    TPrinterMetrics m_metrics;
    std::unique_ptr<TScaler> m_printerScaler, m_sheetScaler;
    double m_ratioX = 0, m_ratioY = 0;
    TSheetRect m_margins;
    QRect m_marginsPixels;
    QWidget* m_printableFrame = nullptr;  // drawn above the pages
    TLogPagesList m_logPages;
    std::vector<std::unique_ptr<TSheetPagePanel>> m_panels;
    int m_rows = 1, m_cols = 1, m_distanceX = 100, m_distanceY = 100;
    TArrangePages m_arrange = ap_LeftToRight;
    int m_firstPageX = 100, m_firstPageY = 100;
    double m_scale = 100, m_scaleHeight = 100;
    int m_currentLogPage = 0;
    bool m_layoutPending = false, m_building = false, m_keepPositions = false, m_printBreak = false;
    int m_printDepth = 0;
};
