// The test probe's socket (QtNetwork): the network part of the program, apart from the window
// part (see ListenTestProbe in TestProbe.h).

#include "shell/app/TestProbe.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace {

// "trust PATH": the certificates of the PEM file PATH are trusted from now on, beside the
// system's, by every connection that takes the default configuration (the sending's).
QString trust(const QString& Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("error not read");
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        return QStringLiteral("error no certificate");
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(QSslConfiguration::systemCaCertificates() + certificates);
    QSslConfiguration::setDefaultConfiguration(conf);
    return QStringLiteral("ok");
}

} // namespace

QObject* ListenTestProbe(const QString& Path, QString (*Answer)(const QString& Request))
{
    auto* server = new QLocalServer;
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(Path);
    if (!server->listen(Path)) {
        delete server;
        return nullptr;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server, Answer] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [s, Answer] {
                while (s->canReadLine()) {
                    const QString request = QString::fromUtf8(s->readLine()).trimmed();
                    const QString answer = request.startsWith(QLatin1String("trust ")) ? trust(request.mid(6)) : Answer(request);
                    s->write((answer + QLatin1Char('\n')).toUtf8());
                    s->flush();
                }
            });
        }
    });
    return server;
}
