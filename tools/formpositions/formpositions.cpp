// The positions reference of the shipped forms: one Markdown file per form, telling a user of
// the batch road which positions take entries.
//
//   formpositions OUTDIR SYMBOL...
//
// For each form: every position the user sees, in the order of its number, with its label
// (the form's own text for it), its kind (amount, number, text, date, choice with its
// options), whether the user types it or the program computes it, and the sub-fields that
// take its entries. "Computed" is what the batch road would replace: every position of
// amounts, numbers, text or dates is filled with a value of its own and the form calculated
// once on its own and, for an attachment, once more in a set with the return it is attached to
// (as the batch road reads a set); a position whose value either calculation changed is
// computed (boxes are typed). A return is calculated besides once with each of its attachments
// beside it: what only that changes, the program fills when the set has the attachment. An
// attachment's file also names the aliases it takes in a set and shows the blocks that tie it
// to its return.
// The build writes the files into its own tree; a test compares them with docs/forms/.

#include "declarations/NewDeclarationModel.h"
#include "formmodel/definitions/FormLoader.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/definitions/SourceElement.h"
#include "formmodel/rules/TaxYearRules.h"
#include "sets/DocumentSet.h"
#include "taxforms/RegisterUnits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <set>

namespace {

struct Position {
    TFormulField* Field = nullptr;
    std::vector<TFormulField*> Boxes;
    std::vector<TFormulField*> SubFields;
};

// Positions that choose how the program computes others: hidden on the form, typed in a set.
struct TModeField {
    const char* Form;
    int Position;
    const char* Text;
};
const TModeField ModeFields[] = {
    {"PITO_18A", 335,
     "tryb ulgi na dzieci: `335=2` (w pierwszym załączniku PIT/O) — ulgę w poz. 235 (i 236 przy rozliczeniu wspólnym) "
     "oblicza program z danych dzieci w części E; bez niego kwotę ulgi wpisuje się w poz. 235/236"},
};

const TModeField* modeField(const QString& Form, int Position)
{
    for (const TModeField& m : ModeFields)
        if (Form == QLatin1String(m.Form) && Position == m.Position)
            return &m;
    return nullptr;
}

// Positions the form names only together with others (one caption over a row of boxes, or
// none): their own names.
const TModeField OwnLabels[] = {
    {"PITZG_4A", 29, "C.2. Dochód z pozarolniczej działalności gospodarczej uzyskany za granicą — do zeznania PIT-36L"},
    {"PITZG_4A", 30, "C.2. Podatek zapłacony za granicą od dochodu z poz. 29 — do zeznania PIT-36L"},
    {"PITZG_4A", 31, "C.3. Dochód uzyskany za granicą (kapitały pieniężne, papiery wartościowe) — do zeznania PIT-38"},
    {"PITZG_4A", 32, "C.3. Podatek zapłacony za granicą od dochodu z poz. 31 — do zeznania PIT-38"},
    {"PITZG_4A", 33, "C.4. Dochód z odpłatnego zbycia nieruchomości lub praw uzyskany za granicą — do zeznania PIT-39"},
    {"PITZG_4A", 34, "C.4. Podatek zapłacony za granicą od dochodu z poz. 33 — do zeznania PIT-39"},
};

// What a position's calculation cannot do for every taxpayer, said after who fills it.
const TModeField PositionNotes[] = {
    {"PIT36_18", 188,
     "gdy zeznanie nie ma kwot w żadnej z poz. 51, 55, 57, 61, 67, 71, 94, 98, 100, 104, 110, 114, 129 i 130, "
     "kwotę oblicza program (równą poz. 185); wpisaną wtedy kwotę (zaliczki wpłacone samodzielnie, np. od "
     "wynagrodzenia od pracodawcy, który nie jest płatnikiem) zachowuje blokada obliczania pola: "
     "`188=\"6692,00\",nc=1`"},
    {"PIT39_4", 25,
     "przy kilku zbyciach w roku dochód zwolniony oblicza się osobno dla każdego zbycia; poz. 25 zablokowana "
     "i wpisana jako ich suma: `25=<suma>,nc=1`"},
};

// Rows of twelve positions, one a month, from the first.
struct TMonthRow {
    const char* Form;
    int First;
    const char* Text;
};
const TMonthRow MonthRows[] = {
    {"PIT36L_8", 68, "Dochód (strata) z pozarolniczej działalności gospodarczej w miesiącu"},
    {"PIT36L_8", 80, "Odsetki od zaliczek wpłaconych po terminie, za miesiąc"},
};

QString ownLabel(const QString& Form, int Position)
{
    for (const TModeField& m : OwnLabels)
        if (Form == QLatin1String(m.Form) && Position == m.Position)
            return QString::fromUtf8(m.Text);
    static const char* const months[] = {"styczeń", "luty",     "marzec",   "kwiecień", "maj",      "czerwiec",
                                         "lipiec",  "sierpień", "wrzesień", "październik", "listopad", "grudzień"};
    for (const TMonthRow& r : MonthRows)
        if (Form == QLatin1String(r.Form) && Position >= r.First && Position < r.First + 12)
            return QString::fromUtf8(r.Text) + QStringLiteral(": ") + QString::fromUtf8(months[Position - r.First]);
    return QString();
}

int numberOf(const TFormulField* F)
{
    bool ok = false;
    const int n = F->Symbol().toInt(&ok);
    return ok ? n : -1;
}

// The form's own text for a field: the first line of its descriptions.
QString labelOf(const TFormulField* F)
{
    QStringList entries = F->Descriptions();
    std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) { return a.left(9) < b.left(9); });
    for (const QString& e : entries) {
        const QString text = e.mid(9).simplified();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

// Without a text of its own, a position is named by the texts the form prints at it: the
// caption over its box that begins with its number, else (a position of a table) the row's
// caption to its left and the column's heading above it. The numbers printed over the boxes
// ("37.") name nothing.
class TPageTexts {
public:
    explicit TPageTexts(const TSourceElementList& Elements)
    {
        for (int i = 0; i < Elements.Count(); ++i)
            if (const auto* t = dynamic_cast<const TSourceText*>(Elements.GetElement(i))) {
                m_allTexts.push_back(t);
                if (!isNumber(t->Text))
                    m_texts.push_back(t);
            } else if (const auto* r = dynamic_cast<const TSourceBackground*>(Elements.GetElement(i))) {
                m_areas.push_back(r);
            }
    }

    // The caption over the box that begins with the position's own number ("1. Identyfikator
    // podatkowy"), with the lines under it down to the box.
    QString Caption(const TSourceElement* Field, int Number) const
    {
        if (!Field)
            return QString();
        const QString own = QString::number(Number) + QLatin1Char('.');
        const TSourceElement* cell = cellOf(Field);
        const int top = std::min(Field->Y1 - 150, cell ? cell->Y1 : INT_MAX);
        const TSourceText* head = nullptr;
        for (const TSourceText* t : m_allTexts) {
            const QString text = t->Text.trimmed();
            if (t->Page == Field->Page && text.startsWith(own + QLatin1Char(' ')) && t->Y2 <= Field->Y1 + 5
                && t->Y1 >= top && t->X1 >= Field->X1 - 20 && t->X1 <= Field->X2 && (!head || t->Y1 > head->Y1))
                head = t;
        }
        if (!head)
            return QString();
        std::vector<const TSourceText*> lines;
        for (const TSourceText* t : m_allTexts)
            if (t->Page == Field->Page && t->Y1 >= head->Y1 && t->Y2 <= Field->Y1 + 5 && t->X1 >= Field->X1 - 20
                && t->X1 <= Field->X2)
                lines.push_back(t);
        std::stable_sort(lines.begin(), lines.end(), [](const TSourceText* a, const TSourceText* b) {
            return a->Y1 != b->Y1 ? a->Y1 < b->Y1 : a->X1 < b->X1;
        });
        QStringList text;
        for (const TSourceText* t : lines)
            text << t->Text.simplified();
        return text.join(QLatin1Char(' '));
    }

    QString Label(const TSourceElement* Field) const
    {
        if (!Field)
            return QString();
        // the row: texts left of the box whose middle lies in its band (its cell's, where the
        // cell is taller than the box)
        const TSourceElement* cell = cellOf(Field);
        const int rowTop = std::min(Field->Y1 - 40, cell ? cell->Y1 - 8 : INT_MAX);
        std::vector<const TSourceText*> row;
        int left = INT_MAX;
        for (const TSourceText* t : m_texts) {
            const int middle = (t->Y1 + t->Y2) / 2;
            if (t->Page == Field->Page && t->X2 <= Field->X1 + 5 && middle >= rowTop && middle <= Field->Y2 + 5) {
                row.push_back(t);
                left = std::min(left, t->X1);
            }
        }
        QStringList rowText;
        std::stable_sort(row.begin(), row.end(), [](const TSourceText* a, const TSourceText* b) { return a->Y1 < b->Y1; });
        for (const TSourceText* t : row)
            if (t->X1 <= left + 20)
                rowText << t->Text.simplified();
        // the column: the nearest text above that spans the box's middle, in the part of the
        // box's cell
        const TSourceText* column = nullptr;
        const int centre = (Field->X1 + Field->X2) / 2;
        const TSourceElement* part = cell ? partOf(Field) : nullptr;
        const int columnTop = std::min(Field->Y1 - 400, part ? part->Y1 : INT_MAX);
        for (const TSourceText* t : m_texts)
            if (t->Page == Field->Page && t->X1 <= centre && t->X2 >= centre && t->Y2 <= Field->Y1
                && t->Y2 >= columnTop && (!column || t->Y2 > column->Y2))
                column = t;
        QString label = rowText.join(QLatin1Char(' '));
        if (column && !rowText.contains(column->Text.simplified()))
            label = label.isEmpty() ? column->Text.simplified() : label + QStringLiteral(" — ") + column->Text.simplified();
        return label;
    }

private:
    static bool holds(const TSourceElement* Area, const TSourceElement* E)
    {
        return Area != E && Area->Page == E->Page && Area->X1 <= E->X1 && Area->Y1 <= E->Y1 && E->X2 <= Area->X2
               && E->Y2 <= Area->Y2;
    }

    // The areas around an element, the smallest first.
    std::vector<const TSourceElement*> areasAround(const TSourceElement* E) const
    {
        std::vector<const TSourceElement*> around;
        for (const TSourceBackground* r : m_areas)
            if (holds(r, E))
                around.push_back(r);
        std::stable_sort(around.begin(), around.end(), [](const TSourceElement* a, const TSourceElement* b) {
            return qint64(a->GetWidth()) * a->GetHeight() < qint64(b->GetWidth()) * b->GetHeight();
        });
        return around;
    }

    // A field's cell lies on its part; a part lies on nothing.
    const TSourceElement* cellOf(const TSourceElement* E) const
    {
        const auto around = areasAround(E);
        return around.size() >= 2 ? around.front() : nullptr;
    }

    const TSourceElement* partOf(const TSourceElement* E) const
    {
        const auto around = areasAround(E);
        return around.empty() ? nullptr : around.back();
    }

    static bool isNumber(const QString& Text)
    {
        const QString t = Text.trimmed();
        return t.isEmpty() || (t.at(0).isDigit() && t.size() <= 5 && t.endsWith(QLatin1Char('.')));
    }
    std::vector<const TSourceText*> m_texts;
    std::vector<const TSourceText*> m_allTexts;
    std::vector<const TSourceBackground*> m_areas;
};

QString cell(QString Text)
{
    Text.replace(QLatin1Char('|'), QStringLiteral("\\|"));
    return Text.simplified();
}

// Where an attachment joins a set, from the wizard's link rows: the pattern of its copies'
// aliases, the return it is tied to and, after it, the attachment it comes with (the PIT/B of
// a PIT/Z), tied to the same return.
struct TLinkDoc {
    QString Symbol;
    QString Alias;
};
struct TAttachmentUse {
    QString AliasPattern;
    std::vector<TLinkDoc> Chain;
};

// The returns from the commonest; any other document after them.
qsizetype returnRank(const QString& Symbol)
{
    static const QStringList returns = {QStringLiteral("PIT37_18"), QStringLiteral("PIT36_18"), QStringLiteral("PIT36L_8"),
                                        QStringLiteral("PIT38_8"), QStringLiteral("PIT39_4")};
    const qsizetype r = returns.indexOf(Symbol);
    return r < 0 ? returns.size() : r;
}

bool rowIsForm(const TLinkRow& Row, const QString& Symbol)
{
    const QString rowSymbol = QString::fromLatin1(Row.Symbol);
    if (rowSymbol.contains(QLatin1String("%s")))  // a payment slip: its print format names the form
        return Symbol.startsWith(rowSymbol.left(rowSymbol.indexOf(QLatin1String("%s"))));
    return rowSymbol == Symbol;
}

std::vector<TAttachmentUse> attachmentUses(const QString& Symbol)
{
    std::vector<TAttachmentUse> uses;
    for (const TWizardTab tab : {TWizardTab::Podatnik, TWizardTab::Samotna, TWizardTab::Razem, TWizardTab::Osobno}) {
        const std::vector<TLinkRow>& rows = LinkRows(tab);
        const auto doc = [](const TLinkRow& R) {
            return TLinkDoc{QString::fromLatin1(R.Symbol), ExpandAliasPattern(QString::fromLatin1(R.AliasPattern), 1)};
        };
        for (const TLinkRow& r : rows) {
            if (r.IsMain || !rowIsForm(r, Symbol))
                continue;
            // tied to the return; an attachment it comes with (its row's main) in the set beside it
            for (const TRowReturn& main : RowReturns(rows, r)) {
                TAttachmentUse use{QString::fromLatin1(r.AliasPattern), {doc(*main.Return)}};
                if (main.Through)
                    use.Chain.push_back(doc(*main.Through));
                if (std::none_of(uses.begin(), uses.end(), [&](const TAttachmentUse& u) {
                        return u.AliasPattern == use.AliasPattern && u.Chain.front().Alias == use.Chain.front().Alias;
                    }))
                    uses.push_back(use);
            }
        }
    }
    return uses;
}

// The use a file shows and the trial takes: the plainest alias, in the commonest return.
const TAttachmentUse& plainestUse(const std::vector<TAttachmentUse>& Uses)
{
    const auto rank = [](const TAttachmentUse& u) { return std::pair(u.AliasPattern.size(), returnRank(u.Chain.front().Symbol)); };
    return *std::min_element(Uses.begin(), Uses.end(), [&](const TAttachmentUse& a, const TAttachmentUse& b) { return rank(a) < rank(b); });
}

// The blocks of a set data text that put the attachment under its first alias after the
// documents of its use, each tied to the return; Entries in the block EntriesAt (the attachment's, the last, unless
// given).
QStringList useBlocks(const QString& Symbol, const TAttachmentUse& Use, const QStringList& Entries,
                      size_t EntriesAt = SIZE_MAX)
{
    QStringList lines;
    std::vector<TLinkDoc> docs = Use.Chain;
    docs.push_back({Symbol, ExpandAliasPattern(Use.AliasPattern, 1)});
    for (size_t i = 0; i < docs.size(); ++i) {
        lines << QStringLiteral("[BEGINDATA]") << QStringLiteral("[Files]") << QStringLiteral("ProjectSymbol=") + docs[i].Symbol
              << QStringLiteral("[PARAM]") << QStringLiteral("ID=DOK%1").arg(i + 1);
        if (i > 0)
            lines << QStringLiteral("MDID1=DOK1");
        if (docs[i].Alias != docs[i].Symbol)
            lines << QStringLiteral("ALIAS=") + docs[i].Alias;
        lines << QStringLiteral("[FormulData]");
        if (i == std::min(EntriesAt, docs.size() - 1))
            lines << Entries;
        lines << QStringLiteral("[ENDDATA]");
    }
    return lines;
}

// The keys of Entries ("37=7013") whose value the calculation of the set changed: what the batch
// road lists as replaced. The entries are in the block EntriesAt (the last, unless given).
std::set<QString> replacedInSet(const QStringList& Blocks, const QStringList& Entries, size_t EntriesAt = SIZE_MAX)
{
    std::set<QString> replaced;
    std::map<QString, QString> typed;
    TDocumentSet set;
    TFormulData* own = nullptr;
    set.BeforeCalculate = [&](const std::vector<TFormulData*>& Opened) {
        if (Opened.empty())
            return true;
        own = Opened[std::min(EntriesAt, Opened.size() - 1)];
        for (const QString& e : Entries) {
            const QString key = e.section(QLatin1Char('='), 0, 0);
            if (TFormulField* f = own->Fields().FindByKey(key))
                typed[key] = f->GetSysValueText();
        }
        return true;
    };
    QStringList lines = Blocks;
    try {
        if (!set.OpenData(QString(), &lines, {.Calculate = true}).Ok())
            return replaced;
    } catch (...) {
        return replaced;  // the form is then judged on its own calculation alone
    }
    for (const auto& [key, value] : typed)
        if (TFormulField* f = own->Fields().FindByKey(key); f && f->GetSysValueText() != value)
            replaced.insert(key);
    return replaced;
}

QString kindOf(TFormulField* F, const std::vector<TFormulField*>& Boxes, int N)
{
    switch (F->DataType()) {
    case fdt_Amount: return F->Decimals() == 0 ? QStringLiteral("kwota (pełne zł)") : QStringLiteral("kwota");
    case fdt_Number:
    case fdt_Number2: return QStringLiteral("liczba");
    case fdt_Integer: return QStringLiteral("liczba całkowita");
    case fdt_Date: return QStringLiteral("data");
    case fdt_CheckBox: return QStringLiteral("pole wyboru (1)");
    case fdt_Choices: {
        QStringList options;
        for (TFormulField* box : Boxes)
            options << QString::number(box->ChoiceNo());
        const int first = Boxes.empty() ? 1 : Boxes.front()->ChoiceNo();
        return QStringLiteral("wybór (kwadraty %1; `%2=%3`: kwadrat %4)")
            .arg(options.join(QStringLiteral(", ")), QString::number(N), QString(first, QLatin1Char('0')) + QLatin1Char('1'),
                 QString::number(first));
    }
    default: return QStringLiteral("tekst");
    }
}

// A value of the field's kind, its own for each position, that no calculation gives by chance;
// empty for kinds that take none.
QString trialValue(const TFormulField* F, int N)
{
    switch (F->DataType()) {
    case fdt_Amount: return QString::number(7000 + 13 * N);
    case fdt_Number:
    case fdt_Number2:
    case fdt_Integer: return QString::number(3 + N % 7);
    case fdt_Text: return QStringLiteral("PROBA%1").arg(N);
    case fdt_Date: return QStringLiteral("01.01.2012");
    default: return QString();
    }
}

// The attachments that fill positions of the return Symbol: for each attachment of Forms tied
// to the return with no other attachment beside it, the keys of Entries its presence in the set (empty) makes the
// calculation replace.
std::map<QString, QStringList> filledByAttachments(const QString& Symbol, const QStringList& Forms, const QStringList& Entries)
{
    std::map<QString, QStringList> filled;
    for (const QString& other : Forms)
        for (const TAttachmentUse& u : attachmentUses(other))
            if (u.Chain.size() == 1 && u.Chain.front().Symbol == Symbol && u.Chain.front().Alias == Symbol)
                for (const QString& key : replacedInSet(useBlocks(other, u, Entries, 0), Entries, 0))
                    if (!filled[key].contains(other))
                        filled[key] << other;
    return filled;
}

QString document(const QString& Symbol, const QStringList& Forms, QString& Error)
{
    std::unique_ptr<TFormulData> doc;
    try {
        doc = LoadFormFromProject(Symbol, QStringLiteral("/nonexistent/"));
    } catch (...) {
    }
    if (!doc) {
        Error = QStringLiteral("Nie wczytano definicji %1").arg(Symbol);
        return QString();
    }
    TFormulCalcManager manager;
    TCustomFormulCalc* calc = manager.CreateCalc(doc.get(), true);

    std::map<int, Position> positions;
    TFormulFieldList& fields = doc->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        TFormulField* f = fields.GetField(i);
        if (f->LinkField() && f->LinkField() != f) {
            if (const int n = numberOf(f->LinkField()); n > 0)
                positions[n].SubFields.push_back(f);
            continue;
        }
        const int n = numberOf(f);
        if (n <= 0 || (f->Hidden() && !modeField(Symbol, n)))
            continue;
        if (f->DataType() == fdt_CheckBox && f->Parent()) {
            positions[numberOf(f->Parent())].Field = f->Parent();
            positions[numberOf(f->Parent())].Boxes.push_back(f);
            continue;
        }
        if (!f->SubSymbol().isEmpty())
            continue;
        if (!positions[n].Field)
            positions[n].Field = f;
    }
    // a sub-field numbered in the form's own range is no position of its own
    for (auto& [n, p] : positions)
        for (TFormulField* s : p.SubFields)
            if (const int k = numberOf(s); k != n && positions.count(k) && positions[k].Field == s)
                positions[k].Field = nullptr;

    // the trial: what the calculation changes is computed, on the form's own and, for an
    // attachment, in the set of its first use
    std::map<const TFormulField*, QString> filled;
    QStringList entries;
    // the sub-fields' entries are tried only in the sets with an attachment: with them the
    // calculation sums a position the user may type when they are empty
    QStringList subEntries;
    for (auto& [n, p] : positions) {
        if (!p.Field || p.Field->NoEdit())
            continue;
        if (const QString value = trialValue(p.Field, n); !value.isEmpty()) {
            p.Field->SetValue(value);
            filled[p.Field] = p.Field->GetSysValueText();
            entries << QStringLiteral("%1=%2").arg(p.Field->GetKey(), value);
        }
        for (const TFormulField* sub : p.SubFields)
            if (const QString value = trialValue(sub, numberOf(sub)); !sub->NoEdit() && !value.isEmpty())
                subEntries << QStringLiteral("%1=%2").arg(sub->GetKey(), value);
    }
    if (calc) {
        try {
            calc->Recalc(nullptr, {.Full = true});
        } catch (...) {
        }
    }
    const std::vector<TAttachmentUse> uses = attachmentUses(Symbol);
    const std::set<QString> replaced = uses.empty() ? std::set<QString>() : replacedInSet(useBlocks(Symbol, plainestUse(uses), entries), entries);
    const std::map<QString, QStringList> fromAttachments = filledByAttachments(Symbol, Forms, entries);
    // sub-fields: those the calculation replaces in the form's own set are computed; of the
    // rest, those an attachment's presence replaces are filled from it
    std::set<QString> subsComputed;
    std::map<QString, QStringList> subsFromAttachments;
    if (!subEntries.isEmpty()) {
        const QStringList all = entries + subEntries;
        const QStringList own = uses.empty() ? QStringList{QStringLiteral("[BEGINDATA]"), QStringLiteral("[Files]"),
                                                          QStringLiteral("ProjectSymbol=") + Symbol, QStringLiteral("[PARAM]"),
                                                          QStringLiteral("ID=DOK1"), QStringLiteral("[FormulData]")}
                                                   + all + QStringList{QStringLiteral("[ENDDATA]")}
                                             : useBlocks(Symbol, plainestUse(uses), all);
        subsComputed = replacedInSet(own, all);
        subsFromAttachments = filledByAttachments(Symbol, Forms, all);
    }

    QString out;
    QTextStream s(&out);
    s << "# " << Symbol << ": " << cell(doc->GetCaption(false)) << "\n\n"
      << "Pozycje formularza w tekście danych zestawu (tryb wsadowy, `DTX=`): wiersz `numer=wartość` "
         "w bloku `[FormulData]` z `ProjectSymbol=" << Symbol << "`.\n"
      << "„Wpisuje użytkownik”: pozycja przyjmuje wpis. „Oblicza program”: wpis w tej pozycji zastępuje "
         "obliczenie (tryb wsadowy kończy się wtedy stanem 2); kwoty takiej pozycji podaje się w jej "
         "podpolach, gdy je ma.\n\n"
      << "Pozycję wyboru zapisuje się jako ciąg cyfr 0 i 1, po jednej na kwadrat, od kwadratu 0: `6=01` zaznacza "
         "kwadrat 1, `6=001` kwadrat 2, `6=0011` kwadraty 2 i 3.\n\n";
    if (!uses.empty()) {
        s << "## Załącznik w zestawie\n\n"
          << "Załącznik jest w tekście danych blokiem po bloku dokumentu, do którego należy: w `[PARAM]` ma własne `ID`, "
             "w `MDID1` identyfikator (`ID`) tego dokumentu i w `ALIAS` swoją rolę w zestawie. Aliasy "
             "(`<n>`: numer kolejnej kopii, od 1):\n\n"
          << "| alias | należy do (alias) |\n|---|---|\n";
        std::map<QString, QStringList> owners;
        for (const TAttachmentUse& u : uses)
            if (!owners[u.AliasPattern].contains(u.Chain.front().Alias))
                owners[u.AliasPattern] << u.Chain.front().Alias;
        for (const auto& [pattern, aliases] : owners) {
            QString shown = pattern;
            shown.replace(QLatin1String("%n"), QLatin1String("<n>"));
            s << "| `" << shown << "` | `" << aliases.join(QStringLiteral("`, `")) << "` |\n";
        }
        s << "\nNa przykład (wpisy załącznika w ostatnim bloku):\n\n";
        for (const QString& line : useBlocks(Symbol, plainestUse(uses), {QStringLiteral("...")}))
            s << "    " << line << "\n";
        s << "\n";
    }
    s << "Plik wygenerowany przez `tools/formpositions` z definicji formularza: nie zmieniaj go ręcznie.\n\n"
      << "| poz. | opis | rodzaj | kto | podpola (wpisy) |\n"
      << "|---|---|---|---|---|\n";
    const TPageTexts texts(doc->Elements());
    for (const auto& [n, p] : positions) {
        TFormulField* f = p.Field;
        if (!f)
            continue;
        QString label = ownLabel(Symbol, n);
        if (label.isEmpty())
            label = labelOf(f);
        const TSourceElement* element = f->Element() ? f->Element() : (p.Boxes.empty() ? nullptr : p.Boxes.front()->Element());
        if (label.isEmpty())
            label = texts.Caption(element, n);
        if (label.isEmpty())
            label = texts.Label(element);
        QString who;
        QString kind = kindOf(f, p.Boxes, n);
        if (const TModeField* mode = modeField(Symbol, n)) {
            label = QString::fromUtf8(mode->Text);
            kind = QStringLiteral("tryb (pozycja ukryta na formularzu)");
        }
        // computed: what the calculation changed; else filled by an attachment the set has
        const auto computed = [&](TFormulField* F) {
            const auto it = filled.find(F);
            return it != filled.end() && (F->GetSysValueText() != it->second || replaced.count(F->GetKey()));
        };
        const auto fromAttachment = [&](TFormulField* F, const std::map<QString, QStringList>& Filled) {
            const auto from = Filled.find(F->GetKey());
            return from == Filled.end() ? QString()
                                        : QStringLiteral("oblicza program, gdy zestaw ma załącznik %1")
                                              .arg(from->second.join(QStringLiteral(", ")));
        };
        if (modeField(Symbol, n))
            who = QStringLiteral("wpisuje użytkownik");
        else if ((p.Boxes.empty() && f->NoEdit()) || computed(f))
            who = p.SubFields.empty() ? QStringLiteral("oblicza program") : QStringLiteral("oblicza program (suma podpól)");
        else if (const QString attachment = fromAttachment(f, fromAttachments); !attachment.isEmpty())
            who = attachment;
        else
            who = QStringLiteral("wpisuje użytkownik");
        for (const TModeField& note : PositionNotes)
            if (Symbol == QLatin1String(note.Form) && n == note.Position)
                who += QStringLiteral("; ") + QString::fromUtf8(note.Text);
        QStringList subs;
        for (TFormulField* sub : p.SubFields) {
            QStringList about;
            if (const QString label = cell(sub->SubLabel()); !label.isEmpty())
                about << label;
            if (subsComputed.count(sub->GetKey()))
                about << QStringLiteral("oblicza program");
            else if (const QString attachment = fromAttachment(sub, subsFromAttachments); !attachment.isEmpty())
                about << attachment;
            subs << (about.isEmpty() ? sub->GetKey() : QStringLiteral("%1 (%2)").arg(sub->GetKey(), about.join(QStringLiteral("; "))));
        }
        s << "| " << n << " | " << cell(label) << " | " << cell(kind) << " | " << who << " | "
          << cell(subs.join(QStringLiteral("; "))) << " |\n";
    }
    s.flush();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        QTextStream(stderr) << "Użycie: formpositions FOLDER SYMBOL..." << Qt::endl;
        return 2;
    }
    RegisterAllTaxUnits();
    const QDir dir(args[0]);
    if (!QDir().mkpath(dir.path())) {
        QTextStream(stderr) << "Nie można utworzyć folderu " << dir.path() << Qt::endl;
        return 2;
    }
    int rc = 0;
    for (const QString& symbol : args.mid(1)) {
        QString error;
        const QByteArray text = document(symbol, args.mid(1), error).toUtf8();
        if (!error.isEmpty()) {
            QTextStream(stderr) << error << Qt::endl;
            rc = 1;
            continue;
        }
        QFile file(dir.filePath(symbol + QStringLiteral(".md")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
            QTextStream(stderr) << "Nie można zapisać pliku " << file.fileName() << Qt::endl;
            rc = 1;
        }
    }
    return rc;
}
