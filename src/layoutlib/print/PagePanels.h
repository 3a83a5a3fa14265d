// Page panels: a widget showing one page of one document through the page painter, scaled to
// the panel or the panel to the page. The same panel serves the viewers on screen, the field
// editors (which derive from it) and printing, where an off-screen panel paints onto the
// printer's canvas. Pixels and page coordinates (0.01 mm) convert both ways; elements and
// fields are found under a point; single elements repaint.
#pragma once

#include "layoutlib/model/Kvd2Base.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <vector>

class QPainter;

namespace formqel {

class TKVD2BasicGraph;
class TKVD2CustomCanvas;
class TKVD2DataFieldsDefinitions;
class TKVD2FieldDefinition;
class TKVD2FormulDefinition;
class TKVD2FormulDesign;
class TKVD2PageDefinition;
class TKVD2PagePainter;
class TKVD2VCLFormuls;
class TKVD2VCLPagePainter;

class TKVD2VCLCustomPagePanel : public QWidget {
public:
    explicit TKVD2VCLCustomPagePanel(QWidget* Parent = nullptr);
    ~TKVD2VCLCustomPagePanel() override;

    // What is shown. A change of the form's symbol or of the set drops the painter; so does a
    // change of the page or its number, so that the panel never shows another page than it says.
    QString FormulDefSymbol() const { return FFormulDefName; }
    void SetFormulDefSymbol(const QString& V);
    QString FormulDefVersion() const { return FFormulDefVersion; }
    void SetFormulDefVersion(const QString& V) { FFormulDefVersion = V; }
    QString FormulDataID() const { return FFormulDataID; }
    void SetFormulDataID(const QString& V) { FFormulDataID = V; }
    virtual int PageDefID() const { return FPageDefID; }
    // The page the panel was given (a placeholder's reads 0 through PageDefID).
    int StoredPageDefID() const { return FPageDefID; }
    void SetPageDefID(int V);
    int PageNum() const { return FPageNum; }
    void SetPageNum(int V);
    TKVD2VCLFormuls* VCLFormuls() const { return FVCLFormuls; }
    void SetVCLFormuls(TKVD2VCLFormuls* V);
    QString FieldsCorrectID() const { return FFieldsCorrectID; }
    void SetFieldsCorrectID(const QString& V);
    // Comma list of layers to paint; empty: every layer of the design.
    QString VisibleLayersSymbols() const { return FVisibleLayersSymbols; }
    void SetVisibleLayersSymbols(const QString& V) { FVisibleLayersSymbols = V; }
    int MarginX() const { return FMarginX; }
    void SetMarginX(int V) { FMarginX = V; }
    int MarginY() const { return FMarginY; }
    void SetMarginY(int V) { FMarginY = V; }
    int RotateAngle() const { return FRotateAngle; }
    void SetRotateAngle(int V) { FRotateAngle = V; }  // taken at the next UpdatePagePainter
    double ScaleX() const { return FScaleX; }
    double ScaleY() const { return FScaleY; }
    // A scale not above 0 (or not finite) is stored as 1.
    virtual void SetScaleX(double V);
    virtual void SetScaleY(double V);
    bool AdjustHorz() const { return FAdjustHorz; }
    bool AdjustVert() const { return FAdjustVert; }
    bool AdjustProp() const { return FAdjustProp; }
    void SetAdjustHorz(bool V);
    void SetAdjustVert(bool V);
    void SetAdjustProp(bool V);
    // The panel takes the size of its page (plus margins) when it paints.
    bool AutoSize = false;
    // A paint builds the page's display list and draws nothing (the measuring pass of printing).
    bool NoPaintTransformOnly = false;
    // The panel paints for a printer: on the canvas given by UpdateCanvas, shown or not.
    bool ToPrinter = false;

    QPoint DXY() const { return FDXY; }
    TKVD2PagePainter* PagePainter() const;
    TKVD2FormulDefinition* FormulDef() const;
    virtual TKVD2FormulDesign* GraphicsDefs() const;
    TKVD2DataFieldsDefinitions* DataFieldsDefinitions() const;
    TKVD2PageDefinition* PageDefinition();
    TKVD2PageDefinition* PageDefById(int ID) const;
    // Placeholder panels stand for an empty side of a sheet.
    virtual bool IsPlaceholder() const { return false; }
    // The text of an editor; a plain panel has none.
    virtual QString Text() const { return {}; }
    virtual void SetText(const QString&) {}

