// layoutcompare: a form's pages as the screen shows them beside the same pages as the print
// layout draws them, from one set of data.
//
//   layoutcompare <set data text> --form SYMBOL [--dpi D] [--page N] --out DIR [--pageshot EXE]
//
// The set is opened through the program's document model. Each page is drawn by pageshot
// (the page view) and by the layout library with the texts the program hands to it, both at
// D dots per inch. Both are binarised and compared:
//   (a) lines, rectangles and shading outside the text elements: the ink of each must find
//       ink in the other within 2 px, for at least 98 % of its pixels, both ways;
//   (b) each text element: its ink boxes agree within 0.5 mm, and so do its line counts;
//       a text drawn at its natural width (a field's memo) may end 3 % of its length
//       further or nearer on the side away from its alignment: the screen sets a whole
//       pixel size (up to half a pixel from the exact one, 2-4 % at the 12-25 px of form
//       text at 150 dpi) with whole-pixel advances, the print the exact size. Texts spread
//       over their box (labels, combs) have both ends fixed and get no such slack;
//   (c) every field's text stays inside its box in both.
// A field's ink is text ink only: what the layout draws without any data (its "tl" layer:
// frames, comb separators, captions), widened by 2 px, is taken out first, so a frame line
// beside a field is never counted as text leaving it.
// Written to DIR: <SYMBOL>_<page>_screen.png, _print.png, _diff.png (black: both, red: the
// screen only, blue: the print only) and values.ini, the handed-over texts for kvd2render.
// Exit 0 when every page agrees, 1 when one does not, 2 on bad arguments or input.
#include "base/QelError.h"
#include "formmodel/document/FormulData.h"
#include "layoutlib/model/Kvd2Graphics.h"
#include "layoutlib/model/Kvd2Render.h"
#include "printing/PrintHandOver.h"
#include "printing/PrintLayouts.h"
#include "shell/app/Startup.h"
#include "sets/BatchText.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using namespace formqel;

namespace {

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// A binary picture: true for ink.
struct TInk {
    int W = 0, H = 0;
    std::vector<quint8> Bits;
    bool at(int X, int Y) const { return X >= 0 && Y >= 0 && X < W && Y < H && Bits[size_t(Y) * W + X]; }
};

// Ink is anything darker than Limit (grey of the shaded parts counts at 240, text at 128).
TInk binarise(const QImage& Image, int Limit)
{
    TInk ink;
    ink.W = Image.width();
    ink.H = Image.height();
    ink.Bits.resize(size_t(ink.W) * ink.H);
    const QImage img = Image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < ink.H; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < ink.W; ++x)
            ink.Bits[size_t(y) * ink.W + x] = qGray(line[x]) < Limit;
    }
    return ink;
}

// Every pixel within R (Chebyshev distance) of ink: a running count over a window of
// 2R + 1, along the rows and then along the columns.
TInk dilate(const TInk& In, int R)
{
    TInk row = In, outInk = In;
    const auto pass = [R](const quint8* Src, quint8* Dst, int N, size_t Step) {
        int count = 0;
        for (int i = 0; i < std::min(R, N); ++i)
            count += Src[size_t(i) * Step] != 0;
        for (int i = 0; i < N; ++i) {
            if (i + R < N)
                count += Src[size_t(i + R) * Step] != 0;
            if (i - R - 1 >= 0)
                count -= Src[size_t(i - R - 1) * Step] != 0;
            Dst[size_t(i) * Step] = count > 0;
        }
    };
    for (int y = 0; y < In.H; ++y)
        pass(In.Bits.data() + size_t(y) * In.W, row.Bits.data() + size_t(y) * In.W, In.W, 1);
    for (int x = 0; x < In.W; ++x)
        pass(row.Bits.data() + x, outInk.Bits.data() + x, In.H, size_t(In.W));
    return outInk;
}

QRect inkBox(const TInk& Ink, const QRect& R)
{
    int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
    for (int y = std::max(0, R.top()); y <= std::min(Ink.H - 1, R.bottom()); ++y)
        for (int x = std::max(0, R.left()); x <= std::min(Ink.W - 1, R.right()); ++x)
            if (Ink.at(x, y)) {
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x);
                b = std::max(b, y);
            }
    return l == INT_MAX ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

