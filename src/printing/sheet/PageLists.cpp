#include "printing/sheet/PageLists.h"

#include "base/Rounding.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// An angle in degrees, 0 <= a < 360; what is not a finite number turns nothing.
double FiniteNormalAngle(double Angle)
{
    if (!std::isfinite(Angle))
        return 0;
    if (Angle >= 0 && Angle < 360)
        return Angle;
    const double a = double(NormalizeAngle(static_cast<long double>(Angle)));
    return a >= 360 || a < 0 ? 0 : a;
}

// Splits the way the page texts were always split: items end at the delimiter or at a blank,
// blanks around a delimiter belong to it, leading blanks are skipped, and a delimiter gives
// an empty item when another delimiter follows it, when it begins the text or when it ends it.
// An empty text (or one of blanks alone) has no items. Each item goes to Take in turn.
template <class F>
void ForEachItem(QStringView Text, QChar Delimiter, F&& Take)
{
    const qsizetype n = Text.size();
    qsizetype i = 0;
    auto isBlank = [&](qsizetype k) { return k < n && Text[k].unicode() <= ' '; };
    while (isBlank(i))
        ++i;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && Text[i].unicode() > ' ' && Text[i] != Delimiter)
            ++i;
        Take(Text.mid(start, i - start));
        while (isBlank(i))
            ++i;
        if (i < n && Text[i] == Delimiter) {
            if (i + 1 == n)
                Take(QStringView());
            do
                ++i;
            while (isBlank(i));
        }
    }
}

// A page number: decimal digits alone, nothing else; empty reads as 0. Numbers that do not
// fit an int do not read.
bool ReadPageNumber(QStringView Member, int& Value)
{
    qint64 v = 0;
    for (QChar c : Member) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
        if (v > std::numeric_limits<int>::max())
            return false;
    }
    Value = int(v);
    return true;
}

// The number after "A=": its leading digits, the rest ignored ("A=9X" turns 9 degrees). Only
// digits can stand there (signs, points and exponents are separators by then), so the angle
// is taken modulo 360 digit by digit: any length reads, exactly.
double ReadAngle(QStringView Digits)
{
    int v = 0;
    for (QChar c : Digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        v = (v * 10 + (c.unicode() - '0')) % 360;
    }
    return v;
}

void ReplaceUntilStable(QString& s, std::initializer_list<std::pair<const char*, const char*>> Pairs)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [from, to] : Pairs) {
            const QLatin1String f(from);
            if (s.contains(f)) {
                s.replace(f, QLatin1String(to));
                changed = true;
            }
        }
    }
}

}  // namespace

// ---- TPagesRec

TPagesRec::TPagesRec(int Id, double Angle, int PageNumber) : Id(Id), PageNumber(PageNumber)
{
    SetAngle(Angle);
}

void TPagesRec::SetAngle(double Value)
{
    Angle = FiniteNormalAngle(Value);
    if (m_panel)
        m_panel->SetPageAngle(Angle);
}

void TPagesRec::SetPanel(TPagePanelLink* Value)
{
    if (m_panel == Value)
        return;
    m_panel = Value;
    if (m_panel) {
        m_panel->SetPageAngle(Angle);
        m_panel->MovePageTo(ScreenLeft, ScreenTop);
    }
}

void TPagesRec::ResetPosition()
{
    X = Y = ScreenLeft = ScreenTop = BaseX = BaseY = 0;
    m_panel = nullptr;
    Positioned = false;
}

bool TPagesRec::IsSelected() const
{
    return m_panel ? m_panel->IsPageSelected() : Selected;
}

void TPagesRec::SetSelected(bool Value)
{
    Selected = Value;
    if (m_panel)
        m_panel->SetPageSelected(Value);
}

// ---- TPagesList

TPagesRec* TPagesList::FindById(int Id) const
{
    // a parse gives the ids 1, 2, 3 ... in order: the place first
    if (Id >= 1 && Id <= Count() && m_items[size_t(Id - 1)].Id == Id)
        return &m_items[size_t(Id - 1)];
    for (TPagesRec& p : m_items)
        if (p.Id == Id)
            return &p;
    return nullptr;
}

TPagesRec* TPagesList::Add(const TPagesRec& Rec)
{
    m_items.push_back(Rec);
    return &m_items.back();
}

// ---- TLogPagesRec

TLogPagesRec::TLogPagesRec(int Number, QVector<int> Ids) : Number(Number), Pages(std::move(Ids)) {}

