#include "sets/BatchRun.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/SafeFile.h"
#include "base/Seams.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/DataText.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/FormulDocList.h"
#include "formmodel/fields/FormulField.h"
#include "base/ScopeExit.h"
#include "sets/BatchText.h"
#include "sets/DocumentSet.h"
#include "sets/HandleException.h"

#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace {

// The positions that take the entries of Master: its sub-fields.
QStringList subFieldsOf(TFormulData* D, const TFormulField* Master)
{
    QStringList keys;
    for (int i = 0; i < D->Fields().Count(); ++i)
        if (TFormulField* f = D->Fields().GetField(i); f && f->LinkField() == Master && f != Master)
            keys << f->GetKey();
    return keys;
}

// The exit statuses from the least to the most serious.
int statusRank(int Status)
{
    switch (Status) {
    case 2: return 1;
    case 3: return 2;
    case 1: return 3;
    default: return 0;
    }
}

// Why the set could not be opened, where it knows.
QString openFailure(TDocumentSet& Set, const QString& Message, const QStringList& Blocks, const QString& FileName)
{
    QString reason = Message;
    const int read = Set.Documents().Count();
    if (read > 0 && read < Blocks.size()) {
        QStringList skipped;
        for (int i = read; i < Blocks.size(); ++i)
            skipped << QStringLiteral("%1 (%2)").arg(i + 1).arg(Blocks[i].isEmpty() ? QStringLiteral("bez symbolu") : Blocks[i]);
        reason += (reason.isEmpty() ? QString() : QStringLiteral("\n"))
                  + QStringLiteral("Tekst danych %1 wczytano tylko w części: pominięto bloki %2.")
                        .arg(FileName, skipped.join(QStringLiteral(", ")));
    }
    if (reason.isEmpty())
        reason = QStringLiteral("Nie wczytano tekstu danych z pliku %1.").arg(FileName);
    return reason;
}

} // namespace

void TEntriesAsRead::Note(const std::vector<TFormulData*>& Documents, const TBatchCheck& Check)
{
    const QList<TBatchBlock>& Typed = Check.Typed();
    m_opened = Documents;
    m_names = Check.Names();
    // at most one for each entry: a thousand returns' entries are held through the
    // calculation, in room for them alone
    size_t entries = 0;
    for (size_t d = 0; d < m_opened.size() && d < size_t(Typed.size()); ++d)
        entries += size_t(Typed[d].Entries.size());
    m_given.reserve(entries);
    ForEachHoldingEntry(m_opened, Typed, [&](TFormulData* D, const TBatchBlock& Block, const TBatchEntry& Entry) {
        TFormulField* field = EntryField(D, Block, Entry);
        // an empty entry types nothing the calculation could replace
        // a choice entry the check emptied is not taken, so nothing can replace it
        if (!field || Check.SharedAlias().contains(D) || MadeByReader(field) || IsReadError(field->ErrorCode()) || Entry.Text.isEmpty()
            || field->GetValueText().isEmpty())
            return;
        m_given.push_back({D, &Block, &Entry, field->GetSysValueText(), field->GetValueText()});
    });
}

bool TEntriesAsRead::GiveBackEmptied()
{
    bool any = false;
    for (const TGiven& g : m_given)
        if (TFormulField* field = EntryField(g.Document, *g.Block, *g.Entry);
            field && !g.Text.isEmpty() && field->GetValueText().isEmpty()) {
            field->SetSysValueText(g.Value);
            any = true;
        }
    return any;
}

QStringList TEntriesAsRead::Replaced(const TFormulCalcManager& Manager, const QSet<const TFormulData*>* Within) const
{
    QStringList replaced;
    for (const TGiven& g : m_given) {
        if (Within && !Within->contains(g.Document))
            continue;
        TFormulField* field = EntryField(g.Document, *g.Block, *g.Entry);
        if (!field || field->GetSysValueText() == g.Value)
            continue;
        const TCustomFormulCalc* engine = Manager.CalcOfData(g.Document);
        const TCustomFormulCalc::TEntryPlace place = engine ? engine->TypedEntryPlace(field) : TCustomFormulCalc::TEntryPlace();
        // a date as the form shows it and the text types it, not as the day number it is kept as
        const QString value = field->DataType() == fdt_Date ? field->GetValueText() : field->GetSysValueText();
        QString line = QStringLiteral("%1 poz. %2: %3 - pozycję oblicza program%4: wpis zastąpiono wartością \"%5\"")
                           .arg(m_names(g.Document), g.Entry->Key, DataTextQuoted(g.Entry->Text),
                                place.From.isEmpty() ? QString() : QLatin1Char(' ') + place.From, value);
        const QStringList subFields = subFieldsOf(g.Document, field);
        if (!subFields.isEmpty())
            line += QStringLiteral("; podaj w poz. %1").arg(subFields.join(QStringLiteral(", ")));
        else if (!place.Where.isEmpty())
            line += QStringLiteral("; podaj %1").arg(place.Where);
        else if (!field->NoEdit())
            line += QStringLiteral("; wpis zachowasz, blokując obliczanie pola: %1=%2")
                        .arg(g.Entry->Key, DataTextCommaText({g.Entry->Text, QStringLiteral("nc=1")}));
        replaced << line + QLatin1Char('.');
    }
    return replaced;
}

