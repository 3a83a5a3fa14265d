#include "layoutlib/model/Kvd2Documents.h"

#include <QRegularExpression>

#include <cmath>

namespace formqel {

// Labels printed with these texts carry the library's footer (see the layout component).
const QString kFooterAddressText = QStringLiteral("@@STOPKA-ADRES@@");
const QString kFooterNoticeText = QStringLiteral("@@STOPKA@@");
const QString kFooterNoticeText2 = QStringLiteral("@@Stopka@@");

namespace {
constexpr int kMaxFitSteps = 64;

TRect TwoRect(const TPoints& p)
{
    if (p.size() < 2)
        return PointsBoundsRect(p);
    return {std::min(p[0].x(), p[1].x()), std::min(p[0].y(), p[1].y()), std::max(p[0].x(), p[1].x()),
            std::max(p[0].y(), p[1].y())};
}

int RoundEven(double v)
{
    return int(std::clamp(std::nearbyint(v), -2e9, 2e9));
}

int SumPitch(const std::vector<int>& p, size_t n)
{
    qint64 s = 0;
    for (size_t i = 0; i < n && i < p.size(); ++i)
        s += p[i];
    return int(std::clamp<qint64>(s, INT32_MIN, INT32_MAX));
}

// Alignment value: a number (the ordinal) or one of the registered words.
bool ReadAlign(TKVD2Basic* self, const TVariants& values, TKVD2TextAlign& out)
{
    if (values.isEmpty())
        return true;
    const QVariant& v = values[0];
    if (v.typeId() == QMetaType::QString) {
        const int code = self->ValueKeyID(v.toString());
        if (code < 21 || code > 25)
            return false;
        out = TKVD2TextAlign(code - 21);
        return true;
    }
    int n = 0;
    if (!VariantToInt(v, n) || n < 0 || n > ata_Decimal)
        return false;
    out = TKVD2TextAlign(n);
    return true;
}
}  // namespace

// ---------------------------------------------------------------- common

bool TKVD2TextElement::AddAttribute(TKVD2BasicGraph* a)
{
    return (dynamic_cast<TKVD2CustomFont*>(a) || dynamic_cast<TKVD2InternalFont*>(a)
            || dynamic_cast<TKVD2CustomLayer*>(a))
        && TKVD2GraphicElement::AddAttribute(a);
}

bool TKVD2TextElement::IsRawTextKey(const QString& key) const
{
    return ValueKeyID(key) == 2;
}

bool TKVD2TextElement::UpdateHidden(const QString& v)
{
    const bool hidden = FHideFilters && FHideFilters->contains(v);
    if (hidden != Has(bgs_hide)) {
        hidden ? Include(bgs_hide) : Exclude(bgs_hide);
        Exclude(bgs_transform);
        return true;
    }
    return false;
}

void TKVD2TextElement::UpdateTextAndParam(TPaintParams* pp)
{
    TRParamForFieldData param;
    if (!TakeVisibleText(pp, param))
        return;
    FontColor = param.DataColor;
    FontName = param.FontName;
    FontStyles = param.FontStyles;
    UpdateFontAttribute();
}

void TKVD2TextElement::UpdateFontAttribute()
{
    TKVD2Font* font = AttributeOf<TKVD2Font>();
    if (font && font->Color == FontColor && font->Style == FontStyles
        && (FontName.isEmpty() || FontName.compare(font->FontName(), Qt::CaseInsensitive) == 0))
        return;
    KRef<TKVD2BasicGraph> n(font ? font->GetDuplicate(true) : new TKVD2Font(FFormulDesign));
    auto* nf = static_cast<TKVD2Font*>(n.get());
    if (font)
        FAttributesList.Remove(font);
    if (!FontName.isEmpty())  // no face given for the field: the layout's face stays
        nf->SetFontName(FontName);
    nf->Color = FontColor;
    nf->Style = FontStyles;
    nf->FWeight = (FontStyles & fsBold) ? 600 : 400;
    AddAttribute(nf);
    Exclude(bgs_transform);
}

bool TKVD2TextElement::BaseLogFont(TLogFont& lf) const
{
    const TKVD2Font* font = AttributeOf<TKVD2Font>();
    if (!font)
        return false;
    lf = TLogFont();
    lf.lfFaceName = font->FontName().left(31);
    lf.lfWeight = font->Weight();
    lf.lfItalic = font->Style & fsItalic;
    lf.lfUnderline = font->Style & fsUnderline;
    lf.lfStrikeOut = font->Style & fsStrikeOut;
    return true;
}

TKVD2InternalFont* TKVD2TextElement::InternalFont()
{
    if (auto* f = AttributeOf<TKVD2InternalFont>())
        return f;
    KRef<TKVD2BasicGraph> n(new TKVD2InternalFont(FFormulDesign));
    AddAttribute(n.get());
    return AttributeOf<TKVD2InternalFont>();
}

void TKVD2TextElement::CopyTextFields(TKVD2TextElement* to) const
{
    to->FontColor = FontColor;
    to->FontName = FontName;
    to->FontStyles = FontStyles;
    to->FHideFilters = FHideFilters;
}

int TKVD2TextElement::FitWidth(TKVD2CustomCanvas& c, TLogFont& lf, const QString& text, int avail, bool widen,
                               bool multiLine)
{
    const auto measure = [&] {
        const int w = multiLine ? c.DrawTextCalcRect(text).width() : c.TextWidth(text);
        return w == 0 ? 1 : w;
    };
    TTextMetric m = c.GetTextMetrics();
    int width = std::max(1, m.tmAveCharWidth);
    lf.lfWidth = width;
    c.UseLogFont(lf);
    int w = measure();
    m = c.GetTextMetrics();
    if (widen ? avail != w : avail < w) {
        width = std::max(1, int(std::clamp(std::trunc(double(avail) / w * m.tmAveCharWidth), 1.0, 1e6)));
        if (width != m.tmAveCharWidth) {
            lf.lfWidth = width;
            c.UseLogFont(lf);
            w = measure();
        }
    }
    for (int step = 0; avail < w && width > 1 && step < kMaxFitSteps; ++step) {
        int nw = int(std::clamp(std::trunc(double(avail) / w * width), 1.0, 1e6));
        if (nw >= width)
            nw = width - 1;
        width = nw;
        lf.lfWidth = width;
        c.UseLogFont(lf);
        w = measure();
    }
    return w;
}

// ---------------------------------------------------------------- label

bool TKVD2LabelElement::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: FXY = ValuesToPoints(values); return true;
    case 2: FText = VariantText(values[0]); return true;
    case 3: FAngle = FirstIntValue(values) % 3600; return true;
    case 4: {
        QStringList l;
        for (const QVariant& v : values)
            l << VariantText(v);
        FHideFilters = l;
        UpdateHidden(FText);
        return true;
    }
    default: return false;
    }
}

