/*
 * Turns the text of pages to print into a list of entries and back, and puts such a list in
 * printing order. Reading drops white space, cuts the text at each "s" and hands the groups to
 * addGroup with a running counter, so setup indexes go on from group to group. ArrangePages works
 * on a copy and sets stops and setup indexes anew, while OrderText reduces a list to plain text so
 * that two orders can be compared. No state is kept between calls.
 */
#include "layoutlib/print/frame/PagesOrder.h"

#include <algorithm>

namespace formqel {

namespace {

// Counter holds how many entries were read before this group. For "1,2,s,3..5" the second group
// starts with Counter 2, so page 3 gets PageIndex 2, PageSetupIndex 2 and the stop. The first
// group gets no stop, as the list is still empty then.
void addGroup(TPagesToPrint& List, const QString& Group, int& Counter, int LastPageNo, bool LastIsPadding)
{
    const TIntegerDynArray numbers = ParsePagesText(Group);
    const bool hadEntries = !List.empty();
    for (size_t i = 0; i < numbers.size(); ++i) {
        TRPagesToPrint e;
        e.PageNo = numbers[i];
        e.PageIndex = numbers[i] - 1;
        e.PageSetupIndex = Counter + int(i);
        e.StopBeforePrint = i == 0 && hadEntries;
        if (LastPageNo > 0 && e.PageNo == LastPageNo && LastIsPadding) {
            e.EmptyPage = true;
            e.PageIndex = -1;
            e.PageSetupIndex = -1;
        }
        List.push_back(e);
    }
    Counter += int(numbers.size());
}

}  // namespace

TPagesToPrint ParsePagesToPrint(const QString& Text, int LastPageNo, bool LastIsPadding)
{
    QString s;
    for (QChar c : Text)
        if (!c.isSpace())
            s += c;
    TPagesToPrint list;
    int counter = 0;
    // Each round removes the text up to and including the "s", so the loop ends. A comma on either
    // side goes with it, and an empty group, as in "s,1", adds neither an entry nor a stop.
    for (qsizetype at = s.indexOf(QLatin1Char('s')); at >= 0; at = s.indexOf(QLatin1Char('s'))) {
        QString group = s.left(at);
        if (group.endsWith(QLatin1Char(',')))
            group.chop(1);
        s.remove(0, at + 1);
        if (s.startsWith(QLatin1Char(',')))
            s.remove(0, 1);
        if (!group.isEmpty())
            addGroup(list, group, counter, LastPageNo, LastIsPadding);
    }
    if (!s.isEmpty())
        addGroup(list, s, counter, LastPageNo, LastIsPadding);
    return list;
}

QString NoPagesToPrintText(const TPagesToPrint& List, int MaxPageNo)
{
    if (MaxPageNo <= 0 ||
        std::any_of(List.begin(), List.end(), [MaxPageNo](const TRPagesToPrint& e) { return e.PageNo >= 1 && e.PageNo <= MaxPageNo; }))
        return {};
    return QStringLiteral("spis nie wskazuje żadnej strony dokumentu (strony do wydruku: %1)")
        .arg(MaxPageNo == 1 ? QStringLiteral("1") : QStringLiteral("1..%1").arg(MaxPageNo));
}

QString PagesToPrintText(const TPagesToPrint& List)
{
    QString text;
    TIntegerDynArray group;
    for (const TRPagesToPrint& e : List) {
        if (e.StopBeforePrint) {
            if (!text.isEmpty())
                text += QLatin1Char(',');
            text += PagesToText(group);
            if (!text.isEmpty())
                text += QLatin1String(",s");
            group.clear();
        }
        group.push_back(e.PageNo);
    }
    if (!group.empty()) {
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += PagesToText(group);
    }
    return text;
}

TPagesToPrint ArrangePages(const TPagesToPrint& List, TPagesOrder Order)
{
    const bool Sorted = Order.Sorted, OddFirst = Order.OddFirst, EvenReverse = Order.EvenReverse;
    const bool Stop = Order.Stop;
    std::vector<TRPagesToPrint> keyed(List.begin(), List.end());
    if (Sorted)
        std::stable_sort(keyed.begin(), keyed.end(), [](const TRPagesToPrint& A, const TRPagesToPrint& B) {
            // the page number as text padded to width 4: numeric order up to 9999
            return QStringLiteral("%1").arg(A.PageNo, 4) < QStringLiteral("%1").arg(B.PageNo, 4);
        });
    TPagesToPrint out;
    const int n = int(keyed.size());
    if (!OddFirst) {
        for (TRPagesToPrint e : keyed) {
            e.StopBeforePrint = Stop;
            out.push_back(e);
        }
    } else {
        for (TRPagesToPrint e : keyed)
            if (e.PageNo % 2 != 0) {
                e.StopBeforePrint = Stop;
                out.push_back(e);
            }
        if (EvenReverse) {
            for (int k = n - 1; k >= 0; --k)
                if (keyed[size_t(k)].PageNo % 2 == 0) {
                    TRPagesToPrint e = keyed[size_t(k)];
                    // In a sorted run of consecutive numbers one of the last two is even, and it
                    // comes out first here: of 1..5 (n = 5) page 4 at k = 3 stops, page 2 at k = 1
                    // does not.
                    e.StopBeforePrint = Stop || k >= n - 2;
                    out.push_back(e);
                }
        } else {
            for (int k = 0; k < n; ++k)
                if (keyed[size_t(k)].PageNo % 2 == 0) {
                    TRPagesToPrint e = keyed[size_t(k)];
                    e.StopBeforePrint = Stop || k <= 1;
                    out.push_back(e);
                }
        }
    }
    // Setup indexes count up from 0 in the new order, padding left out, which is the order in
    // which NewPagesSetup of the print frame adds its layouts.
    int setup = 0;
    for (TRPagesToPrint& e : out)
        if (!e.EmptyPage)
            e.PageSetupIndex = setup++;
    return out;
}

QString OrderText(const TPagesToPrint& List)
{
    return PagesToPrintText(List).toLower().remove(QLatin1String("s,"));
}

}  // namespace formqel
