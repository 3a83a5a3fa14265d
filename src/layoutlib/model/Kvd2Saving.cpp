// Writing layouts back as XML: the design (pages, the figures they use, attributes and elements),
// the definition around it and the manager's list of definitions.
#include "layoutlib/model/Kvd2Documents.h"

#include <set>
#include <sstream>

namespace formqel {

namespace {

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

// An item of a comma text that reads back as the same single string.
QString CommaItem(const QString& s)
{
    bool plain = !s.isEmpty();
    for (QChar c : s)
        if (c.unicode() <= 32 || c == QLatin1Char(',') || c == QLatin1Char('"')) {
            plain = false;
            break;
        }
    if (plain)
        return s;
    return QLatin1Char('"') + QString(s).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The element text of one parameter; empty when there is nothing to write.
QString ValuesText(TKVD2Basic* obj, const QString& symbol, TVariants values)
{
    const auto isText = [](const QVariant& v) { return v.typeId() == QMetaType::QString; };
    if (!values.isEmpty() && isText(values.first()) && values.first().toString().isEmpty())
        values.removeFirst();
    if (values.isEmpty())
        return {};
    // Such a key is read whole with one quote taken off each end: quoting keeps blanks and quotes.
    if (obj->IsRawTextKey(symbol))
        return QLatin1Char('"') + VariantText(values.first()) + QLatin1Char('"');
    QStringList items;
    for (const QVariant& v : values)
        items << (isText(v) ? CommaItem(v.toString()) : VariantText(v));
    return items.join(QLatin1Char(','));
}

void AppendValues(pugi::xml_node node, TKVD2Basic* obj)
{
    for (int i = 1;; ++i) {
        QString symbol;
        TVariants values;
        bool isNull = false;
        if (!obj->GetParamValues(i, symbol, values, isNull))
            break;
        if (isNull)
            continue;
        if (symbol.isEmpty())
            break;
        const QString text = ValuesText(obj, symbol, values);
        if (!text.isEmpty())
            node.append_child(Utf8(symbol.toUpper()).c_str()).text().set(Utf8(text).c_str());
    }
}

QString GraphKey(const TKVD2Basic* obj)
{
    return GraphicsRegister().KeyNameByClass(QString::fromLatin1(obj->ClassName()));
}

void AppendLines(QStringList& strings, const pugi::xml_node& node)
{
    std::ostringstream os;
    node.print(os, " ", pugi::format_indent);
    QStringList lines = QString::fromStdString(os.str()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    strings << lines;
}

// Parses text we wrote ourselves and copies its root element under parent.
void AppendParsed(pugi::xml_node parent, const QStringList& lines)
{
    pugi::xml_document doc;
    const std::string text = Utf8(lines.join(QLatin1Char('\n')));
    if (doc.load_buffer(text.data(), text.size(), pugi::parse_default) && doc.document_element())
        parent.append_copy(doc.document_element());
}

class TDesignWriter {
public:
    TDesignWriter(TKVD2FormulDesign* design, pugi::xml_node root) : FDesign(design), FRoot(root) {}

    // Used figures first, so that a reader finds them before their users. A chain of uses
    // is as long as the layout makes it: it is followed on a stack of our own.
    void WriteFigure(TKVD2FigureDefinition* top)
    {
        struct TStep {
            TKVD2FigureDefinition* Figure;
            std::vector<int> Used;
            size_t Next = 0;
        };
        if (!Enter(top))
            return;
        std::vector<TStep> stack;
        stack.push_back({top, UsedFigureIDs(top)});
        while (!stack.empty()) {
            TStep& step = stack.back();
            if (step.Next < step.Used.size()) {
                TKVD2FigureDefinition* used = FDesign->GetFigureDefinitionByID(step.Used[step.Next++]);
                if (used && used != step.Figure && Enter(used))
                    stack.push_back({used, UsedFigureIDs(used)});
                continue;
            }
            WriteFigureNode(step.Figure);
            stack.pop_back();
        }
    }

private:
    bool Enter(TKVD2FigureDefinition* f) { return !f->Has(bgs_noSave) && FFigures.insert(f).second; }

    static std::vector<int> UsedFigureIDs(TKVD2FigureDefinition* f)
    {
        std::vector<int> ids;
        for (int i = 0; i < f->ElementCount(); ++i)
            if (auto* e = dynamic_cast<TKVD2GraphicElement*>(f->GetElement(i))) {
                const auto used = e->GetIDUsedFigures();
                ids.insert(ids.end(), used.begin(), used.end());
            }
        return ids;
    }

    void WriteFigureNode(TKVD2FigureDefinition* f)
    {
        pugi::xml_node node = FRoot.append_child(Utf8(GraphKey(f)).c_str());
        if (f->ID() != 0)
            node.append_attribute("ID") = f->ID();
        // A page's size, margins and turn are part of the layout: written like any element's values.
        AppendValues(node, f);
        for (int i = 0; i < f->ElementCount(); ++i) {
            TKVD2BasicGraph* e = f->GetElement(i);
            if (auto* g = dynamic_cast<TKVD2GraphicElement*>(e))
                for (int a = 0; a < g->AttributeCount(); ++a)
                    WriteAttribute(node, g->GetAttribute(a));
            WriteElement(node, e);
        }
    }

    TKVD2BasicGraph*& Current(TKVD2BasicGraph* a)
    {
        for (TKVD2BasicGraph*& c : FCurrent)
            if (qstrcmp(c->ClassName(), a->ClassName()) == 0)
                return c;
        FCurrent.push_back(nullptr);
        return FCurrent.back();
    }

    void WriteAttribute(pugi::xml_node parent, TKVD2BasicGraph* a)
    {
        if (!a || a->Has(bgs_noSave))
            return;
        TKVD2BasicGraph*& current = Current(a);
        if (current == a)
            return;
        const int id = a->ID();
        current = a;
        pugi::xml_node node = parent.append_child(Utf8(GraphKey(a)).c_str());
        if (id != 0) {
            node.append_attribute("ID") = id;
            if (!FAttributeIDs.insert(id).second)
                return;  // the reader finds it by its ID
        }
        AppendValues(node, a);
    }

    void WriteElement(pugi::xml_node parent, TKVD2BasicGraph* e)
    {
        if (!e || e->Has(bgs_noSave))
            return;
        // Remembered by object, not by ID: two different elements that share an ID both keep
        // their values (a reader makes a new element of an empty one).
        const bool again = !FElements.insert(e).second;
        if (again && e->ID() == 0)
            return;
        pugi::xml_node node = parent.append_child(Utf8(GraphKey(e)).c_str());
        if (e->ID() != 0)
            node.append_attribute("ID") = e->ID();
        if (!again)
            AppendValues(node, e);
    }

    TKVD2FormulDesign* FDesign;
    pugi::xml_node FRoot;
    std::set<TKVD2FigureDefinition*> FFigures;
    std::set<TKVD2BasicGraph*> FElements;
    std::set<int> FAttributeIDs;
    std::vector<TKVD2BasicGraph*> FCurrent;  // one per attribute class, as a reader keeps them
};

}  // namespace

void TKVD2FormulDesign::SaveToStrings(QStringList& strings, bool, bool)
{
    BeginWaitCursor();
    pugi::xml_document doc;
    pugi::xml_node root =
        doc.append_child(Utf8(DocumentsRegister().KeyNameByClass(QString::fromLatin1(ClassName()))).c_str());
    TDesignWriter writer(this, root);
    for (int i = 0; i < PageDefCount(); ++i)
        writer.WriteFigure(GetPageDef(i));
    // The field list and the design's own correction sets belong to the layout as much as its
    // pages: without them a saved layout binds no document on reload.
    if (FFieldsDefinitions) {
        QStringList fields;
        FFieldsDefinitions->SaveToStrings(fields, true, true);
        AppendParsed(root, fields);
    }
    for (int i = 0; i < FFieldsCorrectList.Count(); ++i)
        if (auto* set = dynamic_cast<TKVD2FieldsCorrect*>(FFieldsCorrectList.GetItem(i)))
            AppendParsed(root, {set->SaveToText()});
    AppendLines(strings, root);
    EndWaitCursor();
}

void TKVD2FormulDefinition::SaveToStrings(QStringList& strings, bool, bool)
{
    pugi::xml_document doc;
    pugi::xml_node node =
        doc.append_child(Utf8(DocumentsRegister().KeyNameByClass(QString::fromLatin1(ClassName()))).c_str());
    if (!Symbol.isEmpty())
        node.append_attribute("SYMBOL") = Utf8(Symbol).c_str();
    // Captions, page lists, version and formats: without them a saved layout prints other pages
    // and two versions of one form would read back as one.
    AppendValues(node, this);
    if (FFormulDesign) {
        QStringList design;
        FFormulDesign->SaveToStrings(design, true, true);
        AppendParsed(node, design);
    }
    AppendLines(strings, node);
}

void TKVD2DataFieldsDefinitions::SaveToStrings(QStringList& strings, bool, bool)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(Utf8(GraphKey(this)).c_str());
    for (int i = 0; i < Count(); ++i) {
        TKVD2FieldDefinition* f = Fields(i);
        pugi::xml_node node = root.append_child(Utf8(GraphKey(f)).c_str());
        if (f->ID() != 0)
            node.append_attribute("ID") = f->ID();
        AppendValues(node, f);
    }
    AppendLines(strings, root);
}

void TKVD2Formuls::SaveToStrings(QStringList& strings, bool formulsDefinitions, bool formulData)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    if (formulsDefinitions)
        for (int i = 0; i < FormulDefinitionCount(); ++i) {
            QStringList def;
            FormulDefinition(i)->SaveToStrings(def, true, true);
            AppendParsed(root, def);
        }
    if (formulData)
        for (int i = 0; i < FormulDataCount(); ++i) {
            QStringList data;
            FormulData(i)->SaveToStrings(data, true, true);
            if (!data.isEmpty())
                AppendParsed(root, data);
        }
    AppendLines(strings, root);
}

}  // namespace formqel
