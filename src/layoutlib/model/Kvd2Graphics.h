// Graphic objects of a layout: the common base, attributes (layer, pen, brush, fonts),
// figures and pages, the repeat and draw elements, the simple shapes and the three text
// elements with their fitting.
#pragma once

#include "layoutlib/model/Kvd2Classes.h"
#include "layoutlib/model/Kvd2MetaGraphic.h"

namespace formqel {

// Forward declarations are enough because this header only passes pointers and references to these
// two types. An inline body that called into the design would need its full definition here.
class TKVD2FormulDesign;
struct TRParamForFieldData;

// Declared ahead of its body so that the list alias below can be named first. The classes that
// hold such a list by value come after the full definition.
class TKVD2BasicGraph;
using TKVD2BasicGraphList = TKVD2IDList<TKVD2BasicGraph>;

// A position correction looked up by the id it inherits: a point before, a point after and a scale
// factor per axis. Both factors start at 1, the neutral value for a multiplication.
class TCorrectPositionElement : public TKVD2IDBasic {
public:
    const char* ClassName() const override { return "TCorrectPositionElement"; }
    QPoint OrgPosition, NewPosition;
    double ScaleWidth = 1, ScaleHeight = 1;
};
using TCorrectPositionList = TKVD2IDList<TCorrectPositionElement>;

// The context handed down through fitting, geometry and painting. Its members are raw pointers and
// there is no destructor, so it frees nothing: whoever fills it keeps the objects alive for the
// whole call. Each pointer may be null.
struct TPaintParams {
    TKVD2CustomCanvas* FCanvas = nullptr;
    TKVD2MetaGraphic* MetaGraphic = nullptr;
    TKVD2Scaler* Scaler = nullptr;
    TCorrectPositionList* CorrectPositionsList = nullptr;
    QString FormulDataID;
    int PanelID = 0;
    // An explicitly set canvas wins over the one of the metafile. With FCanvas null and
    // MetaGraphic set, the metafile's canvas is returned; with both null the result is null, so a
    // caller must be ready for having nothing to draw on.
    TKVD2CustomCanvas* Canvas() const { return FCanvas ? FCanvas : (MetaGraphic ? MetaGraphic->Canvas() : nullptr); }
};

// Powers of two, because FState holds them together: bgs_transform and bgs_modified give 1 | 16 =
// 17. A new flag needs the next free bit, 32, or it would overlap one of these.
enum TKVD2BasicGraphState : unsigned { bgs_transform = 1, bgs_hide = 2, bgs_noSave = 4, bgs_NoTextChange = 8,
                                       bgs_modified = 16 };

// Gives a concrete class its name and its factory. NewSame passes on the design but copies no
// field, so the result holds default values. Name must be constructible from a design pointer,
// which the inherited constructors provide. A subclass that leaves the macro out would report and
// create its parent's type.
#define KVD2_GRAPH_CLASS(Name)                                                     \
    const char* ClassName() const override { return #Name; }                       \
    TKVD2BasicGraph* NewSame() const override { return new Name(FormulDesign()); }

// The common contract of whatever a design holds. Callers work through these virtuals without
// knowing the concrete type: operations that make sense for few classes have harmless defaults
// here, while painting, geometry and NewSame are pure and must be supplied further down.
class TKVD2BasicGraph : public TKVD2IDBasic {
public:
    // The design is kept as a raw pointer and is not owned. It may be null at construction and set
    // later with SetFormulDesign, so code using FormulDesign() has to allow for an object without
    // one.
    explicit TKVD2BasicGraph(TKVD2FormulDesign* design = nullptr) : FFormulDesign(design) {}
    TKVD2FormulDesign* FormulDesign() const { return FFormulDesign; }
    void SetFormulDesign(TKVD2FormulDesign* d) { FFormulDesign = d; }
    // True when at least one of the given bits is set, not only when all are: with FState at 2,
    // Has(1 | 2) is true.
    bool Has(unsigned s) const { return (FState & s) != 0; }
    void Include(unsigned s) { FState |= s; }
    // Clears just the given bits: 17 with bgs_transform excluded becomes 16, so the modified mark
    // survives a dropped transform.
    void Exclude(unsigned s) { FState &= ~s; }
    unsigned State() const { return FState; }

    void SetID(int value) override;
    void AddErr(const QString& text) override;
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    // Drops all flags at once, bgs_hide and bgs_noSave included. To invalidate a transform alone,
    // use Exclude(bgs_transform).
    void Clear() override { FState = 0; }
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;

    virtual TKVD2BasicGraph* NewSame() const = 0;
    virtual QString GetText() const { return {}; }
    virtual void SetText(const QString&) {}
    virtual bool CheckPaint(TPaintParams*) = 0;
    // The child access defaults describe an object without children: a count of 0, null for a
    // look-up, -1 for an index and false for a removal. A walk over mixed objects can therefore
    // call them without testing the type first.
    virtual TKVD2BasicGraph* ElementByID(int) { return nullptr; }
    virtual int ElementCount() { return 0; }
    virtual TKVD2BasicGraph* GetElement(int) { return nullptr; }
    virtual bool ElementRemove(TKVD2BasicGraph*) { return false; }
    // A new object (no reference yet) with ACopy, otherwise the object itself.
    virtual TKVD2BasicGraph* GetDuplicate(bool copy);
    TKVD2BasicGraph* GetParentElement();
    virtual TPoints GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect) = 0;
    virtual TRect GetRect(TPaintParams* pp, bool useTransform) = 0;
    virtual int IndexOfElement(TKVD2BasicGraph*) { return -1; }
    virtual void MovePosition(const QPoint& d) = 0;
    virtual void Paint(TPaintParams* pp) = 0;
    virtual bool PtIn(TPaintParams* pp, const QPoint& p);
    virtual void Rotate(const QPoint& center, int angle) = 0;
    virtual void ScaleSize(const TKVD2Scaler& s) = 0;
    // Answers true by default, so an object with nothing to compute counts as transformed
    // successfully and does not stop its caller.
    virtual bool Transform(TPaintParams*) { return true; }
    virtual void UpdateDefaultParams(const QString&) {}
    virtual void UpdateTextAndParam(TPaintParams* pp);
    // Drops references on other objects of the design (before the design frees its lists).
    virtual void ReleaseLinks() {}

    QStringList LocalErrors;  // errors of an object without a design

protected:
    // The element's field text and its parameters from the design's document: sets the text
    // and answers true; an element no field feeds is marked so that it is not asked again.
    bool TakeVisibleText(TPaintParams* pp, TRParamForFieldData& param);

    TKVD2FormulDesign* FFormulDesign;
    // Zero means no flag is set: a new object is not hidden, and its transform has not been marked
    // as done.
    unsigned FState = 0;
};

// Supplies empty bodies for the drawing and geometry virtuals, for objects that take up no place
// on a page. NewSame is still pure, so a derived class has to provide at least that before it can
// be created.
class TKVD2BasicGraphNoAbstract : public TKVD2BasicGraph {
public:
    using TKVD2BasicGraph::TKVD2BasicGraph;
    // False here, whereas attributes and elements answer true: an object of this kind offers
    // nothing to paint.
    bool CheckPaint(TPaintParams*) override { return false; }
    TPoints GetPoints(TPaintParams*, bool, bool) override { return {}; }
    TRect GetRect(TPaintParams*, bool) override { return {}; }
    void MovePosition(const QPoint&) override {}
    void Paint(TPaintParams*) override {}
    void Rotate(const QPoint&, int) override {}
    void ScaleSize(const TKVD2Scaler&) override {}
};

// ---------------------------------------------------------------- attributes

class TKVD2GraphicAttribute : public TKVD2BasicGraph {
public:
    using TKVD2BasicGraph::TKVD2BasicGraph;
    // True although the geometry below is empty: an attribute has no area of its own, yet its
    // Paint still has work to do. Paint stays pure in this class, so each concrete attribute must
    // define it.
    bool CheckPaint(TPaintParams*) override { return true; }
    TPoints GetPoints(TPaintParams*, bool, bool) override { return {}; }
    TRect GetRect(TPaintParams*, bool) override { return {}; }
    void MovePosition(const QPoint&) override {}
    void Rotate(const QPoint&, int) override {}
    // Without effect for attributes in general. TKVD2Pen overrides it because it carries a width.
    void ScaleSize(const TKVD2Scaler&) override {}
    bool LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node) override;
};

