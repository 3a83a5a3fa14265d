// Electronic filing's gateway road: a sending and four status requests against a loopback
// HTTPS gateway without pauses between the polls (goal: 20 ms a request), and the filing
// history of a return written and read, 20 records of 100 KB each (goal: 50 ms each way).

#include "TestGateway.h"

#include "efiling/core/StatusHistory.h"
#include "efiling/gateway/EDeklaracje.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

// Made on the first call and kept until the process ends, so that repeated runs of the benchmark
// share one application.
QCoreApplication& application()
{
    // QCoreApplication holds argc by reference and needs argv as long as it lives, so both are
    // static like app itself.
    static int argc = 1;
    static char name[] = "bench_gateway";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void BM_SendAndFourPolls(benchmark::State& State)
{
    application();
    TTestGateway server;
    server.Script["sendUnsignDocument"] = {TTestGateway::Answer{"200 OK", TTestGateway::sendReply("ref-1", 300, "W trakcie")}};
    TGatewaySettings settings;
    settings.ProductionUrl = server.url();
    settings.Ssl = TTestGateway::trustLoopback();
    TEDeklaracje sender(false, settings);
    const QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Deklaracja>") +
                           QByteArray(20000, 'x') + "</Deklaracja>\r\n";
    for (auto _ : State) {
        State.PauseTiming();
        // The first three answers carry 102, 301 and 302 and the last one 200, so a single
        // PollStatus call has to make four requests. The list is set anew for each iteration,
        // outside the timed part.
        server.Script["requestUPO"] = {TTestGateway::Answer{"200 OK", TTestGateway::statusReply(102, "W kolejce")},
                                       TTestGateway::Answer{"200 OK", TTestGateway::statusReply(301, "W kolejce")},
                                       TTestGateway::Answer{"200 OK", TTestGateway::statusReply(302, "W kolejce")},
                                       TTestGateway::Answer{"200 OK", TTestGateway::statusReply(200, "Przyjęto")}};
        State.ResumeTiming();
        QString id, text, error;
        int status = 0;
        QByteArray response, upo;
        int requests = 0;
        // The id filled in by the sending is handed to the poll, and || keeps the poll from
        // running after a failed sending. The exact count keeps the factor of the counter below
        // true.
        if (!sender.SendUnsigned(xml, id, status, text, response, error) ||
            !sender.PollStatus(id, status, text, error, upo, 0, &requests) || requests != 4) {
            State.SkipWithError("the loopback gateway did not answer as scripted");
            break;
        }
    }
    // Five requests an iteration: one sending and four polls. A change to the scripted answers
    // must change this factor too.
    State.counters["ms_per_request"] =
        benchmark::Counter(double(State.iterations()) * 5, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SendAndFourPolls)->Unit(benchmark::kMillisecond);

TStatusHistory bigHistory()
{
    TStatusHistory h;
    for (int i = 0; i < 20; ++i) {
        TStatusRecord r;
        r.DataCzas = 41380.5 + i;
        r.Identyfikator = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
        r.StatusNo = 200;
        r.StatusTx = QStringLiteral("Przetwarzanie dokumentu zakończone poprawnie, pobierz UPO");
        QString xml;
        // Each row carries the length reached before it, so the rows differ: nr is 0, then 54,
        // then 109. The last row may run past 51,200 characters.
        while (xml.size() < 50 * 1024)
            xml += QStringLiteral("<Pozycja nr=\"%1\">Zażółć gęślą jaźń, \"cytat\"</Pozycja>\r\n").arg(xml.size());
        r.XML = xml;
        r.CzyKorekta = 0;
        r.UPO = QByteArray(50 * 1024, 'u');
        h.push_back(r);
    }
    return h;
}

void BM_HistoryEncode(benchmark::State& State)
{
    const TStatusHistory h = bigHistory();
    for (auto _ : State)
        benchmark::DoNotOptimize(EncodeStatusHistory(h));
}
BENCHMARK(BM_HistoryEncode)->Unit(benchmark::kMillisecond);

void BM_HistoryDecode(benchmark::State& State)
{
    // Encoded once before the loop, so that only the decoding is timed.
    const QString value = EncodeStatusHistory(bigHistory());
    for (auto _ : State)
        benchmark::DoNotOptimize(DecodeStatusHistory(value));
}
BENCHMARK(BM_HistoryDecode)->Unit(benchmark::kMillisecond);

} // namespace
