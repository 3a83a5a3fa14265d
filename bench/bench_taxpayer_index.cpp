// The taxpayer index of the saved-files chooser and the OPP chooser's page: the full rebuild
// over a folder of declaration files, the update after one save into a large index, the
// search over the taxpayer lines and one page of the OPP list.

#include "base/Cp1250.h"
#include "base/QelIni.h"
#include "base/ZQF.h"
#include "tables/SpisOPP.h"
#include "declarations/TaxpayerIndex.h"
#include "sets/DeclarationFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A joint PIT-37 with its PIT/O, as a saved set holds it.
void writeDeclaration(const QString& Path, int N)
{
    const QStringList symbols{QStringLiteral("PIT37_18"), QStringLiteral("PITO_18")};
    TZQFFile file(Path, true);
    file.Rewrite();
    for (int b = 0; b < 2; ++b) {
        // Both headers get the full symbol list, while the first argument is true for the PIT-37
        // block alone; ID then numbers the blocks 1 and 2.
        QStringList lines = DeclarationBlockHeader(b == 0, symbols, symbols[b], symbols[b] + QStringLiteral(".qfd"));
        lines << QStringLiteral("[PARAM]") << QStringLiteral("ID=%1").arg(b + 1) << QStringLiteral("[FormulData]");
        // Both blocks carry the same two people. With N up to 999 the largest number is
        // 2000000999, which still fits a 32-bit int.
        lines << QStringLiteral("1=%1").arg(1000000000 + N) << QStringLiteral("11=KOWALSKI%1").arg(N)
              << QStringLiteral("12=JAN") << QStringLiteral("2=%1").arg(2000000000 + N)
              << QStringLiteral("24=KOWALSKA%1").arg(N) << QStringLiteral("25=\"ANNA MARIA\"");
        // Fields 30 to 199 get amounts that vary with field and file but stay below 9973: for N =
        // 7, field 30 becomes "30=210,00".
        for (int f = 30; f < 200; ++f)
            lines << QStringLiteral("%1=%2,00").arg(f).arg(f * N % 9973);
        QString entry;
        file.AddStrings(&lines, true, QString(), false, entry);
    }
    file.Flush();
}

void BM_RebuildIndex1000Files(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString docs = dir.path() + QStringLiteral("/docs/");
    for (int i = 0; i < 1000; ++i) {
        // As 4 and 25 share no factor, the pairs run through 100 folders with ten files in each:
        // files 0, 100, 200 and so on meet in rok0/klient0.
        const QString folder = docs + QStringLiteral("rok%1/klient%2/").arg(i % 4).arg(i % 25);
        QDir().mkpath(folder);
        writeDeclaration(folder + QStringLiteral("zeznanie %1.TAVO2012NG").arg(i), i);
    }
    for (auto _ : state) {
        // Dropped inside the timed loop, so that a rebuild does not start from what the one before
        // left in the cache; the cost of dropping it is counted too.
        FreeIniCache();
        const TIndexRebuild result = RebuildIndex(docs, 2012, true);
        benchmark::DoNotOptimize(result.FilesRead);
    }
    FreeIniCache();
}
BENCHMARK(BM_RebuildIndex1000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateAfterSave2000Taxpayers(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString docs = dir.path() + QStringLiteral("/docs/");
    QDir().mkpath(docs);
    QString text = QStringLiteral("[podatnicy]\r\n");
    QString sections;
    // The key ties the two parts together: for i = 5 the list line starts with
    // 3000000005_NOWAK5_PIOTR and the section is [formul_3000000005_NOWAK5_PIOTR]. The sections
    // are gathered apart so that [podatnicy] stays in one piece.
    for (int i = 0; i < 2000; ++i) {
        const QString key = QStringLiteral("%1_NOWAK%2_PIOTR").arg(3000000000LL + i).arg(i);
        text += key + QStringLiteral("=Nowak%1 Piotr %2\r\n").arg(i).arg(3000000000LL + i);
        sections += QStringLiteral("[formul_%1]\r\nplik %2.TAVO2012NG=plik %2\r\n\r\n").arg(key).arg(i);
    }
    text += QStringLiteral("\r\n") + sections + QStringLiteral("[param]\r\nver=1\r\n\r\n");
    QFile index(IndexFileName(docs, QStringLiteral("TAVO2012NG")));
    index.open(QIODevice::WriteOnly);
    index.write(WideToCp1250(text));
    index.close();
    const QString saved = docs + QStringLiteral("nowy.TAVO2012NG");
    // Number 7 gives the taxpayer 1000000007, who is not among the prepared keys, which start at
    // 3000000000. The index is not put back between iterations, so later updates meet the file as
    // the previous one left it.
    writeDeclaration(saved, 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateIndexForFile(docs, saved, QStringLiteral("TAVO2012NG")));
    FreeIniCache();
}
BENCHMARK(BM_UpdateAfterSave2000Taxpayers)->Unit(benchmark::kMillisecond);

void BM_Filter5000TaxpayerLines(benchmark::State& state)
{
    QStringList lines;
    for (int i = 0; i < 5000; ++i)
        lines << QStringLiteral("%1_KOWALSKA-NOWAK%2_\"ANNA MARIA\"=Kowalska-Nowak%2 Anna Maria %1").arg(1000000000 + i).arg(i);
    // Upper-cased once, outside the timing. The text occurs in the keys for i = 12, 120 to 129 and
    // 1200 to 1299, so 111 of the 5000 lines.
    const QString search = UpperCasePL(QStringLiteral("nowak12"));
    for (auto _ : state) {
        int shown = 0;
        for (const QString& line : lines)
            shown += IndexLineMatches(line, search) ? 1 : 0;
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_Filter5000TaxpayerLines)->Unit(benchmark::kMillisecond);

void BM_OppPageOf50(benchmark::State& state)
{
    QStringList lines;
    // The second column is the id padded with zeros to ten digits: 7 gives 0000000007.
    for (int id = 1; id <= 200; ++id)
        lines << QStringLiteral("%1,%2,\"Fundacja %1\",\"ul. Polna %1\",00-001,Warszawa,\"12 345 67 89\",biuro@f%1.test,"
                                "www.f%1.test,,,,,,,,,,sprawozdania.test/%1,")
                     .arg(id)
                     .arg(id, 10, 10, QLatin1Char('0'));
    // qCompress puts a four-byte length before the zlib stream; mid(4) cuts it off, leaving the
    // bare stream. The list is built once, so only the paging is timed.
    const std::unique_ptr<TSpisOPP> list =
        TSpisOPP::FromListData(qCompress(WideToCp1250(lines.join(QStringLiteral("\r\n")))).mid(4));
    for (auto _ : state)
        benchmark::DoNotOptimize(list->GetListPage(2, false));
}
BENCHMARK(BM_OppPageOf50)->Unit(benchmark::kMillisecond);

} // namespace