// Holds the layer's data but leaves Paint and NewSame open, so only a derived class such as
// TKVD2Layer can be created.
class TKVD2CustomLayer : public TKVD2GraphicAttribute {
public:
    using TKVD2GraphicAttribute::TKVD2GraphicAttribute;
    QString Caption, Symbol;
};

class TKVD2Layer : public TKVD2CustomLayer {
public:
    using TKVD2CustomLayer::TKVD2CustomLayer;
    KVD2_GRAPH_CLASS(TKVD2Layer)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    // A caption is a phrase: read whole, not cut at its first blank.
    bool IsRawTextKey(const QString& key) const override { return ValueKeyID(key) == 2; }
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    void Paint(TPaintParams* pp) override;
};

// An empty level in the hierarchy that still matters to look-ups: AttributeOf uses dynamic_cast,
// so asking for TKVD2CustomPen finds a TKVD2Pen as well as another class derived from here.
class TKVD2CustomPen : public TKVD2GraphicAttribute {
public:
    using TKVD2GraphicAttribute::TKVD2GraphicAttribute;
};

// These are bit positions, not masks. Their order fixes the meaning of the bits in
// TKVD2Pen::Style, so entries must not be reordered. The last one, psJOIN_ROUND, is 14 and fits
// the 16-bit field; only position 15 is left before the type would have to grow.
enum TKVD2PenStyle : unsigned { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame,
                                psGEOMETRIC, psCOSMETIC, psENDCAP_ROUND, psENDCAP_SQUARE, psENDCAP_FLAT,
                                psJOIN_BEVEL, psJOIN_MITER, psJOIN_ROUND };
