/*
 * Models a drawing as a tree: pages and figures hold elements, elements carry attributes such as
 * pens, brushes and fonts, and repeats draw objects looked up by ID at several offsets. Loading
 * turns XML nodes into these objects and finds attributes by ID through the owning
 * TKVD2FormulDesign; painting then walks from a page down to its elements and sends the output to
 * the MetaGraphic of TPaintParams. Walks that paint, measure or search figures and repeats open a
 * TFigureUseGuard, whose shared counters stop figures that contain themselves and limit the work
 * done under the outermost guard. Values prepared for drawing stay valid while bgs_transform is
 * set, so a change of their inputs has to clear that flag. Repeats and position corrections alter
 * duplicates, which leaves the objects held by the design as they were.
 */
#include "layoutlib/model/Kvd2Graphics.h"

#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Limits.h"

#include <cmath>

namespace formqel {

// ---------------------------------------------------------------- helpers

namespace {
// Takes ownership of a fresh object while it is offered to a list that may refuse it.
template <class F>
bool Offer(TKVD2BasicGraph* obj, F&& f)
{
    // The reference must be taken before f runs: if the list keeps the object it adds its own
    // reference, and if it refuses, the release at the end of this scope frees the object.
    KRef<TKVD2BasicGraph> hold(obj);
    return f(obj);
}

// Nesting limit for figures. It is also what ends a cycle of figures whose ID is 0, because those
// cannot be recognised by ID.
constexpr int kMaxFigureDepth = 32;
// State shared by the guards alive at one time. The counters cover one outermost use, for example
// the painting of one page with everything nested in it, and Spend resets them when the next
// outermost guard opens.
struct TUses {
    int open = 0;           // guards alive, of any kind
    int figureDepth = 0;    // figures among them
    std::vector<int> ids;   // IDs of those figures
    qint64 visits = 0;      // elements visited since the outermost guard opened
    qint64 recorded = 0;    // points and characters recorded or built since then
    qint64 allowance = kKvd2MaxPageRecorded;
    QString allowanceRefusal;
    QString refusal;        // the limit passed, once over budget
    TKVD2FormulDesign* design = nullptr;  // of the outermost use, told of a refusal
    bool overBudget = false;
};
// One instance serves the whole process, so nested guards see each other's counts without a
// context being passed through the virtual methods.
TUses& Uses()
{
    static TUses u;
    return u;
}

// Skips a text that the design already lists, because the same figure may be refused again at each
// repaint or hit test.
void ReportOnce(TKVD2FormulDesign* d, const QString& err)
{
    if (d && !d->ErrorsList().contains(err))
        d->AddErr(err);
}

void ReportOnce(TKVD2BasicGraph* user, const QString& err)
{
    ReportOnce(user->FormulDesign(), err);
}

// Marks the whole outermost use as refused, not just the current guard. The flag stays set until
// Spend starts a new outermost use, so guards and recordings that follow inside this one fail as
// well.
void GoOverBudget(TUses& u, const QString& refusal)
{
    u.overBudget = true;
    u.refusal = refusal;
    ReportOnce(u.design, refusal);
}
}  // namespace

// Charges a number of visits to the current use. The open count goes up before any check, so it
// rises for a refused guard too, and the destructor has to lower it in both cases.
bool TFigureUseGuard::Spend(TKVD2BasicGraph* user, qint64 visits)
{
    TUses& u = Uses();
    // Only the outermost guard resets the counters. Its user also supplies the design that is told
    // of a refusal, even when the limit is passed deep inside a nested figure.
    if (u.open++ == 0) {
        u.visits = 0;
        u.recorded = 0;
        u.allowance = kKvd2MaxPageRecorded;
        u.allowanceRefusal = Kvd2PageRecordedError();
        u.refusal.clear();
        u.design = user->FormulDesign();
        u.overBudget = false;
    }
    // Compares with what is left instead of adding first, so a huge visits value cannot overflow
    // the sum. If the limit were 100 with 90 spent, a request for 10 would pass and one for 11
    // would be refused.
    if (!u.overBudget && visits > kKvd2MaxDrawnElements - u.visits)
        GoOverBudget(u, Kvd2DrawnElementsError());
    if (u.overBudget)
        return false;
    u.visits += visits;
    return true;
}

// Guard for walking a figure's elements. It charges the element count in advance, then refuses the
// figure when its ID is already on the stack of open figures or the nesting is too deep. Callers
// must test ok() before they descend.
TFigureUseGuard::TFigureUseGuard(TKVD2BasicGraph* figure) : FFigure(true)
{
    if (!Spend(figure, figure->ElementCount()))
        return;
    TUses& u = Uses();
    const int id = figure->ID();
    // An ID of 0 means no ID, so two such figures cannot be told apart and only the depth limit
    // applies to them. Example: figure 5 drawing figure 7, which draws figure 5 again, is refused
    // at the second 5.
    if (u.figureDepth >= kMaxFigureDepth || (id != 0 && std::find(u.ids.begin(), u.ids.end(), id) != u.ids.end())) {
        ReportOnce(figure, QStringLiteral("Figura %1 używa samej siebie i nie zostanie narysowana.").arg(id));
        return;
    }
    // Set only after the checks have passed, because the destructor lowers figureDepth only for a
    // guard with FOk. A refused guard must leave the depth and the ID stack untouched.
    FOk = true;
    ++u.figureDepth;
    if (id != 0) {
        u.ids.push_back(id);
        FPushed = true;
    }
}

// Guard for a user that is not itself a figure, such as a repeat. It takes part in the visit
// budget but adds neither depth nor an ID.
TFigureUseGuard::TFigureUseGuard(TKVD2BasicGraph* user, qint64 visits)
{
    FOk = Spend(user, visits);
}

// Undoes what the constructor did. Guards are scoped objects that close in reverse order of
// opening, which is why popping the last ID removes the one this guard pushed.
TFigureUseGuard::~TFigureUseGuard()
{
    TUses& u = Uses();
    --u.open;
    if (!FOk || !FFigure)
        return;
    --u.figureDepth;
    if (FPushed)
        u.ids.pop_back();
}

// The answer remains readable after the outermost guard has closed, since the state is reset only
// when the next one opens. A caller can therefore ask afterwards whether a paint was cut short.
bool TFigureUseGuard::OverBudget()
{
    return Uses().overBudget;
}

qint64 TFigureUseGuard::Visits()
{
    return Uses().visits;
}

// Asks for room before points or characters are stored. Outside a guard nothing is counted and the
// answer is true; inside one, a false answer means the caller must not store the data.
bool TFigureUseGuard::Record(qint64 size)
{
    TUses& u = Uses();
    if (u.open == 0)
        return true;
    if (!u.overBudget && size > u.allowance - u.recorded)
        GoOverBudget(u, u.allowanceRefusal);
    if (u.overBudget)
        return false;
    u.recorded += size;
    return true;
}

// Tightens the recording allowance for the rest of the current outermost use. It can only lower
// the value: a larger allowance, or a call with no guard open, is ignored. A negative allowance
// becomes 0, after which only recordings of size 0 pass.
void TFigureUseGuard::LimitRecording(qint64 allowance, const QString& refusal)
{
    TUses& u = Uses();
    if (u.open == 0 || allowance >= u.allowance)
        return;
    u.allowance = std::max<qint64>(allowance, 0);
    u.allowanceRefusal = refusal;
}

qint64 TFigureUseGuard::Recorded()
{
    return Uses().recorded;
}

QString TFigureUseGuard::Refusal()
{
    return Uses().refusal;
}

// ---------------------------------------------------------------- base

void TKVD2BasicGraph::SetID(int value)
{
    FID = value;
    if (FFormulDesign)
        FFormulDesign->RegisterID(value);
}

// An object without a design keeps its errors in LocalErrors, so a message raised before it is
// attached is not lost.
void TKVD2BasicGraph::AddErr(const QString& text)
{
    if (FFormulDesign)
        FFormulDesign->AddErr(text);
    else
        LocalErrors << text;
}

// Common entry for parameters, which the derived versions call first. An empty value list is
// reported as handled here, so derived code can count on at least one value. The transform flag is
// cleared even for an unknown symbol, since the derived class may be about to change a field.
bool TKVD2BasicGraph::AddParamValues(const QString& symbol, const TVariants& values)
{
    Exclude(bgs_transform);
    if (values.isEmpty())
        return true;
    if (symbol == QLatin1String("ID")) {
        SetID(FirstIntValue(values));
        return true;
    }
    return false;
}

// Index 0 is the ID. When the ID is 0 nothing is returned as a parameter, and isNull is set so
// that the caller can tell this from an index that does not exist.
bool TKVD2BasicGraph::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    values.clear();
    if (index == 0) {
        if (FID != 0) {
            symbol = QStringLiteral("ID");
            values << FID;
            return true;
        }
        isNull = true;
    }
    return false;
}