    virtual void UpdatePagePainter();
    // Paints (and measures) on Canvas from now on; nullptr: on the panel itself.
    void UpdateCanvas(QPainter* Canvas);
    virtual void AdjustPage();
    virtual bool AdjustPanelSize();
    // The page's pixel rectangle at a scale; empty without a painter.
    QRect GetRect(const TScaleXY& Scale);
    // The panel size the page needs at a scale: the page, the frame and twice the margins.
    QRect GetWindowRect(const TScaleXY& Scale);
    QSize SizeOrgLog();
    QSize SizeOrg();
    QPoint DPToLP(const QPoint& P);
    QRect DPToLP(const QRect& R);
    QPoint LPToDP(const QPoint& P);
    TPoints LPToDP(const TPoints& P);
    QRect LPToDP(const QRect& R);
    void GetElementsByPoint(const QPoint& P, std::vector<TKVD2BasicGraph*>& Elements, bool ElementsWithIDOnly);
    void GetFieldsByPoint(const QPoint& P, std::vector<TKVD2FieldDefinition*>& Fields);
    bool FindEditorRect(TKVD2FieldDefinition* Field, TRect& Rect, bool& FieldRectangleExists);
    bool FindPointsForDataField(TKVD2FieldDefinition* Field, TPoints& Points, bool& FieldRectangleExists,
                                bool UseFieldRectangle);
    // Gives every field that has elements on this page and no field rectangle a rectangle
    // around them, for finding and editing; it is never saved with the layout.
    virtual void AppendFieldsRectangle();
    // Appends "symbol=caption" of every layer used on the page, each once.
    void GetLayers(QStringList& LayerList);
    // Repaints the given elements of the page (after their values changed).
    void RepaintElements(const std::vector<TKVD2BasicGraph*>& Elements, bool Transform);
    void RepaintElementsByID(const std::vector<int>& IDs, bool Transform);
    // The painting step of a paint: on the panel's canvas, or the printer's with the panel's
    // top-left corner at Offset.
    void PaintPage(QPainter* Canvas, const QRegion* Region, const QPoint& Offset = QPoint());

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    // Runs F with the canvas the panel paints and measures on.
    template <class F>
    auto WithCanvas(F&& Fn);
    QString LayersToPaint() const;
    int FPageDefID = 0;

private:
    void DropPainter();
    // The page's painter, made first when the panel has none yet; nullptr without a page.
    TKVD2PagePainter* ReadyPagePainter();
    // another page or document: a new painter for it
    template <class T>
    void ShowOtherPage(T& Field, const T& V);
    QRegion FActiveRGN;
    int FDisableAdjustPage = 0;
    bool FAdjustHorz = false, FAdjustProp = true, FAdjustVert = false;
    QPainter* FExtCanvas = nullptr;
    QPoint FDXY;
    QString FFieldsCorrectID, FFormulDataID, FFormulDefName, FFormulDefVersion, FVisibleLayersSymbols;
    int FMarginX = 0, FMarginY = 0;
    int FPageNum = 0;
    std::unique_ptr<TKVD2VCLPagePainter> FPagePainterVCL;
    int FRotateAngle = 0;
    double FScaleX = 100, FScaleY = 100;
    TKVD2VCLFormuls* FVCLFormuls = nullptr;
};

// A placeholder for an empty side: it keeps the page number of the side beside it for its size
// but reads as page 0, so layouts and printing pass it over.
class TKVD2VCLSimulatingPagePanel : public TKVD2VCLCustomPagePanel {
public:
    using TKVD2VCLCustomPagePanel::TKVD2VCLCustomPagePanel;
    int PageDefID() const override { return 0; }
    bool IsPlaceholder() const override { return true; }
};

class TKVD2VCLPagePanel : public TKVD2VCLCustomPagePanel {
public:
    using TKVD2VCLCustomPagePanel::TKVD2VCLCustomPagePanel;
};

// The panels of a viewer or a sheet in display order; a panel destroyed elsewhere drops out.
class TPagePanelList {
public:
    int Count();
    TKVD2VCLCustomPagePanel* Items(int I);
    int IndexOf(TKVD2VCLCustomPagePanel* P);
    int Add(TKVD2VCLCustomPagePanel* P);
    void Insert(int I, TKVD2VCLCustomPagePanel* P);
    void Move(int From, int To);
    void Remove(TKVD2VCLCustomPagePanel* P);
    void Delete(int I);
    void Clear() { FItems.clear(); }

private:
    void Purge();
    std::vector<QPointer<TKVD2VCLCustomPagePanel>> FItems;
};

}  // namespace formqel
