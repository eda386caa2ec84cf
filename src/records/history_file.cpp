#include "history_file.h"

#include "core/constants.h"
#include "core/text_lines.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One lock for every history file in this process: appends and rewrites are rare and short.
std::mutex history_mutex;

QString errno_text(const QString &what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

void set_error(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

class Fd
{
public:
    explicit Fd(int fd = -1) : fd(fd) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd; }
    void reset(int other)
    {
        if (fd >= 0)
            ::close(fd);
        fd = other;
    }

private:
    int fd;
};

bool write_all(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Opens the file and takes the cross-process lock on the inode that the path names at that
// moment: a rewrite in another process may have renamed a new file over the one we opened.
bool open_locked(const QByteArray &path, int flags, Fd &fd, QString *error)
{
    for (;;) {
        fd.reset(::open(path.constData(), flags | O_CLOEXEC, 0644));
        if (fd.get() < 0) {
            set_error(error, errno_text(QString::fromLocal8Bit(path)));
            return false;
        }
        if (::flock(fd.get(), LOCK_EX) != 0) {
            set_error(error, errno_text(QString::fromLocal8Bit(path)));
            return false;
        }
        struct stat opened
        {
        };
        struct stat named
        {
        };
        if (::fstat(fd.get(), &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
            opened.st_ino == named.st_ino && opened.st_dev == named.st_dev)
            return true;
    }
}

std::optional<QString> decode_utf8(const QByteArray &bytes, QString *error)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        set_error(error, QStringLiteral("UTF-8 として読み取れない文字があります"));
        return std::nullopt;
    }
    return text;
}

std::optional<QByteArray> read_all(int fd, QString *error)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            set_error(error, errno_text(QStringLiteral("read")));
            return std::nullopt;
        }
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

} // namespace

HistoryFile::HistoryFile(const QString &path) : file_path(path) {}

bool HistoryFile::append(const QString &line, QString *error) const
{
    const QByteArray bytes = line.toUtf8() + LINE_END;
    const std::lock_guard lock(history_mutex);
    Fd fd;
    if (!open_locked(QFile::encodeName(file_path), O_WRONLY | O_APPEND | O_CREAT, fd, error))
        return false;
    if (!write_all(fd.get(), bytes)) {
        set_error(error, errno_text(file_path));
        return false;
    }
    return true;
}

std::optional<QStringList> HistoryFile::read_lines(QString *error) const
{
    const std::lock_guard lock(history_mutex);
    Fd fd(::open(QFile::encodeName(file_path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        set_error(error, errno_text(file_path));
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = read_all(fd.get(), error);
    if (!bytes)
        return std::nullopt;
    const std::optional<QString> text = decode_utf8(*bytes, error);
    if (!text)
        return std::nullopt;
    return split_text_lines(*text);
}

bool HistoryFile::update(const std::function<QStringList(const QStringList &)> &edit,
                         QString *error) const
{
    const QByteArray path = QFile::encodeName(file_path);
    const std::lock_guard lock(history_mutex);
    Fd fd;
    if (!open_locked(path, O_RDWR | O_CREAT, fd, error))
        return false;
    const std::optional<QByteArray> bytes = read_all(fd.get(), error);
    if (!bytes)
        return false;
    const std::optional<QString> text = decode_utf8(*bytes, error);
    if (!text)
        return false;

    QByteArray out;
    for (const QString &line : edit(split_text_lines(*text)))
        out += line.toUtf8() + LINE_END;

    // The temporary file sits beside the original so that the rename stays on one filesystem.
    QByteArray temp_path = path + ".tmp-XXXXXX";
    Fd temp(::mkstemp(temp_path.data()));
    if (temp.get() < 0) {
        set_error(error, errno_text(QString::fromLocal8Bit(temp_path)));
        return false;
    }
    struct stat original
    {
    };
    if (::fstat(fd.get(), &original) == 0)
        ::fchmod(temp.get(), original.st_mode & 07777);
    if (!write_all(temp.get(), out) || ::fsync(temp.get()) != 0 ||
        ::rename(temp_path.constData(), path.constData()) != 0) {
        set_error(error, errno_text(file_path));
        ::unlink(temp_path.constData());
        return false;
    }
    return true;
}