// Text lines: bands of rows with ink, a gap of at least MinGap rows between them; bands lower
// than MinHeight (the dots of accents) join the next.
int lineCount(const TInk& Ink, const QRect& R, int MinGap, int MinHeight)
{
    int lines = 0, band = 0, gap = MinGap;
    for (int y = std::max(0, R.top()); y <= std::min(Ink.H - 1, R.bottom()); ++y) {
        bool any = false;
        for (int x = std::max(0, R.left()); x <= std::min(Ink.W - 1, R.right()) && !any; ++x)
            any = Ink.at(x, y);
        if (any) {
            if (gap >= MinGap && band == 0)
                band = 0;
            ++band;
            gap = 0;
        } else {
            ++gap;
            if (gap == MinGap && band > 0) {
                if (band >= MinHeight)
                    ++lines;
                band = 0;
            }
        }
    }
    if (band >= MinHeight)
        ++lines;
    return lines;
}

QString boxText(const QRect& R)
{
    return R.isNull() ? QStringLiteral("brak") : QStringLiteral("%1,%2-%3,%4").arg(R.left()).arg(R.top()).arg(R.right()).arg(R.bottom());
}

struct TTextPlace {
    int ID = 0;
    QRect Rect;
    int Lines = 1;
    QString Field;  // empty for the form's own texts
    QString Text;   // the form's own text, to name it
    // Where a text of natural width is anchored: -1 left, 1 right, 0 centre (or turned:
    // its ends are not known here, both get half the slack);
    // 2 for a text spread over its box, whose ends are both fixed.
    int Anchor = 2;
    bool Turned = false;  // runs up or down the page
};

struct TPageResult {
    double ScreenInPrint = 0, PrintInScreen = 0;
    QStringList Faults;
};

// Ink less what Background explains.
TInk without(const TInk& Ink, const TInk& Background)
{
    TInk r = Ink;
    for (size_t i = 0; i < r.Bits.size() && i < Background.Bits.size(); ++i)
        r.Bits[i] = r.Bits[i] && !Background.Bits[i];
    return r;
}

