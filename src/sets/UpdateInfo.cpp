/*
 * Turns the bytes of an update file into a record, and holds the rules for acting on it: which of
 * two builds is newer, which address to fetch from, and how a proxy text splits into host and
 * port. ParseUpdateInfo reads the same lines twice, once as raw news and once as an INI file. Its
 * Build texts suit CompareUpdateVersions, and its URLs and FileName suit ChooseDownloadAddress.
 * Apart from the random draw, the functions share no state.
 */
#include "sets/UpdateInfo.h"

#include "base/Cp1250.h"
#include "base/QelIni.h"
#include "base/Seams.h"

#include <QLocale>
#include <QUrl>

namespace {

// The first format that fits wins, so the order matters: the system's own forms are tried before
// the fixed ones.
QDateTime readDate(const QString& Text)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return {};
    const QLocale locale = QLocale::system();
    for (const QString& format : {locale.dateTimeFormat(QLocale::ShortFormat), locale.dateTimeFormat(QLocale::LongFormat),
                                  QStringLiteral("yyyy-MM-dd hh:mm:ss"), QStringLiteral("yyyy-MM-dd hh:mm"),
                                  QStringLiteral("dd.MM.yyyy hh:mm:ss"), QStringLiteral("dd.MM.yyyy hh:mm"),
                                  QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime d = locale.toDateTime(t, format);
        if (d.isValid())
            return d;
    }
    return {};
}

TUpdateVersion readVersion(const TIniFile& Ini, const QString& Section)
{
    TUpdateVersion v;
    v.Opis = Ini.ReadString(Section, QStringLiteral("Opis"), QString());
    v.FileName = Ini.ReadString(Section, QStringLiteral("FileName"), QString());
    bool ok = false;
    v.Size = Ini.ReadString(Section, QStringLiteral("Size"), QString()).trimmed().toLongLong(&ok);
    if (!ok || v.Size < 0)
        v.Size = 0;
    v.BuildDate = readDate(Ini.ReadString(Section, QStringLiteral("BuildDate"), QString()));
    // The default lacks the "V_" prefix, so CompareUpdateVersions answers -2 for a section without
    // Build instead of ranking it as the oldest.
    v.Build = Ini.ReadString(Section, QStringLiteral("Build"), QStringLiteral("0.0.0.0"));
    return v;
}

// The four 16-bit parts as one number; false when malformed.
bool parseVersion(const QString& Text, qint64& Value)
{
    if (!Text.startsWith(QLatin1String("V_")))
        return false;
    const QStringList parts = Text.mid(2).split(QLatin1Char('.'));
    quint64 value = 0;
    for (int i = 0; i < 4; ++i) {
        quint64 part = 0;
        if (i < parts.size()) {
            bool ok = false;
            const qlonglong n = parts[i].toLongLong(&ok);
            if (!ok || parts[i].trimmed().isEmpty())
                return false;
            part = quint64(n) & 0xFFFF;
        }
        value = (value << 16) | part;
    }
    Value = qint64(value);
    return true;
}

} // namespace

TUpdateInfo ParseUpdateInfo(const QByteArray& Bytes)
{
    // The UTF-8 mark is cut off, or it would stick to the first line and keep a header there from
    // being recognised.
    const QString text = Bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(Bytes.mid(3)) : Cp1250ToWide(Bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // the line break that ends the file starts no line
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();

    TUpdateInfo info;
    // the news sections are raw lines: only the two news headers end them
    enum { None, News, Test } part = None;
    // Another header, such as "[param]" after "[NEWS]", is kept as news text here, but the INI
    // reader below still receives it with all the other lines.
    for (const QString& line : std::as_const(lines)) {
        const QString upper = line.trimmed().toUpper();
        if (upper == QLatin1String("[NEWS]"))
            part = News;
        else if (upper == QLatin1String("[NEWS_TEST]"))
            part = Test;
        else if (part == News)
            info.News << line;
        else if (part == Test)
            info.NewsTest << line;
    }
    const std::unique_ptr<TIniFile> ini = TIniFile::CreateFromLines(lines, 0);
    info.Production = readVersion(*ini, QStringLiteral("param"));
    info.Test = readVersion(*ini, QStringLiteral("param_test"));
    info.NewsURL = ini->ReadString(QStringLiteral("param"), QStringLiteral("NewsURL"), QString());
    ini->ReadSectionValues(QStringLiteral("URLs"), info.URLs);
    return info;
}

int CompareUpdateVersions(const QString& A, const QString& B)
{
    qint64 a = 0, b = 0;
    if (!parseVersion(A, a) || !parseVersion(B, b))
        return -2;
    return a < b ? -1 : (a > b ? 1 : 0);
}

QString ChooseDownloadAddress(const QStringList& URLs, const QString& FileName)
{
    if (FileName.trimmed().isEmpty())
        return QString();
    std::vector<std::pair<QString, qint64>> entries;
    for (const QString& line : URLs) {
        if (!line.toUpper().contains(FileName.toUpper()))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString address = (eq < 0 ? line : line.left(eq)).trimmed();
        // the program fetches its installer over verified HTTPS only
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
            continue;
        bool ok = false;
        qint64 weight = eq < 0 ? 0 : line.mid(eq + 1).trimmed().toLongLong(&ok);
        if (!ok)
            weight = 0;
        // The cap keeps one huge weight from pushing the total past the 32-bit limit checked
        // below.
        entries.emplace_back(address, std::min<qint64>(weight, 1000000));
    }
    // A lone address without a weight still has to be drawable. Among several, a weight of 0 means
    // never drawn, and if all are 0 the result is empty.
    if (entries.size() == 1 && entries[0].second == 0)
        entries[0].second = 1;
    quint64 total = 0;
    for (const auto& e : entries)
        if (e.second > 0)
            total += quint64(e.second);
    if (total == 0 || total > 0xFFFFFFFFull)
        return QString();
    // Each address owns as many slots as its weight. With weights 3 and 1 the total is 4: slots 0
    // to 2 take the first address, and slot 3 becomes 0 after the subtraction and takes the
    // second.
    quint64 slot = RandomSource().Bounded(quint32(total));
    for (const auto& [address, weight] : entries) {
        if (weight <= 0)
            continue;
        if (slot < quint64(weight))
            return address;
        slot -= quint64(weight);
    }
    return QString();
}

bool SplitProxyServer(const QString& Value, QString& Host, quint16& Port)
{
    QString server = Value.trimmed();
    if (const qsizetype scheme = server.indexOf(QLatin1String("://")); scheme >= 0)
        server = server.mid(scheme + 3);
    // A slash left after the port would make the number unreadable.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    const qsizetype colon = server.indexOf(QLatin1Char(':'));
    bool ok = false;
    const int port = colon >= 0 ? server.mid(colon + 1).toInt(&ok) : 0;
    if (colon < 0 || !ok || port < 0 || port > 65535) {
        Host.clear();
        Port = 8080;
        return false;
    }
    Host = server.left(colon);
    Port = quint16(port);
    return true;
}
