// What the program hands to the layout library when it prints a set: every document once,
// each with the text of every field as the print shows it. Windowless: the print command
// and the layout comparison tool call the same functions.
#pragma once

#include <QString>

#include <vector>

class TFormulData;
class TFormulField;

// The font a field prints in, as the page view draws it: the definition element's own colour,
// face, weight and slant where it gives them, else the document's.
struct TPrintFieldFont {
    qint32 Color = 0;  // as definitions hold colours (0x00BBGGRR)
    QString Name;      // empty: the layout's face stays
    bool Bold = false, Italic = false;
};

struct TPrintFieldText {
    QString Symbol;  // the field's key in the print layout
    QString Text;
    TPrintFieldFont Font;
};

struct TPrintFormTexts {
    TFormulData* Document = nullptr;
    QString FormSymbol;
    QString Title, TitleShort;
    std::vector<TPrintFieldText> Fields;
};

TPrintFieldFont PrintFieldFont(const TFormulField* Field, const TFormulData* Document);

// The key under which a field appears in a print layout: its symbol, or symbol "\" sub-symbol
// for a field under a position (those have no place of their own in a layout).
QString PrintFieldKey(const TFormulField* Field);

// The text a field hands over, or a null string when it hands over none:
// - a group of check boxes: its choices without the first character ("0101" -> "101");
// - a single check box or any other hidden field: nothing;
// - a field the document's strike-out mode strikes: "!!X", "!!\" or "!!-" by strike type;
// - any other field: its visible text, in upper case when the document shows upper case, broken
//   into the lines the page view draws it in (FoldTextLines, measured with the field's font).
QString PrintFieldText(const TFormulField* Field, const TFormulData* Document);

// The documents to print from Current: Current, its sub documents in order, and the same walk
// from every sub document that has a main document; each document once.
std::vector<TPrintFormTexts> PrintHandOver(TFormulData* Current);
