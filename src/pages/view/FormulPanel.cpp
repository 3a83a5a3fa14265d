/*
 * Shows one page of a document as a widget. The data link starts, clears and refreshes the page;
 * building goes through m_phase, from 0 (nothing) over 1 (the sheet, which gives size and colour)
 * to 2 (elements made and bound). The elements share the panel's scaler, so a new zoom changes
 * that scaler first and then lays them out again through UpdateLayout. PaintPage keeps the
 * unchanging elements in an image and draws the data-driven ones over it, so a change to the look
 * of the former must call invalidateCache.
 */
#include "pages/view/FormulPanel.h"

#include "base/ApliParams.h"
#include "base/QelUtils.h"
#include "base/QelUtils2.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/definitions/FormulLayers.h"
#include "formmodel/definitions/SourceElement.h"
#include "formmodel/definitions/TextDefParser.h"
#include "pages/view/Pictures.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Pages up to this many pixels keep their unchanging elements in an image; larger ones
// (high zoom) paint only what is exposed.
constexpr qint64 kMaxCachedPixels = 6'000'000;

bool isSheet(const TSourceElement* E)
{
    return std::strcmp(E->ClassName(), "TSourceSheet") == 0;
}

// TXForm's six numbers are passed in the order of QTransform's affine constructor, the shifts
// last.
QTransform transformOf(const TXForm& X)
{
    return QTransform(X.eM11, X.eM12, X.eM21, X.eM22, X.eDx, X.eDy);
}

int clampLogical(int V)
{
    return std::clamp(V, -kMaxDefinitionCoordinate, kMaxDefinitionCoordinate);
}

} // namespace

TFormulPanel::TFormulPanel(QWidget* Parent) : QWidget(Parent)
{
    // Qt no longer clears the background with this set, so PaintPage has to fill the exposed area
    // itself before it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Only an unbuilt page starts building here; a further activation must not push a page from
    // phase 1 to 2.
    m_link.SetOnActivate([this](TDataLink*) {
        if (m_phase == 0)
            BuildElements();
    });
    m_link.SetOnDeactivate([this](TDataLink*) { ClearElements(); });
    m_link.SetOnChange([this](TDataLink*) { RefreshFields(); });
}

TFormulPanel::~TFormulPanel()
{
    // Done while the scaler and the other members still live, as the elements hold pointers to the
    // panel and its scaler.
    m_elements.Clear();
}

// ---- document and page ---------------------------------------------------------------------

void TFormulPanel::SetFormulData(TFormulData* Data)
{
    if (Data == doc())
        return;
    // The elements point into the old document and its definition, so they go before the link is
    // moved.
    ClearElements();
    if (TFormulData* old = doc())
        old->RemoveDataLink(&m_link);
    if (Data)
        Data->AddDataLink(&m_link);  // an active document builds the page at once
}

void TFormulPanel::SetActivePage(int Page)
{
    // The same page is built again only after something has cleared it.
    if (Page == m_activePage && m_phase > 0)
        return;
    ClearElements();
    m_activePage = Page;
    BuildElements();
}

// Returns to phase 0, so the next BuildElements collects the page's definition elements anew. The
// zoom, the active layers and the corrections stay and apply to the next build.
void TFormulPanel::ClearElements()
{
    m_elements.Clear();
    m_pending.clear();
    m_sheet = nullptr;
    m_phase = 0;
    invalidateCache();
}

// Without m_buildAtOnce each call takes one step: the first makes the sheet, the second the
// elements. A document with no elements leaves the phase at 0, so a later call tries again.
void TFormulPanel::BuildElements()
{
    if (!doc() || doc()->Elements().Count() == 0)
        return;
    if (m_phase == 0) {
        // m_pending holds what is still to be made; buildPass takes an element out as it handles
        // it, so a second pass does not make it twice.
        const TSourceElementList& list = doc()->Elements();
        for (int i = 0; i < list.Count(); ++i)
            if (list.GetElement(i)->Page == m_activePage)
                m_pending.insert(list.GetElement(i));
    }
    if (m_buildAtOnce) {
        if (m_phase == 0)
            buildPass(true);  // the sheet first: the page's size and colour
        buildPass(false);
        m_phase = 2;
        // Binding waits until the whole page is made and its controls exist.
        m_elements.BindAll(doc());
    } else if (m_phase == 0) {
        buildPass(true);
        m_phase = 1;
    } else if (m_phase == 1) {
        buildPass(false);
        m_phase = 2;
        m_elements.BindAll(doc());
    }
    invalidateCache();
}