// Plain consecutive values of which one applies at a time, unlike the pen styles above. They are
// stored in int members, so the compiler does not check that an assigned number is one of them.
enum TBrushStyle : int { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
                         bsDiagCross };

class TKVD2Pen : public TKVD2CustomPen {
public:
    using TKVD2CustomPen::TKVD2CustomPen;
    KVD2_GRAPH_CLASS(TKVD2Pen)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    bool Transform(TPaintParams* pp) override;
    void Paint(TPaintParams* pp) override;
    void ScaleSize(const TKVD2Scaler& s) override;
    // Shifts the wanted bit down to position 0 and tests it. With the default Style of 1, psSolid
    // gives (1 >> 0) & 1 = 1, while psDash gives (1 >> 1) & 1 = 0.
    bool HasStyle(TKVD2PenStyle s) const { return (Style >> s) & 1; }

    int BrushStyle = bsSolid;
    TColor Color = 0;
    // A set of styles, one bit per TKVD2PenStyle, starting with the solid bit alone. Storing an
    // enumerator directly would pick the wrong style: psDash is 1, which reads back as psSolid.
    // Always shift, as in 1u << psDash = 2.
    quint16 Style = 1u << psSolid;
    int Width = 100;
    // Two alternative pen descriptions, the simple and the extended one. Both start empty, which
    // keeps "not there" apart from a record full of zeros, so check for a value before reading
    // either.
    std::optional<TLogPen> FLogPen;
    std::optional<TExtLogPen> FExtLogPen;
};

// Plays the same part for brushes as TKVD2CustomPen does for pens: a base type that AttributeOf
// can match on.
class TKVD2CustomBrush : public TKVD2GraphicAttribute {
public:
    using TKVD2GraphicAttribute::TKVD2GraphicAttribute;
};

class TKVD2Brush : public TKVD2CustomBrush {
public:
    using TKVD2CustomBrush::TKVD2CustomBrush;
    KVD2_GRAPH_CLASS(TKVD2Brush)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    bool Transform(TPaintParams* pp) override;
    void Paint(TPaintParams* pp) override;
    TColor Color = 0;
    // One TBrushStyle value, not a bit set as in TKVD2Pen::Style, so it is compared directly and
    // never shifted.
    int Style = bsSolid;
};

// Real masks, unlike the pen styles: bold and italic together are 1 | 2 = 3. Combine and test them
// with bit operations, without shifting.
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TKVD2CustomFont : public TKVD2GraphicAttribute {
public:
    using TKVD2GraphicAttribute::TKVD2GraphicAttribute;
};

class TKVD2Font : public TKVD2CustomFont {
public:
    using TKVD2CustomFont::TKVD2CustomFont;
    KVD2_GRAPH_CLASS(TKVD2Font)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    // Face names hold blanks ("Times New Roman"): read whole, not cut at the first blank.
    bool IsRawTextKey(const QString& key) const override { return ValueKeyID(key) == 2; }
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    void Paint(TPaintParams* pp) override;
    int Weight() const;
    // The face name is private, so code outside the class changes it through this call, while
    // FontName() gives read access only.
    void SetFontName(const QString& name);
    const QString& FontName() const { return FFontName; }

    TColor Color = 0;
    unsigned Style = 0;
    int FWeight = 0;

private:
    // Starts with a usable face, so a font whose name is never set still names one.
    QString FFontName = QStringLiteral("Arial");
};

// A font attribute that carries a complete TLogFont rather than separate name, style and colour
// fields. Text elements reach theirs through TKVD2TextElement::InternalFont().
class TKVD2InternalFont : public TKVD2GraphicAttribute {
public:
    using TKVD2GraphicAttribute::TKVD2GraphicAttribute;
    KVD2_GRAPH_CLASS(TKVD2InternalFont)
    void Paint(TPaintParams* pp) override;
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    TLogFont LogFont;
};

// ---------------------------------------------------------------- elements

class TKVD2GraphicElement : public TKVD2BasicGraph {
public:
    using TKVD2BasicGraph::TKVD2BasicGraph;
    // The answer tells whether the element took the attribute. Shapes override it to decide which
    // kinds they accept; TKVD2Repeat and TKVD2Draw refuse by returning false for whatever is
    // offered.
    virtual bool AddAttribute(TKVD2BasicGraph* attr);
    // Empty for elements that refer to no figure. TKVD2Repeat and TKVD2Draw report the ids they
    // use, which lets a caller find dependencies without resolving the figures.
    virtual std::vector<int> GetIDUsedFigures() { return {}; }
    void PaintAttributes(TPaintParams* pp);
    bool TransformAttributes(TPaintParams* pp);
    bool CheckPaint(TPaintParams*) override { return true; }
    void Clear() override;
    TPoints GetPoints(TPaintParams*, bool, bool) override { return {}; }
    TRect GetRect(TPaintParams*, bool) override { return {}; }
    void MovePosition(const QPoint& d) override;
    void Rotate(const QPoint& c, int a) override;
    void ScaleSize(const TKVD2Scaler& s) override;
    // Paints the attributes and no shape. An element with something visible of its own must
    // override this.
    void Paint(TPaintParams* pp) override { PaintAttributes(pp); }
    bool Transform(TPaintParams* pp) override;
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    bool LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node) override;

    TKVD2BasicGraph* AttributeByClass(const char* className) const;
    template <class T>
    T* AttributeOf() const
    {
        // A linear search in list order that returns the first match, or null when there is none.
        // Since dynamic_cast also accepts derived classes, asking for a base type returns
        // whichever matching attribute was stored first. The pointer is borrowed from the list.
        for (const auto& a : FAttributesList)
            if (auto* t = dynamic_cast<T*>(a.get()))
                return t;
        return nullptr;
    }
    TKVD2BasicGraph* AttributeByID(int id) const { return FAttributesList.ItemByID(id); }
    int AttributeCount() const { return FAttributesList.Count(); }
    TKVD2BasicGraph* GetAttribute(int i) const { return FAttributesList.Items(i); }
    void RemoveAttributes(const std::vector<TKVD2BasicGraph*>& attrs);

