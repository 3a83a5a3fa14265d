/*
 * Builds the drawable elements of a form page from their source definitions, lays them out in
 * device pixels, paints them and works out which one a click is meant for. CreateFormulElement
 * picks the class, UpdateControl converts logical corners, pens and fonts through the scaler into
 * a stored shape, line or label, and BindFields brings in field values and conditional visibility.
 * Painting and hit tests work from those stored results, so a new scale shows only after the next
 * UpdateControl. TFormulElementList owns the elements, and their order in it settles which of
 * several overlapping ones is found.
 */
#include "pages/view/FormulElements.h"

#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/definitions/SourceElement.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/PainterGuard.h"
#include "pages/view/Pictures.h"
#include "pages/view/Scaler.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Read in TFormulFieldLabel::UpdateControl, so a change takes effect at the next layout. When set,
// labels on a panel with a parent scroll box get a strike line of width 0.
bool StrikeoutNoScreenFlag = false;

namespace {

// Pixel coordinates are kept well inside int so that every sum below stays defined.
constexpr qint64 kPixelLimit = 1 << 24;

int clampPixel(qint64 V)
{
    // The limit is 16777216 either way. Two clamped values can be added or subtracted in int
    // without overflow, and the callers still widen to qint64 and clamp the result again.
    return int(std::clamp(V, -kPixelLimit, kPixelLimit));
}

Qt::PenStyle penStyleOf(int Style)
{
    switch (Style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    // Style 0 and any unknown number draw solid.
    default: return Qt::SolidLine;
    }
}

Qt::Alignment alignmentOf(int Alignment)
{
    return Alignment == 1 ? Qt::AlignRight : Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
}

bool isClass(const TSourceElement* E, const char* Name)
{
    // Compares the exact class name, so a source class derived from a known one but reporting its
    // own name does not match.
    return std::strcmp(E->ClassName(), Name) == 0;
}

} // namespace

// ---- shapes and lines --------------------------------------------------------------------

void TFormulShape::Paint(QPainter& Painter) const
{
    if (!Visible || Bounds.width() <= 0 || Bounds.height() <= 0)
        return;
    const TPainterGuard guard(Painter);
    Painter.setBrushOrigin(0, 0);
    // A visible pen is at least one pixel wide; width 0 is kept to mean "no outline" in the lines
    // below.
    const int w = PenStyle == Qt::NoPen ? 0 : std::max(1, PenWidth);
    Painter.setPen(w == 0 ? QPen(Qt::NoPen) : QPen(PenColor, w, PenStyle, Qt::SquareCap, Qt::MiterJoin));
    Painter.setBrush(BrushStyle == Qt::NoBrush || !BrushColor.isValid() ? QBrush(Qt::NoBrush) : QBrush(BrushColor, BrushStyle));
    // Qt centres a pen on the outline, so the figure is drawn in by half the pen width and the
    // stroke stays within Bounds. With Bounds 100 wide and a pen of 4, the outline runs from 2 to
    // 98.
    const QRectF r = w == 0 ? QRectF(Bounds)
                            : QRectF(Bounds).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0);
    // A pen wider than the box turns the inset rectangle negative, and then nothing is drawn.
    if (r.width() >= 0 && r.height() >= 0) {
        switch (Shape) {
        case Rectangle: Painter.drawRect(r); break;
        case Ellipse:
            Painter.setRenderHint(QPainter::Antialiasing, true);
            Painter.drawEllipse(r);
            break;
        case RoundRect: {
            // The corner radius is an eighth of the shorter side: a box of 80 by 40 gives q = 10
            // and a radius of 5.
            const double q = std::min(r.width(), r.height()) / 4;
            Painter.drawRoundedRect(r, q / 2, q / 2);
            break;
        }
        }
    }
}

