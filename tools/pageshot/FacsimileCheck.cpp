#include "FacsimileCheck.h"

#include "formmodel/definitions/SourceElement.h"
#include "pages/view/FormulElements.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/TextFit.h"

#include <QFontMetricsF>
#include <QHash>
#include <QRect>

#include <vector>

namespace {

// Below this stretch a condensed caption no longer reads as the form's print.
constexpr int kMinStretch = 90;
// A text is spread over its whole box: a box wider than this share of the text (and a few
// tenths of a millimetre) shows letter-spaced words.
constexpr int kMaxSpread = 112;
constexpr int kSpreadSlack = 6;

// Mark: what the parser draws for a check box (its frame, the cross shown when checked).
enum class Kind { Area, Text, Field, Box, Mark, Other };

struct Item {
    TFormulElement* Element = nullptr;
    const TSourceElement* Source = nullptr;
    Kind Type = Kind::Other;
    QRect Rect;  // logical units, corners inclusive
    QString Key; // the position a field, box or mark belongs to
};

QRect logicalRect(const TSourceElement& S)
{
    return QRect(QPoint(S.X1, S.Y1), QPoint(S.X2, S.Y2)).normalized();
}

QString keyOf(const QString& Symbol, const QString& SubSymbol)
{
    return SubSymbol.isEmpty() ? Symbol : Symbol + QLatin1Char('/') + SubSymbol;
}

QString describe(const Item& I)
{
    const TSourceElement& s = *I.Source;
    const QString at = QStringLiteral("(%1, %2; %3 x %4)").arg(s.X1).arg(s.Y1).arg(s.GetWidth()).arg(s.GetHeight());
    switch (I.Type) {
    case Kind::Field: return QStringLiteral("pole poz. %1 %2").arg(s.Symbol, at);
    case Kind::Box: return QStringLiteral("kratka poz. %1/%2 %3").arg(s.Symbol, s.SubSymbol, at);
    case Kind::Text: return QStringLiteral("napis \"%1\" %2").arg(s.Text, at);
    case Kind::Area: return QStringLiteral("obszar %1").arg(at);
    case Kind::Mark: return QStringLiteral("znak kratki poz. %1 %2").arg(I.Key, at);
    case Kind::Other: break;
    }
    return QStringLiteral("element %1").arg(at);
}

bool ofBox(const Item& I)
{
    return I.Type == Kind::Box || I.Type == Kind::Mark;
}

// A box that strikes out a word lies over that word's own text: the one overlap allowed.
// Its frame and cross go with it.
bool isMarkOverWord(const Item& A, const Item& B, const QHash<QString, QRect>& Boxes)
{
    if (ofBox(B) && A.Type == Kind::Text)
        return isMarkOverWord(B, A, Boxes);
    return ofBox(A) && B.Type == Kind::Text && Boxes.contains(A.Key) && B.Rect.contains(Boxes.value(A.Key));
}

// Parts of one position (a box, its frame and cross), and the comb lines inside a field.
bool belongTogether(const Item& A, const Item& B)
{
    if (!A.Key.isEmpty() && A.Key == B.Key)
        return true;
    return (A.Type == Kind::Other && B.Type == Kind::Field && B.Rect.contains(A.Rect)) ||
           (B.Type == Kind::Other && A.Type == Kind::Field && A.Rect.contains(B.Rect));
}

// An entry typed over a computed position (PIT-36's 543 over 43) lies exactly on that
// position's box: the user types the entry, the position shows the total beneath it.
bool isEntryOverPosition(const Item& A, const Item& B)
{
    return A.Type == Kind::Field && B.Type == Kind::Field && A.Rect == B.Rect;
}

// A payment slip's alternative line (21 for the comb of 1) or overflow field (33 for 13) lies
// inside the line it stands in for, over its comb: only one of the two is ever filled.
const Item* lineOf(const Item& Alternative, const std::vector<Item>& Items)
{
    if (Alternative.Type != Kind::Field)
        return nullptr;
    for (const Item& line : Items)
        if (&line != &Alternative && line.Type == Kind::Field && line.Rect != Alternative.Rect &&
            line.Rect.contains(Alternative.Rect))
            return &line;
    return nullptr;
}

bool isAlternativeOverLine(const Item& A, const Item& B, const std::vector<Item>& Items)
{
    if (B.Type == Kind::Field && (A.Type == Kind::Field || A.Type == Kind::Other) && !lineOf(A, Items))
        if (const Item* line = lineOf(B, Items))
            return line == &A || (A.Type == Kind::Other && line->Rect.contains(A.Rect));
    if (A.Type == Kind::Field && (B.Type == Kind::Field || B.Type == Kind::Other) && !lineOf(B, Items))
        if (const Item* line = lineOf(A, Items))
            return line == &B || (B.Type == Kind::Other && line->Rect.contains(B.Rect));
    return false;
}

// The width of a text in the units of the definition, as its font's design gives it for the
// text's height: measured on a font eight times as large, so that neither the rounding of a
// small font's size nor its hinting (up to a tenth at 100 %) counts.
double designWidth(const QFont& Font, const QString& Text, int Height)
{
    constexpr int kScale = 8;
    QFont large = FontForCellHeight(Font.family(), Height * kScale);
    large.setWeight(Font.weight());
    large.setItalic(Font.italic());
    return QFontMetricsF(large).horizontalAdvance(Text) / kScale;
}

bool startsWithNumber(const QString& Caption, const QString& Number)
{
    const QString t = Caption.trimmed();
    return t.startsWith(Number + QLatin1Char('.')) &&
           (t.size() == Number.size() + 1 || t.at(Number.size() + 1).isSpace());
}

// A position no printed form numbers (PIT-37's 234 and 334, kept for the program's own use)
// is captioned by its meaning alone: a text naming the position as its hint and beginning
// with no number at all.
bool captionsUnnumbered(const TSourceElement& Text, const QString& Number)
{
    const QString t = Text.Text.trimmed();
    return !t.isEmpty() && !t.at(0).isDigit() && Text.FieldKeys.contains(Number);
}

} // namespace

