/*
 * Turns print settings, logical pages and printer records into text for storage and back. Settings
 * are KEY=value lines; a logical page puts a comma text into one line, and its pages nest further
 * comma texts in that, each level quoted again. Reading creates no pages: it looks up logical
 * pages by number and pages by id and skips those it can't find, so the list must be built before
 * stored lines are applied. The printer record stands apart, as bytes behind a header written in
 * hex.
 */
#include "printing/PrintSettingsText.h"

#include "base/QelUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

// ---- numbers

QString FormatFixedReal(double Value, int Decimals)
{
    Decimals = std::clamp(Decimals, 0, 9);
    qint64 pow10 = 1;
    for (int i = 0; i < Decimals; ++i)
        pow10 *= 10;
    // Rounds the number as one integer before splitting it, so a carry reaches the whole part:
    // 1.999 with 2 decimals becomes 200 and prints "2.00".
    const double scaledAbs = std::fabs(Value) * double(pow10);
    // beyond what a qint64 holds (or not a number at all) there is nothing sensible to keep
    const qint64 scaled = (std::isfinite(scaledAbs) && scaledAbs < 9.0e18) ? std::llround(scaledAbs) : 0;
    QString out;
    // The sign needs a digit that survives rounding: -0.001 with 2 decimals gives "0.00", not
    // "-0.00".
    if (Value < 0 && scaled != 0)
        out += QLatin1Char('-');
    out += QString::number(scaled / pow10);
    if (Decimals > 0) {
        out += QLatin1Char('.');
        out += QString::number(scaled % pow10).rightJustified(Decimals, QLatin1Char('0'));
    }
    return out;
}

