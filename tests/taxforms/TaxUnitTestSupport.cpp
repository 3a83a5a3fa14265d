/*
 * Loads real forms into a set of linked documents with their engines, fills and recalculates them,
 * and turns the outcome into texts that tests can compare. A test builds a set, adds attachments,
 * puts values in, recalculates and only then reads texts, amounts or messages. Messages read from
 * fields and messages expected by tests pass through one formatter, so a comparison covers kind
 * and text together. A second group of helpers runs the built program on an input file in a
 * temporary directory and searches the lines it wrote.
 */
#include "TaxUnitTestSupport.h"

#include "TestSupport.h"
#include "base/Cp1250.h"

#include "formmodel/definitions/FormLoader.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "taxforms/RegisterUnits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

namespace {

QString Listed(TMessageKind Kind, const QString& Text)
{
    return QString::number(int(Kind)) + QLatin1Char(':') + Text;
}

QStringList ListOf(const TErrorList& List)
{
    QStringList out;
    for (int i = 0; i < List.Count(); ++i)
        out << Listed(List.GetKind(i), List.GetText(i));
    return out;
}

} // namespace

TaxFormSet::TaxFormSet(const QString& Symbol, const QString& Alias) : m_manager(std::make_unique<TFormulCalcManager>())
{
    RegisterAllTaxUnits();
    // Add runs here while m_return is still null, so the return itself is linked to nothing;
    // documents added later find it set.
    m_return = Add(Symbol, Alias);
}

TaxFormSet::~TaxFormSet()
{
    // the engines go before their documents
    m_manager.reset();
}

TFormulData* TaxFormSet::Add(const QString& Symbol, const QString& Alias, TFormulData* Main)
{
    // through the packed, embedded project, as the program reads it
    std::unique_ptr<TFormulData> doc = LoadFormFromProject(Symbol, QStringLiteral("/nonexistent/"));
    // The set keeps ownership; the plain pointer handed out is good only while the set lives.
    TFormulData* raw = doc.get();
    raw->SetAlias(Alias);
    if (Main)
        raw->AddMainData(Main);
    else if (m_return)
        raw->AddLinkedData(m_return);
    m_docs.push_back(std::move(doc));
    m_manager->CreateCalc(raw, true);
    return raw;
}

TCustomFormulCalc* TaxFormSet::Calc(TFormulData* Doc) const
{
    // A null document stands for the return, here and in the other calls that test for it.
    return m_manager->CalcOfData(Doc ? Doc : m_return);
}

void TaxFormSet::Freeze(TFormulData* Doc)
{
    // A document whose engine is of another type, or that has none, is left as it is.
    if (auto* engine = dynamic_cast<TPITFormulCalc*>(Calc(Doc)))
        engine->SetCalcDisabled(true);
}

TFormulField* TaxFormSet::Field(TFormulData* Doc, int N) const
{
    // as the engine looks positions up: an empty sub-symbol never finds a check box
    TFormulField* field = Doc->Fields().FindField(QString::number(N), QString(), {.BySubSymbol = true});
    // Stopping the whole run here lets the callers use the result without a null check.
    if (!field)
        qFatal("no position %d in %s", N, qPrintable(Doc->GetAlias()));
    return field;
}

void TaxFormSet::Put(TFormulData* Doc, std::initializer_list<std::pair<int, const char*>> Values)
{
    // Only stores the values, in the order given; nothing is calculated until Recalc, Verify or
    // Edit.
    for (const auto& [n, text] : Values)
        Field(Doc, n)->SetValue(QString::fromUtf8(text));
}

void TaxFormSet::Tick(TFormulData* Doc, int N, std::initializer_list<int> Boxes)
{
    // The set replaces the earlier choice as a whole: {2} leaves box 2 alone ticked and an empty
    // list unticks every box.
    TChoiceSet set;
    for (int box : Boxes)
        set.set(size_t(box));
    Field(Doc, N)->SetChoices(set);
}

