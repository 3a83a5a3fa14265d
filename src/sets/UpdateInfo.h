#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The update information file (".infoact") the program reads from its maker's server, the
// version comparison and the choice of the download address. Windowless, so that the fuzz
// target reaches it.

struct TUpdateVersion {
    QString Opis;
    QString FileName;
    qint64 Size = 0;
    QDateTime BuildDate;  // invalid when empty or unreadable
    QString Build = QStringLiteral("0.0.0.0");
};

struct TUpdateInfo {
    TUpdateVersion Production;  // section "param"
    TUpdateVersion Test;        // section "param_test"
    QString NewsURL;
    QStringList News;      // the lines after "[NEWS]"
    QStringList NewsTest;  // the lines after "[NEWS_TEST]"
    QStringList URLs;      // "address=weight" lines
};

// Any bytes give a record; what cannot be read keeps its default.
TUpdateInfo ParseUpdateInfo(const QByteArray& Bytes);

// "V_a.b.c.d" compared: -2 when either is malformed, -1 when A is older, 0 equal, 1 newer.
int CompareUpdateVersions(const QString& A, const QString& B);

// The download address for FileName: among the "URLs" lines naming it (case ignored), an
// https address drawn by weight through the random seam; other schemes are never taken.
// Empty when none is usable.
QString ChooseDownloadAddress(const QStringList& URLs, const QString& FileName);

// A proxy server text of the environment (https_proxy): scheme and final "/" cut, then
// host ":" port. False (host empty, port 8080) without a port number after the first ":".
bool SplitProxyServer(const QString& Value, QString& Host, quint16& Port);
