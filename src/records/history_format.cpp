#include "history_format.h"

#include "core/constants.h"
#include "core/text_lines.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString IMAGE_EXTENSION = QStringLiteral(".png");
const QString TIME_STAMP_FORMAT = QStringLiteral("yyyyMMddHHmmss");

// The number of a sequence string: three or more digits, written as sequence_string writes it,
// and short of the largest number, so that a next one exists. sequence_string pads to three
// digits only, so a longer string begins with a zero only when it has more zeros than its own.
std::optional<qint64> number_of(QStringView digits)
{
    if (digits.size() < 3 || (digits.size() > 3 && digits.front() == u'0'))
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    if (!ok || number == std::numeric_limits<qint64>::max())
        return std::nullopt;
    return number;
}

// QDateTime::fromString builds a parser for its format on every call and took about a tenth of a
// millisecond per name, most of a restore of a thousand records. The fourteen digits the program
// writes are read straight into a local date and time; any other stamp, and a local time that
// does not exist (a daylight-saving gap), still goes through fromString.
QDateTime time_stamp_of(QStringView digits)
{
    if (digits.size() == 14) {
        const auto field = [digits](qsizetype from, qsizetype length) {
            return digits.sliced(from, length).toInt();
        };
        const QDate date(field(0, 4), field(4, 2), field(6, 2));
        const QTime time(field(8, 2), field(10, 2), field(12, 2));
        if (date.isValid() && time.isValid()) {
            QDateTime local(date, time);
            if (local.isValid() && local.date() == date && local.time() == time)
                return local;
        }
    }
    return QDateTime::fromString(digits.toString(), TIME_STAMP_FORMAT);
}

QString errno_text(const QString &what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

void set_error(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// One lock for every history file in this process: appends and rewrites are rare and short.
std::mutex history_mutex;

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
    // Closes now, for the error close() may report.
    int close()
    {
        const int result = ::close(fd);
        fd = -1;
        return result;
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
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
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

std::optional<QByteArray> read_all(int fd, const QString &path, QString *error)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            set_error(error, errno_text(path));
            return std::nullopt;
        }
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

QList<HistoryLine> decode_lines(const QByteArray &bytes)
{
    QList<HistoryLine> lines;
    for (const QByteArray &line : split_byte_lines(bytes))
        lines.append(HistoryLine::from_bytes(line));
    return lines;
}

HistoryLine line_of(const Record &record)
{
    const QString text = format_history_line(record);
    return {text.toUtf8(), text};
}

} // namespace

QString history_file_path(const QString &folder)
{
    return folder + QStringLiteral("/history.txt");
}

QStringList history_fields(const Record &record)
{
    return QStringList{sequence_string(record.number), record.operation, record.caption} +
           record.extra_fields;
}

QString format_history_line(const Record &record)
{
    return history_fields(record).join(u'\t');
}

std::optional<Record> parse_history_line(const QString &line)
{
    const qsizetype tab = line.indexOf(u'\t');
    if (tab < 0)
        return std::nullopt;
    const std::optional<qint64> number = number_of(QStringView(line).left(tab));
    if (!number)
        return std::nullopt;
    const QStringList fields = line.mid(tab + 1).split(u'\t');
    Record record;
    record.number = *number;
    record.operation = fields.value(0);
    record.caption = fields.value(1);
    record.extra_fields = fields.mid(2);
    return record;
}

std::optional<qint64> history_line_number(const QByteArray &line)
{
    const qsizetype tab = line.indexOf('\t');
    if (tab < 0)
        return std::nullopt;
    return number_of(QString::fromLatin1(line.left(tab)));
}

QString record_image_name(qint64 number, const QDateTime &saved_at)
{
    return sequence_string(number) + u'_' + saved_at.toString(TIME_STAMP_FORMAT) + IMAGE_EXTENSION;
}

std::optional<RecordImageFile> parse_record_image_name(const QString &folder, const QString &name)
{
    if (!name.endsWith(IMAGE_EXTENSION))
        return std::nullopt;
    const qsizetype underscore = name.indexOf(u'_');
    if (underscore < 0)
        return std::nullopt;
    const QStringView stamp = QStringView(name).sliced(
        underscore + 1, name.size() - underscore - 1 - IMAGE_EXTENSION.size());
    if (stamp.isEmpty() ||
        !std::all_of(stamp.begin(), stamp.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const std::optional<qint64> number = number_of(QStringView(name).left(underscore));
    if (!number)
        return std::nullopt;
    return RecordImageFile{*number, time_stamp_of(stamp), QDir::cleanPath(folder + u'/' + name)};
}

QList<RecordImageFile> scan_record_images(const QString &folder)
{
    QList<RecordImageFile> images;
    // QDirIterator keeps the order of the directory listing; QDir would sort.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        if (std::optional<RecordImageFile> image =
                parse_record_image_name(folder, it.nextFileInfo().fileName()))
            images.append(std::move(*image));
    }
    return images;
}

bool write_record_image(const QString &path, const QByteArray &png, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    // Never over a file that is already there: it is not ours.
    Fd fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        set_error(error, errno_text(path));
        return false;
    }
    if (write_all(fd.get(), png) && fd.close() == 0)
        return true;
    set_error(error, errno_text(path));
    // A cut or empty image would come back as a record after a restart.
    ::unlink(name.constData());
    return false;
}