void TAdvLine::Paint(QPainter& Painter) const
{
    if (!Visible || Bounds.width() <= 0 || Bounds.height() <= 0 || PenStyle == Qt::NoPen)
        return;
    // From here on coordinates are relative to Bounds, and h is the distance from the edge of the
    // stroke to its middle.
    const int w = std::max(1, PenWidth), h = w / 2;
    const int width = Bounds.width(), height = Bounds.height();
    QPoint a, b;
    if (height == w) {
        a = {0, h};
        b = {width - w, h};
    } else if (width == w) {
        a = {h, 0};
        b = {h, height - w};
    } else if (Odbicie) {
        // With Odbicie set the slanted line runs from the top right corner to the bottom left,
        // otherwise from the top left to the bottom right. Both ends are drawn in by h to leave
        // room for the stroke.
        a = {width - h - 1, h};
        b = {h, height - h - 1};
    } else {
        a = {h, h};
        b = {width - h - 1, height - h - 1};
    }
    Painter.save();
    Painter.translate(Bounds.topLeft());
    // Keeps thick ends inside the element. Intersecting, rather than replacing, respects a clip
    // the caller has already set.
    Painter.setClipRect(QRect(0, 0, width, height), Qt::IntersectClip);
    if (w != 1 && PenStyle != Qt::SolidLine) {
        // Thick styled lines: dots every fifth pen width along the line.
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(Color);
        // n is the longer of the two extents, so the dots are spaced along the main direction.
        // With n = 1000 and w = 3 the step is 15, which gives 67 dots. The lower bound on the step
        // takes over for very long lines and holds the count to about 20000.
        const qint64 n = std::max(std::llabs(qint64(b.x()) - a.x()), std::llabs(qint64(b.y()) - a.y()));
        // a page line never needs more dots than this, however absurd the definition
        const qint64 step = std::max<qint64>(5 * qint64(w), n / 20000 + 1);
        for (qint64 i = 0; i <= n; i += step) {
            // Interpolates in 64 bits, since the product of an extent and i can exceed int. When
            // both ends coincide n is 0, the division is skipped and a single dot is drawn.
            const int x = n ? int(a.x() + (qint64(b.x()) - a.x()) * i / n) : a.x();
            const int y = n ? int(a.y() + (qint64(b.y()) - a.y()) * i / n) : a.y();
            if (h >= 2)
                Painter.drawEllipse(QRect(x - h, y - h, 2 * h, 2 * h));
            else
                Painter.drawPolygon(QPolygon({QPoint(x, y - h), QPoint(x + h, y), QPoint(x, y + h), QPoint(x - h, y)}));
        }
    } else if (a == b) {
        Painter.fillRect(QRect(a.x() - h, a.y() - h, w, w), Color);
    } else if (w == 1 || a.x() == b.x() || a.y() == b.y()) {
        // straight lines as filled boxes: exact pixels at every zoom
        if (a.y() == b.y())
            Painter.fillRect(QRect(std::min(a.x(), b.x()), a.y() - h, std::abs(b.x() - a.x()) + (w == 1 ? 1 : w), w), Color);
        else if (a.x() == b.x())
            Painter.fillRect(QRect(a.x() - h, std::min(a.y(), b.y()), w, std::abs(b.y() - a.y()) + (w == 1 ? 1 : w)), Color);
        else {
            // One-pixel slanted lines go to Qt with their own style, because the dot pattern above
            // is meant for thicker pens.
            Painter.setPen(QPen(Color, 1, PenStyle));
            Painter.drawLine(a, b);
        }
    } else {
        // Only solid slanted lines thicker than one pixel get here. Antialiasing is switched on
        // for them alone and undone by the restore below.
        Painter.setRenderHint(QPainter::Antialiasing, true);
        Painter.setPen(QPen(Color, w, PenStyle, Qt::RoundCap));
        Painter.drawLine(a, b);
    }
    Painter.restore();
}

// ---- the element base --------------------------------------------------------------------

TFormulElement::TFormulElement(TFormulData* Document, const TSourceElement* Source, TFormulPanel* Panel, TScaler* Scaler)
    : m_document(Document), m_source(Source), m_panel(Panel), m_scaler(Scaler)
{
    // Without a document, a source or a layer name no lookup is made. The constructor accepts a
    // null Source, but the other methods read m_source without a test, so an element in use needs
    // one that outlives it.
    if (Document && Source && !Source->LayerName.isEmpty())
        m_layer = Document->Layers().FindLayer(Source->LayerName);
}

bool TFormulElement::IsDynamic() const
{
    return !m_source->ShowWhenSymbol.isEmpty();
}

void TFormulElement::BindFields(TFormulData* Document)
{
    if (!Document || m_source->ShowWhenSymbol.isEmpty())
        return;
    // When the document has no such field, the visibility stays as it was. LayerVisible takes part
    // in the condition so that a checked field cannot bring back an element whose layer is
    // switched off.
    if (TFormulField* f = Document->FindField(m_source->ShowWhenSymbol, m_source->ShowWhenSubSymbol))
        SetVisible(f->GetShownChecked() && m_source->ShowWhenValue.toBool() && LayerVisible);
}

void TFormulElement::SetMarkState(quint8 State)
{
    // Setting the same state again does nothing, so UpdateMark runs only on a real change.
    if (State != m_markState) {
        m_markState = State;
        UpdateMark();
    }
}

