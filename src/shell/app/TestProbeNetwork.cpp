// The test probe's socket (QtNetwork): the network part of the program, apart from the window
// part (see ListenTestProbe in TestProbe.h).

#include "shell/app/TestProbe.h"

#include <QLocalServer>
#include <QLocalSocket>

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
                    s->write((Answer(request) + QLatin1Char('\n')).toUtf8());
                    s->flush();
                }
            });
        }
    });
    return server;
}
