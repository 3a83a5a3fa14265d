// How the pages of a document go onto printed sheets: one sheet setup (TRLargePages) per
// sheet with its angle, scale and the pages on it, the ordered list of them (TPagesSetup) and
// the sheets to print in order (TPagesToPrint). Lengths in 0.01 mm, angles in tenths of a degree,
// scales in percent.
#pragma once

#include "layoutlib/model/Kvd2Base.h"

#include <QPoint>
#include <QString>

#include <vector>

namespace formqel {

class TKVD2VCLFormuls;

struct TRPageSetup_ {
    int PageDefID = 0;  // 0: an empty slot
    int PageAngle = 0;
    QPoint PagePos;
    QPoint PagePosCorrect;
    bool operator==(const TRPageSetup_&) const = default;
};
using TRPageSetup = std::vector<TRPageSetup_>;

enum TPageScaleMethod { psm_auto, psm_orginal, psm_scale, psm_Justify, psm_ProportionalJustify };

struct TRLargePageRec {
    int PageAngle = 0;
    TScaleXY Scale{100, 100};
    TPageScaleMethod ScaleMethod = psm_auto;
    TRPageSetup SmallPages;
    QString FieldCorrectID;
};

// The most pages a sheet setup read from stored text may carry (a sheet holds one or two).
inline constexpr int MaxSmallPages = 16;

class TRLargePages {
public:
    void AddRef() { ++RefCount; }
    void ReleaseRef()
    {
        if (--RefCount <= 0)
            delete this;
    }
    void ClearLastModified() { FLastRec = SaveToRec(); }
    void ClearOrgModified() { FOrgRec = SaveToRec(); }
    bool LastModified() const { return DiffersFrom(FLastRec); }
    bool OrgModified() const { return DiffersFrom(FOrgRec); }
    void AssignTo(TRLargePages& Dest) const;
    QString AsText() const;
    // Unknown items are passed over, missing or bad numbers read as 0.
    void SetAsText(const QString& Text);

    int RefCount = 0;
    QString FieldCorrectID;
    QString FormulDefSymbol, FormulDefVersion;
    bool IsDataLoaded = false;
    int PageAngle = 0;
    TScaleXY Scale{100, 100};
    TPageScaleMethod ScaleMethod = psm_auto;
    TRPageSetup SmallPages;

private:
    TRLargePageRec SaveToRec() const { return {PageAngle, Scale, ScaleMethod, SmallPages, FieldCorrectID}; }
    bool DiffersFrom(const TRLargePageRec& R) const;
    TRLargePageRec FLastRec, FOrgRec;
};

class TPagesSetup {
public:
    TPagesSetup() = default;
    ~TPagesSetup() { Clear(); }
    TPagesSetup(const TPagesSetup&) = delete;
    TPagesSetup& operator=(const TPagesSetup&) = delete;

    int New();
    int Add(TRLargePages* PageSetup, const QString& DataID = QString());
    void Delete(int Index);
    void Clear();
    int Count() const { return int(FLargePages.size()); }
    int PageCount(int Index) const;
    bool Modified() const;
    void ClearModified();
    void AssignTo(TPagesSetup& Dest) const;
    QString DataID(int Index) const;
    void SetDataID(int Index, const QString& ID);
    QString FieldCorrectIDByDataID(const QString& DataID) const;
    void SetFieldCorrectIDByDataID(const QString& DataID, const QString& ID);
    TRLargePages* LargePages(int Index) const;
    QString AsText(int Index) const;
    void SetAsText(int Index, const QString& Text);
    // A small page; the setters lengthen the small pages to reach SmallIndex.
    TRPageSetup_ SmallPage(int Index, int SmallIndex) const;
    void SetSmallPage(int Index, int SmallIndex, const TRPageSetup_& Page);

    // What the layout of a sheet takes: by scale method (100, 100), the stored scale, (-1, -1)
    // fit or (-2, -2) fit keeping proportions.
    TScaleXY SheetScale(int Index) const;
    int SheetAngle(int Index) const;
    int SmallPageAngle(int Index, int Small) const { return SmallPage(Index, Small).PageAngle; }
    QPoint SmallPagePosition(int Index, int Small, TPageScaleMethod Method, bool DualPagesMode) const;
    QPoint SmallPageCorrection(int Index, int Small) const { return SmallPage(Index, Small).PagePosCorrect; }

private:
    struct Entry {
        TRLargePages* Pages;
        QString DataID;
    };
    bool valid(int Index) const { return Index >= 0 && Index < Count(); }
    std::vector<Entry> FLargePages;
};

struct TRPagesToPrint {
    int PageNo = 0;
    int PageIndex = 0;        // -1 for a padding page
    int PageSetupIndex = 0;   // -1 for a padding page
    bool StopBeforePrint = false;
    bool EmptyPage = false;
};
using TPagesToPrint = std::vector<TRPagesToPrint>;

// The basic setup of every sheet of the documents: each document's default pages (or dual
// pages) with the page definitions' default print margins and angles; documents of one form
// share the sheet setups.
void CreateOrgPagesSetup(TKVD2VCLFormuls* Formuls, bool DualPagesMode, TPagesSetup& Setup);
// The sheets of the setup in order, padding pages of the definitions marked as empty.
TPagesToPrint AllPagesToPrint(TKVD2VCLFormuls* Formuls, bool DualPagesMode, const TPagesSetup& Setup);

// The sheets of All whose numbers (1-based) the list names, read as the print window's pages
// text (layoutlib/include/PagesText.h: "1..8", "2,4", "1-3,7", "8..1"); numbers past the last
// sheet are passed over; an empty list takes all. A list that cannot be read, or a number below
// 1, gives Error in Polish and nothing.
TPagesToPrint SelectPagesToPrint(const TPagesToPrint& All, const QString& List, QString* Error);

}  // namespace formqel