QString TEntriesAsRead::ReplacedHeading(const QString& Source)
{
    return QStringLiteral("Wpisy %1 zastąpione obliczeniem:").arg(Source);
}

int TBatchReadReport::Status() const
{
    int status = Replaced.isEmpty() ? 0 : 2;
    for (const TBatchFindingGroup& g : Findings)
        if (statusRank(g.Status) > statusRank(status))
            status = g.Status;
    return status;
}

QStringList TBatchReadReport::Lines() const
{
    QStringList lines;
    for (const TBatchFindingGroup& g : Findings)
        lines << g.Heading << g.Lines;
    if (!Replaced.isEmpty())
        lines << TEntriesAsRead::ReplacedHeading(Source) << Replaced;
    return lines;
}

QString TCalculatedCheck::ErrorsHeading(const QString& FileName)
{
    return QStringLiteral("Błędy po obliczeniu danych z pliku %1:").arg(FileName);
}

QString TCalculatedCheck::WarningsHeading(const QString& FileName)
{
    return QStringLiteral("Ostrzeżenia po obliczeniu danych z pliku %1:").arg(FileName);
}

TCalculatedCheck CheckCalculatedSet(TFormulCalcManager& Manager, const std::vector<TFormulData*>& Documents,
                                    const TBatchBlockNames& Names)
{
    // The check a window runs when it shows a set: every engine verifies its document and
    // puts its findings on the fields and the document.
    Manager.SetCalcState(TFormulCalcManager::csCreating);
    RunGuarded([&] { Manager.CheckAll(false); });
    Manager.SetCalcState(0);

    // What the error panel lists, notices apart; unreadable entries were listed already.
    TCalculatedCheck check;
    const auto add = [&](TFormulData* D, const QString& Label, const QString& Text, TMessageReport Report) {
        const QString line = Label.isEmpty() ? QStringLiteral("%1: %2").arg(Names(D), Text)
                                             : QStringLiteral("%1 poz. %2: %3").arg(Names(D), Label, Text);
        (Report == TMessageReport::Error ? check.Errors : check.Warnings)
            << QString::fromUtf8(MessageReportWord(Report)) + QStringLiteral(" - ") + line;
    };
    const auto addMessages = [&](TFormulData* D, const QString& Label, const TErrorList& Messages) {
        for (int m = 0; m < Messages.Count(); ++m) {
            const TMessageReport report = MessageKindInfo(Messages.GetKind(m)).Report;
            if (report != TMessageReport::Omitted)
                add(D, Label, Messages.GetText(m), report);
        }
    };
    for (TFormulData* D : Documents) {
        addMessages(D, QString(), D->Messages());
        // fields in the order of their labels, "5" before "12"
        std::vector<std::pair<QString, TFormulField*>> fields;
        for (int f = 0; f < D->Fields().Count(); ++f) {
            TFormulField* field = D->Fields().GetField(f);
            if (!field || (field->ErrorCode() == TFieldError::None && field->Messages().Count() == 0))
                continue;
            const TFormulField* master = field->LinkField() ? field->LinkField() : field;
            fields.emplace_back(master->GetExtKey(), field);
        }
        std::stable_sort(fields.begin(), fields.end(), [](const auto& A, const auto& B) {
            if (A.first.size() != B.first.size())
                return A.first.size() < B.first.size();
            return QString::compare(A.first, B.first, Qt::CaseInsensitive) < 0;
        });
        for (const auto& [label, field] : fields) {
            const TFieldError code = field->ErrorCode();
            // unreadable (1 to 4): listed when read; a notice is no warning
            if (code >= TFieldError::Mismatch && code != TFieldError::Notice)
                add(D, label, field->GetErrorText(), TMessageReport::Error);
            addMessages(D, label, field->Messages());
        }
    }
    return check;
}