void TaxFormSet::Edit(TFormulData* Doc, int N, const QString& Text)
{
    TFormulField* field = Field(Doc, N);
    // The new value must be in the field before the calculation starts, since the field is then
    // passed to Recalc as the one edited. Run passes null there instead, for a calculation that no
    // edit set off.
    field->SetValue(Text);
    TCustomFormulCalc* calc = m_manager->CalcOfData(Doc);
    m_manager->BeginCalc();
    calc->ResetCache();
    calc->Recalc(field, {.ReportChecks = ReportChecks, .Full = true});
    m_manager->EndCalc();
}

void TaxFormSet::Run(TFormulData* Doc, bool Verify, bool Checks)
{
    TCustomFormulCalc* calc = m_manager->CalcOfData(Doc ? Doc : m_return);
    m_manager->BeginCalc();
    // The cache is dropped first, so that nothing kept from an earlier run stands in for fields
    // changed since.
    calc->ResetCache();
    calc->Recalc(nullptr, {.Verify = Verify, .ReportChecks = Checks, .Full = true});
    m_manager->EndCalc();
}

void TaxFormSet::Recalc(TFormulData* Doc)
{
    Run(Doc, false, ReportChecks);
}

void TaxFormSet::Verify(TFormulData* Doc)
{
    // Checks are reported here whatever ReportChecks says; Recalc and Edit follow that setting.
    Run(Doc, true, true);
}

QString TaxFormSet::Text(TFormulData* Doc, int N) const
{
    return Field(Doc, N)->GetValueText();
}

QString TaxFormSet::Shown(int N) const
{
    // The visible text can differ from the value that Text returns: after 526-025-09-95 is typed
    // as a NIP, a proposal may show 5260250995.
    return Field(N)->GetVisibleText();
}

Currency TaxFormSet::Amount(TFormulData* Doc, int N) const
{
    return Field(Doc, N)->GetAmount();
}

QStringList TaxFormSet::Messages(TFormulData* Doc, int N) const
{
    return ListOf(Field(Doc, N)->Messages());
}

QStringList TaxFormSet::DocumentMessages(TFormulData* Doc) const
{
    return ListOf((Doc ? Doc : m_return)->Messages());
}

// Flattens the documents into lines so that two sets can be compared entry by entry. Visible text,
// error and messages are written only where present, so one that appears in just one of the sets
// also makes a difference.
QStringList CalculatedState(const TaxFormSet& Set, const std::vector<TFormulData*>& Docs)
{
    QStringList out;
    for (TFormulData* doc : Docs) {
        for (int i = 0; i < doc->Fields().Count(); ++i) {
            const TFormulField* f = doc->Fields().GetField(i);
            QString line = doc->GetAlias() + QLatin1Char(' ') + f->Symbol() + QLatin1Char('/') + f->SubSymbol()
                           + QStringLiteral(" value=") + f->GetValueText();
            if (f->HasVisibleText())
                line += QStringLiteral(" shown=") + f->GetVisibleText();
            if (f->ErrorCode() != TFieldError::None)
                line += QStringLiteral(" error=%1 ").arg(int(f->ErrorCode())) + f->GetErrorText();
            for (int m = 0; m < f->Messages().Count(); ++m)
                line += QStringLiteral(" msg=%1:").arg(int(f->Messages().GetKind(m))) + f->Messages().GetText(m);
            out << line;
        }
        for (const QString& message : Set.DocumentMessages(doc))
            out << doc->GetAlias() + QStringLiteral(" document ") + message;
        doc->SaveDataToStrings(&out, {.AllFields = true, .SysValues = true});
    }
    return out;
}