protected:
    TKVD2BasicGraphList FAttributesList;  // one per class
};

// A container that answers the child access virtuals from FElements. Operations on the figure can
// thus be carried through its elements, and an element may itself lead to another figure by way of
// a repeat or draw.
class TKVD2FigureDefinition : public TKVD2BasicGraph {
public:
    using TKVD2BasicGraph::TKVD2BasicGraph;
    void Clear() override;
    bool LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node) override;
    bool CheckPaint(TPaintParams*) override { return true; }
    TKVD2BasicGraph* ElementByID(int id) override;
    int ElementCount() override { return FElements.Count(); }
    TKVD2BasicGraph* GetElement(int i) override { return FElements.Items(i); }
    int IndexOfElement(TKVD2BasicGraph* e) override { return FElements.IndexOf(e); }
    // Remove answers a position, so 0 is a success: compared with >= 0, the first element counts
    // as removed, where a plain conversion to bool would report it as a failure.
    bool ElementRemove(TKVD2BasicGraph* e) override { return FElements.Remove(e) >= 0; }
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    TPoints GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect) override;
    TRect GetRect(TPaintParams* pp, bool useTransform) override;
    void MovePosition(const QPoint& d) override;
    void Rotate(const QPoint& c, int a) override;
    void ScaleSize(const TKVD2Scaler& s) override;
    void Paint(TPaintParams* pp) override;
    // Virtual because a clone page handles additions in its own way. Code that adds to a figure
    // should call this rather than touch FElements.
    virtual int AddElement(TKVD2BasicGraph* e) { return FElements.Add(e); }
    void ReleaseLinks() override
    {
        // Passes the request down, since the links sit in the repeats and draws among the
        // elements. The elements themselves stay in the list.
        for (const auto& e : FElements)
            e->ReleaseLinks();
    }
    // The matches are handed out as raw pointers, so they must not be kept beyond a change that
    // could free the elements.
    void GetElementsByPoint(TPaintParams* pp, const QPoint& p, std::vector<TKVD2BasicGraph*>& out,
                            bool withIdOnly);

protected:
    TKVD2BasicGraphList FElements;
};

// Adds only the name and the factory, without which TKVD2FigureDefinition stays abstract.
class TKVD2FigureDef : public TKVD2FigureDefinition {
public:
    using TKVD2FigureDefinition::TKVD2FigureDefinition;
    KVD2_GRAPH_CLASS(TKVD2FigureDef)
};

// A figure with an outline of its own, PageRect, and with print defaults. Because it overrides
// GetPoints and GetRect, code that needs a page's extent should ask these virtuals and not add up
// the elements itself.
class TKVD2PageDefinition : public TKVD2FigureDefinition {
public:
    using TKVD2FigureDefinition::TKVD2FigureDefinition;
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    TPoints GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect) override;
    TRect GetRect(TPaintParams* pp, bool useTransform) override;

    int CloneMax = 0;
    // Margins and rotation exist twice, once for normal and once for dual mode. The two sets are
    // independent fields, so changing one leaves the other as it was.
    TRect DefaultPrintMargins, DefaultPrintMarginsForDualMode;
    int DefaultPrintRotateAngle = 0, DefaultPrintRotateAngleForDualMode = 0;
    TPoints PageRect;

protected:
    TPoints FPointsBuffer[2];
};

class TKVD2PageDef : public TKVD2PageDefinition {
public:
    using TKVD2PageDefinition::TKVD2PageDefinition;
    KVD2_GRAPH_CLASS(TKVD2PageDef)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
};

// A page that refers to a source page. It overrides element access, geometry and painting, so a
// caller can use it through the page interface without knowing that another page is involved.
class TKVD2ClonePageDefinition : public TKVD2PageDefinition {
public:
    using TKVD2PageDefinition::TKVD2PageDefinition;
    KVD2_GRAPH_CLASS(TKVD2ClonePageDefinition)
    TKVD2PageDefinition* SourcePageDefinition() const { return FSource.get(); }
    void SetSourcePageDefinition(TKVD2PageDefinition* p);
    TKVD2BasicGraph* ElementByID(int id) override;
    int ElementCount() override;
    TKVD2BasicGraph* GetElement(int i) override;
    int AddElement(TKVD2BasicGraph* e) override;
    void Clear() override;
    TPoints GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect) override;
    TRect GetRect(TPaintParams* pp, bool useTransform) override;
    void Paint(TPaintParams* pp) override;
    TKVD2BasicGraph* GetDuplicate(bool copy) override;

