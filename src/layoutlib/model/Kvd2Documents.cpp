/*
 * Holds loaded form definitions and the documents that use them, ties each document's values to
 * the fields of its design, and records page drawings that can be replayed on a canvas.
 * TKVD2Formuls::LoadFromStrings parses the XML, matches documents to definitions and then binds
 * values. While a page is recorded, text requests can travel from the design through its handler
 * back to the manager, which finds the value by document ID and field symbol. A painter must
 * record with CreateMetaFile before Paint shows anything, and a changed position, scale or
 * correction set drops the recording. The footer text, the global correction list and the current
 * drawing run are process-wide state.
 */
#include "layoutlib/model/Kvd2Documents.h"

#include "layoutlib/model/Kvd2Limits.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace formqel {

namespace {
// The flag is kept apart from the text so that a footer deliberately set to an empty string still
// counts as set.
struct FooterState {
    bool set = false;
    QString text;
};
// A function-local static is built on first use, so other static objects may call this during
// start-up without depending on initialisation order.
FooterState& Footer()
{
    static FooterState f;
    return f;
}
}  // namespace

void SetGlobalFooterText(const QString& text)
{
    Footer().set = true;
    Footer().text = text;
}
bool GlobalFooterIsSet() { return Footer().set; }
QString GlobalFooterText() { return Footer().text; }
// Resets the flag together with the text, so afterwards the footer reads as not set rather than as
// set to empty.
void ClearGlobalFooterText() { Footer() = {}; }

// ---------------------------------------------------------------- corrections

bool TKVD2CustomFieldCorrect::LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node)
{
    TKVD2IDBasic::LoadFromNode(parser, node);
    bool present = false;
    QString s = NodeAttr(node, "SYMBOL", &present);
    // The short attribute is consulted only when SYMBOL is absent; a SYMBOL that is present but
    // empty still wins and leaves the symbol empty.
    if (!present)
        s = NodeAttr(node, "S", &present);
    FieldSymbol = s;
    bool ok = true;
    // One rejected child makes the result false, but the loop goes on, so the remaining parameters
    // are still loaded.
    for (pugi::xml_node c : node.children())
        if (c.type() == pugi::node_element && !LoadParamsFromNode(c, GraphicsRegister()))
            ok = false;
    return ok;
}

// The base class gets the first chance at the symbol. Only key 1 is handled here, and it replaces
// the whole target rectangle instead of merging with the old one.
bool TKVD2FieldCorrect::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    if (ValueKeyID(symbol) != 1)
        return false;
    RectNew = {};
    int* f[4] = {&RectNew.Left, &RectNew.Top, &RectNew.Right, &RectNew.Bottom};
    // Values are taken in the order left, top, right, bottom. Two values, 10 and 20, set Left to
    // 10 and Top to 20 and leave the other two sides at their defaults; a fifth value is ignored.
    // Each number passes through ClampCoord before it is stored.
    for (qsizetype i = 0; i < values.size() && i < 4; ++i) {
        int v = 0;
        VariantToInt(values[i], v);
        *f[i] = ClampCoord(v);
    }
    return true;
}

// Writes the sides in the same left, top, right, bottom order in which AddParamValues fills them;
// the two must stay in step. The symbol is escaped because it goes into an attribute.
QString TKVD2FieldCorrect::SaveLine() const
{
    return QStringLiteral("<FC S=\"%1\"><XY>%2,%3,%4,%5</XY></FC>")
        .arg(XmlEscape(FieldSymbol))
        .arg(RectNew.Left)
        .arg(RectNew.Top)
        .arg(RectNew.Right)
        .arg(RectNew.Bottom);
}

// Returns -1 and leaves the list alone for a null pointer, an empty symbol or a symbol already in
// the set. LoadFromNode fills the list directly and does not pass through this check.
int TKVD2CustomFieldsCorrect::Add(TKVD2CustomFieldCorrect* c)
{
    if (!c || c->FieldSymbol.isEmpty() || FieldCorrectByFieldSymbol(c->FieldSymbol))
        return -1;
    return FFieldList.Add(c);
}

void TKVD2CustomFieldsCorrect::Clear()
{
    TKVD2BasicGraph::Clear();
    FFieldList.Clear();
}

// A linear search with a case-sensitive comparison. If loaded data repeats a symbol, the earlier
// entry is the one found.
TKVD2CustomFieldCorrect* TKVD2CustomFieldsCorrect::FieldCorrectByFieldSymbol(const QString& s) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->FieldSymbol == s)
            return Items(i);
    return nullptr;
}

// Replaces the target's entries with newly made ones, so later edits to one set do not show in the
// other. The target keeps its own design pointer, which means its FormulSymbol and FormulVersion
// do not change.
void TKVD2CustomFieldsCorrect::AssignTo(TKVD2CustomFieldsCorrect* dest) const
{
    if (!dest)
        return;
    dest->FIDText = FIDText;
    dest->Title = Title;
    dest->FFieldList.Clear();
    for (int i = 0; i < Count(); ++i) {
        // NewSame makes an object of the same class as the source entry, which is what allows the
        // static_cast below. The reference keeps the object alive until the target list has taken
        // it.
        KRef<TKVD2BasicGraph> n(Items(i)->NewSame());
        auto* c = static_cast<TKVD2CustomFieldCorrect*>(n.get());
        c->FieldSymbol = Items(i)->FieldSymbol;
        c->RectNew = Items(i)->RectNew;
        dest->FFieldList.Add(c);
    }
}

// An explicit ID wins. Otherwise the title serves as one with its spaces replaced, so the title
// "Laser A4" gives "Laser_A4". Renaming a set that has no ID of its own therefore changes the ID
// that painters look up.
QString TKVD2CustomFieldsCorrect::GetID() const
{
    if (!FIDText.isEmpty())
        return FIDText;
    return QString(Title).replace(QLatin1Char(' '), QLatin1Char('_'));
}

// Read from the design on each call, not stored in the set. Without a design the result is empty,
// and the set then cannot match a design that has a symbol.
QString TKVD2CustomFieldsCorrect::FormulSymbol() const
{
    return FFormulDesign ? FFormulDesign->FormulSymbol : QString();
}

QString TKVD2CustomFieldsCorrect::FormulVersion() const
{
    return FFormulDesign ? FFormulDesign->FormulVersion : QString();
}

bool TKVD2CustomFieldsCorrect::LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node)
{
    bool present = false;
    // A missing ID leaves this empty, which makes GetID fall back to the title read just below.
    FIDText = NodeAttr(node, "ID");
    QString t = NodeAttr(node, "TITLE", &present);
    if (!present)
        t = NodeAttr(node, "T");
    Title = t;
    // The callback keeps field corrections and returns false for other objects, telling the loader
    // that they were not taken.
    LoadContainerChildren(this, FFormulDesign, parser, node, true, [this](TKVD2Basic* obj) {
        auto* fc = dynamic_cast<TKVD2CustomFieldCorrect*>(obj);
        if (fc)
            FFieldList.Add(fc);
        return fc != nullptr;
    });
    return true;
}

// Writes the result of GetID, so an ID that was only derived from the title becomes an explicit
// one in the saved text. Entries that are not TKVD2FieldCorrect are left out, since SaveLine is
// called on that class.
QString TKVD2FieldsCorrect::SaveToText() const
{
    QStringList lines;
    lines << QStringLiteral("<FSC ID=\"%1\" T=\"%2\">").arg(XmlEscape(GetID()), XmlEscape(Title));
    for (int i = 0; i < Count(); ++i)
        if (auto* c = dynamic_cast<TKVD2FieldCorrect*>(Items(i)))
            lines << c->SaveLine();
    lines << QStringLiteral("</FSC>");
    return lines.join(QLatin1Char('\n'));
}

// Returns a new set that the caller must take over, or null on failure. Failures inside arrive as
// exceptions and are turned into a message here; error may be null when the caller does not need
// the text.
TKVD2FieldsCorrect* TKVD2FieldsCorrect::LoadFromText(const QString& text, TKVD2FormulDesign* design, QString* error)
{
    try {
        TKVD2XMLParser parser;
        parser.CheckXML(text);
        const pugi::xml_node n = parser.DocumentElement();
        // The element is recognised through the class register, not by a fixed name, so whatever
        // key names are registered for the class are accepted. The first lookup guards the second
        // against an unregistered name.
        if (!n || GraphicsRegister().ClassByKeyName(NodeName(n)) == nullptr
            || GraphicsRegister().ClassByKeyName(NodeName(n))->ClassName != QLatin1String("TKVD2FieldsCorrect"))
            throw std::runtime_error("Brak elementu FIELDSCORRECT");
        auto* s = new TKVD2FieldsCorrect(design);
        s->LoadFromNode(parser, n);
        return s;
    } catch (const std::exception& e) {
        if (error)
            *error = QStringLiteral("XML Parser: Błąd w pliku XML: \r\n\r\n") + QString::fromUtf8(e.what());
        return nullptr;
    }
}

