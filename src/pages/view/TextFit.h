#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;

// Putting a definition's text into its box: folding into lines, widening into the margins,
// condensing the font, spanning the box width by the font's width, comb cells.

using TPitchArray = std::vector<int>;

// Text format of the drawing routines: Qt alignment flags plus Qt::TextWordWrap.
using TTextFormat = int;

// One label's fit, kept between paints so that fitting is done once.
struct TLabelMemValues {
    // The stretch of the font a label spanning its box draws its line in, the line scaled
    // from its width in it (SpreadWidth) to the box's; 0 until drawn.
    int SpreadStretch = 0;
    qreal SpreadWidth = 0;
    QFont Font;           // the fitted font
    bool FontSet = false; // Font holds a fit
    qreal FitWidth = 0;   // the one-line text's width in Font as the fit measured it; 0 if not
    QRect FitRect;        // empty until the first fit
    bool MultiLine = false;
    QString Text;
    void Clear() { *this = TLabelMemValues(); }
};

// Drops the fits kept between paints on screen: the next paint fits every label anew.
void ForgetKeptFits();

// A font whose cell (ascent plus descent) is CellHeight pixels, as definitions give heights.
// Heights below 1 give 1; absurd ones are capped.
QFont FontForCellHeight(const QString& Family, int CellHeight);
// The cell height of Font in pixels.
int CellHeightOf(const QFont& Font);

// Rectangle width and height as the fitting counts them: |Right - Left| + 1 (QRect's own).
int TextWidthOf(const QFont& Font, const QString& Text);

// Fits Text into Rect: folds it (Fold, into about width / rect-width lines), widens Rect
// into the margins, and with Shrink lowers or condenses Font until it fits. Nothing but
// the font is re-made when Font already holds a fit (FontSet). Width, when given, receives
// the text's width in the fitted font unrounded (one line of two characters or more; else 0).
void FitText(QFont& Font, bool& FontSet, QString& Text, bool& MultiLine, bool Fold, bool Shrink, QRect& Rect,
             int LeftMargin, int RightMargin, TTextFormat Format, qreal* Width = nullptr);

// Advances of Text's characters so that it spans exactly Width pixels (Text length + 1
// entries; a one-character text gets {0}). Whole pixels a letter: at small sizes the spare
// pixels open gaps inside words, so labels span their box with their line scaled instead.
void CalcPitchArray(const QFont& Font, const QString& Text, int Width, TPitchArray& Pitch);

// Draws Text into Rect with the label's stored fit (Mem), fitting it on the first call (on
// screen a fit made before for the same text, font and box is taken instead); with AutoAdjust
// a one-line text of more than one character spans the box, scaled as a whole in the font it
// is measured in (no font is made for a stretch).
void DrawFittedText(QPainter& Painter, const QString& Text, QRect& Rect, TTextFormat Format, bool MultiLine, bool Fold,
                    bool AutoAdjust, bool Squeeze, int LeftMargin, int RightMargin, int AALevel, TLabelMemValues& Mem);

// One character per cell, centred in it; right-aligned text fills the last cells.
void DrawCombText(QPainter& Painter, const QString& Text, const QRect& Rect, TTextFormat Format, int Cells);

// Whether Painter draws on a device that takes glyphs as outlines (a PDF, a printout through
// it), where text needs no font per pixel size or stretch: it is scaled as a whole.
bool DrawsOutlines(const QPainter& Painter);

// AA level 0 draws without anti-aliasing; 1 to 4 with it.
void ApplyAALevel(QPainter& Painter, int AALevel);

// The default levels of the settings "AALevel" and "AALevelPrint".
constexpr int DefaultAALevel = 1;
constexpr int DefaultAALevelPrint = 0;
