#pragma once

// Whether the print server took the job that Qt's print engine has just handed to it. Qt hands
// a finished job to the server when its painter ends and drops the server's answer; the print
// system keeps the answer to the last request of each thread, which is read here right after.
// Header only: included by the print module and the layout library, which link the print
// system's library themselves (QtCore and zlib remain the base library's only links). The
// server is asked through PrintServer.h.

#include "base/PrintServer.h"

#include <QByteArray>
#include <QString>

#include <cups/cups.h>

// Empty when the last request of this thread to the print server succeeded; else the Polish
// message that the queue Queue refused the job, with the queue's own reason when it gives one
// (the text of `cupsreject -r`), else the server's.
inline QString PrintQueueRefusal(const QString& Queue)
{
    const ipp_status_t status = cupsLastError();
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return QString();
    const QString server = QString::fromUtf8(cupsLastErrorString());
    // the queue's state message is where a refusal's reason is kept; asked as every question to
    // the server is, for a few seconds at most (the answer above is this thread's own, kept here)
    const QByteArray queue = Queue.toUtf8();
    QString reason = AskPrintServer<QString>([queue] {
                         QString message;
                         ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
                         if (!request)
                             return message;
                         char uri[1024];
                         httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                                          "/printers/%s", queue.constData());
                         ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
                         ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                                      "printer-state-message");
                         if (ipp_t* answer = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/")) {
                             if (ipp_attribute_t* m = ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT))
                                 message = QString::fromUtf8(ippGetString(m, 0, nullptr)).trimmed();
                             ippDelete(answer);
                         }
                         return message;
                     }).value_or(QString());
    if (reason.isEmpty())
        reason = server.isEmpty() ? QStringLiteral("kod błędu serwera wydruku %1").arg(int(status), 4, 16, QLatin1Char('0')) : server;
    if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
        return QStringLiteral("Drukarka \"%1\" nie przyjmuje wydruków: %2. Nic nie wydrukowano.").arg(Queue, reason);
    return QStringLiteral("Drukarka \"%1\" nie przyjęła wydruku: %2. Nic nie wydrukowano.").arg(Queue, reason);
}
