// Writing and reading back a 1 MB text entry compressed, against zlib's own compress2 at
// level 9 and uncompress on the same bytes: the container's checks, scrambling support and
// copies should cost little next to the compression itself.

#include "base/ZQF.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <zlib.h>

namespace {

// A megabyte that looks like the data texts of declaration files.
const QByteArray& dataText()
{
    // Built once, on the first call, so both benchmarks work on identical bytes.
    static const QByteArray text = [] {
        QByteArray t;
        // The fixed seed gives the same text in every run; the unsigned multiplication below wraps
        // modulo 2^32 by definition.
        quint32 seed = 12345;
        int field = 1;
        while (t.size() < (1 << 20)) {
            seed = seed * 1103515245u + 12345u;
            // Field numbers run from P2 to P900, then P1, and repeat. The two decimals are padded,
            // so 7 becomes 07.
            t += 'P' + QByteArray::number(field++ % 900 + 1) + '=' + QByteArray::number(seed % 1000000) + ','
                 + QByteArray::number(seed % 100).rightJustified(2, '0') + " Kowalski Jan ul. Polna "
                 + QByteArray::number(seed % 97) + "\r\n";
        }
        // Cuts the last record where needed, to give exactly 1048576 bytes.
        t.truncate(1 << 20);
        return t;
    }();
    return text;
}

void BM_ZqfWriteReadCompressed(benchmark::State& state)
{
    QByteArray text = dataText();
    for (auto _ : state) {
        // A new container each round holds just the one entry, so rounds do not build on each
        // other.
        auto zqf = TZQFFile::CreateFromStream(nullptr, true);
        QBuffer source(&text);
        source.open(QIODevice::ReadOnly);
        QString name;
        zqf->AddStream(&source, true, QString(), false, QStringLiteral("dane"), name);
        zqf->Reset();
        QByteArray back;
        QBuffer dest(&back);
        dest.open(QIODevice::WriteOnly);
        zqf->ReadNext(&dest, name);
        if (back.size() != text.size())
            state.SkipWithError("wrong size read back");
        benchmark::DoNotOptimize(back.data());
    }
    // Counts the uncompressed size once per round, though a round both writes and reads; the zlib
    // benchmark counts alike, so the rates compare directly.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ZqfWriteReadCompressed)->Unit(benchmark::kMillisecond);

void BM_ZlibCompress2Uncompress(benchmark::State& state)
{
    const QByteArray& text = dataText();
    for (auto _ : state) {
        // packedSize goes in as the worst-case capacity and comes back from compress2 as the real
        // length, which uncompress needs in place of packed.size().
        uLongf packedSize = compressBound(static_cast<uLong>(text.size()));
        QByteArray packed(static_cast<qsizetype>(packedSize), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(text.constData()), static_cast<uLong>(text.size()), 9);
        uLongf backSize = static_cast<uLongf>(text.size());
        // Left uninitialized, so that no time goes into zeroing a buffer that is about to be
        // overwritten.
        QByteArray back(text.size(), Qt::Uninitialized);
        if (uncompress(reinterpret_cast<Bytef*>(back.data()), &backSize,
                       reinterpret_cast<const Bytef*>(packed.constData()), packedSize)
            != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ZlibCompress2Uncompress)->Unit(benchmark::kMillisecond);

} // namespace
