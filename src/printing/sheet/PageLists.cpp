#include "printing/sheet/PageLists.h"

#include "base/Rounding.h"
#include "layoutlib/include/PagesText.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>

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

// What the gathered text holds that the clean-up after it looks for.
enum TGathered : unsigned {
    gat_Blank = 1,         // a blank (from a character outside the syntax)
    gat_OpenSemi = 2,      // "[;"
    gat_SemiSemi = 4,      // ";;"
};

// The text with its blanks gathered the way the page texts were always read, then brought to
// the few characters the items are split on; one pass, into Out:
//  - blanks around separators go, so that "1 , 2" and "[ 1" mean what they look like: a run
//    of blanks after "," or "[" or before "," vanishes, any other run becomes one blank (the
//    state "  " -> " ", ", " -> ",", " ," -> ",", "[ " -> "[" reach when repeated until nothing
//    changes); groups written side by side ("][") become a list ("],[");
//  - then separators inside a group become ";", every bracket "[" or "]", a separator right
//    after "S" joins the S to what follows, and anything outside the syntax is a blank.
// Returns the TGathered members found.
unsigned GatherAndMap(QStringView Text, std::u16string& Out)
{
    const qsizetype n = Text.size();
    // each character gives at most one, "[" after "]" two
    Out.resize(size_t(n) * 2);
    char16_t* const begin = Out.data();
    char16_t* o = begin;
    unsigned found = 0;
    bool inGroup = false, afterS = false;
    const auto map = [&](char16_t u) {
        if (u == ' ' || u == ',') {
            if (afterS) {
                afterS = false;
            } else if (inGroup) {
                if (o != begin && (o[-1] == '[' || o[-1] == ';'))
                    found |= o[-1] == '[' ? gat_OpenSemi : gat_SemiSemi;
                *o++ = u';';
            } else {
                *o++ = u',';
            }
        } else if ((u >= '0' && u <= '9') || u == '=' || u == 'A') {
            *o++ = u;
            afterS = false;
        } else if (u == '(' || u == '[' || u == '{') {
            *o++ = u'[';
            inGroup = true;
        } else if (u == ')' || u == ']' || u == '}') {
            *o++ = u']';
            inGroup = false;
        } else if (u == 'S') {
            *o++ = u;
            afterS = true;
        } else {
            *o++ = u' ';
            found |= gat_Blank;
        }
    };
    const char16_t* p = Text.utf16();
    char16_t last = 0;  // the last character of the gathered text; 0 at its start
    for (qsizetype i = 0; i < n;) {
        const char16_t u = p[i];
        if (u == ' ') {
            qsizetype j = i + 1;
            while (j < n && p[j] == ' ')
                ++j;
            // blanks at the start separate nothing (" 1" is page 1 alone, no empty sheet before it),
            // no more than blanks after a separator or before one
            if (last != 0 && last != ',' && last != '[' && !(j < n && p[j] == ','))
                map(last = u' ');
            i = j;
            continue;
        }
        if (u == '[' && last == ']')
            map(u',');
        map(last = u);
        ++i;
    }
    Out.resize(size_t(o - begin));
    return found;
}

// Every From (two characters) replaced by To (one to three characters), left to right, as one
// replace-all pass does.
void ReplaceAll(std::u16string& S, const char16_t (&From)[3], std::u16string_view To)
{
    const size_t n = S.size();
    size_t count = 0;
    for (size_t i = 0; i + 1 < n; ++i)
        if (S[i] == From[0] && S[i + 1] == From[1]) {
            ++count;
            ++i;
        }
    if (count == 0)
        return;
    std::u16string r;
    r.reserve(n - count * 2 + count * To.size());
    for (size_t i = 0; i < n;) {
        if (S[i] == From[0] && i + 1 < n && S[i + 1] == From[1]) {
            r.append(To);
            i += 2;
        } else {
            r.push_back(S[i++]);
        }
    }
    S.swap(r);
}

// Working texts kept between calls (one for reading, one for writing): a page text can be long,
// and a fresh buffer for each costs more than the work on it.
std::u16string& ReadBuffer()
{
    thread_local std::u16string buffer;
    return buffer;
}