// With copy false the object itself is returned, so a derived version must copy its fields only
// when copy is true. With copy true the result is a fresh object that the caller has to take a
// reference to.
TKVD2BasicGraph* TKVD2BasicGraph::GetDuplicate(bool copy)
{
    if (!copy)
        return this;
    TKVD2BasicGraph* n = NewSame();
    // Assigned directly instead of through SetID, so a duplicate does not register its ID with the
    // design a second time.
    n->FID = FID;
    n->Exclude(bgs_transform);
    return n;
}

// Searches only the first figure definition and then the first page definition of the design. An
// element held by a later figure or page gives null.
TKVD2BasicGraph* TKVD2BasicGraph::GetParentElement()
{
    if (!FFormulDesign)
        return nullptr;
    if (FFormulDesign->FigureDefCount() > 0) {
        TKVD2FigureDefinition* f = FFormulDesign->GetFigureDef(0);
        if (f->IndexOfElement(this) >= 0)
            return f;
    }
    if (FFormulDesign->PageDefCount() > 0) {
        TKVD2PageDefinition* p = FFormulDesign->GetPageDef(0);
        if (p->IndexOfElement(this) >= 0)
            return p;
    }
    return nullptr;
}

// Hit test in two stages: the bounding rectangle, borders included, rejects most misses cheaply,
// then the shape decides. An object without children tests its outline polygon, while a container
// is hit only where one of its children is.
bool TKVD2BasicGraph::PtIn(TPaintParams* pp, const QPoint& p)
{
    const TRect r = GetRect(pp, true);
    if (p.x() < r.Left || p.x() > r.Right || p.y() < r.Top || p.y() > r.Bottom)
        return false;
    if (ElementCount() < 1) {
        const TPoints pts = GetPoints(pp, true, true);
        return !pts.empty() && PointInPolygon(p, pts);
    }
    TFigureUseGuard g(this);
    if (!g.ok())
        return false;
    for (int i = 0; i < ElementCount(); ++i)
        if (TKVD2BasicGraph* e = GetElement(i); e && e->PtIn(pp, p))
            return true;
    return false;
}

// Asks the design for the text that belongs to this element's ID. After one failed lookup
// bgs_NoTextChange is set and later calls return at once, so an element without data costs one
// lookup and not one for each paint.
bool TKVD2BasicGraph::TakeVisibleText(TPaintParams* pp, TRParamForFieldData& param)
{
    if (FID == 0 || Has(bgs_NoTextChange) || !FFormulDesign)
        return false;
    QString text;
    if (!FFormulDesign->GetVisibleTextAndParamForElement(this, pp ? pp->FormulDataID : QString(), text, param)) {
        Include(bgs_NoTextChange);
        return false;
    }
    SetText(text);
    return true;
}

void TKVD2BasicGraph::UpdateTextAndParam(TPaintParams* pp)
{
    TRParamForFieldData param;
    TakeVisibleText(pp, param);
}

// ---------------------------------------------------------------- attributes

bool TKVD2GraphicAttribute::LoadFromNode(TKVD2XMLParser&, pugi::xml_node node)
{
    bool ok = true;
    // A child that fails to load makes the result false, but the remaining children are still
    // read.
    for (pugi::xml_node c : node.children())
        if (c.type() == pugi::node_element && !LoadParamsFromNode(c, GraphicsRegister()))
            ok = false;
    // Read after the children, so the ID attribute of the node has the last word over an ID set by
    // a child.
    bool present = false;
    const QString id = NodeAttr(node, "ID", &present);
    int v = 0;
    if (present && StrToIntEx(id, v))
        SetID(v);
    return ok;
}

// The key numbers used in these switches are the same as the indexes of GetParamValues, which
// turns an index back into its name with ValueKeyName. A new parameter needs the same number in
// both methods.
bool TKVD2Layer::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: Symbol = FirstTextValue(values); return true;
    case 2: Caption = FirstTextValue(values); return true;
    default: return false;
    }
}

bool TKVD2Layer::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index == 1 || index == 2) {
        symbol = ValueKeyName(index);
        values = {index == 1 ? Symbol : Caption};
        isNull = false;
        return true;
    }
    return TKVD2BasicGraph::GetParamValues(index, symbol, values, isNull);
}

TKVD2BasicGraph* TKVD2Layer::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = TKVD2BasicGraph::GetDuplicate(copy);
    if (copy) {
        static_cast<TKVD2Layer*>(d)->Caption = Caption;
        static_cast<TKVD2Layer*>(d)->Symbol = Symbol;
    }
    return d;
}

void TKVD2Layer::Paint(TPaintParams* pp)
{
    Transform(pp);
    if (pp && pp->MetaGraphic)
        pp->MetaGraphic->UseLayer(Symbol);
}

namespace {
// Indexed by the ordinal of TKVD2PenStyle, because Transform pairs entry b with
// HasStyle(TKVD2PenStyle(b)). The order here and in the enum must stay the same.
const int kPenGdiBits[15] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME,
                             PS_GEOMETRIC, PS_COSMETIC, PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT,
                             PS_JOIN_BEVEL, PS_JOIN_MITER, PS_JOIN_ROUND};