Currency Zl(const char* Text)
{
    // an empty text is an empty position, which reads as 0; a mistyped expectation must stop
    // the test, not read as 0 and match a wrong result
    if (!*Text)
        return Currency();
    // Takes a point and at most four decimals; the comma form that Put is given, such as 6000,50,
    // is refused.
    static const QRegularExpression shape(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d{1,4}))?$"));
    const QRegularExpressionMatch m = shape.match(QString::fromLatin1(Text));
    if (!m.hasMatch())
        qFatal("Zl(\"%s\"): write amounts as 1234.56", Text);
    // The fraction is padded to four digits, which is right only while Currency::Scale is 10000:
    // "1234.5" gives 12340000 + 5000 = 12345000 units. The sign is applied last, so "-0.05"
    // becomes -500 although its whole part is 0.
    const qint64 units = m.captured(2).toLongLong() * Currency::Scale + (m.captured(3) + QStringLiteral("0000")).left(4).toLongLong();
    return Currency::fromUnits(m.captured(1).isEmpty() ? units : -units);
}

// This and the three functions below build expected entries in the form that Messages and
// DocumentMessages return.
QString Notice(const QString& Text)
{
    return Listed(TMessageKind::Notice, Text);
}
QString Error(const QString& Text)
{
    return Listed(TMessageKind::Error, Text);
}
QString Hint(const QString& Text)
{
    return Listed(TMessageKind::Hint, Text);
}
QString Severe(const QString& Text)
{
    return Listed(TMessageKind::Severe, Text);
}

// The program is built beside the test executables: build/<tree>/src/app.
QString ProgramPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../src/app/Tavo2012NG"));
}

QStringList RunProgramBatch(const QString& Fixture, const QStringList& Switches, int* Status, QString* Errors)
{
    QFile fixture(FixturePath(Fixture));
    if (!fixture.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no input>")};
    return RunProgramBatchOn(fixture.readAll(), Switches, Status, Errors);
}

// Trouble comes back as a single line in angle brackets instead of an exception. Status and Errors
// are filled only once the program has finished, so after <no input> or <timeout> they hold what
// the caller put there.
QStringList RunProgramBatchOn(const QByteArray& Text, const QStringList& Switches, int* Status, QString* Errors)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/batch-XXXXXX"));
    QFile in(dir.filePath(QStringLiteral("in.txt")));
    if (!dir.isValid() || !in.open(QIODevice::WriteOnly) || in.write(Text) != Text.size())
        return {QStringLiteral("<no input>")};
    // Closing flushes the text to disk before the program opens the file.
    in.close();
    QProcess program;
    program.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables the program cannot lean on the tester's display or platform choice.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    program.setProcessEnvironment(env);
    // The file names are relative and resolve in the temporary directory set as working directory
    // above.
    program.start(ProgramPath(), QStringList{QStringLiteral("DTX=in.txt"), QStringLiteral("DTXOUT=out.txt"),
                                             QStringLiteral("HIDE=1")} + Switches);
    // The limit is two minutes. The wait after the kill lets the process end before its directory
    // is removed. A program that could not be started ends here too.
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished();
        return {QStringLiteral("<timeout>")};
    }
    // 2 and 3: written, with entries or findings listed on standard error
    const int code = program.exitCode();
    // Stored before the code is judged, so the caller also sees the code of a run reported as
    // <failed>.
    if (Status)
        *Status = code;
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    if (Errors)
        *Errors = errors;
    if (program.exitStatus() != QProcess::NormalExit || (code != 0 && code != 2 && code != 3))
        return {QStringLiteral("<failed> ") + errors};
    QFile out(dir.filePath(QStringLiteral("out.txt")));
    if (!out.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no output>")};
    // The file is read without newline translation, so the split is on CR LF; a final line break
    // leaves an empty last entry.
    return Cp1250ToWide(out.readAll()).split(QStringLiteral("\r\n"));
}

void ExpectLines(const QStringList& Out, std::initializer_list<const char*> Lines)
{
    for (const char* line : Lines) {
        const QString expected = QLatin1String(line);
        const bool found = std::any_of(Out.begin(), Out.end(), [&](const QString& written) {
            // A line may go on after a comma: "37=60000" accepts "37=60000,00" but not
            // "37=600001". Order and additional lines are not compared.
            return written == expected || written.startsWith(expected + QLatin1Char(','));
        });
        EXPECT_TRUE(found) << line << "\n" << Out.join(QLatin1Char('|')).toStdString();
    }
}