// Counts the sets whose design has exactly this symbol and this version.
// TKVD2FormulDesign::FieldsCorrect applies the same test, and the two must agree or its indexes
// would no longer match the count.
int TKVD2FieldsCorrectList::Count(const QString& symbol, const QString& version) const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->FormulSymbol() == symbol && GetItem(i)->FormulVersion() == version)
            ++n;
    return n;
}

TKVD2CustomFieldsCorrect* TKVD2FieldsCorrectList::FieldsCorrectByID(const QString& id) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->GetID() == id)
            return GetItem(i);
    return nullptr;
}

namespace {
// Gives access to the pointer without creating the list. The design's lookups test it this way, so
// asking for corrections does not bring an empty global list into being.
std::unique_ptr<TKVD2FieldsCorrectList>& GlobalCorrections()
{
    static std::unique_ptr<TKVD2FieldsCorrectList> l;
    return l;
}
}  // namespace

// Creates the list on first use. The reference is valid only until FreeGlobalFieldsCorrectList; a
// later call builds a new, empty list.
TKVD2FieldsCorrectList& GetGlobalFieldsCorrectList()
{
    if (!GlobalCorrections())
        GlobalCorrections() = std::make_unique<TKVD2FieldsCorrectList>();
    return *GlobalCorrections();
}

void FreeGlobalFieldsCorrectList()
{
    GlobalCorrections().reset();
}

// ---------------------------------------------------------------- design

TKVD2FormulDesign::TKVD2FormulDesign(TKVD2BasicComponent* owner) : TKVD2BasicManager(owner) {}

TKVD2FormulDesign::~TKVD2FormulDesign()
{
    // Clear leaves the design's own correction sets in place, so the destructor has to drop them
    // itself.
    FFieldsCorrectList.Clear();
    Clear();
}

// Empties the design for reuse. Painters go first because they point at the page definitions
// released further down. Correction sets and temporary texts survive this call.
void TKVD2FormulDesign::Clear()
{
    while (!FPagePainterList.empty()) {
        TKVD2PagePainter* p = FPagePainterList.back();
        // The painter leaves the list before it is deleted, because its destructor calls back into
        // Notification, which searches this same list.
        FPagePainterList.pop_back();
        p->RemoveFreeNotification(this);
        RemoveFreeNotification(p);
        delete p;
    }
    // Draw and repeat elements hold references on figures of the same design, which may
    // hold them in turn: those links go first so that nothing keeps itself alive.
    for (const auto& p : FPageDefsList)
        p->ReleaseLinks();
    for (const auto& f : FFigureDefsList)
        f->ReleaseLinks();
    FPageDefsList.Clear();
    FFigureDefsList.Clear();
    FAttributesList.Clear();
    FActualAttributes.Clear();
    FErrors.clear();
    // The contents are emptied before the reference is dropped, so the field definitions are gone
    // even if someone else still holds the container.
    if (FFieldsDefinitions)
        FFieldsDefinitions->Clear();
    FFieldsDefinitions.reset();
}

// Drops a painter that is being destroyed elsewhere, so Clear will not delete it again. The
// pointer is only compared, never followed, which matters because the object may already be partly
// destroyed. A component that is not in the list changes nothing.
void TKVD2FormulDesign::Notification(TKVD2BasicComponent* c, int operation)
{
    TKVD2BasicManager::Notification(c, operation);
    if (operation == opRemove)
        FPagePainterList.erase(std::remove(FPagePainterList.begin(), FPagePainterList.end(), c),
                               FPagePainterList.end());
}

// Keeps at most one current attribute per class, judged by class name. A new attribute takes the
// slot of the earlier one of its class; a class not seen yet is appended.
void TKVD2FormulDesign::SetActualAttribute(TKVD2BasicGraph* attr)
{
    for (int i = 0; i < FActualAttributes.Count(); ++i)
        if (qstrcmp(FActualAttributes.Items(i)->ClassName(), attr->ClassName()) == 0) {
            FActualAttributes.SetItem(i, attr);
            return;
        }
    FActualAttributes.Add(attr);
}

bool TKVD2FormulDesign::LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node)
{
    // Sorts each loaded object into the list for its type. False from the callback tells the
    // loader that the object has no place in a design.
    LoadContainerChildren(this, this, parser, node, true, [this](TKVD2Basic* obj) {
        if (auto* f = dynamic_cast<TKVD2DataFieldsDefinitions*>(obj)) {
            // A repeated section is reported and the later one wins. The earlier one is emptied
            // first, in case other references keep it alive.
            if (FFieldsDefinitions) {
                AddErr(QStringLiteral("Zdublowana sekcja FIELDSDEF"));
                FFieldsDefinitions->Clear();
            }
            FFieldsDefinitions = KRef<TKVD2DataFieldsDefinitions>(f);
        } else if (auto* s = dynamic_cast<TKVD2CustomFieldsCorrect*>(obj)) {
            FFieldsCorrectList.Add(s);
        } else if (auto* p = dynamic_cast<TKVD2PageDefinition*>(obj)) {
            FPageDefsList.Add(p);
        } else if (auto* fd = dynamic_cast<TKVD2FigureDefinition*>(obj)) {
            FFigureDefsList.Add(fd);
        } else {
            return false;
        }
        return true;
    });
    return true;
}

// The cast relies on the list holding page definitions alone, which LoadFromNode and
// ClonePageDefinition respect when they add to it. Null is returned unchanged for an ID that is
// not found.
TKVD2PageDefinition* TKVD2FormulDesign::PageDefByID(int id) const
{
    return static_cast<TKVD2PageDefinition*>(FPageDefsList.ItemByID(id));
}

TKVD2PageDefinition* TKVD2FormulDesign::GetPageDef(int i) const
{
    return static_cast<TKVD2PageDefinition*>(FPageDefsList.Items(i));
}

TKVD2FigureDefinition* TKVD2FormulDesign::GetFigureDef(int i) const
{
    return static_cast<TKVD2FigureDefinition*>(FFigureDefsList.Items(i));
}

TKVD2FigureDefinition* TKVD2FormulDesign::GetFigureDefinitionByID(int id) const
{
    return static_cast<TKVD2FigureDefinition*>(FFigureDefsList.ItemByID(id));
}

// Figures are searched before pages, so if an ID occurs in both, the element inside the figure is
// returned.
TKVD2BasicGraph* TKVD2FormulDesign::GetElementByID(int id) const
{
    for (const auto& f : FFigureDefsList)
        if (TKVD2BasicGraph* e = f->ElementByID(id))
            return e;
    for (const auto& p : FPageDefsList)
        if (TKVD2BasicGraph* e = p->ElementByID(id))
            return e;
    return nullptr;
}

// Returns null for an unknown page. The design lists the painter and deletes it in Clear, but
// other code may delete it earlier.
TKVD2PagePainter* TKVD2FormulDesign::NewPagePainter(int pageDefID, const QString&)
{
    TKVD2PageDefinition* p = PageDefByID(pageDefID);
    if (!p)
        return nullptr;
    auto* painter = new TKVD2PagePainter(this, p);
    painter->SetID(NewID());
    FPagePainterList.push_back(painter);
    // The painter's constructor already registered it with the design; this is the opposite
    // direction, so the design hears when the painter goes away.
    painter->FreeNotification(this);
    return painter;
}

// Returns the clone's ID, or 0 when nothing was cloned. CloneMax set to 0 forbids cloning, a
// positive value is a limit and a negative one means no limit.
int TKVD2FormulDesign::ClonePageDefinition(int sourceID, int cloneID, int index)
{
    TKVD2PageDefinition* src = PageDefByID(sourceID);
    if (!src || src->CloneMax == 0)
        return 0;
    // With CloneMax at 2 the first two calls see counts of 0 and 1 and go through; the third sees
    // 2 and is refused.
    if (src->CloneMax > 0 && ClonePageDefCount(sourceID) >= src->CloneMax)
        return 0;
    KRef<TKVD2ClonePageDefinition> c(new TKVD2ClonePageDefinition(this));
    c->SetSourcePageDefinition(src);
    // A cloneID of 0 asks for a fresh number; any other value is used as given.
    c->SetID(cloneID != 0 ? cloneID : NewID());
    if (index < 0)
        FPageDefsList.Add(c.get());
    else
        FPageDefsList.Insert(index, c.get());
    return c->ID();
}

