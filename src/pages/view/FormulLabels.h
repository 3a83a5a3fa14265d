#pragma once

#include "pages/view/TextFit.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;
class TFormulField;
class TSourceElement;

enum TTextStyle { tsNone, tsRaised, tsRecessed };

// The painter of a static text of a page: held by its element and painted by the page,
// it adds to a plain label rotation by 90, 180 and 270 degrees, raised and recessed text,
// an explicit weight, fitting into the box, spreading over the box width, comb cells and
// Polish upper case. Texts are always plain text.
class TLabelForFormulLabel {
public:
    TLabelForFormulLabel() = default;
    virtual ~TLabelForFormulLabel() = default;
    TLabelForFormulLabel(const TLabelForFormulLabel&) = delete;
    TLabelForFormulLabel& operator=(const TLabelForFormulLabel&) = delete;

    // Bounds in page pixels; a change forgets the fit.
    const QRect& Bounds() const { return m_bounds; }
    void SetBounds(const QRect& R);
    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& Text);
    const QFont& Font() const { return m_font; }
    void SetFont(const QFont& F);
    // Angles are kept in 0..360: -90 becomes 270, 450 becomes 90.
    void SetEscapement(int Degrees);
    int Escapement() const { return m_escapement; }

    TTextStyle TextStyle = tsNone;
    int FontWeight = 400;
    bool Squeeze = false;
    bool AutoAdjust = false;
    int DefLineCount = 1;
    int LeftMargin = 0, RightMargin = 0;
    bool UpperCase = false;
    Qt::Alignment Alignment = Qt::AlignLeft;
    QColor FontColor = Qt::black;
    QColor Color = Qt::white;
    bool Transparent = true;
    bool Visible = true;
    bool FreeText = false;  // a field of free text folds into lines
    const TSourceElement* Source = nullptr;

    // Paints into the page's painter at Bounds; AALevel 0 draws without anti-aliasing.
    void Paint(QPainter& Painter, int AALevel);
    // The fit the last paint made (tests and the editor read it).
    const TLabelMemValues& Mem() const { return m_mem; }
    void ClearMem() { m_mem.Clear(); }

protected:
    virtual void DoDrawText(QPainter& Painter, QRect& Rect, int AALevel);
    // The drawing steps shared by both labels: upper case, raised and recessed, rotation,
    // comb cells, fitting.
    void drawLabelText(QPainter& Painter, const QString& Text, QRect& Rect, int AALevel);
    int cellCount() const;

private:
    void drawOnce(QPainter& Painter, const QString& Text, QRect Rect, int AALevel, const QColor& Colour);

    QRect m_bounds;
    QString m_caption;
    QFont m_font{QStringLiteral("Arial")};
    int m_escapement = 0;
    TLabelMemValues m_mem;
};

// The painter of a field's value: input masks, margins, strike-out of empty fields.
class TLabelForFormulFieldLabel : public TLabelForFormulLabel {
public:
    QString Symbol, SubSymbol, ExtSymbol;
    TFormulField* Field = nullptr;
    int StrikeLineWidth = 0;

    // Caption := the field's visible text; nothing without a field.
    void LoadText();
    void DrawStrike(QPainter& Painter) const;

    // The text as the mask makes it (exposed for the editor and tests).
    static QString ApplyMask(const QString& Text, const QString& Mask, Qt::Alignment Alignment);

protected:
    void DoDrawText(QPainter& Painter, QRect& Rect, int AALevel) override;
};