bool TKVD2LabelElement::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    isNull = false;
    switch (index) {
    case 1: values.clear(); for (const QPoint& p : FXY) values << p.x() << p.y(); break;
    case 2: values = {QString(FText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))}; break;
    case 3: values = {FAngle}; break;
    case 4: values.clear(); if (FHideFilters) for (const QString& s : *FHideFilters) values << s; isNull = !FHideFilters; break;
    default: return TKVD2BasicGraph::GetParamValues(index, symbol, values, isNull);
    }
    symbol = ValueKeyName(index);
    return true;
}

void TKVD2LabelElement::SetText(const QString& v)
{
    UpdateHidden(v);
    if (v != FText) {
        FText = v;
        Exclude(bgs_transform);
    }
}

TKVD2BasicGraph* TKVD2LabelElement::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = TKVD2SimpleElement::GetDuplicate(copy);
    if (d != this) {
        auto* l = static_cast<TKVD2LabelElement*>(d);
        CopyTextFields(l);
        l->FAngle = FAngle;
        l->SetText(FText);
    }
    return d;
}

bool TKVD2LabelElement::Transform(TPaintParams* pp)
{
    bool res = TKVD2GraphicElement::Transform(pp);
    if (Has(bgs_transform))
        return res;
    TKVD2CustomCanvas* c = pp ? pp->Canvas() : nullptr;
    TLogFont lf;
    if (FText.isEmpty() || !BaseLogFont(lf) || !c) {
        Include(bgs_transform);
        return res && c;
    }
    if (GlobalFooterIsSet()) {
        if (FText == kFooterAddressText) {
            FText.clear();
            Include(bgs_transform);
            return res;
        }
        if (FText == kFooterNoticeText || FText == kFooterNoticeText2) {
            const TRect r0 = GetRect(pp, false);
            const double W0 = double(r0.Right) - r0.Left + 1;
            const double t = c->TextWidth(FText), f = c->TextWidth(GlobalFooterText());
            const int a = t == 0 ? 0 : RoundEven(f / t * W0) - int(W0);
            FText = GlobalFooterText();
            if (FXY.size() >= 2)
                FXY[1].setX(ClampCoord(qint64(FXY[1].x()) + a));
            if (FText.isEmpty()) {
                Include(bgs_transform);
                return res;
            }
        }
    }
    const TRect r = GetRect(pp, false);
    const int W = r.Right - r.Left + 1;
    if (W <= 0 || FXY.empty()) {
        Include(bgs_transform);
        return false;
    }
    lf.lfHeight = r.Bottom - r.Top + 1;
    if (FAngle != 0)
        lf.lfEscapement = lf.lfOrientation = FAngle;
    c->UseLogFont(lf);
    const int w = FitWidth(*c, lf, FText, W, true, false);
    FTabPitch.assign(size_t(FText.size()) + 1, 0);
    c->CalcAddPitch(FText, w, W, FTabPitch, false);
    InternalFont()->LogFont = lf;
    PStart = FXY[0];
    Include(bgs_transform);
    return res;
}

