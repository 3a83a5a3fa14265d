#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A print server of the test's own: cupsd with its configuration, spool, logs and socket in a
// temporary folder below /tmp (the server's backend user must reach it), one raw queue
// ("tavo-file") whose jobs land as files job-<id>.prn in JobFolder(). Start() sets
// CUPS_SERVER of this process to its socket, so Qt's and CUPS' printer calls made afterwards
// go to it (make none before: CUPS keeps the server it found first). Stopped by its process
// at the end, CUPS_SERVER put back.
class TPrivateCupsd {
public:
    TPrivateCupsd() = default;
    ~TPrivateCupsd();
    TPrivateCupsd(const TPrivateCupsd&) = delete;
    TPrivateCupsd& operator=(const TPrivateCupsd&) = delete;

    // False with the reason when the server or its queue cannot be had (cupsd missing, ...).
    bool Start(QString* Error);
    void Stop();
    QString Queue() const { return QStringLiteral("tavo-file"); }
    QString Server() const;
    QString JobFolder() const;
    // The job files there so far, oldest first.
    QStringList JobFiles() const;
    // Waits until Count job files are there (up to Seconds); the files.
    QStringList WaitForJobs(int Count, int Seconds = 15) const;
    // The queue refuses every job from now on, for Reason (as `cupsreject -r`).
    bool RefuseJobs(const QString& Reason, QString* Error);
    // The server stops answering, its socket still taking connections (a print server that
    // hangs), until Answer(); Stop() wakes it to end it.
    void Hang();
    void Answer();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_cupsd;
    QByteArray m_oldServer;
    bool m_hadServer = false;
};
