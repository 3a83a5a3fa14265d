/*
 * Draws the texts of a page, both static labels and field values. Paint moves the painter's origin
 * to the label's corner, DoDrawText settles the text and its box, drawLabelText adds upper case
 * and relief, and drawOnce chooses between turned, comb, fitted and plain drawing. A field label
 * replaces the DoDrawText step to add its mask, margins and strike-out. The steps share m_mem, the
 * remembered fit; the setters of bounds, caption and font clear it only on a real change, so
 * setting the same value again keeps it.
 */
#include "pages/view/FormulLabels.h"

#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/definitions/SourceElement.h"
#include "pages/view/PainterGuard.h"

#include <QPainter>
#include <QPalette>

void TLabelForFormulLabel::SetBounds(const QRect& R)
{
    if (R != m_bounds) {
        m_bounds = R;
        m_mem.Clear();
    }
}

void TLabelForFormulLabel::SetCaption(const QString& Text)
{
    if (Text != m_caption) {
        m_caption = Text;
        m_mem.Clear();
    }
}

void TLabelForFormulLabel::SetFont(const QFont& F)
{
    if (F != m_font) {
        m_font = F;
        m_mem.Clear();
    }
}

// Whole turns are added or taken off until the angle is in range: -450 goes to -90 and then to
// 270. 360 stays 360, while -360 becomes 0.
void TLabelForFormulLabel::SetEscapement(int Degrees)
{
    if (Degrees < 0) {
        while (Degrees < -360)
            Degrees += 360;
        Degrees += 360;
    }
    while (Degrees > 360)
        Degrees -= 360;
    m_escapement = Degrees;
}

int TLabelForFormulLabel::cellCount() const
{
    return Source ? Source->MaxChars : 0;
}

void TLabelForFormulLabel::Paint(QPainter& Painter, int AALevel)
{
    if (!Visible)
        return;
    const TPainterGuard guard(Painter);
    // From here on the label draws in its own coordinates; drawOnce and DrawStrike use only the
    // size of the bounds and count on this origin.
    Painter.translate(m_bounds.topLeft());
    QRect rect(0, 0, m_bounds.width(), m_bounds.height());
    if (!Transparent)
        Painter.fillRect(rect, Color);
    DoDrawText(Painter, rect, AALevel);
}

void TLabelForFormulLabel::DoDrawText(QPainter& Painter, QRect& Rect, int AALevel)
{
    drawLabelText(Painter, m_caption, Rect, AALevel);
}

void TLabelForFormulLabel::drawLabelText(QPainter& Painter, const QString& Caption, QRect& Rect, int AALevel)
{
    if (Rect.width() <= 2 || Rect.height() <= 2)
        return;
    // The cut comes before upper-casing and fitting, which bounds the work for a very long value.
    const QString shown = Caption.size() > MaxShownTextChars ? Caption.left(MaxShownTextChars) : Caption;
    const QString text = UpperCase ? UpperCasePL(shown) : shown;
    // Two copies shifted by one pixel go under the text, so the main text has to be drawn last.
    // Raised text has its dark copy at the lower right and its light one at the upper left;
    // recessed text swaps the colours.
    if (TextStyle != tsNone) {
        const QPalette palette;
        const QColor shadow = palette.color(QPalette::Dark), light = palette.color(QPalette::Light);
        const bool raised = TextStyle == tsRaised;
        drawOnce(Painter, text, Rect.translated(1, 1), AALevel, raised ? shadow : light);
        drawOnce(Painter, text, Rect.translated(-1, -1), AALevel, raised ? light : shadow);
    }
    drawOnce(Painter, text, Rect, AALevel, FontColor);
}

void TLabelForFormulLabel::drawOnce(QPainter& Painter, const QString& Text, QRect Rect, int AALevel, const QColor& Colour)
{
    const TPainterGuard guard(Painter);
    // The weight is set on a copy: in m_font it would make the next SetFont with an equal font
    // look like a change and drop the fit. QFont takes weights from 1 to 1000.
    QFont font = m_font;
    font.setWeight(QFont::Weight(std::clamp(FontWeight, 1, 1000)));
    Painter.setFont(font);
    Painter.setPen(Colour);
    const TTextFormat format = int(Alignment) | (DefLineCount > 1 || m_mem.MultiLine ? int(Qt::TextWordWrap) : 0);
    const bool multiLine = DefLineCount > 1 || m_mem.MultiLine;
    if (m_escapement == 90 || m_escapement == 180 || m_escapement == 270) {
        const int w = m_bounds.width(), h = m_bounds.height();
        // The origin moves to the corner where the turned text begins, and the box swaps its
        // sides. A label 20 wide and 100 high starts at (0, 100), its text runs upwards and gets a
        // box of 100 by 20.
        if (m_escapement == 90) {
            Painter.translate(0, h);
            Painter.rotate(-90);
            Rect = QRect(0, 0, h, w);
        } else if (m_escapement == 180) {
            Painter.translate(w, h);
            Painter.rotate(180);
            Rect = QRect(0, 0, w, h);
        } else {
            Painter.translate(w, 0);
            Painter.rotate(90);
            Rect = QRect(0, 0, h, w);
        }
        if (AutoAdjust)
            DrawFittedText(Painter, Text, Rect, format, multiLine, FreeText, AutoAdjust, Squeeze, LeftMargin,
                           RightMargin, AALevel, m_mem);
        else {
            ApplyAALevel(Painter, AALevel);
            Painter.drawText(Rect, Qt::AlignLeft | Qt::AlignTop, Text);
        }
    } else if (Source && Source->EqualSpacing && (cellCount() >= Text.size() || Source->EqualSpacingSet)) {
        ApplyAALevel(Painter, AALevel);
        DrawCombText(Painter, Text, Rect, format, cellCount());
    } else if (AutoAdjust || Squeeze) {
        DrawFittedText(Painter, Text, Rect, format, multiLine, FreeText, AutoAdjust, Squeeze, LeftMargin, RightMargin,
                       AALevel, m_mem);
    } else {
        ApplyAALevel(Painter, AALevel);
        Painter.drawText(Rect, format | Qt::AlignTop, Text);
    }
}