// This table and the next are read with the same index, one giving the kind of brush and the other
// its hatch. Style 6, for instance, gives BS_HATCHED with HS_CROSS. The hatch entries for 0 and 1
// are fillers, as solid and null brushes have no hatch.
const int kBrushStyleTable[8] = {BS_SOLID, BS_NULL, BS_HATCHED, BS_HATCHED, BS_HATCHED, BS_HATCHED, BS_HATCHED, BS_HATCHED};
const int kBrushHatchTable[8] = {0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
// Styles loaded as numbers are stored unchecked, so a value outside 0 to 7 is mapped to 0, the
// solid brush, before it indexes the tables.
int BrushIndex(int style)
{
    return style >= 0 && style < 8 ? style : 0;
}
}  // namespace

bool TKVD2Pen::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: Color = TColor(FirstIntValue(values)); return true;
    case 2: Width = ClampCoord(FirstIntValue(values)); return true;
    // The style is a set of bits built from all the values. An unknown word or value makes the
    // result false, but the bits recognised from the other values are kept.
    case 3: {
        Style = 0;
        bool ok = true;
        // Word codes 10 to 21 select entries 0 to 11. This order follows the key names and differs
        // from the bit order: code 11 means psClear, which stands second here.
        static const TKVD2PenStyle words[12] = {psSolid, psClear, psDot, psDash, psDashDot, psDashDotDot,
                                                psJOIN_ROUND, psJOIN_MITER, psJOIN_BEVEL, psENDCAP_ROUND,
                                                psENDCAP_SQUARE, psENDCAP_FLAT};
        for (const QVariant& v : values) {
            if (IsString(v)) {
                const int code = ValueKeyID(v.toString());
                if (code >= 10 && code <= 21)
                    Style |= quint16(1u << words[code - 10]);
                else
                    ok = false;
            } else if (int n = 0; VariantToInt(v, n)) {
                // A number is taken as a whole set of bits, so 5 adds bits 0 and 2. The mask keeps
                // bits 0 to 14, one for each entry of kPenGdiBits.
                Style |= quint16(n & 0x7FFF);
            } else {
                ok = false;
            }
        }
        return ok;
    }
    default: return false;
    }
}

bool TKVD2Pen::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index >= 1 && index <= 3) {
        symbol = ValueKeyName(index);
        values = {index == 1 ? int(Color) : index == 2 ? Width : int(Style)};
        // A pen that is solid and nothing else is marked as null, although its value is filled in
        // as well.
        isNull = index == 3 && Style == (1u << psSolid);
        return true;
    }
    return TKVD2BasicGraph::GetParamValues(index, symbol, values, isNull);
}

// The prepared logical pens are not copied. The base version clears bgs_transform on the
// duplicate, so it builds its own at the next Transform.
TKVD2BasicGraph* TKVD2Pen::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = TKVD2BasicGraph::GetDuplicate(copy);
    if (copy) {
        auto* p = static_cast<TKVD2Pen*>(d);
        p->BrushStyle = BrushStyle;
        p->Color = Color;
        p->Style = Style;
        p->Width = Width;
    }
    return d;
}

// Chooses between a simple and an extended logical pen and keeps the result until bgs_transform is
// cleared. Code that changes Width, Color, Style or BrushStyle must clear the flag, as
// AddParamValues and ScaleSize do, or the old pen stays in use.
bool TKVD2Pen::Transform(TPaintParams* pp)
{
    const bool res = TKVD2BasicGraph::Transform(pp);
    if (Has(bgs_transform))
        return res;
    FLogPen.reset();
    FExtLogPen.reset();
    // The width in pixels serves only to choose the kind of pen; both kinds are given the unscaled
    // Width.
    const int w = pp && pp->Scaler ? pp->Scaler->LogToPix(QPoint(Width, Width)).x() : Width;
    // An extended pen is needed for a geometric style, for a brush other than solid, or for a
    // patterned line at least 2 pixels wide. A dashed pen that comes to 3 pixels is extended,
    // while a solid one of the same width is not.
    bool ext = HasStyle(psGEOMETRIC) || (w >= 2 && !HasStyle(psSolid) && !HasStyle(psClear)) || BrushStyle != bsSolid;
    if (!ext) {
        int style = 0;
        for (int b = 0; b <= 5; ++b)
            if (HasStyle(TKVD2PenStyle(b)))
                style |= kPenGdiBits[b];
        // Bits 6 and above hold frame, cap and join styles, which the simple pen is not given.
        // Solid (bit 0) with a bevel join (bit 12) is 4097, and 4097 >> 6 is 64, so that pen
        // becomes extended after all.
        if (Style >> 6)
            ext = true;
        else
            FLogPen = TLogPen{style, QPoint(Width, Width), Color};
    }
    if (ext) {
        int style = PS_GEOMETRIC;
        for (int b = 0; b < 15; ++b)
            if (HasStyle(TKVD2PenStyle(b)))
                style |= kPenGdiBits[b];
        FExtLogPen = TExtLogPen{style, Width, kBrushStyleTable[BrushIndex(BrushStyle)], Color,
                                kBrushHatchTable[BrushIndex(BrushStyle)]};
    }
    Include(bgs_transform);
    return res;
}

// Transform must come first, since it fills one of the two logical pens and resets the other.
void TKVD2Pen::Paint(TPaintParams* pp)
{
    Transform(pp);
    if (!pp || !pp->MetaGraphic)
        return;
    if (FExtLogPen)
        pp->MetaGraphic->UseExtPen(*FExtLogPen);
    else if (FLogPen)
        pp->MetaGraphic->UsePen(*FLogPen);
}

// Unlike Transform, this changes the stored Width for good. A negative result becomes 0, and the
// flag is cleared so that the logical pen is rebuilt with the new width.
void TKVD2Pen::ScaleSize(const TKVD2Scaler& s)
{
    Width = std::max(0, s.LogToPix(QPoint(Width, Width)).x());
    Exclude(bgs_transform);
}

bool TKVD2Brush::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: Color = TColor(FirstIntValue(values)); return true;
    case 2: {
        // There is a first value here, because the base version has already returned true for an
        // empty list.
        const QVariant& v = values[0];
        if (IsString(v)) {
            // Word codes 10 to 17 stand for styles 0 to 7. An unknown word returns false and
            // leaves the old style in place.
            const int code = ValueKeyID(v.toString());
            if (code < 10 || code > 17)
                return false;
            Style = code - 10;
            return true;
        }
        int n = 0;
        if (!VariantToInt(v, n))
            return false;
        Style = n;
        return true;
    }
    default: return false;
    }
}

bool TKVD2Brush::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index == 1 || index == 2) {
        symbol = ValueKeyName(index);
        values = {index == 1 ? int(Color) : Style};
        isNull = index == 2 && Style == bsSolid;
        return true;
    }
    return TKVD2BasicGraph::GetParamValues(index, symbol, values, isNull);
}

