// Print layouts (Kvd2) generated from the text definitions of the forms. A layout follows its
// definition element by element: every coordinate is multiplied by 10 (0.1 mm becomes
// 0.01 mm), static elements go to the layer "tl", field texts and marks to "dt". What a
// definition cannot hold (dual pages, print margins, turn) comes from print.ini.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

namespace layoutgen {

// The print settings of one form; the defaults apply to a form print.ini does not name.
struct TPrintForm {
    bool DualPagesSet = false;
    std::vector<std::pair<int, int>> DualPages;  // page numbers, 0 for an empty side
    std::array<int, 4> Margins{0, 0, 0, 0};      // left, top, right, bottom in 0.01 mm
    int Rotation = 0;                            // tenths of a degree
};

// print.ini: one section per form symbol with DUALPAGES ("1,2;3,4", 0 for an empty side),
// MARGINS (left,top,right,bottom in 0.01 mm) and ROTATION (0, 900, 1800 or 2700).
class TPrintIni {
public:
    // Throws EQelError with a Polish message naming the file, line and key.
    static TPrintIni Parse(const QString& Text, const QString& FileName);
    static TPrintIni Load(const QString& FileName);
    TPrintForm Form(const QString& Symbol) const { return m_forms.value(Symbol.toUpper()); }

private:
    QMap<QString, TPrintForm> m_forms;  // upper-cased symbol
};

// The layout of one text definition (its lines as read from the UTF-8 source): the whole
// file as bytes. FileName only names the source in messages. Throws EQelError
// "<file>:<line>: <reason>" for an element that has no counterpart in a layout.
QByteArray GenerateLayout(const QStringList& DefinitionLines, const QString& FileName, const TPrintIni& Ini,
                          QString* Symbol = nullptr);

// The lines of a UTF-8 definition source.
QStringList ReadDefinitionLines(const QString& FileName);

// The strike markers a field text can be replaced by, and the texts that hide a field's text.
inline constexpr const char* kHideFilter = "!!X,!!x,!!-,!!\\,!!/";

}  // namespace layoutgen