void TLabelForFormulFieldLabel::LoadText()
{
    if (Field)
        SetCaption(Field->GetShownText());
}

// Mask characters are matched to the text by position, from the end for right-aligned text;
// centred text is left alone. Code 1 lets the text's character through, code 0 drops it, and
// another character takes its place. Characters beyond the mask stay. With the mask (1, '-', 1),
// "1234" gives "1-34" on the left and "12-4" on the right.
QString TLabelForFormulFieldLabel::ApplyMask(const QString& Text, const QString& Mask, Qt::Alignment Alignment)
{
    if (Mask.isEmpty() || (Alignment & Qt::AlignHCenter))
        return Text;
    const auto pass = [](QChar T, QChar M, QString& Out) {
        if (M.unicode() == 0)
            return;
        Out += M.unicode() == 1 ? T : M;
    };
    QString out;
    if (Alignment & Qt::AlignRight) {
        QString reversed;
        qsizetype m = Mask.size() - 1;
        for (qsizetype t = Text.size() - 1; t >= 0; --t, --m) {
            QString piece;
            if (m >= 0)
                pass(Text[t], Mask[m], piece);
            else
                piece = Text[t];
            reversed.prepend(piece);
        }
        return reversed;
    }
    for (qsizetype t = 0; t < Text.size(); ++t) {
        if (t < Mask.size())
            pass(Text[t], Mask[t], out);
        else
            out += Text[t];
    }
    return out;
}

void TLabelForFormulFieldLabel::DoDrawText(QPainter& Painter, QRect& Rect, int AALevel)
{
    QString text = Caption();
    const int cells = cellCount();
    if (Source && !Source->CombMask.isEmpty()) {
        const QString masked = ApplyMask(text, Source->CombMask, Alignment);
        // The masked text counts only when there are cells and it fits them; otherwise the value
        // is drawn unmasked.
        if (cells > 0 && masked.size() <= cells)
            text = masked;
    }
    const int angle = Escapement();
    // An upright text in a field with cells keeps the whole width, even when it is longer than the
    // cells.
    if (cells == 0 || (text.size() > cells && angle != 0)) {
        switch (angle) {
        case 0: Rect.adjust(LeftMargin, 0, -RightMargin, 0); break;
        case 90: Rect.adjust(0, -LeftMargin, 0, RightMargin); break;
        case 180: Rect.adjust(-LeftMargin, 0, RightMargin, 0); break;
        case 270: Rect.adjust(0, LeftMargin, 0, -RightMargin); break;
        default: break;
        }
    }
    const quint8 mode = Field ? Field->StrikeOut() : 0;
    // A marker is a value of one character equal to the field's MarkChar, letter case ignored.
    // Modes 3 and 4 draw the strike in its place and not the character.
    const bool isMarker =
        Field && text.size() == 1 && !Field->MarkChar().isNull() && UpperCasePL(text) == UpperCasePL(QString(Field->MarkChar()));
    bool draw = true;
    if ((mode == 3 || mode == 4) && isMarker)
        draw = false;
    if (mode == 4 && text.isEmpty())
        draw = false;
    if (draw)
        drawLabelText(Painter, text, Rect, AALevel);
    // Mode 1 strikes whatever the value, 2 an empty one, 3 a marker, and 4 either of the two. A
    // width of 0 draws no line.
    if (StrikeLineWidth > 0 && Field) {
        const bool strike = mode == 1 || (mode == 2 && text.isEmpty()) || (mode == 3 && isMarker) ||
                            (mode == 4 && (text.isEmpty() || isMarker));
        if (strike)
            DrawStrike(Painter);
    }
}

void TLabelForFormulFieldLabel::DrawStrike(QPainter& Painter) const
{
    const int w = StrikeLineWidth;
    const int width = Bounds().width(), height = Bounds().height();
    // Keeps the pen inside the box: with a width of 3 and a height of 20 the diagonals run from y
    // = 1 to y = 18.
    const int bottom = height - (w - w / 2);
    Painter.save();
    Painter.setPen(QPen(FontColor, w, Qt::SolidLine, Qt::FlatCap));
    // 1 is a cross, 2 the falling diagonal, 3 a level line through the middle; other values draw
    // nothing. Without a field it is the cross.
    switch (Field ? Field->StrikeOutType() : 1) {
    case 1:
        Painter.drawLine(0, w / 2, width, bottom);
        Painter.drawLine(width, w / 2, 0, bottom);
        break;
    case 2: Painter.drawLine(0, w / 2, width, bottom); break;
    case 3: Painter.drawLine(0, height / 2, width, height / 2); break;
    default: break;
    }
    Painter.restore();
}