std::u16string& WriteBuffer()
{
    thread_local std::u16string buffer;
    return buffer;
}

// Decimal digits of a number, to the end of S.
void AppendNumber(std::u16string& S, int Value)
{
    char16_t digits[12];
    char16_t* p = std::end(digits);
    // the magnitude as unsigned: the lowest int has no positive counterpart
    unsigned v = Value < 0 ? 0u - unsigned(Value) : unsigned(Value);
    do {
        *--p = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (Value < 0)
        *--p = u'-';
    S.append(p, size_t(std::end(digits) - p));
}

// Whether upper case would change the text: a lower-case letter or anything past ASCII.
bool MayHaveLowerCase(QStringView Text)
{
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || u >= 0x80)
            return true;
    }
    return false;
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

QString PagesTextHint()
{
    return QStringLiteral("Strony do wydruku po przecinku, np. 1,2,3; 1..3 lub 1-3 – strony od 1 do 3 (3..1 – w odwrotnej "
                          "kolejności); [1,2] – dwie strony na jednym arkuszu; S przed stroną – oczekiwanie przed jej "
                          "wydrukiem.");
}

namespace {

bool isAsciiDigit(QChar C)
{
    return C.unicode() >= '0' && C.unicode() <= '9';
}

// The end of the range mark ("..", ". .", "x", "-", with blanks around) that begins at or after
// From, or -1 when none is there.
qsizetype rangeMarkEnd(const QString& Text, qsizetype From)
{
    const qsizetype n = Text.size();
    qsizetype i = From;
    while (i < n && Text[i].isSpace())
        ++i;
    if (i < n && (Text[i] == QLatin1Char('x') || Text[i] == QLatin1Char('-'))) {
        ++i;
    } else if (i < n && Text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && Text[i].isSpace())
            ++i;
        if (i >= n || Text[i] != QLatin1Char('.'))
            return -1;
        ++i;
    } else {
        return -1;
    }
    while (i < n && Text[i].isSpace())
        ++i;
    return i < n && isAsciiDigit(Text[i]) ? i : -1;
}

}  // namespace

QString ExpandPageRanges(const QString& Text, QString* Error)
{
    if (!Text.contains(QLatin1Char('.')) && !Text.contains(QLatin1Char('x')) && !Text.contains(QLatin1Char('-')))
        return Text;
    QString out;
    const qsizetype n = Text.size();
    qsizetype i = 0;
    qsizetype copied = 0;
    qsizetype written = 0;  // pages of the ranges written out: a text of many ranges is bounded as one is
    while (i < n) {
        if (!isAsciiDigit(Text[i]) || (i > 0 && isAsciiDigit(Text[i - 1]))) {
            ++i;
            continue;
        }
        // a number, then one or more range marks each followed by a number
        const qsizetype start = i;
        while (i < n && isAsciiDigit(Text[i]))
            ++i;
        bool ranged = false;
        for (qsizetype next = rangeMarkEnd(Text, i); next >= 0; next = rangeMarkEnd(Text, i)) {
            ranged = true;
            i = next;
            while (i < n && isAsciiDigit(Text[i]))
                ++i;
        }
        if (!ranged)
            continue;
        formqel::TPagesTextReading reading = formqel::ReadPagesText(Text.mid(start, i - start));
        if (reading.Error.isEmpty() && written + qsizetype(reading.Pages.size()) > formqel::kMaxPagesRange)
            reading.Error = formqel::PagesTooManyText();
        if (!reading.Error.isEmpty()) {
            if (Error && Error->isEmpty())
                *Error = reading.Error;
            continue;
        }
        written += qsizetype(reading.Pages.size());
        out += QStringView(Text).mid(copied, start - copied);
        for (size_t k = 0; k < reading.Pages.size(); ++k) {
            if (k > 0)
                out += QLatin1Char(',');
            out += QString::number(reading.Pages[k]);
        }
        copied = i;
    }
    if (copied == 0)
        return Text;
    out += QStringView(Text).mid(copied);
    return out;
}

