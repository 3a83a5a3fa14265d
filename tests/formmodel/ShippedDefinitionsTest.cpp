// Every definition the program ships, read as the program reads it: through its packed,
// embedded project.

#include "formmodel/definitions/DefinitionProject.h"
#include "formmodel/definitions/SourceElement.h"
#include "formmodel/definitions/TextDefParser.h"

#include "base/FormUtils.h"
#include "base/QelUtils.h"

#include <QDir>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>

namespace {

// The path is joined from string literals at compile time, starting at the fixtures directory
// macro, so it points into the source tree whatever the working directory is.
QString definitionsDir()
{
    return QStringLiteral(TAVO_FIXTURES_DIR "/../../resources/definitions");
}

// Returns the lines of a form's definition, or an empty list when the project gives no result. A
// non-negative Result is the index of the wanted definition within the project.
QStringList definitionLines(const QString& Symbol)
{
    // The folder does not exist on purpose: with no files to find there, the text has to come from
    // the embedded project.
    const TDefinitionProject p = ReadDefinitionProject(DefinitionProjectName(Symbol), QStringLiteral("/nonexistent/"));
    if (p.Result < 0)
        return {};
    return p.Definitions[size_t(p.Result)].Lines();
}

// Whether two elements hold the same: every property, the letter case and null-ness of
// their texts included.
bool sameElement(const TSourceElement& a, const TSourceElement& b)
{
    // std::tie collects references, not copies, so the two tuples are compared in place while both
    // elements are alive. A numeric property added to TSourceElement must be added here too, or a
    // difference in it goes unnoticed.
    const auto numbers = [](const TSourceElement& e) {
        return std::tie(e.DataType, e.X1, e.Y1, e.X2, e.Y2, e.FirstX1, e.FirstY1, e.FirstX2, e.FirstY2, e.Page,
                        e.FontWeight, e.PenWidth, e.PenColor, e.FillColor, e.FontColor, e.FillStyle, e.PenStyle,
                        e.Alignment, e.Angle, e.FromFieldNo, e.ToFieldNo, e.Italic, e.Charset, e.IsDescription,
                        e.TabOrder, e.ChoiceNo, e.LeftMargin, e.RightMargin, e.SingleChoice, e.DateSeparator,
                        e.TimeSeparator, e.VarType, e.Decimals, e.Trunc, e.DecimalSeparator, e.ThousandSeparator,
                        e.CurrencyFormat, e.NegCurrFormat, e.Rounding, e.MaxLines, e.MaxChars, e.CombLineWidth,
                        e.EqualSpacing, e.EqualSpacingSet, e.Hidden, e.NoEdit, e.NoTab, e.ShowZero, e.Palette,
                        e.LayerKind, e.IsBackground, e.Form().Build, e.ShowWhenValue, e.HoldsPictureReference,
                        e.FieldKeys, e.StrikeOutEmpty);
    };
    const auto texts = [](const TSourceElement& e) {
        // The size must equal the number of addresses listed. Too many would not compile, but too
        // few would leave null pointers at the end, which the loop below dereferences.
        return std::array<const QString*, 30>{
            &e.Symbol, &e.Id, &e.Text, &e.FontName, &e.ExtSymbol, &e.SubSymbol, &e.DateFormat, &e.DateFormatVisible,
            &e.TimeFormat, &e.CombMask, &e.KeySection, &e.ComplementKeys, &e.VarNo, &e.LayerName,
            &e.Form().HelpArchive, &e.Form().HelpPage, &e.Form().HelpDefaultTab, &e.Form().FormSymbol,
            &e.Form().Caption, &e.Form().ShortCaption, &e.Form().ShortCaption2, &e.Form().Test, &e.Form().Author,
            &e.Form().InternalNo, &e.Form().Folder, &e.ShowWhenSymbol, &e.ShowWhenSubSymbol, &e.PictureName,
            &e.ParagraphNo, &e.GroupNo};
    };
    // Two missing lists are the same and two present ones are compared by content; a missing list
    // differs from an empty one.
    const auto sameList = [](const QStringList* x, const QStringList* y) { return x && y ? *x == *y : !x && !y; };
    const auto ta = texts(a), tb = texts(b);
    // QString's comparison treats a null text and an empty one as equal, so null-ness is compared
    // separately.
    for (size_t i = 0; i < ta.size(); ++i)
        if (*ta[i] != *tb[i] || ta[i]->isNull() != tb[i]->isNull())
            return false;
    // The class name is compared as well, since elements of different classes could hold equal
    // properties.
    return qstrcmp(a.ClassName(), b.ClassName()) == 0 && numbers(a) == numbers(b)
           && sameList(a.HelpIndex.get(), b.HelpIndex.get()) && sameList(a.Aliases.get(), b.Aliases.get())
           && sameList(a.Corrections.get(), b.Corrections.get());
}

// The lines that break the format: unknown sections and keys, and blanks that the parser
// would take as part of a name or value. Comment lines (";") are unknown keys by design.
QStringList formatFaults(const QStringList& Lines)
{
    // Walks the lines once, remembering the section it is in, and returns one text per fault with
    // a line number counted from 1. An empty list means the format is kept.
    QStringList faults;
    // 0 stands for no header met yet; lines before the first header are still checked as keys.
    int section = 0;
    for (int n = 0; n < Lines.size(); ++n) {
        const QString& line = Lines[n];
        const QString where = QStringLiteral("line %1: ").arg(n + 1);
        // lines of these sections are data; they take every line up to the next header
        const bool data = section == 15 || section == 16 || section == 19;
        // A line starting with [KOREKTA_ does not open a section here: it leaves the current one
        // in force and is judged by that section's rules. Known section headers have ids 1 to 19.
        if (line.startsWith(QLatin1Char('[')) && !line.toUpper().startsWith(QLatin1String("[KOREKTA_"))) {
            section = TKeysMan::Instance().GetKeyId(line);
            if (section < 1 || section > 19)
                faults << where + QStringLiteral("unknown section ") + line;
            continue;
        }
        // In a data section a leading semicolon does not make a comment: the line would be taken
        // as data, so it is reported.
        if (data && line.startsWith(QLatin1Char(';')))
            faults << where + QStringLiteral("comment inside a data section");
        if (data || line.isEmpty() || line.startsWith(QLatin1Char(';')) || section == 1 || section == 2)
            continue;
        // Blanks are not stripped by the parser, so "X1 = 5" would give a key with a trailing
        // blank and a value with a leading one.
        if (line != line.trimmed() || line.contains(QLatin1String(" =")) || line.contains(QLatin1String("= ")))
            faults << where + QStringLiteral("blanks: ") + line;
        // Ids below 30 are not keys, so a section name used as a key is reported just like an
        // unknown word.
        if (!line.contains(QLatin1Char('=')) || TKeysMan::Instance().GetKeyId(ExtractNamePart(line)) < 30)
            faults << where + QStringLiteral("unknown key: ") + line;
    }
    return faults;
}

// What the tests need to know of a position, copied out of the parsed elements so that it outlives
// their list. The -1 in kind marks a position not seen yet, and it also makes a lookup of a
// missing position differ from a real kind.
struct Position {
    int kind = -1;  // DataType; 7 for a group of check boxes
    int decimals = -1;
    bool hidden = false, readOnly = false;
    QString shownDate;
};

// Fields and check-box groups by position, with the faults found on the way.
QMap<int, Position> positions(const TSourceElementList& List, QStringList& Faults)
{
    QMap<int, Position> out;
    // The boxes of a group share a position number and differ in the sub-symbol, so the pair has
    // to be unique, not the number.
    std::set<std::pair<QString, QString>> keys;
    for (int i = 0; i < List.Count(); ++i) {
        const TSourceElement* e = List.GetElement(i);
        // Elements other than fields and check boxes, such as texts, sheets and backgrounds, carry
        // no position and are passed over.
        const bool box = qstrcmp(e->ClassName(), "TSourceCheckBox") == 0;
        if (!box && qstrcmp(e->ClassName(), "TSourceField") != 0)
            continue;
        bool ok = false;
        const int n = e->Symbol.toInt(&ok);
        if (!ok) {
            Faults << QStringLiteral("field without a position number: \"%1\"").arg(e->Symbol);
            continue;
        }
        if (!keys.insert({e->Symbol, e->SubSymbol}).second)
            Faults << QStringLiteral("position %1/%2 defined twice").arg(e->Symbol, e->SubSymbol);
        // Creates the entry on first sight with kind -1. For a group of boxes this point is
        // reached once per box: the kinds must agree, and the other properties are those of the
        // box read last.
        Position& p = out[n];
        if (p.kind >= 0 && p.kind != e->DataType)
            Faults << QStringLiteral("position %1 is a field and a check box").arg(n);
        p.kind = e->DataType;
        p.decimals = e->Decimals;
        p.hidden = e->Hidden != 0;
        p.readOnly = e->NoEdit != 0;
        p.shownDate = e->DateFormatVisible;
    }
    return out;
}

// The fields and check-box groups of a shipped definition by position.
QMap<int, Position> heldPositions(const QString& Symbol)
{
    // The faults found on the way are dropped, as the first test below already requires them to be
    // empty for the shipped forms.
    const QStringList lines = definitionLines(Symbol);
    TSourceElementList list;
    ParseTextDefinition(&lines, &list, 1);
    QStringList faults;
    const QMap<int, Position> held = positions(list, faults);
    // Frees the parsed elements; the map returned holds copies and stays valid.
    list.FreeAll();
    return held;
}

// Turns a list of ranges into numbers: "1..4,9" gives 1, 2, 3, 4, 9.
QList<int> numbers(const QString& Ranges)
{
    QStringList list;
    ParseNumberRanges(Ranges, list);
    QList<int> out;
    for (const QString& n : list)
        out << n.toInt();
    return out;
}

} // namespace