TCalculatedCheck CheckCalculatedSet(TDocumentSet& Set, const TBatchBlockNames& Names)
{
    std::vector<TFormulData*> documents;
    for (int i = 0; i < Set.Documents().Count(); ++i)
        if (TFormulData* D = Set.Documents().GetData(i))
            documents.push_back(D);
    return CheckCalculatedSet(Set.CalcManager(), documents, Names);
}

bool ListCalculatedCheck(TDocumentSet& Set, const QString& FileName, const TBatchBlockNames& Names)
{
    const TCalculatedCheck check = CheckCalculatedSet(Set, Names);
    QTextStream out(stderr);
    if (!check.Warnings.isEmpty())
        out << TCalculatedCheck::WarningsHeading(FileName) << '\n' << check.Warnings.join(QLatin1Char('\n')) << '\n';
    if (!check.Errors.isEmpty())
        out << TCalculatedCheck::ErrorsHeading(FileName) << '\n' << check.Errors.join(QLatin1Char('\n')) << '\n';
    out.flush();
    return !check.Errors.isEmpty();
}

TOpenResult OpenBatchText(TDocumentSet& Set, QStringList& Lines, const TOpenOptions& Options, TBatchReadReport* Report,
                          TBatchCheck* Check)
{
    std::optional<TBatchCheck> own;
    if (!Check)
        Check = &own.emplace(Lines, QString());
    // A set cut inside a block would be read up to the cut (and the cut block's fields lost
    // under the next block's header) with nothing said.
    if (!Check->Cut().isEmpty()) {
        TOpenResult cut;
        cut.Failure = TOpenFailure::Unreadable;
        cut.Message = Check->Cut();
        return cut;
    }
    TEntriesAsRead asRead;
    // a text the check refuses is not calculated: nothing of it is written, and a set of a
    // thousand attachments under one alias ends at once
    bool refused = false;
    Set.BeforeCalculate = [&](const std::vector<TFormulData*>& Opened) {
        Check->Read(Opened);
        refused = Check->Status() == 1;
        if (!refused)
            asRead.Note(Opened, *Check);
        return !refused;
    };
    Finally forget{[&Set] { Set.BeforeCalculate = nullptr; }};
    TOpenResult opened = Set.OpenData(QString(), &Lines, Options);
    if (!opened.Ok())
        return opened;
    if (Options.Calculate && !refused && asRead.GiveBackEmptied())
        Set.Calculate(asRead.Opened(), Options.SuggestOnly);
    if (Report) {
        Report->Findings = Check->Findings();
        Report->Replaced = asRead.Replaced(Set.CalcManager());
        Report->Source = Check->Source;
    }
    return opened;
}

bool TBatchRun::Load(TDocumentSet& Set)
{
    if (!HasCmdLineParam(QStringLiteral("DTX")))
        return false;
    m_dataRead = loadDataText(Set, GetCmdLineParam(QStringLiteral("DTX")));
    return m_dataRead;
}

void TBatchRun::Write(TDocumentSet& Set)
{
    if (HasCmdLineParam(QStringLiteral("DTXOUT"))) {
        // A data text that could not be read leaves the output as it was: with DTXOUT naming
        // the input itself, writing would replace the user's text by an empty set.
        if (m_dataRead)
            writeDataText(Set, GetCmdLineParam(QStringLiteral("DTXOUT")));
        else
            QTextStream(stderr) << QStringLiteral("Pliku %1 nie zapisano.")
                                       .arg(ResolveBatchFileName(GetCmdLineParam(QStringLiteral("DTXOUT"))))
                                << Qt::endl;
    }
    if (m_loaded && HasCmdLineParam(QStringLiteral("CALC")))
        checkCalculated(Set);
}