QString AllLinkNames(TCustomFormulCalc* Calc)
{
    QStringList names;
    for (int i = 0; i < Calc->FieldLinks().Count(); ++i)
        names << Calc->FieldLinks().FieldKeyAt(i) + QLatin1Char('=') + Calc->FieldLinks().LinkNamesAt(i);
    return names.join(QLatin1Char('\n'));
}

void ExpectShown(const TaxFormSet& Set, const TShownTexts& Expected)
{
    ExpectShown(Set, Set.Return(), Expected);
}

void ExpectShown(const TaxFormSet& Set, TFormulData* Doc, const TShownTexts& Expected)
{
    // Compares the stored value's text, not the visible text that TaxFormSet::Shown returns.
    for (const auto& [n, text] : Expected)
        EXPECT_EQ(Set.Text(Doc, n), QString::fromUtf8(text)) << "position " << n;
}

void ExpectOnlyMessages(const TaxFormSet& Set, const std::map<int, QStringList>& Expected)
{
    ExpectOnlyMessages(Set, Set.Return(), Expected);
}

void ExpectOnlyMessages(const TaxFormSet& Set, TFormulData* Doc, const std::map<int, QStringList>& Expected)
{
    const TFormulFieldList& fields = Doc->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const TFormulField* field = fields.GetField(i);
        bool numbered = false;
        const int n = field->Symbol().toInt(&numbered);
        // Messages looks a position up by number with an empty sub-symbol, which never finds a
        // check box and would stop the run, so such fields are passed over. The error code below
        // is still checked for every field.
        if (numbered && field->SubSymbol().isEmpty() && field->DataType() != fdt_CheckBox) {
            const auto it = Expected.find(n);
            EXPECT_EQ(Set.Messages(Doc, n), it == Expected.end() ? QStringList() : it->second)
                << Doc->GetAlias().toStdString() << " position " << n;
        }
        EXPECT_EQ(field->ErrorCode(), TFieldError::None) << Doc->GetAlias().toStdString() << " position " << field->Symbol().toStdString() << "/"
                                         << field->SubSymbol().toStdString() << ": "
                                         << field->ErrorText().toStdString();
    }
    EXPECT_EQ(Set.DocumentMessages(Doc), QStringList());
}

void CheckPositions(const TaxFormSet& Set, TFormulData* Doc, const std::vector<ExpectedKind>& Table)
{
    // Ranges include both ends, so a single position is written with the same number twice; a
    // number the form lacks stops the run in Field.
    for (const ExpectedKind& e : Table)
        for (const auto& [first, last] : e.Ranges)
            for (int n = first; n <= last; ++n) {
                const TFormulField* f = Set.Field(Doc, n);
                EXPECT_EQ(int(f->DataType()), e.Kind) << Doc->GetAlias().toStdString() << " position " << n;
                if (e.Kind == fdt_Amount)
                    EXPECT_EQ(f->Decimals(), e.Decimals) << Doc->GetAlias().toStdString() << " position " << n;
            }
}

QStringList WrittenBlock(const QStringList& Out, const QString& Line)
{
    QStringList lines;
    bool inside = false;
    for (const QString& line : Out) {
        // Starting afresh at each opening marker keeps only the current block. If Line stands in
        // the second block, the first closing marker finds inside false, the next opening marker
        // drops the first block, and the second is returned with both its markers.
        if (line == QLatin1String("[BEGINDATA]"))
            lines.clear();
        lines << line;
        if (line.compare(Line, Qt::CaseInsensitive) == 0)
            inside = true;
        if (line == QLatin1String("[ENDDATA]") && inside)
            return lines;
    }
    // An empty list means that no closed block holds the line.
    return {};
}
