// A test gateway of the e-declaration system on 127.0.0.1, for trying a sending by hand: it
// answers a sending with an identifier and the status requests with a chosen sequence of
// statuses, and prints every request it gets. Its certificate is tests/fixtures/update/
// loopback.crt (a CA certificate for 127.0.0.1 and localhost). The program always verifies the
// gateway against the system's certificates (SSL_CERT_FILE and SSL_CERT_DIR do not change
// that), so on a machine for trials only it goes into the system store: copied into
// /usr/local/share/ca-certificates/ and update-ca-certificates run.
//
//   edek_testgw [--port N] [--ref ID] [--send-status N] [--statuses 301,302,200]
//
// Set the printed address as "Adres bramki" or "Adres bramki testowej" on the page
// "e-Deklaracje" of the program's properties; Ctrl+C ends it.

#include "TestGateway.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSslSocket>
#include <QTimer>

#include <cstdio>

namespace {

QByteArray description(int Status)
{
    if (Status == 200)
        return "Przetwarzanie dokumentu zakończone poprawnie (bramka testowa)";
    if (Status >= 300 && Status < 400)
        return "Dokument w trakcie przetwarzania (bramka testowa)";
    return "Dokument odrzucony (bramka testowa)";
}

bool readStatus(const QString& Text, int& Status)
{
    bool ok = false;
    Status = Text.trimmed().toInt(&ok);
    return ok && Status >= 0 && Status < 1000;
}

void print(const QString& Line)
{
    std::fputs(qPrintable(Line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Testowa bramka systemu e-Deklaracje na 127.0.0.1."));
    args.addHelpOption();
    args.addOption({QStringLiteral("port"), QStringLiteral("Port (domyślnie dowolny wolny)."), QStringLiteral("N"), QStringLiteral("0")});
    args.addOption({QStringLiteral("ref"), QStringLiteral("Identyfikator nadawany wysłanym dokumentom."), QStringLiteral("ID"),
                    QStringLiteral("0123456789abcdef0123456789abcdef")});
    args.addOption({QStringLiteral("send-status"), QStringLiteral("Status w odpowiedzi na wysłanie (domyślnie 301)."),
                    QStringLiteral("N"), QStringLiteral("301")});
    args.addOption({QStringLiteral("statuses"),
                    QStringLiteral("Kolejne statusy odpowiedzi na zapytania o status; ostatni się powtarza (domyślnie 301,200)."),
                    QStringLiteral("LISTA"), QStringLiteral("301,200")});
    args.process(app);

    bool portOk = false;
    const uint port = args.value(QStringLiteral("port")).toUInt(&portOk);
    int sendStatus = 0;
    std::deque<TTestGateway::Answer> statusAnswers;
    bool statusesOk = true;
    for (const QString& s : args.value(QStringLiteral("statuses")).split(QLatin1Char(','))) {
        int status = 0;
        statusesOk = statusesOk && readStatus(s, status);
        statusAnswers.push_back({"200 OK", TTestGateway::statusReply(status, description(status))});
    }
    const QByteArray ref = args.value(QStringLiteral("ref")).toUtf8();
    if (!portOk || port > 65535 || !readStatus(args.value(QStringLiteral("send-status")), sendStatus) || !statusesOk ||
        ref.isEmpty() || ref.contains('<') || ref.contains('&')) {
        std::fputs("edek_testgw: niepoprawny parametr (--help opisuje parametry).\n", stderr);
        return 2;
    }
    if (!QSslSocket::supportsSsl()) {
        std::fputs("edek_testgw: brak obsługi połączeń szyfrowanych (biblioteki TLS) w systemie.\n", stderr);
        return 1;
    }

    TTestGateway gateway("update/loopback", quint16(port));
    if (!gateway.listening()) {
        std::fprintf(stderr, "edek_testgw: nie można nasłuchiwać na 127.0.0.1:%u.\n", port);
        return 1;
    }
    gateway.Script["sendUnsignDocument"] = {{"200 OK", TTestGateway::sendReply(ref, sendStatus, description(sendStatus))}};
    gateway.Script["requestUPO"] = statusAnswers;
    print(QStringLiteral("Bramka testowa: %1").arg(gateway.url()));
    print(QStringLiteral("Certyfikat: %1 (program musi mu ufać: systemowy magazyn certyfikatów)")
              .arg(QStringLiteral(TAVO_FIXTURES_DIR "/update/loopback.crt")));

    // each request as it comes: the operation and the size of what was sent (never its content)
    qsizetype shown = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (; shown < gateway.Requests.size(); ++shown) {
            const TTestGateway::Request& r = gateway.Requests[shown];
            print(QStringLiteral("%1: %2, %3 B")
                      .arg(shown + 1)
                      .arg(r.Operation.isEmpty() ? QStringLiteral("(nieznana operacja)") : QString::fromLatin1(r.Operation))
                      .arg(r.Body.size()));
        }
    });
    poll.start(100);
    return app.exec();
}
