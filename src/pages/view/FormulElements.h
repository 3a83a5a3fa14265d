#pragma once

#include "pages/view/FormulLabels.h"

#include <QColor>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class TFormulData;
class TFormulPanel;
class TScaler;
class TSourceElement;

// A rectangle in logical units with all four edges given (Right and Bottom included);
// all zero means none.
struct TLogRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool IsEmpty() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
};

// A shape of a page: rectangle, rounded rectangle or ellipse, pen and brush, drawn inset by
// half the pen width; patterned fills line up with the page.
struct TFormulShape {
    enum Kind { Rectangle, RoundRect, Ellipse };
    Kind Shape = Rectangle;
    QRect Bounds;  // page pixels
    QColor PenColor = Qt::black, BrushColor = Qt::white;
    int PenWidth = 1;
    Qt::PenStyle PenStyle = Qt::SolidLine;
    Qt::BrushStyle BrushStyle = Qt::SolidPattern;
    bool Visible = true;
    void Paint(QPainter& Painter) const;
};

// A line control: a pen line, or dots for a thick styled line; mirrored ("Odbicie") lines
// run from top-right to bottom-left.
struct TAdvLine {
    QRect Bounds;
    QColor Color = Qt::black;
    bool Odbicie = false;
    int PenWidth = 1;
    Qt::PenStyle PenStyle = Qt::SolidLine;
    bool Visible = true;
    void Paint(QPainter& Painter) const;
};

// One element of a page: what one definition element shows, placed in pixels by the
// page's scaler. An element is a light item painted by its page; it never changes the
// definition element it reads (documents of one form may share those).
class TFormulElement {
public:
    TFormulElement(TFormulData* Document, const TSourceElement* Source, TFormulPanel* Panel, TScaler* Scaler);
    virtual ~TFormulElement() = default;
    TFormulElement(const TFormulElement&) = delete;
    TFormulElement& operator=(const TFormulElement&) = delete;

    virtual void UpdateMark() {}
    virtual void ClearControls() { m_hasControl = false; }
    virtual void SetVisible(bool Value) { m_visible = Value; }
    // Makes the control on the first call, then places and styles it.
    virtual void UpdateControl() {}
    virtual void BindFields(TFormulData* Document);
    virtual void Paint(QPainter& Painter, int AALevel) = 0;
    // The mark frame, painted above every element.
    virtual void PaintMark(QPainter&) const {}
    // Whether the element changes with the data (field values, check marks, links).
    virtual bool IsDynamic() const;

    bool HasControl() const { return m_hasControl; }
    bool ControlVisible() const { return m_hasControl && m_visible; }
    // The control's bounds, or DeviceRect without a control.
    QRect ElementRect() const { return m_hasControl ? m_bounds : DeviceRect; }
    void SetMarkState(quint8 State);
    quint8 MarkState() const { return m_markState; }
    const TSourceElement* Source() const { return m_source; }
    TFormulData* Document() const { return m_document; }
    // The layer number of the element (0 for none).
    int LayerNumber() const { return m_layer; }

    QRect DeviceRect;
    bool LayerVisible = true;
    TLogRect CorrectedRect;

protected:
    // Corners from CorrectedRect when set, else from the definition.
    TLogRect corners() const;
    // Left/Top and the differences of the converted corners, without overflow.
    QRect shapeRect() const;
    int dev(int Value, bool Horizontal) const;

    TFormulData* m_document;
    const TSourceElement* m_source;
    TFormulPanel* m_panel;
    TScaler* m_scaler;
    QRect m_bounds;
    bool m_hasControl = false;
    bool m_visible = true;
    quint8 m_markState = 0;
    int m_layer = 0;
};

class TFormulRectangle : public TFormulElement {
public:
    using TFormulElement::TFormulElement;
    void UpdateControl() override;
    void Paint(QPainter& Painter, int AALevel) override;
    const TFormulShape& Shape() const { return m_shape; }

protected:
    TFormulShape m_shape;
};

class TFormulEllipse : public TFormulRectangle {
public:
    using TFormulRectangle::TFormulRectangle;
    void UpdateControl() override;
};

// Never visible itself: only its mark frame shows, 2 pixels larger on every side.
class TFormulFieldCheckBox : public TFormulRectangle {
public:
    using TFormulRectangle::TFormulRectangle;
    void UpdateControl() override;
    void SetVisible(bool) override { m_visible = false; }
    void PaintMark(QPainter& Painter) const override;
};