void TFormulPanel::buildPass(bool SheetOnly)
{
    // The scaler must exist before the loop, which hands its bare pointer to the new elements.
    GetScaler();
    const TSourceElementList& list = doc()->Elements();
    for (int i = 0; i < list.Count(); ++i) {
        const TSourceElement* e = list.GetElement(i);
        // Each pass takes its own kind: sheets with SheetOnly, the other elements without it. The
        // list's order is the order in which elements are added.
        if (e->Page != m_activePage || SheetOnly != isSheet(e) || !m_pending.count(e))
            continue;
        m_pending.erase(e);
        if (isSheet(e)) {
            m_sheet = e;
            const QColor c = DefinitionColor(e->FillColor);
            m_sheetColor = c.isValid() ? c : QColor(Qt::white);
            continue;
        }
        auto element = CreateFormulElement(doc(), e, this, m_scaler.get());
        if (!element)
            continue;
        element->LayerVisible = layerShown(*element);
        m_elements.Add(std::move(element));
    }
    if (SheetOnly) {
        updatePageSize();
        return;
    }
    // UpdateAll makes and places the controls, and ApplyVisibility then works from the
    // LayerVisible flags set in the loop.
    m_elements.UpdateAll();
    m_elements.ApplyVisibility();
    // Corrections are matched to elements by key, so those given before the page was built can
    // take hold only now. SetCorrects also updates the page size.
    if (!m_corrects || m_corrects->isEmpty())
        updatePageSize();
    else
        SetCorrects(m_corrects);
}

const TSourceElement* TFormulPanel::GetSheetElement()
{
    // Lets a caller learn the page's size before the first paint. It stays nullptr without a
    // document.
    if (!m_sheet && m_phase == 0)
        BuildElements();
    return m_sheet;
}

bool TFormulPanel::layerShown(const TFormulElement& E) const
{
    // Without a layer list everything shows. With one, elements of layer 0 still show, even when
    // the list is empty.
    return !m_activeLayers || E.LayerNumber() == 0 || m_activeLayers->Contains(E.LayerNumber());
}

// ---- zoom and geometry -------------------------------------------------------------------------

TScaler* TFormulPanel::GetScaler()
{
    if (!m_scaler) {
        m_scaler = CreateDeviceScaler(DeviceMetricsOf(this), true, ScreenAspectRatio);
        applyZoom();
    }
    return m_scaler.get();
}

void TFormulPanel::SetScaler(const TScaler* S)
{
    if (!S) {
        m_scaler.reset();
        return;
    }
    // The numbers are copied into the panel's own scaler, since the elements keep a pointer to it.
    // In SetRatio 1 and 3 are the numerators of X and Y, 2 and 4 their denominators.
    TScaler* own = GetScaler();
    own->SetRatio(1, S->XNum);
    own->SetRatio(3, S->YNum);
    own->SetRatio(2, S->XDen);
    own->SetRatio(4, S->YDen);
    own->SetAspectX(S->AspectX);
    own->SetAspectY(S->AspectY);
    own->SetYFactor(S->YFactor);
    // The ratio is saved before the zoom, because applyZoom starts from BaseXNum and BaseYNum.
    own->SaveRatio();
    applyZoom();
    UpdateLayout();
}

void TFormulPanel::UpdateScaler()
{
    if (m_scaler)
        UpdateDeviceScaler(m_scaler.get(), DeviceMetricsOf(this), true, ScreenAspectRatio);
    else
        GetScaler();
    applyZoom();
    UpdateLayout();
}