QString PagesTextError(const QString& Text)
{
    QString error;
    const QString expanded = ExpandPageRanges(Text, &error);
    // what is left once the ranges are written out: the syntax's own characters only
    const auto outside = [](QChar C) {
        return !isAsciiDigit(C) && !C.isSpace() && !QStringView(u",()[]{}SA=").contains(C);
    };
    if (error.isEmpty())
        if (const auto at = std::find_if(expanded.begin(), expanded.end(), outside); at != expanded.end())
            error = QStringLiteral("znak '%1' nie należy do spisu stron").arg(*at);
    return error.isEmpty() ? error : QStringLiteral("Nie można odczytać wyboru stron \"%1\": %2.").arg(Text, error);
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
    const QString upper = MayHaveLowerCase(Text) ? Text.toUpper() : Text;
    const QString expanded = ExpandPageRanges(Text);

    // the clean-up of the mapped text, each a replace-all pass in turn; without blanks only
    // the pairs the mapping saw can be there
    std::u16string& t = ReadBuffer();
    const unsigned found = GatherAndMap(expanded, t);
    if (found & gat_Blank) {
        ReplaceAll(t, u", ", u",");
        ReplaceAll(t, u" ,", u",");
    }
    if (found & (gat_Blank | gat_OpenSemi))
        ReplaceAll(t, u"[;", u"[0;");
    if (found & gat_Blank)
        ReplaceAll(t, u"[ ", u"[");
    if (found & (gat_Blank | gat_SemiSemi))
        ReplaceAll(t, u";;", u";");
    if (!t.empty() && t.back() == u',')
        t.pop_back();

    Clear();
    m_text = upper;
    int nextId = 0;
    int number = 0;
    ForEachItem(QStringView(t), QLatin1Char(','), [&](QStringView Item) {
        bool wait = false;
        double angle = 0;
        // the pages of one logical page get the ids that follow one another
        const int firstId = nextId + 1;
        ForEachItem(Item, QLatin1Char(';'), [&](QStringView Member) {
            if (Member.startsWith(QLatin1Char('S'))) {
                wait = true;
                Member = Member.mid(1);
            }
            while (Member.startsWith(QLatin1Char('[')))
                Member = Member.mid(1);
            while (Member.endsWith(QLatin1Char(']')))
                Member.chop(1);
            if (Member.size() >= 2 && Member[0] == QLatin1Char('A') && Member[1] == QLatin1Char('=')) {
                angle = ReadAngle(Member.mid(2));
                return;
            }
            int pageNumber = 0;
            if (ReadPageNumber(Member, pageNumber)) {
                TPagesRec* page = m_pages.Add(TPagesRec(++nextId, 0, pageNumber));
                if (angle != 0)
                    page->SetAngle(angle);
            }
            angle = 0;
        });
        QVector<int> ids(nextId - firstId + 1);
        std::iota(ids.begin(), ids.end(), firstId);
        m_items.emplace_back(++number, std::move(ids)).WaitBefore = wait;
    });
}

QString TLogPagesList::PagesText(const TLogPagesRec& Rec) const
{
    std::u16string s;
    AppendPagesText(Rec, s);
    return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

void TLogPagesList::AppendPagesText(const TLogPagesRec& Rec, std::u16string& S) const
{
    bool first = true;
    for (int id : Rec.Pages) {
        if (!first)
            S.push_back(u',');
        first = false;
        const TPagesRec* p = m_pages.FindById(id);
        AppendNumber(S, p ? p->PageNumber : 0);
    }
}

QString TLogPagesList::GetText() const
{
    std::u16string& s = WriteBuffer();
    s.clear();
    for (const TLogPagesRec& r : m_items) {
        if (r.Pages.isEmpty())
            continue;
        if (!s.empty())
            s.push_back(u',');
        if (r.WaitBefore)
            s.append(u"S ");
        const bool group = r.Pages.size() > 1;
        if (group)
            s.push_back(u'[');
        AppendPagesText(r, s);
        if (group)
            s.push_back(u']');
    }
    return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}