// Counts direct clones only: a clone made from another clone counts towards that clone's ID, not
// towards the first page.
int TKVD2FormulDesign::ClonePageDefCount(int sourceID) const
{
    int n = 0;
    for (const auto& p : FPageDefsList)
        if (auto* c = dynamic_cast<TKVD2ClonePageDefinition*>(p.get());
            c && c->SourcePageDefinition() && c->SourcePageDefinition()->ID() == sourceID)
            ++n;
    return n;
}

// The design's own sets plus the global ones made for the same form symbol and version.
// FieldsCorrect accepts indexes over this combined range.
int TKVD2FormulDesign::FieldsCorrectCount() const
{
    return FFieldsCorrectList.Count()
        + (GlobalCorrections() ? GlobalCorrections()->Count(FormulSymbol, FormulVersion) : 0);
}

// Own sets come first, then the matching global ones in list order. An index outside the range
// gives null.
TKVD2CustomFieldsCorrect* TKVD2FormulDesign::FieldsCorrect(int i) const
{
    if (i < 0)
        return nullptr;
    if (i < FFieldsCorrectList.Count())
        return FFieldsCorrectList.GetItem(i);
    i -= FFieldsCorrectList.Count();
    if (!GlobalCorrections())
        return nullptr;
    for (int k = 0; k < GlobalCorrections()->Count(); ++k) {
        TKVD2CustomFieldsCorrect* s = GlobalCorrections()->GetItem(k);
        // The counter drops only on a match, because && stops before it otherwise. With two own
        // sets and index 3, i arrives here as 1: the first matching set lowers it to 0 and the
        // second is returned.
        if (s->FormulSymbol() == FormulSymbol && s->FormulVersion() == FormulVersion && i-- == 0)
            return s;
    }
    return nullptr;
}

// Walks the combined range, so a set of the design takes precedence over a global one with the
// same ID.
TKVD2CustomFieldsCorrect* TKVD2FormulDesign::FieldsCorrectByID(const QString& id) const
{
    for (int i = 0; i < FieldsCorrectCount(); ++i)
        if (TKVD2CustomFieldsCorrect* s = FieldsCorrect(i); s && s->GetID() == id)
            return s;
    return nullptr;
}

// Asks the handler for the text of the field an element belongs to. False means there is no
// handler, no field for the element, or no value reported by the handler.
bool TKVD2FormulDesign::GetVisibleTextAndParamForElement(TKVD2BasicGraph* element, const QString& formulDataID,
                                                         QString& text, TRParamForFieldData& param)
{
    if (!OnGetTextForField || !FFieldsDefinitions || !element)
        return false;
    TKVD2FieldDefinition* f = FFieldsDefinitions->GetFieldByElementID(element->ID());
    if (!f)
        return false;
    int sub = 0;
    TKVD2FieldDefinition* target = f;
    // A subfield has no lookup of its own: the main field's symbol is sent with the subfield's
    // position counted from 1. The first subfield gives 1, while 0 stands for the field itself.
    if (TKVD2FieldDefinition* main = f->GetMainField()) {
        sub = main->IndexOfSubField(f->ID()) + 1;
        target = main;
    }
    bool exist = false;
    OnGetTextForField(this, target->Symbol, sub, formulDataID, exist, text, param);
    return exist;
}

// Resets params, then lets the handler fill them. When a graphic element belongs to a field, the
// handler receives the field definition in its place. Field definitions and elements with ID 0 are
// passed on unchanged, and a null element also reaches the handler.
void TKVD2FormulDesign::GetDefaultParams(TKVD2BasicGraph* element, const QString& formulDataID, TRDefaultParams& params)
{
    params = {};
    if (element && !dynamic_cast<TKVD2FieldDefinition*>(element) && element->ID() != 0 && FFieldsDefinitions)
        if (TKVD2FieldDefinition* f = FFieldsDefinitions->GetFieldByElementID(element->ID()))
            element = f;
    if (OnGetDefaultParams)
        OnGetDefaultParams(this, element, formulDataID, params);
}

bool TKVD2FormulDesign::GetTempTextForElement(TKVD2BasicGraph* element, const QString& formulDataID, int panelID,
                                              QString& text) const
{
    // The key joins document, panel and element: document "D1", panel 3 and element 12 give
    // "D1_3_12". A null element counts as 0. SetTempTextForElement must build exactly the same
    // key.
    const QString key = QStringLiteral("%1_%2_%3").arg(formulDataID).arg(panelID).arg(element ? element->ID() : 0);
    const auto it = FTempData.find(key);
    // On a miss the caller's text is left as it was, so the return value has to be checked.
    if (it == FTempData.end())
        return false;
    text = it.value();
    return true;
}

// A second call for the same document, panel and element replaces the earlier text.
void TKVD2FormulDesign::SetTempTextForElement(TKVD2BasicGraph* element, const QString& formulDataID, int panelID,
                                              const QString& text)
{
    FTempData.insert(QStringLiteral("%1_%2_%3").arg(formulDataID).arg(panelID).arg(element ? element->ID() : 0), text);
}

// ---------------------------------------------------------------- definition

namespace {
// Starts at 1 because DefinitionID uses 0 to mean that no number has been given yet.
int g_definitionCounter = 1;
}

TKVD2FormulDefinition::TKVD2FormulDefinition() = default;

TKVD2FormulDefinition::~TKVD2FormulDefinition()
{
    // The definition owns the design it created in LoadFromNode, so pointers obtained through
    // FormulDesign end with it.
    delete FFormulDesign;
}

// The number is handed out on the first request and then stays. The order of first requests thus
// decides the numbering, for which reason the loader calls this right after adding a definition.
int TKVD2FormulDefinition::DefinitionID()
{
    if (FDefID == 0)
        FDefID = g_definitionCounter++;
    return FDefID;
}

// An empty value list is accepted and changes nothing. The case numbers are the same indexes that
// GetParamValues writes, so a parameter added to one needs the same number in the other.
bool TKVD2FormulDefinition::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (values.isEmpty())
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: Caption = FirstTextValue(values); return true;
    case 2: ShortCaption = FirstTextValue(values); return true;
    case 3: FormulFamilyShortCaption = FirstTextValue(values); return true;
    case 4: FormulFamilySymbol = FirstTextValue(values); return true;
    case 5: VariantToInt(values[0], FormulVersion); return true;
    case 6:
        FDefaultPages.clear();
        for (const QVariant& v : values) {
            const QStringList parts = VariantText(v).split(QLatin1Char(','));
            // Each value is a page ID and a page number, so "12, 3" gives ID 12 and PageNum 3. A
            // value without exactly two numbers, such as "12", still adds an entry with default
            // contents, which keeps the positions of the others.
            TRDefaultPage p;
            bool ok1 = false, ok2 = false;
            if (parts.size() == 2) {
                const int id = parts[0].trimmed().toInt(&ok1), num = parts[1].trimmed().toInt(&ok2);
                if (ok1 && ok2) {
                    p.ID = id;
                    p.PageNum = num;
                }
            }
            FDefaultPages.push_back(p);
        }
        return true;
    case 7:
        FDualPagesList.clear();
        for (const QVariant& v : values) {
            const QString t = VariantText(v);
            TRDualPages d;
            // "1=10,11" gives PageNum 1, Page1ID 10 and Page2ID 11. Without the equals sign eq is
            // -1, so mid(0) takes the whole text as IDs and PageNum becomes 0. A missing or
            // non-numeric ID also becomes 0.
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            d.PageNum = eq < 0 ? 0 : t.left(eq).trimmed().toInt();
            const QStringList ids = t.mid(eq + 1).split(QLatin1Char(','));
            d.Page1ID = ids.value(0).trimmed().toInt();
            d.Page2ID = ids.value(1).trimmed().toInt();
            FDualPagesList.push_back(d);
        }
        return true;
    case 8: Version = FirstTextValue(values); return true;
    case 9: DecimalChar = FirstTextValue(values); return true;
    case 10: ThousandChar = FirstTextValue(values); return true;
    case 11: DateChar = FirstTextValue(values); return true;
    case 12: DateFormat = FirstTextValue(values); return true;
    default: return false;
    }
}

// The counterpart of AddParamValues. Indexes run from 1 to 12; others return false. The page lists
// are written back in the text forms that AddParamValues reads.
bool TKVD2FormulDefinition::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    values.clear();
    switch (index) {
    case 1: values << Caption; break;
    case 2: values << ShortCaption; break;
    case 3: values << FormulFamilyShortCaption; break;
    case 4: values << FormulFamilySymbol; break;
    case 5: values << FormulVersion; break;
    case 6:
        for (const TRDefaultPage& p : FDefaultPages)
            values << QStringLiteral("%1,%2").arg(p.ID).arg(p.PageNum);
        break;
    case 7:
        for (const TRDualPages& d : FDualPagesList)
            values << QStringLiteral("%1=%2,%3").arg(d.PageNum).arg(d.Page1ID).arg(d.Page2ID);
        break;
    case 8: values << Version; break;
    case 9: values << DecimalChar; break;
    case 10: values << ThousandChar; break;
    case 11: values << DateChar; break;
    case 12: values << DateFormat; break;
    default: return false;
    }
    symbol = ValueKeyName(index);
    // The two page lists are null when they have no entries, and the separator and format settings
    // from index 9 up are null when empty. The remaining values are reported even if they are
    // empty strings.
    isNull = values.isEmpty() || (index >= 9 && values.first().toString().isEmpty());
    return true;
}

