#pragma once

#include "formmodel/document/FormulData.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class TFormulElement;
class TFormulField;
class TFormulPanel;

enum TFormulScrollBoxStyle { fsbs_vert, fsbs_Horz };
enum TPagesArrange { pa_TopToDown, pa_LeftToRight };

// The opaque caption above a page ("Strona 1 / 4").
class TPageNumLabel : public QLabel {
public:
    explicit TPageNumLabel(QWidget* Parent = nullptr);
};

// The panels of a container in page order.
class TFormulPanelList {
public:
    int Count() const { return int(m_items.size()); }
    TFormulPanel* GetPanel(int Index) const { return m_items.at(size_t(Index)); }
    TFormulPanel* FindByPage(int Page) const;
    void Add(TFormulPanel* Panel) { m_items.push_back(Panel); }
    void Clear() { m_items.clear(); }

private:
    std::vector<TFormulPanel*> m_items;  // child widgets of the container
};

// All pages of one form document in a scrolling view: one page panel per page, top to
// bottom or left to right in rows or columns of ColCount, with a caption above each page.
// It zooms all pages together (a percent, or -1 to fit the view's width), keeps the place
// under the view's top-left corner while zooming, scrolls by dragging, wheel and arrow
// keys, finds pages and fields under a point and marks fields with a frame.
// Positions the algorithms speak of are those inside the scrolled content.
// The panels of an active document are built when the view is first shown, or when something
// asks for them before: a set of many documents opens without building the pages of those
// never looked at.
class TFormulScrollBox : public QScrollArea {
public:
    explicit TFormulScrollBox(QWidget* Parent = nullptr);
    ~TFormulScrollBox() override;

    static constexpr double Fit = -1;

    TFormulData* FormulData() const { return m_doc; }
    void SetFormulData(TFormulData* D);
    void CreatePanels(bool Keep);
    void ClearPanels();
    void ArrangePanels();
    void Rescale(double Delta);
    void Zoom(double Delta);

    double Scale() const { return m_scale; }
    void SetScale(double S);
    double ScaleHeight() const { return m_scaleHeight; }
    void SetScaleHeight(double H);
    double Angle() const { return m_angle; }
    void SetAngle(double A);
    TFormulScrollBoxStyle Style = fsbs_vert;
    void SetStyle(TFormulScrollBoxStyle S) { Style = S; }
    int LeftMarg() const { return m_leftMarg; }
    int TopMarg() const { return m_topMarg; }
    void SetLeftMarg(int V);
    void SetTopMarg(int V);
    int DistancePanels = 25;
    int DistanceXPanels = 5;
    void SetDistancePanels(int V);
    void SetDistanceXPanels(int V);
    int ColCount() const { return m_colCount; }
    void SetColCount(int V);
    TPagesArrange PagesArrange() const { return m_arrange; }
    void SetPagesArrange(TPagesArrange A);
    // The template of the captions (a TPageNumLabel); nullptr: no captions.
    QLabel* PageNumberCaption() const { return m_captionTemplate; }
    void SetPageNumberCaption(QLabel* Template);
    const QString& PageNumberTemplate() const { return m_pageNumberTemplate; }
    void SetPageNumberTemplate(const QString& T);
    void SetPanelsCursor(const QCursor& C);
    void SetAALevel(int Level);

    // ---- lookups ---------------------------------------------------------------------------
    const TFormulPanelList& Panels() const;
    int GetCurrentPage() const;
    TFormulPanel* FindPagePanel(int Page) const;
    // P in content coordinates.
    TFormulPanel* PanelAtPoint(QPoint P, int DX, int DY) const;
    TFormulField* FieldAtPoint(QPoint P, int DX, int DY) const;
    // The field a click at P opens: the field under P, a check box by its caption, else the
    // field of the box P lies in, label included (never one of another box), else a field in
    // no box within 20 pixels of P.
    TFormulField* FieldForClick(QPoint P) const;
    // The check-box field whose own square or caption beside it holds P: what a click ticks.
    TFormulField* CheckBoxAt(QPoint P) const;
    void ScrollToPage(int Page);
    void ScrollToPanelPoint(TFormulPanel* Panel, QPoint P, int Mode);
    // The part of Panel in view, in logical units.
    QRect GetVisibleRect(TFormulPanel* Panel) const;
    // The view's top-left corner in content coordinates.
    QPoint ScrollPos() const;
    void SetScrollPos(QPoint P);

    void UpdateFields();
    void RepaintPanels();
    void UpdatePanelElements();
    void UpdatePanelScalers();

    // ---- marks -----------------------------------------------------------------------------
    void MarkField(TFormulField* Field, bool On);
    void UnmarkAll();
    bool IsMarked(TFormulField* Field) const;

    std::function<void(TFormulScrollBox*)> OnScroll;
    std::function<void(TFormulScrollBox*, TFormulField*, TFormulElement*)> OnChangeControlFrame;
    std::function<void(TFormulScrollBox*)> OnResize;
    bool WasClick() const { return m_wasClick; }

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool viewportEvent(QEvent* Event) override;
    void scrollContentsBy(int DX, int DY) override;
    void showEvent(QShowEvent* Event) override;

private:
    int x0() const { return m_scale == Fit ? 2 : m_leftMarg; }
    int clientWidth() const;
    int clientHeight() const;
    void fitPanels(int ClientWidth, int ClientHeight);
    void updateContentSize();
    // The page point under the view's top-left corner, for keeping the place.
    struct Probe {
        TFormulPanel* panel = nullptr;
        QPoint logical;
        QPoint view;  // where in the view the point was
        // how far below the probed place the point lies: the place was in the margin or gap
        // above its page, which the view keeps showing
        int below = 0;
        bool middle = false;
    };
    Probe probe(bool Middle = false) const;
    void keepPlace(const Probe& P);
    void setPositions(int H, int V);
    void markPanelField(TFormulField* Field, bool On);
    // The document became active: its panels now, or when they are first needed.
    void documentActivated();
    // Builds the panels put off since the document became active, with what was set on them
    // meanwhile (the angle, the smoothing, the marks).
    void ensurePanels() const;
    struct TPutOff {
        bool Panels = false;
        bool Angle = false;
        std::optional<int> AALevel;
    };
    TPutOff m_putOff;

    TFormulData* m_doc = nullptr;
    TDataLink m_link;
    QWidget* m_content = nullptr;  // child: holds the panels and captions
    TFormulPanelList m_panels;
    std::vector<QLabel*> m_captions;  // children of m_content
    std::vector<TFormulField*> m_marked;
    double m_scale = 100, m_scaleHeight = 100, m_angle = 0;
    int m_leftMarg = 10, m_topMarg = 10, m_colCount = 1;
    TPagesArrange m_arrange = pa_TopToDown;
    QPointer<QLabel> m_captionTemplate;
    QString m_pageNumberTemplate = QStringLiteral("%s");
    QCursor m_panelsCursor;
    int m_rescaling = 0;
    // The place kept by the last change of the column count, and the scroll position it left.
    Probe m_colSwitchPlace;
    QPoint m_colSwitchAt{-1, -1};
    QTimer* m_dragTimer = nullptr;
    bool m_dragging = false, m_moved = false, m_wasClick = false;
    QPoint m_firstMouse, m_lastMouse;
};
