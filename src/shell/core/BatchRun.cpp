#include "shell/core/BatchRun.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/SafeFile.h"
#include "base/Seams.h"
#include "formmodel/FormulDocList.h"
#include "shell/core/BatchText.h"
#include "shell/core/DocumentSet.h"
#include "shell/core/HandleException.h"

#include <QFileInfo>
#include <QTextStream>

bool TBatchRun::Load(TDocumentSet& Set)
{
    if (!HasCmdLineParam(QStringLiteral("DTX")))
        return false;
    m_dataRead = loadDataText(Set, GetCmdLineParam(QStringLiteral("DTX")));
    return m_dataRead;
}

void TBatchRun::Write(TDocumentSet& Set)
{
    if (!HasCmdLineParam(QStringLiteral("DTXOUT")))
        return;
    // A data text that could not be read leaves the output as it was: with DTXOUT naming the
    // input itself, writing would replace the user's text by an empty set.
    if (m_dataRead)
        writeDataText(Set, GetCmdLineParam(QStringLiteral("DTXOUT")));
    else
        QTextStream(stderr) << QStringLiteral("Pliku %1 nie zapisano.")
                                   .arg(ResolveBatchFileName(GetCmdLineParam(QStringLiteral("DTXOUT"))))
                            << Qt::endl;
}

bool TBatchRun::loadDataText(TDocumentSet& Set, const QString& Name)
{
    const QString fileName = ResolveBatchFileName(Name);
    TBatchText text = ReadBatchText(fileName);
    if (!text.Error.isEmpty()) {
        failure(text.Error, QStringLiteral("UWAGA!"));
        return false;
    }
    const QStringList blocks = BatchBlockSymbols(text.Lines);
    bool opened = false;
    const bool run = RunGuarded([&] {
        opened = Set.OpenData(QString(), false, &text.Lines, !m_hidden, HasCmdLineParam(QStringLiteral("CALC")), false);
    });
    if (!run || !opened) {
        // The set has told why where it knows; a definition nobody could choose it leaves to us.
        QString reason = Set.LoadFailure;
        const int read = Set.Documents().Count();
        if (read > 0 && read < blocks.size()) {
            QStringList skipped;
            for (int i = read; i < blocks.size(); ++i)
                skipped << QStringLiteral("%1 (%2)").arg(i + 1).arg(blocks[i].isEmpty() ? QStringLiteral("bez symbolu") : blocks[i]);
            reason += (reason.isEmpty() ? QString() : QStringLiteral("\n"))
                      + QStringLiteral("Tekst danych %1 wczytano tylko w części: pominięto bloki %2.")
                            .arg(fileName, skipped.join(QStringLiteral(", ")));
        }
        if (reason.isEmpty())
            reason = QStringLiteral("Nie wczytano tekstu danych z pliku %1.").arg(fileName);
        failure(reason, QStringLiteral("UWAGA!"));
        return false;
    }
    // Entries the documents could not take as typed are kept as text and listed: the run
    // still calculates and writes, and its status says so.
    QStringList unreadable;
    for (int i = 0; i < Set.Documents().Count(); ++i)
        for (const TUnreadableField& field : UnreadableFields(Set.Documents().GetData(i))) {
            unreadable << UnreadableFieldLine(field);
            m_unheldText = m_unheldText || !IsCp1250Text(field.Text);
        }
    if (!unreadable.isEmpty()) {
        QTextStream(stderr) << QStringLiteral("Nie można odczytać wpisów z pliku %1:").arg(fileName) << Qt::endl
                            << unreadable.join(QLatin1Char('\n')) << Qt::endl;
        if (m_exitCode == 0)
            m_exitCode = 2;
    }
    return true;
}

void TBatchRun::writeDataText(TDocumentSet& Set, const QString& Name)
{
    const QString fileName = ResolveBatchFileName(Name);
    const QString failureText = QStringLiteral("Wystąpił błąd w zapisie pliku: %1 .").arg(fileName);
    // A character code page 1250 lacks is written as "?", but never over the text it came
    // from.
    if (m_unheldText && HasCmdLineParam(QStringLiteral("DTX"))
        && SaveReplacesFile(fileName, ResolveBatchFileName(GetCmdLineParam(QStringLiteral("DTX"))))) {
        failure(failureText + QStringLiteral("\nTekst zawiera znaki spoza strony kodowej 1250: nie zastąpię nimi "
                                             "pliku, z którego je wczytano."),
                QStringLiteral("Uwaga !"));
        return;
    }
    QStringList lines;
    try {
        bool saved = true;
        if (SaveDataText)
            saved = SaveDataText(lines);
        else
            Set.WriteSet(nullptr, &lines, true, true, false);
        if (!saved)
            throw EQelError(QStringLiteral("Nie można zapisać danych."));
        WriteBatchText(fileName, lines, true);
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
