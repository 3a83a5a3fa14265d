/*
 * Converts between tenths of a millimetre and device pixels by one integer ratio per axis. A
 * device's resolution becomes TDeviceMetrics, deviceTerms turns those into four terms, and a
 * TScaler holds them for its conversions. At 96 dpi the ratio is 9600 / 25400, so 100 units (10
 * mm) give 38 pixels.
 */
#include "pages/view/Scaler.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>

#include <cmath>
#include <cstdlib>
#include <limits>

double ScreenAspectRatio = 100;
double PrinterAspectRatio = 100;

int MulDiv(int A, int B, int C)
{
    if (C == 0)
        return -1;
    const qint64 p = qint64(A) * qint64(B);
    qint64 q = p / C;
    const qint64 r = p % C;
    // The sign comes from the operands because the quotient may already be 0: -1 x 1 / 2 leaves 0
    // with remainder -1 and gives -1.
    if (2 * std::llabs(r) >= std::llabs(qint64(C)))
        q += ((p < 0) != (C < 0)) ? -1 : 1;
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min())
        return -1;
    return int(q);
}

void TUnitsManager::SetActiveUnit(TUnit Unit)
{
    m_unit = Unit;
    switch (Unit) {
    case u_Metrics: UnitXNum = UnitYNum = 1; UnitXDen = UnitYDen = 1000; break;
    case u_Inch: UnitXNum = UnitYNum = 1; UnitXDen = UnitYDen = 2540; break;
    case u_Pixels:
        // Without a bound scaler the previous unit's ratio stays in force.
        if (m_scaler) {
            UnitXNum = m_scaler->XNum;
            UnitXDen = m_scaler->XDen;
            UnitYNum = m_scaler->YNum;
            UnitYDen = m_scaler->YDen;
        }
        break;
    }
}

void TUnitsManager::BindScaler(const TScaler* Scaler)
{
    m_scaler = Scaler;
    Reapply();
}

TScaler::TScaler(int XNum_, int XDen_, int YNum_, int YDen_) : XNum(0), XDen(0), YNum(0), YDen(0)
{
    // The manager keeps a pointer to this scaler, which a copied object would leave aimed at its
    // source.
    m_units.BindScaler(this);
    SetRatio(1, XNum_);
    SetRatio(2, XDen_);
    SetRatio(3, YNum_);
    SetRatio(4, YDen_);
    SaveRatio();
}

void TScaler::Assign(const TScaler& Source)
{
    SetRatio(1, Source.XNum);
    SetRatio(2, Source.XDen);
    SetRatio(3, Source.YNum);
    SetRatio(4, Source.YDen);
}

void TScaler::SetRatio(int Index, int Value)
{
    switch (Index) {
    case 1: XNum = Value; break;
    case 2: XDen = Value; break;
    case 3: YNum = Value; break;
    case 4: YDen = Value; break;
    default: return;
    }
    // Pixel units are a copy of the terms, so writing XNum and the others directly would leave
    // them stale.
    m_units.Reapply();
}

void TScaler::SaveRatio()
{
    BaseXNum = XNum;
    BaseXDen = XDen;
    BaseYNum = YNum;
    BaseYDen = YDen;
}