TLogRect TFormulElement::corners() const
{
    // A non-empty corrected rectangle replaces the corners of the definition. Layout code has to
    // ask here instead of reading X1 to Y2 itself, or it would miss the correction.
    if (!CorrectedRect.IsEmpty())
        return CorrectedRect;
    return {m_source->X1, m_source->Y1, m_source->X2, m_source->Y2};
}

int TFormulElement::dev(int Value, bool Horizontal) const
{
    // The flag selects the horizontal or the vertical scale. Turned texts pass the opposite one on
    // purpose, because their width lies along the page's height.
    return clampPixel(m_scaler->LogToDev(Value, Horizontal));
}

QRect TFormulElement::shapeRect() const
{
    const TLogRect c = corners();
    const int l = dev(c.Left, true), t = dev(c.Top, false);
    // The size is the difference of two converted corners, not a converted size. Two boxes that
    // share a logical edge therefore meet at the same pixel, without a gap or overlap from
    // rounding. Corners given in reverse order yield a negative size, which the shape's Paint
    // skips.
    return QRect(l, t, clampPixel(qint64(dev(c.Right, true)) - l), clampPixel(qint64(dev(c.Bottom, false)) - t));
}

// ---- rectangles, ellipses, check boxes ---------------------------------------------------

void TFormulRectangle::UpdateControl()
{
    m_hasControl = true;
    m_shape.BrushColor = DefinitionColor(m_source->FillColor);
    m_shape.PenColor = DefinitionColor(m_source->PenColor);
    m_shape.PenWidth = dev(m_source->PenWidth, false);
    // A pen colour that does not convert to a valid one means no outline at all, whatever style
    // the definition asks for.
    m_shape.PenStyle = m_shape.PenColor.isValid() ? penStyleOf(m_source->PenStyle) : Qt::NoPen;
    m_shape.BrushStyle = m_source->FillStyle == 1 ? Qt::NoBrush : Qt::SolidPattern;
    m_shape.Bounds = shapeRect();
    m_bounds = m_shape.Bounds;
}

void TFormulRectangle::Paint(QPainter& Painter, int)
{
    if (ControlVisible())
        m_shape.Paint(Painter);
}

void TFormulEllipse::UpdateControl()
{
    // The base method fills in everything but the kind of figure, so only Shape is set here.
    TFormulRectangle::UpdateControl();
    m_shape.Shape = TFormulShape::Ellipse;
}

void TFormulFieldCheckBox::UpdateControl()
{
    TFormulRectangle::UpdateControl();
    // Switches off the control's own visibility, but the bounds and m_hasControl set by the base
    // call remain. PaintMark and CheckBoxAt rely on those two.
    m_visible = false;
}

void TFormulFieldCheckBox::PaintMark(QPainter& Painter) const
{
    if (m_markState == 0 || !m_hasControl)
        return;
    TFormulShape frame;
    // The frame lies two pixels outside the square on each side, so a square of 20 by 20 gets a
    // frame of 24 by 24. State 1 is dashed, any other non-zero state solid.
    frame.Bounds = m_bounds.adjusted(-2, -2, 2, 2);
    frame.BrushStyle = Qt::NoBrush;
    frame.PenStyle = m_markState == 1 ? Qt::DashLine : Qt::SolidLine;
    frame.Paint(Painter);
}

// ---- lines -------------------------------------------------------------------------------

void TFormulLine::UpdateControl()
{
    m_hasControl = true;
    const TLogRect c = corners();
    const int ax = dev(c.Left, true), ay = dev(c.Top, false), bx = dev(c.Right, true), by = dev(c.Bottom, false);
    // A line has at least one pixel, however thin it becomes at a small scale, because TAdvLine
    // recognises its direction by comparing the bounds with this width.
    const int w = std::clamp(dev(m_source->PenWidth, true), 1, 1 << 16);
    qint64 left = std::min(ax, bx), top = std::min(ay, by);
    qint64 width = std::llabs(qint64(bx) - ax), height = std::llabs(qint64(by) - ay);
    m_line.Odbicie = (c.Left < c.Right && c.Top < c.Bottom) || (c.Left > c.Right && c.Top > c.Bottom);
    m_line.Color = DefinitionColor(m_source->PenColor);
    if (!m_line.Color.isValid())
        m_line.Color = Qt::black;
    m_line.PenStyle = penStyleOf(m_source->PenStyle);
    m_line.PenWidth = w;
    // The test uses logical corners, so rounding cannot turn a slightly slanted line into a level
    // one here. The stroke is centred on the line: at y = 100 with w = 5 the top is 98 and the
    // height 5. A one-pixel line counts both end points, so from x = 10 to x = 20 it is 11 wide.
    if (c.Top == c.Bottom) {
        left += w / 2;
        if (w == 1)
            width += 1;
        top -= w / 2;
        height += w;
    } else if (c.Left == c.Right) {
        left -= w / 2;
        width += w;
        top += w / 2;
        if (w == 1)
            height += 1;
    } else if (w == 1) {
        width += 1;
        height += 1;
    }
    m_line.Bounds = QRect(clampPixel(left), clampPixel(top), clampPixel(width), clampPixel(height));
    m_bounds = m_line.Bounds;
}