TPageResult compare(const QImage& Screen, const QImage& Print, const QImage& Background, const std::vector<TTextPlace>& Texts,
                    int Dpi, QImage& Diff)
{
    TPageResult r;
    const TInk sLight = binarise(Screen, 240), pLight = binarise(Print, 240);
    const TInk sDark = binarise(Screen, 128), pDark = binarise(Print, 128);
    const TInk static_ = dilate(binarise(Background, 240), 2);
    const TInk sText = without(sDark, static_), pText = without(pDark, static_);
    const int w = std::min(sLight.W, pLight.W), h = std::min(sLight.H, pLight.H);
    TInk mask;
    mask.W = w;
    mask.H = h;
    mask.Bits.assign(size_t(w) * h, 0);
    for (const TTextPlace& t : Texts)
        for (int y = std::max(0, t.Rect.top() - 1); y <= std::min(h - 1, t.Rect.bottom() + 1); ++y)
            for (int x = std::max(0, t.Rect.left() - 1); x <= std::min(w - 1, t.Rect.right() + 1); ++x)
                mask.Bits[size_t(y) * w + x] = 1;
    const TInk sNear = dilate(sLight, 2), pNear = dilate(pLight, 2);
    qint64 sTotal = 0, sFound = 0, pTotal = 0, pFound = 0;
    Diff = QImage(w, h, QImage::Format_RGB32);
    Diff.fill(Qt::white);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool s = sLight.at(x, y), p = pLight.at(x, y);
            if (s || p)
                Diff.setPixel(x, y, s && p ? qRgb(0, 0, 0) : s ? qRgb(230, 0, 0) : qRgb(0, 0, 230));
            if (mask.at(x, y))
                continue;
            if (s) {
                ++sTotal;
                sFound += pNear.at(x, y);
            }
            if (p) {
                ++pTotal;
                pFound += sNear.at(x, y);
            }
        }
    r.ScreenInPrint = sTotal ? 100.0 * double(sFound) / double(sTotal) : 100.0;
    r.PrintInScreen = pTotal ? 100.0 * double(pFound) / double(pTotal) : 100.0;
    if (r.ScreenInPrint < 98.0 || r.PrintInScreen < 98.0)
        r.Faults << QStringLiteral("grafika: %1 % tuszu ekranu ma odpowiednik w wydruku, %2 % tuszu wydruku na ekranie (wymagane 98 %)")
                        .arg(r.ScreenInPrint, 0, 'f', 2)
                        .arg(r.PrintInScreen, 0, 'f', 2);

    const double tolerance = 0.5 * Dpi / 25.4;
    for (const TTextPlace& t : Texts) {
        const QString name = t.Field.isEmpty() ? QStringLiteral("tekst „%1”").arg(t.Text.left(40)) : QStringLiteral("pole %1").arg(t.Field);
        const TInk& sInk = t.Field.isEmpty() ? sDark : sText;
        const TInk& pInk = t.Field.isEmpty() ? pDark : pText;
        // Lines of text are stacked rectangle on rectangle, and the screen's glyphs, set at a
        // whole pixel size on a whole pixel baseline, may reach a pixel into the next one:
        // the top and bottom pixel rows are the neighbours' as much as this text's.
        const QRect own = t.Rect.height() > 4 ? t.Rect.adjusted(0, 1, 0, -1) : t.Rect;
        const QRect sBox = inkBox(sInk, own), pBox = inkBox(pInk, own);
        if (sBox.isNull() != pBox.isNull()) {
            r.Faults << QStringLiteral("%1: tusz tylko na %2").arg(name, sBox.isNull() ? QStringLiteral("wydruku") : QStringLiteral("ekranie"));
            continue;
        }
        if (!sBox.isNull()) {
            const bool turned = t.Anchor != 2 && t.Turned;
            const double slack = t.Anchor == 2 ? 0.0 : 0.03 * std::max(turned ? sBox.height() : sBox.width(), turned ? pBox.height() : pBox.width());
            const double start = t.Anchor == 2 || t.Anchor == -1 ? 0.0 : t.Anchor == 1 ? slack : slack / 2;
            const double end = t.Anchor == 2 || t.Anchor == 1 ? 0.0 : t.Anchor == -1 ? slack : slack / 2;
            const auto within = [&](int A, int B, double Extra) { return std::abs(A - B) <= tolerance + Extra; };
            const bool near = turned ? within(sBox.left(), pBox.left(), 0) && within(sBox.right(), pBox.right(), 0) &&
                                           within(sBox.top(), pBox.top(), slack / 2) && within(sBox.bottom(), pBox.bottom(), slack / 2)
                                     : within(sBox.left(), pBox.left(), start) && within(sBox.right(), pBox.right(), end) &&
                                           within(sBox.top(), pBox.top(), 0) && within(sBox.bottom(), pBox.bottom(), 0);
            if (!near)
                r.Faults << QStringLiteral("%1: ramka tuszu ekranu %2, wydruku %3").arg(name, boxText(sBox), boxText(pBox));
            if (t.Lines > 1) {
                const int step = std::max(1, t.Rect.height() / t.Lines);
                const int sl = lineCount(sInk, t.Rect, 2, step / 4), pl = lineCount(pInk, t.Rect, 2, step / 4);
                if (sl != pl)
                    r.Faults << QStringLiteral("%1: wierszy na ekranie %2, w wydruku %3").arg(name).arg(sl).arg(pl);
            }
        }
        if (!t.Field.isEmpty()) {
            // a field's text must not leave its box: no ink in the ring just outside it
            const QRect ring = t.Rect.adjusted(-2, -2, 2, 2);
            for (const auto& [ink, side] : {std::pair{&sText, "ekranie"}, std::pair{&pText, "wydruku"}}) {
                const QRect all = inkBox(*ink, ring);
                if (!all.isNull() && !t.Rect.adjusted(-1, -1, 1, 1).contains(all))
                    r.Faults << QStringLiteral("%1: tekst wychodzi poza pole na %2 (%3)").arg(name, QString::fromLatin1(side), boxText(all));
            }
        }
    }
    return r;
}

QString valuesLine(QString Text)
{
    Text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    Text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return Text;
}