void TKVD2LabelElement::Paint(TPaintParams* pp)
{
    if (!CheckPaint(pp) || !Transform(pp) || Has(bgs_hide) || !pp || !pp->MetaGraphic)
        return;
    PaintAttributes(pp);
    if (!FText.isEmpty())
        pp->MetaGraphic->TextOut(PStart.x(), PStart.y(), FText, FTabPitch);
}

TPoints TKVD2LabelElement::GetPoints(TPaintParams*, bool useTransform, bool)
{
    if (FXY.size() < 2)
        return FXY;
    TPoints p = RectToPoints(TwoRect(FXY), false);
    if (useTransform && FAngle % 3600 != 0)
        RotatePoints(p, FXY[0], FAngle);
    return p;
}

TRect TKVD2LabelElement::GetRect(TPaintParams* pp, bool useTransform)
{
    if (useTransform && FAngle % 3600 != 0)
        return PointsBoundsRect(GetPoints(pp, true, false));
    return TwoRect(FXY);
}

bool TKVD2LabelElement::PtIn(TPaintParams* pp, const QPoint& p)
{
    if (FAngle % 3600 != 0)
        return PointInPolygon(p, GetPoints(pp, true, true));
    const TRect r = GetRect(pp, true);
    return p.x() >= r.Left && p.x() < r.Right && p.y() >= r.Top && p.y() < r.Bottom;
}

void TKVD2LabelElement::Rotate(const QPoint& c, int a)
{
    if (FXY.size() >= 2) {
        const QPoint d = FXY[1] - FXY[0];
        TKVD2SimpleElement::Rotate(c, a);
        FXY[1] = QPoint(ClampCoord(qint64(FXY[0].x()) + d.x()), ClampCoord(qint64(FXY[0].y()) + d.y()));
    } else {
        TKVD2SimpleElement::Rotate(c, a);
    }
    FAngle = (FAngle + a % 3600) % 3600;
}

