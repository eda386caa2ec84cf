#include "records/history_format.h"
#include "records/record_store.h"
#include "support/qt_print.h"
#include "support/test_world.h"
#include "support/wait.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Every announcement of a store, by signal name, in order.
class Announcements
{
public:
    explicit Announcements(RecordStore &store)
    {
        const auto note = [this](const char *name) { return [this, name] { heard.append(name); }; };
        QObject::connect(&store, &RecordStore::record_added, note("record_added"));
        QObject::connect(&store, &RecordStore::records_restored, note("records_restored"));
        QObject::connect(&store, &RecordStore::captions_changed, note("captions_changed"));
        QObject::connect(&store, &RecordStore::retouch_started, note("retouch_started"));
        QObject::connect(&store, &RecordStore::image_changed, note("image_changed"));
        QObject::connect(&store, &RecordStore::records_removed, note("records_removed"));
        QObject::connect(&store, &RecordStore::restore_failed, note("restore_failed"));
    }
    QStringList take() { return std::exchange(heard, {}); }

private:
    QStringList heard;
};

Record record(qint64 number, const QString &caption, RecordState state = RecordState::Saved)
{
    Record r;
    r.number = number;
    r.operation = LEFT_CLICK;
    r.caption = caption;
    r.time_stamp = QDateTime(QDate(2025, 3, 14), QTime(9, 30, int(number)));
    r.state = state;
    return r;
}