void TFormulLine::Paint(QPainter& Painter, int)
{
    if (ControlVisible())
        m_line.Paint(Painter);
}

// ---- static texts ------------------------------------------------------------------------

void TFormulLabel::UpdateControl()
{
    m_hasControl = true;
    TLabelForFormulLabel& l = m_label;
    l.Source = m_source;
    l.TextStyle = tsNone;
    l.Alignment = alignmentOf(m_source->Alignment);
    l.FontColor = DefinitionColor(m_source->FontColor);
    if (!l.FontColor.isValid())
        l.FontColor = Qt::black;
    l.Color = DefinitionColor(m_source->FillColor);
    // No valid fill colour means the text is drawn without a background.
    l.Transparent = !l.Color.isValid();
    l.SetEscapement(m_source->Angle);
    const TLogRect c = corners();
    const int angle = l.Escapement();
    // For texts that lie level, upside down included, the box keeps its width and height. At any
    // other angle the two change places below.
    const bool upright = angle == 0 || angle == 180 || angle == 360;
    // Widened before subtracting, since corners of opposite sign could overflow int. The result is
    // cut back to the int range for the scaler.
    const qint64 elementHeight = qint64(c.Bottom) - c.Top + 1;
    const int cell = dev(int(std::clamp<qint64>(elementHeight, INT_MIN, INT_MAX)), !upright);
    QFont font = FontForCellHeight(m_source->FontName, cell);
    font.setItalic(m_source->Italic > 0);
    l.SetFont(font);
    l.FontWeight = m_source->FontWeight > 0 ? m_source->FontWeight : 400;
    QRect bounds;
    if (upright) {
        const int left = dev(c.Left, true), top = dev(c.Top, false);
        bounds = QRect(left, top, clampPixel(qint64(dev(c.Right, true)) - left + 1),
                       clampPixel(qint64(dev(c.Bottom, false)) - top + 1));
    } else {
        const qint64 a = m_scaler->DevToLog(dev(int(std::clamp<qint64>(qint64(c.Right) - c.Left, INT_MIN, INT_MAX)), false), false);
        // This is Top less the element's length and less its thickness, so the turned box reaches
        // upwards from the corner. With Top 100, Bottom 120 and a length that comes back from the
        // scaler as 300, it gives 200 - 300 - 120 = -220. The trip through dev and DevToLog fits
        // the length to whole pixels first.
        const qint64 topLog = std::clamp<qint64>(2 * qint64(c.Top) - a - c.Bottom, INT_MIN, INT_MAX);
        // Width comes from the logical height at the horizontal scale, height from the logical
        // width at the vertical scale.
        bounds = QRect(dev(c.Left, true), dev(int(topLog), false),
                       clampPixel(qint64(dev(c.Bottom, true)) - dev(c.Top, true) + 1),
                       clampPixel(qint64(dev(c.Right, false)) - dev(c.Left, false) + 1));
    }
    l.SetBounds(bounds);
    l.SetCaption(m_source->Text);
    l.AutoAdjust = true;
    l.Squeeze = true;
    l.ClearMem();
    m_bounds = bounds;
}

void TFormulLabel::Paint(QPainter& Painter, int AALevel)
{
    if (ControlVisible())
        m_label.Paint(Painter, AALevel);
}

// ---- field values ------------------------------------------------------------------------