private:
    // A counted reference, so the source page stays alive as long as the clone refers to it.
    // SourcePageDefinition() hands out a borrowed pointer, which can be null while no source is
    // set.
    KRef<TKVD2PageDefinition> FSource;
};

// Names the figures it draws by id and keeps the resolved objects in a separate list. The ids are
// plain numbers and can be stored before the figures are available; the objects are a cache that
// can be dropped and looked up again.
class TKVD2Repeat : public TKVD2GraphicElement {
public:
    using TKVD2GraphicElement::TKVD2GraphicElement;
    KVD2_GRAPH_CLASS(TKVD2Repeat)
    bool AddAttribute(TKVD2BasicGraph*) override { return false; }
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    int ElementCount() override;
    TKVD2BasicGraph* GetElement(int i) override;
    TKVD2BasicGraph* ElementByID(int id) override;
    void Clear() override;
    void SetText(const QString& v) override;
    QString GetText() const override { return FText; }
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    TPoints GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect) override;
    TRect GetRect(TPaintParams* pp, bool useTransform) override;
    void MovePosition(const QPoint& d) override;
    void Rotate(const QPoint& c, int a) override;
    void ScaleSize(const TKVD2Scaler& s) override;
    bool Transform(TPaintParams* pp) override;
    void Paint(TPaintParams* pp) override;
    // Returns a copy of the ids, not of the resolved objects, so the answer is the same before
    // resolving and after ReleaseLinks.
    std::vector<int> GetIDUsedFigures() override { return FDrawElementsID; }
    // List and flag are reset together, because FDupElem describes what FDrawElements holds and
    // would be wrong for an emptied list. FDrawElementsID is left alone, so the figures can be
    // found again.
    void ReleaseLinks() override { FDrawElements.Clear(); FDupElem = false; }

    std::vector<int> FDrawElementsID;
    TPoints FXY;
    // No value and an empty list are two different states here, so test for a value before using
    // the list.
    std::optional<QStringList> FVisibleFilters;
    QString FilterName;

private:
    void Resolve(bool ownCopies);
    TKVD2BasicGraphList FDrawElements;
    bool FDupElem = false;
    bool FResolving = false;
    QString FText;
};

// Base of the elements placed by a list of points. FXY is protected, and outside code changes it
// through SetXY, which keeps the transform flag in step with the points.
class TKVD2SimpleElement : public TKVD2GraphicElement {
public:
    using TKVD2GraphicElement::TKVD2GraphicElement;
    // A reference to the live list: a caller that needs the old points after a SetXY or a move has
    // to copy them first.
    const TPoints& XY() const { return FXY; }
    // New points make earlier fitting results stale, so the transform mark is dropped with them. A
    // subclass that writes FXY directly must clear bgs_transform itself, or results for the old
    // place could still be taken as valid.
    void SetXY(const TPoints& p) { FXY = p; Exclude(bgs_transform); }
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    TPoints GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect) override;
    TRect GetRect(TPaintParams* pp, bool useTransform) override;
    void MovePosition(const QPoint& d) override;
    void Rotate(const QPoint& c, int a) override;
    void ScaleSize(const TKVD2Scaler& s) override;
    void SetText(const QString& v) override;

protected:
    TPoints FXY;
};

// Has no colour field of its own: the accessors are a shortcut to the pen and brush, so that
// callers need not look the attributes up.
class TKVD2SimpleGraphElement : public TKVD2SimpleElement {
public:
    using TKVD2SimpleElement::TKVD2SimpleElement;
    TColor PenColor() const;
    TColor BrushColor() const;
    void SetPenColor(TColor c);
    void SetBrushColor(TColor c);
    void UpdateTextAndParam(TPaintParams* pp) override;
};

// Adds no data: the line's points are the inherited FXY, and only the accepted attributes and the
// painting are particular to it.
class TKVD2PolyLine : public TKVD2SimpleGraphElement {
public:
    using TKVD2SimpleGraphElement::TKVD2SimpleGraphElement;
    KVD2_GRAPH_CLASS(TKVD2PolyLine)
    bool AddAttribute(TKVD2BasicGraph* a) override;
    void Paint(TPaintParams* pp) override;
};

class TKVD2Polygon : public TKVD2SimpleGraphElement {
public:
    using TKVD2SimpleGraphElement::TKVD2SimpleGraphElement;
    KVD2_GRAPH_CLASS(TKVD2Polygon)
    bool AddAttribute(TKVD2BasicGraph* a) override;
    void Paint(TPaintParams* pp) override;
};