QByteArray png_of(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray history()
{
    return TempWorkingDirectory::read("history/history.txt");
}

QStringList pngs()
{
    return QDir("history").entryList({"*.png"}, QDir::Files, QDir::Name);
}

TEST(RecordStore, NumbersFollowRequestsAndNeverGoBack)
{
    TempWorkingDirectory cwd;
    RecordStore store;
    EXPECT_EQ(store.take_next_number(), 1);
    EXPECT_EQ(store.take_next_number(), 2);
    EXPECT_EQ(store.pending_numbers(), (QSet<qint64>{1, 2}));
    store.raise_counter_past(1);
    EXPECT_EQ(store.next_number(), 3) << "only raised, never lowered";
    store.raise_counter_past(998);
    EXPECT_EQ(store.take_next_number(), 999);
    EXPECT_EQ(store.take_next_number(), 1000);
    EXPECT_TRUE(store.delete_records({999, 1000}) == std::nullopt);
    EXPECT_EQ(store.next_number(), 1001) << "deleting gives no numbers back";
}

// Every change of the records goes through the store: each one reaches the disk and is announced
// once, whatever thread the capture that makes a record ran on.
TEST(RecordStore, EveryChangeReachesTheDiskAndIsAnnouncedOnce)
{
    TempWorkingDirectory cwd;
    RecordStore store;
    Announcements announced(store);

    // Captures finish on their own threads, in any order.
    const qint64 first = store.take_next_number();
    const qint64 second = store.take_next_number();
    std::optional<CommitFailure> failures[2];
    std::thread worker_a([&] {
        failures[0] =
            store.commit({record(second, "two"), test_image(42, 32), png_of(test_image(42, 32))});
    });
    worker_a.join();
    std::thread worker_b([&] {
        failures[1] =
            store.commit({record(first, "one"), test_image(41, 31), png_of(test_image(41, 31))});
    });
    worker_b.join();
    EXPECT_FALSE(failures[0]);
    EXPECT_FALSE(failures[1]);
    EXPECT_TRUE(store.empty()) << "the records arrive on the store's own thread";
    EXPECT_EQ(history(), "002\tL-Click\ttwo\n001\tL-Click\tone\n");
    EXPECT_EQ(pngs(), (QStringList{"001_20250314093001.png", "002_20250314093002.png"}));
    ASSERT_TRUE(process_events_until([&] { return store.size() == 2; }));
    EXPECT_EQ(announced.take(), (QStringList{"record_added", "record_added"}));
    EXPECT_EQ(store.find(1)->image_file, "history/001_20250314093001.png");
    EXPECT_EQ(store.find(2)->caption, "two");
    EXPECT_EQ(store.picture(2).size(), QSize(42, 32));
    EXPECT_TRUE(store.pending_numbers().isEmpty());

    // A failed capture is shown, and nothing of it is written.
    const qint64 third = store.take_next_number();
    EXPECT_FALSE(
        store.commit({record(third, "failed", RecordState::Failed), test_image(9, 9), {}}));
    ASSERT_TRUE(process_events_until([&] { return store.size() == 3; }));
    EXPECT_EQ(announced.take(), QStringList{"record_added"});
    EXPECT_EQ(history(), "002\tL-Click\ttwo\n001\tL-Click\tone\n");
    EXPECT_EQ(pngs().size(), 2);

    // A bulk edit: the captions at once, then the whole file.
    Record edited = *store.find(1);
    edited.caption = "uno";
    EXPECT_FALSE(store.edit_captions({edited, *store.find(2)}, {}));
    EXPECT_EQ(announced.take(), QStringList{"captions_changed"});
    EXPECT_EQ(store.find(1)->caption, "uno");
    EXPECT_EQ(history(), "001\tL-Click\tuno\n002\tL-Click\ttwo\n");

    // A retouch: the paint program writes the file, the store takes the new picture.
    const QString path = *store.find_image_file(2);
    store.begin_retouch(2);
    EXPECT_EQ(announced.take(), QStringList{"retouch_started"});
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(test_image(30, 15, Qt::red).save(path, "PNG"));
    store.retouch(2, QImage(path), path);
    EXPECT_EQ(announced.take(), QStringList{"image_changed"});
    EXPECT_EQ(store.picture(2).size(), QSize(30, 15));
    EXPECT_EQ(QImage(path).size(), QSize(30, 15));

    // A deletion: the image files, then the lines, then the records.
    EXPECT_FALSE(store.delete_records({2, third}));
    EXPECT_EQ(announced.take(), QStringList{"records_removed"});
    EXPECT_EQ(history(), "001\tL-Click\tuno\n");
    EXPECT_EQ(pngs(), QStringList{"001_20250314093001.png"});
    EXPECT_FALSE(store.find(2));
    EXPECT_FALSE(store.find(third));
    EXPECT_TRUE(store.find(1));
}

// A commit writes the image, then the line, each whole or not at all; what failed is said, and
// nothing is announced.
TEST(RecordStore, ACommitThatFailsIsNotAnnounced)
{
    struct Case
    {
        const char *name;
        std::function<void()> setup;
        CommitFailure::Stage stage;
        int pngs;
    };
    const Case cases[] = {
        {"folder", [] { TempWorkingDirectory::write("history", "a file in the way"); },
         CommitFailure::Stage::Folder, 0},
        {"image", [] { QDir().mkpath("history/001_20250314093001.png"); },
         CommitFailure::Stage::Image, 0},
        {"line", [] { QDir().mkpath("history/history.txt"); }, CommitFailure::Stage::Line, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingDirectory cwd;
        c.setup();
        RecordStore store;
        Announcements announced(store);
        const std::optional<CommitFailure> failure =
            store.commit({record(1, "one"), test_image(4, 4), png_of(test_image(4, 4))});
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->stage, c.stage);
        EXPECT_FALSE(failure->error.isEmpty());
        QCoreApplication::processEvents();
        EXPECT_TRUE(announced.take().isEmpty());
        EXPECT_EQ(QDir("history").entryList({"*.png"}, QDir::Files).size(), c.pngs);
    }
}

TEST(RecordStore, TheHistoryFileLivesInTheStoresFolder)
{
    RecordStore store(QStringLiteral("/tmp/somewhere"));
    EXPECT_EQ(store.folder(), "/tmp/somewhere");
    EXPECT_EQ(store.history_file().path(), "/tmp/somewhere/history.txt");
}

} // namespace
