// The gateway sender against the loopback gateway of TestGateway.h.

#include "TestGateway.h"

#include "efiling/core/GatewayMessages.h"
#include "efiling/gateway/EDeklaracje.h"
#include "efiling/gateway/SigningAnswer.h"

#include <QElapsedTimer>
#include <QSslSocket>

#include <gtest/gtest.h>

namespace {

using Answer = TTestGateway::Answer;

class Gateway : public ::testing::Test {
protected:
    // A fatal assertion in SetUp keeps the test body from running, so a machine without TLS fails
    // here with a clear reason. The two addresses share the server and differ in path, which lets
    // a test read from the request line which one was used.
    void SetUp() override
    {
        ASSERT_TRUE(QSslSocket::supportsSsl()) << "no TLS backend";
        ASSERT_TRUE(server.listening());
        settings.ProductionUrl = server.url();
        settings.TestUrl = server.url("/test/uslugi/dokumenty");
        settings.TimeoutMs = 5000;
        settings.Ssl = TTestGateway::trustLoopback();
    }
    TTestGateway server;
    TGatewaySettings settings;
};

} // namespace

TEST_F(Gateway, SendsThePartsEnvelopeAndPollsUntilTheStatusIsFinal)
{
    // Answers are scripted by operation: the sending gets an identifier with status 300, then four
    // status requests meet 102, 301, 302 and finally 200, which ends the polling.
    server.Script["sendUnsignDocument"] = {
        Answer{"200 OK", TTestGateway::sendReply("a1b2c3", 300, "Dokument w trakcie przetwarzania")}};
    server.Script["requestUPO"] = {Answer{"200 OK", TTestGateway::statusReply(102, "W kolejce")},
                                   Answer{"200 OK", TTestGateway::statusReply(301, "Przetwarzanie")},
                                   Answer{"200 OK", TTestGateway::statusReply(302, "Przetwarzanie")},
                                   Answer{"200 OK", TTestGateway::statusReply(200, "Przetwarzanie dokumentu zakończone poprawnie, pobierz UPO")}};
    TEDeklaracje sender(false, settings);
    // Polish letters show that the UTF-8 bytes go through base64 unchanged; the test decodes the
    // request's parameter and compares it.
    const QByteArray xml = QStringLiteral("<Deklaracja>Zażółć</Deklaracja>").toUtf8();
    QString id, text, error;
    int status = -1;
    QByteArray response;
    ASSERT_TRUE(sender.SendUnsigned(xml, id, status, text, response, error)) << error.toStdString();
    EXPECT_EQ(id, QStringLiteral("a1b2c3"));
    EXPECT_EQ(status, 300);
    EXPECT_EQ(text, QStringLiteral("Dokument w trakcie przetwarzania"));

    ASSERT_EQ(server.Requests.size(), 1);
    const TTestGateway::Request& sent = server.Requests[0];
    EXPECT_EQ(sent.Operation, "sendUnsignDocument");
    EXPECT_EQ(sent.Body, SendUnsignDocumentEnvelope(xml.toBase64()) + "\r\n");
    EXPECT_EQ(QByteArray::fromBase64(sent.Param), xml);
    EXPECT_TRUE(sent.Head.startsWith("POST /uslugi/dokumenty HTTP/1.1\r\n"));
    EXPECT_TRUE(sent.Head.contains("SOAPAction: \"urn:sendDocument\"\r\n"));
    EXPECT_TRUE(sent.Head.toLower().contains("content-type: text/xml; charset=utf-8\r\n"));

    QByteArray upo;
    int requests = 0;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(sender.PollStatus(id, status, text, error, upo, 50, &requests)) << error.toStdString();
    // Four requests have three pauses of 50 ms between them, so at least 150 ms pass.
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_EQ(requests, 4);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(text, QStringLiteral("Przetwarzanie dokumentu zakończone poprawnie, pobierz UPO"));
    EXPECT_TRUE(upo.contains("UPO 200"));
    // One sending and four status requests make five, so index 4 is the last poll.
    ASSERT_EQ(server.Requests.size(), 5);
    EXPECT_EQ(server.Requests[4].Body, RequestUPOEnvelope(id) + "\r\n");
    EXPECT_TRUE(server.Requests[4].Head.contains("SOAPAction: \"urn:requestUPO#requestUPO\"\r\n"));

    // five requests at most, then the last status stands
    server.Requests.clear();
    // The single answer serves repeated requests, so the status stays at 102. Running out of tries
    // is no failure: PollStatus returns true and the caller must look at the status. The pause of
    // 0 keeps this quick.
    server.Script["requestUPO"] = {Answer{"200 OK", TTestGateway::statusReply(102, "W kolejce")}};
    EXPECT_TRUE(sender.PollStatus(id, status, text, error, upo, 0, &requests));
    EXPECT_EQ(requests, 5);
    EXPECT_EQ(status, 102);
    EXPECT_EQ(server.Requests.size(), 5);
}

