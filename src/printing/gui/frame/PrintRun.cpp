/*
 * Works through print requests one at a time on the calling thread. StartPrint queues a request
 * and, if none is being worked on, loops over RunPrintJob; the running request stays at the front
 * of the queue until its job ends, so calls made meanwhile through the event loop can tell that
 * one is active. The stop flag lives in the sheet, where the stop methods set it and RunPrintJob
 * checks it before and after drawing. A second flag, m_cancelPending, is looked at only between
 * jobs and drops the requests still waiting.
 */
#include "printing/gui/frame/PrintRun.h"

#include "base/ApliParams.h"
#include "base/BoundedAsk.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "formmodel/document/FormulData.h"
#include "pages/settings/SettingsValues.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/printer/PrintInfo.h"
#include "printing/gui/sheet/FormulPrinterSheet.h"
#include "printing/sheet/PageLists.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <exception>

TPrintRun::TPrintRun(TFormulPrinterSheet& Sheet, TPrintInfo& Info, TPrintRunHost Host)
    : m_sheet(Sheet), m_info(Info), m_host(std::move(Host))
{
}

TPrintRun::~TPrintRun() = default;

int TPrintRun::AALevelFor(int Setting, int NumColors)
{
    // With a setting of 2, a device of 4 colours gets level 2 and one of 2 colours gets 0; a
    // negative setting also gives 0.
    return Setting > 0 && NumColors >= 4 ? Setting : 0;
}

QString TPrintRun::JobTitle(const QString& Caption, int First, int Last)
{
    // The numbers are filled into the last literal alone, so a "%1" inside the caption is left as
    // it stands.
    return QLatin1Char('"') + Caption + QStringLiteral("\" ") + QStringLiteral("Strony od: %1 do %2").arg(First).arg(Last);
}

void TPrintRun::SetStopPrinting(bool Value)
{
    m_sheet.SetPrintBreak(Value);
}

bool TPrintRun::StopRequested() const
{
    return m_sheet.PrintBreak();
}

void TPrintRun::StartPrint()
{
    TFormulData* doc = m_host.Document ? m_host.Document() : nullptr;
    m_queue.push_back(doc ? doc->GetCaption(true) : QString());
    // The front entry is the running job, so a size above 1 means that an outer StartPrint is
    // already looping and will reach this request.
    if (m_queue.size() > 1)
        return;
    if (m_info.ShowCount() <= 0)
        m_info.Clear();
    m_info.BeginShow();
    // The exception is held until the log's BeginShow has been matched by EndShow. If the second
    // of three requests throws, the third is dropped and the error is then rethrown.
    std::exception_ptr error;
    while (!m_queue.empty()) {
        // a stop belongs to the job it was pressed in; a request that waited prints
        SetStopPrinting(false);
        try {
            RunPrintJob();
        } catch (...) {
            error = std::current_exception();
        }
        // Popped only after the job, because StartPrint and QueryStopPrinting read a non-empty
        // queue as a job in progress.
        m_queue.pop_front();
        if (m_cancelPending || error)
            m_queue.clear();
        m_cancelPending = false;
    }
    m_info.EndShow();
    if (error)
        std::rethrow_exception(error);
}