// The zoom is taken from the base numbers and not from the current ones, so calling this again
// does not add up: a base of 96 at 150 percent gives 144 each time.
void TFormulPanel::applyZoom()
{
    if (!m_scaler)
        return;
    double sx = m_scaleX, sy = m_scaleY;
    const long a = std::lround(m_angle);
    // Elements are laid out unturned and turned only when painted. After a quarter turn the
    // layout's X runs along the screen's Y, so the two scales change places.
    if (a == 90 || a == 270 || a == -90 || a == -270)
        std::swap(sx, sy);
    const auto zoomed = [](int Base, double Scale) {
        // Worked out in double and clamped before the cast, as converting a double beyond the
        // range of int is undefined.
        const double v = std::trunc(Base * Scale / 100);
        return int(std::clamp(v, -2.0e9, 2.0e9));
    };
    m_scaler->SetRatio(1, zoomed(m_scaler->BaseXNum, sx));
    m_scaler->SetRatio(3, zoomed(m_scaler->BaseYNum, sy));
}

void TFormulPanel::SetScale(double Percent)
{
    if (std::abs(m_scaleX - Percent) < 1e-6 && std::abs(m_scaleY - Percent) < 1e-6)
        return;
    m_scaleX = m_scaleY = Percent;
    afterScaleChange();
}

void TFormulPanel::SetScaleX(double Percent)
{
    if (Percent == m_scaleX)
        return;
    m_scaleX = Percent;
    afterScaleChange();
}

void TFormulPanel::SetScaleY(double Percent)
{
    if (Percent == m_scaleY)
        return;
    m_scaleY = Percent;
    afterScaleChange();
}

// Sets both scales before a single layout; SetScaleX followed by SetScaleY would lay the page out
// twice.
void TFormulPanel::SetScales(double X, double Y)
{
    if (X == m_scaleX && Y == m_scaleY)
        return;
    m_scaleX = X;
    m_scaleY = Y;
    afterScaleChange();
}

void TFormulPanel::afterScaleChange()
{
    // applyZoom does nothing without a scaler, so one is made first. OnAfterScale comes last and
    // sees the new page size.
    GetScaler();
    applyZoom();
    UpdateLayout();
    if (OnAfterScale)
        OnAfterScale(this);
}

// Places the elements before binding them, since UpdateControl is what makes a missing control.
// The cached image holds the old layout and is dropped.
void TFormulPanel::UpdateLayout()
{
    m_elements.UpdateAll();
    if (doc())
        m_elements.BindAll(doc());
    updatePageSize();
    invalidateCache();
    update();
}

void TFormulPanel::updatePageSize()
{
    if (!m_sheet) {
        invalidateCache();
        return;
    }
    const TScaler* s = GetScaler();
    // An element moved past the sheet's edge by a correction widens the page: a sheet 2100 wide
    // with a corrected right edge at 2300 is laid out as 2300.
    const int w = std::max(m_sheet->GetWidth(), m_correctUnion.Right);
    const int h = std::max(m_sheet->GetHeight(), m_correctUnion.Bottom);
    m_pageW = std::clamp(s->LogToDev(w, true), 0, 1 << 20);
    m_pageH = std::clamp(s->LogToDev(h, false), 0, 1 << 20);
    if (m_angle != 0) {
        TXForm x;
        // Called for what it does to the two sizes, which become those of the turned page; the
        // matrix itself is not used here.
        GetRotationXForm(m_pageW, m_pageH, x, m_angle);
    }
    // A line at position m_pageW lies in the pixel column of that number, so the widget needs one
    // column and one row more.
    resize(m_pageW + 1, m_pageH + 1);
    // The frame is kept in logical units and has to be converted again for the new scale.
    if (!m_frameLogical.isNull())
        SetFrameRect(m_frameLogical);
    invalidateCache();
}

void TFormulPanel::SetAngle(double A)
{
    // Brings the angle into one turn: -90 becomes 270 and 450 becomes 90. The layout stays as it
    // is, because PaintPage does the turning.
    A = std::fmod(A, 360.0);
    if (A < 0)
        A += 360;
    if (A == m_angle)
        return;
    m_angle = A;
    updatePageSize();
    update();
}

