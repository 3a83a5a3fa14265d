// What goes on which sheet of paper when the program prints a form itself. The page-selection
// text lists logical pages (printed sheets), each one document page or a bracketed group of
// pages printed together on a sheet, with an optional "S" (the sheet waits for the user) and
// an optional "A=" rotation for a group member:
//     1,2,3        [1,2],[3,4]        S 1,2,3        [A=180 4,A=180 1],[2,3],S,[6,7]
// TLogPagesList parses such a text into its logical pages (TLogPagesRec) and the pages placed
// on them (TPagesRec, kept in the list's Pages), and writes them back. The print layout sheet
// owns one list and places a panel for every page; the pages hold their panels through
// TPagePanelLink, not owning them.
#pragma once

#include <QString>
#include <QVector>

#include <deque>
#include <string>

// The panel a page is shown in on the sheet, as a page record sees it.
class TPagePanelLink {
public:
    virtual ~TPagePanelLink() = default;
    virtual void SetPageAngle(double Angle) = 0;
    virtual void MovePageTo(int Left, int Top) = 0;
    virtual bool IsPageSelected() const = 0;
    virtual void SetPageSelected(bool Value) = 0;
};

// Pending adjustments of a logical page, carried out when the sheet lays it out. Stored in
// print profiles as an integer, bit number = value.
enum TPageAdjust : int {
    pad_FitWidth = 0,
    pad_FitHeight = 1,
    pad_Stretch = 2,
    pad_ArrangeLeftToRight = 3,
    pad_ArrangeTopToBottom = 4,
    pad_AlignLeft = 5,
    pad_AlignRight = 6,
    pad_AlignTop = 7,
    pad_AlignBottom = 8,
    pad_FitKeepRatio = 9,
};

// One page of the document placed on a sheet.
class TPagesRec {
public:
    TPagesRec(int Id, double Angle, int PageNumber);

    double Angle = 0;           // degrees, 0 <= Angle < 360
    bool Selected = false;      // kept while there is no panel
    int Id = 0;                 // 1, 2, 3 ... in parse order, unique within one text
    int PageNumber = 0;         // document page, 0 = blank
    int X = 0, Y = 0;           // top-left corner on the paper, 0.1 mm
    int ScreenLeft = 0, ScreenTop = 0;  // last place of its panel on the sheet, pixels
    int BaseX = 0, BaseY = 0;   // the position at 100 %
    bool Positioned = false;    // the page has a position of its own

    TPagePanelLink* Panel() const { return m_panel; }
    void SetAngle(double Value);
    void SetPanel(TPagePanelLink* Value);
    void ResetPosition();
    bool IsSelected() const;
    void SetSelected(bool Value);

private:
    TPagePanelLink* m_panel = nullptr;
};

// The pages of all logical pages of a list; owns them.
class TPagesList {
public:
    int Count() const { return int(m_items.size()); }
    TPagesRec* GetItem(int Index) const { return &m_items[size_t(Index)]; }
    TPagesRec* FindById(int Id) const;
    // The record stays where it is until Clear.
    TPagesRec* Add(const TPagesRec& Rec);
    void Clear() { m_items.clear(); }

private:
    mutable std::deque<TPagesRec> m_items;
};

// One logical page: one printed sheet.
class TLogPagesRec {
public:
    TLogPagesRec(int Number, QVector<int> Ids);

    int Number = 0;            // 1-based place in the list
    QVector<int> Pages;        // ids of its pages, in text order
    bool WaitBefore = false;   // "S": printed as a job of its own after a prompt
    double Scale = 0;          // percent; 0 until the sheet gives it one
    double ScaleHeight = 0;    // percent, vertical stretch; 0 until set
    quint16 AdjustFlags = 0;   // pending TPageAdjust members, bit number = value

    bool HasAdjust(TPageAdjust Member) const { return AdjustFlags & (1u << Member); }
    // Sets the member, first removing those it contradicts (fitting the width removes
    // stretching, aligning left removes aligning right, ...).
    void SetAdjust(TPageAdjust Member);
    void ClearAdjust(TPageAdjust Member);
};

// What the page-selection text of the own print window holds, for its box's hint and the
// command line.
QString PagesTextHint();
// The text with each range of pages ("1..3", "6..4", "2x4", "2-4", blanks allowed around the
// mark) written out as its pages joined by ",", read as the layout library's print window reads
// them (layoutlib/include/PagesText.h), so that one text gives the same pages in both
// windows. A range that does not read is left as typed and the first such error, in Polish,
// goes to Error.
QString ExpandPageRanges(const QString& Text, QString* Error = nullptr);
// Why a page-selection text does not read ("Nie można odczytać wyboru stron "...": ..."): a
// range that does not read, or a character outside the syntax (lower-case letters, a sign, a
// point left once the ranges are written out); an empty text when it reads.
QString PagesTextError(const QString& Text);

class TLogPagesList {
public:
    int Count() const { return int(m_items.size()); }
    TLogPagesRec* GetItem(int Index) const { return &m_items[size_t(Index)]; }
    TLogPagesRec* FindByNumber(int Number) const;
    // The last parsed text, in upper case.
    const QString& Text() const { return m_text; }
    TPagesList& Pages() { return m_pages; }
    const TPagesList& Pages() const { return m_pages; }

    void Clear();
    // Parses a page-selection text, its ranges written out first (ExpandPageRanges). Never
    // fails: what does not fit the syntax acts as a separator or is dropped. The same upper-case text as last time is not parsed again.
    void SetText(const QString& Text);
    // The logical pages with at least one page written back ("S " before a waiting sheet,
    // brackets around a group); angles are not written.
    QString GetText() const;
    // The page numbers of one logical page joined by ",".
    QString PagesText(const TLogPagesRec& Rec) const;

private:
    void AppendPagesText(const TLogPagesRec& Rec, std::u16string& S) const;

    mutable std::deque<TLogPagesRec> m_items;
    TPagesList m_pages;
    QString m_text;
};
