// The readers of the program update and its proxy. The first byte chooses: "T" the update's
// transfer (a reply played by a made-up network: a flags byte, bit 0 into a file, then the
// reply's script; its body is then read as an information file), "K" the answers of the
// desktop's keyring to the proxy passwords' reads and writes; anything else is an update
// information file, read whole (the first byte included). Every information file also gives
// the download's address and the name it is saved under, and its first 512 bytes are read as
// the environment's proxy text. Never a crash, only https addresses chosen, a version always
// equal to itself when it can be read at all, a download always placed inside its folder.

#include "sets/UpdateInfo.h"
#include "shell/update/DownloadTarget.h"
#include "shell/update/InetFileReader.h"
#include "shell/update/ProxySettings.h"

#include "FakeNetwork.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

namespace {

// The installer is saved in the download folder under a name of its address, or not at all.
void saveUnderName(const QString& Url)
{
    static QTemporaryDir dir;
    static const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const QString name = TDownloadTarget::FileNameOf(Url);
    if (!name.isEmpty() && QFileInfo(QDir(folder).filePath(name)).absolutePath() != folder)
        abort();
    TDownloadTarget target;
    if (!target.Open(Url, folder)) {
        if (target.Error.isEmpty())
            abort();
        return;
    }
    if (name.isEmpty())
        abort();
    target.Device()->write("x");
    if (!target.Commit())
        return;
    const QFileInfo saved(target.FinalPath);
    if (saved.absolutePath() != folder || !saved.isFile() || QDir(folder).entryList(QDir::Files | QDir::Hidden).size() != 1)
        abort();
    QFile::remove(target.FinalPath);
}

void infoFile(const QByteArray& Bytes)
{
    const TUpdateInfo info = ParseUpdateInfo(Bytes);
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
        if (!address.isEmpty())
            saveUnderName(address);
    }
    QString host;
    quint16 port = 0;
    if (!SplitProxyServer(QString::fromUtf8(Bytes.left(512)), host, port) && (!host.isEmpty() || port != 8080))
        abort();
}

// A transfer ends once, as a success only for a whole 200 answer with every byte the server
// sent kept; a failure has its reason, and a server's status is never taken for the user's stop.
void transfer(const QByteArray& Bytes)
{
    FakeNetworkApplication();
    static auto* manager = new TFakeAccessManager;
    manager->Script = TFakeReplyScript::Read(Bytes.mid(1));
    const TFakeReplyScript& script = manager->Script;
    TInetFileReader reader;
    reader.SetAccessManager(manager);
    reader.URL = QStringLiteral("https://aktualizacja.invalid/Tavo2012NG.infoact");
    QBuffer file;
    if (!Bytes.isEmpty() && (Bytes[0] & 1)) {
        file.open(QIODevice::WriteOnly);
        reader.Sink = &file;
    }
    QEventLoop loop;
    int ends = 0;
    reader.OnAfterRead = reader.OnError = [&](TInetFileReader*) {
        ++ends;
        loop.quit();
    };
    // the user stops a server that went quiet
    bool stopped = false;
    manager->OnQuiet = [&] {
        stopped = true;
        reader.Stop();
    };
    reader.Start();
    if (ends == 0)
        loop.exec();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QByteArray kept = reader.Sink ? file.data() : reader.Data();
    if (ends != 1 || reader.Busy())
        abort();
    if (reader.Received() != kept.size())
        abort();
    if (reader.Status() == TInetFileReader::StatusOK) {
        if (script.Http != 200 || script.Error != QNetworkReply::NoError || stopped || kept != script.Body)
            abort();
        infoFile(kept);
        return;
    }
    if (reader.ErrorText().isEmpty())
        abort();
    if (!stopped && (reader.Status() == TInetFileReader::StatusStopped))
        abort();
}

// A password written is read back as written, from the keyring or, once the keyring failed,
// from memory; only a keyring that answers a read with another text changes it. A keyring that
// failed once is not asked again.
void keyring(const QByteArray& Bytes)
{
    QHash<QString, QString> held;  // what the keyring holds
    qsizetype at = 0;
    const auto next = [&] { return at < Bytes.size() ? uint8_t(Bytes[at++]) : uint8_t(0); };
    const auto text = [&] {
        const int length = next() % 24;
        const QByteArray t = Bytes.mid(at, length);
        at += t.size();
        return QString::fromUtf8(t);
    };
    bool failed = false, lied = false;
    QString lie;
    const auto call = [&](const QString& Key, bool Write, QString& Value) {
        if (failed)
            abort();
        const uint8_t how = next() % 4;
        if (how == 1) {
            failed = true;
            return TKeyringAnswer::Failed;
        }
        if (!Write && how == 2) {
            lied = true;
            Value = lie = text();
            return TKeyringAnswer::Done;
        }
        if (!Write) {
            if (!held.contains(Key))
                return TKeyringAnswer::NotFound;
            Value = held.value(Key);
            return TKeyringAnswer::Done;
        }
        if (Value.isEmpty())
            return held.remove(Key) ? TKeyringAnswer::Done : TKeyringAnswer::NotFound;
        held.insert(Key, Value);
        return TKeyringAnswer::Done;
    };
    const std::unique_ptr<TSecretStore> store = MakeKeychainStore(call);
    const QString keys[] = {QStringLiteral("ProxySettings/HTTPPassword"), QStringLiteral("ProxySettings/SocksPassword")};
    QHash<QString, QString> written;
    while (at < Bytes.size()) {
        const uint8_t op = next();
        const QString& key = keys[(op >> 1) & 1];
        if (op & 1) {
            const QString value = text();
            if (!store->Write(key, value))
                abort();
            written.insert(key, value);
        } else {
            lied = false;
            const QString value = store->Read(key);
            if (value != written.value(key) && !(lied && value == lie))
                abort();
        }
        if (failed && store->Persistent())
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (size > 0 && data[0] == 'T')
        transfer(bytes.mid(1));
    else if (size > 0 && data[0] == 'K')
        keyring(bytes.mid(1));
    else
        infoFile(bytes);
    return 0;
}