// Logical size of the sheet after turning, without corrections. With no sheet it is an invalid
// QSize of -1 by -1.
QSize TFormulPanel::turnedSheetSize() const
{
    if (!m_sheet)
        return {};
    int w = m_sheet->GetWidth(), h = m_sheet->GetHeight();
    if (m_angle != 0) {
        TXForm x;
        GetRotationXForm(w, h, x, m_angle);
    }
    return {w, h};
}

int TFormulPanel::GetZoomedPageWidth() const
{
    // Still in logical units: a turned width of 2100 at 150 percent gives 3150. The X scale
    // applies to the width as seen on screen, which agrees with the swap in applyZoom.
    return int(std::floor(m_scaleX * turnedSheetSize().width() / 100));
}

int TFormulPanel::GetZoomedPageHeight() const
{
    return int(std::floor(m_scaleY * turnedSheetSize().height() / 100));
}

// ---- data --------------------------------------------------------------------------------------

void TFormulPanel::UpdateFields(TFormulData* Document)
{
    m_elements.BindAll(Document);
    update();
}

void TFormulPanel::RefreshFields()
{
    // A page not fully built needs no refresh, as the last building step binds its fields.
    if (m_phase < 2 || !doc())
        return;
    // Rebind every element that follows the data; repaint only those that look different.
    QRect changed;
    for (int i = 0; i < m_elements.Count(); ++i) {
        TFormulElement* e = m_elements.Items(i);
        if (!e->IsDynamic())
            continue;
        auto* label = dynamic_cast<TFormulFieldLabel*>(e);
        const bool wasVisible = e->ControlVisible();
        // Read before BindFields, which may change it. For an element that is no field label both
        // texts are empty, and only its visibility is compared.
        const QString before = label && label->LabelControl() ? label->LabelControl()->Caption() : QString();
        e->BindFields(doc());
        const QString after = label && label->LabelControl() ? label->LabelControl()->Caption() : QString();
        if (wasVisible != e->ControlVisible() || before != after)
            changed |= e->ElementRect().adjusted(-2, -2, 2, 2);
    }
    if (changed.isEmpty())
        return;
    // Element rectangles belong to the unturned page, so on a turned one they do not tell which
    // part of the widget changed. The cached image stays, since the elements bound here are not
    // painted into it.
    if (m_angle != 0)
        update();
    else
        update(changed);
}

void TFormulPanel::SetActiveLayers(const TActiveLayers* Layers)
{
    // The list is copied, so the caller's may change or go away afterwards; nullptr shows every
    // layer again.
    if (Layers) {
        m_activeLayers = std::make_unique<TActiveLayers>();
        for (int i = 0; i < Layers->Count(); ++i)
            m_activeLayers->Add(Layers->GetItem(i));
    } else {
        m_activeLayers.reset();
    }
    for (int i = 0; i < m_elements.Count(); ++i)
        m_elements.Items(i)->LayerVisible = layerShown(*m_elements.Items(i));
    m_elements.ApplyVisibility();
    if (doc())
        m_elements.BindAll(doc());
    // Layers also hide and show unchanging elements, which the image still holds in their old
    // state.
    invalidateCache();
    update();
}

// Each line reads "Key=x~y~w~h" in logical units: "A=100~50~200~30" gives the edges 100, 50, 300,
// 80. Missing numbers count as 0, and lines without a key or with an unknown one are skipped.
// Passing nullptr removes the corrections.
void TFormulPanel::SetCorrects(const QStringList* Lines)
{
    // Only the pointer is kept, and buildPass reads it again, so the list has to live as long as
    // it is set here.
    m_corrects = Lines;
    m_correctUnion = {};
    for (int i = 0; i < m_elements.Count(); ++i)
        m_elements.Items(i)->CorrectedRect = {};
    const auto grow = [this](const TLogRect& R) {
        // The first rectangle replaces the empty union; merging it would pull Left and Top to 0.
        if (m_correctUnion.IsEmpty()) {
            m_correctUnion = R;
            return;
        }
        m_correctUnion.Left = std::min(m_correctUnion.Left, R.Left);
        m_correctUnion.Top = std::min(m_correctUnion.Top, R.Top);
        m_correctUnion.Right = std::max(m_correctUnion.Right, R.Right);
        m_correctUnion.Bottom = std::max(m_correctUnion.Bottom, R.Bottom);
    };
    if (Lines) {
        for (const QString& line : *Lines) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            TFormulElement* e = m_elements.FindByKey(line.left(eq).trimmed());
            if (!e)
                continue;
            const QStringList v = line.mid(eq + 1).split(QLatin1Char('~'));
            // Numbers from a file: clamped to the definitions' range before any sum is formed.
            const auto number = [&](int I) { return I < v.size() ? clampLogical(StrToIntVal(v[I].trimmed())) : 0; };
            const int x = number(0), y = number(1), w = number(2), h = number(3);
            e->CorrectedRect = {x, y, x + w, y + h};
            grow(e->CorrectedRect);
        }
    }
    updatePageSize();
    UpdateLayout();
}