TEST(ShippedDefinitions, EveryOneIsPackedParsedAndWellFormed)
{
    QStringList sources = QDir(definitionsDir()).entryList({QStringLiteral("*.def")}, QDir::Files, QDir::Name);
    // Cuts the four characters of ".def", leaving the symbol.
    for (QString& s : sources)
        s.chop(4);
    ASSERT_FALSE(sources.isEmpty());
    // The lists are compared in order as well, so this finds a definition missing from the
    // embedded set, one too many there, or a different sorting.
    EXPECT_EQ(EmbeddedDefinitionSymbols(), sources);

    for (const QString& symbol : sources) {
        SCOPED_TRACE(symbol.toStdString());
        const QStringList lines = definitionLines(symbol);
        // Stops before lines[1] is read if the definition was not found, in which case the list is
        // empty.
        ASSERT_GT(lines.size(), 2);
        EXPECT_TRUE(lines[1] == QLatin1String("; status: complete")
                    || lines[1].startsWith(QLatin1String("; status: incomplete")))
            << lines[1].toStdString();
        EXPECT_EQ(formatFaults(lines).join(QLatin1Char('\n')).toStdString(), "");

        TSourceElementList list;
        ParseTextDefinition(&lines, &list, 1);
        int sheets = 0;
        const TSourceElement* data = nullptr;
        for (int i = 0; i < list.Count(); ++i) {
            const TSourceElement* e = list.GetElement(i);
            if (qstrcmp(e->ClassName(), "TSourceSheet") == 0)
                ++sheets;
            if (qstrcmp(e->ClassName(), "TSourceData") == 0)
                data = e;
        }
        ASSERT_NE(data, nullptr);
        // The symbol inside the definition must match the file it came from; the program looks
        // definitions up by that name.
        EXPECT_EQ(data->Form().FormSymbol, symbol);
        EXPECT_FALSE(data->Form().Caption.isEmpty());
        EXPECT_FALSE(data->Form().ShortCaption.isEmpty());
        EXPECT_EQ(data->DateFormat, QStringLiteral("dd-MM-yyyy"));
        EXPECT_EQ(list.MaxPage(), sheets);  // every element on a page that has its sheet
        QStringList faults;
        EXPECT_FALSE(positions(list, faults).isEmpty());
        // The faults are joined into one text so that a failure prints all of them at once rather
        // than a bare false.
        EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");

        // the parse the documents share reads the project's text in place: the same elements
        const TDefinitionProject project = ReadDefinitionProject(DefinitionProjectName(symbol), QStringLiteral("/nonexistent/"));
        // This project is read a second time and parsed by the other route. The list above is the
        // reference it is compared with, so it is freed only after the loop.
        const auto shared = SharedDefinitionElements(project.Definitions[size_t(project.Result)], 1);
        // The counts must agree before the loop, which uses the same index for both lists.
        ASSERT_EQ(shared->Count(), list.Count());
        EXPECT_EQ(shared->MaxPage(), list.MaxPage());
        for (int i = 0; i < list.Count(); ++i)
            ASSERT_TRUE(sameElement(*shared->GetElement(i), *list.GetElement(i))) << "element " << i;
        list.FreeAll();
    }
}