void TKVD2LabelElement::ScaleSize(const TKVD2Scaler& s)
{
    if (FAngle % 3600 == 0 || FXY.size() < 2) {
        TKVD2SimpleElement::ScaleSize(s);
        return;
    }
    RotatePoints(FXY, FXY[0], FAngle);
    TKVD2SimpleElement::ScaleSize(s);
    RotatePoints(FXY, FXY[0], -FAngle);
}

std::vector<std::pair<int, int>> TKVD2LabelElement::FittedExtents() const
{
    if (FText.isEmpty() || FTabPitch.empty())
        return {};
    return {{PStart.x(), PStart.x() + SumPitch(FTabPitch, size_t(FText.size()))}};
}

// ---------------------------------------------------------------- cell label

bool TKVD2CellLabelElement::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: FXY = ValuesToPoints(values); return true;
    case 2: FText = VariantText(values[0]); return true;
    case 3: FAngle = FirstIntValue(values) % 3600; return true;
    case 6: return ReadAlign(this, values, FAlign);
    case 7: {
        QStringList l;
        for (const QVariant& v : values)
            l << VariantText(v);
        FHideFilters = l;
        UpdateHidden(FText);
        return true;
    }
    default: return false;
    }
}

bool TKVD2CellLabelElement::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    isNull = false;
    int code = 0;
    switch (index) {
    case 1: code = 1; values.clear(); for (const QPoint& p : FXY) values << p.x() << p.y(); break;
    case 2: code = 2; values = {FText}; break;
    case 3: code = 3; values = {FAngle}; break;
    case 4: code = 6; values = {int(FAlign)}; break;
    case 5: code = 7; values.clear(); if (FHideFilters) for (const QString& s : *FHideFilters) values << s; isNull = !FHideFilters; break;
    default: return TKVD2BasicGraph::GetParamValues(index, symbol, values, isNull);
    }
    symbol = ValueKeyName(code);
    return true;
}

void TKVD2CellLabelElement::SetText(const QString& v)
{
    UpdateHidden(v);
    if (v != FText) {
        FText = v;
        Exclude(bgs_transform);
    }
}

TKVD2BasicGraph* TKVD2CellLabelElement::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = TKVD2SimpleElement::GetDuplicate(copy);
    if (d != this) {
        auto* l = static_cast<TKVD2CellLabelElement*>(d);
        CopyTextFields(l);
        l->FAngle = FAngle;
        l->FAlign = FAlign;
        l->SetText(FText);
    }
    return d;
}

bool TKVD2CellLabelElement::Transform(TPaintParams* pp)
{
    bool res = TKVD2GraphicElement::Transform(pp);
    if (Has(bgs_transform))
        return res;
    TKVD2CustomCanvas* c = pp ? pp->Canvas() : nullptr;
    TLogFont lf;
    if (!BaseLogFont(lf) || !c) {
        Include(bgs_transform);
        return res && c;
    }
    const QPoint S = FXY.empty() ? QPoint() : FXY[0];
    const int n = std::max(0, int(FXY.size()) - 1);
    if (S.x() == 0 || FXY.empty()) {
        Include(bgs_transform);
        return false;
    }
    lf.lfHeight = S.y();
    if (FAngle != 0)
        lf.lfEscapement = lf.lfOrientation = FAngle;
    c->UseLogFont(lf);
    const TTextMetric m = c->GetTextMetrics();
    const int v = c->TextWidth(QStringLiteral("W"));
    if (S.x() < v && v != 0)
        lf.lfWidth = std::max(1, int(std::trunc(double(S.x()) / v * m.tmAveCharWidth)));
    c->UseLogFont(lf);
    const int len = int(FText.size());
    int b = 1;
    if (FAlign == ata_Right)
        b = len - n + 1;
    else if (FAlign == ata_Center)
        b = (len - n) / 2 + 1;
    FTabPitch.assign(size_t(n), 0);
    PStart.assign(size_t(n), {});
    for (int i = 0; i < n; ++i) {
        const QPoint C = FXY[size_t(i) + 1];
        const int idx = b + i;
        if (idx >= 1 && idx <= len) {
            const QChar ch = FText[idx - 1];
            const int B = c->GetCharBlackBox(ch);
            FTabPitch[size_t(i)] = B;
            PStart[size_t(i)] = {QPoint(ClampCoord(C.x() + (qint64(S.x()) - B) / 2), C.y()), ch};
        } else {
            FTabPitch[size_t(i)] = S.x();
            PStart[size_t(i)] = {C, QChar()};
        }
        if (FAngle % 3600 != 0)
            PStart[size_t(i)].XY = RotatePoint(PStart[size_t(i)].XY, FXY[1], FAngle);
    }
    InternalFont()->LogFont = lf;
    Include(bgs_transform);
    return res;
}