TKVD2BasicGraph* TKVD2Brush::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = TKVD2BasicGraph::GetDuplicate(copy);
    if (copy) {
        static_cast<TKVD2Brush*>(d)->Color = Color;
        static_cast<TKVD2Brush*>(d)->Style = Style;
    }
    return d;
}

// Nothing is prepared here: Paint builds the logical brush anew at each call.
bool TKVD2Brush::Transform(TPaintParams* pp)
{
    const bool r = TKVD2BasicGraph::Transform(pp);
    Include(bgs_transform);
    return r;
}

void TKVD2Brush::Paint(TPaintParams* pp)
{
    if (pp && pp->MetaGraphic)
        pp->MetaGraphic->UseBrush(TLogBrush{kBrushStyleTable[BrushIndex(Style)], Color, kBrushHatchTable[BrushIndex(Style)]});
}

bool TKVD2Font::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: Color = TColor(FirstIntValue(values)); return true;
    case 2: SetFontName(FirstTextValue(values)); return true;
    case 3: {
        bool ok = true;
        for (const QVariant& v : values) {
            if (IsString(v)) {
                // Word codes 10 to 13 stand for bits 0 to 3, and a number is the ordinal of one
                // style. Code 12 and the number 2 therefore both set 1u << 2, which is 4.
                const int code = ValueKeyID(v.toString());
                if (code >= 10 && code <= 13)
                    Style |= 1u << (code - 10);
                else
                    ok = false;
            } else if (int n = 0; VariantToInt(v, n) && n >= 0 && n <= 3) {
                Style |= 1u << n;
            } else {
                ok = false;
            }
        }
        return ok;
    }
    case 4: FWeight = FirstIntValue(values); return true;
    default: return false;
    }
}

bool TKVD2Font::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index >= 1 && index <= 4) {
        symbol = ValueKeyName(index);
        switch (index) {
        case 1: values = {int(Color)}; break;
        case 2: values = {FFontName}; break;
        case 3:
            // By name: a number here is read back as one style's ordinal, not as the set's bits.
            values.clear();
            for (int n = 0; n < 4; ++n)
                if (Style & (1u << n))
                    values << ValueKeyName(10 + n);
            break;
        default: values = {FWeight};
        }
        isNull = index == 3 && Style == 0;
        return true;
    }
    return TKVD2BasicGraph::GetParamValues(index, symbol, values, isNull);
}

TKVD2BasicGraph* TKVD2Font::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = TKVD2BasicGraph::GetDuplicate(copy);
    if (copy) {
        auto* f = static_cast<TKVD2Font*>(d);
        f->Color = Color;
        f->FFontName = FFontName;
        f->Style = Style;
        f->FWeight = FWeight;
    }
    return d;
}

// Sets only the text colour. The font itself is selected by TKVD2InternalFont, which holds a
// finished LogFont.
void TKVD2Font::Paint(TPaintParams* pp)
{
    if (pp && pp->MetaGraphic)
        pp->MetaGraphic->SetTextColor(Color);
}

// Brings the stored value into the range 1 to 900, with 100 for whatever does not fit. A magnitude
// of 32768 or more has that amount taken off first, so 33168 and -33168 both give 400, while 0,
// -400 and 901 give 100. The 64-bit type lets std::abs take the smallest int without overflow.
int TKVD2Font::Weight() const
{
    qint64 w = FWeight;
    if (std::abs(w) >= 32768)
        w = std::abs(w) - 32768;
    return (w <= 0 || w > 900) ? 100 : int(w);
}

// Drops a trailing " CE", three characters with the space, so names with and without this suffix
// lead to the same font name. The comparison is case sensitive.
void TKVD2Font::SetFontName(const QString& name)
{
    FFontName = name.endsWith(QLatin1String(" CE")) ? name.left(name.size() - 3) : name;
}

void TKVD2InternalFont::Paint(TPaintParams* pp)
{
    if (pp && pp->MetaGraphic)
        pp->MetaGraphic->UseFont(LogFont);
}

TKVD2BasicGraph* TKVD2InternalFont::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = TKVD2BasicGraph::GetDuplicate(copy);
    if (copy)
        static_cast<TKVD2InternalFont*>(d)->LogFont = LogFont;
    return d;
}

// ---------------------------------------------------------------- element base

bool TKVD2GraphicElement::AddAttribute(TKVD2BasicGraph* attr)
{
    if (!attr)
        return false;
    // An element has at most one attribute of each class. A new one takes the place of the old at
    // the same position, so the order in which attributes are painted does not change.
    for (int i = 0; i < FAttributesList.Count(); ++i)
        if (qstrcmp(FAttributesList.Items(i)->ClassName(), attr->ClassName()) == 0) {
            FAttributesList.SetItem(i, attr);
            return true;
        }
    FAttributesList.Add(attr);
    return true;
}

void TKVD2GraphicElement::PaintAttributes(TPaintParams* pp)
{
    for (const auto& a : FAttributesList)
        a->Paint(pp);
}

bool TKVD2GraphicElement::TransformAttributes(TPaintParams* pp)
{
    bool ok = true;
    for (const auto& a : FAttributesList)
        if (!a->Transform(pp))
            ok = false;
    return ok;
}

void TKVD2GraphicElement::Clear()
{
    TKVD2BasicGraph::Clear();
    for (const auto& a : FAttributesList)
        a->Clear();
}

void TKVD2GraphicElement::MovePosition(const QPoint& d)
{
    for (const auto& a : FAttributesList)
        a->MovePosition(d);
}

void TKVD2GraphicElement::Rotate(const QPoint& c, int angle)
{
    for (const auto& a : FAttributesList)
        a->Rotate(c, angle);
}

void TKVD2GraphicElement::ScaleSize(const TKVD2Scaler& s)
{
    // Shared attributes are never changed in place: a scaled pen is the element's own copy.
    for (int i = 0; i < FAttributesList.Count(); ++i) {
        TKVD2BasicGraph* a = FAttributesList.Items(i);
        if (dynamic_cast<TKVD2Pen*>(a) && a->RefCount() > 1) {
            KRef<TKVD2BasicGraph> copy(a->GetDuplicate(true));
            FAttributesList.SetItem(i, copy.get());
            // From here on a must be the new pen, so that the ScaleSize call below changes the
            // copy and not the pen other holders still use.
            a = copy.get();
        }
        a->ScaleSize(s);
    }
}

// When the base transform fails the attributes are not transformed at all.
bool TKVD2GraphicElement::Transform(TPaintParams* pp)
{
    if (!TKVD2BasicGraph::Transform(pp))
        return false;
    return TransformAttributes(pp);
}

TKVD2BasicGraph* TKVD2GraphicElement::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = TKVD2BasicGraph::GetDuplicate(copy);
    // Each attribute is duplicated too, so the new element can be scaled or changed without
    // touching the attributes of this one.
    if (copy && d != this)
        for (const auto& a : FAttributesList)
            Offer(a->GetDuplicate(true), [&](TKVD2BasicGraph* x) { return static_cast<TKVD2GraphicElement*>(d)->AddAttribute(x); });
    return d;
}

