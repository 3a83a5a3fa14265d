// The one table of every key of the layout format, registered in its order into the
// three registries when first used.
#include "layoutlib/model/Kvd2Documents.h"

namespace formqel {

namespace {
// Picks the registry a row goes into: G for graphics, F for field data, D for documents. It does
// not pick the factory, so a row's letter and its factory template have to be kept in step by
// hand: G rows use MakeGraph, F rows MakeData and D rows MakePlain.
enum Reg { G, F, D };

// One value a class understands. The code has a meaning only within its class: 1 is Symbol in a
// field definition but COLOR in a pen. Codes may have gaps and need not be in order.
struct ValueRow {
    int code;
    const char* names;  // "LONG|SHORT"
    int type;
};

// One class of the format. The saving code finds an element's key by passing the object's
// ClassName() to KeyNameByClass, so className has to be spelled exactly as the class reports
// itself. The text pointers refer to string literals and are never freed.
struct ClassRow {
    Reg reg;
    const char* className;
    TKVD2BasicFactory factory;
    const char* keys;
    std::vector<ValueRow> values;
};

// Each instantiation is a plain function without arguments, so its address can be stored in the
// table whatever class it makes. The object is handed out as a bare pointer, which nothing here
// frees.
template <class T>
TKVD2Basic* MakeGraph()
{
    return new T(nullptr);
}

// As MakeGraph, for classes whose constructor takes two pointers; both start as null.
template <class T>
TKVD2Basic* MakeData()
{
    return new T(nullptr, nullptr);
}

template <class T>
TKVD2Basic* MakePlain()
{
    return new T();
}

// W has the same value as S, so the registries cannot tell the two apart. The letter only marks,
// for readers of the table, fixed words such as Solid or Left. D is already an enumerator of Reg,
// which is why double and date have longer names.
constexpr int I = vtInteger, S = vtString, B = vtBoolean, Dbl = vtDouble, C = vtCurrency, Dt = vtDate, W = vtString;

const std::vector<ClassRow>& Table()
{
    // Shared by the field definition classes. Codes 1 to 6 are taken here and the classes' own
    // codes start at 10; nothing in field() checks for a clash, so a new code has to stay clear of
    // both.
    static const std::vector<ValueRow> fieldCommon = {
        {1, "Symbol|S", S}, {2, "SymbolVisible|SV", S}, {3, "TextVisible|TV", S},
        {4, "GraphicID|GID", I}, {5, "Caption|CP", S}, {6, "NoEdit|NE", B}};
    // Works on a copy, since the common rows are used again for the next class. The common rows
    // come first: StringField ends up with nine values, codes 1 to 6 followed by 14, 15 and 16.
    const auto field = [&](std::vector<ValueRow> own) {
        std::vector<ValueRow> v = fieldCommon;
        v.insert(v.end(), own.begin(), own.end());
        return v;
    };
    static const std::vector<ValueRow> dataCommon = {{1, "VALUE|V", S}, {2, "VALUEVISIBLE|VV", S}, {3, "FORMULA|F", S}};
    // The same scheme for field data: P_ORDINAL gets codes 1, 2, 3 and 10, while P_STRING and
    // P_BITS pass an empty list and keep just the three common values.
    const auto data = [&](std::vector<ValueRow> own) {
        std::vector<ValueRow> v = dataCommon;
        v.insert(v.end(), own.begin(), own.end());
        return v;
    };
    // Built on the first call and kept for the life of the program. A bar separates spellings of
    // one key, so "PEN|PN" makes both PEN and PN stand for TKVD2Pen. The spellings are the text
    // found in layouts, so changing one, however odd it looks, cuts off layouts that use it. A
    // short form may recur in different classes, because values are registered per class: S is
    // Symbol in a field and STYLE in a pen.
    static const std::vector<ClassRow> table = {
        {G, "TKVD2DataFieldsDefinitions", &MakeGraph<TKVD2DataFieldsDefinitions>, "FIELDSDEF", {}},
        {G, "TKVD2StringFieldDefinition", &MakeGraph<TKVD2StringFieldDefinition>, "StringField|SF",
         field({{14, "Value|V", S}, {15, "Mask|M", S}, {16, "MaxLength|ML", I}})},
        {G, "TKVD2CurrencyFieldDefinition", &MakeGraph<TKVD2CurrencyFieldDefinition>, "CurrencyField|CF",
         field({{10, "THOUSANDCHAR|TC", S}, {11, "DECCHAR|DC", S}, {14, "Value|V", C}, {15, "Min|N", C},
                {16, "Max|X", C}, {17, "Dec|D", I}, {18, "Round|R", Dbl}, {20, "RoundType|RT", I}})},
        {G, "TKVD2FloatFieldDefinition", &MakeGraph<TKVD2FloatFieldDefinition>, "FloatField|FF",
         field({{10, "THOUSANDCHAR|TC", S}, {11, "DECCHAR|DC", S}, {14, "Value|V", Dbl}, {15, "Min|N", Dbl},
                {16, "Max|X", Dbl}, {17, "Dec|D", I}, {18, "Round|R", Dbl}, {20, "RoundType|RT", I}})},
        {G, "TKVD2OrdinalFieldDefinition", &MakeGraph<TKVD2OrdinalFieldDefinition>, "OrdinalField|OF",
         field({{14, "Value|V", I}, {15, "Min|N", I}, {16, "Max|X", I}})},
        {G, "TKVD2DateFieldDefinition", &MakeGraph<TKVD2DateFieldDefinition>, "DateField|DF",
         field({{14, "Value|V", Dt}, {15, "Min|N", Dt}, {16, "Max|X", Dt}, {17, "DateFormat|F", S},
                {18, "DateChar|DC", S}})},
        {G, "TKVD2BooleanFieldDefinition", &MakeGraph<TKVD2BooleanFieldDefinition>, "BooleanField|BF",
         field({{15, "Group|G", I}, {16, "BitsID|BI", I}})},
        {G, "TKVD2BitsFieldDefinition", &MakeGraph<TKVD2BitsFieldDefinition>, "BitsField|BIF",
         field({{15, "BoolID|BI", I}})},
        {F, "TKVD2StringData", &MakeData<TKVD2StringData>, "P_STRING|S", data({})},
        {F, "TKVD2BitsData", &MakeData<TKVD2BitsData>, "P_BITS|B", data({})},
        {F, "TKVD2OrdinalData", &MakeData<TKVD2OrdinalData>, "P_ORDINAL|O", data({{10, "THOUSANDCHAR|TC", S}})},
        {F, "TKVD2FloatData", &MakeData<TKVD2FloatData>, "P_FLOAT|F",
         data({{10, "THOUSANDCHAR|TC", S}, {11, "DECIMALCHAR|DC", S}})},
        {F, "TKVD2CurrencyData", &MakeData<TKVD2CurrencyData>, "P_CURRENCY|C",
         data({{10, "THOUSANDCHAR|TC", S}, {11, "DECIMALCHAR|DC", S}})},
        {F, "TKVD2DateData", &MakeData<TKVD2DateData>, "P_Date|D",
         data({{12, "DATECHAR|DC", S}, {13, "DATEFORMAT|DF", S}})},
        {D, "TKVD2FormulDefinition", &MakePlain<TKVD2FormulDefinition>, "FORMDEFINITION|FDEF",
         {{1, "CAPTION|C", S}, {2, "SHORTCAPTION|SC", S}, {3, "FORMFAMILYSHORTCAPTION|FFSC", S},
          {4, "FORMFAMILYSYMBOL|FFS", S}, {5, "FORMVERSION|FV", I}, {6, "DEFAULTPAGES|DP", S},
          {7, "DUALPAGESLIST|DPL", S}, {8, "VERSION|V", S}, {9, "DECIMALCHAR|DC", S}, {10, "THOUSANDCHAR|TC", S},
          {11, "DATECHAR|DTC", S}, {12, "DATEFORMAT|DTF", S}}},
        {D, "TKVD2FormulData", &MakePlain<TKVD2FormulData>, "DOCUMENTSDATA|DOCDATA",
         {{1, "FORMDEFSYMBOL|FDS", S}, {2, "FORMDEFVERSION|FDV", S}, {3, "ALIAS|A", S}, {4, "MAINDATAID|MDID", S},
          {5, "DECIMALCHAR|DC", S}, {6, "THOUSANDCHAR|TC", S}, {7, "DATECHAR|DTC", S}, {8, "DATEFORMAT|DTF", S}}},
        {D, "TKVD2FormulDesign", &MakePlain<TKVD2FormulDesign>, "GRAPHICS|GRAPH", {}},
        {G, "TKVD2Layer", &MakeGraph<TKVD2Layer>, "LAYER|LY", {{1, "SYMBOL|S", S}, {2, "CAPTION|CP", S}}},
        {G, "TKVD2Pen", &MakeGraph<TKVD2Pen>, "PEN|PN",
         {{1, "COLOR|C", I}, {2, "WIDTH|W", I}, {3, "STYLE|S", I}, {10, "Solid", W}, {11, "Clear", W},
          {12, "Dot", W}, {13, "Dash", W}, {14, "DashDot", W}, {15, "DashDotDot", W}, {16, "JoinRound", W},
          {17, "JoinMitter", W}, {18, "JoinBevel", W}, {19, "EndcapRound", W}, {20, "EndcapSquare", W},
          {21, "EndcapFlat", W}}},
        {G, "TKVD2Brush", &MakeGraph<TKVD2Brush>, "BRUSH|BR",
         {{1, "COLOR|C", I}, {2, "STYLE|S", I}, {10, "Solid", W}, {11, "Clear", W}, {12, "Horizontal", W},
          {13, "Vartical", W}, {14, "FDiagonal", W}, {15, "BDiagonal", W}, {16, "Cross", W}, {17, "DiagCross", W}}},
        {G, "TKVD2Font", &MakeGraph<TKVD2Font>, "FONT|FN",
         {{1, "COLOR|C", I}, {2, "NAME|N", S}, {3, "STYLE|S", I}, {4, "WEIGHT|W", I}, {10, "Bold|B", W},
          {11, "Italic|I", W}, {12, "Undeline|U", W}, {13, "StrikeOut|SO", W}}},
        {G, "TKVD2FigureDef", &MakeGraph<TKVD2FigureDef>, "FIGUREDEF|FD", {}},
        {G, "TKVD2PageDef", &MakeGraph<TKVD2PageDef>, "PAGEDEF|PD",
         {{1, "MARGINS|M", I}, {2, "MARGINSDUALMODE|MDM", I}, {3, "CloneMax|CLX", I}, {4, "RECT|R", I},
          {5, "ROTATEANGLE|RA", I}, {6, "ROTATEANGLEDUALMODE|RADM", I}}},
        {G, "TKVD2Repeat", &MakeGraph<TKVD2Repeat>, "REPEAT|RT",
         {{1, "ELEMENTS|E", I}, {2, "XY", I}, {3, "VISIBLEFILTER|VF", S}, {4, "FILTERNAME|FN", S}}},
        {G, "TKVD2Draw", &MakeGraph<TKVD2Draw>, "DRAW|DW",
         {{1, "ELEMENT|E", I}, {2, "RECT|RC", I}, {3, "ANGLE|AE", I}, {4, "VISIBLEFILTER|VF", S},
          {5, "FILTERNAME|FN", S}}},
        {G, "TKVD2PolyLine", &MakeGraph<TKVD2PolyLine>, "PolyLine|PL", {{1, "XY", I}}},
        {G, "TKVD2Polygon", &MakeGraph<TKVD2Polygon>, "Polygon|PG", {{1, "XY", I}}},
        {G, "TKVD2PolyPolygon", &MakeGraph<TKVD2PolyPolygon>, "PolyPolygon|PPG", {{1, "XY", I}, {2, "PC", I}}},
        {G, "TKVD2Ellipse", &MakeGraph<TKVD2Ellipse>, "Ellipse|EL", {{1, "XY", I}}},
        {G, "TKVD2Rectangle", &MakeGraph<TKVD2Rectangle>, "Rectangle|RC", {{1, "RECT|R", I}}},
        {G, "TKVD2FieldRectangle", &MakeGraph<TKVD2FieldRectangle>, "FieldRectangle|FRC",
         {{1, "XY", I}, {2, "RECT|R", I}, {3, "FIELDSYMBOL|FS", S}}},
        {G, "TKVD2RoundRect", &MakeGraph<TKVD2RoundRect>, "RoundRect|RR", {{1, "RECT|R", I}, {2, "PROMIEN|P", I}}},
        {G, "TKVD2PolyBezier", &MakeGraph<TKVD2PolyBezier>, "PolyBezier|PB",
         {{1, "XY", I}, {2, "STYLE|S", I}, {10, "FILL", W}}},
        {G, "TKVD2Bitmap", &MakeGraph<TKVD2Bitmap>, "BitMap|BM", {{1, "XY", I}, {2, "BMP|B", S}, {3, "IDBMP|IB", I}}},
        {G, "TKVD2LabelElement", &MakeGraph<TKVD2LabelElement>, "Label|LL",
         {{1, "RECT|R", I}, {2, "TEXT|TX", S}, {3, "ANGLE|AE", I}, {4, "HIDEFILTER|HF", S}}},
        {G, "TKVD2CellLabelElement", &MakeGraph<TKVD2CellLabelElement>, "CellLabel|CL",
         {{1, "XY", I}, {2, "TEXT|TX", S}, {3, "ANGLE|AE", I}, {6, "ALIGN|AL", I}, {21, "Left", W},
          {22, "Right", W}, {23, "Center", W}, {7, "HIDEFILTER|HF", S}}},
        {G, "TKVD2MemoElement", &MakeGraph<TKVD2MemoElement>, "MemoLabel|ML",
         {{1, "RECT|R", I}, {2, "TEXT|TX", S}, {3, "ANGLE|AE", I}, {4, "FONTHEIGHT|FH", I}, {5, "LINESCOUNT|LC", I},
          {6, "MAXLINES|MXL", I}, {7, "MAXCHARS|MXC", I}, {8, "ALIGN|AL", I}, {9, "MARGINLEFT|MGL", I},
          {10, "MARGINRIGHT|MGR", I}, {11, "MARGINLEFTTYPE|MGLT", I}, {12, "MARGINRIGTHTYPE|MGRT", I},
          {13, "DECCHAR|DC", S}, {14, "HIDEFILTER|HF", S}, {21, "Left", W}, {22, "Right", W}, {23, "Center", W},
          {24, "Justify", W}, {25, "Decimal", W}, {31, "MarginFloat|MFL", W}, {32, "MarginFixed|MFX", W}}},
        {G, "TKVD2FieldsCorrect", &MakeGraph<TKVD2FieldsCorrect>, "FIELDSCORRECT|FSC", {}},
        {G, "TKVD2FieldCorrect", &MakeGraph<TKVD2FieldCorrect>, "FieldCorrect|FC", {{1, "XY", I}}},
    };
    return table;
}

struct Registries {
    TKVD2ClassesRegister graphics, fieldData, documents;
    Registries()
    {
        // The class is registered before its values, which refer to it by name. The pen row, for
        // example, gives one RegisterClass call with PEN and PN, then fifteen RegisterValuesKey
        // calls, the first with code 1 and the names COLOR and C. A row with an empty value list
        // registers the class alone.
        for (const ClassRow& row : Table()) {
            // Anything that is neither G nor F lands in documents, so a new Reg letter needs its
            // own branch here.
            TKVD2ClassesRegister& r = row.reg == G ? graphics : row.reg == F ? fieldData : documents;
            const QString cls = QString::fromLatin1(row.className);
            r.RegisterClass(cls, row.factory, QString::fromLatin1(row.keys).split(QLatin1Char('|')));
            for (const ValueRow& v : row.values)
                r.RegisterValuesKey(cls, v.code, QString::fromLatin1(v.names).split(QLatin1Char('|')), v.type);
        }
    }
};

// The local static is filled once, even when several threads ask first at the same moment, and is
// constant from then on. Code run while it is being filled must not call the accessors below:
// entering the initialisation again is undefined behaviour.
const Registries& TheRegistries()
{
    static const Registries r;
    return r;
}
}  // namespace

// The first call to any of these three accessors fills all three registries. The references stay
// good until the program's statics are destroyed.
const TKVD2ClassesRegister& GraphicsRegister() { return TheRegistries().graphics; }
const TKVD2ClassesRegister& FieldDataRegister() { return TheRegistries().fieldData; }
const TKVD2ClassesRegister& DocumentsRegister() { return TheRegistries().documents; }

}  // namespace formqel