void TKVD2CellLabelElement::Paint(TPaintParams* pp)
{
    if (!CheckPaint(pp) || !Transform(pp) || Has(bgs_hide) || !pp || !pp->MetaGraphic)
        return;
    PaintAttributes(pp);
    for (const TRCellPosition& cp : PStart)
        if (!cp.ch.isNull())
            pp->MetaGraphic->TextOut(cp.XY.x(), cp.XY.y(), QString(cp.ch), {});
}

TPoints TKVD2CellLabelElement::GetPoints(TPaintParams*, bool useTransform, bool onlyRect)
{
    if (FXY.size() < 2)
        return {};
    const QPoint S = FXY[0];
    TPoints p;
    for (size_t i = 1; i < FXY.size(); ++i) {
        const TPoints c = RectToPoints({FXY[i].x(), FXY[i].y(), ClampCoord(qint64(FXY[i].x()) + S.x()),
                                        ClampCoord(qint64(FXY[i].y()) + S.y())}, false);
        p.insert(p.end(), c.begin(), c.end());
    }
    if (onlyRect)
        p = RectToPoints(PointsBoundsRect(p), false);
    if (useTransform && FAngle % 3600 != 0)
        RotatePoints(p, FXY[1], FAngle);
    return p;
}

TRect TKVD2CellLabelElement::GetRect(TPaintParams* pp, bool useTransform)
{
    if (useTransform && FAngle % 3600 != 0)
        return PointsBoundsRect(GetPoints(pp, true, false));
    return PointsBoundsRect(GetPoints(pp, false, true));
}

void TKVD2CellLabelElement::MovePosition(const QPoint& d)
{
    TKVD2GraphicElement::MovePosition(d);
    for (size_t i = 1; i < FXY.size(); ++i)
        FXY[i] = QPoint(ClampCoord(qint64(FXY[i].x()) + d.x()), ClampCoord(qint64(FXY[i].y()) + d.y()));
    Exclude(bgs_transform);
}

std::vector<std::pair<int, int>> TKVD2CellLabelElement::FittedExtents() const
{
    int x0 = 0, x1 = 0;
    bool any = false;
    for (size_t i = 0; i < PStart.size(); ++i) {
        if (PStart[i].ch.isNull())
            continue;
        const int a = PStart[i].XY.x(), b = a + FTabPitch[i];
        x0 = any ? std::min(x0, a) : a;
        x1 = any ? std::max(x1, b) : b;
        any = true;
    }
    if (!any)
        return {};
    return {{x0, x1}};
}

// ---------------------------------------------------------------- memo

namespace {
QStringList SplitLines(const QString& v, bool extraOnTrailingBreak)
{
    if (v.isEmpty())
        return {};
    static const QRegularExpression br(QStringLiteral("\r\n|\n|\r"));
    QStringList l = v.split(br);
    if (!extraOnTrailingBreak && l.size() > 1 && l.back().isEmpty())
        l.removeLast();
    return l;
}
}  // namespace