namespace {

// A double into int, truncated; what lies outside int saturates instead of being undefined.
int truncToInt(double V)
{
    if (!(V == V))
        return 0;
    if (V >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (V <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(V);
}

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int roundEvenToInt(double V)
{
    return truncToInt(std::nearbyint(V));
}

} // namespace

// Only the vertical axis takes the factor, after MulDiv has rounded, and the product is truncated:
// 7 pixels at a factor of 0.5 give 3. A YFactor of 0, its initial value, means no correction.
int TScaler::LogToDev(int Value, bool Horizontal, bool UseFactor) const
{
    if (Horizontal)
        return MulDiv(Value, XNum, XDen);
    const int v = MulDiv(Value, YNum, YDen);
    return UseFactor && YFactor != 0 ? truncToInt(v * YFactor) : v;
}

int TScaler::DevToLog(int Value, bool Horizontal, bool UseFactor) const
{
    if (Horizontal)
        return MulDiv(Value, XDen, XNum);
    const int v = MulDiv(Value, YDen, YNum);
    // YFactor decides whether to correct but InvYFactor does it, so the two must be set as a pair.
    return UseFactor && YFactor != 0 ? roundEvenToInt(v * InvYFactor) : v;
}

QPoint TScaler::LogToDevPoint(QPoint& P, bool UseFactor) const
{
    P = QPoint(LogToDev(P.x(), true, UseFactor), LogToDev(P.y(), false, UseFactor));
    return P;
}

QPoint TScaler::DevToLogPoint(QPoint& P, bool UseFactor) const
{
    P = QPoint(DevToLog(P.x(), true, UseFactor), DevToLog(P.y(), false, UseFactor));
    return P;
}

// Converts the edges, not the width, so that touching rectangles still touch in pixels: at 9600 /
// 25400, units 0 to 100 and 100 to 200 become pixels 0 to 37 and 38 to 75. The argument is
// overwritten as well as returned.
QRect TScaler::LogToDevRect(QRect& R, bool UseFactor) const
{
    const int l = LogToDev(R.left(), true, UseFactor), r = LogToDev(R.left() + R.width(), true, UseFactor);
    const int t = LogToDev(R.top(), false, UseFactor), b = LogToDev(R.top() + R.height(), false, UseFactor);
    R = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
    return R;
}

QRect TScaler::DevToLogRect(QRect& R, bool UseFactor) const
{
    const int l = DevToLog(R.left(), true, UseFactor), r = DevToLog(R.left() + R.width(), true, UseFactor);
    const int t = DevToLog(R.top(), false, UseFactor), b = DevToLog(R.top() + R.height(), false, UseFactor);
    R = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
    return R;
}

TDeviceMetrics DeviceMetricsForDpi(double Dpi)
{
    TDeviceMetrics m;
    // Written this way round, the test also catches NaN.
    if (!(Dpi > 0))
        Dpi = 96;
    // A nominal sheet-sized device: only the ratio of pixels to millimetres counts.
    m.HorzRes = truncToInt(std::lround(Dpi * 100));
    m.VertRes = m.HorzRes;
    // 2540 mm are 100 inches, matching the 100 x Dpi pixels above.
    m.HorzSize = 2540;
    m.VertSize = 2540;
    return m;
}

TDeviceMetrics DeviceMetricsOf(const QPaintDevice* Device)
{
    double dpiX = 96, dpiY = 96;
    if (Device && Device->logicalDpiX() > 0 && Device->logicalDpiY() > 0) {
        dpiX = Device->logicalDpiX();
        dpiY = Device->logicalDpiY();
    } else if (const QScreen* s = QGuiApplication::primaryScreen()) {
        dpiX = s->logicalDotsPerInchX();
        dpiY = s->logicalDotsPerInchY();
    }
    TDeviceMetrics m = DeviceMetricsForDpi(dpiX);
    if (dpiY != dpiX)
        m.VertRes = truncToInt(std::lround(dpiY * 100));
    return m;
}

namespace {

struct Terms {
    double xNum, xDen, yNum, yDen;
};

Terms deviceTerms(TDeviceMetrics D, double AspectPercent)
{
    // Evens out the density of square pixels by enlarging the millimetre size of the denser axis:
    // 1000 px on 250 mm and 1200 px on 200 mm are 4 and 6 px per mm, so VertSize becomes 1200 / 4
    // = 300.
    if (D.RasterDisplay && D.AspectX == D.AspectY && D.HorzSize > 0 && D.VertSize > 0) {
        if (double(D.VertRes) / D.VertSize >= double(D.HorzRes) / D.HorzSize)
            D.VertSize = roundEvenToInt(D.VertRes / (double(D.HorzRes) / D.HorzSize));
        else
            D.HorzSize = roundEvenToInt(D.HorzRes / (double(D.VertRes) / D.VertSize));
    }
    if (AspectPercent == 0)
        AspectPercent = 100;
    // A percent below 100 enlarges the vertical divisor and so flattens the picture: 50 doubles
    // yDen.
    return {double(D.HorzRes), double(D.HorzSize) * 10, double(D.VertRes), (100 / AspectPercent) * (double(D.VertSize) * 10)};
}

void applyFactors(TScaler& S, const TDeviceMetrics& D, bool UseAspect)
{
    if (UseAspect) {
        S.SetAspectX(D.AspectX);
        S.SetAspectY(D.AspectY);
        // A zero aspect cannot be divided by, so it falls through to factors of 1.
        if (D.AspectX != 0 && D.AspectY != 0) {
            S.SetYFactor(double(D.AspectY) / D.AspectX);
            S.SetInvYFactor(double(D.AspectX) / D.AspectY);
            return;
        }
    } else {
        S.SetAspectX(1);
        S.SetAspectY(1);
    }
    S.SetYFactor(1);
    S.SetInvYFactor(1);
}

} // namespace

std::unique_ptr<TScaler> CreateDeviceScaler(const TDeviceMetrics& Device, bool UseAspect, double AspectPercent)
{
    const Terms t = deviceTerms(Device, AspectPercent);
    auto s = std::make_unique<TScaler>(truncToInt(t.xNum), truncToInt(t.xDen), truncToInt(t.yNum), truncToInt(t.yDen));
    applyFactors(*s, Device, UseAspect);
    return s;
}

void UpdateDeviceScaler(TScaler* Scaler, const TDeviceMetrics& Device, bool UseAspect, double AspectPercent)
{
    if (!Scaler)
        return;
    const Terms t = deviceTerms(Device, AspectPercent);
    // Only the current terms change; the base ratio keeps its old values until SaveRatio is
    // called.
    Scaler->SetRatio(1, roundEvenToInt(t.xNum));
    Scaler->SetRatio(2, roundEvenToInt(t.xDen));
    Scaler->SetRatio(3, roundEvenToInt(t.yNum));
    Scaler->SetRatio(4, roundEvenToInt(t.yDen));
    applyFactors(*Scaler, Device, UseAspect);
}