void TLogPagesRec::SetAdjust(TPageAdjust Member)
{
    auto bit = [](TPageAdjust m) { return quint16(1u << m); };
    quint16 removes = 0;
    switch (Member) {
    case pad_FitWidth:
    case pad_FitHeight:
        removes = bit(pad_Stretch) | bit(pad_FitKeepRatio);
        break;
    case pad_Stretch:
        removes = bit(pad_FitWidth) | bit(pad_FitHeight) | bit(pad_FitKeepRatio);
        break;
    case pad_AlignLeft:
        removes = bit(pad_AlignRight);
        break;
    case pad_AlignRight:
        removes = bit(pad_AlignLeft);
        break;
    case pad_AlignTop:
        removes = bit(pad_AlignBottom);
        break;
    case pad_AlignBottom:
        removes = bit(pad_AlignTop);
        break;
    case pad_FitKeepRatio:
        removes = bit(pad_FitWidth) | bit(pad_FitHeight) | bit(pad_Stretch);
        break;
    case pad_ArrangeLeftToRight:
    case pad_ArrangeTopToBottom:
        break;
    }
    AdjustFlags = quint16((AdjustFlags & ~removes) | bit(Member));
}

void TLogPagesRec::ClearAdjust(TPageAdjust Member)
{
    AdjustFlags = quint16(AdjustFlags & ~(1u << Member));
}

// ---- TLogPagesList

TLogPagesRec* TLogPagesList::FindByNumber(int Number) const
{
    for (TLogPagesRec& r : m_items)
        if (r.Number == Number)
            return &r;
    return nullptr;
}

void TLogPagesList::Clear()
{
    m_pages.Clear();
    m_items.clear();
    m_text.clear();
}

void TLogPagesList::SetText(const QString& Text)
{
    if (Text == m_text)
        return;
    const QString upper = Text.toUpper();

    // Blanks around separators go, so that "1 , 2" and "[ 1" mean what they look like; groups
    // written side by side become a list.
    QString s = Text;
    ReplaceUntilStable(s, {{"  ", " "}, {", ", ","}, {" ,", ","}, {"[ ", "["}});
    s.replace(QLatin1String("]["), QLatin1String("],["));

    // One pass: separators inside a group become ";", every bracket "[" or "]", a separator
    // right after "S" joins the S to what follows, anything outside the syntax is a blank.
    bool inGroup = false, afterS = false;
    QString t;
    t.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == ' ' || u == ',') {
            if (afterS)
                afterS = false;
            else
                t.append(QLatin1Char(inGroup ? ';' : ','));
        } else if ((u >= '0' && u <= '9') || u == '=' || u == 'A') {
            t.append(c);
            afterS = false;
        } else if (u == '(' || u == '[' || u == '{') {
            t.append(QLatin1Char('['));
            inGroup = true;
        } else if (u == ')' || u == ']' || u == '}') {
            t.append(QLatin1Char(']'));
            inGroup = false;
        } else if (u == 'S') {
            t.append(c);
            afterS = true;
        } else {
            t.append(QLatin1Char(' '));
        }
    }
    t.replace(QLatin1String(", "), QLatin1String(","));
    t.replace(QLatin1String(" ,"), QLatin1String(","));
    t.replace(QLatin1String("[;"), QLatin1String("[0;"));
    t.replace(QLatin1String("[ "), QLatin1String("["));
    t.replace(QLatin1String(";;"), QLatin1String(";"));
    if (t.endsWith(QLatin1Char(',')))
        t.chop(1);

    Clear();
    m_text = upper;
    int nextId = 0;
    int number = 0;
    ForEachItem(t, QLatin1Char(','), [&](QStringView Item) {
        bool wait = false;
        double angle = 0;
        QVector<int> ids;
        ForEachItem(Item, QLatin1Char(';'), [&](QStringView Member) {
            if (Member.startsWith(QLatin1Char('S'))) {
                wait = true;
                Member = Member.mid(1);
            }
            while (Member.startsWith(QLatin1Char('[')))
                Member = Member.mid(1);
            while (Member.endsWith(QLatin1Char(']')))
                Member.chop(1);
            if (Member.startsWith(QLatin1String("A="))) {
                angle = ReadAngle(Member.mid(2));
                return;
            }
            int pageNumber = 0;
            if (ReadPageNumber(Member, pageNumber)) {
                TPagesRec* page = m_pages.Add(TPagesRec(++nextId, 0, pageNumber));
                if (angle != 0)
                    page->SetAngle(angle);
                ids.append(page->Id);
            }
            angle = 0;
        });
        m_items.emplace_back(++number, std::move(ids)).WaitBefore = wait;
    });
}

QString TLogPagesList::PagesText(const TLogPagesRec& Rec) const
{
    QString s;
    for (int id : Rec.Pages) {
        if (!s.isEmpty())
            s.append(QLatin1Char(','));
        const TPagesRec* p = m_pages.FindById(id);
        s.append(QString::number(p ? p->PageNumber : 0));
    }
    return s;
}

QString TLogPagesList::GetText() const
{
    QString s;
    for (const TLogPagesRec& r : m_items) {
        if (r.Pages.isEmpty())
            continue;
        if (!s.isEmpty())
            s.append(QLatin1Char(','));
        if (r.WaitBefore)
            s.append(QLatin1String("S "));
        const bool group = r.Pages.size() > 1;
        if (group)
            s.append(QLatin1Char('['));
        s.append(PagesText(r));
        if (group)
            s.append(QLatin1Char(']'));
    }
    return s;
}