void TFormulFieldLabel::UpdateControl()
{
    const TLogRect c = corners();
    // A field hidden by its definition still records where it would stand in DeviceRect. One
    // hidden by the document's field, below, leaves without doing so. Neither exit touches
    // m_bounds, so old bounds mean nothing while m_hasControl is off.
    if (m_source->Hidden) {
        DeviceRect = shapeRect();
        m_hasControl = false;
        return;
    }
    TFormulField* field = m_document ? m_document->FindField(m_source->Symbol, m_source->SubSymbol) : nullptr;
    if (field && field->Hidden()) {
        m_hasControl = false;
        return;
    }
    m_hasControl = true;
    TLabelForFormulFieldLabel& l = m_label;
    l.Source = m_source;
    l.Field = field;
    l.FreeText = field && field->DataType() == fdt_Text;
    l.Alignment = alignmentOf(m_source->Alignment);
    l.Symbol = m_source->Symbol;
    l.SubSymbol = m_source->SubSymbol;
    l.ExtSymbol = m_source->ExtSymbol;
    l.LeftMargin = dev(m_source->LeftMargin, true);
    l.RightMargin = dev(m_source->RightMargin, false);
    l.StrikeLineWidth = StrikeoutNoScreenFlag && m_panel && m_panel->ParentScrollBox() ? 0 : dev(2, true);
    l.UpperCase = m_document && m_document->UpperCase;
    // Lines of a field: the editor counts a field of 0 lines as one, and so does its label.
    l.DefLineCount = std::max(1, m_source->MaxLines);
    // Colour 0 in the definition counts as "not set" and hands over to the document's colour, then
    // to black.
    l.FontColor = m_source->FontColor != 0 ? DefinitionColor(m_source->FontColor)
                  : m_document                 ? DefinitionColor(m_document->FontColor)
                                               : QColor(Qt::black);
    if (!l.FontColor.isValid())
        l.FontColor = Qt::black;
    l.SetEscapement(m_source->Angle);
    const int angle = l.Escapement();
    const bool upright = angle == 0 || angle == 180 || angle == 360;
    const qint64 elementHeight = qint64(c.Bottom) - c.Top + 1;
    // The element's height is shared among its lines: 60 pixels and 3 lines give a cell of 20.
    // DefLineCount is at least 1, so the division is defined.
    const int cell = dev(int(std::clamp<qint64>(elementHeight, INT_MIN, INT_MAX)), !upright) / l.DefLineCount;
    QString family = m_source->FontName;
    if (family.isEmpty() && m_document)
        family = m_document->FontName;
    QFont font = FontForCellHeight(family, cell);
    // Bits of the document's style as used here: 1 bold, 2 italic, 4 underline, 8 strike-out.
    const quint8 style = m_document ? m_document->FontStyle : 0;
    font.setItalic(m_source->Italic > 0 || (style & 2));
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    l.SetFont(font);
    // A weight in the definition wins over the document's bold bit.
    l.FontWeight = m_source->FontWeight > 0 ? m_source->FontWeight : (style & 1) ? 700 : 400;
    QRect bounds = shapeRect();
    if (!upright)
        bounds = QRect(bounds.left(), bounds.top(), clampPixel(qint64(dev(c.Right, false)) - dev(c.Left, false)),
                       clampPixel(qint64(dev(c.Bottom, true)) - dev(c.Top, true)));
    l.SetBounds(bounds);
    // A caption already present is kept, so laying out again after a change of scale does not
    // overwrite the text on show. BindFields is the way to reload it.
    if (l.Caption().isEmpty())
        l.SetCaption(field ? field->GetShownText() : m_source->Text);
    l.Squeeze = true;
    l.ClearMem();
    m_bounds = bounds;
}

void TFormulFieldLabel::BindFields(TFormulData* Document)
{
    // The base call comes before the early return, so visibility follows its condition even for an
    // element without a control.
    TFormulElement::BindFields(Document);
    if (!m_hasControl)
        return;
    TLabelForFormulFieldLabel& l = m_label;
    if (Document) {
        QFont font = l.Font();
        // The element's own font comes first, then the document's, then Arial.
        font.setFamily(m_source->FontName.isEmpty() && !Document->FontName.isEmpty() ? Document->FontName
                       : m_source->FontName.isEmpty()                              ? QStringLiteral("Arial")
                                                                                   : m_source->FontName);
        font.setUnderline(Document->FontStyle & 4);
        font.setStrikeOut(Document->FontStyle & 8);
        l.SetFont(font);
        // Only what the definition leaves open follows the document; an explicit weight or colour
        // survives binding.
        if (m_source->FontWeight <= 0)
            l.FontWeight = (Document->FontStyle & 1) ? 700 : 400;
        if (m_source->FontColor == 0)
            l.FontColor = DefinitionColor(Document->FontColor);
        l.UpperCase = Document->UpperCase;
        l.Field = Document->FindField(m_source->Symbol, m_source->SubSymbol);
    }
    // Comes last, once the label has its field and letter-case setting. Without a document it runs
    // on the field already set.
    l.LoadText();
}

void TFormulFieldLabel::Paint(QPainter& Painter, int AALevel)
{
    if (ControlVisible())
        m_label.Paint(Painter, AALevel);
}

