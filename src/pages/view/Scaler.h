#pragma once

#include <QPoint>
#include <QRect>

#include <memory>

class QPaintDevice;

// Device pixels from the logical unit of form definitions (a tenth of a millimetre) and back.

// The product A x B in 64 bits divided by C, rounded to the nearest integer with halves away
// from zero; -1 for a zero C or a result outside 32 bits.
int MulDiv(int A, int B, int C);

class TScaler;

enum TUnit { u_Metrics, u_Inch, u_Pixels };

class TUnitsManager {
public:
    TUnit ActiveUnit() const { return m_unit; }
    void SetActiveUnit(TUnit Unit);
    void BindScaler(const TScaler* Scaler);
    void Reapply() { SetActiveUnit(m_unit); }

    int UnitXNum = 1, UnitXDen = 1000, UnitYNum = 1, UnitYDen = 1000;

private:
    TUnit m_unit = u_Metrics;
    const TScaler* m_scaler = nullptr;
};

// Two integer ratios, one per axis; zoom multiplies the numerators of the saved base ratio.
class TScaler {
public:
    TScaler(int XNum, int XDen, int YNum, int YDen);
    TScaler(const TScaler&) = delete;
    TScaler& operator=(const TScaler&) = delete;

    // Copies the four current terms (not the base ratio or the factors).
    void Assign(const TScaler& Source);
    // 1 XNum, 2 XDen, 3 YNum, 4 YDen; other indexes do nothing.
    void SetRatio(int Index, int Value);
    void SaveRatio();
    void SetYFactor(double Value) { YFactor = Value; }
    void SetAspectX(int Value) { AspectX = Value; }
    void SetAspectY(int Value) { AspectY = Value; }
    void SetInvYFactor(double Value) { InvYFactor = Value; }

    int LogToDev(int Value, bool Horizontal, bool UseFactor = true) const;
    QPoint LogToDevPoint(QPoint& P, bool UseFactor = true) const;
    // Corners as GDI keeps them: Right and Bottom exclusive edges (QRect's x2 + 1).
    QRect LogToDevRect(QRect& R, bool UseFactor = true) const;
    int DevToLog(int Value, bool Horizontal, bool UseFactor = true) const;
    QPoint DevToLogPoint(QPoint& P, bool UseFactor = true) const;
    QRect DevToLogRect(QRect& R, bool UseFactor = true) const;

    TUnitsManager& UnitsManager() { return m_units; }

    int XNum, XDen, YNum, YDen;
    int BaseXNum = 0, BaseXDen = 0, BaseYNum = 0, BaseYDen = 0;
    double YFactor = 0;
    int AspectY = 1, AspectX = 1;
    double InvYFactor = 1;

private:
    TUnitsManager m_units;
};

// What a scaler needs of a device: its size in pixels and millimetres, its pixel aspect and
// whether it is a raster display.
struct TDeviceMetrics {
    int HorzRes = 0, VertRes = 0;    // pixels
    int HorzSize = 0, VertSize = 0;  // millimetres
    int AspectX = 36, AspectY = 36;
    bool RasterDisplay = true;
};

// The metrics of a paint device from its logical resolution (mm = px x 25.4 / dpi, square
// pixels); a device of no size counts as the primary screen's 1920 x 1080.
TDeviceMetrics DeviceMetricsOf(const QPaintDevice* Device);
// A device whose logical resolution is Dpi on both axes.
TDeviceMetrics DeviceMetricsForDpi(double Dpi);

// Program-wide aspect corrections in percent (settings "AspectRatio", "AspectRatioPrinter").
extern double ScreenAspectRatio;
extern double PrinterAspectRatio;

std::unique_ptr<TScaler> CreateDeviceScaler(const TDeviceMetrics& Device, bool UseAspect, double AspectPercent);
void UpdateDeviceScaler(TScaler* Scaler, const TDeviceMetrics& Device, bool UseAspect, double AspectPercent);