class TKVD2PolyPolygon : public TKVD2SimpleGraphElement {
public:
    using TKVD2SimpleGraphElement::TKVD2SimpleGraphElement;
    KVD2_GRAPH_CLASS(TKVD2PolyPolygon)
    bool AddAttribute(TKVD2BasicGraph* a) override;
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    void Paint(TPaintParams* pp) override;
    // Splits the flat list FXY into consecutive polygons, as the GDI call of this name expects.
    // Counts of 4 and 3 mean that points 0 to 3 form the first polygon and 4 to 6 the second. The
    // sum must not exceed the number of points, so change both together.
    std::vector<int> FPolygonsPointCount;
};

// Cubic Bezier chains need one start point and three more points per segment, so 7 points make two
// segments and 3n + 1 points make n.
class TKVD2PolyBezier : public TKVD2SimpleGraphElement {
public:
    using TKVD2SimpleGraphElement::TKVD2SimpleGraphElement;
    KVD2_GRAPH_CLASS(TKVD2PolyBezier)
    bool AddAttribute(TKVD2BasicGraph* a) override;
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    void Paint(TPaintParams* pp) override;
    bool FFill = false;
};

// Common geometry of the shapes spanned by a rectangle. The subclasses inherit points, bounds and
// rotation from here and differ mainly in Paint, so a change to this geometry reaches all of them.
class TKVD2RectCustom : public TKVD2SimpleGraphElement {
public:
    using TKVD2SimpleGraphElement::TKVD2SimpleGraphElement;
    bool AddAttribute(TKVD2BasicGraph* a) override;
    TPoints GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect) override;
    TRect GetRect(TPaintParams* pp, bool useTransform) override;
    void Rotate(const QPoint& c, int a) override;
};

class TKVD2Rectangle : public TKVD2RectCustom {
public:
    using TKVD2RectCustom::TKVD2RectCustom;
    KVD2_GRAPH_CLASS(TKVD2Rectangle)
    void Paint(TPaintParams* pp) override;
};

class TKVD2RoundRect : public TKVD2RectCustom {
public:
    using TKVD2RectCustom::TKVD2RectCustom;
    KVD2_GRAPH_CLASS(TKVD2RoundRect)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    void Paint(TPaintParams* pp) override;
    // Horizontal and vertical radius kept separately. A default QPoint is (0, 0), which means no
    // rounding.
    QPoint FRadius;
};

// Differs from TKVD2Rectangle only in what it paints; the rectangle it is given is the one that
// bounds it.
class TKVD2Ellipse : public TKVD2RectCustom {
public:
    using TKVD2RectCustom::TKVD2RectCustom;
    KVD2_GRAPH_CLASS(TKVD2Ellipse)
    void Paint(TPaintParams* pp) override;
};

class TKVD2Bitmap : public TKVD2RectCustom {
public:
    using TKVD2RectCustom::TKVD2RectCustom;
    KVD2_GRAPH_CLASS(TKVD2Bitmap)
    bool AddAttribute(TKVD2BasicGraph* a) override;
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    void Paint(TPaintParams* pp) override;
    // The picture's bytes. QByteArray shares its data until one side writes, so copying it between
    // elements does not duplicate a large picture.
    QByteArray FBMP;
    int FIB = 0;
};

// Derives from TKVD2SimpleElement and not from TKVD2RectCustom, so neither the colour accessors
// nor the shared rectangle geometry apply. It brings its own GetPoints and its own text handling.
class TKVD2FieldRectangle : public TKVD2SimpleElement {
public:
    using TKVD2SimpleElement::TKVD2SimpleElement;
    KVD2_GRAPH_CLASS(TKVD2FieldRectangle)
    bool AddAttribute(TKVD2BasicGraph* a) override;
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    void SetText(const QString& v) override;
    QString GetText() const override { return FText; }
    void UpdateTextAndParam(TPaintParams* pp) override;
    bool Transform(TPaintParams* pp) override;
    void Paint(TPaintParams* pp) override;
    TPoints GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect) override;
    // The element's text doubles as a switch. The comparison is exact and case-sensitive: "mf"
    // gives true, while "MF" or "mf " with a trailing blank gives false.
    bool VisibleMouseFrame() const { return FText == QLatin1String("mf"); }
    QString FieldSymbol;

protected:
    // The rectangle filled with its brush through the page under it.
    void PaintHighlight(TPaintParams* pp);

private:
    // Private, so reading goes through GetText and writing through SetText, and a caller cannot
    // bypass what the setter does.
    QString FText;
};

// The counterpart of TKVD2Repeat for a single figure: an id, an angle and the references to the
// resolved figure. It inherits the attribute functions but takes no attributes.
class TKVD2Draw : public TKVD2SimpleGraphElement {
public:
    using TKVD2SimpleGraphElement::TKVD2SimpleGraphElement;
    KVD2_GRAPH_CLASS(TKVD2Draw)
    ~TKVD2Draw() override;
    bool AddAttribute(TKVD2BasicGraph*) override { return false; }
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    void SetText(const QString& v) override;
    QString GetText() const override { return FText; }
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    TPoints GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect) override;
    TRect GetRect(TPaintParams* pp, bool useTransform) override;
    bool Transform(TPaintParams* pp) override;
    void Paint(TPaintParams* pp) override;
    void UpdateTextAndParam(TPaintParams* pp) override;
    // The list has one entry even while FElementID is still 0, so a caller collecting ids has to
    // cope with a 0 among them.
    std::vector<int> GetIDUsedFigures() override { return {FElementID}; }
    // Lets go of both objects but keeps the id, angle and text, so the element still knows which
    // figure it refers to.
    void ReleaseLinks() override { FDupElement.reset(); FElement.reset(); }

    int FElementID = 0;
    int FAngle = 0;
    std::optional<QStringList> FVisibleFilters;
    QString FilterName;

