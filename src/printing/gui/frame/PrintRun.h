// The print run of the print frame: a first-in-first-out queue of print requests (no threads:
// a request made while a job runs, from a message box or the progress log, waits its turn),
// the job itself (a printer object from the current printer's settings, the print sheet
// drawing the chosen sheets, the progress log telling each step), stopping and dropping the
// waiting requests. A document counts as printed only when its job came out whole.
#pragma once

#include <QString>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>

class TFormulData;
class TFormulPrinterSheet;
class TLogPagesRec;
class TPagesRec;
class TPrintInfo;
class TPrinterDevice;

// What the frame gives the run.
struct TPrintRunHost {
    std::function<TFormulData*()> Document;
    // The numbers of the logical pages to print, in order.
    std::function<QVector<int>()> LogPages;
    std::function<QString()> PrinterName;
    // A printer object with its own copy of the current printer's settings (nullptr: none).
    std::function<std::unique_ptr<TPrinterDevice>()> CreatePrinter;
    std::function<void()> SaveProfile;
    // After every job, whatever happened (the print window frees a document of no list here).
    std::function<void()> AfterJob;
    // Told every progress step of the sheet, after the log.
    std::function<void(TLogPagesRec* LogPage, TPagesRec* Page, const QString& Text)> OnProgress;
};

class TPrintRun {
public:
    TPrintRun(TFormulPrinterSheet& Sheet, TPrintInfo& Info, TPrintRunHost Host);
    ~TPrintRun();

    // Queues a request and, unless a job runs, works the queue. An error of a job reaches the
    // caller after the log is closed; the requests still waiting are dropped then.
    void StartPrint();
    // For the print window's close query: true when it may close.
    bool QueryStopPrinting();
    // The log's "Przerwij".
    void PrintInfoBreak();
    void PrintProgress(TLogPagesRec* LogPage, TPagesRec* Page, const QString& Text);
    void SetStopPrinting(bool Value);
    bool StopRequested() const;

    bool Printing() const { return m_printing; }
    int QueueCount() const { return int(m_queue.size()); }
    // The pause after a job's last line, with the event loop running (0 in tests).
    int PauseMs = 1000;

    // The level of anti-aliasing for a printer: the setting's level, kept only on a device
    // of at least 4 colours (-1, more than 256, and 2 print without).
    static int AALevelFor(int Setting, int NumColors);
    // "\"caption\" Strony od: 2 do 3"
    static QString JobTitle(const QString& Caption, int First, int Last);

private:
    void RunPrintJob();
    void pause();

    TFormulPrinterSheet& m_sheet;
    TPrintInfo& m_info;
    TPrintRunHost m_host;
    std::deque<QString> m_queue;
    bool m_printing = false;
    bool m_cancelPending = false;
};