namespace {

// The parsed elements of every shipped form that is laid out on parts: all but the payment
// slips, which are the bank's slips at their own size, with no footer, their sheet keeping
// the ground below them.
template <typename Check>
void forEachFormOnParts(Check&& CheckForm)
{
    // These symbols are skipped by name, so a new slip has to be added here or the layout tests
    // will judge it by the rules for returns.
    const QStringList slips{QStringLiteral("USP1_2"), QStringLiteral("USP5_2"), QStringLiteral("USP4_2")};
    const QStringList symbols = EmbeddedDefinitionSymbols();
    ASSERT_FALSE(symbols.isEmpty());
    for (const QString& symbol : symbols) {
        if (slips.contains(symbol))
            continue;
        // Names the form in failure messages, which otherwise give just a page and a position.
        SCOPED_TRACE(symbol.toStdString());
        const QStringList lines = definitionLines(symbol);
        TSourceElementList list;
        ParseTextDefinition(&lines, &list, 1);
        CheckForm(list);
        list.FreeAll();
    }
}

// Whether E lies within Area on the same page, shared edges included. An area does not hold
// itself, but two areas with the same rectangle hold each other.
bool holds(const TSourceElement& Area, const TSourceElement& E)
{
    return &Area != &E && Area.Page == E.Page && Area.X1 <= E.X1 && Area.Y1 <= E.Y1 && E.X2 <= Area.X2 && E.Y2 <= Area.Y2;
}

} // namespace