bool TKVD2GraphicElement::LoadFromNode(TKVD2XMLParser&, pugi::xml_node node)
{
    bool present = false;
    const QString id = NodeAttr(node, "ID", &present);
    int v = 0;
    if (present && StrToIntEx(id, v))
        SetID(v);
    for (pugi::xml_node c : node.children()) {
        if (c.type() != pugi::node_element)
            continue;
        const QString name = NodeName(c).toUpper();
        // Such a child holds a comma-separated list of attribute IDs. They are looked up in the
        // design's list, so the attributes must have been loaded before the elements that name
        // them. Items that are not positive numbers, or that name nothing in the list, are skipped
        // without an error.
        if (name == QLatin1String("ATTR") || name == QLatin1String("A")) {
            for (const QString& item : SplitCommaText(NodeText(c))) {
                int aid = 0;
                if (!StrToIntEx(item, aid) || aid <= 0 || !FFormulDesign)
                    continue;
                if (TKVD2BasicGraph* a = FFormulDesign->AttributesList().ItemByID(aid);
                    a && dynamic_cast<TKVD2GraphicAttribute*>(a))
                    AddAttribute(a);
            }
            continue;
        }
        LoadParamsFromNode(c, GraphicsRegister());
    }
    return true;
}

TKVD2BasicGraph* TKVD2GraphicElement::AttributeByClass(const char* className) const
{
    for (const auto& a : FAttributesList)
        if (qstrcmp(a->ClassName(), className) == 0)
            return a.get();
    return nullptr;
}

// An empty list means remove all attributes, not remove none. Callers that build the list
// themselves must allow for this.
void TKVD2GraphicElement::RemoveAttributes(const std::vector<TKVD2BasicGraph*>& attrs)
{
    if (attrs.empty()) {
        FAttributesList.Clear();
        return;
    }
    for (TKVD2BasicGraph* a : attrs)
        FAttributesList.Remove(a);
}

// ---------------------------------------------------------------- figures and pages

void TKVD2FigureDefinition::Clear()
{
    TKVD2BasicGraph::Clear();
    for (const auto& e : FElements)
        e->Clear();
}

// Loads the children of a figure or page node. A child whose name creates no registered object is
// tried as a parameter of the container itself, and only if that fails too is it reported as
// unknown. A created object is loaded first and then offered to accept, which decides where it
// goes; false from accept is reported as a wrong place for it.
void LoadContainerChildren(TKVD2Basic* self, TKVD2FormulDesign* design, TKVD2XMLParser& parser,
                           pugi::xml_node node, bool dropFailed, const std::function<bool(TKVD2Basic*)>& accept)
{
    for (pugi::xml_node c : node.children()) {
        if (c.type() != pugi::node_element)
            continue;
        const QString name = NodeName(c);
        TKVD2Basic* obj = GraphicsRegister().CreateByKeyName(name);
        if (!obj) {
            if (!self->LoadParamsFromNode(c, GraphicsRegister()))
                self->AddErr(QStringLiteral("Nieznany element %1.").arg(name));
            continue;
        }
        // Keeps the object alive during loading and frees it at the end of the pass unless accept
        // has stored it somewhere.
        KRef<TKVD2Basic> hold(obj);
        // The design must be set before LoadFromNode, because elements look up their attributes
        // through it while loading.
        if (auto* g = dynamic_cast<TKVD2BasicGraph*>(obj))
            g->SetFormulDesign(design);
        if (!obj->LoadFromNode(parser, c) && dropFailed)
            continue;
        if (!accept(obj))
            self->AddErr(QStringLiteral("Niewłaściwe miejsce elementu %1.").arg(name));
    }
}

// Sorts the loaded children by type: nested figures go to the design, elements into this figure,
// and attributes become the current ones in the design. Elements receive the attributes current
// when they are read, so the order of nodes in the XML matters: a pen affects the elements after
// it and not those before it.
bool TKVD2FigureDefinition::LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node)
{
    LoadContainerChildren(this, FFormulDesign, parser, node, false, [this](TKVD2Basic* obj) {
        if (auto* f = dynamic_cast<TKVD2FigureDefinition*>(obj)) {
            if (FFormulDesign)
                FFormulDesign->LoadNestedFigure(f);
        } else if (auto* e = dynamic_cast<TKVD2GraphicElement*>(obj)) {
            // The element is stored before the attributes are added. They are handed over as
            // shared references and not as copies, which is why ScaleSize checks the reference
            // count of a pen.
            AddElement(e);
            if (FFormulDesign)
                for (const auto& a : FFormulDesign->ActualAttributes())
                    e->AddAttribute(a.get());
        } else if (auto* g = dynamic_cast<TKVD2GraphicAttribute*>(obj)) {
            if (FFormulDesign) {
                // An attribute whose ID is already listed is dropped in favour of the listed one,
                // so the same ID leads to one shared object. Attributes with ID 0 cannot be
                // matched and are added each time.
                TKVD2BasicGraph* listed = g->ID() != 0 ? FFormulDesign->AttributesList().ItemByID(g->ID()) : nullptr;
                if (!listed) {
                    FFormulDesign->AttributesList().Add(g);
                    listed = g;
                }
                FFormulDesign->SetActualAttribute(listed);
            }
        } else {
            return false;
        }
        return true;
    });
    bool present = false;
    const QString id = NodeAttr(node, "ID", &present);
    int v = 0;
    if (present && StrToIntEx(id, v))
        SetID(v);
    return true;
}

// Looks through the direct elements first and only then descends into each of them, so a direct
// element wins over a nested one with the same ID. Null can also mean that the guard refused the
// search.
TKVD2BasicGraph* TKVD2FigureDefinition::ElementByID(int id)
{
    TFigureUseGuard g(this);
    if (!g.ok())
        return nullptr;
    if (TKVD2BasicGraph* e = FElements.ItemByID(id))
        return e;
    for (const auto& e : FElements)
        if (TKVD2BasicGraph* f = e->ElementByID(id))
            return f;
    return nullptr;
}

// Makes a deep copy: the elements are duplicated along with their attributes, so nothing done to
// the copy reaches this figure.
TKVD2BasicGraph* TKVD2FigureDefinition::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = TKVD2BasicGraph::GetDuplicate(copy);
    if (copy && d != this)
        for (const auto& e : FElements)
            Offer(e->GetDuplicate(true), [&](TKVD2BasicGraph* x) { return static_cast<TKVD2FigureDefinition*>(d)->AddElement(x) >= 0; });
    return d;
}