TFormulElement* TFormulPanel::ElementOf(const TSourceElement* Source) const
{
    for (int i = 0; i < m_elements.Count(); ++i)
        if (m_elements.Items(i)->Source() == Source)
            return m_elements.Items(i);
    return nullptr;
}

bool TFormulPanel::ElementRectOf(const TSourceElement* Source, QRect& Rect)
{
    TFormulElement* e = ElementOf(Source);
    if (!e)
        return false;
    Rect = e->ElementRect();
    // An empty rectangle may mean the control has not been placed yet, so it is placed now. The
    // result is false only when the page has no element for Source.
    if (Rect.isEmpty()) {
        e->UpdateControl();
        Rect = e->ElementRect();
    }
    return true;
}

TFormulField* TFormulPanel::FieldAtPoint(QPoint Point, int DX, int DY)
{
    if (!doc())
        return nullptr;
    const TFormulElement* e = m_elements.ElementAtPoint(Point, DX, DY, true);
    // The element gives only the symbols; the field itself is looked up in the document.
    return e ? doc()->FindField(e->Source()->Symbol, e->Source()->SubSymbol) : nullptr;
}

TFormulField* TFormulPanel::FieldForClick(QPoint Point)
{
    if (!doc())
        return nullptr;
    const TFormulElement* e = m_elements.FieldForClick(Point);
    return e ? doc()->FindField(e->Source()->Symbol, e->Source()->SubSymbol) : nullptr;
}

TFormulField* TFormulPanel::CheckBoxAt(QPoint Point)
{
    if (!doc())
        return nullptr;
    const TFormulElement* e = m_elements.CheckBoxAt(Point);
    return e ? doc()->FindField(e->Source()->Symbol, e->Source()->SubSymbol) : nullptr;
}

TFormulPanel::TStrikeOutField TFormulPanel::StrikeOutAt(QPoint Point)
{
    const TFormulElementList::TStrikeOut s = m_elements.StrikeOutAt(Point);
    // A found square comes with its word and its number, so these two are used below without a
    // test of their own.
    if (!doc() || !s.Square)
        return {};
    TFormulField* square = doc()->FindField(s.Square->Source()->Symbol, s.Square->Source()->SubSymbol);
    TFormulField* number = doc()->FindField(s.Number->Source()->Symbol, s.Number->Source()->SubSymbol);
    if (!square || !number)
        return {};
    return {square, s.Word->Source()->Text, number};
}

// ---- drawing -----------------------------------------------------------------------------------

void TFormulPanel::SetAALevel(int Level)
{
    m_aaLevel = Level;
    invalidateCache();
    update();
}

int TFormulPanel::GetAALevel() const
{
    // A level of 0 or more set on the panel wins; a negative one falls back to the application's
    // parameter, held to 0..4.
    if (m_aaLevel >= 0)
        return m_aaLevel;
    return std::clamp(ApliParams()->GetParam(QStringLiteral("AALevel")).toInt(), 0, 4);
}

