#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

// A small tmpfs of its own for a test of a full or read-only filesystem; unmounted when the
// object goes, whatever the test did. Mounting needs root: failure() says why it is not there.
class TmpfsMount
{
public:
    explicit TmpfsMount(const QByteArray &size = "256k")
    {
        if (::geteuid() != 0) {
            why_not = QStringLiteral("mounting a tmpfs needs root");
            return;
        }
        if (!holder.isValid()) {
            why_not = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray options = "size=" + size + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(holder.path()).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            why_not = QStringLiteral("mount: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        is_mounted = true;
    }
    ~TmpfsMount()
    {
        // Lazily, so that a file a crashed test left open cannot keep the mount.
        if (is_mounted)
            ::umount2(QFile::encodeName(holder.path()).constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool mounted() const { return is_mounted; }
    const QString &failure() const { return why_not; }
    QString path() const { return holder.path(); }
    QString file(const QString &name) const { return QDir(holder.path()).filePath(name); }

    // Root ignores permission bits; only a read-only mount refuses it.
    bool make_read_only()
    {
        return ::mount(nullptr, QFile::encodeName(holder.path()).constData(), nullptr,
                       MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // Fills every free block with the file name; true once the filesystem refused more.
    bool fill(const QString &name)
    {
        QFile filler(file(name));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        // The last page may take a part of a block.
        while (filler.write("x", 1) == 1) {
        }
        return true;
    }

private:
    QTemporaryDir holder;
    QString why_not;
    bool is_mounted = false;
};