void TPrintRun::pause()
{
    if (PauseMs <= 0)
        return;
    // A local event loop keeps windows responding while the last line is on show. A StartPrint
    // made during it only joins the queue.
    QEventLoop loop;
    QTimer::singleShot(PauseMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void TPrintRun::RunPrintJob()
{
    if (m_printing)
        return;
    m_printing = true;
    std::unique_ptr<TPrinterDevice> printer;
    std::unique_ptr<TPrintJob> job;
    // The destructor does the cleanup on each way out, including the throws below. It is declared
    // after job and printer, so it runs while both still exist; it releases the job before the
    // printer it was built on, and clears m_printing before AfterJob, which therefore sees
    // Printing() as false.
    struct Always {
        TPrintRun* run;
        std::unique_ptr<TPrintJob>& job;
        std::unique_ptr<TPrinterDevice>& printer;
        ~Always()
        {
            job.reset();
            printer.reset();
            run->m_printing = false;
            if (run->m_host.AfterJob)
                run->m_host.AfterJob();
        }
    } always{this, job, printer};

    TFormulData* doc = m_host.Document ? m_host.Document() : nullptr;
    const QVector<int> pages = m_host.LogPages ? m_host.LogPages() : QVector<int>();
    // a selection that names no page of the document ("-", a bare "S", only blank pages, a
    // number too long to read) prints nothing: no job of white sheets
    const int pageCount = doc ? doc->GetPageCount() : 0;
    // One usable page is enough. In a document of 3 pages, a sheet holding only page number 0 or 4
    // does not count, while one holding 3 and 4 does.
    const bool anyPage = std::any_of(pages.begin(), pages.end(), [this, pageCount](int Number) {
        const TLogPagesRec* rec = m_sheet.LogPages().FindByNumber(Number);
        return rec && std::any_of(rec->Pages.begin(), rec->Pages.end(), [this, pageCount](int Id) {
                   const TPagesRec* page = m_sheet.LogPages().Pages().FindById(Id);
                   return page && page->PageNumber >= 1 && page->PageNumber <= pageCount;
               });
    });
    if (!anyPage)
        throw EQelError(QStringLiteral("Wybór stron do wydruku nie wskazuje żadnej strony dokumentu. Nic nie wydrukowano."));
    // Comes after the page check, so a selection that prints nothing leaves the profile unsaved.
    if (m_host.SaveProfile)
        m_host.SaveProfile();
    const QString title = JobTitle(doc ? doc->GetCaption(true) : QString(), pages.isEmpty() ? 0 : pages.front(),
                                   pages.isEmpty() ? 0 : pages.back());
    // The log line carries markup, so the title is escaped to keep a "<" or "&" of the caption as
    // text.
    m_info.AddLine(QStringLiteral("<b>Rozpoczęcie tworzenia wydruku:</b> %1").arg(title.toHtmlEscaped()));
    m_info.AddLine(QStringLiteral("Inicjalizacja sterownika drukarki..."));

    const QString name = m_host.PrinterName ? m_host.PrinterName() : QString();
    printer = m_host.CreatePrinter ? m_host.CreatePrinter() : nullptr;
    if (!printer)
        throw EQelError(PlatformPrinters::ServerAnswered() ? QStringLiteral("Drukarka \"%1\" jest niedostępna. Wybierz inną drukarkę.").arg(name)
                                                           : PrintServerBusyText(name));
    job = std::make_unique<TPrintJob>(*printer, name);
    job->SetTitle(title);
    {
        TWaitCursor wait;
        if (!job->BeginDoc())
            throw EQelError(job->Error().isEmpty() ? QStringLiteral("Nie można rozpocząć wydruku na drukarce \"%1\".").arg(name)
                                                   : job->Error());
    }
    const int level = AALevelFor(ReadIntParam(ApliParams()->GetParam(QStringLiteral("AALevelPrint")), 0), job->Metrics().NumColors);
    // A stop requested by now skips the drawing, and the branch below aborts the job that BeginDoc
    // opened.
    if (!StopRequested())
        m_sheet.Print(*job, pages, level,
                      [this](TLogPagesRec* L, TPagesRec* P, const QString& T) { PrintProgress(L, P, T); });

    // Stays false for a stopped job and for one that was already aborted, so neither marks the
    // document. It is settled before the pause, so a stop pressed during the pause no longer
    // changes the result.
    bool whole = false;
    if (StopRequested() && !job->Aborted()) {
        job->Abort();
        m_info.AddLine(QStringLiteral("<b>Tworzenie wydruku zostało przerwane!</b>"));
        pause();
    } else if (!StopRequested() && !job->Aborted()) {
        whole = job->EndDoc() && !job->Aborted();
        if (!whole)
            throw EQelError(job->Error().isEmpty() ? QStringLiteral("Drukarka \"%1\" nie przyjęła wydruku.").arg(name)
                                                   : job->Error());
        m_info.AddLine(QStringLiteral("<b>Koniec tworzenia wydruku.</b>"));
        pause();
    }
    // only a job that came out whole counts as printed
    if (whole && doc) {
        doc->SetPrinted(true);
        doc->SetModified(true);
    }
}

void TPrintRun::PrintProgress(TLogPagesRec* LogPage, TPagesRec* Page, const QString& Text)
{
    if (!LogPage)
        return;
    // A given Text is logged as it is. Without one, a call with no Page announces the whole sheet,
    // and a call with a Page adds a line only when the sheet holds several pages; OnProgress is
    // told in each of these cases.
    const QString pages = m_sheet.GetLogPagePagesText(*LogPage);
    if (!Text.isEmpty())
        m_info.AddLine(Text);
    else if (!Page)
        m_info.AddLine(QStringLiteral("Tworzenie stron(y) %1").arg(pages));
    else if (LogPage->Pages.size() > 1)
        m_info.AddLine(QStringLiteral("Tworzenie stron(y) %1 - rysowanie podstrony %2").arg(pages).arg(Page->PageNumber));
    if (m_host.OnProgress)
        m_host.OnProgress(LogPage, Page, Text);
}

void TPrintRun::PrintInfoBreak()
{
    // Set before the question, so the running job is stopped whatever the answer; the answer
    // decides only about the waiting requests.
    SetStopPrinting(true);
    if (m_queue.size() > 1 &&
        ShowMessageBox(QStringLiteral("Czy anulować także wszystkie oczekujące wydruki?"), QStringLiteral("UWAGA!"),
                       MB::YESNO | MB::ICONQUESTION) == ID::YES)
        m_cancelPending = true;
}

bool TPrintRun::QueryStopPrinting()
{
    if (m_queue.empty())
        return true;
    if (ShowMessageBox(QStringLiteral("Czy przerwać wydruk?"), QStringLiteral("UWAGA!"), MB::YESNO | MB::ICONQUESTION) != ID::YES)
        return false;
    // Both flags are needed: the first stops the running job, the second keeps StartPrint from
    // going on to the next request.
    SetStopPrinting(true);
    m_cancelPending = true;
    return true;
}
