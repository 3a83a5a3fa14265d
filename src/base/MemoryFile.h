#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// A file that lives in memory only, with a path by which a writer that wants a file name (the
// metafile library, Qt's PDF writer) opens it. Nothing of it is ever on a disk: a full temporary
// folder cannot cut it, and a process killed while writing leaves nothing behind. It is gone
// with the object. Header only: the metafile module, which binds only to what the program file
// already holds, uses it too.
class TMemoryFile {
public:
    TMemoryFile()
    {
        m_fd = ::memfd_create("tavo", MFD_CLOEXEC);
        if (m_fd < 0)
            m_error = errno ? errno : EIO;
    }
    ~TMemoryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;

    // 0, or the errno of its making.
    int Error() const { return m_error; }
    // The name a writer opens; empty when it could not be made.
    QString Path() const { return m_fd < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(m_fd); }
    // Everything written to it, from its start; 0, EFBIG past Limit bytes, or an errno.
    int ReadAll(QByteArray& Data, qint64 Limit) const
    {
        Data.clear();
        if (m_fd < 0)
            return m_error;
        struct stat status {};
        if (::fstat(m_fd, &status) != 0)
            return errno;
        if (status.st_size > Limit)
            return EFBIG;
        Data.resize(qsizetype(status.st_size));
        qint64 done = 0;
        while (done < status.st_size) {
            const ssize_t n = ::pread(m_fd, Data.data() + done, size_t(status.st_size - done), off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int error = n < 0 ? errno : EIO;
                Data.clear();
                return error;
            }
            done += n;
        }
        return 0;
    }

private:
    int m_fd = -1;
    int m_error = 0;
};