int run(const QString& SetFile, const QString& Form, int Dpi, int OnlyPage, const QString& OutDir, const QString& Pageshot)
{
    TBatchText text = ReadBatchText(SetFile);
    if (!text.Error.isEmpty())
        throw EQelError(text.Error);
    TFrame_FormulWindow frame;
    if (!frame.OpenData(QString(), &text.Lines, {.Calculate = true}))
        throw EQelError(QStringLiteral("Nie można otworzyć danych: %1").arg(SetFile));
    TFormulData* doc = nullptr;
    for (TFormulData* d : frame.DocumentsInSaveOrder())
        if (!doc && d->FormSymbol.compare(Form, Qt::CaseInsensitive) == 0)
            doc = d;
    if (!doc)
        throw EQelError(QStringLiteral("Zestaw nie ma formularza %1.").arg(Form));
    const std::vector<TPrintFormTexts> handed = PrintHandOver(doc);
    const TPrintFormTexts& texts = handed.front();

    QFile values(QDir(OutDir).filePath(QStringLiteral("values.ini")));
    if (!values.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EQelError(QStringLiteral("Nie można zapisać pliku: %1").arg(values.fileName()));
    QTextStream vs(&values);
    vs << "[" << doc->FormSymbol << "]\n";
    for (const TPrintFieldText& f : texts.Fields)
        vs << f.Symbol << "=" << valuesLine(f.Text) << "\n";
    vs.flush();
    values.close();

    const QString layoutText = PrintLayoutText(doc->FormSymbol, QString());
    if (layoutText.isEmpty())
        throw EQelError(QStringLiteral("Brak układu wydruku formularza %1.").arg(doc->FormSymbol));
    TKVD2VCLFormuls formuls;
    TKVD2Formuls& m = *formuls.Formuls();
    m.LoadFromStrings(layoutText);
    if (!m.ErrorsList().isEmpty())
        throw EQelError(QStringLiteral("Układ wydruku %1: %2").arg(doc->FormSymbol, m.ErrorsList().join(QLatin1String("; "))));
    TKVD2FormulDefinition* def = m.FormulDefinitionBySymbol(doc->FormSymbol, QString());
    if (!def || !def->FormulDesign())
        throw EQelError(QStringLiteral("Brak układu wydruku formularza %1.").arg(doc->FormSymbol));
    m.LoadFromStrings(TKVD2FormulData::MakeDocDataXML(QStringLiteral("doc1"), def->Symbol, def->Version, {}, {}, {}, {}));
    TKVD2FormulData* kdoc = m.FormulDataByID(QStringLiteral("doc1"));
    if (!kdoc)
        throw EQelError(QStringLiteral("Nie można utworzyć dokumentu układu wydruku."));
    for (const TPrintFieldText& f : texts.Fields)
        if (TKVD2CustomFieldData* v = kdoc->FieldDataList().ItemBySymbol(f.Symbol)) {
            v->SetValueVisible(0, f.Text);
            v->ParamForFieldData = {formqel::TColor(f.Font.Color), f.Font.Name,
                                    (f.Font.Bold ? unsigned(fsBold) : 0u) | (f.Font.Italic ? unsigned(fsItalic) : 0u)};
        }
    TKVD2DataFieldsDefinitions* fields = def->FormulDesign()->FieldsDefinitions();

    const QString screenDir = QDir(OutDir).filePath(QStringLiteral("screen"));
    QStringList args{QStringLiteral("--def"), doc->FormSymbol, QStringLiteral("--data"), SetFile,
                     QStringLiteral("--dpi"), QString::number(Dpi), QStringLiteral("--out"), screenDir};
    if (OnlyPage > 0)
        args << QStringLiteral("--page") << QString::number(OnlyPage);
    QProcess shot;
    shot.start(Pageshot, args);
    // Status 1 with pages written: entries of the set the calculation replaced were listed, and
    // the pages show what the model shows; a page pageshot did not write fails below.
    if (!shot.waitForFinished(600000) || shot.exitStatus() != QProcess::NormalExit || shot.exitCode() > 1)
        throw EQelError(QStringLiteral("pageshot nie narysował stron: %1").arg(QString::fromLocal8Bit(shot.readAllStandardError())));

    bool allGood = true;
    int compared = 0;
    for (int i = 0; i < def->DefaultPageCount(); ++i) {
        const TRDefaultPage p = def->GetDefaultPage(i);
        if (p.EmptyPage || (OnlyPage > 0 && p.PageNum != OnlyPage))
            continue;
        const QString stem = QStringLiteral("%1_%2").arg(doc->FormSymbol).arg(p.PageNum);
        const QImage screen(QDir(screenDir).filePath(stem + QStringLiteral(".png")));
        if (screen.isNull())
            throw EQelError(QStringLiteral("pageshot nie zapisał strony %1.").arg(p.PageNum));
        TKVD2PageRenderer renderer(def->FormulDesign(), p.ID);
        if (!renderer.IsValid())
            throw EQelError(QStringLiteral("Układ wydruku nie ma strony %1.").arg(p.PageNum));
        TKVD2RenderOptions o;
        o.Dpi = Dpi;
        o.FormulDataID = kdoc->DocID();
        const QImage print = renderer.RenderImage(o);
        TKVD2PageRenderer staticRenderer(def->FormulDesign(), p.ID);
        TKVD2RenderOptions so = o;
        so.Layers = QStringLiteral("tl");
        so.FormulDataID.clear();
        const QImage background = staticRenderer.RenderImage(so);

        std::vector<TTextPlace> places;
        TKVD2PageDefinition* page = renderer.Painter()->PageDefinition();
        const auto px = [&](int v) { return int(std::lround(double(v) * Dpi / 2540.0)); };
        for (int k = 0; k < page->ElementCount(); ++k) {
            auto* t = dynamic_cast<TKVD2TextElement*>(page->GetElement(k));
            if (!t)
                continue;
            const TRect r = t->GetRect(nullptr, false);
            TTextPlace place;
            place.ID = t->ID();
            place.Rect = QRect(QPoint(px(r.Left), px(r.Top)), QPoint(px(r.Right), px(r.Bottom)));
            if (auto* memo = dynamic_cast<TKVD2MemoElement*>(t)) {
                place.Lines = std::max(1, memo->FDefLineCount);
                place.Turned = memo->Angle() % 1800 != 0;
                place.Anchor = place.Turned                ? 0
                               : memo->FAlign == ata_Left ? -1
                               : memo->FAlign == ata_Center ? 0
                                                            : 1;
                if (std::abs(memo->Angle() % 3600) == 1800)
                    place.Anchor = -place.Anchor;  // upside down: its start is on the right
            }
            if (TKVD2FieldDefinition* f = fields ? fields->GetFieldByElementID(t->ID()) : nullptr)
                place.Field = f->Symbol;
            else
                place.Text = t->GetText();
            places.push_back(place);
        }
        QImage diff;
        const TPageResult result = compare(screen, print, background, places, Dpi, diff);
        screen.save(QDir(OutDir).filePath(stem + QStringLiteral("_screen.png")), "PNG");
        print.save(QDir(OutDir).filePath(stem + QStringLiteral("_print.png")), "PNG");
        diff.save(QDir(OutDir).filePath(stem + QStringLiteral("_diff.png")), "PNG");
        ++compared;
        out() << QStringLiteral("strona %1: ekran %2x%3, wydruk %4x%5; grafika %6 % / %7 %; tekstów %8; niezgodności %9")
                     .arg(p.PageNum)
                     .arg(screen.width())
                     .arg(screen.height())
                     .arg(print.width())
                     .arg(print.height())
                     .arg(result.ScreenInPrint, 0, 'f', 2)
                     .arg(result.PrintInScreen, 0, 'f', 2)
                     .arg(places.size())
                     .arg(result.Faults.size())
              << Qt::endl;
        if (screen.size() != print.size()) {
            out() << QStringLiteral("  rozmiary stron się różnią") << Qt::endl;
            allGood = false;
        }
        for (const QString& f : result.Faults)
            out() << "  " << f << Qt::endl;
        allGood = allGood && result.Faults.isEmpty();
    }
    if (compared == 0)
        throw EQelError(QStringLiteral("Nie ma stron do porównania."));
    return allGood ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString set, form, outDir, pageshot = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pageshot"));
    int dpi = 150, page = 0;
    bool ok = true;
    for (int i = 1; i < args.size() && ok; ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--form") && hasValue)
            form = args[++i];
        else if (a == QLatin1String("--out") && hasValue)
            outDir = args[++i];
        else if (a == QLatin1String("--pageshot") && hasValue)
            pageshot = args[++i];
        else if (a == QLatin1String("--dpi") && hasValue)
            ok = (dpi = args[++i].toInt(&ok), ok && dpi >= 50 && dpi <= 600);
        else if (a == QLatin1String("--page") && hasValue)
            ok = (page = args[++i].toInt(&ok), ok && page >= 1);
        else if (!a.startsWith(QLatin1String("--")) && set.isEmpty())
            set = a;
        else
            ok = false;
    }
    if (!ok || set.isEmpty() || form.isEmpty() || outDir.isEmpty()) {
        err() << QStringLiteral("Użycie: layoutcompare <zestaw> --form SYMBOL [--dpi D] [--page N] --out <folder> [--pageshot PLIK]")
              << Qt::endl;
        return 2;
    }
    if (!QDir().mkpath(outDir)) {
        err() << QStringLiteral("Nie można utworzyć folderu: %1").arg(outDir) << Qt::endl;
        return 2;
    }
    InitializeProgramUnits();
    int rc = 2;
    try {
        rc = run(set, form, dpi, page, outDir, pageshot);
    } catch (const std::exception& e) {
        const auto* q = dynamic_cast<const EQelError*>(&e);
        err() << (q ? q->message() : QString::fromLocal8Bit(e.what())) << Qt::endl;
        rc = 2;
    }
    FinalizeProgramUnits();
    return rc;
}
