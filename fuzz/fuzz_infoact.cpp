// The update information file, the version comparison, the download address choice and the
// environment's proxy text on any bytes: never a crash, only https addresses chosen, a
// version always equal to itself when it can be read at all.

#include "sets/UpdateInfo.h"

#include <QUrl>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TUpdateInfo info = ParseUpdateInfo(bytes);
    for (const TUpdateVersion* v : {&info.Production, &info.Test}) {
        const QString version = QStringLiteral("V_") + v->Build;
        const int self = CompareUpdateVersions(version, version);
        if (self != 0 && self != -2)
            abort();
        const int ab = CompareUpdateVersions(version, QStringLiteral("V_1.0.0.0"));
        const int ba = CompareUpdateVersions(QStringLiteral("V_1.0.0.0"), version);
        if (ab != -2 && ab != -ba)
            abort();
        const QString address = ChooseDownloadAddress(info.URLs, v->FileName);
        if (!address.isEmpty() && QUrl(address).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            abort();
    }
    QString host;
    quint16 port = 0;
    if (!SplitProxyServer(QString::fromUtf8(bytes.left(512)), host, port) && (!host.isEmpty() || port != 8080))
        abort();
    return 0;
}
