/*
 * Serves scripted HTTPS replies on the loopback address, so client code can be tested without a
 * real gateway. Bytes from a connection pass to read, which collects them per socket until a
 * request is complete, records it in Requests and hands it to answer. That looks up the operation
 * in Script and sends the queued reply at once, later, cut short or not at all. Fill Script before
 * the client sends, and keep the event loop running, since the work happens in socket signals.
 */
#include "TestGateway.h"

#include <QFile>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray fixture(const QString& Name)
{
    // A fixture that cannot be opened gives empty bytes, so a wrong name shows up later as an
    // unusable certificate or key.
    QFile f(QStringLiteral(TAVO_FIXTURES_DIR "/") + Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray between(const QByteArray& Text, const QByteArray& Start, const QByteArray& End)
{
    const qsizetype s = Text.indexOf(Start);
    if (s < 0)
        return {};
    // The search for End begins behind Start, so an earlier End cannot match. A missing marker
    // gives an empty result.
    const qsizetype e = Text.indexOf(End, s + Start.size());
    return e < 0 ? QByteArray() : Text.mid(s + Start.size(), e - s - Start.size());
}

} // namespace

TTestGateway::TTestGateway(const char* CertificateName, quint16 Port)
{
    const QString base = QString::fromLatin1(CertificateName);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(fixture(base + QStringLiteral(".crt"))));
    conf.setPrivateKey(QSslKey(fixture(base + QStringLiteral(".key")), QSsl::Rsa));
    m_server.setSslConfiguration(conf);
    QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
        // One signal can stand for several waiting connections, hence the loop.
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
    });
    m_server.listen(QHostAddress::LocalHost, Port);
}

QString TTestGateway::url(const char* Path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(Path));
}

QSslConfiguration TTestGateway::trustLoopback()
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates({QSslCertificate(fixture(QStringLiteral("update/loopback.crt")))});
    return conf;
}

QByteArray TTestGateway::sendReply(const QByteArray& RefId, int Status, const QByteArray& Description)
{
    // RefId and Description go in unescaped, so they must already be valid XML text.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
           "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body><ns:sendUnsignDocumentResponse "
           "xmlns:ns=\"urn:sendUnsignDocument\"><ns:refId>" +
           RefId + "</ns:refId><ns:status>" + QByteArray::number(Status) + "</ns:status><ns:statusOpis>" + Description +
           "</ns:statusOpis></ns:sendUnsignDocumentResponse></soapenv:Body></soapenv:Envelope>";
}

QByteArray TTestGateway::statusReply(int Status, const QByteArray& Description)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
           "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body><ns:requestUPOResponse "
           "xmlns:ns=\"urn:requestUPO\"><ns:upo>&lt;Potwierdzenie&gt;UPO " +
           QByteArray::number(Status) + "&lt;/Potwierdzenie&gt;</ns:upo><ns:status>" + QByteArray::number(Status) +
           "</ns:status><ns:statusOpis>" + Description + "</ns:statusOpis></ns:requestUPOResponse></soapenv:Body></soapenv:Envelope>";
}

void TTestGateway::read(QTcpSocket* Socket)
{
    QByteArray& pending = m_buffers[Socket];
    pending += Socket->readAll();
    const qsizetype headEnd = pending.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    Request r;
    r.Head = pending.left(headEnd);
    qsizetype length = 0;
    // Splitting at the line feed leaves a carriage return, which trimmed removes; 15 is the length
    // of "content-length:". Without that header the body counts as empty.
    for (const QByteArray& line : r.Head.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    // The 4 is the blank line's CR LF CR LF: a 100-byte head with length 20 needs 124 bytes. Until
    // then the bytes wait in the buffer.
    if (pending.size() < headEnd + 4 + length)
        return;
    r.Body = pending.mid(headEnd + 4, length);
    pending.clear();
    r.Operation = between(r.Body, "<ns1:", ">").split(' ').value(0);
    r.Param = between(r.Body, "<param0 xsi:type=\"xsd:string\">", "</param0>");
    Requests.append(r);
    answer(Socket, r);
}

void TTestGateway::answer(QTcpSocket* Socket, const Request& R)
{
    std::deque<Answer>& queue = Script[R.Operation];
    Answer a;
    if (!queue.empty()) {
        a = queue.front();
        // The last entry stays queued: A, B answers as A, B, B.
        if (queue.size() > 1)
            queue.pop_front();
    } else {
        a.Status = "500 Internal Server Error";
    }
    if (a.NoAnswer)
        return;
    const auto send = [Socket, a] {
        // The length is that of the whole body even when CutAt shortens it, so the client sees a
        // broken transfer.
        const QByteArray head = "HTTP/1.1 " + a.Status + "\r\nContent-Type: text/xml; charset=UTF-8\r\nContent-Length: " +
                                QByteArray::number(a.Body.size()) + "\r\nConnection: close\r\n\r\n";
        Socket->write(head + (a.CutAt >= 0 ? a.Body.left(a.CutAt) : a.Body));
        Socket->disconnectFromHost();
    };
    if (a.DelayMs > 0)
        QTimer::singleShot(a.DelayMs, Socket, send);
    else
        send();
}
