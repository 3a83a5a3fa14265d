#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TDocumentSet;

// The batch steps of the command line over one document set, in their order: DTX loads the
// data text into the set (calculated with CALC), DTXOUT writes the set's data text. A failed
// step is told on standard error (and in a message box unless Hidden) and sets the exit
// status; a data text that could not be read whole leaves the output as it was.
class TBatchRun {
public:
    explicit TBatchRun(bool Hidden) : m_hidden(Hidden) {}

    // DTX: the data text loaded into the set. True when one was loaded.
    bool Load(TDocumentSet& Set);
    // DTXOUT: the set's data text written, unless the data text of DTX could not be read.
    void Write(TDocumentSet& Set);
    // 1 when a batch step failed (input not read, output not written), 2 when the data text
    // held entries that could not be read (listed on standard error), else 0.
    int ExitCode() const { return m_exitCode; }

    // How the set's data text is made for DTXOUT: the set's own writer unless given (a
    // window saves through its frame). False when nothing could be saved.
    std::function<bool(QStringList& Lines)> SaveDataText;

private:
    // False when the data text could not be read whole (the failure is reported).
    bool loadDataText(TDocumentSet& Set, const QString& Name);
    void writeDataText(TDocumentSet& Set, const QString& Name);
    void failure(const QString& Text, const QString& Caption);

    bool m_hidden;
    bool m_dataRead = true;
    int m_exitCode = 0;
    // The data text held characters that code page 1250 lacks.
    bool m_unheldText = false;
};
