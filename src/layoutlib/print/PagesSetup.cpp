/*
 * Builds and edits the setups of printed sheets, stores them as comma text and turns them into a
 * list of sheets to print. CreateOrgPagesSetup and AllPagesToPrint both walk the documents through
 * sheetsOf, so the running sheet number of one is the setup index of the other; this holds while
 * they get the same documents and the same dual mode. SelectPagesToPrint then picks sheets from
 * that list by number. A TPagesSetup holds counted references to its sheets, and one sheet may
 * stand in several entries, so a change made through one entry shows in the others.
 */
#include "layoutlib/print/PagesSetup.h"

#include "layoutlib/include/PagesText.h"

#include "layoutlib/model/Kvd2Classes.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace formqel {

namespace {

// Items of a comma text: an item with a blank, a control character, a comma or a quotation
// mark is quoted, its quotation marks doubled.
QString commaText(const QStringList& Items)
{
    QStringList out;
    for (const QString& item : Items) {
        // Anything up to the blank in code order counts, so tabs and line ends are quoted too.
        // FCID=a"b goes out as "FCID=a""b", while an empty item leaves nothing between its commas.
        const bool quote = item.isEmpty() ? false : std::any_of(item.begin(), item.end(), [](QChar c) {
            return c.unicode() <= ' ' || c == QLatin1Char('"') || c == QLatin1Char(',');
        });
        out << (quote ? QLatin1Char('"') + QString(item).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"') : item);
    }
    return out.join(QLatin1Char(','));
}

QString number(double V)
{
    // Fifteen digits write 0.1 as 0.1 and not as its long binary expansion. The decimal sign is a
    // point in any locale, so a number cannot bring in a comma that would split the item.
    return QString::number(V, 'g', 15);
}

}  // namespace

// ---- one sheet ------------------------------------------------------------------------------

bool TRLargePages::DiffersFrom(const TRLargePageRec& R) const
{
    // The scales are compared exactly, without a tolerance. The form's symbol and version are left
    // out, so changing them alone does not make a sheet modified.
    return PageAngle != R.PageAngle || Scale.scaleX != R.Scale.scaleX || Scale.scaleY != R.Scale.scaleY ||
           ScaleMethod != R.ScaleMethod || FieldCorrectID != R.FieldCorrectID || SmallPages != R.SmallPages;
}

void TRLargePages::AssignTo(TRLargePages& Dest) const
{
    // The reference count, IsDataLoaded and the two saved records of Dest stay its own. Dest
    // therefore counts as modified when the values taken over differ from what it last recorded.
    Dest.FormulDefSymbol = FormulDefSymbol;
    Dest.FormulDefVersion = FormulDefVersion;
    Dest.PageAngle = PageAngle;
    Dest.Scale = Scale;
    Dest.ScaleMethod = ScaleMethod;
    Dest.FieldCorrectID = FieldCorrectID;
    Dest.SmallPages = SmallPages;
}

QString TRLargePages::AsText() const
{
    // PageDefID and the form's symbol and version are not written, so the text has to be read back
    // into a sheet that already knows them. A sheet with one page begins
    // PA=0,SM=0,SCX=100,SCY=100,FCID=,SPC=1,SPA_0=0 and goes on with the positions.
    QStringList items{QStringLiteral("PA=%1").arg(PageAngle),
                      QStringLiteral("SM=%1").arg(int(ScaleMethod)),
                      QStringLiteral("SCX=") + number(Scale.scaleX),
                      QStringLiteral("SCY=") + number(Scale.scaleY),
                      QStringLiteral("FCID=") + FieldCorrectID,
                      QStringLiteral("SPC=%1").arg(SmallPages.size())};
    for (size_t n = 0; n < SmallPages.size(); ++n) {
        const TRPageSetup_& p = SmallPages[n];
        items << QStringLiteral("SPA_%1=%2").arg(n).arg(p.PageAngle) << QStringLiteral("SPPX_%1=%2").arg(n).arg(p.PagePos.x())
              << QStringLiteral("SPPY_%1=%2").arg(n).arg(p.PagePos.y())
              << QStringLiteral("SPPCX_%1=%2").arg(n).arg(p.PagePosCorrect.x())
              << QStringLiteral("SPPCY_%1=%2").arg(n).arg(p.PagePosCorrect.y());
    }
    return commaText(items);
}

void TRLargePages::SetAsText(const QString& Text)
{
    QHash<QString, QString> values;
    for (const QString& item : SplitCommaText(Text)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // The first of several items with the same key wins. An item with no equals sign, or with
        // nothing before it, is dropped; later equals signs belong to the value, so FCID=a=b gives
        // a=b.
        if (eq > 0 && !values.contains(item.left(eq)))
            values.insert(item.left(eq), item.mid(eq + 1));
    }
    const auto whole = [&](const QString& Key) {
        bool ok = false;
        const int v = values.value(Key).trimmed().toInt(&ok);
        return ok ? v : 0;
    };
    const auto decimal = [&](const QString& Key) {
        bool ok = false;
        const double v = values.value(Key).trimmed().toDouble(&ok);
        // The conversion accepts inf and nan as numbers, so they are turned away here. A nan scale
        // would differ even from itself and leave the sheet modified for good.
        return ok && std::isfinite(v) ? v : 0.0;
    };
    PageAngle = whole(QStringLiteral("PA"));
    const int method = whole(QStringLiteral("SM"));
    // The range is checked before the cast, so a stored 7 becomes psm_auto and not a value outside
    // the enumeration.
    ScaleMethod = method >= psm_auto && method <= psm_ProportionalJustify ? TPageScaleMethod(method) : psm_auto;
    Scale = {decimal(QStringLiteral("SCX")), decimal(QStringLiteral("SCY"))};
    FieldCorrectID = values.value(QStringLiteral("FCID"));
    // a stored count is trusted only as far as a sheet can hold pages
    const int count = std::clamp(whole(QStringLiteral("SPC")), 0, MaxSmallPages);
    // Resizing keeps the slots already there and with them their PageDefID, which the text does
    // not carry; added slots start with 0. The clamp above makes a count of 40 into 16 and a
    // negative one into 0.
    SmallPages.resize(size_t(count));
    for (int n = 0; n < count; ++n) {
        TRPageSetup_& p = SmallPages[size_t(n)];
        const QString i = QString::number(n);
        p.PageAngle = whole(QStringLiteral("SPA_") + i);
        p.PagePos = QPoint(whole(QStringLiteral("SPPX_") + i), whole(QStringLiteral("SPPY_") + i));
        p.PagePosCorrect = QPoint(whole(QStringLiteral("SPPCX_") + i), whole(QStringLiteral("SPPCY_") + i));
    }
    // The values just read become the last saved state, so LastModified is false right after
    // loading. The original record is left alone, and OrgModified still tells whether the text
    // departs from it.
    IsDataLoaded = true;
    ClearLastModified();
}

// ---- the list of sheets ---------------------------------------------------------------------

int TPagesSetup::New()
{
    // A new sheet starts with no references and gets its first one in Add, which makes the list
    // its owner.
    return Add(new TRLargePages());
}

int TPagesSetup::Add(TRLargePages* PageSetup, const QString& DataID)
{
    // Each entry holds one reference, so adding the same sheet twice counts it twice. A null sheet
    // is not listed and gives -1 in place of an index.
    if (!PageSetup)
        return -1;
    PageSetup->AddRef();
    FLargePages.push_back({PageSetup, DataID});
    return Count() - 1;
}

void TPagesSetup::Delete(int Index)
{
    if (!valid(Index))
        return;
    // The pointer is taken out before the entry goes and released after it, since the release may
    // delete the sheet. Later entries move down by one, so indexes kept elsewhere shift.
    TRLargePages* p = FLargePages[size_t(Index)].Pages;
    FLargePages.erase(FLargePages.begin() + Index);
    p->ReleaseRef();
}

void TPagesSetup::Clear()
{
    // The entries are moved out first, so the list is already empty while its sheets are being
    // released.
    std::vector<Entry> old;
    old.swap(FLargePages);
    for (Entry& e : old)
        e.Pages->ReleaseRef();
}

int TPagesSetup::PageCount(int Index) const
{
    return valid(Index) ? int(FLargePages[size_t(Index)].Pages->SmallPages.size()) : 0;
}

bool TPagesSetup::Modified() const
{
    return std::any_of(FLargePages.begin(), FLargePages.end(), [](const Entry& e) { return e.Pages->LastModified(); });
}

void TPagesSetup::ClearModified()
{
    for (Entry& e : FLargePages) {
        e.Pages->ClearLastModified();
        e.Pages->ClearOrgModified();
    }
}

void TPagesSetup::AssignTo(TPagesSetup& Dest) const
{
    // Without this test, clearing Dest would empty the very list about to be copied.
    if (&Dest == this)
        return;
    Dest.Clear();
    // The entries are copied but the sheets are shared, each with one more reference. For a
    // separate copy of the values there is TRLargePages::AssignTo.
    for (const Entry& e : FLargePages)
        Dest.Add(e.Pages, e.DataID);
}

QString TPagesSetup::DataID(int Index) const
{
    return valid(Index) ? FLargePages[size_t(Index)].DataID : QString();
}

void TPagesSetup::SetDataID(int Index, const QString& ID)
{
    if (valid(Index))
        FLargePages[size_t(Index)].DataID = ID;
}

QString TPagesSetup::FieldCorrectIDByDataID(const QString& DataID) const
{
    // The first entry with this ID answers, while the setter below writes to all entries with it.
    // A sheet shared with another document carries the new value there too.
    for (const Entry& e : FLargePages)
        if (e.DataID == DataID)
            return e.Pages->FieldCorrectID;
    return QString();
}

void TPagesSetup::SetFieldCorrectIDByDataID(const QString& DataID, const QString& ID)
{
    for (Entry& e : FLargePages)
        if (e.DataID == DataID)
            e.Pages->FieldCorrectID = ID;
}

TRLargePages* TPagesSetup::LargePages(int Index) const
{
    // The pointer is lent without a reference. It lasts while some entry or other holder keeps the
    // sheet, so a caller that outlives the list needs its own AddRef.
    return valid(Index) ? FLargePages[size_t(Index)].Pages : nullptr;
}

QString TPagesSetup::AsText(int Index) const
{
    return valid(Index) ? FLargePages[size_t(Index)].Pages->AsText() : QString();
}

void TPagesSetup::SetAsText(int Index, const QString& Text)
{
    if (valid(Index))
        FLargePages[size_t(Index)].Pages->SetAsText(Text);
}

TRPageSetup_ TPagesSetup::SmallPage(int Index, int SmallIndex) const
{
    if (!valid(Index) || SmallIndex < 0 || SmallIndex >= PageCount(Index))
        return {};
    return FLargePages[size_t(Index)].Pages->SmallPages[size_t(SmallIndex)];
}

void TPagesSetup::SetSmallPage(int Index, int SmallIndex, const TRPageSetup_& Page)
{
    if (!valid(Index) || SmallIndex < 0 || SmallIndex >= MaxSmallPages)
        return;
    TRPageSetup& pages = FLargePages[size_t(Index)].Pages->SmallPages;
    // Slots skipped over are filled with empty pages: writing slot 3 of a sheet with one page
    // makes four slots, with 1 and 2 left at PageDefID 0.
    if (int(pages.size()) <= SmallIndex)
        pages.resize(size_t(SmallIndex) + 1);
    pages[size_t(SmallIndex)] = Page;
}

TScaleXY TPagesSetup::SheetScale(int Index) const
{
    const TRLargePages* p = LargePages(Index);
    // A wrong index counts as psm_auto, which keeps the psm_scale case from reading through a null
    // pointer. The negative pairs are signals for fitting, not percentages.
    switch (p ? p->ScaleMethod : psm_auto) {
    case psm_scale:
        return p->Scale;
    case psm_Justify:
        return {-1, -1};
    case psm_ProportionalJustify:
        return {-2, -2};
    default:
        return {100, 100};
    }
}

int TPagesSetup::SheetAngle(int Index) const
{
    const TRLargePages* p = LargePages(Index);
    return p ? p->PageAngle : 0;
}

QPoint TPagesSetup::SmallPagePosition(int Index, int Small, TPageScaleMethod Method, bool DualPagesMode) const
{
    const TRPageSetup_ p = SmallPage(Index, Small);
    // The first page, single mode and the fitting methods take the stored position as it is.
    if (!DualPagesMode || Small == 0 || Method == psm_Justify || Method == psm_ProportionalJustify)
        return p.PagePos + p.PagePosCorrect;
    // Only the position is scaled, not the correction: x 21000 at 50 percent with a correction of
    // 200 gives 10500 + 200 = 10700. Fractions are cut toward zero.
    const TScaleXY s = LargePages(Index) ? LargePages(Index)->Scale : TScaleXY{100, 100};
    return QPoint(int(std::trunc(p.PagePos.x() * s.scaleX / 100)), int(std::trunc(p.PagePos.y() * s.scaleY / 100))) +
           p.PagePosCorrect;
}

// ---- the basic setup of a set of documents ----------------------------------------------------

namespace {

TKVD2PageDefinition* pageDef(TKVD2FormulDefinition* Def, int ID)
{
    return Def && ID ? Def->PageDefByID(ID) : nullptr;
}

QPoint topLeft(const TRect& R)
{
    return QPoint(R.Left, R.Top);
}

// The sheets of one document as lists of page IDs (0: an empty side or a padding page).
std::vector<std::pair<std::vector<int>, bool>> sheetsOf(TKVD2FormulDefinition* Def, bool Dual)
{
    std::vector<std::pair<std::vector<int>, bool>> sheets;
    if (!Def)
        return sheets;
    // A form without dual pages falls through to its default pages even in dual mode, one page to
    // a sheet.
    if (Dual && Def->DualPagesCount() > 0) {
        for (int i = 0; i < Def->DualPagesCount(); ++i) {
            const TRDualPages d = Def->GetDualPage(i);
            sheets.push_back({{d.Page1ID, d.Page2ID}, d.EmptyPage});
        }
        return sheets;
    }
    for (int i = 0; i < Def->DefaultPageCount(); ++i) {
        // The page count may run past the stored list; such a position gets an entry made here, so
        // GetDefaultPage is not asked beyond the end.
        const TRDefaultPage p = i < int(Def->FDefaultPages.size()) ? Def->GetDefaultPage(i) : TRDefaultPage{0, i + 1, true};
        sheets.push_back({{p.ID}, p.EmptyPage || p.ID == 0});
    }
    return sheets;
}

}  // namespace

void CreateOrgPagesSetup(TKVD2VCLFormuls* Formuls, bool DualPagesMode, TPagesSetup& Setup)
{
    Setup.Clear();
    if (!Formuls)
        return;
    // the sheets already made for a form (symbol and version), to share with its next documents
    QHash<QString, std::vector<TRLargePages*>> byForm;
    for (int d = 0; d < Formuls->FormulDataCount(); ++d) {
        // Documents without a definition add no sheets. AllPagesToPrint skips the same ones, which
        // keeps its setup indexes in step.
        TKVD2FormulData* doc = Formuls->FormulData(d);
        TKVD2FormulDefinition* def = doc ? doc->FormulDefinition() : nullptr;
        if (!def)
            continue;
        const QString form = def->Symbol + QLatin1Char('=') + def->Version;
        std::vector<TRLargePages*>& shared = byForm[form];
        const auto sheets = sheetsOf(def, DualPagesMode);
        for (size_t j = 0; j < sheets.size(); ++j) {
            // Sheet j of a later document of the form reuses sheet j of the first: two documents
            // of two sheets each give four entries but two sheets, each held twice.
            if (j < shared.size()) {
                Setup.Add(shared[j], doc->DocID());
                continue;
            }
            auto* large = new TRLargePages();
            large->FormulDefSymbol = def->Symbol;
            large->FormulDefVersion = def->Version;
            const std::vector<int>& ids = sheets[j].first;
            for (size_t i = 0; i < ids.size(); ++i) {
                TRPageSetup_ small;
                small.PageDefID = ids[i];
                if (TKVD2PageDefinition* page = pageDef(def, ids[i])) {
                    small.PageAngle = DualPagesMode ? page->DefaultPrintRotateAngleForDualMode : page->DefaultPrintRotateAngle;
                    small.PagePos = topLeft(DualPagesMode ? page->DefaultPrintMarginsForDualMode : page->DefaultPrintMargins);
                }
                large->SmallPages.push_back(small);
            }
            // a dual sheet with an empty first side: the second page takes the first place
            if (DualPagesMode && ids.size() == 2 && ids[0] == 0)
                if (TKVD2PageDefinition* second = pageDef(def, ids[1])) {
                    // The second page's position is split in two, so that both parts add up to its
                    // dual margin: with a left margin of 500 and a dual one of 15000, the slots
                    // get 500 and 14500.
                    large->SmallPages[0].PagePos = topLeft(second->DefaultPrintMargins);
                    large->SmallPages[1].PagePos =
                        topLeft(second->DefaultPrintMarginsForDualMode) - topLeft(second->DefaultPrintMargins);
                }
            // Both records are taken after the filling, so the defaults do not count as a change.
            large->ClearLastModified();
            large->ClearOrgModified();
            Setup.Add(large, doc->DocID());
            shared.push_back(large);
        }
    }
}

TPagesToPrint AllPagesToPrint(TKVD2VCLFormuls* Formuls, bool DualPagesMode, const TPagesSetup& Setup)
{
    TPagesToPrint pages;
    if (!Formuls)
        return pages;
    // Padding sheets are counted too, because CreateOrgPagesSetup makes an entry for them as well.
    int setupIndex = 0;
    for (int d = 0; d < Formuls->FormulDataCount(); ++d) {
        TKVD2FormulData* doc = Formuls->FormulData(d);
        TKVD2FormulDefinition* def = doc ? doc->FormulDefinition() : nullptr;
        if (!def)
            continue;
        for (const auto& [ids, empty] : sheetsOf(def, DualPagesMode)) {
            TRPagesToPrint p;
            p.PageNo = int(pages.size()) + 1;
            // One page ID other than 0 is enough to make a sheet real, so a dual sheet with one
            // empty side is still printed.
            const bool padding = empty && std::all_of(ids.begin(), ids.end(), [](int id) { return id == 0; });
            p.EmptyPage = padding;
            p.PageIndex = padding ? -1 : p.PageNo - 1;
            p.PageSetupIndex = padding || setupIndex >= Setup.Count() ? -1 : setupIndex;
            // A sheet beyond the end of the setup is marked empty as well but keeps its PageIndex.
            // With two setups, the third sheet has PageNo 3, PageIndex 2 and PageSetupIndex -1.
            p.EmptyPage = p.EmptyPage || p.PageSetupIndex < 0;
            ++setupIndex;
            pages.push_back(p);
        }
    }
    return pages;
}

TPagesToPrint SelectPagesToPrint(const TPagesToPrint& All, const QString& List, QString* Error)
{
    if (List.trimmed().isEmpty())
        return All;
    // read as the print window reads its pages text; a sheet is counted from 1
    const TPagesTextReading reading = ReadPagesText(List);
    QString why = reading.Error;
    for (size_t i = 0; why.isEmpty() && i < reading.Pages.size(); ++i)
        if (reading.Pages[i] < 1)
            why = QStringLiteral("arkusze są liczone od 1");
    if (!why.isEmpty()) {
        // Error is written only on failure and may be null. Both texts are put in with one call,
        // so a percent sign and digit typed in the list are not taken for a placeholder.
        if (Error)
            *Error = QStringLiteral("Nieprawidłowa lista arkuszy: %1 (%2)").arg(List, why);
        return {};
    }
    TPagesToPrint out;
    // The order and any repeats of the reading are kept, and each sheet retains its PageNo. Asking
    // for 5 out of three sheets gives an empty result without an error.
    for (const int n : reading.Pages)
        if (n <= int(All.size()))
            out.push_back(All[size_t(n) - 1]);
    return out;
}

}  // namespace formqel