bool TKVD2MemoElement::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: FXY = ValuesToPoints(values); return true;
    case 2: FOrgText = VariantText(values[0]); FText = SplitLines(FOrgText, false); return true;
    case 3: FAngle = FirstIntValue(values) % 3600; return true;
    case 4: FFontHeight = ClampCoord(FirstIntValue(values)); return true;
    case 5: FDefLineCount = std::clamp(FirstIntValue(values), 0, 10000); return true;
    case 6: FMaxLines = FirstIntValue(values); return true;
    case 7: FMaxChars = FirstIntValue(values); return true;
    case 8: return ReadAlign(this, values, FAlign);
    case 9: FMargin[0] = ClampCoord(FirstIntValue(values)); return true;
    case 10: FMargin[1] = ClampCoord(FirstIntValue(values)); return true;
    case 11:
    case 12: {
        const int side = ValueKeyID(symbol) - 11;
        const QVariant& v = values[0];
        if (v.typeId() == QMetaType::QString) {
            const int code = ValueKeyID(v.toString());
            if (code != 31 && code != 32)
                return false;
            FMarginType[side] = code - 31;
            return true;
        }
        int n = 0;
        if (!VariantToInt(v, n))
            return false;
        FMarginType[side] = n == 0 ? 0 : 1;
        return true;
    }
    case 13: {
        const QString t = VariantText(values[0]);
        if (!t.isEmpty())
            FDecimalChar = t[0];
        return true;
    }
    case 14: {
        QStringList l;
        for (const QVariant& v : values)
            l << VariantText(v);
        FHideFilters = l;
        UpdateHidden(GetText());
        return true;
    }
    default: return false;
    }
}

bool TKVD2MemoElement::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    static const int codes[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 9, 10, 13, 14};
    if (index < 1 || index > 14)
        return TKVD2BasicGraph::GetParamValues(index, symbol, values, isNull);
    const int code = codes[index];
    isNull = false;
    switch (code) {
    case 1: values.clear(); for (const QPoint& p : FXY) values << p.x() << p.y(); break;
    case 2: values = {FText.join(QStringLiteral("\n"))}; break;
    case 3: values = {FAngle}; break;
    case 4: values = {FFontHeight}; break;
    case 5: values = {FDefLineCount}; break;
    case 6: values = {FMaxLines}; break;
    case 7: values = {FMaxChars}; break;
    case 8: values = {int(FAlign)}; break;
    case 9: values = {FMargin[0]}; break;
    case 10: values = {FMargin[1]}; break;
    case 11: values = {FMarginType[0]}; break;
    case 12: values = {FMarginType[1]}; break;
    case 13: values = {QString(FDecimalChar)}; break;
    default: values.clear(); if (FHideFilters) for (const QString& s : *FHideFilters) values << s; isNull = !FHideFilters;
    }
    symbol = ValueKeyName(code);
    return true;
}

void TKVD2MemoElement::SetText(const QString& v)
{
    UpdateHidden(v);
    if (v != FOrgText) {
        FOrgText = v;
        FText = SplitLines(v, true);
        Exclude(bgs_transform);
    }
}

TKVD2BasicGraph* TKVD2MemoElement::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = TKVD2SimpleElement::GetDuplicate(copy);
    if (d != this) {
        auto* m = static_cast<TKVD2MemoElement*>(d);
        CopyTextFields(m);
        m->FAngle = FAngle;
        m->FAlign = FAlign;
        m->FDefLineCount = FDefLineCount;
        m->FMaxLines = FMaxLines;
        m->FMaxChars = FMaxChars;
        m->FFontHeight = FFontHeight;
        m->FMargin[0] = FMargin[0];
        m->FMargin[1] = FMargin[1];
        m->FMarginType[0] = FMarginType[0];
        m->FMarginType[1] = FMarginType[1];
        m->FDecimalChar = FDecimalChar;
        m->FOrgText = FOrgText;
        m->FText = FText;
    }
    return d;
}

