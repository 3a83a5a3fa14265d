// The imports' readers on any bytes; the first byte chooses the reader: 0 last year's
// declaration file, 1 a taxpayer's files of the accounting-office program (the rest split at
// NUL bytes into its INI files), 2 an export file of the bookkeeping program, read as an
// export and as a ledger PIT-5 form. Bad input must end in EQelError, never in a crash.

#include "base/QelError.h"
#include "declarations/ImportJorbel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

// Makes the parent folder first, since opening a file for writing doesn't create one; the path's
// last section is dropped to get it. Truncating matters because the same paths are written again
// on later runs. A failed open is passed over silently, and the reader then meets whatever is on
// disk.
void put(const QString& Path, const QByteArray& Bytes)
{
    QDir().mkpath(Path.section(QLatin1Char('/'), 0, -2));
    QFile f(Path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(Bytes);
}

// Catches nothing itself: an EQelError from ReadSource ends the run in the entry point's handler.
void lastYear(const QString& Dir, const QByteArray& Bytes)
{
    const QString path = Dir + QStringLiteral("last.tavo2011ng");
    put(path, Bytes);
    TImport2011 imp;
    imp.SetNewFormul(true);
    imp.FileName = path;
    imp.ReadSource();
}

void kz(const QString& Data, const QByteArray& Bytes)
{
    // Splitting gives one part more than there are NUL bytes, so even empty input yields one part.
    // Parts past the sixth are ignored.
    const QList<QByteArray> parts = Bytes.split('\0');
    const char* const names[] = {"sPodat.ini", "DANE0001.OBS/DANEST.DTA", "DANE0001.OBS/ROK2011/DANEFORM.FRI",
                                 "DANE0001.OBS/ROK2011/ZESTFORM.DTA", "DANE0001.OBS/ROK2011/PIT37.DTA", "DANE0001.OBS/prac.dta"};
    // All six files are written every time, the missing ones as empty, so that no content from an
    // earlier run is read. With "a\0b" the first two get "a" and "b" and the other four are
    // emptied.
    for (int i = 0; i < 6; ++i)
        put(Data + QLatin1String(names[i]), i < parts.size() ? parts[i] : QByteArray());
    const QList<TKZTaxpayer> taxpayers = ReadKZTaxpayers(Data, true);
    for (int t = 0; t < taxpayers.size() && t < 3; ++t) {
        TResultWyborPodatLubPrac choice;
        const QStringList variants = ReadKZVariants(FindKZPath(Data, {taxpayers[t].Folder}));
        // value(1) gives an empty string when there are fewer than two variants.
        SetKZPersonChoice(choice, Data, taxpayers[t], variants.value(1), QString(), -1);
        SetKZPersonChoice(choice, Data, taxpayers[t], QString(), QStringLiteral("1=x"), 0);
        QStringList lines;
        ShowKZChoice(lines, choice, QStringLiteral("1_"));
        const QList<TKZFormLine> forms = ReadKZForms(Data, taxpayers[t].Folder, 2011, KZReturnKinds2011());
        for (int f = 0; f < forms.size() && f < 3; ++f) {
            TImport2011KZ imp;
            imp.DataFolder = Data;
            imp.SetNewFormul(true);
            imp.Choice = std::make_unique<TResultWyborFormularzaKZ>(MakeKZFormChoice(Data, taxpayers[t], forms[f], f));
            // Caught per form, so that one unreadable form doesn't keep the next ones from being
            // tried.
            try {
                imp.ReadSource();
            } catch (const EQelError&) {
            }
        }
    }
}

void jorbel(const QString& Data, const QByteArray& Bytes)
{
    put(Data + QStringLiteral("JORBEL/1X.DTA"), Bytes);
    TImportJorbel imp;
    imp.DataFolder = Data;
    imp.ListExportFiles();
    imp.TaxpayerFile = Data + QStringLiteral("JORBEL/1X.DTA");
    imp.SpouseFile = imp.TaxpayerFile;
    // The input's length picks the mode, and exactly one of the two flags is set: 5 bytes give
    // CzyWspolne, 4 give CzyOsobne.
    imp.CzyWspolne = Bytes.size() % 2;
    imp.CzyOsobne = !imp.CzyWspolne;
    imp.AskYesNo = [](const QString&) { return true; };
    // Caught here so that the ledger reading below still runs when the bytes are no valid export.
    try {
        imp.ReadSource();
    } catch (const EQelError&) {
    }
    // The same text as a ledger form: every section one form.
    put(Data + QStringLiteral("DANE0001.OBS/ROK2012/PIT5_15.FRI"), Bytes);
    TImportPIT5zKZ pit5;
    pit5.DataFolder = Data;
    for (size_t i = 0; i < 4; ++i) {
        pit5.Choices[i] = std::make_unique<TResultWyborFormularzaKZ>();
        pit5.Choices[i]->TaxpayerFolder = QStringLiteral("DANE0001.OBS");
        pit5.Choices[i]->YearDir = Data + QStringLiteral("DANE0001.OBS/ROK2012/");
        // The fourth choice's kind, "../x", tries a form name that would step out of this folder.
        pit5.Choices[i]->FormKind = i == 3 ? QStringLiteral("../x") : QStringLiteral("PIT5_15");
        pit5.Choices[i]->FormId = QStringLiteral("Form_%1").arg(i + 1);
    }
    pit5.CzyWspolne = true;
    pit5.ReadSource();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One folder serves the whole process, so files outlive a run; each reader must rewrite the
    // ones it depends on.
    static QTemporaryDir dir;
    if (size == 0 || !dir.isValid())
        return 0;
    const QString base = dir.path() + QLatin1Char('/');
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    try {
        // The remainder lets every byte value reach a reader: 65 % 3 is 2, which takes the default
        // branch.
        switch (data[0] % 3) {
        case 0:
            lastYear(base, bytes);
            break;
        case 1:
            kz(base, bytes);
            break;
        default:
            jorbel(base, bytes);
            break;
        }
    } catch (const EQelError&) {
    }
    return 0;
}