bool TKVD2FormulDefinition::LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node)
{
    // LoadFromStrings has already stored the full text when the definition is loaded on its own.
    // Only a definition read as part of a larger file takes its own element here.
    if (LoadedXML.isEmpty())
        LoadedXML = NodeXml(node);
    Symbol = NodeAttr(node, "SYMBOL");
    // Without a symbol the definition could not be found in the list, so loading stops before any
    // child is read.
    if (Symbol.isEmpty()) {
        AddErr(QStringLiteral("Brak symbolu strony w definicji NodeName=%1 w zbiorze XML").arg(NodeName(node)));
        return false;
    }
    Version = NodeAttr(node, "VERSION");
    for (pugi::xml_node c : node.children()) {
        if (c.type() != pugi::node_element)
            continue;
        const QString name = NodeName(c);
        const TRegisteredClasses* rc = DocumentsRegister().ClassByKeyName(name);
        if (rc && rc->ClassName == QLatin1String("TKVD2FormulDesign")) {
            auto* d = new TKVD2FormulDesign();
            // The design receives symbol and version as they stand when its element is reached.
            // Both must be set before it loads, and they are what global correction sets are
            // matched against.
            d->FormulSymbol = Symbol;
            d->FormulVersion = Version;
            d->LoadFromNode(parser, c);
            // Only one design is allowed. A second one is loaded, reported as misplaced and
            // deleted, and the first stays in use.
            if (FFormulDesign) {
                AddErr(QStringLiteral("Nieprawidłowe miejsce elementu %1.").arg(name));
                delete d;
                continue;
            }
            FFormulDesign = d;
            d->OnGetTextForField = FOnGetTextForField;
            // The settings are read from the definition at call time, so later changes take
            // effect. An empty setting leaves the parameter as it arrived.
            d->OnGetDefaultParams = [this](TKVD2FormulDesign*, TKVD2BasicGraph*, const QString&, TRDefaultParams& p) {
                if (!DecimalChar.isEmpty()) p.DecimalChar = DecimalChar;
                if (!ThousandChar.isEmpty()) p.ThousandChar = ThousandChar;
                if (!DateChar.isEmpty()) p.DateChar = DateChar;
                if (!DateFormat.isEmpty()) p.DateFormat = DateFormat;
            };
            RegisterID(d->ID());
        } else if (rc) {
            AddErr(QStringLiteral("Nieprawidłowe miejsce elementu %1.").arg(name));
        } else if (!LoadParamsFromNode(c, DocumentsRegister())) {
            AddErr(QStringLiteral("Nieznany element o nazwie %1.").arg(name));
        }
    }
    return true;
}

bool TKVD2FormulDefinition::LoadFromStrings(const QString& text)
{
    // Stored before parsing so that LoadFromNode finds it filled and does not replace it with the
    // text of a single element.
    LoadedXML = text;
    return TKVD2Basic::LoadFromStrings(text);
}

// Raises FMaxID to the highest page ID in the design and never lowers it, so a value that is
// already larger is kept.
void TKVD2FormulDefinition::UpdateMaxID()
{
    if (!FFormulDesign)
        return;
    for (int i = 0; i < FFormulDesign->PageDefCount(); ++i)
        FMaxID = std::max(FMaxID, FFormulDesign->GetPageDef(i)->ID());
}

// Builds a default order only when the file gave none: pages with IDs 7 and 9 become page numbers
// 1 and 2. Once filled the list stays as it is, so pages cloned afterwards are not added to it.
void TKVD2FormulDefinition::FillDefaultPages()
{
    if (!FDefaultPages.empty() || !FFormulDesign)
        return;
    for (int i = 0; i < FFormulDesign->PageDefCount(); ++i)
        FDefaultPages.push_back({FFormulDesign->GetPageDef(i)->ID(), i + 1, false});
}

// With UzupelnijNieparzysteStrony set, an odd number of pages is rounded up to an even one, so 3
// pages count as 4.
int TKVD2FormulDefinition::DefaultPageCount()
{
    FillDefaultPages();
    const int n = int(FDefaultPages.size());
    return n + ((UzupelnijNieparzysteStrony && n % 2 == 1) ? 1 : 0);
}

TRDefaultPage TKVD2FormulDefinition::GetDefaultPage(int index)
{
    FillDefaultPages();
    if (index < 0 || index >= DefaultPageCount())
        throw std::out_of_range("Przekroczenie zakresu.");
    if (index < int(FDefaultPages.size()))
        return FDefaultPages[size_t(index)];
    // This is the filler page that DefaultPageCount added. It has ID 0, the next page number and
    // the last flag set; with three real pages, index 3 returns number 4.
    return {0, int(FDefaultPages.size()) + 1, true};
}

// The same rounding as in DefaultPageCount, applied to the list of page pairs. That list comes
// only from the file and is not filled from the design.
int TKVD2FormulDefinition::DualPagesCount() const
{
    const int n = int(FDualPagesList.size());
    return n + ((UzupelnijNieparzysteStrony && n % 2 == 1) ? 1 : 0);
}

TRDualPages TKVD2FormulDefinition::GetDualPage(int index) const
{
    if (index < 0 || index >= DualPagesCount())
        throw std::out_of_range("Przekroczenie zakresu.");
    if (index < int(FDualPagesList.size()))
        return FDualPagesList[size_t(index)];
    // The filler entry is not stored in the list but made on request, and it is reached only when
    // the rounding added one.
    return {0, 0, int(FDualPagesList.size()) + 1, true};
}

TKVD2PageDefinition* TKVD2FormulDefinition::PageDefByID(int id) const
{
    return FFormulDesign ? FFormulDesign->PageDefByID(id) : nullptr;
}

int TKVD2FormulDefinition::PageDefCount() const
{
    return FFormulDesign ? FFormulDesign->PageDefCount() : 0;
}

TKVD2PageDefinition* TKVD2FormulDefinition::GetPageDef(int i) const
{
    return FFormulDesign ? FFormulDesign->GetPageDef(i) : nullptr;
}

int TKVD2FormulDefinition::ClonePageDefinition(int sourceID, int cloneID, bool seq)
{
    if (!FFormulDesign || sourceID == 0)
        return 0;
    int index = -1;
    // The clone goes directly behind its source: a source at index 2 puts it at 3. Repeated calls
    // therefore place the newest clone ahead of the earlier ones. Without seq, index stays at -1
    // and the clone is appended.
    if (seq)
        if (TKVD2PageDefinition* src = FFormulDesign->PageDefByID(sourceID); src && FFormulDesign->PageDefIndex(src) >= 0)
            index = FFormulDesign->PageDefIndex(src) + 1;
    return FFormulDesign->ClonePageDefinition(sourceID, cloneID, index);
}

// Handles both orders of calls: an existing design gets the handler now, and one loaded later
// picks it up from the stored copy in LoadFromNode.
void TKVD2FormulDefinition::SetOnGetTextForField(TGetTextAndParamForFieldEvent e)
{
    FOnGetTextForField = std::move(e);
    if (FFormulDesign)
        FFormulDesign->OnGetTextForField = FOnGetTextForField;
}

// ---------------------------------------------------------------- document

TKVD2FormulData::~TKVD2FormulData() = default;

// Makes an ID on first request if the document has none, and returns the same one from then on.
// The manager uses it as the lookup key, so it must not change once the document is listed.
QString TKVD2FormulData::DocID()
{
    if (FDocID.isEmpty())
        FDocID = NewUniqueID();
    return FDocID;
}

TKVD2FormulDesign* TKVD2FormulData::FormulDesign() const
{
    return FFormulDefinition ? FFormulDefinition->FormulDesign() : nullptr;
}

bool TKVD2FormulData::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (values.isEmpty())
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: FormulDefSymbol = FirstTextValue(values); return true;
    case 2: FormulDefVersion = FirstTextValue(values); return true;
    case 3: Alias = FirstTextValue(values); return true;
    case 4: MainDataID = FirstTextValue(values); return true;
    case 5: DecimalChar = FirstTextValue(values); return true;
    case 6: ThousandChar = FirstTextValue(values); return true;
    case 7: DateChar = FirstTextValue(values); return true;
    case 8: DateFormat = FirstTextValue(values); return true;
    default: return false;
    }
}

