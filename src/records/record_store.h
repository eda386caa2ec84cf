#pragma once

#include "core/constants.h"
#include "records/history_format.h"
#include "records/record.h"
#include "records/record_image.h"
#include "records/thumbnail_loader.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <optional>
#include <vector>

Q_DECLARE_METATYPE(DecodedImage)

inline const QString RESTORE_DONE_MESSAGE = QStringLiteral("過去の記録履歴を完全に復元しました。");
inline const QString NO_HISTORY_MESSAGE =
    QStringLiteral("過去の履歴はありません。新規開始可能です。");

// A finished capture as its worker hands it over: the record, the picture the window shows, and
// the encoded PNG that goes to the record's image file.
struct FinishedCapture
{
    Record record;
    QImage image;
    QByteArray png;
};

// Why a capture did not reach the disk whole.
struct CommitFailure
{
    enum class Stage
    {
        Folder, // the history folder could not be made
        Image,  // no image file
        Line,   // the image file is whole, its line is not in the history file
    };
    Stage stage;
    QString error;
};

// The history as its files hold it, for the reports.
struct StoredHistory
{
    bool missing = false; // there is no history file
    // The file or the folder could not be read, or a line is not valid UTF-8.
    std::optional<QString> error;
    // Every record line in the file's order, each with the first image the folder lists for its
    // number (none when it has no image).
    QList<Record> records;
};

// Owns the records of a history folder: the files in it, the numbering, and the records as the
// program holds them, ascending by number. Every change on disk goes through here and is
// announced by one signal, so views only show what the store holds. Lives on the GUI thread;
// only commit() and read_history() may be called from another thread.
class RecordStore : public QObject
{
    Q_OBJECT
public:
    explicit RecordStore(const QString &folder = IMG_DIR, QObject *parent = nullptr);

    const QString &folder() const { return image_folder; }
    const HistoryFile &history_file() const { return history; }

    // The next capture's number; numbers are taken in request order and never given back.
    // Until its record arrives the number is pending: its line may already be in the history
    // file while the store does not hold it yet.
    qint64 take_next_number();
    const QSet<qint64> &pending_numbers() const { return pending; }
    qint64 next_number() const { return save_counter; }
    // Numbering goes on after a number found on disk.
    void raise_counter_past(qint64 number);
    // Numbering goes on after every number on disk: the record images' names and the history
    // lines, also those that the restore cannot show (a line without its image, a damaged line,
    // a file that does not load). Reads only, and reports nothing: whatever fails, the numbers
    // that could be read count.
    void raise_counter_past_disk();

    qsizetype size() const { return qsizetype(entries.size()); }
    bool empty() const { return entries.empty(); }
    const Record *find(qint64 number) const;
    // The record's picture, null when the store does not hold the record.
    RecordImage picture(qint64 number) const;
    // Every record, ascending by number.
    QList<Record> records() const;
    std::optional<qint64> highest_number() const;

    // Any thread. Writes the capture's image file, then appends its line, each whole or not at
    // all; the record arrives (record_added, on the store's thread) once both are on disk. A
    // failed record is not written and arrives as it is. When the line fails, the image file
    // stays: it is whole, and comes back at the next start with the placeholder operation.
    std::optional<CommitFailure> commit(FinishedCapture capture);
    // A record whose files are written already (or a failed one), into memory. A number the
    // store holds takes the new record. A large image's thumbnail source is made on the loader's
    // threads and announced by image_ready.
    void add(const Record &record, const QImage &image);

    // Any thread. Reads the history file and the folder as they are now: a report's view, which
    // also holds lines without an image and lines of one number twice.
    StoredHistory read_history() const;

    // Puts the records that earlier runs left in the folder into the store: every record image,
    // with its line from the history file, or the placeholder operation without one. Numbering
    // goes on after the highest number on disk, whether or not its record can be shown. Of two
    // images of one number the later listed one is the record. Reads only: nothing on disk
    // changes. Announced at once (records_restored); the pictures are decoded afterwards on the
    // loader's threads, newest first, each announced by image_ready (the newest with its full
    // image); a file that does not decode is reported and its record taken out again
    // (restore_failed), and restore_finished ends the restore. The status text for the window when
    // it ends at once.
    std::optional<QString> restore(bool has_image_library);
    bool restoring() const { return !restore_jobs.isEmpty(); }

    // Deletes records for good, in this order: each one's image file (the first the folder lists
    // for it), then their lines in the history file, then the records. Stops at the first failure
    // and gives its status text; the later stages are then left untouched.
    std::optional<QString> delete_records(const QList<qint64> &numbers);

    // New operations and captions for records the store holds, shown at once; then the history
    // file is rewritten with exactly these records' lines and the lines it holds for the numbers
    // in keep (captures that finished meanwhile), ascending by number. The error's description
    // when the file could not be written: the records keep their new captions.
    std::optional<QString> edit_captions(const QList<Record> &edited, const QSet<qint64> &keep);

    // The image file the folder lists first for a number, if any.
    std::optional<QString> find_image_file(qint64 number) const;
    // A record's image is being retouched in the paint program: shown as locked until it is
    // next drawn.
    void begin_retouch(qint64 number);
    // The record's image after the paint program wrote it to path; the record keeps only its
    // thumbnail source once that is made, as a capture does.
    void retouch(qint64 number, const QImage &image, const QString &path);

Q_SIGNALS:
    void record_added(qint64 number);
    // Every record was replaced by the restore's.
    void records_restored();
    void captions_changed(const QList<qint64> &numbers);
    void retouch_started(qint64 number);
    void image_changed(qint64 number);
    // Deleted by the user.
    void records_removed(const QList<qint64> &numbers);
    // Restored records whose images did not decode, taken out again.
    void restore_failed(const QList<qint64> &numbers);
    // A record's thumbnail source is ready; full is the decoded image when one was asked for.
    void image_ready(qint64 number, const QImage &full);
    // How many restored records could be shown.
    void restore_finished(int restored);

private:
    struct Entry
    {
        Record record;
        RecordImage picture;
    };
    std::vector<Entry>::iterator locate(qint64 number);
    std::vector<Entry>::const_iterator locate(qint64 number) const;
    Entry *entry(qint64 number);
    void raise_counter_past(const QList<RecordImageFile> &images,
                            const std::optional<QList<HistoryLine>> &lines);
    RecordImage picture_of(qint64 number, const QImage &image, const QString &path);
    void on_loaded(quint64 id, const DecodedImage &result);
    void finish_restore();

    const QString image_folder;
    const HistoryFile history;
    qint64 save_counter = 1;
    QSet<qint64> pending;
    std::vector<Entry> entries;
    ThumbnailLoader loader;
    quint64 next_job = 0;
    struct Job
    {
        qint64 number;
        RecordImage picture;
    };
    QHash<quint64, Job> jobs;
    // The restore's decoding jobs, and the failures among those that have ended.
    QSet<quint64> restore_jobs;
    QList<std::pair<qint64, QString>> restore_errors;
    int restored_count = 0;
};