void TFormulFieldLabel::PaintMark(QPainter& Painter) const
{
    if (m_markState == 0 || !m_hasControl)
        return;
    TFormulShape frame;
    // Unlike the mark of a check box, this frame lies on the bounds themselves.
    frame.Bounds = m_bounds;
    frame.BrushStyle = Qt::NoBrush;
    frame.PenStyle = m_markState == 1 ? Qt::DashLine : Qt::SolidLine;
    frame.Paint(Painter);
}

// ---- pictures ----------------------------------------------------------------------------

void TFormulPicture::UpdateControl()
{
    m_hasControl = true;
    m_bounds = shapeRect();
}

void TFormulPicture::Paint(QPainter& Painter, int)
{
    if (!ControlVisible() || m_bounds.width() <= 0 || m_bounds.height() <= 0)
        return;
    // The picture is looked up by name at each painting, not held by the element. It is stretched
    // to the bounds without regard to its proportions, and an empty image draws nothing.
    const QImage image = GetSharedPicture(m_source->PictureName);
    if (!image.isNull())
        Painter.drawImage(m_bounds, image);
}

// ---- the list ----------------------------------------------------------------------------

void TFormulElementList::Add(std::unique_ptr<TFormulElement> Element)
{
    // The list takes ownership. Order matters: ElementAtPoint searches from the end, so an element
    // added later wins over an earlier one at the same place.
    m_items.push_back(std::move(Element));
    m_indexed = false;
}

void TFormulElementList::Clear()
{
    // Takes elements away from last to first and lets each clear its controls before it is
    // destroyed. The index holds plain pointers to them and must be emptied as well; pointers
    // handed out earlier by the search methods are invalid afterwards.
    while (!m_items.empty()) {
        m_items.back()->ClearControls();
        m_items.pop_back();
    }
    m_index.clear();
    m_indexed = false;
}

TFormulElement* TFormulElementList::FindByKey(const QString& Key)
{
    // The index is built at the first search after a change to the list. Symbols altered in a
    // source later are not noticed until Add or Clear resets m_indexed.
    if (!m_indexed) {
        m_index.clear();
        // A field's own element wins over frames and marks that carry its key.
        const auto ownsKey = [](const TFormulElement* E) {
            return isClass(E->Source(), "TSourceField") || isClass(E->Source(), "TSourceCheckBox");
        };
        for (const auto& e : m_items)
            if (!e->Source()->Symbol.isEmpty()) {
                const QString key = ComposeFieldKey(e->Source()->Symbol, e->Source()->SubSymbol).toUpper();
                const auto it = m_index.constFind(key);
                // The first element with a key keeps it, unless it is a frame or mark and the new
                // one is the field itself. Of two fields with the same key the earlier stays.
                if (it == m_index.constEnd() || (!ownsKey(*it) && ownsKey(e.get())))
                    m_index.insert(key, e.get());
            }
        m_indexed = true;
    }
    return m_index.value(Key.toUpper(), nullptr);
}

TFormulElement* TFormulElementList::ElementAtPoint(QPoint Point, int DX, int DY, bool FieldsOnly) const
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        TFormulElement* e = it->get();
        if (!e->HasControl() || !e->ControlVisible())
            continue;
        if (FieldsOnly && e->Source()->Symbol.isEmpty())
            continue;
        // The extra pixel on the right and bottom takes in the far edge that shapeRect leaves out.
        // Even with DX = 0, a box covering x from 10 to 29 is hit at 30.
        const QRect r = e->ElementRect().adjusted(-DX, -DY, DX + 1, DY + 1);
        if (r.contains(Point))
            return e;
    }
    return nullptr;
}

namespace {

const TFormulRectangle* filledBox(const TFormulElement* E)
{
    const auto* r = dynamic_cast<const TFormulRectangle*>(E);
    // Ellipses and check boxes build on the rectangle class and pass the cast, so they are ruled
    // out separately. A rectangle carrying a symbol belongs to a field and is no plain box.
    if (!r || dynamic_cast<const TFormulFieldCheckBox*>(E) || !E->ControlVisible() || !E->Source()->Symbol.isEmpty())
        return nullptr;
    const TFormulShape& s = r->Shape();
    return s.Shape == TFormulShape::Ellipse || s.BrushStyle != Qt::SolidPattern || s.Bounds.isEmpty() ? nullptr : r;
}

qint64 area(const QRect& R)
{
    return qint64(R.width()) * R.height();
}

// A text of the page itself, not a field's value.
bool isShownText(const TFormulElement* E)
{
    return dynamic_cast<const TFormulLabel*>(E) && E->ControlVisible() && E->Source()->Symbol.isEmpty();
}

} // namespace

