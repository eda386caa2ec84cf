#include "folder_lock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FolderLock::FolderLock(const QString &folder)
{
    // Close-on-exec: a program started from here (the paint program, a file opener) must not
    // keep the folder locked after this process is gone.
    fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error_text = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lock_state = State::Held;
        return;
    }
    const int failure = errno;
    lock_state = failure == EWOULDBLOCK ? State::Busy : State::Unavailable;
    error_text = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(failure));
    ::close(fd);
    fd = -1;
}

FolderLock::~FolderLock()
{
    if (fd >= 0)
        ::close(fd);
}