bool TKVD2MemoElement::Transform(TPaintParams* pp)
{
    bool res = TKVD2GraphicElement::Transform(pp);
    if (Has(bgs_transform))
        return res;
    if (FFormulDesign) {
        TRDefaultParams dp;
        FFormulDesign->GetDefaultParams(this, pp ? pp->FormulDataID : QString(), dp);
        if (!dp.DecimalChar.isEmpty())
            FDecimalChar = dp.DecimalChar[0];
    }
    const QString T = FText.size() == 1 ? FText[0] : FText.join(QStringLiteral("\r\n"));
    TKVD2CustomCanvas* c = pp ? pp->Canvas() : nullptr;
    TLogFont lf;
    if (!BaseLogFont(lf) || !c) {
        Include(bgs_transform);
        return res && c;
    }
    const TRect r = GetRect(pp, false);
    const int W = r.Right - r.Left + 1, H = r.Bottom - r.Top + 1;
    if (W <= 0 || H <= 0 || FXY.empty()) {
        Include(bgs_transform);
        return false;
    }
    TKVD2TextAlign A = FAlign;
    if (A == ata_Decimal && FText.size() > 1)
        A = ata_Right;
    int ML = FMargin[0], MR = FMargin[1];
    if (FDefLineCount <= 0)
        FDefLineCount = 1;
    double s = double(H) / FDefLineCount;
    if (!T.isEmpty()) {
        int height = FFontHeight != 0 ? FFontHeight : int(std::trunc(s));
        const int L = int(FText.size());
        if (L > FDefLineCount) {
            s = double(FDefLineCount) / L * s;
            height = int(std::trunc(double(FDefLineCount) / L * height));
        }
        lf.lfHeight = height;
        if (FAngle != 0)
            lf.lfEscapement = lf.lfOrientation = FAngle;
        c->UseLogFont(lf);
    }
    int tw = 0;
    QString I = T;
    if (!T.isEmpty()) {
        if (A == ata_Decimal) {
            const QString F = CopyFromLastChar(T, FDecimalChar);
            I = T.left(T.size() - F.size());
            tw = I.isEmpty() ? 0 : FitWidth(*c, lf, I, W - MR, false, true);
            if (!F.isEmpty())
                tw = FitWidth(*c, lf, F, ML + MR, false, true);
        } else {
            const int V = W - (FMarginType[0] ? ML : 0) - (FMarginType[1] ? MR : 0);
            tw = FitWidth(*c, lf, T, V, false, true);
        }
    }
    GiveWayMargins(A, W, tw, ML, MR);
    if (!T.isEmpty())
        InternalFont()->LogFont = lf;
    PlaceLines(*c, A, T.isEmpty(), A == ata_Decimal ? c->TextWidth(I) : 0, W, ML, MR, s);
    Include(bgs_transform);
    return res;
}

// Margins the text is too wide for give way, as far as they may (a fixed one keeps).
void TKVD2MemoElement::GiveWayMargins(TKVD2TextAlign A, int W, int tw, int& ML, int& MR) const
{
    const auto adjust = [&](int k) {
        int& M = k == 0 ? ML : MR;
        if (FMargin[k] < 1 || FMarginType[k] == 1)
            return;
        const int room = W - ML - MR;
        if (room < tw)
            M = std::max(0, M + (room - tw));
    };
    switch (A) {
    case ata_Right: adjust(0); adjust(1); break;
    case ata_Center:
        if (FMarginType[0] == 0 && FMarginType[1] == 0 && ML + MR > 0 && W - (ML + MR) < tw) {
            const int g = tw - (W - ML - MR);
            ML = std::max(0, ML - g / 2);
            MR = std::max(0, MR - (g - g / 2));
        }
        adjust(0);
        adjust(1);
        break;
    default: adjust(1); adjust(0);
    }
}

