// The declaration XML of one return of a set, from the command line:
//
//   edekxml [--logical] [--verbose] SET [ALIAS]
//
// SET is a data text (the batch road's format) or a declaration file. The set is calculated
// as the batch road does, the return with ALIAS (default the first main return; else the
// return whose ID it is, as separate taxpayers' returns of one form share an alias) is generated
// from its .DIGX and schema, and the XML (with --logical its indented copy) goes to standard
// output; the findings go to standard error (with --verbose also the progress of the
// generation), questions are answered as a cancelled dialog. A data text is checked as the
// batch road checks it (a cut set is not read; entries not taken as typed, entries the
// calculation replaced and attachments a return does not take are findings), and the
// calculated set as the batch road checks it after CALC (its errors are findings, its
// warnings are listed); a set the check refuses as the batch road refuses it (lines passed
// over, blocks under one ID, ties no return counts) is neither calculated nor written. The
// findings told, and the status, are those of the return declared and the documents tied or
// linked to it: another client's in the same text are not. An alias several returns have is
// refused, with their IDs. Exit status: 0 the XML can be sent, 1 with findings, 2 the set or
// the return could not be read.

#include "base/QelError.h"
#include "efiling/sending/DeclarationSending.h"
#include "efiling/sending/DeclarationSet.h"
#include "formmodel/document/FormulData.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Report lines are HTML for the report window; the terminal gets their text.
QString PlainLine(QString Line)
{
    Line.replace(QRegularExpression(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("\n"));
    Line.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return Line;
}

// A message meant for a dialog, as a finding on the command line: what follows a mention of
// the dialog's button ("Po naciśnięciu [OK] pojawi się lista ...") and the request to choose
// from that list speak of a window that is not there.
QString FindingText(const QString& Text)
{
    QStringList kept;
    for (QString line : Text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (const qsizetype button = line.indexOf(QLatin1String("[OK]")); button >= 0) {
            const qsizetype sentence = line.lastIndexOf(QLatin1Char('.'), button);
            line = sentence >= 0 ? line.left(sentence + 1).trimmed() : QString();
        }
        if (!line.isEmpty() && !line.startsWith(QStringLiteral("Proszę wybrać")))
            kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

class TCommandLineQuestions : public TCancelledQuestions {
public:
    TCommandLineQuestions(QTextStream& Err, bool Verbose) : m_err(Err), m_verbose(Verbose) {}
    int MessageBox(const QString& Text, const QString& Caption, int Flags) override
    {
        if (const QString finding = FindingText(Text); !finding.isEmpty())
            m_err << finding << Qt::endl;
        return TCancelledQuestions::MessageBox(Text, Caption, Flags);
    }
    void Report(const QString& Line) override
    {
        if (m_verbose)
            m_err << PlainLine(Line) << Qt::endl;
    }

private:
    QTextStream& m_err;
    bool m_verbose;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    const bool logical = args.removeAll(QStringLiteral("--logical")) > 0;
    const bool verbose = args.removeAll(QStringLiteral("--verbose")) > 0;
    if (args.isEmpty() || args.size() > 2 || args.constFirst().startsWith(QLatin1Char('-'))) {
        err << "Użycie: edekxml [--logical] [--verbose] ZESTAW [ALIAS]" << Qt::endl;
        return 2;
    }
    TDeclarationSet set;
    if (!set.LoadFile(args[0])) {
        err << set.Error << Qt::endl;
        return 2;
    }
    for (const QString& damage : std::as_const(set.Damaged))
        err << damage << Qt::endl;
    // what the set's text holds that its documents did not take as typed: the XML would not
    // say what the user wrote
    const auto list = [&err](const QString& Heading, const QStringList& Lines) {
        if (Lines.isEmpty())
            return;
        err << Heading << Qt::endl;
        for (const QString& line : Lines)
            err << line << Qt::endl;
    };
    // a set whose blocks or ties the check refuses is not calculated, and no XML is made of it
    if (std::any_of(set.Findings.cbegin(), set.Findings.cend(), [](const TBatchFindingGroup& G) { return G.Status == 1; })) {
        for (const TBatchFindingGroup& group : std::as_const(set.Findings))
            list(group.Heading, group.Lines);
        return 1;
    }
    // the return named by its alias, else by its ID (separate taxpayers' returns of one form
    // share their alias: an alias several returns have names none of them)
    const std::vector<TFormulData*> returns = set.MainReturns();
    const auto named = [&](auto Name) {
        std::vector<TFormulData*> found;
        std::copy_if(returns.begin(), returns.end(), std::back_inserter(found),
                     [&](const TFormulData* R) { return Name(R).compare(args[1], Qt::CaseInsensitive) == 0; });
        return found;
    };
    const auto idsOf = [](const std::vector<TFormulData*>& Returns) {
        QStringList ids;
        for (const TFormulData* r : Returns)
            ids << QStringLiteral("ID=") + BatchParamShown(r->GetID());
        return ids.join(QStringLiteral(", "));
    };
    TFormulData* target = returns.empty() ? nullptr : returns.front();
    if (args.size() >= 2) {
        std::vector<TFormulData*> found = named([](const TFormulData* R) { return R->GetAlias(); });
        if (found.size() > 1) {
            err << QStringLiteral("Alias %1 nazywa kilka zeznań zestawu (%2): podaj zamiast niego ID zeznania, którego "
                                  "deklarację zapisać.")
                       .arg(args[1], idsOf(found))
                << Qt::endl;
            return 1;
        }
        if (found.empty())
            found = named([](const TFormulData* R) { return R->GetID(); });
        target = found.empty() ? nullptr : found.front();
    }
    if (!target) {
        QStringList held;
        for (const TFormulData* r : returns)
            held << QStringLiteral("%1 (ID=%2)").arg(r->GetAlias(), r->GetID());
        err << (args.size() < 2 ? QStringLiteral("Zestaw nie zawiera zeznania.")
                                : QStringLiteral("Zestaw nie zawiera zeznania o aliasie ani ID %1. Zeznania zestawu: %2.")
                                      .arg(args[1], held.isEmpty() ? QStringLiteral("brak") : held.join(QStringLiteral(", "))))
            << Qt::endl;
        return 2;
    }
    // what is told is the declared return's and its group's: another client's findings in the
    // same text are not this declaration's
    set.LimitTo(target);
    for (const TBatchFindingGroup& group : std::as_const(set.Findings))
        list(group.Heading, group.Lines);
    set.Calculate();
    list(TEntriesAsRead::ReplacedHeading(BatchFileSource(args[0])), set.Replaced);
    TCommandLineQuestions questions(err, verbose);
    TSelectFormulToSendCore core(&questions);
    TReturnXml xml;
    try {
        xml = core.GenerateReturn(target);
    } catch (const EQelError& e) {
        err << e.message() << Qt::endl;
        return 2;
    }
    out << (logical ? xml.LogicalXML : xml.XML);
    // the check a window runs when it shows the set, after the XML as the batch road runs it
    // after its output: an error is a reason the return cannot be sent, a warning is told only
    const TCalculatedCheck check = set.Check();
    list(TCalculatedCheck::WarningsHeading(args[0]), check.Warnings);
    list(TCalculatedCheck::ErrorsHeading(args[0]), check.Errors);
    if (!set.Damaged.isEmpty()) {
        err << QStringLiteral("Zestaw jest niepełny: wysyłanie zeznania nie może być kontynuowane.") << Qt::endl;
        return 1;
    }
    if (!xml.XMLErrors.isEmpty()) {
        err << QStringLiteral("Wystąpiły błędy podczas tworzenia pliku XML. Wysyłanie zeznania nie może być "
                              "kontynuowane.")
            << Qt::endl;
        for (const QString& line : std::as_const(xml.XMLErrors))
            err << line << Qt::endl;
        return 1;
    }
    return set.Findings.isEmpty() && set.Replaced.isEmpty() && check.Errors.isEmpty() ? 0 : 1;
}