HistoryLine HistoryLine::from_bytes(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {bytes, std::nullopt};
    return {bytes, std::move(text)};
}

HistoryFile::HistoryFile(const QString &path) : file_path(path) {}

bool HistoryFile::exists() const
{
    return QFileInfo::exists(file_path);
}

bool HistoryFile::append(const Record &record, QString *error) const
{
    QByteArray bytes = format_history_line(record).toUtf8() + LINE_END;
    const std::lock_guard lock(history_mutex);
    Fd fd;
    if (!open_locked(QFile::encodeName(file_path), O_RDWR | O_APPEND | O_CREAT, fd, error))
        return false;
    // Appends happen under the lock, so the end found here is where this line begins.
    struct stat before
    {
    };
    if (::fstat(fd.get(), &before) != 0) {
        set_error(error, errno_text(file_path));
        return false;
    }
    if (before.st_size > 0) {
        char last = 0;
        if (::pread(fd.get(), &last, 1, before.st_size - 1) != 1) {
            set_error(error, errno_text(file_path));
            return false;
        }
        if (last != '\n' && last != '\r')
            bytes.prepend(LINE_END);
    }
    if (!write_all(fd.get(), bytes)) {
        QString text = errno_text(file_path);
        // Half a line would glue the next record onto it, and one cut inside a character
        // would make the line unreadable.
        if (::ftruncate(fd.get(), before.st_size) != 0)
            text += QStringLiteral(" (") + errno_text(QStringLiteral("ftruncate")) + u')';
        set_error(error, text);
        return false;
    }
    return true;
}

std::optional<QList<HistoryLine>> HistoryFile::read_lines(QString *error) const
{
    const std::lock_guard lock(history_mutex);
    Fd fd(::open(QFile::encodeName(file_path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        set_error(error, errno_text(file_path));
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = read_all(fd.get(), file_path, error);
    if (!bytes)
        return std::nullopt;
    return decode_lines(*bytes);
}

bool HistoryFile::remove(const QSet<qint64> &numbers, QString *error) const
{
    return update(
        [&](const QList<HistoryLine> &lines) {
            QList<HistoryLine> kept;
            for (const HistoryLine &line : lines) {
                const std::optional<qint64> number = history_line_number(line.bytes);
                if (!number || !numbers.contains(*number))
                    kept.append(line);
            }
            return kept;
        },
        error);
}

bool HistoryFile::rewrite(const QList<Record> &records, const QSet<qint64> &keep,
                          QString *error) const
{
    return update(
        [&](const QList<HistoryLine> &old_lines) {
            QList<std::pair<qint64, HistoryLine>> out;
            for (const Record &record : records)
                out.append({record.number, line_of(record)});
            for (const HistoryLine &line : old_lines) {
                if (const std::optional<qint64> number = history_line_number(line.bytes);
                    number && keep.contains(*number))
                    out.append({*number, line});
            }
            std::stable_sort(out.begin(), out.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            QList<HistoryLine> lines;
            for (const auto &[number, line] : out)
                lines.append(line);
            return lines;
        },
        error);
}

template <typename Edit> bool HistoryFile::update(const Edit &edit, QString *error) const
{
    const QByteArray path = QFile::encodeName(file_path);
    const std::lock_guard lock(history_mutex);
    Fd fd;
    if (!open_locked(path, O_RDWR | O_CREAT, fd, error))
        return false;
    const std::optional<QByteArray> bytes = read_all(fd.get(), file_path, error);
    if (!bytes)
        return false;

    QByteArray out;
    for (const HistoryLine &line : edit(decode_lines(*bytes)))
        out += line.bytes + LINE_END;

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
