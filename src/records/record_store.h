#pragma once

#include "core/constants.h"
#include "records/history_file.h"
#include "records/record_table.h"
#include "records/thumbnail_loader.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <optional>

// A record together with its sequence string, as the store announces it.
struct StoredRecord
{
    QString seq;
    RecordImage image;
    QString line;
};
Q_DECLARE_METATYPE(StoredRecord)
Q_DECLARE_METATYPE(DecodedImage)

// Owns the records of the history folder: the record table, the numbering, and the folder with
// its image files and history file. Every change to the records goes through here and is
// announced by a signal, so views only show what the store holds. GUI thread only; capture
// workers write their image file and history line from their threads through the folder and the
// history file that the store hands out.
class RecordStore : public QObject
{
    Q_OBJECT
public:
    explicit RecordStore(const QString &folder = IMG_DIR, QObject *parent = nullptr);

    const QString &folder() const { return image_folder; }
    HistoryFile history_file() const { return HistoryFile(history_path); }

    // The next capture's sequence string; numbers are taken in request order and never given
    // back. Until its record is added the number is pending: its line may already be in the
    // history file while the table does not know it yet.
    QString take_next_sequence();
    const QSet<QString> &pending_sequences() const { return pending; }
    qint64 next_number() const { return save_counter; }
    // Numbering goes on after a number found on disk.
    void raise_counter_past(qint64 number);
    // Numbering goes on after every number on disk: the record images' names and the history
    // lines, also those that the restore cannot show (a line without its image, a damaged line,
    // a file that does not load). Reads only, and reports nothing: whatever fails, the numbers
    // that could be read count.
    void raise_counter_past_disk();

    const RecordTable &thumbnail_refs() const { return table; }
    const Record *find(const QString &seq) const { return table.find(seq); }
    // Every record line, in table order.
    QStringList lines() const;

    // A finished capture, with the file its image was saved to (none when the save failed). A
    // sequence string already in the table takes the new record in its old place. A large
    // image's thumbnail source is made on the loader's threads and announced by image_ready.
    void add(const QString &seq, const QImage &image, const QString &line,
             const QString &path = QString());
    // The records found on disk at start-up, ascending; announced at once, captions and all, so
    // that views lay themselves out once. Pictures given as files are decoded on the loader's
    // threads, newest first, each announced by image_ready (the newest with its full image); a
    // file that does not decode is reported, taken out again by restore_failed, and
    // restore_finished ends the restore.
    void add_restored(const QList<StoredRecord> &records);
    bool restoring() const { return !restore_jobs.isEmpty(); }

    // The record keeps its place, and the other of its two parts.
    void replace_line(const QString &seq, const QString &line);
    // With the file the image was read from, the record keeps only its thumbnail source once
    // that is made, as a capture does.
    void replace_image(const QString &seq, const QImage &image, const QString &path = QString());
    // Takes the records out of the table; their files are the caller's business.
    void remove(const QStringList &seqs);

    // Deletes records for good, in this order: each one's image file (the first the folder lists
    // for it), then their lines in the history file, then their table entries. Stops at the first
    // failure and says what failed; the later stages are then left untouched.
    std::optional<QString> delete_records(const QStringList &seqs);

    // Replaces the history file with these lines, keeping the lines that the file holds for the
    // given sequence strings (captures that finished meanwhile); all in ascending order of number.
    // The error's description on failure, the old file whole.
    std::optional<QString> rewrite_history(const QStringList &lines, const QSet<QString> &keep);

Q_SIGNALS:
    void record_added(const StoredRecord &record);
    void records_restored(const QList<StoredRecord> &records);
    void record_changed(const StoredRecord &record);
    // Every sequence string handed to remove, also those without a table entry: a view may
    // still show them.
    void records_removed(const QStringList &seqs);
    // A record's thumbnail source is ready; full is the decoded image when one was asked for.
    void image_ready(const StoredRecord &record, const QImage &full);
    // Restored records whose files did not decode: out of the table again, in ascending order.
    void restore_failed(const QList<StoredRecord> &records);
    // How many restored records could be shown.
    void restore_finished(int restored);

private:
    RecordImage picture_of(const QString &seq, const QImage &image, const QString &path);
    void on_loaded(quint64 id, const DecodedImage &result);
    void finish_restore();

    QString image_folder;
    QString history_path;
    qint64 save_counter = 1;
    QSet<QString> pending;
    RecordTable table;
    ThumbnailLoader loader;
    quint64 next_job = 0;
    QHash<quint64, StoredRecord> jobs;
    // The restore's decoding jobs, by their place in the restored list.
    QHash<quint64, int> restore_jobs;
    QList<StoredRecord> restored;
    QMap<int, QString> restore_errors;
};