TEST_F(Gateway, TheTestSenderGoesToTheTestAddress)
{
    server.Script["requestUPO"] = {Answer{"200 OK", TTestGateway::statusReply(200, "OK")}};
    // The first argument selects the address: true takes TestUrl, whose path the request line must
    // show.
    TEDeklaracje sender(true, settings);
    int status = 0;
    QString text, error;
    QByteArray upo;
    ASSERT_TRUE(sender.RequestUPO(QStringLiteral("x"), status, text, error, upo));
    ASSERT_EQ(server.Requests.size(), 1);
    EXPECT_TRUE(server.Requests[0].Head.startsWith("POST /test/uslugi/dokumenty "));
}

TEST_F(Gateway, BadRepliesFailWithAPolishReasonOrReadAsNoStatus)
{
    struct Case {
        const char* name;
        Answer answer;
        bool ok;
        const char* error;  // a part of ErrorText
        int timeoutMs = 5000;
    };
    // A readable status counts as success even when it reports trouble, as 401 does; replies that
    // are late, cut off, too large or without a number fail. The slow answer takes 3000 against a
    // limit of 300, and the huge one is 1024 bytes over kMaxGatewayReply. The explicit length of
    // the binary reply keeps its leading zero byte from ending the text.
    const Case cases[] = {
        {"HTTP error", Answer{"503 Service Unavailable", "przerwa"}, false, "HTTP 503 Service Unavailable"},
        {"status without number", Answer{"200 OK", "<ns:status>dwieście</ns:status>"}, false, "nieznany"},
        {"no status tag", Answer{"200 OK", "<ns:statusOpis>coś</ns:statusOpis>"}, false, "nieznany"},
        {"binary", Answer{"200 OK", QByteArray("\0\x01\xff\xfe<ns:status>", 14)}, false, "nieznany"},
        {"truncated", Answer{"200 OK", TTestGateway::statusReply(200, "OK"), 0, false, 40}, false, "w całości"},
        {"slow", Answer{"200 OK", TTestGateway::statusReply(200, "OK"), 3000}, false, "czas oczekiwania", 300},
        {"silent", Answer{"200 OK", {}, 0, true}, false, "czas oczekiwania", 300},
        {"huge", Answer{"200 OK", QByteArray(kMaxGatewayReply + 1024, 'x')}, false, "zbyt duża"},
        {"fine", Answer{"200 OK", TTestGateway::statusReply(401, "Błąd")}, true, ""},
    };
    for (const Case& c : cases) {
        server.Script["requestUPO"] = {c.answer};
        settings.TimeoutMs = c.timeoutMs;
        TEDeklaracje sender(false, settings);
        // 102 is the status of a document still queued, so if a failed request left it in place
        // the caller would go on as if the gateway had answered.
        int status = 102;
        QString text, error;
        QByteArray upo;
        EXPECT_EQ(sender.RequestUPO(QStringLiteral("id"), status, text, error, upo), c.ok) << c.name;
        // The expected text of the good row is empty, and any text contains it, so that row is
        // judged by the result alone.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << c.name << ": " << error.toStdString();
        if (!c.ok)
            EXPECT_NE(status, 102) << c.name << ": a stale status must not stand";
    }
}

TEST_F(Gateway, ASendingReplyWithoutIdentifierIsAnsweredButNamesNone)
{
    server.Script["sendUnsignDocument"] = {Answer{"200 OK", "<html>przeciążenie</html>"}};
    TEDeklaracje sender(false, settings);
    // Leftover values go in to show that the call resets them. A true result means just that the
    // gateway replied: the caller must check id for emptiness, and the raw reply remains in
    // response.
    QString id = QStringLiteral("stare"), text, error;
    int status = 5;
    QByteArray response;
    EXPECT_TRUE(sender.SendUnsigned("<Deklaracja/>", id, status, text, response, error));
    EXPECT_TRUE(id.isEmpty());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(response, "<html>przeciążenie</html>");
}

TEST_F(Gateway, TransportFailuresFailTheSendingWithTheirReason)
{
    TEDeklaracje sender(false, settings);
    QString id, text, error;
    int status = 0;
    QByteArray response;
    server.Script["sendUnsignDocument"] = {Answer{"500 Internal Server Error", "<fault/>"}};
    EXPECT_FALSE(sender.SendUnsigned("<Deklaracja/>", id, status, text, response, error));
    EXPECT_TRUE(error.contains(QStringLiteral("HTTP 500"))) << error.toStdString();

    // nobody listens on the port any more
    TGatewaySettings closed = settings;
    {
        // The address is taken while this server stands and used after the braces have ended it.
        TTestGateway gone;
        closed.ProductionUrl = gone.url();
    }
    TEDeklaracje nowhere(false, closed);
    EXPECT_FALSE(nowhere.SendUnsigned("<Deklaracja/>", id, status, text, response, error));
    EXPECT_TRUE(error.contains(QStringLiteral("Nie udało się połączyć"))) << error.toStdString();
    // the system's reason ("Połączenie odrzucone") is a sentence of its own before the advice
    EXPECT_TRUE(error.contains(QStringLiteral(".\nSprawdź czy połączenie internetowe jest aktywne."))) << error.toStdString();
}

