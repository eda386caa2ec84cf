#pragma once

#include <QString>

// An exclusive lock on a folder for as long as the object lives, so that a second copy of the
// program started in the same folder can tell. It is flock() on the folder itself: no file is
// made, and the kernel lets go when the process ends, however it ends, so a killed copy leaves
// no stale lock behind.
class FolderLock
{
public:
    enum class State
    {
        Held,
        // Another process holds it.
        Busy,
        // The folder could not be opened or locked at all (error() says why).
        Unavailable,
    };

    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    State state() const { return lock_state; }
    const QString &error() const { return error_text; }

private:
    int fd = -1;
    State lock_state = State::Unavailable;
    QString error_text;
};