void TFormulPanel::paintElements(QPainter& P, const QRect& Exposed, bool Dynamic)
{
    const int aa = GetAALevel();
    for (int i = 0; i < m_elements.Count(); ++i) {
        TFormulElement* e = m_elements.Items(i);
        if (e->IsDynamic() != Dynamic || !e->ControlVisible())
            continue;
        // The box is widened by its height plus 4 pixels at the sides and by 4 above and below: a
        // text 20 high is still painted when the exposed part begins 24 pixels beside it. A null
        // Exposed skips the test.
        const QRect r = e->ElementRect();
        // texts may be fitted a little beyond their boxes
        if (!Exposed.isNull() && !r.adjusted(-r.height() - 4, -4, r.height() + 4, 4).intersects(Exposed))
            continue;
        e->Paint(P, aa);
    }
}

void TFormulPanel::PaintPage(QPainter& P, const QRect& Exposed)
{
    // Filled before any turning, in the widget's own coordinates.
    P.fillRect(Exposed.isNull() ? rect() : Exposed, m_sheetColor);
    if (!m_sheet)
        return;
    P.save();
    QRect area = Exposed;
    if (m_angle != 0) {
        const TScaler* s = GetScaler();
        // Worked out afresh because m_pageW and m_pageH hold the size after turning, while the
        // matrix needs the size before it.
        int w = s->LogToDev(std::max(m_sheet->GetWidth(), m_correctUnion.Right), true);
        int h = s->LogToDev(std::max(m_sheet->GetHeight(), m_correctUnion.Bottom), false);
        TXForm x;
        GetRotationXForm(w, h, x, m_angle);
        P.setTransform(transformOf(x), true);
        // The exposed part is given in widget coordinates and does not match the turned elements,
        // so a null area asks for the whole page.
        area = QRect();
    }
    const qint64 pixels = qint64(width()) * height();
    // a PDF or a printer gets every element as drawn, its texts as texts
    const int device = P.device() ? P.device()->devType() : 0;
    const bool raster = device == QInternal::Widget || device == QInternal::Image || device == QInternal::Pixmap;
    // The image serves only an unturned page on a raster device with up to 6,000,000 pixels, such
    // as 2000 by 3000. The product is formed in 64 bits so that a large page cannot overflow it.
    if (m_angle == 0 && raster && pixels <= kMaxCachedPixels) {
        // m_cached records which parts of the image already hold their elements, so a new image
        // starts with an empty region.
        if (m_cache.isNull() || m_cache.size() != size()) {
            m_cache = QImage(size(), QImage::Format_RGB32);
            m_cache.fill(m_sheetColor);
            m_cached = QRegion();
        }
        // a part of the page gets its elements when it is first shown: a page opened shows
        // its top, and the texts below wait for their fitting until they are scrolled to
        const QRegion missing = QRegion(area.isNull() ? m_cache.rect() : (area & m_cache.rect())) - m_cached;
        if (!missing.isEmpty()) {
            QPainter cp(&m_cache);
            for (const QRect& part : missing) {
                // An element may reach over several parts. Without the clip it would be drawn
                // again over finished ones, and its smoothed edges would grow darker.
                cp.setClipRect(part);
                paintElements(cp, part, false);
            }
            m_cached += missing;
        }
        P.drawImage(area.isNull() ? QPoint(0, 0) : area.topLeft(), m_cache, area.isNull() ? m_cache.rect() : area);
    } else {
        paintElements(P, area, false);
    }
    // Drawn afresh on each paint, after the unchanging elements and so above them, whatever their
    // places in the list.
    paintElements(P, area, true);
    for (int i = 0; i < m_elements.Count(); ++i)
        m_elements.Items(i)->PaintMark(P);
    if (m_selected) {
        P.setPen(QPen(Qt::green, 5));
        P.setBrush(Qt::NoBrush);
        // XOR keeps the frame visible on different backgrounds: green over white comes out as
        // magenta.
        P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // The inset of 2.5 is half the pen's width, which puts the outer edge of the frame on the
        // edge of the page.
        P.drawRoundedRect(QRectF(2.5, 2.5, m_pageW - 5, m_pageH - 5), 8, 8);
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    P.restore();
    // Comes after restore, because m_frameDevice is not meant to be turned with the page.
    if (!m_frameDevice.isEmpty()) {
        const QRect& r = m_frameDevice;
        constexpr int w = 3;
        const QColor yellow(Qt::yellow);
        P.fillRect(QRect(r.left(), r.top() + w, w, r.height() - 2 * w), yellow);
        P.fillRect(QRect(r.left(), r.top(), r.width(), w), yellow);
        // QRect::right() is the last column inside: with left 10 and width 20 it is 29, and the
        // bar covers 27 to 29. The upright bars leave out the rows that the level ones fill.
        P.fillRect(QRect(r.right() - w + 1, r.top() + w, w, r.height() - 2 * w), yellow);
        P.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), yellow);
    }
}