TEST(ShippedDefinitions, PartsFillTheSheetDownToTheFooter)
{
    // A printed return looks like the official form, which fills its sheet: the empty band
    // between the lowest element of a page and its footer is at most 12 % of the sheet.
    constexpr int kFooterTop = 2885;
    forEachFormOnParts([](const TSourceElementList& List) {
        // Three maps by page: the sheet's height, the lowest edge of visible content above the
        // footer, and the number of elements in the footer.
        QMap<int, int> sheetHeight, lowest, footers;
        for (int i = 0; i < List.Count(); ++i) {
            const TSourceElement* e = List.GetElement(i);
            // The sheet is handled first so that its own bottom edge does not count as content.
            // The 1 is added because both coordinates belong to the sheet: 0 to 2969 makes a
            // height of 2970.
            if (qstrcmp(e->ClassName(), "TSourceSheet") == 0)
                sheetHeight[e->Page] = e->Y2 - e->Y1 + 1;
            else if (e->Hidden)
                continue;
            else if (e->Y1 >= kFooterTop)
                ++footers[e->Page];
            else
                lowest[e->Page] = std::max(lowest.value(e->Page), e->Y2);
        }
        ASSERT_FALSE(sheetHeight.isEmpty());
        for (auto it = sheetHeight.cbegin(); it != sheetHeight.cend(); ++it) {
            const int page = it.key();
            EXPECT_GT(footers.value(page), 0) << "page " << page << " has no footer";
            // With the lowest edge at 2600 the band is 2885 - 2601 = 284. A page without content
            // has 0 here, giving a band of 2884 that fails the limit.
            const int band = kFooterTop - (lowest.value(page) + 1);
            // Both sides are multiplied instead of dividing, so nothing is lost to integer
            // rounding: on a sheet 2970 high, 284 * 100 = 28400 is within 2970 * 12 = 35640.
            EXPECT_LE(band * 100, it.value() * 12) << "page " << page << ": empty band of " << band << " above the footer";
        }
    });
}

