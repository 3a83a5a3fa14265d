// The imports' readers: last year's set of 30 documents read and mapped, and a joint
// export of two persons with twelve months and ten business rows (five each).

#include "base/ZQF.h"
#include "declarations/core/ImportJorbel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void writeLastYear(const QString& Path)
{
    TZQFFile file(Path, true);
    const auto add = [&](const QString& Symbol, const QString& Alias, QStringList Fields) {
        QStringList lines{QStringLiteral("[Files]"), QStringLiteral("ProjectSymbol=") + Symbol, QStringLiteral("[PARAM]"),
                          QStringLiteral("ALIAS=") + Alias, QStringLiteral("[FormulData]")};
        for (int n = 1; n <= 400; ++n)
            Fields << QStringLiteral("%1=\"%2\"").arg(n + 1000).arg(n);
        lines << Fields;
        QString name;
        file.AddStrings(&lines, true, QString(), false, name);
    };
    QStringList main;
    for (int n = 1; n <= 36; ++n)
        main << QStringLiteral("%1=\"Wartość %1\"").arg(n);
    main << QStringLiteral("6=\"001\"") << QStringLiteral("150=\"1 234,50\"") << QStringLiteral("182=\"10\"");
    add(QStringLiteral("PIT36_17"), QStringLiteral("PIT36_17"), main);
    for (int k = 1; k <= 5; ++k)
        add(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z%1").arg(k), {QStringLiteral("7=\"Handel\""), QStringLiteral("19=\"Spółka\"")});
    for (int k = 1; k <= 20; ++k)
        add(QStringLiteral("PITO_18"), QStringLiteral("PITO_Z%1").arg(k), {QStringLiteral("91=\"12345678901\"")});
    for (int k = 1; k <= 2; ++k)
        add(QStringLiteral("PITM_5"), QStringLiteral("PITM_Z%1").arg(k), {});
    add(QStringLiteral("PITZ_3"), QStringLiteral("PITZ"), {});
    add(QStringLiteral("PITD_22"), QStringLiteral("PITD"), {QStringLiteral("39=\"100\"")});
    file.Flush();
}

QByteArray exportText(int Person)
{
    QString t = QStringLiteral("[Formularze]\r\nCount=3\r\n[Form_1]\r\nsymbol=PIT5_15\r\ndate=01112012\r\nP53=1000\r\n"
                               "[Form_2]\r\nsymbol=PIT5_15\r\ndate=01122012\r\nP1=%1\r\nP31=5000\r\nP32=120000\r\nP52=20000\r\n")
                    .arg(5260001122LL + Person);
    int row = 0;
    for (int b : {64, 73, 82, 91})
        if (++row <= 4)
            t += QStringLiteral("P%1=Firma %2\r\nP%3=%4\r\nP%5=1000\r\n").arg(b + 2).arg(row).arg(b + 4).arg(row % 2 ? 100 : 50).arg(b + 5);
    // The fifth business row of the person on a second December form: ten rows in all.
    t += QStringLiteral("[Form_3]\r\nsymbol=PIT5_15\r\ndate=01122012\r\nP66=Firma 5\r\nP69=500\r\n");
    t += QStringLiteral("[podatnik]\r\nnazwa=Osoba\r\n[ZALICZKI]\r\n");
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
    writeLastYear(path);
    for (auto _ : State) {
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
        imp.AskYesNo = [](const QString&) { return true; };
        imp.ReadSource();
        benchmark::DoNotOptimize(imp.Documents->Count());
    }
}
BENCHMARK(BM_ImportJorbelJointExport)->Unit(benchmark::kMillisecond);

} // namespace
