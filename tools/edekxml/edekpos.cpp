// Lists the positions of a form definition as the declaration schemas and definitions of
// resources/edeklaracje need them: one line per position that the user sees, with the
// schema type its kind and decimals give and the value text that reads it. The lines are
// pasted into the return's schema ("xsd") and its .DIGX ("digx").
//
//   edekpos SYMBOL xsd|digx KEYPREFIX [FIRST-LAST ...]
//
// KEYPREFIX is the definition key of the element that holds the positions
// ("Deklaracja.PozycjeSzczegolowe"); the ranges name positions the schema carries elsewhere.

#include "formmodel/definitions/FormLoader.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/definitions/SourceElement.h"

#include <QCoreApplication>
#include <QTextStream>

#include <map>
#include <set>

namespace {

struct Position {
    TFormulField* Field = nullptr;
    std::set<int> Choices; // the choice numbers of a position's boxes
    bool Several = false;  // more than one box may be ticked (months of a year)
};

QString ChoiceType(const std::set<int>& Choices)
{
    const std::set<int> one{1}, two{1, 2}, three{1, 2, 3};
    if (Choices == one)
        return QStringLiteral("etd:TWybor1");
    if (Choices == two)
        return QStringLiteral("etd:TWybor1_2");
    if (Choices == three)
        return QStringLiteral("etd:TWybor1_3");
    return QString();
}

bool IsYearOnly(TFormulField* F)
{
    const QString format = F->Element() ? F->Element()->DateFormatVisible : QString();
    return !format.isEmpty() && !format.contains(QLatin1String("dd"), Qt::CaseInsensitive)
           && !format.contains(QLatin1String("mm"), Qt::CaseInsensitive);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        err << "edekpos SYMBOL xsd|digx KEYPREFIX [FIRST-LAST ...]\n";
        return 2;
    }
    std::set<int> excluded;
    for (int i = 4; i < args.size(); ++i) {
        const QStringList r = args[i].split(QLatin1Char('-'));
        const int first = r.value(0).toInt(), last = r.value(1, r.value(0)).toInt();
        for (int n = first; n <= last; ++n)
            excluded.insert(n);
    }
    std::unique_ptr<TFormulData> doc;
    try {
        doc = LoadFormFromProject(args[1], QStringLiteral("/nonexistent/"));
    } catch (...) {
        err << "Nie wczytano definicji " << args[1] << "\n";
        return 2;
    }
    std::map<int, Position> positions;
    const TFormulFieldList& fields = doc->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        TFormulField* f = fields.GetField(i);
        bool ok = false;
        const int n = f->Symbol().toInt(&ok);
        if (!ok || n <= 0 || f->Hidden() || excluded.count(n))
            continue;
        // A position of boxes is a hidden choice field whose boxes the user sees.
        if (f->DataType() == fdt_CheckBox && f->Parent()) {
            Position& p = positions[f->Parent()->Symbol().toInt()];
            p.Field = f->Parent();
            p.Choices.insert(f->ChoiceNo());
            p.Several = p.Several || f->SingleChoice() == 0;
            continue;
        }
        if (!f->SubSymbol().isEmpty())
            continue;
        if (!positions[n].Field)
            positions[n].Field = f;
    }
    const bool xsd = args[2] == QLatin1String("xsd");
    for (const auto& [n, p] : positions) {
        TFormulField* f = p.Field;
        if (!f)
            continue;
        QString type, value;
        switch (f->DataType()) {
        case fdt_Amount:
            type = f->Decimals() == 0 ? QStringLiteral("etd:TKwotaC") : QStringLiteral("etd:TKwota2Nieujemna");
            break;
        // The numbers of the forms are per cent (shares, rates); a plain xsd:decimal would
        // take the field's text with its decimal comma.
        case fdt_Number:
        case fdt_Number2: type = QStringLiteral("etd:TProcentowy"); break;
        case fdt_Integer: type = QStringLiteral("etd:TCalkowity"); break;
        case fdt_Date:
            // A date shown as its year alone is a year (a full date would read 1 January).
            type = IsYearOnly(f) ? QStringLiteral("etd:TRok") : QStringLiteral("etd:TData");
            break;
        case fdt_Choices:
            if (p.Several && p.Choices.size() > 1) {
                // every ticked box, their numbers separated by blanks
                type = QStringLiteral("TWyboryLista");
                value = QStringLiteral("Zaznaczone(%1, %2, %3)").arg(n).arg(*p.Choices.begin()).arg(*p.Choices.rbegin());
                break;
            }
            type = ChoiceType(p.Choices);
            value = QStringLiteral("DAJNUMERPRZELACZNIKA(%1)").arg(n);
            break;
        case fdt_CheckBox:
            type = QStringLiteral("etd:TWybor1");
            value = QStringLiteral("TAK(%1, [1])").arg(n);
            break;
        default:
            type = f->Element() && f->Element()->MaxLines > 1 ? QStringLiteral("etd:TTekstowy")
                                                                : QStringLiteral("etd:TZnakowy");
        }
        if (f->DataType() == fdt_CheckBox)
            value = QStringLiteral("var r: integer; begin r := 0; if TAK(%1, [1]) then r := 1; Result := r; end;")
                        .arg(n);
        if (xsd) {
            // Other sets of boxes get a type of the form's own schema, "TWybor" and the numbers
            // of its boxes ("TWybor1_2_3_4"); the schema defines each one it names.
            if (type.isEmpty()) {
                QStringList numbers;
                for (int c : p.Choices)
                    numbers << QString::number(c);
                type = QStringLiteral("TWybor") + numbers.join(QLatin1Char('_'));
            }
            out << QStringLiteral("<xsd:element name=\"P_%1\" type=\"%2\" minOccurs=\"0\"/>\n").arg(n).arg(type);
        } else {
            const QString key = QStringLiteral("%1.P_%2").arg(args[3]).arg(n);
            out << "<" << key << ">" << value << "</" << key << ">\n";
        }
    }
    return 0;
}
