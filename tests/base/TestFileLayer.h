#pragma once

#include "base/SafeFile.h"

#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// A file layer for tests: real files, but any open, write or read can be made to fail
// the way a full disk, a refused permission or another program's lock would (or the file be
// changed at the moment of an open, by openError), a file can be
// reported as another user's, and time passes only when the code pauses (so a 30-second
// wait takes no time).
class TestFileLayer : public TFileLayer {
public:
    // errno to fail an open with (0: open really); flags as given to open(2).
    std::function<int(const QString& Path, int Flags)> openError;
    // Bytes that may still be written before every write fails with ENOSPC (-1: no limit).
    qint64 writeBudget = -1;
    // errno to fail a whole-file read with (0: read really).
    std::function<int(const QString& Path)> readError;
    // errno to fail the making of a folder with (0: make it really).
    std::function<int(const QString& Path)> folderError;
    // The owners the file system reports for these paths (as Status is asked about them, and of
    // a file read whole).
    std::map<QString, uid_t> owners;
    // every path Status was asked about, in order
    std::vector<QString> statusAsked;
    int readCalls = 0;
    int sleeps = 0;
    qint64 clock = 0;

    int Open(const TFileAt& File, int Flags, int Mode) override
    {
        if (openError)
            if (const int e = openError(File.Path, Flags))
                return -e;
        return TFileLayer::Open(File, Flags, Mode);
    }
    qint64 Write(int Fd, const char* Data, qint64 Size) override
    {
        if (writeBudget == 0)
            return -ENOSPC;
        if (writeBudget > 0 && Size > writeBudget)
            Size = writeBudget;
        const qint64 n = TFileLayer::Write(Fd, Data, Size);
        if (writeBudget > 0 && n > 0)
            writeBudget -= n;
        return n;
    }
    int MakeFolder(const TFileAt& File, int Mode) override
    {
        if (folderError)
            if (const int e = folderError(File.Path))
                return e;
        return TFileLayer::MakeFolder(File, Mode);
    }
    int ReadAll(const TFileAt& File, QByteArray& Data, qint64 Limit, bool FollowLink = true,
                struct stat* Opened = nullptr) override
    {
        ++readCalls;
        if (readError)
            if (const int e = readError(File.Path))
                return e;
        const int e = TFileLayer::ReadAll(File, Data, Limit, FollowLink, Opened);
        if (const auto it = owners.find(File.Path); e == 0 && Opened && it != owners.end())
            Opened->st_uid = it->second;
        return e;
    }
    int Status(const TFileAt& File, bool FollowLinks, struct stat& Result) override
    {
        statusAsked.push_back(File.Path);
        const int e = TFileLayer::Status(File, FollowLinks, Result);
        if (const auto it = owners.find(File.Path); e == 0 && it != owners.end())
            Result.st_uid = it->second;
        return e;
    }
    void Sleep(int Ms) override
    {
        ++sleeps;
        clock += Ms;
    }
    qint64 MonotonicMs() override { return clock; }
};

// Installs a TestFileLayer for the lifetime of the guard.
class FileLayerGuard {
public:
    FileLayerGuard() : m_previous(InstallFileLayer(std::make_unique<TestFileLayer>()))
    {
        m_layer = static_cast<TestFileLayer*>(&FileLayer());
    }
    ~FileLayerGuard() { InstallFileLayer(std::move(m_previous)); }
    FileLayerGuard(const FileLayerGuard&) = delete;
    FileLayerGuard& operator=(const FileLayerGuard&) = delete;
    TestFileLayer* operator->() const { return m_layer; }

private:
    std::unique_ptr<TFileLayer> m_previous;
    TestFileLayer* m_layer;
};
