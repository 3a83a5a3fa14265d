// The imports' readers: last year's set of 30 documents read and mapped, and a joint
// export of two persons with twelve months and ten business rows (five each).

#include "BenchImports.h"
#include "declarations/ImportJorbel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The two persons' exports differ only in P1: 5260001122 for person 0 and 5260001123 for person 1.
// Count must match the number of Form sections, the third of which is added further down.
QByteArray exportText(int Person)
{
    QString t = QStringLiteral("[Formularze]\r\nCount=3\r\n[Form_1]\r\nsymbol=PIT5_15\r\ndate=01112012\r\nP53=1000\r\n"
                               "[Form_2]\r\nsymbol=PIT5_15\r\ndate=01122012\r\nP1=%1\r\nP31=5000\r\nP32=120000\r\nP52=20000\r\n")
                    .arg(5260001122LL + Person);
    int row = 0;
    // Each base number gives one business row: 64 gives the name in P66, 100 in P68 and 1000 in
    // P69. Odd rows get 100 and even rows 50.
    for (int b : {64, 73, 82, 91})
        if (++row <= 4)
            t += QStringLiteral("P%1=Firma %2\r\nP%3=%4\r\nP%5=1000\r\n").arg(b + 2).arg(row).arg(b + 4).arg(row % 2 ? 100 : 50).arg(b + 5);
    // The fifth business row of the person on a second December form: ten rows in all.
    t += QStringLiteral("[Form_3]\r\nsymbol=PIT5_15\r\ndate=01122012\r\nP66=Firma 5\r\nP69=500\r\n");
    t += QStringLiteral("[podatnik]\r\nnazwa=Osoba\r\n[ZALICZKI]\r\n");
    // Months are padded to two digits and the amounts rise by 100: kwota01=100,00 up to
    // kwota12=1200,00.
    for (int m = 1; m <= 12; ++m)
        t += QStringLiteral("kwota%1=%2,00\r\n").arg(m, 2, 10, QLatin1Char('0')).arg(m * 100);
    t += QStringLiteral("[ODSETKI]\r\n");
    for (int m = 1; m <= 12; ++m)
        t += QStringLiteral("kwota%1=%2\r\n").arg(m, 2, 10, QLatin1Char('0')).arg(m);
    return t.toLatin1();
}

void BM_ImportLastYearSet30(benchmark::State& State)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.tavo2011ng"));
    WriteLastYearSet30(path);
    for (auto _ : State) {
        // A new importer for each iteration, so that no documents carry over; the source file is
        // written once, before the timing.
        TImport2011 imp;
        imp.SetNewFormul(true);
        imp.FileName = path;
        imp.ReadSource();
        benchmark::DoNotOptimize(imp.Documents->Count());
    }
}
BENCHMARK(BM_ImportLastYearSet30)->Unit(benchmark::kMillisecond);

void BM_ImportJorbelJointExport(benchmark::State& State)
{
    QTemporaryDir dir;
    const QString data = dir.path() + QLatin1Char('/');
    QDir().mkpath(data + QStringLiteral("JORBEL"));
    // Each QFile is closed, and so flushed, when its pass ends, before the import reads the files.
    // The names 1P0.DTA and 1P1.DTA must agree with those set in the loop below.
    for (int p = 0; p < 2; ++p) {
        QFile f(data + QStringLiteral("JORBEL/1P%1.DTA").arg(p));
        f.open(QIODevice::WriteOnly);
        f.write(exportText(p));
    }
    for (auto _ : State) {
        TImportJorbel imp;
        imp.DataFolder = data;
        imp.ListExportFiles();
        imp.CzyWspolne = true;
        imp.TaxpayerFile = data + QStringLiteral("JORBEL/1P0.DTA");
        imp.SpouseFile = data + QStringLiteral("JORBEL/1P1.DTA");
        // Answers yes to each question at once, so that the import does not wait for a user.
        imp.AskYesNo = [](const QString&) { return true; };
        imp.ReadSource();
        benchmark::DoNotOptimize(imp.Documents->Count());
    }
}
BENCHMARK(BM_ImportJorbelJointExport)->Unit(benchmark::kMillisecond);

} // namespace