QRect TFormulElementList::BoxAround(const QRect& Area) const
{
    QRect box;
    // Picks the smallest filled box that holds the whole area; of equal ones the first stays.
    for (const auto& e : m_items)
        if (filledBox(e.get()) && e->ElementRect().contains(Area) && (box.isNull() || area(e->ElementRect()) < area(box)))
            box = e->ElementRect();
    if (box.isNull())
        return {};
    // A box with another filled box inside is a background or a group, not the frame of one entry.
    // A point on a panel of 500 by 300, beside an inner box of 100 by 20, therefore gives an empty
    // result. Boxes with the very same rectangle do not count as inner ones.
    for (const auto& e : m_items)
        if (filledBox(e.get()) && e->ElementRect() != box && box.contains(e->ElementRect()))
            return {};
    return box;
}

TFormulElement* TFormulElementList::FieldInBoxAt(QPoint Point) const
{
    const QRect box = BoxAround(QRect(Point, QSize(1, 1)));
    if (box.isNull())
        return nullptr;
    // A small check box laid in the box of a field that takes typing (the strike-out squares
    // over "NIP" and "PESEL" in the box of an identifier) opens only by a click on its own
    // square: anywhere else in the box the typed field gets the keyboard.
    // (a check box is drawn by its square and by the mark over it: both stand for it)
    const auto sameField = [](const TFormulElement* A, const TFormulElement* B) {
        return A->Source()->Symbol == B->Source()->Symbol && A->Source()->SubSymbol == B->Source()->SubSymbol;
    };
    // Asks about the field, not the element: any element whose symbol pair matches a check box
    // counts as one.
    const auto isCheckBox = [&](const TFormulElement* E) {
        return std::any_of(m_items.begin(), m_items.end(), [&](const auto& C) {
            return dynamic_cast<const TFormulFieldCheckBox*>(C.get()) && sameField(C.get(), E);
        });
    };
    const auto inBox = [&box](const TFormulElement* E) {
        return E->ControlVisible() && !E->Source()->Symbol.isEmpty() && box.contains(E->ElementRect());
    };
    // Decides whether check boxes may compete at all. In a box with nothing but check boxes they
    // remain candidates.
    const bool typedField =
        std::any_of(m_items.begin(), m_items.end(), [&](const auto& E) { return inBox(E.get()) && !isCheckBox(E.get()); });
    TFormulElement* best = nullptr;
    qint64 bestDistance = 0;
    for (const auto& e : m_items) {
        if (!inBox(e.get()) || (typedField && isCheckBox(e.get())))
            continue;
        const QRect r = e->ElementRect();
        // Distance from the point to the nearest edge, 0 when the point is level with the element.
        // For an element from 10 to 29 and a point at 35 it is 6. Squares are compared, which
        // needs no root, and on a tie the earlier element stays.
        const qint64 dx = std::max({r.left() - Point.x(), Point.x() - r.right(), 0});
        const qint64 dy = std::max({r.top() - Point.y(), Point.y() - r.bottom(), 0});
        if (!best || dx * dx + dy * dy < bestDistance) {
            best = e.get();
            bestDistance = dx * dx + dy * dy;
        }
    }
    return best;
}

TFormulElement* TFormulElementList::CheckBoxAt(QPoint Point) const
{
    const auto isCheckBox = [](const TFormulElement* E) {
        // Tests m_hasControl through HasControl and the layer, not ControlVisible, because
        // UpdateControl switches off the visibility of check boxes.
        return dynamic_cast<const TFormulFieldCheckBox*>(E) && E->HasControl() && E->LayerVisible &&
               !E->ElementRect().isEmpty();
    };
    // A hit on a square itself goes before any caption, so a text reaching over a neighbouring
    // square cannot take its click.
    for (const auto& e : m_items)
        if (isCheckBox(e.get()) && e->ElementRect().contains(Point))
            return e.get();
    // a square drawn over a word strikes that word out: the text beside it is no caption of it
    const auto overText = [this](const TFormulElement* E) { return wordUnder(E) != nullptr; };
    TFormulElement* best = nullptr;
    int bestGap = 0;
    for (const auto& caption : m_items) {
        const QRect c = caption->ElementRect();
        if (!isShownText(caption.get()) || !c.contains(Point))
            continue;
        for (const auto& e : m_items) {
            const QRect r = e->ElementRect();
            // Free pixels between the square's right edge and the text's left edge. The text is a
            // caption when this is no more than the square's width and the square's middle lies
            // within the text's height. A square covering 10 to 19 accepts a text starting at 30
            // (gap 10), but not at 31. The nearest square wins.
            const int gap = c.left() - r.right() - 1;
            if (isCheckBox(e.get()) && gap >= 0 && gap <= r.width() && !overText(e.get()) && c.top() <= r.center().y() &&
                r.center().y() <= c.bottom() && (!best || gap < bestGap)) {
                best = e.get();
                bestGap = gap;
            }
        }
    }
    return best;
}