TEST_F(Gateway, APeerOfAnotherCertificateAuthorityIsRefused)
{
    TTestGateway stranger("efiling/gateway/another_ca");
    ASSERT_TRUE(stranger.listening());
    // A good answer is scripted on purpose: the certificate is then the one thing that can fail
    // the sending.
    stranger.Script["sendUnsignDocument"] = {Answer{"200 OK", TTestGateway::sendReply("x", 300, "ok")}};
    TGatewaySettings s = settings;
    s.ProductionUrl = stranger.url();
    TEDeklaracje sender(false, s);
    QString id, text, error;
    int status = 0;
    QByteArray response;
    EXPECT_FALSE(sender.SendUnsigned("<Deklaracja>tajne</Deklaracja>", id, status, text, response, error));
    EXPECT_TRUE(error.contains(QStringLiteral("zweryfikować"))) << error.toStdString();
    // No request arrived, so the handshake broke off before any of the declaration was received.
    EXPECT_TRUE(stranger.Requests.isEmpty());
    // nor is it trusted by the system's own authorities
    s.Ssl = QSslConfiguration::defaultConfiguration();
    TEDeklaracje plain(false, s);
    EXPECT_FALSE(plain.SendUnsigned("<Deklaracja/>", id, status, text, response, error));
    EXPECT_TRUE(stranger.Requests.isEmpty());
}

// The signing plug-in's answer: its result and two texts it may leave null. A success keeps
// both texts; a failure, or an answer without identifier and with "Nieznany status", keeps none.
TEST(SigningAnswer, ASuccessNeedsAResultAndAnIdentifierOrAKnownStatus)
{
    // The rows show 1 and -1 as success and 0 as failure whatever the texts. A missing identifier
    // is forgiven when the status says something, as Przyjęto does; a null and an empty identifier
    // are treated alike.
    struct Case {
        int32_t result;
        const char* id;
        const char* status;
        bool ok;
    } cases[] = {
        {1, "A1B2", "Dokument w trakcie przetwarzania", true},
        {-1, "A1B2", nullptr, true},
        {1, nullptr, "Przyjęto", true},
        {1, "", "Nieznany status", false},
        {1, nullptr, "Nieznany status", false},
        {0, "A1B2", "Przyjęto", false},
    };
    for (const Case& c : cases) {
        const TSigningAnswer answer = ReadSigningAnswer(c.result, c.id, c.status);
        EXPECT_EQ(answer.Ok, c.ok) << c.result << " " << (c.status ? c.status : "null");
        // A text given as null must come out empty, even in a success.
        EXPECT_EQ(answer.IdRef, c.ok && c.id ? QString::fromUtf8(c.id) : QString());
        EXPECT_EQ(answer.StatusText, c.ok && c.status ? QString::fromUtf8(c.status) : QString());
    }
}

TEST_F(Gateway, NoRequestWithoutAnHttpsAddress)
{
    struct Case {
        const char* url;
        const char* error;
    };
    // Spaces alone count as no address, and https without a host is refused like http or ftp.
    const Case cases[] = {
        {"", "Nie ustawiono adresu bramki"},
        {"   ", "Nie ustawiono adresu bramki"},
        {"http://127.0.0.1/uslugi/dokumenty", "nie jest adresem bezpiecznego"},
        {"https:///bez-hosta", "nie jest adresem bezpiecznego"},
        {"ftp://127.0.0.1/", "nie jest adresem bezpiecznego"},
    };
    for (const Case& c : cases) {
        TGatewaySettings s = settings;
        s.ProductionUrl = QString::fromLatin1(c.url);
        TEDeklaracje sender(false, s);
        QString id, text, error;
        int status = 0;
        QByteArray response;
        EXPECT_FALSE(sender.SendUnsigned("<Deklaracja/>", id, status, text, response, error)) << c.url;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << c.url << ": " << error.toStdString();
        // Whichever reason is given, the message also points the user to the program's settings.
        EXPECT_TRUE(error.contains(QStringLiteral("ustawieniach programu"))) << c.url;
    }
    // TestUrl still holds the fixture server's address, so the empty list shows that a refused
    // production address is not replaced by it.
    EXPECT_TRUE(server.Requests.isEmpty());
}
