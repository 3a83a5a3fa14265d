/*
 * Collects the field texts and fonts of a document and of the documents reached from it, ready for
 * printing. PrintHandOver starts a walk that visits each document once, and for each one a form is
 * filled from its fields by PrintFieldText and PrintFieldFont. A null text leaves a field out
 * while an empty one is handed over, so null and empty strings must be kept apart all along the
 * path.
 */
#include "printing/PrintHandOver.h"

#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRawFont>

#include <algorithm>
#include <cmath>

QString PrintFieldKey(const TFormulField* Field)
{
    return Field->SubSymbol().isEmpty() ? Field->Symbol() : Field->Symbol() + QLatin1Char('\\') + Field->SubSymbol();
}

namespace {

// The lines the page view draws a field's text in, measured in definition units with the
// unhinted design metrics of its font (the layout library measures so too), so that the breaks
// do not depend on a zoom or a printer. A comb keeps its text: it has one character per box.
QString foldFieldText(const TFormulField* Field, const TFormulData* Document, const QString& Text)
{
    // Font metrics need a running QGuiApplication; without one the text goes out unfolded.
    const TSourceElement* e = Field->Element();
    if (!e || Text.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return Text;
    const bool comb = e->MaxChars >= 1 && (e->CombLineWidth >= 1 || e->EqualSpacing != 0);
    const int lines = std::max(1, e->MaxLines);
    const bool freeText = Field->DataType() == fdt_Text;
    if (comb || (!freeText && lines == 1))
        return Text;
    // At 90 or 270 degrees the text runs along the box's height, so the two sides swap roles. The
    // subtraction is done in 64 bits so that extreme coordinates cannot overflow. An upright box
    // with Y1 = 10, Y2 = 121 and 4 lines gives a cell of (111 + 1) / 4 = 28.
    const bool upright = e->Angle != 90 && e->Angle != 270;
    const qint64 width = upright ? qint64(e->X2) - e->X1 : qint64(e->Y2) - e->Y1;
    const qint64 cell = ((upright ? qint64(e->Y2) - e->Y1 : qint64(e->X2) - e->X1) + 1) / lines;
    if (width <= 0 || cell <= 0)
        return Text;
    const TPrintFieldFont font = PrintFieldFont(Field, Document);
    constexpr int kDesignSize = 1000;
    QFont f(font.Name.isEmpty() ? QStringLiteral("Arial") : font.Name);
    f.setPixelSize(kDesignSize);
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    const QRawFont raw = QRawFont::fromFont(f);
    double cellPerEm = raw.isValid() ? (raw.ascent() + raw.descent()) / kDesignSize : 0;
    // The negated test also catches NaN and the 0 of an invalid raw font.
    if (!(cellPerEm > 0.5 && cellPerEm < 3))
        cellPerEm = 1.12;
    // Turns design pixels into definition units: a cell of 28 at 1.12 cells per em gives 0.025, so
    // an advance of 10000 counts as 250 units.
    const double unitsPerDesign = double(cell) / cellPerEm / kDesignSize;
    const QFontMetricsF metrics(f);
    const auto advance = [&](const QString& t) { return qint64(std::llround(metrics.horizontalAdvance(t) * unitsPerDesign)); };
    // Characters past MaxShownTextChars are cut before folding and do not reach the result.
    const QString shown = Text.size() > MaxShownTextChars ? Text.left(MaxShownTextChars) : Text;
    return FoldTextLines(shown, width, lines > 1, advance).join(QLatin1Char('\n'));
}

} // namespace

QString PrintFieldText(const TFormulField* Field, const TFormulData* Document)
{
    if (Field->DataType() == fdt_Choices) {
        // The group's field is hidden (its boxes show it), yet it carries the marks the
        // print draws; so it hands over its choices whatever its hidden state.
        const QString v = Field->GetVisibleText();
        return v.isEmpty() ? QString(QLatin1String("")) : v.mid(1);
    }
    if (Field->DataType() == fdt_CheckBox || Field->Hidden())
        return QString();
    const QString visible = Field->GetShownText();
    const quint8 mode = Document ? Document->StrikeOut() : 0;
    const bool empty = visible.isEmpty();
    const bool marker = UpperCasePL(visible) == QLatin1String("X");
    // Modes 2, 3 and 4 strike empty fields, fields holding just an X in either case, or both.
    // Without a document the mode is 0, so strike also guarantees that Document is not null below.
    const bool strike = (mode == 2 && empty) || (mode == 3 && marker) || (mode == 4 && (empty || marker));
    if (strike) {
        switch (Document->StrikeOutType()) {
        case 1: return QStringLiteral("!!X");
        case 2: return QStringLiteral("!!\\");
        case 3: return QStringLiteral("!!-");
        // Null, so with another strike-out type the struck field is left out of the form.
        default: return QString();
        }
    }
    // A null text becomes an empty one here, so that a visible field without content is still
    // handed over.
    QString text = visible.isNull() ? QString(QLatin1String("")) : visible;
    if (Document && Document->UpperCase)
        text = UpperCaseWide(text);
    return foldFieldText(Field, Document, text);
}

TPrintFieldFont PrintFieldFont(const TFormulField* Field, const TFormulData* Document)
{
    TPrintFieldFont font;
    const TSourceElement* e = Field ? Field->Element() : nullptr;
    const quint8 style = Document ? Document->FontStyle : 0;
    // Colour 0 on the element means none of its own, so the document's is taken.
    font.Color = e && e->FontColor != 0 ? e->FontColor : Document ? Document->FontColor : 0;
    if (font.Color == clNone)  // the page view draws "no colour" black
        font.Color = 0;
    font.Name = e && !e->FontName.isEmpty() ? e->FontName : Document ? Document->FontName : QString();
    // A positive element weight decides alone: 400 gives normal type even if the document's style
    // is bold. Italic works differently, as the element can add it but not switch off the
    // document's.
    font.Bold = e && e->FontWeight > 0 ? e->FontWeight >= 600 : (style & 1) != 0;
    font.Italic = (e && e->Italic > 0) || (style & 2) != 0;
    return font;
}

namespace {

void passDocument(TFormulData* Doc, std::vector<TPrintFormTexts>& Out)
{
    TPrintFormTexts form;
    form.Document = Doc;
    form.FormSymbol = Doc->FormSymbol;
    form.TitleShort = Doc->ShortUserCaption;
    form.Title = Doc->UserCaption;
    const TFormulFieldList& fields = Doc->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const TFormulField* f = fields.GetField(i);
        const QString text = PrintFieldText(f, Doc);
        if (!text.isNull())
            form.Fields.push_back({PrintFieldKey(f), text, PrintFieldFont(f, Doc)});
    }
    Out.push_back(std::move(form));
}

// Passes Doc, then its direct sub-documents, and only then goes down into them: if A holds B and
// C, and B holds D, the order is A, B, C, D. Passed is shared by all levels of the recursion, and
// only newly passed documents are descended into, so shared or circular links cannot repeat a form
// or loop forever.
void walk(TFormulData* Doc, std::vector<TFormulData*>& Passed, std::vector<TPrintFormTexts>& Out)
{
    const auto pass = [&](TFormulData* D) {
        if (std::find(Passed.begin(), Passed.end(), D) != Passed.end())
            return false;
        Passed.push_back(D);
        passDocument(D, Out);
        return true;
    };
    // In a recursive call Doc has already been passed by its parent, and this does nothing.
    pass(Doc);
    std::vector<TFormulData*> subs;
    for (int i = 0; i < Doc->SubDataCount(); ++i)
        if (TFormulData* s = Doc->GetSubData(i); s && pass(s))
            subs.push_back(s);
    for (TFormulData* s : subs)
        if (s->MainDataCount() > 0)
            walk(s, Passed, Out);
}

} // namespace

std::vector<TPrintFormTexts> PrintHandOver(TFormulData* Current)
{
    std::vector<TPrintFormTexts> out;
    if (!Current)
        return out;
    std::vector<TFormulData*> passed;
    walk(Current, passed, out);
    return out;
}