// Each line's pitches, width and start, LineStep apart.
void TKVD2MemoElement::PlaceLines(TKVD2CustomCanvas& C, TKVD2TextAlign A, bool Empty, int DecimalWidth, int W, int ML, int MR,
                                  double LineStep)
{
    const int n = int(FText.size());
    FTabPitch.assign(size_t(n), {});
    FLineWidths.assign(size_t(n), 0);
    PStart.assign(size_t(std::max(1, n)), FXY[0]);
    for (int i = 0; i < n; ++i) {
        const QString& line = FText[i];
        std::vector<int>& pitch = FTabPitch[size_t(i)];
        if (!Empty) {
            pitch.assign(size_t(line.size()) + 1, 0);
            if (A == ata_Justify && i < n - 1)
                C.CalcAddPitch(line, W - ML - MR, pitch, true);
            else
                C.CalcAddPitch(line, 0, 0, pitch, false);
        }
        const int lw = SumPitch(pitch, size_t(line.size()));
        FLineWidths[size_t(i)] = lw;
        QPoint st = FXY[0];
        if (i > 0)
            st.setY(ClampCoord(qint64(st.y()) + RoundEven(i * LineStep)));
        qint64 dx = 0;
        switch (A) {
        case ata_Right: dx = qint64(W) - MR - lw; break;
        case ata_Center: dx = (qint64(W) - ML - MR - lw) / 2 + ML; break;
        case ata_Decimal: dx = qint64(W) - MR - DecimalWidth; break;
        default: dx = ML;
        }
        st.setX(ClampCoord(st.x() + dx));
        if (FAngle % 3600 != 0)
            st = RotatePoint(st, FXY[0], FAngle);
        PStart[size_t(i)] = st;
    }
}

void TKVD2MemoElement::Paint(TPaintParams* pp)
{
    if (!CheckPaint(pp) || !Transform(pp) || Has(bgs_hide) || !pp || !pp->MetaGraphic)
        return;
    PaintAttributes(pp);
    if (GetText().isEmpty())
        return;
    for (size_t i = 0; i < size_t(FText.size()) && i < PStart.size(); ++i)
        if (!FText[qsizetype(i)].isEmpty())
            pp->MetaGraphic->TextOut(PStart[i].x(), PStart[i].y(), FText[qsizetype(i)], FTabPitch[i]);
}

TPoints TKVD2MemoElement::GetPoints(TPaintParams*, bool useTransform, bool)
{
    if (FXY.size() < 2)
        return FXY;
    TPoints p = RectToPoints(TwoRect(FXY), false);
    if (useTransform && FAngle != 0)
        RotatePoints(p, FXY[0], FAngle);
    return p;
}

TRect TKVD2MemoElement::GetRect(TPaintParams* pp, bool useTransform)
{
    if (useTransform && FAngle % 3600 != 0)
        return PointsBoundsRect(GetPoints(pp, true, false));
    return TwoRect(FXY);
}

bool TKVD2MemoElement::PtIn(TPaintParams* pp, const QPoint& p)
{
    if (FAngle % 3600 != 0)
        return PointInPolygon(p, GetPoints(pp, true, true));
    const TRect r = GetRect(pp, true);
    return p.x() >= r.Left && p.x() < r.Right && p.y() >= r.Top && p.y() < r.Bottom;
}

void TKVD2MemoElement::Rotate(const QPoint& c, int a)
{
    if (FXY.size() >= 2) {
        const QPoint d = FXY[1] - FXY[0];
        TKVD2SimpleElement::Rotate(c, a);
        FXY[1] = QPoint(ClampCoord(qint64(FXY[0].x()) + d.x()), ClampCoord(qint64(FXY[0].y()) + d.y()));
    } else {
        TKVD2SimpleElement::Rotate(c, a);
    }
    FAngle = (FAngle + a % 3600) % 3600;
}

std::vector<std::pair<int, int>> TKVD2MemoElement::FittedExtents() const
{
    std::vector<std::pair<int, int>> r;
    for (size_t i = 0; i < FLineWidths.size() && i < PStart.size(); ++i)
        if (!FText[qsizetype(i)].isEmpty())
            r.emplace_back(PStart[i].x(), PStart[i].x() + FLineWidths[i]);
    return r;
}

}  // namespace formqel
