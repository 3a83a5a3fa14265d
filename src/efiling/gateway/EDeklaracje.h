#pragma once

#include "base/network/GatewaySettings.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

// What one HTTPS request gave.
struct TGatewayPost {
    bool Ok = false;      // HTTP 200 with a complete body
    int Http = 0;         // the HTTP status, 0 without one
    QByteArray Body;      // the reply's body
    QString Reason;       // the HTTP reason phrase, or the Polish reason of a failure
};

// The sender of the e-declaration gateway: made for one sending or one status check. The
// requests run in a local event loop on the calling thread (the GUI thread keeps painting);
// they are POSTs of the SOAP envelope, text/xml; charset=UTF-8, with the SOAPAction header.
class TEDeklaracje {
public:
    TEDeklaracje(bool Test, TGatewaySettings Settings);
    ~TEDeklaracje();
    TEDeklaracje(const TEDeklaracje&) = delete;
    TEDeklaracje& operator=(const TEDeklaracje&) = delete;

    bool test() const { return m_test; }
    const TGatewaySettings& Settings() const { return m_settings; }
    // The endpoint of this sender's gateway.
    QString Url() const { return m_test ? m_settings.TestUrl : m_settings.ProductionUrl; }
    // Empty when a request can be made (an https address set, TLS available), else why not.
    QString CannotSend() const;

    // One POST of Envelope with the SOAPAction Action (quoted as the gateway wants it).
    TGatewayPost Post(const QByteArray& Action, const QByteArray& Envelope);

    // Sends the UTF-8 declaration XML without a signature (sendUnsignDocument with its
    // Base64 text). True when the request was answered with 200: IdRef, StatusNo and
    // StatusText are then what the reply holds (an empty IdRef when it holds none). False
    // with ErrorText on a transport failure or another HTTP status.
    bool SendUnsigned(const QByteArray& XmlUtf8, QString& IdRef, int& StatusNo, QString& StatusText, QByteArray& Response,
                      QString& ErrorText);

    // One status request (StatusNo 0 until a reply gives one). True when answered with 200
    // and a status other than 0; a reply without a status number fails with ErrorText
    // "nieznany". UPO is the whole reply.
    bool RequestUPO(const QString& IdRef, int& StatusNo, QString& StatusText, QString& ErrorText, QByteArray& UPO);

    // Asks for the status until it is no longer "being processed" (102, 301, 302), at most
    // five requests, PauseMs apart; the result and outputs are the last request's.
    bool PollStatus(const QString& IdRef, int& StatusNo, QString& StatusText, QString& ErrorText, QByteArray& UPO,
                    int PauseMs = 250, int* Requests = nullptr);

private:
    bool m_test;
    TGatewaySettings m_settings;
    QObject* m_manager = nullptr;  // the requests' access manager, made by the first request
};

// The network part of the sender (QtNetwork, loaded with the program's network part at the
// first request): one POST of Envelope to Url with the SOAPAction Action; Manager is the
// sender's access manager, made at the first request (the caller deletes it).
TGatewayPost GatewayPost(QObject*& Manager, const QString& Url, const TGatewaySettings& Settings, const QByteArray& Action,
                         const QByteArray& Envelope);
// Empty when a TLS connection can be made, else the Polish reason why not.
QString GatewayCannotConnect();