// The array order has to follow the case numbers of AddParamValues, shifted by one because indexes
// start at 1. Only the four separator and format values, 5 to 8, are reported as null when empty.
bool TKVD2FormulData::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    const QString* fields[] = {&FormulDefSymbol, &FormulDefVersion, &Alias, &MainDataID,
                               &DecimalChar, &ThousandChar, &DateChar, &DateFormat};
    if (index < 1 || index > 8)
        return false;
    symbol = ValueKeyName(index);
    values = {*fields[index - 1]};
    isNull = index >= 5 && fields[index - 1]->isEmpty();
    return true;
}

bool TKVD2FormulData::LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node)
{
    FDocID = NodeAttr(node, "ID");
    // Called for its effect: a document without an ID attribute gets a new one straight away.
    DocID();
    for (pugi::xml_node c : node.children()) {
        if (c.type() != pugi::node_element)
            continue;
        const QString name = NodeName(c);
        TKVD2Basic* obj = FieldDataRegister().CreateByKeyName(name);
        if (obj) {
            // Holds the object while it loads. If it turns out not to be field data, this
            // reference goes at the end of the block and the element is tried as a plain parameter
            // below.
            KRef<TKVD2Basic> hold(obj);
            obj->LoadFromNode(parser, c);
            if (auto* v = dynamic_cast<TKVD2CustomFieldData*>(obj)) {
                v->SetFormulData(this);
                FFieldDataList.Add(v);
                continue;
            }
        }
        if (!LoadParamsFromNode(c, DocumentsRegister()))
            AddErr(QStringLiteral("Nieznany element o nazwie %1.").arg(name));
    }
    return true;
}

// Copies the document's settings even when they are empty, unlike the handler a definition gives
// its design, which skips empty ones.
void TKVD2FormulData::GetDefaultParams(TRDefaultParams& p) const
{
    p = {};
    p.DecimalChar = DecimalChar;
    p.ThousandChar = ThousandChar;
    p.DateChar = DateChar;
    p.DateFormat = DateFormat;
}

void TKVD2FormulData::ClearModified()
{
    for (int i = 0; i < FFieldDataList.Count(); ++i)
        FFieldDataList.Items(i)->ClearModified();
}