class TFormulLine : public TFormulElement {
public:
    using TFormulElement::TFormulElement;
    void UpdateControl() override;
    void Paint(QPainter& Painter, int AALevel) override;
    const TAdvLine& Line() const { return m_line; }

private:
    TAdvLine m_line;
};

class TFormulLabel : public TFormulElement {
public:
    using TFormulElement::TFormulElement;
    void UpdateControl() override;
    void Paint(QPainter& Painter, int AALevel) override;
    TLabelForFormulLabel& LabelControl() { return m_label; }

private:
    TLabelForFormulLabel m_label;
};

class TFormulFieldLabel : public TFormulElement {
public:
    using TFormulElement::TFormulElement;
    void UpdateControl() override;
    void BindFields(TFormulData* Document) override;
    void Paint(QPainter& Painter, int AALevel) override;
    void PaintMark(QPainter& Painter) const override;
    bool IsDynamic() const override { return true; }
    TLabelForFormulFieldLabel* LabelControl() { return m_hasControl ? &m_label : nullptr; }

private:
    TLabelForFormulFieldLabel m_label;
};

class TFormulPicture : public TFormulElement {
public:
    using TFormulElement::TFormulElement;
    void UpdateControl() override;
    void Paint(QPainter& Painter, int AALevel) override;
};

// The elements of one page, with an index by field key made on demand.
class TFormulElementList {
public:
    void Add(std::unique_ptr<TFormulElement> Element);
    void Clear();
    int Count() const { return int(m_items.size()); }
    TFormulElement* Items(int Index) const { return m_items.at(size_t(Index)).get(); }
    // The element of a field key ("Symbol" or "Symbol/SubSymbol", letter case ignored).
    TFormulElement* FindByKey(const QString& Key);
    // The topmost element with a shown control whose bounds (right and bottom included),
    // inflated by DX, DY, hold Point; with FieldsOnly only elements of a field count.
    TFormulElement* ElementAtPoint(QPoint Point, int DX, int DY, bool FieldsOnly) const;
    // The box a field is drawn in with its label: the smallest shown filled rectangle that
    // holds Area whole and holds no other filled rectangle (a section's background holds the
    // boxes, not a field). An empty rectangle when there is none.
    QRect BoxAround(const QRect& Area) const;
    // The field element nearest to Point among those inside the box around Point; a check box
    // only when the box holds no field that takes typing.
    TFormulElement* FieldInBoxAt(QPoint Point) const;
    // The check box whose own square holds Point, or whose caption does: a shown text on the
    // square's row that begins right of it, no farther from it than the square is wide (not of a
    // square drawn over a word, which strikes that word out).
    TFormulElement* CheckBoxAt(QPoint Point) const;
    // The field element a click at Point opens: the one under it, a check box by its caption,
    // the one of the box Point lies in (never one of another box), else one within 20
    // pixels that lies in no box.
    TFormulElement* FieldForClick(QPoint Point) const;
    // A strike-out square: a check box's own square holding Point, drawn over a word in the box
    // of a field that takes typing (the squares over "NIP" and "PESEL" in an identifier's box).
    struct TStrikeOut {
        TFormulElement* Square = nullptr;
        TFormulElement* Word = nullptr;    // the text the square strikes out
        TFormulElement* Number = nullptr;  // the field of the box, which the word names
    };
    // The strike-out square at Point; all empty when Point holds none.
    TStrikeOut StrikeOutAt(QPoint Point) const;
    void BindAll(TFormulData* Document);
    void UpdateAll();
    void ApplyVisibility();

private:
    // The shown text of the page a check box's square is drawn over, or nullptr.
    TFormulElement* wordUnder(const TFormulElement* Square) const;

    std::vector<std::unique_ptr<TFormulElement>> m_items;
    QHash<QString, TFormulElement*> m_index;
    bool m_indexed = false;
};

// The element for a definition element of a page, by its kind; nullptr for a page sheet
// and for kinds the page does not draw.
std::unique_ptr<TFormulElement> CreateFormulElement(TFormulData* Document, const TSourceElement* Source,
                                                    TFormulPanel* Panel, TScaler* Scaler);

// No strike-out marks on screen (setting "StrikeoutNoScreen").
extern bool StrikeoutNoScreenFlag;