TPoints TKVD2FigureDefinition::GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect)
{
    TFigureUseGuard g(this);
    if (!g.ok())
        return {};
    TPoints r;
    for (int i = 0; i < FElements.Count(); ++i) {
        const TPoints p = FElements.Items(i)->GetPoints(pp, useTransform, onlyRect);
        // Room is asked for before the points are appended, and a refusal gives an empty list
        // instead of a partial outline. Points from nested objects are counted again at each
        // level: an inner figure with 10 points, repeated at 3 offsets inside an outer figure,
        // records 10, then 30, then 30, which is 70.
        if (!TFigureUseGuard::Record(qint64(p.size())))
            return {};
        r.insert(r.end(), p.begin(), p.end());
    }
    return r;
}

TRect TKVD2FigureDefinition::GetRect(TPaintParams* pp, bool useTransform)
{
    TFigureUseGuard g(this);
    if (!g.ok())
        return {};
    TRect r;
    for (int i = 0; i < FElements.Count(); ++i)
        r = UnionRect(r, FElements.Items(i)->GetRect(pp, useTransform));
    return r;
}

// Moves the elements themselves and not an offset of the figure. If the guard refuses, the figure
// is left where it is.
void TKVD2FigureDefinition::MovePosition(const QPoint& d)
{
    TFigureUseGuard g(this);
    if (g.ok())
        for (int i = 0; i < FElements.Count(); ++i)
            FElements.Items(i)->MovePosition(d);
}

void TKVD2FigureDefinition::Rotate(const QPoint& c, int a)
{
    TFigureUseGuard g(this);
    if (g.ok())
        for (int i = 0; i < FElements.Count(); ++i)
            FElements.Items(i)->Rotate(c, a);
}

void TKVD2FigureDefinition::ScaleSize(const TKVD2Scaler& s)
{
    TFigureUseGuard g(this);
    if (g.ok())
        for (int i = 0; i < FElements.Count(); ++i)
            FElements.Items(i)->ScaleSize(s);
}

void TKVD2FigureDefinition::Paint(TPaintParams* pp)
{
    UpdateTextAndParam(pp);
    if (!CheckPaint(pp))
        return;
    TFigureUseGuard g(this);
    if (!g.ok())
        return;
    // Goes through ElementCount and GetElement and not through FElements, so that a clone page,
    // which overrides both, draws the elements of its source.
    for (int i = 0; i < ElementCount(); ++i) {
        // The reference keeps the element alive while it paints. GetElement may return null, for
        // instance when an ID cannot be resolved.
        KRef<TKVD2BasicGraph> e(GetElement(i));
        if (!e)
            continue;
        // The text is updated before Paint because it can decide whether an element shows at all:
        // TKVD2Repeat::SetText sets or clears bgs_hide.
        e->UpdateTextAndParam(pp);
        TCorrectPositionElement* corr =
            pp && pp->CorrectPositionsList && e->ID() != 0 ? pp->CorrectPositionsList->ItemByID(e->ID()) : nullptr;
        if (!corr) {
            e->Paint(pp);
            continue;
        }
        // Corrections are applied to a copy, so each paint starts again from the stored position
        // and they do not add up from one paint to the next.
        KRef<TKVD2BasicGraph> copy(e->GetDuplicate(true));
        copy->UpdateTextAndParam(pp);
        if (corr->ScaleWidth != 1 && corr->ScaleHeight != 1) {
            // The element is brought to the origin, scaled there and then moved to its new place.
            // Scaling it where it stood would scale its distance from the origin as well.
            copy->MovePosition(-corr->OrgPosition);
            copy->ScaleSize(TKVD2Scaler(corr->ScaleWidth, corr->ScaleHeight, nullptr));
            copy->MovePosition(corr->NewPosition);
        } else {
            // Without scaling, one move by the difference is enough: from (100, 50) to (200, 80)
            // is a move by (100, 30).
            copy->MovePosition(corr->NewPosition - corr->OrgPosition);
        }
        copy->Paint(pp);
    }
}

// Collects the objects under a point, a parent before its children. The pointers in out are
// borrowed from the figure and carry no reference, so they are valid only while their owners keep
// the objects.
void TKVD2FigureDefinition::GetElementsByPoint(TPaintParams* pp, const QPoint& p,
                                               std::vector<TKVD2BasicGraph*>& out, bool withIdOnly)
{
    TFigureUseGuard g(this);
    if (!g.ok())
        return;
    for (int i = 0; i < FElements.Count(); ++i) {
        TKVD2BasicGraph* e = FElements.Items(i);
        // Skipping an element without an ID also skips whatever it contains.
        if (withIdOnly && e->ID() == 0)
            continue;
        if (!e->PtIn(pp, p))
            continue;
        out.push_back(e);
        for (int k = 0; k < e->ElementCount(); ++k) {
            TKVD2BasicGraph* c = e->GetElement(k);
            if (auto* f = dynamic_cast<TKVD2FigureDefinition*>(c))
                f->GetElementsByPoint(pp, p, out, withIdOnly);
            else if (c && c->PtIn(pp, p))
                out.push_back(c);
        }
    }
}

// Unlike other objects, a page always gives a new page. The copy flag decides only about its
// elements: with false, most return themselves and the two pages then share them.
TKVD2BasicGraph* TKVD2PageDefinition::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = NewSame();
    d->SetFormulDesign(FFormulDesign);
    static_cast<TKVD2PageDefinition*>(d)->FID = FID;
    for (const auto& e : FElements)
        Offer(e->GetDuplicate(copy), [&](TKVD2BasicGraph* x) { return static_cast<TKVD2PageDefinition*>(d)->AddElement(x) >= 0; });
    return d;
}

// Keeps the computed points, with a separate buffer for each value of onlyRect. An empty result
// does not count as stored, so a calculation refused by the guard is tried again at the next call.
TPoints TKVD2PageDefinition::GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect)
{
    TPoints& buf = FPointsBuffer[onlyRect ? 1 : 0];
    if (buf.empty())
        buf = TKVD2FigureDefinition::GetPoints(pp, useTransform, onlyRect);
    return buf;
}

// A page rectangle that was loaded or assigned takes precedence over the extent of the elements.
// Otherwise the extent is computed once and kept as the corners in PageRect.
TRect TKVD2PageDefinition::GetRect(TPaintParams* pp, bool useTransform)
{
    if (PageRect.size() >= 2)
        return RectOfTwo(PageRect);
    const TRect r = TKVD2FigureDefinition::GetRect(pp, useTransform);
    PageRect = {{r.Left, r.Top}, {r.Right, r.Bottom}};
    return r;
}

bool TKVD2PageDef::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    // Values fill left, top, right and bottom in that order. A short list changes only the first
    // sides, so {10, 20} sets Left and Top and leaves the others as they were; values after the
    // fourth are ignored.
    const auto margins = [&](TRect& r) {
        const std::vector<int> v = ValuesToInts(values);
        int* f[4] = {&r.Left, &r.Top, &r.Right, &r.Bottom};
        for (size_t i = 0; i < v.size() && i < 4; ++i)
            *f[i] = ClampCoord(v[i]);
    };
    switch (ValueKeyID(symbol)) {
    case 1: margins(DefaultPrintMargins); return true;
    case 2: margins(DefaultPrintMarginsForDualMode); return true;
    case 3: CloneMax = FirstIntValue(values); return true;
    case 4: PageRect = ValuesToPoints(values); return true;
    case 5: DefaultPrintRotateAngle = FirstIntValue(values); return true;
    case 6: DefaultPrintRotateAngleForDualMode = FirstIntValue(values); return true;
    default: return false;
    }
}