TEST(ShippedDefinitions, CaptionsStandAtTheTopOfTheirCellAndFieldsAtItsBottom)
{
    // However tall a cell is, its first text stands at its top (4 below it, 9 where the
    // caption shares the line of its boxes, 6 for a part's heading on its band) and its field
    // 5 above its bottom.
    forEachFormOnParts([](const TSourceElementList& List) {
        // The elements are sorted by class first because a text or field may come before the
        // background around it in the list.
        std::vector<const TSourceElement*> areas, texts, fields;
        for (int i = 0; i < List.Count(); ++i) {
            const TSourceElement* e = List.GetElement(i);
            if (e->Hidden)
                continue;
            if (qstrcmp(e->ClassName(), "TSourceBackground") == 0)
                areas.push_back(e);
            else if (qstrcmp(e->ClassName(), "TSourceText") == 0)
                texts.push_back(e);
            else if (qstrcmp(e->ClassName(), "TSourceField") == 0)
                fields.push_back(e);
        }
        // a cell lies on its part; the element's cell is the smallest around it
        const auto cellOf = [&areas](const TSourceElement& E) -> const TSourceElement* {
            // Finds the innermost area: a candidate replaces the current one only if it lies
            // inside it. For a part with a cell in it the cell wins, whichever of the two comes
            // first.
            const TSourceElement* cell = nullptr;
            for (const TSourceElement* a : areas)
                if (holds(*a, E) && (!cell || holds(*cell, *a)))
                    cell = a;
            // An area counts as a cell only if another area holds it. An element lying straight on
            // a part therefore has no cell, and its distances are not checked.
            const bool onPart = cell && std::any_of(areas.begin(), areas.end(), [cell](auto* a) { return holds(*a, *cell); });
            return onPart ? cell : nullptr;
        };
        // The highest text of each cell, kept by the cell's pointer. Lower texts in the same cell
        // may stand anywhere.
        std::map<const TSourceElement*, int> firstText;
        for (const TSourceElement* t : texts)
            if (const TSourceElement* cell = cellOf(*t))
                firstText[cell] = firstText.count(cell) ? std::min(firstText[cell], t->Y1) : t->Y1;
        for (const auto& [cell, y] : firstText)
            EXPECT_TRUE(y - cell->Y1 == 4 || y - cell->Y1 == 9 || y - cell->Y1 == 6)
                << "page " << cell->Page << ": the first text of the cell at " << cell->X1 << ", " << cell->Y1
                << " stands " << y - cell->Y1 << " below its top";
        // A field ending at 495 in a cell that ends at 500 passes. Fields without a cell are left
        // out.
        for (const TSourceElement* f : fields)
            if (const TSourceElement* cell = cellOf(*f))
                EXPECT_EQ(cell->Y2 - f->Y2, 5) << "page " << f->Page << ": field " << f->Symbol.toStdString();
    });
}

