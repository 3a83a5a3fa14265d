// The reader of the OPP list: the compressed resource, the comma text of its lines, the
// search words and the list page.

#include "base/QelError.h"
#include "tables/SpisOPP.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Stored blocks with the smallest window: the text reaches the reader unchanged, and the
// compressor's own tables stay small enough not to slow every run down.
QByteArray deflated(const QByteArray& raw)
{
    z_stream zs{};
    if (deflateInit2(&zs, 0, Z_DEFLATED, 9, 1, Z_DEFAULT_STRATEGY) != Z_OK)
        abort();
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(raw.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    zs.avail_in = static_cast<uInt>(raw.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
        abort();
    out.resize(static_cast<qsizetype>(zs.total_out));
    deflateEnd(&zs);
    return out;
}

} // namespace

// The first byte chooses: bit 0 set, the rest is the resource as stored (zlib); else the
// rest is the list text, compressed here so that the line reader sees it. Bit 1 chooses the
// view-only page. The last line of the input is also used as the search text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    std::unique_ptr<TSpisOPP> list;
    try {
        list = TSpisOPP::FromListData((data[0] & 1) ? rest : deflated(rest));
    } catch (const EQelError& e) {
        if (e.message().isEmpty())
            abort();
        return 0;
    }
    const int count = static_cast<int>(list->GetLines().size());
    for (int i = -1; i <= count && i < 50; ++i) {
        list->GetKRS(i);
        list->GetNazwa(i);
        list->GetCelSzczegolowy(i);
        list->GetWaga(i);
        list->GetHTAFileName(i);
        if (i >= 0 && i < count && list->IndexOfKRS(list->GetKRS(i)) > i)
            abort();
    }
    list->IndexOfId(1);
    // Nothing from the list may open an element of its own.
    if (list->GetListPage(1, (data[0] & 2) != 0).contains(QStringLiteral("<script"), Qt::CaseInsensitive))
        abort();
    list->SetFilter(QString::fromLatin1(rest.mid(rest.lastIndexOf('\n') + 1)));
    if (list->GetLines().size() > count)
        abort();
    if (count > 0) {
        list->SetShowKRS(list->GetKRS(0));
        list->GetListPage(2, false);
    }
    return 0;
}
