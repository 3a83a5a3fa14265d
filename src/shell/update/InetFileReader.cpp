/*
 * Controls one transfer without using any QtNetwork type itself. Start() clears the previous
 * result, checks the address, reloads the proxy settings and hands the reader to
 * StartInetTransfer, which sets m_reply and later reports the end through the callbacks. Stop()
 * and the destructor reach the reply only by the name of its abort slot.
 */
#include "shell/update/InetFileReader.h"

#include "shell/update/ProxySettings.h"

#include "base/ApliParams.h"

#include <QMetaObject>
#include <QTimer>
#include <QUrl>

namespace {

bool isHttps(const QUrl& Url)
{
    return Url.isValid() && Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !Url.host().isEmpty();
}

} // namespace

TInetFileReader::TInetFileReader(QObject* Parent) : QObject(Parent)
{
    // the setting "UpdateTimeout" (milliseconds) replaces the default wait for a stalled server
    if (TApliParams* params = ApliParams()) {
        bool ok = false;
        const int timeout = params->GetParam(QStringLiteral("UpdateTimeout")).toString().toInt(&ok);
        if (ok && timeout > 0)
            TimeoutMs = timeout;
    }
}

TInetFileReader::~TInetFileReader()
{
    // Disconnected first, because abort makes the reply emit finished, and its handler would then
    // work on a reader being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        QMetaObject::invokeMethod(m_reply, "abort");
    }
}

void TInetFileReader::fail(int Status, const QString& Text)
{
    m_status = Status;
    m_error = Text;
    // reported from the event loop, as every other end of a transfer
    QTimer::singleShot(0, this, [this] {
        if (OnError)
            OnError(this);
    });
}

void TInetFileReader::Start()
{
    // One transfer at a time: a call during a running one changes nothing.
    if (m_reply)
        return;
    m_data.clear();
    m_received = 0;
    m_announced = -1;
    m_status = 0;
    m_error.clear();
    m_stopped = false;
    m_writeFailed = false;

    const QUrl url(URL.trimmed(), QUrl::StrictMode);
    if (!isHttps(url))
        return fail(StatusFailed, QStringLiteral("Adres %1 nie jest adresem bezpiecznego połączenia (https). Aktualizacja jest "
                                                 "pobierana tylko przez połączenie szyfrowane.")
                                      .arg(URL));
    // the settings may have been changed by another instance of the program
    LoadProxySettings();
    if (const QString error = StartInetTransfer(*this, ProxyData()); !error.isEmpty())
        fail(StatusFailed, error);
}

void TInetFileReader::Stop()
{
    if (!m_reply)
        return;
    // Set before the abort, whose finished signal can run the end handler at once; that handler
    // reads this flag.
    m_stopped = true;
    QMetaObject::invokeMethod(m_reply, "abort");
}