TEST(ShippedDefinitions, PositionsTheDefinitionsHold)
{
    // the positions each definition's notes promise: fields or check-box groups, the boxes
    // among them, the hidden and the read-only ones
    struct Form {
        const char* symbol;
        // The position lists are written as ranges for numbers() to expand; a position named in
        // one of the three below must be listed here too, as the loop runs over this one.
        const char* held;
        const char* boxes;
        const char* hidden;
        const char* readOnly;
    } forms[] = {
        {"PIT37_18", "1..137,234,334,201..204,404..407,702", "6,7,8,10,126,132,133,201..204", "404..407,702", "3,4"},
        {"PIT36_18",
         "1..323,335,351,352,411..414,543,552,562,567,568,572,573,578,586,595,605,610,611,615,616,621,366,367,"
         "404..407,688,705,709..712,1053,1054,1096,1097,1153,1154,1173..1175",
         "6..8,10,37..40,305,318,319,411..414",
         "366,367,404..407,688,705,1053,1054,1096,1097,1153,1154,1173..1175", "3,4,709..712"},
        {"PIT36L_8", "1..116,233,164,165,352,404..407,1025,1026,1038", "6,20,21,108",
         "164,165,352,404..407,1025,1026,1038", "2,3"},
        {"PIT38_8", "1..65,101,102,141,142,404..407", "6,61,101,102", "141,142,404..407", "2,3"},
        {"PIT39_4", "1..58,101,102,134,135,404..407", "6,54,101,102", "134,135,404..407", "2,3"},
        {"PITO_18A",
         "1..43,51..61,71..81,91..98,101..108,111..118,121..128,131..138,201..204,215,216,335,800..815,820..835,"
         "840..875",
         "95..98,105..108,115..118,125..128,135..138,201..204", "215,216,335,800..815,820..835,840..875", ""},
        {"PITD_22A", "1..55,101..104,630,831,841,850,1005", "101..104", "630,831,841,850,1005", ""},
        {"PIT2K_6", "1..37,101..104", "29,101..104", "", ""},
        {"P28_16A", "1..137,139,201,202,401..403,440,441,702,1005,1006", "6,108,128,135,136,201,202",
         "702,1005,1006", "2,3"},
        {"P28A_13", "1..21,101,102", "101,102", "", ""},
        {"P28B_11", "1..102", "", "", ""},
        {"PITZG_4A", "1..6,101,102,8..34", "101,102", "", ""},
        {"PITB_11", "1..55", "", "", ""},
        {"PITZ_3", "1..35", "", "", ""},
        {"PITM_5", "1..5,101,102", "101,102", "", ""},
        {"USP1_2", "1..16,21..23,26..28,33,36,801..805,810,811,900,901,910", "4", "801..805,810,811,900,901,910", ""},
        {"USP5_2", "1..16,21..23,26..28,33,36,101..116,121..123,126..128,133,136,801..805,810,811,900,901,910", "4,104",
         "801..805,810,811,900,901,910", ""},
        {"USP4_2",
         "1..16,21..23,26..28,33,36,101..116,121..123,126..128,133,136,201..216,221..223,226..228,233,236,301..316,"
         "321..323,326..328,333,336,801..805,810,811,900,901,910",
         "4,104,204,304", "801..805,810,811,900,901,910", ""},
    };
    const QStringList embedded = EmbeddedDefinitionSymbols();
    for (const Form& f : forms) {
        SCOPED_TRACE(f.symbol);
        // An unknown symbol would yield no lines and a failure for its first position, so the
        // missing form is reported here by name.
        ASSERT_TRUE(embedded.contains(QLatin1String(f.symbol)));
        const QStringList lines = definitionLines(QLatin1String(f.symbol));
        TSourceElementList list;
        ParseTextDefinition(&lines, &list, 1);
        QStringList faults;
        const QMap<int, Position> held = positions(list, faults);
        const QList<int> boxes = numbers(QLatin1String(f.boxes)), hidden = numbers(QLatin1String(f.hidden));
        const QList<int> readOnly = numbers(QLatin1String(f.readOnly));
        // Runs over the listed positions only: one missing from the definition fails, while an
        // extra one in the definition is not noticed here.
        for (int n : numbers(QLatin1String(f.held))) {
            ASSERT_TRUE(held.contains(n)) << "position " << n;
            // Compared as two truth values, so it catches both a listed box that is a field and a
            // box that is not listed.
            EXPECT_EQ(held[n].kind == 7, boxes.contains(n)) << "position " << n;
            EXPECT_EQ(held[n].hidden, hidden.contains(n)) << "position " << n;
            // a hidden field is never edited: whether it is marked read-only says nothing
            if (!held[n].hidden)
                EXPECT_EQ(held[n].readOnly, readOnly.contains(n)) << "position " << n;
        }
        list.FreeAll();
    }
}

TEST(ShippedDefinitions, KindsAndDecimalsOfPit37)
{
    // Here the kinds are spelled out for the whole form, so unlike the test above this one also
    // fails on an extra position.
    const QMap<int, Position> held = heldPositions(QStringLiteral("PIT37_18"));

    // kinds by position: text 0, amount 1, whole number 3, date 4, check boxes 7
    QMap<int, int> kinds;
    // Gives one kind to a whole list of ranges; a position named twice would take the kind set
    // last.
    const auto set = [&kinds](const char* Ranges, int Kind) {
        for (int n : numbers(QLatin1String(Ranges)))
            kinds[n] = Kind;
    };
    set("1..4,9,11,12,14..25,27..36,123,125,127,134..137,234,334,404..407,702", 0);
    set("5,13,26", 4);
    set("37..122,124", 1);
    set("128..131", 3);
    set("6,7,8,10,126,132,133,201..204", 7);
    // whole zloty: the tax base, the tax due, the advances, the amount to pay and the overpayment
    const QList<int> whole = numbers(QStringLiteral("41,44,49,54,59,63,68,71,76,81,86,90,104,118..121"));

    // Both maps keep their keys sorted, so the lists are equal exactly when the positions are the
    // same.
    EXPECT_EQ(held.keys(), kinds.keys());
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) {
        const int n = it.key();
        // value() returns a default Position for a missing number, whose kind -1 matches none of
        // the expected kinds.
        EXPECT_EQ(held.value(n).kind, it.value()) << "position " << n;
        if (it.value() == 1)
            EXPECT_EQ(held.value(n).decimals, whole.contains(n) ? 0 : 2) << "position " << n;
    }
    EXPECT_TRUE(held[3].readOnly);
    EXPECT_TRUE(held[4].readOnly);
    EXPECT_FALSE(held[1].readOnly);
    EXPECT_EQ(held[5].shownDate, QStringLiteral("yyyy"));  // the year only
    EXPECT_EQ(held[13].shownDate, QStringLiteral("dd-MM-yyyy"));
}

