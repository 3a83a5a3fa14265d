#pragma once

// The program's file layer for tests (TestFileLayer) with another user swapping his folder for
// his link (TSwappedFolder) at the moments a test names.
#include "SwappedFolder.h"
#include "TestFileLayer.h"

#include <QString>

#include <fcntl.h>
#include <functional>
#include <vector>

// A test's file layer that has the other user swap at the moments given, in order: the first
// open of a name that Opens picks (by default any name in his folder; a folder made there counts
// as one), the first write, the first close after the one before, the first close of a file that
// Opens picked (once it is read, say).
struct TSwappingLayer : TestFileLayer {
    enum TMoment { AtOpen, AtWrite, AtClose, AtPickedClose };

    TSwappingLayer(TSwappedFolder& Swapped, std::vector<TMoment> Moments) : swapped(Swapped), moments(std::move(Moments))
    {
        opens = [this](const QString& Path, int) { return Path.startsWith(swapped.Folder + QLatin1Char('/')); };
        openError = [this](const QString& Path, int Flags) {
            if (opens(Path, Flags))
                at(AtOpen);
            return 0;
        };
        folderError = [this](const QString& Path) {
            if (opens(Path, O_CREAT))
                at(AtOpen);
            return 0;
        };
        for (const auto& [path, owner] : swapped.ReportedOwners())
            owners[path] = owner;
    }
    qint64 Write(int Fd, const char* Data, qint64 Size) override
    {
        at(AtWrite);
        return TestFileLayer::Write(Fd, Data, Size);
    }
    int Open(const TFileAt& File, int Flags, int Mode) override
    {
        const int fd = TestFileLayer::Open(File, Flags, Mode);
        if (fd >= 0 && opens(File.Path, Flags))
            picked.push_back(fd);
        return fd;
    }
    int Close(int Fd) override
    {
        at(AtClose);
        if (std::erase(picked, Fd) > 0)
            at(AtPickedClose);
        return TestFileLayer::Close(Fd);
    }
    void at(TMoment Moment)
    {
        if (!moments.empty() && moments.front() == Moment) {
            moments.erase(moments.begin());
            failedSwaps += swapped.Swap() ? 0 : 1;
        }
    }

    TSwappedFolder& swapped;
    std::vector<TMoment> moments; // the swaps still to make
    std::function<bool(const QString& Path, int Flags)> opens;
    std::vector<int> picked; // the files open that Opens picked
    int failedSwaps = 0;
};