private:
    void Resolve();
    // A counted reference. If a figure held a draw that led back to the same figure, the two would
    // keep each other alive for good; ReleaseLinks breaks such a ring before the design frees its
    // lists.
    KRef<TKVD2BasicGraph> FElement;
    KRef<TKVD2BasicGraph> FDupElement;
    QString FText;
};

// ---------------------------------------------------------------- text elements

enum TKVD2TextAlign { ata_Left, ata_Right, ata_Center, ata_Justify, ata_Decimal };

// The two footer texts that mark labels the library's footer replaces.
extern const QString kFooterAddressText;
// QString objects built during program start in whichever source file defines them. The order
// between source files is not fixed, so another file's static initialiser must not read them.
extern const QString kFooterNoticeText;
extern const QString kFooterNoticeText2;

// What the three text elements share: font fields, the hide filter and the fitting helpers. A
// subclass brings its own text storage, Transform and Paint, and reports the fitted result through
// FittedExtents, which is meaningful only after fitting.
class TKVD2TextElement : public TKVD2SimpleElement {
public:
    using TKVD2SimpleElement::TKVD2SimpleElement;
    bool AddAttribute(TKVD2BasicGraph* a) override;
    bool IsRawTextKey(const QString& key) const override;
    void UpdateTextAndParam(TPaintParams* pp) override;
    void UpdateFontAttribute();
    // Just reads the flag. Since the base Clear sets the whole state to 0, a cleared element
    // counts as visible until the flag is set again.
    bool Hidden() const { return Has(bgs_hide); }
    virtual int Angle() const { return 0; }
    // Text extents after fitting: one (x0, x1) per line or filled run, logical units.
    virtual std::vector<std::pair<int, int>> FittedExtents() const = 0;

    TColor FontColor = 0;
    QString FontName;
    unsigned FontStyles = 0;
    std::optional<QStringList> FHideFilters;

protected:
    bool UpdateHidden(const QString& v);
    // The font comes back through the parameter and success through the return value, so use the
    // record only when the answer is true.
    bool BaseLogFont(TLogFont& lf) const;
    TKVD2InternalFont* InternalFont();
    void CopyTextFields(TKVD2TextElement* to) const;
    // Narrows (and for labels widens) the font until the text fits; bounded.
    int FitWidth(TKVD2CustomCanvas& c, TLogFont& lf, const QString& text, int avail, bool widen, bool multiLine);
};

// A text held as one string with one start point. Compare TKVD2CellLabelElement, which keeps a
// position per character, and TKVD2MemoElement, which keeps a list of lines.
class TKVD2LabelElement : public TKVD2TextElement {
public:
    using TKVD2TextElement::TKVD2TextElement;
    KVD2_GRAPH_CLASS(TKVD2LabelElement)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    void SetText(const QString& v) override;
    QString GetText() const override { return FText; }
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    bool Transform(TPaintParams* pp) override;
    void Paint(TPaintParams* pp) override;
    TPoints GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect) override;
    TRect GetRect(TPaintParams* pp, bool useTransform) override;
    bool PtIn(TPaintParams* pp, const QPoint& p) override;
    void Rotate(const QPoint& c, int a) override;
    void ScaleSize(const TKVD2Scaler& s) override;
    int Angle() const override { return FAngle; }
    std::vector<std::pair<int, int>> FittedExtents() const override;

    int FAngle = 0;
    std::vector<int> FTabPitch;
    QString FText;
    QPoint PStart;
};

class TKVD2CellLabelElement : public TKVD2TextElement {
public:
    using TKVD2TextElement::TKVD2TextElement;
    KVD2_GRAPH_CLASS(TKVD2CellLabelElement)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    void SetText(const QString& v) override;
    QString GetText() const override { return FText; }
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    bool Transform(TPaintParams* pp) override;
    void Paint(TPaintParams* pp) override;
    TPoints GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect) override;
    TRect GetRect(TPaintParams* pp, bool useTransform) override;
    void MovePosition(const QPoint& d) override;
    int Angle() const override { return FAngle; }
    std::vector<std::pair<int, int>> FittedExtents() const override;

    TKVD2TextAlign FAlign = ata_Left;
    int FAngle = 0;
    std::vector<int> FTabPitch;
    QString FText;
    // Joins a character with its place, so that characters can be drawn one by one at fixed points
    // instead of as a run whose spacing follows the font.
    struct TRCellPosition {
        QPoint XY;
        QChar ch;
    };
    std::vector<TRCellPosition> PStart;
};