bool TKVD2PageDef::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    const auto rv = [](const TRect& r) { return TVariants{r.Left, r.Top, r.Right, r.Bottom}; };
    isNull = false;
    switch (index) {
    case 1: values = rv(DefaultPrintMargins); break;
    case 2: values = rv(DefaultPrintMarginsForDualMode); break;
    case 3: values = {CloneMax}; break;
    case 4: values = PointsToValues(PageRect); break;
    case 5: values = {DefaultPrintRotateAngle}; break;
    case 6: values = {DefaultPrintRotateAngleForDualMode}; break;
    default: return TKVD2BasicGraph::GetParamValues(index, symbol, values, isNull);
    }
    symbol = ValueKeyName(index);
    return true;
}

TKVD2BasicGraph* TKVD2PageDef::GetDuplicate(bool copy)
{
    // The base version returns a new page whatever the value of copy, so these fields are copied
    // in both cases.
    auto* d = static_cast<TKVD2PageDef*>(TKVD2PageDefinition::GetDuplicate(copy));
    d->DefaultPrintMargins = DefaultPrintMargins;
    d->DefaultPrintMarginsForDualMode = DefaultPrintMarginsForDualMode;
    d->DefaultPrintRotateAngle = DefaultPrintRotateAngle;
    d->DefaultPrintRotateAngleForDualMode = DefaultPrintRotateAngleForDualMode;
    d->CloneMax = CloneMax;
    d->PageRect = PageRect;
    return d;
}

// A clone given as source is replaced by that clone's own source. Clones therefore refer directly
// to a real page, and neither a chain nor a loop of clones can arise.
void TKVD2ClonePageDefinition::SetSourcePageDefinition(TKVD2PageDefinition* p)
{
    if (auto* c = dynamic_cast<TKVD2ClonePageDefinition*>(p))
        p = c->SourcePageDefinition();
    FSource = KRef<TKVD2PageDefinition>(p);
}

TKVD2BasicGraph* TKVD2ClonePageDefinition::ElementByID(int id)
{
    return FSource ? FSource->ElementByID(id) : nullptr;
}

int TKVD2ClonePageDefinition::ElementCount()
{
    return FSource ? FSource->ElementCount() : 0;
}

TKVD2BasicGraph* TKVD2ClonePageDefinition::GetElement(int i)
{
    return FSource ? FSource->GetElement(i) : nullptr;
}

// The element goes into the source page, so it appears on the other clones of that page too.
// Without a source nothing is added and -1 is returned, the value that callers read as a refusal.
int TKVD2ClonePageDefinition::AddElement(TKVD2BasicGraph* e)
{
    return FSource ? FSource->AddElement(e) : -1;
}

void TKVD2ClonePageDefinition::Clear()
{
    if (FSource)
        FSource->Clear();
}

TPoints TKVD2ClonePageDefinition::GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect)
{
    return FSource ? FSource->GetPoints(pp, useTransform, onlyRect) : TPoints();
}

TRect TKVD2ClonePageDefinition::GetRect(TPaintParams* pp, bool useTransform)
{
    return FSource ? FSource->GetRect(pp, useTransform) : TRect();
}

// The inherited Paint fetches elements through the overridden ElementCount and GetElement, so the
// source's elements are drawn while the ID and the text are those of the clone.
void TKVD2ClonePageDefinition::Paint(TPaintParams* pp)
{
    TKVD2FigureDefinition::Paint(pp);
}

TKVD2BasicGraph* TKVD2ClonePageDefinition::GetDuplicate(bool copy)
{
    auto* d = new TKVD2ClonePageDefinition(FFormulDesign);
    d->FID = FID;
    if (FSource) {
        // A page's GetDuplicate returns a new page even when copy is false, so the duplicate clone
        // gets a source of its own. This reference holds the page until the clone has taken it.
        KRef<TKVD2BasicGraph> src(FSource->GetDuplicate(copy));
        d->SetSourcePageDefinition(dynamic_cast<TKVD2PageDefinition*>(src.get()));
    }
    return d;
}

// ---------------------------------------------------------------- repeat

bool TKVD2Repeat::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    // New IDs make the objects held so far useless. The list is emptied and FDupElem reset, so
    // that Resolve looks them up again as shared objects.
    case 1: FDrawElementsID = ValuesToInts(values); FDrawElements.Clear(); FDupElem = false; return true;
    case 2: FXY = ValuesToPoints(values); return true;
    // The current text is set once more because the new filters may change whether this repeat is
    // hidden.
    case 3: FVisibleFilters = ValuesToTexts(values); SetText(FText); return true;
    case 4: FilterName = FirstTextValue(values); return true;
    default: return false;
    }
}

bool TKVD2Repeat::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    isNull = false;
    switch (index) {
    case 1: values.clear(); for (int i : FDrawElementsID) values << i; break;
    case 2: values = PointsToValues(FXY); break;
    case 3: values.clear(); if (FVisibleFilters) for (const QString& s : *FVisibleFilters) values << s; isNull = !FVisibleFilters; break;
    case 4: values = {FilterName}; isNull = FilterName.isEmpty(); break;
    default: return TKVD2BasicGraph::GetParamValues(index, symbol, values, isNull);
    }
    symbol = ValueKeyName(index);
    return true;
}

// Turns the IDs into held objects. IDs already held are skipped, so it may be called often and
// picks up an object that was not yet defined at an earlier call. Figure definitions are tried
// before elements, and the repeat never takes itself. With ownCopies the shared objects are
// replaced by duplicates.
void TKVD2Repeat::Resolve(bool ownCopies)
{
    // A lookup by ID may come back here through this repeat's own ElementByID.
    if (FDrawElementsID.empty() || !FFormulDesign || FResolving)
        return;
    FResolving = true;
    for (int id : FDrawElementsID) {
        if (FDrawElements.ItemByID(id))
            continue;
        TKVD2BasicGraph* o = FFormulDesign->GetFigureDefinitionByID(id);
        if (!o)
            o = FFormulDesign->GetElementByID(id);
        if (!o || o == this)
            continue;
        if (FDupElem)
            Offer(o->GetDuplicate(true), [&](TKVD2BasicGraph* x) { return FDrawElements.Add(x) >= 0; });
        else
            FDrawElements.Add(o);
    }
    // Needed before the held objects are rotated or scaled, since until then they are the design's
    // own objects and may be drawn elsewhere as well. FDupElem makes this happen once and makes
    // objects found later come in as duplicates too.
    if (ownCopies && !FDupElem) {
        for (int i = 0; i < FDrawElements.Count(); ++i) {
            KRef<TKVD2BasicGraph> d(FDrawElements.Items(i)->GetDuplicate(true));
            FDrawElements.SetItem(i, d.get());
        }
        FDupElem = true;
    }
    FResolving = false;
}