TFormulElement* TFormulElementList::wordUnder(const TFormulElement* Square) const
{
    // The centre decides, so a square that merely touches the edge of a text does not strike it
    // out.
    const QPoint centre = Square->ElementRect().center();
    for (const auto& t : m_items)
        if (isShownText(t.get()) && t->ElementRect().contains(centre))
            return t.get();
    return nullptr;
}

TFormulElementList::TStrikeOut TFormulElementList::StrikeOutAt(QPoint Point) const
{
    TFormulElement* square = CheckBoxAt(Point);
    // CheckBoxAt also answers for a click on a caption; striking out needs the click on the square
    // itself.
    if (!square || !square->ElementRect().contains(Point))
        return {};
    TFormulElement* word = wordUnder(square);
    // (the box holds a field that takes typing when the field nearest the square is no check box)
    TFormulElement* number = word ? FieldInBoxAt(square->ElementRect().center()) : nullptr;
    // FieldInBoxAt offers a check box only when the box has no typed field, so getting one here
    // means there is no number to go with the word. All three parts are returned together or none.
    if (!number || number->Source()->DataType == fdt_CheckBox)
        return {};
    return {square, word, number};
}

TFormulElement* TFormulElementList::FieldForClick(QPoint Point) const
{
    // The order of the attempts sets their priority: the field under the point, then a check box
    // or its caption, then the box around the point, and last a field close by.
    if (TFormulElement* e = ElementAtPoint(Point, 0, 0, true))
        return e;
    if (TFormulElement* e = CheckBoxAt(Point))
        return e;
    // Inside a box its answer is final, even when it is null. A click in a box without fields must
    // not slip through to a neighbour outside it.
    if (!BoxAround(QRect(Point, QSize(1, 1))).isNull())
        return FieldInBoxAt(Point);
    // Outside any box a field may be missed by up to 20 pixels. Fields that have a box of their
    // own are passed over, since their box already marks where they can be clicked.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        TFormulElement* e = it->get();
        if (e->ControlVisible() && !e->Source()->Symbol.isEmpty() &&
            e->ElementRect().adjusted(-20, -20, 21, 21).contains(Point) && BoxAround(e->ElementRect()).isNull())
            return e;
    }
    return nullptr;
}

void TFormulElementList::BindAll(TFormulData* Document)
{
    // Field labels skip their text while m_hasControl is off, and UpdateControl is what turns it
    // on, so a layout has to come before binding.
    for (const auto& e : m_items)
        e->BindFields(Document);
}

void TFormulElementList::UpdateAll()
{
    for (const auto& e : m_items)
        e->UpdateControl();
}

void TFormulElementList::ApplyVisibility()
{
    // Sets each element by its layer alone and so replaces what BindFields worked out for
    // conditional elements. Those need binding again afterwards.
    for (const auto& e : m_items)
        e->SetVisible(e->LayerVisible);
}

std::unique_ptr<TFormulElement> CreateFormulElement(TFormulData* Document, const TSourceElement* Source,
                                                    TFormulPanel* Panel, TScaler* Scaler)
{
    // Source is read at once and must not be null, whereas the element classes cope with a null
    // Document.
    if (isClass(Source, "TSourceLine"))
        return std::make_unique<TFormulLine>(Document, Source, Panel, Scaler);
    if (isClass(Source, "TSourceRectangle") || isClass(Source, "TSourceBackground"))
        return std::make_unique<TFormulRectangle>(Document, Source, Panel, Scaler);
    if (isClass(Source, "TSourceEllipse"))
        return std::make_unique<TFormulEllipse>(Document, Source, Panel, Scaler);
    if (isClass(Source, "TSourceText"))
        return std::make_unique<TFormulLabel>(Document, Source, Panel, Scaler);
    if (isClass(Source, "TSourceField"))
        return std::make_unique<TFormulFieldLabel>(Document, Source, Panel, Scaler);
    if (isClass(Source, "TSourceCheckBox"))
        return std::make_unique<TFormulFieldCheckBox>(Document, Source, Panel, Scaler);
    if (isClass(Source, "TSourcePicture"))
        return std::make_unique<TFormulPicture>(Document, Source, Panel, Scaler);
    // An unknown class gives no element. The caller has to test for this before Add, because the
    // list's loops use each entry without a null test.
    return nullptr;
}
