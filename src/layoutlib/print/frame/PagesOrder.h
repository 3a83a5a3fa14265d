// The pages-to-print text of the print window and the order of the pages: groups of page
// numbers and ranges ("1,2,s,3..5", a lower-case "s" for a stop before the next group), odd
// pages first and even pages reversed for printing on both sides by hand. No widgets here.
#pragma once

#include "layoutlib/print/PagesSetup.h"

#include <QString>

namespace formqel {

// Reads a pages text. LastPageNo is the page count of the one document shown (0 with all
// documents shown); the entry of that number becomes a padding entry when LastIsPadding.
// Throws EConvertError (in Polish) for a number the page-list reader does not take.
TPagesToPrint ParsePagesToPrint(const QString& Text, int LastPageNo = 0, bool LastIsPadding = false);
// Why a list read from a pages text prints nothing of documents of MaxPageNo sheets, in Polish:
// it names none of their sheets (pages past them drop out, so it would print the default list
// in its place); empty when it names one, or when there are no sheets.
QString NoPagesToPrintText(const TPagesToPrint& List, int MaxPageNo);
// Writes a list back as a pages text; a stop on the first entry is not written.
QString PagesToPrintText(const TPagesToPrint& List);
// How ArrangePages orders a list (each switch off unless set).
struct TPagesOrder {
    bool Sorted = false;
    bool OddFirst = false;
    bool EvenReverse = false;
    bool Stop = false;
};
// The list in a new order: sorted by page number when Sorted, odd pages first with OddFirst,
// then even ones (reversed with EvenReverse, the paper-turning stop before the first of them),
// every entry stopping when Stop; the sheet setups renumbered over the non-padding entries.
TPagesToPrint ArrangePages(const TPagesToPrint& List, TPagesOrder Order);
// The text of a list with every "s," removed and in lower case (for comparing orders).
QString OrderText(const TPagesToPrint& List);

}  // namespace formqel