// Text of several lines with margins, alignment and fitting. It keeps the lines apart from
// FOrgText, and its layout results are lists where a label needs single values.
class TKVD2MemoElement : public TKVD2TextElement {
public:
    using TKVD2TextElement::TKVD2TextElement;
    KVD2_GRAPH_CLASS(TKVD2MemoElement)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    void SetText(const QString& v) override;
    // Rebuilds one string from the lines, with a break between lines and none at the end: "a" and
    // "b" give "a\r\nb", a single line comes back unchanged and an empty list gives an empty
    // string. It reads FText, not FOrgText.
    QString GetText() const override { return FText.join(QStringLiteral("\r\n")); }
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    bool Transform(TPaintParams* pp) override;
    void Paint(TPaintParams* pp) override;
    TPoints GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect) override;
    TRect GetRect(TPaintParams* pp, bool useTransform) override;
    bool PtIn(TPaintParams* pp, const QPoint& p) override;
    void Rotate(const QPoint& c, int a) override;
    int Angle() const override { return FAngle; }
    std::vector<std::pair<int, int>> FittedExtents() const override;

    QString FOrgText;
    QStringList FText;
    int FAngle = 0, FFontHeight = 0, FDefLineCount = 1, FMaxLines = 0, FMaxChars = 0;
    TKVD2TextAlign FAlign = ata_Left;
    // Goes with FMarginType below: the same index in both arrays means the same side, so set or
    // copy the two together.
    int FMargin[2] = {0, 0};
    int FMarginType[2] = {0, 0};  // 0 float, 1 fixed
    // Taken from the format settings when the object is constructed. A later change of the
    // settings does not reach memos that already exist.
    QChar FDecimalChar = GetCurrentFormatSettings().DecimalSeparator;
    std::vector<std::vector<int>> FTabPitch;
    std::vector<QPoint> PStart;
    std::vector<int> FLineWidths;

private:
    // The margins are passed by reference and may come back changed. The method is const, so
    // FMargin keeps the configured values and a later fitting can start from them again.
    void GiveWayMargins(TKVD2TextAlign A, int W, int tw, int& ML, int& MR) const;
    // The line step is a double so that its fraction is not lost over many lines: ten steps of
    // 12.4 make 124, while ten steps rounded to 12 would make 120.
    void PlaceLines(TKVD2CustomCanvas& C, TKVD2TextAlign A, bool Empty, int DecimalWidth, int W, int ML, int MR,
                    double LineStep);
};

// Reads the children of a container element: a key of the graphic registry makes an object
// of the design that loads itself and is offered to accept (refused: misplaced element); any
// other child is read as a parameter of self (failing: unknown element). With dropFailed an
// object whose own load fails is dropped silently.
void LoadContainerChildren(TKVD2Basic* self, TKVD2FormulDesign* design, TKVD2XMLParser& parser,
                           pugi::xml_node node, bool dropFailed, const std::function<bool(TKVD2Basic*)>& accept);

// Guards painting, geometry and look-ups through figures, repeats and draws. A figure that
// uses itself, or lies deeper than the painter follows, is not used again inside itself; and
// every use counts the elements it visits against the budget of one drawing
// (kKvd2MaxDrawnElements), opened by the outermost use, and the points and characters the
// drawing records or builds against its allowance (kKvd2MaxPageRecorded, or less when a print
// run has less left): past either, every use refuses until the outermost one ends. Each
// refusal is reported once on the design.
class TFigureUseGuard {
public:
    // The use of a figure (or page, or any object with elements), visiting its elements.
    explicit TFigureUseGuard(TKVD2BasicGraph* figure);
    // A repeat's or draw's use, visiting that many elements.
    TFigureUseGuard(TKVD2BasicGraph* user, qint64 visits);
    // Ends the use, so the guard has to be a named local that lives as long as the work it covers.
    // An unnamed temporary would end the use before the work begins.
    ~TFigureUseGuard();
    // Copying is forbidden because two guards would then end the same use, and the nesting would
    // no longer match the counts.
    TFigureUseGuard(const TFigureUseGuard&) = delete;
    TFigureUseGuard& operator=(const TFigureUseGuard&) = delete;
    // Refusal is reported through this answer and not by an exception, so check it right after
    // construction and skip the work when it is false.
    bool ok() const { return FOk; }
    // Whether the outermost use running, or the last one that ended, went past the budget.
    static bool OverBudget();
    // The elements it visited, within the budget.
    static qint64 Visits();
    // Counts points or characters about to be recorded or built; false past the allowance (then
    // nothing is to be made, and every use refuses). Outside any use nothing is counted.
    static bool Record(qint64 size);
    // Narrows the allowance of the outermost use running, with the refusal that names its limit.
    static void LimitRecording(qint64 allowance, const QString& refusal);
    // The points and characters counted, within the allowance.
    static qint64 Recorded();
    // Why the outermost use running, or the last one that ended, was refused; empty when it was not.
    static QString Refusal();

private:
    bool Spend(TKVD2BasicGraph* user, qint64 visits);
    // Starts as refused, so a use counts as granted only when a constructor says so explicitly.
    bool FOk = false;
    bool FFigure = false;
    bool FPushed = false;
};

}  // namespace formqel
