#pragma once

// A stand-in for the e-declaration gateway on 127.0.0.1: HTTPS with a certificate the test
// trusts explicitly, requests told apart by the body's operation element, answers taken from
// a script per operation (the last answer repeats), every request recorded.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslConfiguration>
#include <QSslServer>
#include <QString>

#include <deque>

class QTcpSocket;

class TTestGateway {
public:
    struct Answer {
        QByteArray Status = "200 OK";  // the status line after "HTTP/1.1 "
        QByteArray Body;
        int DelayMs = 0;               // wait before answering
        bool NoAnswer = false;         // never answer (the client must give up)
        qint64 CutAt = -1;             // announce the whole body, send this many bytes and close
    };
    struct Request {
        QByteArray Operation;  // "sendUnsignDocument", "requestUPO" or empty
        QByteArray Head;       // request line and headers
        QByteArray Body;
        QByteArray Param;      // the text of param0
    };

    // CertificateName: a file of tests/fixtures ("update/loopback" or "efiling/gateway/another_ca"),
    // without the extension; .crt and .key are read. Port 0: any free port.
    explicit TTestGateway(const char* CertificateName = "update/loopback", quint16 Port = 0);
    bool listening() const { return m_server.isListening(); }
    QString url(const char* Path = "/uslugi/dokumenty") const;
    // A client configuration that trusts the loopback certificate only.
    static QSslConfiguration trustLoopback();

    // The answer of a sending: refId, status and description.
    static QByteArray sendReply(const QByteArray& RefId, int Status, const QByteArray& Description);
    // The answer of a status request: status, description and a receipt.
    static QByteArray statusReply(int Status, const QByteArray& Description);

    QHash<QByteArray, std::deque<Answer>> Script;  // by operation
    QList<Request> Requests;

private:
    void read(QTcpSocket* Socket);
    void answer(QTcpSocket* Socket, const Request& R);
    QSslServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