QStringList CheckFacsimilePage(TFormulPanel& Panel)
{
    QStringList faults;
    const int page = Panel.ActivePage();
    auto fault = [&](const Item& I, const QString& Rule) {
        faults << QStringLiteral("strona %1: %2: %3").arg(page).arg(describe(I), Rule);
    };

    std::vector<Item> items;
    QHash<QString, QRect> boxes;
    TFormulElementList& list = Panel.Elements();
    for (int i = 0; i < list.Count(); ++i) {
        TFormulElement* e = list.Items(i);
        const TSourceElement* s = e->Source();
        if (!s || s->Hidden)
            continue;
        Item it{e, s, Kind::Other, logicalRect(*s), keyOf(s->Symbol, s->SubSymbol)};
        if (dynamic_cast<TFormulFieldCheckBox*>(e)) {
            it.Type = Kind::Box;
            boxes.insert(it.Key, it.Rect);
        } else if (auto* f = dynamic_cast<TFormulFieldLabel*>(e)) {
            if (!f->LabelControl())
                continue;  // a field the document hides
            it.Type = Kind::Field;
        } else if (dynamic_cast<TFormulLabel*>(e)) {
            it.Type = Kind::Text;
            it.Key.clear();
        } else if (!s->ShowWhenSymbol.isEmpty()) {
            it.Type = Kind::Mark;
            it.Key = keyOf(s->ShowWhenSymbol, s->ShowWhenSubSymbol);
        } else if (!s->Symbol.isEmpty()) {
            it.Type = Kind::Mark;
        } else if (dynamic_cast<TFormulRectangle*>(e)) {
            it.Type = Kind::Area;
        } else if (!e->HasControl()) {
            continue;
        }
        items.push_back(it);
    }

    if (const TSourceElement* sheet = Panel.GetSheetElement()) {
        const QRect sheetRect = logicalRect(*sheet);
        for (const Item& it : items)
            if (!sheetRect.contains(it.Rect))
                fault(it, QStringLiteral("poza arkuszem"));
    }

    for (size_t a = 0; a < items.size(); ++a) {
        for (size_t b = a + 1; b < items.size(); ++b) {
            const Item& A = items[a];
            const Item& B = items[b];
            if (!A.Rect.intersects(B.Rect))
                continue;
            if (A.Type == Kind::Area && A.Rect.contains(B.Rect))
                continue;
            if (B.Type == Kind::Area && B.Rect.contains(A.Rect))
                continue;
            if (isMarkOverWord(A, B, boxes) || belongTogether(A, B) || isEntryOverPosition(A, B) ||
                isAlternativeOverLine(A, B, items))
                continue;
            fault(B, QStringLiteral("zachodzi na: %1").arg(describe(A)));
        }
    }

    for (const Item& it : items) {
        if (it.Type == Kind::Text) {
            const TLabelMemValues& mem = static_cast<TFormulLabel*>(it.Element)->LabelControl().Mem();
            if (mem.MultiLine || mem.Text.contains(QLatin1Char('\n')))
                fault(it, QStringLiteral("napis złamany na wiersze"));
            else if (mem.FontSet && mem.Font.stretch() > 0 && mem.Font.stretch() < kMinStretch)
                fault(it, QStringLiteral("napis zwężony do %1 %").arg(mem.Font.stretch()));
            else if (const double natural = designWidth(mem.Font, mem.Text, it.Source->GetHeight());
                     mem.SpreadStretch > 0 && mem.Text.trimmed().size() > 1 && natural >= 1 &&
                     it.Source->GetWidth() > natural * kMaxSpread / 100 + kSpreadSlack)
                fault(it, QStringLiteral("napis rozstrzelony na %1 %").arg(qRound(it.Source->GetWidth() * 100 / natural)));
        } else if (it.Type == Kind::Field) {
            const TLabelForFormulFieldLabel* l = static_cast<TFormulFieldLabel*>(it.Element)->LabelControl();
            const int lines = std::max(1, l->DefLineCount);
            // One pixel of rounding between the box and the font made for it is no fault.
            if (l->Bounds().height() / lines + 1 < CellHeightOf(l->Font()))
                fault(it, QStringLiteral("pole niższe niż wiersz jego czcionki"));
        }
    }

    // A payment slip has no cells: its lines stand on the slip's ground, where a printed slip
    // has them, each under a caption that begins with its number within its slip (the second,
    // third and fourth slip of a page number their positions from 101, 201 and 301).
    bool slip = true;
    for (const Item& c : items)
        slip = slip && !(c.Type == Kind::Area && c.Source->FillColor == clWhite);

    for (const Item& it : items) {
        if (it.Type != Kind::Field && it.Type != Kind::Box)
            continue;
        bool mark = false;
        for (const Item& t : items)
            mark = mark || isMarkOverWord(it, t, boxes);
        if (mark)
            continue;
        if (slip) {
            bool captioned = lineOf(it, items) != nullptr;
            bool numbered = false;
            const int inSlip = it.Source->Symbol.toInt(&numbered) % 100;
            const QString number = numbered ? QString::number(inSlip) : it.Source->Symbol;
            for (const Item& t : items)
                captioned = captioned || (t.Type == Kind::Text && (startsWithNumber(t.Source->Text, number) ||
                                                                   captionsUnnumbered(*t.Source, it.Source->Symbol)));
            if (!captioned)
                fault(it, QStringLiteral("pozycja bez podpisu zaczętego numerem pozycji"));
            continue;
        }
        const Item* cell = nullptr;
        for (const Item& c : items)
            if (c.Type == Kind::Area && c.Rect.contains(it.Rect) &&
                (!cell || cell->Rect.width() * qint64(cell->Rect.height()) > c.Rect.width() * qint64(c.Rect.height())))
                cell = &c;
        const bool office = it.Source->NoEdit && it.Source->ExtSymbol.isEmpty();
        if (!cell || (!office && cell->Source->FillColor != clWhite)) {
            fault(it, QStringLiteral("pozycja poza białą komórką"));
            continue;
        }
        // An entry over a position goes by the number of the position beneath it.
        QStringList numbers{it.Source->Symbol};
        for (const Item& other : items)
            if (&other != &it && isEntryOverPosition(it, other))
                numbers << other.Source->Symbol;
        bool captioned = false;
        for (const Item& t : items)
            for (const QString& number : numbers)
                captioned = captioned || (t.Type == Kind::Text && cell->Rect.contains(t.Rect) &&
                                          (startsWithNumber(t.Source->Text, number) ||
                                           captionsUnnumbered(*t.Source, number)));
        if (!captioned)
            fault(it, QStringLiteral("komórka bez podpisu zaczętego numerem pozycji"));
    }
    return faults;
}