void TFormulPanel::paintEvent(QPaintEvent* Event)
{
    // A page built in steps moves one phase ahead with each paint, so its elements are made only
    // once it is really shown.
    if (m_phase < 2 && doc())
        BuildElements();
    QPainter p(this);
    PaintPage(p, Event->rect());
}

void TFormulPanel::SetFrameRect(const QRect& R)
{
    m_frameLogical = R;
    QRect logical = R;
    const QRect device = R.isNull() ? QRect() : GetScaler()->LogToDevRect(logical);
    if (device != m_frameDevice) {
        // Both the old and the new place are repainted; without the first the old frame would stay
        // on screen.
        update(m_frameDevice);
        m_frameDevice = device.isEmpty() ? QRect() : device;
        update(m_frameDevice);
    }
}

// ---- selection and the mouse -------------------------------------------------------------------

void TFormulPanel::SetSelected(bool Value)
{
    if (Value != m_selected) {
        m_selected = Value;
        if (Value)
            raise();
        update();
    }
    // Called even when the state did not change.
    if (OnSelected)
        OnSelected(this);
}

void TFormulPanel::mousePressEvent(QMouseEvent* Event)
{
    m_moved = false;
    if (m_parentScrollBox) {
        // The page container drags and focuses; the press goes on to it.
        Event->ignore();
        return;
    }
    if (Event->button() != Qt::LeftButton)
        return;
    // Remembers that this press did the selecting, so that its own release does not undo it.
    m_selectedByPress = false;
    if (AutoSelected && !m_selected) {
        m_selectedByPress = true;
        SetSelected(true);
    }
    // Global coordinates, since the widget moves under the mouse and local ones would shift with
    // it.
    m_lastMouse = Event->globalPosition().toPoint();
    m_dragging = true;
    if (MovedPanel) {
        // The moving cursor appears only after the button has been held for 200 ms, so a short
        // click does not flash it. Moving itself does not wait for the timer.
        if (!m_dragTimer) {
            m_dragTimer = new QTimer(this);
            m_dragTimer->setSingleShot(true);
            m_dragTimer->setInterval(200);
            QObject::connect(m_dragTimer, &QTimer::timeout, this, [this] { setCursor(Qt::SizeAllCursor); });
        }
        m_dragTimer->start();
    }
}

void TFormulPanel::mouseMoveEvent(QMouseEvent* Event)
{
    if (!m_dragging || !MovedPanel) {
        Event->ignore();
        return;
    }
    const QPoint p = Event->globalPosition().toPoint();
    if (p != m_lastMouse) {
        // Moves by the step since the last event: from (100, 100) to (105, 98) the panel goes 5
        // right and 2 up.
        move(pos() + (p - m_lastMouse));
        m_lastMouse = p;
        m_moved = true;
        if (OnMove)
            OnMove(this);
    }
}

void TFormulPanel::mouseReleaseEvent(QMouseEvent* Event)
{
    if (!m_dragging) {
        Event->ignore();
        return;
    }
    // Stopped before the cursor is reset, or it could set the moving cursor after the release.
    if (m_dragTimer)
        m_dragTimer->stop();
    unsetCursor();
    // A plain click on a page selected earlier unselects it; a drag, or the click that selected
    // it, leaves it selected.
    if (Event->button() == Qt::LeftButton && m_selected && AutoSelected && !m_selectedByPress && !m_moved)
        SetSelected(false);
    m_dragging = false;
}