QString TKVD2FormulData::MakeDocDataXML(const QString& id, const QString& defSymbol, const QString& defVersion,
                                        const QString& decimalChar, const QString& thousandChar,
                                        const QString& dateChar, const QString& dateFormat)
{
    // Puts the value in double quotes, doubles the quotes inside it and escapes the result last,
    // so the XML parser gives the quoted form back. The value a"b is thus read back as "a""b".
    const auto q = [](const QString& s) { return XmlEscape(QStringLiteral("\"%1\"").arg(QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")))); };
    // All values go in through one arg call, which replaces the markers in a single pass. With
    // chained calls, a value that contains %2 would itself be taken for a marker.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UNICODE\"?><root><DOCDATA ID=\"%1\"><FORMDEFSYMBOL>%2</FORMDEFSYMBOL>"
                          "<FORMDEFVERSION>%3</FORMDEFVERSION><DECIMALCHAR>%4</DECIMALCHAR><THOUSANDCHAR>%5</THOUSANDCHAR>"
                          "<DATECHAR>%6</DATECHAR><DATEFORMAT>%7</DATEFORMAT></DOCDATA></root>")
        .arg(XmlEscape(id), q(defSymbol), q(defVersion), q(decimalChar), q(thousandChar), q(dateChar), q(dateFormat));
}

// Passes an empty ID, so a document loaded from this text is given a new one in LoadFromNode.
QString TKVD2FormulData::EmptyDocDataXML() const
{
    TRDefaultParams p;
    GetDefaultParams(p);
    return MakeDocDataXML(QString(), FormulDefSymbol, FormulDefVersion, p.DecimalChar, p.ThousandChar, p.DateChar,
                          p.DateFormat);
}

// ---------------------------------------------------------------- definition list

int TKVD2FormulDefinitionList::Add(TKVD2FormulDefinition* d)
{
    // Symbol and version together identify a definition, without regard to case. If the key is
    // taken the result is -1: adding the same object again counts one more use, while a different
    // object is not stored.
    const QString key = d->Symbol + QLatin1Char('_') + d->Version;
    for (Entry& e : FList)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            if (e.def == d)
                ++e.uses;
            return -1;
        }
    // The entry holds one reference for as long as it exists. The uses counter is separate and
    // only decides when ReleaseRef removes the entry.
    AddRefBasic(d);
    // Insertion keeps the list sorted by key, so indexes follow the keys and not the load order.
    // Adding "B_1" between "A_1" and "C_1" returns 1 and moves the latter to 2.
    auto it = std::lower_bound(FList.begin(), FList.end(), key, [](const Entry& e, const QString& k) {
        return e.key.compare(k, Qt::CaseInsensitive) < 0;
    });
    it = FList.insert(it, {key, d, 1});
    return int(it - FList.begin());
}

// Counts one more use of a listed definition; one that is not in the list is ignored.
void TKVD2FormulDefinitionList::AddRef(TKVD2FormulDefinition* d)
{
    for (Entry& e : FList)
        if (e.def == d) {
            ++e.uses;
            return;
        }
}

void TKVD2FormulDefinitionList::ReleaseRef(TKVD2FormulDefinition* d)
{
    for (auto it = FList.begin(); it != FList.end(); ++it)
        if (it->def == d) {
            if (--it->uses > 0)
                return;
            // The entry is removed before the reference is released, because the release may
            // destroy the definition. The iterator is invalid after erase, so the loop must end
            // here.
            FList.erase(it);
            ReleaseBasic(d, true);
            return;
        }
}

// With a version, the whole key is compared without regard to case. Without one, the first entry
// with exactly this symbol is returned in key order, which is text order: "F_10" comes before
// "F_2".
TKVD2FormulDefinition* TKVD2FormulDefinitionList::GetFormulDefinition(const QString& symbol, const QString& version) const
{
    if (!version.isEmpty()) {
        const QString key = symbol + QLatin1Char('_') + version;
        for (const Entry& e : FList)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.def;
        return nullptr;
    }
    for (const Entry& e : FList)
        if (e.def->Symbol == symbol)
            return e.def;
    return nullptr;
}

TKVD2FormulDefinition* TKVD2FormulDefinitionList::Items(int i) const
{
    return i >= 0 && i < Count() ? FList[size_t(i)].def : nullptr;
}

// Calling DefinitionID here also numbers any entry the search passes that has no number yet.
TKVD2FormulDefinition* TKVD2FormulDefinitionList::ByID(int id) const
{
    for (const Entry& e : FList)
        if (e.def->DefinitionID() == id)
            return e.def;
    return nullptr;
}

void TKVD2FormulDefinitionList::Clear()
{
    std::vector<Entry> l;
    // The list is already empty while the definitions are released, so code run by their
    // destruction does not meet half-cleared entries. Each entry took one reference, so one
    // release is right whatever its use count.
    l.swap(FList);
    for (Entry& e : l)
        ReleaseBasic(e.def, true);
}

// ---------------------------------------------------------------- manager

TKVD2Formuls::TKVD2Formuls(TKVD2BasicComponent* owner) : TKVD2BasicManager(owner) {}

TKVD2Formuls::~TKVD2Formuls()
{
    Clear();
}

// Documents go before definitions because they point at them. The place map is emptied together
// with the list it indexes.
void TKVD2Formuls::Clear()
{
    FFormulDataPlace.clear();
    FFormulDataList.clear();
    FFormulDefinitionList.Clear();
}

// FFormulDataPlace gives the document's slot directly, so the list is not searched. This needs the
// map to be updated whenever documents change slots.
TKVD2FormulData* TKVD2Formuls::FormulDataByID(const QString& id) const
{
    const auto at = FFormulDataPlace.constFind(id);
    return at == FFormulDataPlace.cend() ? nullptr : FFormulDataList[*at].get();
}

TKVD2FormulData* TKVD2Formuls::FormulData(int i) const
{
    // A replaced document leaves an empty slot, so the sizes differ until the list is compacted
    // here. Loading A, B and A again leaves an empty slot, B and A; after this step B is at 0 and
    // A at 1. The map has to be rewritten because the slots moved.
    if (FFormulDataList.size() != size_t(FFormulDataPlace.size())) {
        std::erase_if(FFormulDataList, [](const KRef<TKVD2FormulData>& d) { return !d; });
        for (size_t k = 0; k < FFormulDataList.size(); ++k)
            FFormulDataPlace[FFormulDataList[k]->DocID()] = k;
    }
    return i >= 0 && i < FormulDataCount() ? FFormulDataList[size_t(i)].get() : nullptr;
}

void TKVD2Formuls::AddFormulData(const KRef<TKVD2FormulData>& d)
{
    const QString id = d->DocID();
    // A document with a known ID replaces the old one. Its slot is only emptied, since erasing it
    // would shift the later documents away from the places stored in the map.
    if (const auto at = FFormulDataPlace.constFind(id); at != FFormulDataPlace.cend())
        FFormulDataList[*at].reset();
    FFormulDataPlace.insert(id, FFormulDataList.size());
    FFormulDataList.push_back(d);
}

// Returns false when parsing throws, with the message added to the error list. Definitions and
// documents added before that point stay. A document usually needs its definition loaded earlier
// or placed ahead of it in the file; otherwise the callback is asked.
bool TKVD2Formuls::LoadFromStrings(const QString& text)
{
    try {
        TKVD2XMLParser parser;
        parser.CheckXML(text);
        const pugi::xml_node root = parser.DocumentElement();
        if (!root || NodeName(root).compare(QLatin1String("ROOT"), Qt::CaseInsensitive) != 0)
            throw std::runtime_error("Brak ROOT");
        std::vector<KRef<TKVD2FormulData>> loaded;
        for (pugi::xml_node c : root.children()) {
            if (c.type() != pugi::node_element)
                continue;
            const QString name = NodeName(c).toUpper();
            const TRegisteredClasses* rc = DocumentsRegister().ClassByKeyName(name);
            if (rc && rc->ClassName == QLatin1String("TKVD2FormulDefinition")) {
                const QString symbol = NodeAttr(c, "SYMBOL");
                if (symbol.isEmpty())
                    continue;
                const QString version = NodeAttr(c, "VERSION");
                TKVD2FormulDefinition* def = FFormulDefinitionList.GetFormulDefinition(symbol, version);
                // The version is compared again because a search with an empty version returns any
                // version of the symbol. A definition that is already known is not parsed a second
                // time.
                if (!def || def->Version != version) {
                    KRef<TKVD2FormulDefinition> n(new TKVD2FormulDefinition());
                    n->LoadFromNode(parser, c);
                    // The definition and its design keep separate error lists; both are copied so
                    // that the caller finds everything in the manager.
                    for (const QString& e : n->ErrorsList())
                        AddErr(e);
                    if (n->FormulDesign())
                        for (const QString& e : n->FormulDesign()->ErrorsList())
                            AddErr(e);
                    n->SetOnGetTextForField([this](TKVD2FormulDesign*, const QString& s, int sub, const QString& id,
                                                   bool& exist, QString& t, TRParamForFieldData& p) {
                        GetTextForField(s, sub, id, exist, t, p);
                    });
                    // The key comparison ignores case while the version test above does not, so a
                    // definition differing only in case arrives here and is refused. It is then
                    // dropped along with n.
                    if (FFormulDefinitionList.Add(n.get()) < 0)
                        continue;
                    n->DefinitionID();  // numbers follow the load order
                    def = n.get();
                }
                FFormulDefinitionList.AddRef(def);
            } else if (rc && rc->ClassName == QLatin1String("TKVD2FormulData")) {
                KRef<TKVD2FormulData> d(new TKVD2FormulData());
                d->LoadFromNode(parser, c);
                AddFormulData(d);
                loaded.push_back(d);
                TKVD2FormulDefinition* def = FFormulDefinitionList.GetFormulDefinition(d->FormulDefSymbol, d->FormulDefVersion);
                if (!def && OnGetFormulDefinition) {
                    // The last resort for a form that is not in the list. The handler may leave
                    // def null, and the document then stays unbound.
                    OnGetFormulDefinition(d->FormulDefSymbol, d->FormulDefVersion, def);
                    if (def) {
                        FFormulDefinitionList.Add(def);
                        def->SetOnGetTextForField([this](TKVD2FormulDesign*, const QString& s, int sub, const QString& i,
                                                         bool& exist, QString& t, TRParamForFieldData& p) {
                            GetTextForField(s, sub, i, exist, t, p);
                        });
                    }
                } else if (def) {
                    FFormulDefinitionList.AddRef(def);
                }
                // A missing definition does not stop the load. The error goes to the document,
                // which remains listed without a definition and is passed over by BindFieldValues.
                if (!def)
                    d->AddErr(QStringLiteral("Nie znaleziono definicji formularza %1 ver.%2")
                                  .arg(d->FormulDefSymbol, d->FormulDefVersion));
                d->SetFormulDefinition(def);
            } else {
                AddErr(QStringLiteral("Nie zidentyfikowana wartość o NodeName=%1 w zbiorze XML").arg(name));
            }
        }
        // documents loaded before are bound already, to definitions that do not change
        for (const KRef<TKVD2FormulData>& d : loaded)
            BindFieldValues(d.get());
        return true;
    } catch (const std::exception& e) {
        AddErr(QStringLiteral("XML Parser: Błąd w pliku XML: \r\n\r\n%1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

// Goes through the fields of the design, not the values of the document. A value already present
// is tied to its field, and a missing one is created where CreateDataField supplies it. Values
// whose symbol the design does not know are left untouched.
void TKVD2Formuls::BindFieldValues(TKVD2FormulData* d)
{
    TKVD2FormulDesign* design = d->FormulDesign();
    if (!design || !design->FieldsDefinitions())
        return;
    TKVD2DataFieldsDefinitions* defs = design->FieldsDefinitions();
    for (int i = 0; i < defs->Count(); ++i) {
        TKVD2FieldDefinition* f = defs->Fields(i);
        if (TKVD2CustomFieldData* v = d->FieldDataList().ItemBySymbol(f->Symbol)) {
            v->SetFieldDef(f);
            continue;
        }
        if (TKVD2CustomFieldData* v = f->CreateDataField(d))
            d->FieldDataList().Add(v);
    }
}

// The end of the text lookup started by GetVisibleTextAndParamForElement. The outputs are reset
// first, so an unknown document or symbol gives empty text with exist false and not leftovers from
// an earlier call.
void TKVD2Formuls::GetTextForField(const QString& symbol, int subFieldID, const QString& formulDataID, bool& exist,
                                   QString& text, TRParamForFieldData& param)
{
    exist = false;
    text.clear();
    param = {};
    TKVD2FormulData* d = FormulDataByID(formulDataID);
    TKVD2CustomFieldData* v = d ? d->FieldDataList().ItemBySymbol(symbol) : nullptr;
    if (!v)
        return;
    text = v->GetValueVisible(subFieldID);
    param = v->ParamForFieldData;
    exist = true;
}

// ---------------------------------------------------------------- page painter

TKVD2PagePainter::TKVD2PagePainter(TKVD2FormulDesign* design, TKVD2PageDefinition* page)
    : FDesigner(design), FPageDefinition(page)
{
    // Lets the painter learn when the design is destroyed, so that Notification can clear the
    // pointer.
    if (FDesigner)
        FDesigner->FreeNotification(this);
}

TKVD2PagePainter::~TKVD2PagePainter()
{
    FCorrectPositionElementsList.Clear();
    FMetaGraphic.reset();
    if (FDesigner) {
        FDesigner->RemoveFreeNotification(this);
        // Tells the design to take the painter off its list; otherwise its Clear would delete the
        // painter a second time.
        FDesigner->Notification(this, opRemove);
    }
}

// Once the design is gone the pointer becomes null, which the destructor and UpdateFieldsCorrect
// test before using it.
void TKVD2PagePainter::Notification(TKVD2BasicComponent* c, int operation)
{
    TKVD2BasicComponent::Notification(c, operation);
    if (operation == opRemove && c == FDesigner)
        FDesigner = nullptr;
}

// This setter and the three below act only on a real change, because Update discards the recording
// and CreateMetaFile then has to draw the whole page again.
void TKVD2PagePainter::SetDXY(const QPoint& p)
{
    if (p != DXY) {
        DXY = p;
        Update();
    }
}

void TKVD2PagePainter::SetRotateAngle(int a)
{
    if (a != RotateAngle) {
        RotateAngle = a;
        Update();
    }
}

void TKVD2PagePainter::SetRotatePoint(const QPoint& p)
{
    if (p != RotatePoint) {
        RotatePoint = p;
        Update();
    }
}

void TKVD2PagePainter::SetScale(const TScaleXY& s)
{
    if (s.scaleX != Scale.scaleX || s.scaleY != Scale.scaleY) {
        Scale = s;
        Update();
    }
}

void TKVD2PagePainter::SetFieldsCorrectID(const QString& id)
{
    if (id == FFieldsCorrectID)
        return;
    FFieldsCorrectID = id;
    Update();
    FCorrectPositionElementsList.Clear();
    // The corrections are rebuilt at once, so they are ready even before the next CreateMetaFile.
    UpdateFieldsCorrect();
}

// Does not draw anything. It drops the recording and the corrections, and Paint shows nothing
// until CreateMetaFile has run again.
void TKVD2PagePainter::Update()
{
    FMetaGraphic.reset();
    FCorrectPositionElementsList.Clear();
}

// Turns the chosen correction set into one entry per graphic element. It does nothing while the
// list still has entries, so callers may use it freely before drawing; Update empties the list to
// force a rebuild.
void TKVD2PagePainter::UpdateFieldsCorrect()
{
    if (FCorrectPositionElementsList.Count() != 0 || FFieldsCorrectID.isEmpty() || !FDesigner)
        return;
    TKVD2CustomFieldsCorrect* set = FDesigner->FieldsCorrectByID(FFieldsCorrectID);
    TKVD2DataFieldsDefinitions* defs = FDesigner->FieldsDefinitions();
    if (!set || !defs)
        return;
    for (int i = 0; i < defs->Count(); ++i) {
        TKVD2FieldDefinition* f = defs->Fields(i);
        TKVD2CustomFieldCorrect* c = set->FieldCorrectByFieldSymbol(f->Symbol);
        if (!c)
            continue;
        const TRect n = c->RectNew;
        TRect U = n;
        bool first = true;
        // Collects the rectangle around all elements of the field, so that they are moved and
        // scaled as one group. The first element found sets it and the others widen it. IDs
        // without an element are skipped.
        for (int j = 0; j < f->GraphicElementCount(); ++j) {
            TKVD2BasicGraph* e = FDesigner->GetElementByID(f->GetGraphicElementID(j));
            if (!e)
                continue;
            const TRect r = e->GetRect(nullptr, false);
            if (first) {
                U = r;
                first = false;
            } else {
                U = UnionRect(U, r);
            }
        }
        // The old size counts both edges: a field from 100 to 199 is 100 wide, and a new rectangle
        // from 50 to 250 gives a scale of 200 / 100 = 2. The calculation uses double, so large
        // coordinates cannot overflow an int. A size of 0 gives a scale of 1, avoiding a division
        // by zero.
        const double w = double(U.Right) - U.Left + 1, h = double(U.Bottom) - U.Top + 1;
        const double sw = w == 0 ? 1.0 : (double(n.Right) - n.Left) / w;
        const double sh = h == 0 ? 1.0 : (double(n.Bottom) - n.Top) / h;
        for (int j = 0; j < f->GraphicElementCount(); ++j) {
            TKVD2BasicGraph* e = FDesigner->GetElementByID(f->GetGraphicElementID(j));
            if (!e)
                continue;
            KRef<TCorrectPositionElement> cp(new TCorrectPositionElement());
            cp->SetID(e->ID());
            cp->ScaleWidth = sw;
            cp->ScaleHeight = sh;
            // Every element of the field gets the corner of the common rectangle and not its own,
            // which keeps the distances between them in proportion.
            cp->OrgPosition = QPoint(U.Left, U.Top);
            cp->NewPosition = QPoint(n.Left, n.Top);
            FCorrectPositionElementsList.Add(cp.get());
        }
    }
}

namespace {
// What one drawing run has used up, in total and per document, with the first refusal that
// concerned either limit.
struct TRunBudget {
    qint64 recorded = 0;
    QHash<QString, qint64> documents;
    QString refusal;
};
// A null pointer means that no run is open, in which case pages are limited one by one.
TRunBudget*& CurrentRun()
{
    static TRunBudget* run = nullptr;
    return run;
}
}  // namespace

// The outermost object opens the run and closes it when destroyed. Objects created inside it share
// its totals and must therefore end before it does.
TKVD2DrawingRun::TKVD2DrawingRun()
{
    if (!CurrentRun()) {
        CurrentRun() = new TRunBudget();
        FOwner = true;
    }
}

TKVD2DrawingRun::~TKVD2DrawingRun()
{
    if (FOwner) {
        delete CurrentRun();
        CurrentRun() = nullptr;
    }
}

// Empty once the run has closed, so the reason has to be read while the outermost object still
// exists.
QString TKVD2DrawingRun::Refusal() const
{
    return CurrentRun() ? CurrentRun()->refusal : QString();
}

// How much the next page may record, with the message to use if that is not enough. Outside a run
// the page limit applies and refusal stays empty, which CreateMetaFile takes as a sign not to set
// a run limit.
qint64 TKVD2DrawingRun::Allowance(const QString& formulDataID, QString& refusal)
{
    refusal.clear();
    const TRunBudget* run = CurrentRun();
    if (!run)
        return kKvd2MaxPageRecorded;
    const qint64 document = kKvd2MaxDocumentRecorded - run->documents.value(formulDataID);
    const qint64 all = kKvd2MaxRunRecorded - run->recorded;
    // The message names whichever limit is tighter. With 300 left for the document and 200 for the
    // run, the result is 200 with the run's message; when both are equal the document's is used.
    refusal = all < document ? Kvd2RunRecordedError() : Kvd2DocumentRecordedError();
    return std::min(document, all);
}

void TKVD2DrawingRun::Spent(const QString& formulDataID, qint64 recorded, const QString& refusal)
{
    TRunBudget* run = CurrentRun();
    if (!run)
        return;
    run->recorded += recorded;
    run->documents[formulDataID] += recorded;
    // Only the first refusal is kept, and only if it came from the run or document limit. Other
    // refusals remain with the painter that met them.
    if (run->refusal.isEmpty() && (refusal == Kvd2RunRecordedError() || refusal == Kvd2DocumentRecordedError()))
        run->refusal = refusal;
}

// The caller owns the result.
TKVD2Scaler* TKVD2PagePainter::CreateScaler(TKVD2CustomCanvas* canvas) const
{
    return new TKVD2Scaler(Scale.scaleX, Scale.scaleY, canvas);
}

void TKVD2PagePainter::CreateMetaFile(TKVD2CustomCanvas* canvas, const QString& layersSymbols,
                                      const QString& formulDataID)
{
    // An existing recording is reused and only rewound. It stays valid until Update drops it, so
    // whatever changes the page's drawing must lead to that call.
    if (FMetaGraphic) {
        FMetaGraphic->SetCanvas(canvas);
        FMetaGraphic->SetPosition(0);
    } else {
        FMetaGraphic = std::make_unique<TKVD2MetaGraphic>();
        FMetaGraphic->SetCanvas(canvas);
        std::unique_ptr<TKVD2Scaler> scaler(CreateScaler(canvas));
        UpdateFieldsCorrect();
        TPaintParams pp;
        pp.MetaGraphic = FMetaGraphic.get();
        // A null list tells the drawing code that no field is moved.
        pp.CorrectPositionsList = FCorrectPositionElementsList.Count() ? &FCorrectPositionElementsList : nullptr;
        pp.Scaler = scaler.get();
        pp.FormulDataID = formulDataID;
        pp.PanelID = ID();
        // Results of the previous recording are cleared, so the values read afterwards belong to
        // this one even when there is no page to draw.
        FRefused = false;
        FRefusal.clear();
        FDrawnElements = 0;
        FRecorded = 0;
        if (FPageDefinition) {
            canvas->TransformStore();
            // the page's drawing is one use: its figures, repeats and draws share one budget,
            // within what its print run has left
            const TFigureUseGuard whole(FPageDefinition.get(), 0);
            QString runRefusal;
            const qint64 allowance = TKVD2DrawingRun::Allowance(formulDataID, runRefusal);
            if (!runRefusal.isEmpty())
                TFigureUseGuard::LimitRecording(allowance, runRefusal);
            FPageDefinition->Paint(&pp);
            // The totals are read while the guard above is still in scope. They are charged to the
            // run even if the page was refused.
            FRefused = TFigureUseGuard::OverBudget();
            FRefusal = TFigureUseGuard::Refusal();
            FDrawnElements = TFigureUseGuard::Visits();
            FRecorded = TFigureUseGuard::Recorded();
            TKVD2DrawingRun::Spent(formulDataID, FRecorded, FRefusal);
            canvas->TransformRestore();
        }
        // A refused page is replaced by an empty recording, so Paint shows nothing instead of half
        // a page. Since a recording then exists, the page is not drawn again until Update.
        if (FRefused) {
            FMetaGraphic = std::make_unique<TKVD2MetaGraphic>();
            FMetaGraphic->SetCanvas(canvas);
        }
    }
    // Layers are chosen on each call, also for a reused recording. Empty parts are skipped, so
    // "a,,b" activates a and b.
    FMetaGraphic->ClearLayers();
    for (const QString& s : layersSymbols.split(QLatin1Char(','), Qt::SkipEmptyParts))
        FMetaGraphic->AddActiveLayer(s.trimmed());
    // The recording may outlive the canvas, so it must not keep the pointer; Paint supplies its
    // own.
    FMetaGraphic->SetCanvas(nullptr);
}

// Replays the recording and draws nothing if CreateMetaFile has not made one. The canvas transform
// is stored and restored around it so the caller's settings survive.
void TKVD2PagePainter::Paint(TKVD2CustomCanvas* canvas, const QString&, const QRegion* rgPaint)
{
    if (!FMetaGraphic || !canvas)
        return;
    canvas->TransformStore();
    canvas->SetBkMode(1);
    canvas->SetTransform(Scale, RotateAngle, DXY);
    FMetaGraphic->SetCanvas(canvas);
    // Each replay must start at the beginning, because an earlier one may have left the position
    // elsewhere.
    FMetaGraphic->SetPosition(0);
    FMetaGraphic->Play(rgPaint);
    FMetaGraphic->SetCanvas(nullptr);
    canvas->TransformRestore();
}

// The page outline in logical units, as the upright rectangle around it after rotation. A full
// turn is 3600, so 900 is a quarter turn, and an angle of 7200 skips the rotation.
TRect TKVD2PagePainter::GetRectLog(bool transform)
{
    if (!FPageDefinition)
        return {};
    TPaintParams pp;
    TPoints p = FPageDefinition->GetPoints(&pp, true, false);
    if (transform && RotateAngle % 3600 != 0)
        RotatePoints(p, RotatePoint, RotateAngle);
    return PointsBoundsRect(p);
}

QRect TKVD2PagePainter::GetRect(TKVD2CustomCanvas* canvas, const TScaleXY& scale)
{
    const TRect r = GetRectLog(true);
    const TKVD2Scaler s(scale.scaleX, scale.scaleY, canvas);
    const TRect d = s.LogToPix(r);
    // QRect built from two corners includes both of them: edges at 10 and 12 give a width of 3.
    return QRect(QPoint(d.Left, d.Top), QPoint(d.Right, d.Bottom));
}

// The screen area covered by the given elements, in pixels. The steps run as correction, rotation,
// scaling to pixels and offset; since DXY is added after scaling, it is not scaled itself. Objects
// that are not graphic elements are skipped.
QRegion TKVD2PagePainter::CreateRegionByElements(TKVD2CustomCanvas* canvas, const QString&,
                                                 const std::vector<TKVD2BasicGraph*>& elements)
{
    QRegion result;
    if (elements.empty())
        return result;
    std::unique_ptr<TKVD2Scaler> scaler(CreateScaler(canvas));
    UpdateFieldsCorrect();
    TPaintParams pp;
    pp.MetaGraphic = FMetaGraphic.get();
    pp.Scaler = scaler.get();
    for (TKVD2BasicGraph* e : elements) {
        if (!dynamic_cast<TKVD2GraphicElement*>(e))
            continue;
        TPoints p = e->GetPoints(&pp, true, true);
        if (TCorrectPositionElement* c = FCorrectPositionElementsList.ItemByID(e->ID())) {
            // The points are moved so that the field's old corner becomes the origin before they
            // are scaled. Scaling them in place would also shift the field away from its new
            // corner.
            OffsetPoints(p, -c->OrgPosition);
            p = TKVD2Scaler(c->ScaleWidth, c->ScaleHeight, nullptr).MulDivPoints(p);
            OffsetPoints(p, c->NewPosition);
        }
        if (RotateAngle != 0)
            RotatePoints(p, RotatePoint, RotateAngle);
        p = scaler->LogToPix(p);
        OffsetPoints(p, DXY);
        QPolygon poly;
        for (const QPoint& q : p)
            poly << q;
        // Overlapping elements merge into one area, because each polygon becomes a region of its
        // own first. Odd-even filling applies only within a single element's outline.
        result = result.united(QRegion(poly, Qt::OddEvenFill));
    }
    return result;
}

// ---------------------------------------------------------------- components

TKVD2VCLFormuls::TKVD2VCLFormuls()
{
    FNotificationHandler = new TKVD2BasicComponent();
    // Clears the pointer when the manager is destroyed by someone else, so the destructor does not
    // delete it again.
    FNotificationHandler->OnNotification = [this](TKVD2BasicComponent*, TKVD2BasicComponent* c, int op) {
        if (op == opRemove && c == FFormuls)
            FFormuls = nullptr;
    };
    SetFormuls(new TKVD2Formuls());
}

TKVD2VCLFormuls::~TKVD2VCLFormuls()
{
    // The manager is detached from the handler before the handler goes away; otherwise deleting
    // the manager would notify a component that no longer exists.
    TKVD2Formuls* f = FFormuls;
    if (f)
        f->RemoveFreeNotification(FNotificationHandler);
    delete FNotificationHandler;
    FNotificationHandler = nullptr;
    delete f;
}

// Attaches the new manager, or none for null. The previous one is only detached, not deleted,
// while the current one is deleted with this component.
void TKVD2VCLFormuls::SetFormuls(TKVD2Formuls* f)
{
    if (FFormuls)
        FFormuls->RemoveFreeNotification(FNotificationHandler);
    FFormuls = f;
    if (FFormuls) {
        FFormuls->FreeNotification(FNotificationHandler);
        // The component's own handler is looked up when the request comes, so it may be assigned
        // after the manager. Without one, out is left as it was.
        FFormuls->OnGetFormulDefinition = [this](const QString& s, const QString& v, TKVD2FormulDefinition*& out) {
            if (OnGetFormulDefinition)
                OnGetFormulDefinition(this, s, v, out);
        };
    }
}

// Besides this component's copy, the text becomes the process-wide footer, so the last component
// to set it decides what the global functions return.
void TKVD2VCLFormuls::SetFooterText(const QString& t)
{
    IsFooterText = true;
    FFooterText = t;
    SetGlobalFooterText(t);
}

void TKVD2VCLFormuls::Clear()
{
    if (FFormuls)
        FFormuls->Clear();
}

bool TKVD2VCLFormuls::LoadFromStrings(const QString& text)
{
    if (!FFormuls)
        return false;
    BeginWaitCursor();
    // The manager turns parsing exceptions into a false result, so the wait cursor is normally
    // ended by the next line.
    const bool r = FFormuls->LoadFromStrings(text);
    EndWaitCursor();
    return r;
}

// These forwarding methods answer with null or 0 when no manager is attached, so callers need not
// test for that case first.
TKVD2FormulData* TKVD2VCLFormuls::FormulDataByID(const QString& id) const { return FFormuls ? FFormuls->FormulDataByID(id) : nullptr; }
int TKVD2VCLFormuls::FormulDataCount() const { return FFormuls ? FFormuls->FormulDataCount() : 0; }
TKVD2FormulData* TKVD2VCLFormuls::FormulData(int i) const { return FFormuls ? FFormuls->FormulData(i) : nullptr; }
TKVD2FormulDefinition* TKVD2VCLFormuls::FormulDefByID(int id) const { return FFormuls ? FFormuls->FormulDefinitionByID(id) : nullptr; }
int TKVD2VCLFormuls::FormulDefCount() const { return FFormuls ? FFormuls->FormulDefinitionCount() : 0; }
TKVD2FormulDefinition* TKVD2VCLFormuls::FormulDefinition(int i) const { return FFormuls ? FFormuls->FormulDefinition(i) : nullptr; }
TKVD2FormulDefinition* TKVD2VCLFormuls::FormulDefinitionBySymbol(const QString& s, const QString& v) const
{
    return FFormuls ? FFormuls->FormulDefinitionBySymbol(s, v) : nullptr;
}

TKVD2VCLPagePainter::TKVD2VCLPagePainter()
{
    FNotificationHandler = new TKVD2BasicComponent();
    // A design deletes its painters in Clear. This handler then resets the pointer, so the
    // component does not use or delete a painter that is gone.
    FNotificationHandler->OnNotification = [this](TKVD2BasicComponent*, TKVD2BasicComponent* c, int op) {
        if (op == opRemove && c == FPagePainter)
            FPagePainter = nullptr;
    };
}

// Deletes the attached painter, whose destructor in turn removes it from its design's list. The
// link to the handler is cut first, as the handler is deleted before the painter.
TKVD2VCLPagePainter::~TKVD2VCLPagePainter()
{
    TKVD2PagePainter* p = FPagePainter;
    if (p)
        p->RemoveFreeNotification(FNotificationHandler);
    delete FNotificationHandler;
    delete p;
}

// Like SetFormuls, this detaches the previous painter without deleting it; that painter remains on
// the list of the design that made it.
void TKVD2VCLPagePainter::SetPagePainter(TKVD2PagePainter* p)
{
    if (FPagePainter)
        FPagePainter->RemoveFreeNotification(FNotificationHandler);
    FPagePainter = p;
    if (FPagePainter)
        FPagePainter->FreeNotification(FNotificationHandler);
}

}  // namespace formqel