bool TBatchRun::loadDataText(TDocumentSet& Set, const QString& Name)
{
    const QString fileName = ResolveBatchFileName(Name);
    TBatchText text = ReadBatchText(fileName);
    if (!text.Error.isEmpty()) {
        failure(text.Error, QStringLiteral("UWAGA!"));
        return false;
    }
    m_check = std::make_unique<TBatchCheck>(text.Lines, fileName);
    if (!m_check->Cut().isEmpty()) {
        failure(m_check->Cut(), QStringLiteral("UWAGA!"));
        return false;
    }
    m_inputName = fileName;
    const QStringList blocks = BatchBlockSymbols(text.Lines);

    TBatchReadReport asRead;
    TOpenResult opened;
    const bool run = RunGuarded([&] {
        opened = OpenBatchText(Set, text.Lines, {.Show = !m_hidden, .Calculate = HasCmdLineParam(QStringLiteral("CALC"))},
                               &asRead, m_check.get());
    });
    if (!run || !opened.Ok()) {
        failure(openFailure(Set, opened.Message, blocks, fileName), QStringLiteral("UWAGA!"));
        return false;
    }
    // Entries the documents could not take as typed are kept as text and listed: the run
    // still calculates and writes, and its status says so. An attachment tied to a return
    // that does not take it fails the step: its figures would reach nothing.
    for (const TBatchFindingGroup& g : asRead.Findings)
        report(g.Heading, g.Lines, g.Status);
    report(TEntriesAsRead::ReplacedHeading(BatchFileSource(fileName)), asRead.Replaced, 2);
    if (asRead.Status() == 1)
        return false;
    m_loaded = true;
    return true;
}

void TBatchRun::checkCalculated(TDocumentSet& Set)
{
    const TCalculatedCheck check = CheckCalculatedSet(Set, m_check->Names());
    report(TCalculatedCheck::WarningsHeading(m_inputName), check.Warnings, 0);
    report(TCalculatedCheck::ErrorsHeading(m_inputName), check.Errors, 3);
}

void TBatchRun::report(const QString& Heading, const QStringList& Lines, int Status)
{
    if (Lines.isEmpty())
        return;
    // line by line: the findings of a thousand returns are not held once more as one text
    QTextStream out(stderr);
    out << Heading << '\n';
    for (const QString& line : Lines)
        out << line << '\n';
    out.flush();
    if (statusRank(Status) > statusRank(m_exitCode))
        m_exitCode = Status;
}

void TBatchRun::writeDataText(TDocumentSet& Set, const QString& Name)
{
    const QString fileName = ResolveBatchFileName(Name);
    const QString failureText = QStringLiteral("Wystąpił błąd w zapisie pliku: %1 .").arg(fileName);
    // A character code page 1250 lacks is written as "?", but never over the text it came
    // from.
    if (m_check && m_check->UnheldText() && HasCmdLineParam(QStringLiteral("DTX"))
        && SaveReplacesFile(fileName, ResolveBatchFileName(GetCmdLineParam(QStringLiteral("DTX"))))) {
        failure(failureText + QStringLiteral("\nTekst zawiera znaki spoza strony kodowej 1250: nie zastąpię nimi "
                                             "pliku, z którego je wczytano."),
                QStringLiteral("Uwaga !"));
        return;
    }
    QStringList lines;
    try {
        if (SaveDataText) {
            if (!SaveDataText(lines))
                throw EQelError(QStringLiteral("Nie można zapisać danych."));
            if (m_check)
                m_check->RestoreTyped(lines);
            WriteBatchText(fileName, lines, true);
            return;
        }
        // each document's lines are encoded as they come, so that a thousand returns are
        // held only as the bytes to be written
        QByteArray bytes;
        Set.LinesWritten = [&](QStringList& Lines) {
            if (m_check)
                m_check->RestoreTyped(Lines);
            AppendBatchText(bytes, Lines);
            Lines.clear();
        };
        Finally forget{[&Set] { Set.LinesWritten = nullptr; }};
        Set.WriteSet(nullptr, &lines, {.AllFields = true, .SysValues = true});
        if (m_check)
            m_check->RestoreTyped(lines);
        AppendBatchText(bytes, lines);
        WriteBatchBytes(fileName, bytes);
    } catch (const EAbort&) {
        m_exitCode = 1;
    } catch (const EQelError& e) {
        failure(failureText + QLatin1Char('\n') + e.message(), QStringLiteral("Uwaga !"));
    } catch (const std::exception&) {
        failure(failureText, QStringLiteral("Uwaga !"));
    }
}

void TBatchRun::failure(const QString& Text, const QString& Caption)
{
    // A failed batch step must not look like success: the exit status tells the caller, and
    // a hidden run tells the message on standard error instead of a box nobody answers.
    m_exitCode = 1;
    QTextStream(stderr) << Text << Qt::endl;
    if (!m_hidden)
        ShowMessageBox(Text, Caption, MB::OK | MB::ICONERROR);
}
