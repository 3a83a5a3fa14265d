// The document viewer: chosen pages of the documents of a set as page panels in rows of a fixed
// number of columns, at a given scale or fitted to the width. The pages are panned by dragging
// them (scrolling on by itself while the pointer is outside during a drag), scrolled by keys and
// the wheel; a click is handed to the owner.
#pragma once

#include "layoutlib/print/PagePanels.h"

#include <QHash>
#include <QScrollArea>
#include <QTimer>

#include <functional>

namespace formqel {

class TKVD2BasicGraph;
class TKVD2VCLFormuls;

// The viewer's page list (PagesSpecification) read into its items: each document with its page
// entries. Items are a comma text ("doc=page=1;2" or, holding commas, "\"doc=page=1,page=3\""
// quoted whole); an item without pages takes the document's default pages.
struct TPagesSpecItem {
    QString DataID;
    struct Entry {
        QString PageID;
        QStringList Numbers;
    };
    std::vector<Entry> Pages;
};
std::vector<TPagesSpecItem> ParsePagesSpecification(const QString& Text);

class TKVD2VCLCustomDocumentViewer : public QScrollArea {
public:
    explicit TKVD2VCLCustomDocumentViewer(QWidget* Parent = nullptr);
    ~TKVD2VCLCustomDocumentViewer() override;

    TKVD2VCLFormuls* Formuls() const { return FFormuls; }
    void SetFormuls(TKVD2VCLFormuls* F);
    // Taken at the next UpdatePanels / UpdatePanelsPosition.
    int AnglePages = 0;
    int ColumnPageCount = 1;
    int PanelsMarginX = 0, PanelsMarginY = 0;
    double Scale = 100;  // percent; -1 fits the widest row to the width
    QString PagesSpecification;
    Qt::CursorShape MovePageCursor = Qt::SizeAllCursor;
    // Layers shown; read empty, it is every layer of every definition.
    QString VisibleLayersSymbols();
    void SetVisibleLayersSymbols(const QString& V);
    // A click on the pages (viewport coordinates); Used ends its handling.
    std::function<void(const QPoint& ClickPoint, bool& Used)> OnMouseClick;

    int PagePanelsCount() { return FPagePanels.Count(); }
    TKVD2VCLCustomPagePanel* PagePanels(int I) { return FPagePanels.Items(I); }
    // The panel under a point of the viewport, or nullptr; Local gets the point on the panel.
    TKVD2VCLCustomPagePanel* PanelAt(const QPoint& ViewportPoint, QPoint* Local = nullptr);
    // "symbol=caption" of the layers: of the panels shown, or of every definition.
    void GetLayers(QStringList& LayerList, bool VisiblePanelsOnly);
    void RepaintAll();
    virtual void RepaintElements(const std::vector<TKVD2BasicGraph*>& Elements);
    virtual void RepaintModifiedElements() {}
    virtual void UpdatePanels();
    virtual void UpdatePanelsPosition();
    // The pixel arithmetic of the layout, for owners and tests.
    static constexpr int LeftMargin = 5, RightMargin = 5, TopMargin = 20, BottomMargin = 10, PageGap = 5, RowGap = 30;
    bool IsMouseDown() const { return FIsMouseDown; }

protected:
    virtual void DoMouseClick(const QPoint& ClickPoint, bool& Used);
    void TakeInPanel(TKVD2VCLCustomPagePanel* Panel, int Position);
    void LetPanelGo(TKVD2VCLCustomPagePanel* Panel);
    QWidget* Content() const { return FContent; }
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void MoveTimerTimer();
    void CursorTimerTimer();
    // Measures the rows at a scale: widest row's width, fixed part and gaps, and total height.
    struct RowsMeasure {
        int Width = 0, Fixed = 0, Gaps = 0, Height = 0;
    };
    RowsMeasure MeasureRows(double S, bool AtOwnScale);
    double FitScale(int AvailableWidth);

    TKVD2VCLFormuls* FFormuls = nullptr;
    QWidget* FContent = nullptr;
    TPagePanelList FPagePanels;
    QString FVisibleLayersSymbols;
    QTimer FCursorTimer, FMoveTimer, FUpdateTimer;
    bool FIsMouseDown = false;
    QPoint FMousePoint, FMousePointStart;
    // clones made for further numbers of one page, kept so that a new layout reuses them
    QHash<QString, int> FClones;
};

}  // namespace formqel