// Returns the number of IDs, which is greater than the number of held objects when an ID cannot be
// found. Callers that loop up to it must test the result of GetElement for null, as PtIn and the
// figure methods do.
int TKVD2Repeat::ElementCount()
{
    if (FDrawElements.Count() != int(FDrawElementsID.size()))
        Resolve(false);
    return int(FDrawElementsID.size());
}

TKVD2BasicGraph* TKVD2Repeat::GetElement(int i)
{
    if (FDrawElements.Count() != int(FDrawElementsID.size()))
        Resolve(false);
    return FDrawElements.Items(i);
}

TKVD2BasicGraph* TKVD2Repeat::ElementByID(int id)
{
    // Resolve runs before the guard opens so that the guard is charged for the objects actually
    // held.
    Resolve(false);
    const TFigureUseGuard g(this, FDrawElements.Count());
    if (!g.ok())
        return nullptr;
    if (TKVD2BasicGraph* e = FDrawElements.ItemByID(id))
        return e;
    for (const auto& e : FDrawElements)
        if (TKVD2BasicGraph* f = e->ElementByID(id))
            return f;
    return nullptr;
}

void TKVD2Repeat::Clear()
{
    TKVD2GraphicElement::Clear();
    for (const auto& e : FDrawElements)
        e->Clear();
}

void TKVD2Repeat::SetText(const QString& v)
{
    FText = v;
    // Without a filter list the repeat is never hidden by its text; with one it shows only for the
    // texts listed.
    const bool hidden = FVisibleFilters && !FVisibleFilters->contains(v);
    // Acts only on a change, so setting a text with the same visibility does not throw away the
    // transform.
    if (hidden != Has(bgs_hide)) {
        hidden ? Include(bgs_hide) : Exclude(bgs_hide);
        Exclude(bgs_transform);
    }
}

// Makes a copy whatever the argument says. Only the IDs are copied and not the held objects, so
// the duplicate resolves them for itself when it is first used.
TKVD2BasicGraph* TKVD2Repeat::GetDuplicate(bool)
{
    auto* d = static_cast<TKVD2Repeat*>(TKVD2GraphicElement::GetDuplicate(true));
    d->FXY = FXY;
    d->FDrawElementsID = FDrawElementsID;
    d->FVisibleFilters = FVisibleFilters;
    d->FilterName = FilterName;
    return d;
}

TPoints TKVD2Repeat::GetPoints(TPaintParams* pp, bool useTransform, bool)
{
    Resolve(false);
    TPoints result;
    const TFigureUseGuard g(this, FDrawElements.Count());
    if (!g.ok())
        return result;
    for (const auto& e : FDrawElements) {
        const TPoints base = e->GetPoints(pp, useTransform, false);
        result.clear();
        // a copy at every offset: counted whole before it is made
        if (!TFigureUseGuard::Record(qint64(base.size()) * qint64(FXY.size())))
            return {};
        result.reserve(base.size() * FXY.size());
        // The sums are made in 64 bits and then clamped, because adding two int coordinates could
        // overflow.
        for (const QPoint& o : FXY)
            for (const QPoint& q : base)
                result.push_back(QPoint(ClampCoord(qint64(q.x()) + o.x()), ClampCoord(qint64(q.y()) + o.y())));
    }
    return result;
}

TRect TKVD2Repeat::GetRect(TPaintParams* pp, bool useTransform)
{
    Resolve(false);
    TRect result;
    const TFigureUseGuard g(this, FDrawElements.Count());
    if (!g.ok())
        return result;
    for (const auto& e : FDrawElements) {
        const TRect r = e->GetRect(pp, useTransform);
        result = {};
        for (const QPoint& o : FXY)
            result = UnionRect(result, {ClampCoord(qint64(r.Left) + o.x()), ClampCoord(qint64(r.Top) + o.y()),
                                        ClampCoord(qint64(r.Right) + o.x()), ClampCoord(qint64(r.Bottom) + o.y())});
    }
    return result;
}

// Only the offsets move. The held objects may belong to the design, and since they are drawn
// relative to each offset, moving them as well would shift the drawing twice.
void TKVD2Repeat::MovePosition(const QPoint& d)
{
    TKVD2GraphicElement::MovePosition(d);
    Resolve(false);
    OffsetPoints(FXY, d);
}

void TKVD2Repeat::Rotate(const QPoint& c, int a)
{
    TKVD2GraphicElement::Rotate(c, a);
    const TFigureUseGuard g(this, FDrawElements.Count());
    if (!g.ok())
        return;
    // The objects are about to be changed, so they must be this repeat's own copies from here on.
    Resolve(true);
    // The offsets turn about the first of them and each held object about the top left corner of
    // its own rectangle. The centre passed in is used only for the attributes.
    if (!FXY.empty())
        RotatePoints(FXY, FXY[0], a);
    for (const auto& e : FDrawElements) {
        const TRect r = e->GetRect(nullptr, true);
        e->Rotate(QPoint(r.Left, r.Top), a);
    }
}

void TKVD2Repeat::ScaleSize(const TKVD2Scaler& s)
{
    TKVD2GraphicElement::ScaleSize(s);
    const TFigureUseGuard g(this, FDrawElements.Count());
    if (!g.ok())
        return;
    // Own copies are needed here too. Offsets and objects are then scaled by the same scaler,
    // which keeps the spacing in proportion to the size.
    Resolve(true);
    FXY = s.MulDivPoints(FXY);
    for (const auto& e : FDrawElements)
        e->ScaleSize(s);
}

bool TKVD2Repeat::Transform(TPaintParams* pp)
{
    const bool r = TKVD2GraphicElement::Transform(pp);
    // Without IDs the flag is left clear, as there is nothing to resolve.
    if (!Has(bgs_transform) && !FDrawElementsID.empty()) {
        Resolve(false);
        Include(bgs_transform);
    }
    return r;
}

void TKVD2Repeat::Paint(TPaintParams* pp)
{
    if (!CheckPaint(pp))
        return;
    UpdateTextAndParam(pp);
    Transform(pp);
    if (!pp || !pp->MetaGraphic || FDrawElements.Count() == 0)
        return;
    // every offset draws every held object again
    const TFigureUseGuard g(this, qint64(FXY.size()) * FDrawElements.Count());
    if (!g.ok())
        return;
    for (const QPoint& o : FXY) {
        // Each IncXY needs its DecXY with the same offset, otherwise the shift would stay in force
        // for what is drawn next. A return or continue added between them would break this.
        pp->MetaGraphic->IncXY(o);
        for (int i = 0; i < FDrawElements.Count(); ++i) {
            // The reference keeps the object alive during its Paint, even if the list were changed
            // by a nested call.
            KRef<TKVD2BasicGraph> e(FDrawElements.Items(i));
            e->Paint(pp);
        }
        pp->MetaGraphic->DecXY(o);
    }
}

}  // namespace formqel
