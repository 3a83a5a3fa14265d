// The window part's network code goes through the network module loaded on demand
// (app/NetworkOnDemand.cpp). Built twice: beside the module, as the program lies, where a
// sending reaches the loopback gateway; and away from it, where the sending is refused with
// the Polish message that names the missing file, and nothing is sent.

#include "TestGateway.h"

#include "efiling/gateway/EDeklaracje.h"

#include <gtest/gtest.h>

#ifdef TAVO_NETWORK_MODULE_MISSING
#define TAVO_NETWORK_SUITE NetworkModuleMissing
#else
#define TAVO_NETWORK_SUITE NetworkModule
#endif

namespace {

TEST(TAVO_NETWORK_SUITE, ASendingGoesThroughTheModuleBesideTheProgramOrIsRefusedWithoutIt)
{
    TTestGateway server;
    ASSERT_TRUE(server.listening());
    server.Script["sendUnsignDocument"] = {
        TTestGateway::Answer{"200 OK", TTestGateway::sendReply("a1b2c3", 300, "Dokument w trakcie przetwarzania")}};
    TGatewaySettings settings;
    settings.ProductionUrl = server.url();
    settings.TimeoutMs = 5000;
    settings.Ssl = TTestGateway::trustLoopback();
    TEDeklaracje sender(false, settings);
    QString id, text, error;
    int status = -1;
    QByteArray response;
    const bool sent = sender.SendUnsigned("<Deklaracja/>", id, status, text, response, error);
#ifdef TAVO_NETWORK_MODULE_MISSING
    EXPECT_FALSE(sent);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Nie można połączyć się z systemem e-Deklaracje: nie można załadować części "
                                                "programu z pliku ")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("libtavo_network.so"))) << error.toStdString();
    EXPECT_EQ(sender.CannotSend(), error);
    EXPECT_TRUE(server.Requests.isEmpty());
#else
    ASSERT_TRUE(sent) << error.toStdString();
    EXPECT_EQ(id, QStringLiteral("a1b2c3"));
    EXPECT_EQ(status, 300);
    ASSERT_EQ(server.Requests.size(), 1);
    EXPECT_EQ(server.Requests[0].Operation, "sendUnsignDocument");
#endif
}

} // namespace