TEST(ShippedDefinitions, KindsAndDecimalsOfPartFOfPit38AndPit39)
{
    // four rows of revenue, rate and lump-sum tax, then the total: the interest row's tax and
    // the total in grosze, the other taxes in whole zloty, the rates percentages (numbers)
    struct Form {
        const char* symbol;
        // The number of the first revenue field; the other twelve positions of the part follow
        // from it.
        int first;
    } forms[] = {{"PIT38_8", 45}, {"PIT39_4", 38}};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.symbol);
        const QMap<int, Position> held = heldPositions(QLatin1String(f.symbol));
        for (int row = 0; row < 4; ++row) {
            // With a start of 45 the rows are 45 to 47, 48 to 50, 51 to 53 and 54 to 56; with 38
            // the last row ends at 49.
            const int revenue = f.first + 3 * row, rate = revenue + 1, tax = revenue + 2;
            EXPECT_EQ(held.value(revenue).kind, 1) << "position " << revenue;
            EXPECT_EQ(held.value(revenue).decimals, 2) << "position " << revenue;
            EXPECT_EQ(held.value(rate).kind, 2) << "position " << rate;
            EXPECT_EQ(held.value(rate).decimals, 0) << "position " << rate;
            EXPECT_EQ(held.value(tax).kind, 1) << "position " << tax;
            // Row 0 is the interest row, whose tax keeps its two decimals; the other three are
            // rounded to whole zloty.
            EXPECT_EQ(held.value(tax).decimals, row == 0 ? 2 : 0) << "position " << tax;
        }
        // Four rows of three come first, so the total is position 57 on PIT38_8 and 50 on PIT39_4.
        const int total = f.first + 12;
        EXPECT_EQ(held.value(total).kind, 1);
        EXPECT_EQ(held.value(total).decimals, 2);
        // The whole part, total included, must be open to typing: neither read-only nor hidden.
        for (int n = f.first; n <= total; ++n)
            EXPECT_FALSE(held.value(n).readOnly || held.value(n).hidden) << "position " << n;
        EXPECT_TRUE(IsDefinitionComplete(QLatin1String(f.symbol)));
    }
}

TEST(ShippedDefinitions, KindsAndDecimalsOfPitZ)
{
    const QMap<int, Position> held = heldPositions(QStringLiteral("PITZ_3"));

    // the returns read 18-22 (part B) and 32-35 (part C) as amounts in grosze
    const QList<int> texts = numbers(QStringLiteral("1,3,4")), dates = numbers(QStringLiteral("2,5,27"));
    // The keys come out sorted, so they can be compared with the ascending range directly; a gap
    // or a position 36 would fail.
    EXPECT_EQ(held.keys(), numbers(QStringLiteral("1..35")));
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const int n = it.key();
        // Texts are kind 0 and dates 4; whatever is in neither list must be an amount, kind 1,
        // with two decimals.
        const int kind = texts.contains(n) ? 0 : dates.contains(n) ? 4 : 1;
        EXPECT_EQ(it->kind, kind) << "position " << n;
        if (kind == 1)
            EXPECT_EQ(it->decimals, 2) << "position " << n;
    }
    // The three dates share a kind but not a look: 2 and 27 show the year alone, 5 the full day.
    EXPECT_EQ(held[2].shownDate, QStringLiteral("yyyy"));
    EXPECT_EQ(held[27].shownDate, QStringLiteral("yyyy"));
    EXPECT_EQ(held[5].shownDate, QStringLiteral("dd-MM-yyyy"));
}