// Checks the whole text by hand before converting, so blanks, a decimal comma and words such as
// "inf" give nullopt. One digit on either side of the point is enough: ".5" and "5." pass.
std::optional<double> ParseStoredReal(const QString& Text)
{
    const qsizetype n = Text.size();
    qsizetype i = 0;
    const auto isDigit = [&](qsizetype k) { return k < n && Text[k] >= QLatin1Char('0') && Text[k] <= QLatin1Char('9'); };
    if (i < n && (Text[i] == QLatin1Char('+') || Text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (isDigit(i))
        ++i, ++digits;
    if (i < n && Text[i] == QLatin1Char('.')) {
        ++i;
        while (isDigit(i))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (Text[i] == QLatin1Char('e') || Text[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (Text[i] == QLatin1Char('+') || Text[i] == QLatin1Char('-')))
            ++i;
        if (!isDigit(i))
            return std::nullopt;
        while (isDigit(i))
            ++i;
    }
    if (i != n)
        return std::nullopt;
    // only ASCII is left; from_chars reads without the locale and knows no leading "+"
    QByteArray latin = Text.toLatin1();
    if (latin.startsWith('+'))
        latin.remove(0, 1);
    double v = 0;
    const auto [end, ec] = std::from_chars(latin.constData(), latin.constData() + latin.size(), v);
    // A well-formed text can still be out of range, such as "1e999"; from_chars reports that and
    // the result is nullopt.
    if (ec != std::errc() || end != latin.constData() + latin.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Reads leading digits and stops at the first other character: "12ab" gives 12, "ab" gives 0. A
// caller can't tell an unreadable text from a stored 0.
qint64 ParseStoredInt(const QString& Text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < Text.size() && (Text[i] == QLatin1Char('+') || Text[i] == QLatin1Char('-')))
        negative = Text[i++] == QLatin1Char('-');
    qint64 v = 0;
    for (; i < Text.size() && Text[i] >= QLatin1Char('0') && Text[i] <= QLatin1Char('9'); ++i) {
        const int d = Text[i].unicode() - '0';
        // Tested before multiplying, because signed overflow is undefined. A number that is too
        // large gives 0, not the limit.
        if (v > (std::numeric_limits<qint64>::max() - d) / 10)
            return 0;
        v = v * 10 + d;
    }
    return negative ? -v : v;
}

namespace {

int ClampedInt(qint64 V, int Lo, int Hi)
{
    return int(std::clamp<qint64>(V, Lo, Hi));
}

QString Line(const char* Key, const QString& Value)
{
    return QLatin1String(Key) + QLatin1Char('=') + Value;
}

QString Line(const char* Key, qint64 Value)
{
    return Line(Key, QString::number(Value));
}

bool IsOne(const std::optional<QString>& V)
{
    return V && *V == QLatin1String("1");
}

}  // namespace

// ---- comma texts

QString SettingsCommaText(const QStringList& Lines)
{
    // Without the quotes, a list of one empty line would give the same text as an empty list.
    if (Lines.size() == 1 && Lines.front().isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const QString& s = Lines[i];
        // a NUL is quoted too: every line comes back whole, whatever it holds
        const bool quote = std::any_of(s.begin(), s.end(), [](QChar c) {
            return c.unicode() <= ' ' || c == QLatin1Char('"') || c == QLatin1Char(',');
        });
        if (i > 0)
            out += QLatin1Char(',');
        // Inner quotes are doubled, which lets a quoted comma text sit inside another one: A="x"
        // becomes "A=""x""".
        if (quote)
            out += QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        else
            out += s;
    }
    return out;
}

QStringList SettingsCommaLines(const QString& Text)
{
    return SplitDelimitedText(Text, QLatin1Char(','), QLatin1Char('"'));
}

// Takes the first line whose text before the first "=" is exactly Key, case included. The value
// may hold "=" itself: "P1=ID=3" gives "ID=3" for P1. nullopt means there is no such line; an
// empty string means the line has no value.
std::optional<QString> LineValue(const QStringList& Lines, const QString& Key)
{
    for (const QString& line : Lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq == Key.size() && line.startsWith(Key))
            return line.mid(eq + 1);
    }
    return std::nullopt;
}

// Collects the lines P1, P2 and so on up to Count, sorted by number whatever their order in the
// text. The settings keys P, PS and PE begin with the same letter but drop out here, as no digits
// follow it.
std::map<int, QString> NumberedValues(const QStringList& Lines, qint64 Count)
{
    std::map<int, QString> out;
    for (const QString& line : Lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 2 || line[0] != QLatin1Char('P'))
            continue;
        bool digitsOnly = true;
        for (qsizetype k = 1; k < eq; ++k)
            digitsOnly = digitsOnly && line[k] >= QLatin1Char('0') && line[k] <= QLatin1Char('9');
        if (!digitsOnly || line[1] == QLatin1Char('0'))
            continue;
        const qint64 n = ParseStoredInt(line.mid(1, eq - 1));
        if (n < 1 || n > Count || n > std::numeric_limits<int>::max())
            continue;
        out.emplace(int(n), line.mid(eq + 1));  // the first line of a number counts
    }
    return out;
}

// ---- logical pages

QString PageRecordText(const TPagesRec& Page)
{
    // N is written but not read back: ApplyPageRecord finds the page by ID alone.
    return SettingsCommaText({Line("ID", Page.Id), Line("N", Page.PageNumber), Line("A", FormatFixedReal(Page.Angle, 2)),
                             Line("XO", Page.BaseX), Line("YO", Page.BaseY), Line("X", Page.X), Line("Y", Page.Y)});
}

QString LogPageRecordText(const TLogPagesRec& Rec, const TPagesList& Pages)
{
    QStringList items{Line("N", Rec.Number), Line("W", Rec.WaitBefore ? 1 : 0), Line("S", FormatFixedReal(Rec.Scale, 5)),
                      Line("SH", FormatFixedReal(Rec.ScaleHeight, 5)), Line("C", Rec.Pages.size()),
                      Line("ACT", Rec.AdjustFlags)};
    // An id without a page leaves a gap: for ids 4, 9 and 7 with no page 9, the text holds C=3, P1
    // and P3. C must count the gap too, since the reader ignores numbers above C and would lose
    // P3.
    for (qsizetype j = 0; j < Rec.Pages.size(); ++j)
        if (const TPagesRec* page = Pages.FindById(Rec.Pages[j]))
            items.append(QLatin1Char('P') + QString::number(j + 1) + QLatin1Char('=') + PageRecordText(*page));
    return SettingsCommaText(items);
}

QString LogPageLine(const TLogPagesList& List, int Index)
{
    if (Index < 0 || Index >= List.Count())
        return QString();
    return QLatin1Char('P') + QString::number(Index + 1) + QLatin1Char('=') + LogPageRecordText(*List.GetItem(Index), List.Pages());
}

namespace {

// A scale outside the limits is refused, not clamped as coordinates are, so the caller can keep
// its current scale or choose another.
std::optional<double> StoredScale(const std::optional<QString>& V)
{
    if (!V)
        return std::nullopt;
    const std::optional<double> s = ParseStoredReal(*V);
    if (!s || *s < kStoredScaleMin || *s > kStoredScaleMax)
        return std::nullopt;
    return s;
}

int StoredCoord(const QString& V)
{
    return ClampedInt(ParseStoredInt(V), -kStoredCoordLimit, kStoredCoordLimit);
}

// Changes nothing when ID is missing, beyond int or unknown. An angle that can't be read, or a
// base with only one of XO and YO, leaves the old value.
void ApplyPageRecord(const QString& RecordText, TPagesList& Pages)
{
    const QStringList items = SettingsCommaLines(RecordText);
    const std::optional<QString> id = LineValue(items, QStringLiteral("ID"));
    if (!id)
        return;
    const qint64 n = ParseStoredInt(*id);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return;
    TPagesRec* page = Pages.FindById(int(n));
    if (!page)
        return;
    if (const std::optional<QString> a = LineValue(items, QStringLiteral("A")))
        if (const std::optional<double> angle = ParseStoredReal(*a))
            page->SetAngle(*angle);
    const std::optional<QString> xo = LineValue(items, QStringLiteral("XO"));
    const std::optional<QString> yo = LineValue(items, QStringLiteral("YO"));
    if (xo && yo) {
        page->BaseX = StoredCoord(*xo);
        page->BaseY = StoredCoord(*yo);
    }
    const std::optional<QString> x = LineValue(items, QStringLiteral("X"));
    const std::optional<QString> y = LineValue(items, QStringLiteral("Y"));
    // A record without both X and Y clears Positioned but leaves the old coordinates in the page.
    page->Positioned = x && y;
    if (page->Positioned) {
        page->X = StoredCoord(*x);
        page->Y = StoredCoord(*y);
    }
}

}  // namespace

// The logical page is chosen by N inside the record, not by the P number of its line. False means
// that N was missing, out of range or not in the list, and that nothing was changed.
bool ApplyLogPageRecord(const QString& RecordText, TLogPagesList& List)
{
    const QStringList items = SettingsCommaLines(RecordText);
    const std::optional<QString> number = LineValue(items, QStringLiteral("N"));
    if (!number)
        return false;
    const qint64 n = ParseStoredInt(*number);
    if (n < 1 || n > std::numeric_limits<int>::max())
        return false;
    TLogPagesRec* rec = List.FindByNumber(int(n));
    if (!rec)
        return false;
    rec->WaitBefore = IsOne(LineValue(items, QStringLiteral("W")));
    if (const std::optional<double> s = StoredScale(LineValue(items, QStringLiteral("S"))))
        rec->Scale = *s;
    // Must come after S, because an unusable SH falls back to the Scale just set. With no SH at
    // all, ScaleHeight stays as it was.
    if (const std::optional<QString> sh = LineValue(items, QStringLiteral("SH")))
        rec->ScaleHeight = StoredScale(sh).value_or(rec->Scale);
    if (const std::optional<QString> act = LineValue(items, QStringLiteral("ACT")))
        rec->AdjustFlags = quint16(ParseStoredInt(*act) & ((1 << (pad_FitKeepRatio + 1)) - 1));
    const qint64 count = ParseStoredInt(LineValue(items, QStringLiteral("C")).value_or(QString()));
    for (const auto& [j, text] : NumberedValues(items, count))
        ApplyPageRecord(text, List.Pages());
    return true;
}

// ---- the settings of one form on one printer

QStringList WritePrintSettingsLines(const TStoredPrintSettings& S, const TLogPagesList& List)
{
    QStringList lines{Line("FPP", S.PerFormDevMode ? 1 : 0)};
    if (S.Copies > 1)
        lines.append(Line("CC", S.Copies));
    lines.append(Line("EP", S.EasyView ? 1 : 0));
    // These five switches are written only with EasyView on. ReadPrintSettingsLines takes missing
    // ones as off, so their values don't outlast a save with EasyView off.
    if (S.EasyView) {
        lines.append(Line("AP", S.AdjustToPage ? 1 : 0));
        lines.append(Line("RA", S.KeepRatio ? 1 : 0));
        lines.append(Line("TP", S.TwoPages ? 1 : 0));
        lines.append(Line("RC", S.Recto ? 1 : 0));
        lines.append(Line("RCR", S.RectoReversed ? 1 : 0));
    }
    lines.append(Line("O", S.Orientation == 1 ? 1 : 0));
    lines.append(Line("P", S.PagesText));
    lines.append(Line("PS", S.FirstLogPage));
    lines.append(Line("PE", S.LastLogPage));
    lines.append(Line("LC", S.LayerStates));
    lines.append(Line("CN", S.CorrectionChoices));
    lines.append(Line("C", List.Count()));
    for (int i = 0; i < List.Count(); ++i)
        lines.append(LogPageLine(List, i));
    return lines;
}

// Reads the plain settings and leaves the numbered page lines to ApplyStoredLogPages. The Has
// flags tell a missing key from one stored with its default value.
TReadPrintSettings ReadPrintSettingsLines(const QStringList& Lines)
{
    TReadPrintSettings r;
    TStoredPrintSettings& v = r.Values;
    const auto value = [&](const char* key) { return LineValue(Lines, QLatin1String(key)); };
    v.PerFormDevMode = ParseStoredInt(value("FPP").value_or(QString())) != 0;
    if (const std::optional<QString> o = value("O")) {
        r.HasOrientation = true;
        v.Orientation = ParseStoredInt(*o) == 1 ? 1 : 0;
    }
    v.PagesText = value("P").value_or(QString());
    v.FirstLogPage = ClampedInt(ParseStoredInt(value("PS").value_or(QString())), 0, std::numeric_limits<int>::max());
    v.LastLogPage = ClampedInt(ParseStoredInt(value("PE").value_or(QString())), 0, std::numeric_limits<int>::max());
    // An empty LC still counts as present: LayerStatesText gives an empty text when all layers
    // print, which is not the same as nothing stored.
    if (const std::optional<QString> lc = value("LC")) {
        r.HasLayerStates = true;
        v.LayerStates = *lc;
    }
    if (const std::optional<QString> cn = value("CN")) {
        r.HasCorrectionChoices = true;
        v.CorrectionChoices = *cn;
    }
    if (const std::optional<QString> cc = value("CC"))
        v.Copies = ClampedInt(ParseStoredInt(*cc), 1, 1000);
    if (const std::optional<QString> ep = value("EP")) {
        r.HasEasyView = true;
        v.EasyView = *ep == QLatin1String("1");
    }
    v.AdjustToPage = IsOne(value("AP"));
    v.KeepRatio = IsOne(value("RA"));
    v.TwoPages = IsOne(value("TP"));
    v.Recto = IsOne(value("RC"));
    v.RectoReversed = IsOne(value("RCR"));
    return r;
}

// Returns how many records found their logical page; 0 means the list is unchanged. Records are
// applied by rising P number, so of two with the same N both count and the later one overwrites.
int ApplyStoredLogPages(const QStringList& Lines, TLogPagesList& List)
{
    int applied = 0;
    const qint64 count = ParseStoredInt(LineValue(Lines, QStringLiteral("C")).value_or(QString()));
    for (const auto& [i, text] : NumberedValues(Lines, count))
        applied += ApplyLogPageRecord(text, List) ? 1 : 0;
    return applied;
}

// ---- the printer settings record

namespace {

constexpr char kMagic[4] = {'T', 'V', 'P', 'S'};
constexpr int kHeaderSize = 4 + 2 + 4 + 4;
constexpr quint32 kKnownFields = 0xFF;

// Writes the lowest byte first on any machine: 0x1234 in 2 bytes gives 34 12.
void Put(QByteArray& B, quint64 V, int Bytes)
{
    for (int i = 0; i < Bytes; ++i)
        B.append(char((V >> (8 * i)) & 0xFF));
}

// Reads back what Put wrote, front to back. A read past the end returns false and moves neither
// position nor target, so reads can be chained with &&. It keeps only a reference, so the byte
// array must outlive it.
class Reader {
public:
    explicit Reader(const QByteArray& B) : m_b(B) {}
    bool Get(quint64& V, int Bytes)
    {
        if (m_pos + Bytes > m_b.size())
            return false;
        V = 0;
        for (int i = 0; i < Bytes; ++i)
            V |= quint64(quint8(m_b[m_pos + i])) << (8 * i);
        m_pos += Bytes;
        return true;
    }
    bool GetInt(int& V)
    {
        quint64 u = 0;
        if (!Get(u, 4))
            return false;
        V = qint32(quint32(u));
        return true;
    }
    bool GetBool(bool& V)
    {
        quint64 u = 0;
        if (!Get(u, 1))
            return false;
        V = u != 0;
        return true;
    }
    bool GetBytes(QByteArray& V, qsizetype N)
    {
        if (m_pos + N > m_b.size())
            return false;
        V = m_b.mid(m_pos, N);
        m_pos += N;
        return true;
    }

private:
    const QByteArray& m_b;
    qsizetype m_pos = 0;
};

}  // namespace

// The order and widths here are the format, and DecodePrinterSettings must follow them exactly. It
// ignores bytes after the model name, so a new value belongs at the end.
QString EncodePrinterSettings(const TPrinterSettingsRecord& Rec)
{
    QByteArray body;
    Put(body, quint32(Rec.PaperId), 4);
    Put(body, quint32(Rec.PaperWidth), 4);
    Put(body, quint32(Rec.PaperHeight), 4);
    Put(body, Rec.Orientation == 1 ? 1 : 0, 1);
    Put(body, quint32(Rec.Copies), 4);
    Put(body, Rec.Collate ? 1 : 0, 1);
    Put(body, quint32(Rec.Duplex), 4);
    Put(body, Rec.Color ? 1 : 0, 1);
    Put(body, quint32(Rec.Resolution), 4);
    Put(body, quint32(Rec.Source), 4);
    // The size field has 2 bytes, so the name is limited to 65535 bytes of UTF-8, not characters.
    const QByteArray model = Rec.MakeAndModel.toUtf8().left(0xFFFF);
    Put(body, quint64(model.size()), 2);
    body += model;

    QByteArray all(kMagic, 4);
    Put(all, TPrinterSettingsRecord::kVersion, 2);
    Put(all, Rec.Fields & kKnownFields, 4);
    // Counts header and body, so the body must be complete by now: with an empty model name, 14 +
    // 33 = 47.
    Put(all, quint64(kHeaderSize + body.size()), 4);
    all += body;
    return QString::fromLatin1(all.toHex().toUpper());
}

std::optional<TPrinterSettingsRecord> DecodePrinterSettings(const QString& Hex)
{
    if (Hex.size() % 2 != 0)
        return std::nullopt;
    // QByteArray::fromHex skips characters that aren't hex digits instead of failing, so they are
    // refused beforehand.
    for (const QChar c : Hex)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(Hex.toLatin1());
    if (bytes.size() < kHeaderSize || !bytes.startsWith(QByteArray(kMagic, 4)))
        return std::nullopt;
    Reader in(bytes);
    QByteArray magic;
    quint64 version = 0, fields = 0, length = 0;
    in.GetBytes(magic, 4);
    in.Get(version, 2);
    in.Get(fields, 4);
    in.Get(length, 4);
    // Any version but 0 is accepted, while the length must match to the byte, so a text cut short
    // is refused.
    if (version == 0 || length != quint64(bytes.size()))
        return std::nullopt;
    TPrinterSettingsRecord r;
    r.Version = quint16(version);
    r.Fields = quint32(fields) & kKnownFields;
    bool orientation = false;
    quint64 modelLength = 0;
    QByteArray model;
    // later versions add after what this one knows
    const bool ok = in.GetInt(r.PaperId) && in.GetInt(r.PaperWidth) && in.GetInt(r.PaperHeight) &&
                    in.GetBool(orientation) && in.GetInt(r.Copies) && in.GetBool(r.Collate) && in.GetInt(r.Duplex) &&
                    in.GetBool(r.Color) && in.GetInt(r.Resolution) && in.GetInt(r.Source) && in.Get(modelLength, 2) &&
                    in.GetBytes(model, qsizetype(modelLength));
    if (!ok)
        return std::nullopt;
    r.Orientation = orientation ? 1 : 0;
    r.MakeAndModel = QString::fromUtf8(model);
    return r;
}

// ---- "LC" and "CN"

QString LayerStatesText(const QVector<TLayerState>& States)
{
    // One layer that doesn't print is enough to list them all: layers 1 and 2 with 2 off give
    // "1=1,2=0". An empty list gives a null string.
    if (std::all_of(States.begin(), States.end(), [](const TLayerState& s) { return s.Printed; }))
        return QString();
    QStringList items;
    for (const TLayerState& s : States)
        items.append(QString::number(s.Layer) + (s.Printed ? QLatin1String("=1") : QLatin1String("=0")));
    return SettingsCommaText(items);
}

// Only an exact "0" holds a layer back; a layer the text doesn't name is printed.
bool LayerPrintedByStates(const QString& StatesText, int Layer)
{
    const std::optional<QString> v = LineValue(SettingsCommaLines(StatesText), QString::number(Layer));
    return !(v && *v == QLatin1String("0"));
}

QString CorrectionChoice(const QString& ChoicesText, const QString& LayersKey)
{
    return LineValue(SettingsCommaLines(ChoicesText), LayersKey).value_or(QString());
}

// Returns the new text and leaves ChoicesText as it is, so the caller must keep the result. An
// empty Section removes the choice.
QString SetCorrectionChoice(const QString& ChoicesText, const QString& LayersKey, const QString& Section)
{
    QStringList items = SettingsCommaLines(ChoicesText);
    const QString prefix = LayersKey + QLatin1Char('=');
    const auto found = std::find_if(items.begin(), items.end(), [&](const QString& s) { return s.startsWith(prefix); });
    if (Section.isEmpty()) {
        if (found != items.end())
            items.erase(found);
    } else if (found != items.end()) {
        *found = prefix + Section;
    } else {
        items.append(prefix + Section);
    }
    // the store keeps nothing rather than a lone empty line
    items.removeAll(QString());
    // A key with a comma, such as "1,2", stays one item because SettingsCommaText quotes it.
    return items.isEmpty() ? QString() : SettingsCommaText(items);
}
