#pragma once

#include "formmodel/document/FormulData.h"
#include "pages/view/FormulElements.h"
#include "pages/view/Scaler.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QStringList>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>

class QTimer;
class TActiveLayers;
class TFormulField;
class TSourceElement;

// One page of a form document on screen or on a print sheet: a widget as large as the page
// at its zoom, coloured like the definition's sheet, painting the page's elements. It owns
// its scaler and applies zoom per axis, turns the page by an angle, shows only the active
// layers, applies position corrections and shows selection and focus frames. The page is
// built in two phases: the sheet (and so the size) at once, the elements on the first paint.
class TFormulPanel : public QWidget {
public:
    explicit TFormulPanel(QWidget* Parent = nullptr);
    ~TFormulPanel() override;

    // ---- document and page -----------------------------------------------------------------
    TFormulData* FormulData() const { return m_link.Document(); }
    void SetFormulData(TFormulData* Data);
    int ActivePage() const { return m_activePage; }
    void SetActivePage(int Page);
    void BuildElements();
    void ClearElements();
    // Print sheets build every element at once.
    void SetBuildAtOnce(bool Value) { m_buildAtOnce = Value; }
    int BuildPhase() const { return m_phase; }
    TFormulElementList& Elements() { return m_elements; }
    const TSourceElement* GetSheetElement();

    // ---- zoom and geometry -----------------------------------------------------------------
    void SetScale(double Percent);
    void SetScaleX(double Percent);
    void SetScaleY(double Percent);
    void SetScales(double X, double Y);
    double GetScaleX() const { return m_scaleX; }
    double GetScaleY() const { return m_scaleY; }
    TScaler* GetScaler();
    // Copies S's terms as the new base ratio (nullptr: back to the screen's own).
    void SetScaler(const TScaler* S);
    void UpdateScaler();
    double Angle() const { return m_angle; }
    void SetAngle(double A);
    // Page size in logical units times the scale (turned by the angle).
    int GetZoomedPageWidth() const;
    int GetZoomedPageHeight() const;
    // The page's pixel size at the current zoom (turned).
    QSize PagePixelSize() const { return {m_pageW, m_pageH}; }
    void UpdateLayout();

    // ---- data --------------------------------------------------------------------------------
    void UpdateFields(TFormulData* Document);
    void RefreshFields();
    void SetActiveLayers(const TActiveLayers* Layers);
    // "key=x~y~w~h" lines (logical units); kept, not copied.
    void SetCorrects(const QStringList* Lines);
    bool ElementRectOf(const TSourceElement* Source, QRect& Rect);
    TFormulElement* ElementOf(const TSourceElement* Source) const;
    TFormulField* FieldAtPoint(QPoint Point, int DX, int DY);
    // The field a click at Point opens (TFormulElementList::FieldForClick).
    TFormulField* FieldForClick(QPoint Point);
    // The check-box field whose own square or caption holds Point.
    TFormulField* CheckBoxAt(QPoint Point);
    // The strike-out square at Point (TFormulElementList::StrikeOutAt): its field, the word it
    // strikes out and the field of its box; no fields when Point holds none.
    struct TStrikeOutField {
        TFormulField* Square = nullptr;
        QString Word;
        TFormulField* Number = nullptr;
    };
    TStrikeOutField StrikeOutAt(QPoint Point);

    // ---- drawing -----------------------------------------------------------------------------
    void SetAALevel(int Level);
    int GetAALevel() const;
    // Paints the page (sheet colour and elements) with P at the page's origin.
    void PaintPage(QPainter& P, const QRect& Exposed);
    // The focus frame around a logical rectangle; an empty one removes it.
    void SetFrameRect(const QRect& R);
    QRect FrameDeviceRect() const { return m_frameDevice; }

    // ---- selection, dragging, container ------------------------------------------------------
    QWidget* ParentScrollBox() const { return m_parentScrollBox; }
    void SetParentScrollBox(QWidget* Box) { m_parentScrollBox = Box; }
    bool Selected() const { return m_selected; }
    void SetSelected(bool Value);
    bool AutoSelected = true;
    bool MovedPanel = false;
    void SetDoubleBuffered(bool) {}
    bool DoubleBuffered() const { return false; }
    void SetPosOffset(int Offset) { m_posOffset = Offset; }
    int GetLeft() const { return x() + m_posOffset; }
    int GetTop() const { return y() + m_posOffset; }
    void SetLeft(int V) { move(V - m_posOffset, y()); }
    void SetTop(int V) { move(x(), V - m_posOffset); }
    QWidget* PageNumberCaption() const { return m_caption; }
    void SetPageNumberCaption(QWidget* Caption) { m_caption = Caption; }

    std::function<void(TFormulPanel*)> OnAfterScale, OnMove, OnSelected;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void buildPass(bool SheetOnly);
    void applyZoom();
    void afterScaleChange();
    void updatePageSize();
    // The sheet's logical size, turned by the angle.
    QSize turnedSheetSize() const;
    void paintElements(QPainter& P, const QRect& Exposed, bool Dynamic);
    void invalidateCache() { m_cache = QImage(); }
    bool layerShown(const TFormulElement& E) const;
    TFormulData* doc() const { return m_link.Document(); }

    // Knows the document; forgets it when the document goes before the panel.
    TDataLink m_link;
    int m_activePage = 1;
    double m_scaleX = 100, m_scaleY = 100;
    double m_angle = 0;
    std::unique_ptr<TScaler> m_scaler;
    int m_aaLevel = -1;  // -1: the setting "AALevel"
    bool m_buildAtOnce = false;
    const QStringList* m_corrects = nullptr;
    int m_posOffset = 0;
    QPointer<QWidget> m_caption;
    QRect m_frameLogical, m_frameDevice;
    const TSourceElement* m_sheet = nullptr;
    QColor m_sheetColor = Qt::white;
    TFormulElementList m_elements;
    std::unique_ptr<TActiveLayers> m_activeLayers;
    int m_pageW = 0, m_pageH = 0;
    TLogRect m_correctUnion;
    std::set<const TSourceElement*> m_pending;
    int m_phase = 0;
    QWidget* m_parentScrollBox = nullptr;
    bool m_selected = false;
    bool m_selectedByPress = false, m_dragging = false, m_moved = false;
    QPoint m_lastMouse;
    QTimer* m_dragTimer = nullptr;
    // The elements that do not change with the data, painted once per zoom, each part of the
    // page when it is first shown; m_cached: the parts painted.
    QImage m_cache;
    QRegion m_cached;
};
