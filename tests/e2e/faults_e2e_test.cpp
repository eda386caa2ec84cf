#include "desktop/atspi_find.h"
#include "e2e/e2e_common.h"
#include "e2e/program_ui.h"
#include "platform/atspi/atspi_backend.h"
#include "platform/x11/x11_window_system.h"
#include "support/tmpfs_mount.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

// Faults that only the real system produces: a full disk, a read-only folder, a second copy of
// the program, a kill in the middle of a burst, a window manager's frame. Each checks what the
// window shows, read from the accessibility bus, and the bytes on disk.

namespace {

const QStringList SETTINGS = {QStringLiteral("capture_cursor = False"),
                              QStringLiteral("win_geometry = 760x560+100+60")};
const QString FAILED_ENTRY = QStringLiteral("   L-Click   エラーにより取得失敗");

// One record on disk from an earlier run.
QMap<QString, QByteArray> one_record()
{
    return {{QStringLiteral("001_20250101090000.png"), solid_png(40, 20)},
            {QStringLiteral("history.txt"), "001\tL-Click\tbefore\n"}};
}

QString setting(const QString &folder, const QString &key)
{
    QFile file(QDir(folder).filePath(QStringLiteral("setting.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression line(QStringLiteral("^%1 = (.*)$").arg(key),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(file.readAll())).captured(1);
}

// The accessibility bus with the program's tree published, and the screen.
class Faults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        windows = make_x11_window_system();
        ASSERT_TRUE(windows) << "no X display";
        atspi = probe_atspi(windows);
        ASSERT_TRUE(atspi.client) << atspi.failure.toStdString();
        ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
    }

    // Waits for the window, then switches recording on.
    void start_recording()
    {
        const std::optional<QRect> green = wait_for_toggle(screen, START_GREEN);
        ASSERT_TRUE(green) << "the main window did not show";
        ASSERT_TRUE(press_toggle(centre(*green)));
        ASSERT_TRUE(wait_for_toggle(screen, STOP_RED)) << "recording did not start";
    }

    // Ends the program as a logout would, and waits: the normal shutdown, status 0.
    static void terminate(TorebinaProcess &app)
    {
        ASSERT_EQ(::kill(app.process_id(), SIGTERM), 0);
        EXPECT_EQ(app.wait_for_exit(DEADLINE_MS), 0);
    }

    std::shared_ptr<WindowSystem> windows;
    AtspiProbe atspi;
    Screen screen;
};

// Clicks on the desktop, well away from the program's window.
bool click_desktop(int n)
{
    return click_at(QPoint(1200 + 40 * n, 750 + 10 * n), 1);
}

// A full disk: the record is shown as failed with the reason, no image is left behind, the
// history file keeps its bytes; once there is room again recording goes on cleanly.
TEST_F(Faults, AFullDiskGivesAFailedRecordAndRecordingGoesOnAfterwards)
{
    TmpfsMount disk("1m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure().toStdString();
    ASSERT_TRUE(TorebinaProcess::prepare_folder(disk.path(), SETTINGS, one_record()));
    TorebinaProcess app(disk.path(), {});
    ASSERT_TRUE(app.started());
    const ProgramUi ui(app.process_id());
    ASSERT_NO_FATAL_FAILURE(start_recording());
    ASSERT_TRUE(ui.wait_for_entry(QStringLiteral("001   L-Click   before")));
    const QByteArray history = app.history_text();

    ASSERT_TRUE(disk.fill(QStringLiteral("filler")));
    ASSERT_TRUE(click_desktop(0));
    EXPECT_TRUE(ui.wait_for_entry(QStringLiteral("002") + FAILED_ENTRY));
    const std::optional<QString> status =
        ui.wait_for_status(QStringLiteral("エラーが発生しました: 画像保存エラー: "));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << status->toStdString();
    EXPECT_EQ(app.history_images(), QStringList{"001_20250101090000.png"});
    EXPECT_EQ(app.history_text(), history);

    ASSERT_TRUE(QFile::remove(disk.file(QStringLiteral("filler"))));
    ASSERT_TRUE(click_desktop(1));
    ASSERT_TRUE(wait_until([&] { return app.history_lines().size() == 2; }, DEADLINE_MS));
    const QByteArray after = app.history_text();
    EXPECT_TRUE(after.startsWith(history + "003\tL-Click\t")) << after.constData();
    EXPECT_TRUE(after.endsWith('\n'));
    const QStringList images = app.history_images();
    ASSERT_EQ(images.size(), 2);
    EXPECT_TRUE(images[1].startsWith(QStringLiteral("003_")));
    EXPECT_FALSE(QImage(app.history_path(images[1])).isNull());
    EXPECT_TRUE(ui.wait_for(ATSPI_ROLE_LIST_ITEM, [](const QString &name) {
        return name.startsWith(QStringLiteral("003   L-Click   "));
    }));
    terminate(app);
    const QStringList output = app.take_output(200);
    EXPECT_TRUE(output.filter(QStringLiteral("画像保存エラー: ")).size() == 1)
        << output.join(u'\n').toStdString();
}

// A read-only folder: the earlier records show, a capture is a failed record with the reason,
// and nothing on disk changes, not even at the close.
TEST_F(Faults, AReadOnlyFolderGivesFailedRecordsAndStaysUntouched)
{
    TmpfsMount disk("1m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure().toStdString();
    ASSERT_TRUE(TorebinaProcess::prepare_folder(disk.path(), SETTINGS, one_record()));
    ASSERT_TRUE(disk.make_read_only());
    const QMap<QString, QString> before = snapshot(disk.path());
    TorebinaProcess app(disk.path(), {});
    ASSERT_TRUE(app.started());
    const ProgramUi ui(app.process_id());
    ASSERT_NO_FATAL_FAILURE(start_recording());
    ASSERT_TRUE(ui.wait_for_entry(QStringLiteral("001   L-Click   before")));

    ASSERT_TRUE(click_desktop(0));
    EXPECT_TRUE(ui.wait_for_entry(QStringLiteral("002") + FAILED_ENTRY));
    const std::optional<QString> status =
        ui.wait_for_status(QStringLiteral("エラーが発生しました: 画像保存エラー: "));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->contains(QString::fromLocal8Bit(std::strerror(EROFS))))
        << status->toStdString();
    terminate(app);
    EXPECT_EQ(snapshot(disk.path()), before);
    EXPECT_EQ(app.take_output(200).filter(QStringLiteral("INI保存エラー: ")).size(), 1);
}

// A second copy in the same folder says so and leaves without touching a file; a copy that was
// killed leaves no lock behind.
TEST_F(Faults, ASecondCopyInTheSameFolderStepsBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(TorebinaProcess::prepare_folder(folder.path(), SETTINGS, one_record()));
    auto first = std::make_unique<TorebinaProcess>(folder.path(), QStringList());
    ASSERT_TRUE(wait_for_toggle(screen, START_GREEN)) << "the first window did not show";
    ASSERT_TRUE(
        ProgramUi(first->process_id()).wait_for_entry(QStringLiteral("001   L-Click   before")));
    const QMap<QString, QString> before = snapshot(folder.path());

    TorebinaProcess second(folder.path(), {});
    const ProgramUi box(second.process_id());
    EXPECT_TRUE(box.wait_for(ATSPI_ROLE_LABEL, [](const QString &name) {
        return name.startsWith(
            QStringLiteral("このフォルダは実行中の別のトレビナが使用しています。"));
    }));
    // The first copy's window stays above ordinary ones: the box opens above it all the same.
    if (window_manager_running()) {
        EXPECT_TRUE(wait_until(
            [&] {
                const QList<unsigned long> order = stacking_order();
                const QList<unsigned long> boxes = visible_windows(second.process_id());
                const QList<unsigned long> firsts = visible_windows(first->process_id());
                if (boxes.isEmpty() || firsts.isEmpty())
                    return false;
                for (const unsigned long box : boxes)
                    for (const unsigned long window : firsts)
                        if (order.indexOf(box) < 0 || order.indexOf(box) < order.indexOf(window))
                            return false;
                return true;
            },
            5000))
            << "the box is under the first copy's window";
    }
    std::optional<QRect> ok;
    wait_until(
        [&] {
            const AccessiblePtr app = application_of(second.process_id());
            ok = app ? find_showing(app.get(), ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("OK"))
                     : std::nullopt;
            return ok.has_value();
        },
        DEADLINE_MS);
    ASSERT_TRUE(ok) << "no message box";
    ASSERT_TRUE(click_at(centre(*ok), 1));
    EXPECT_EQ(second.wait_for_exit(DEADLINE_MS), 1);
    EXPECT_EQ(snapshot(folder.path()), before);
    EXPECT_EQ(second.take_output(200).filter(QStringLiteral("起動エラー: ")).size(), 1);
    EXPECT_FALSE(first->wait_for_exit(0)) << "the first copy runs on";

    ASSERT_EQ(::kill(first->process_id(), SIGKILL), 0);
    EXPECT_EQ(first->wait_for_exit(DEADLINE_MS), 128 + SIGKILL);
    first.reset();
    TorebinaProcess third(folder.path(), {});
    EXPECT_TRUE(
        ProgramUi(third.process_id()).wait_for_entry(QStringLiteral("001   L-Click   before")))
        << "a killed copy's lock kept the next one out";
    terminate(third);
    EXPECT_EQ(third.take_output(200).filter(QStringLiteral("起動エラー")), QStringList());
}

// SIGTERM in the middle of a burst ends the program the normal way: every capture that had
// begun is complete on disk, image and line, and the settings are written.
TEST_F(Faults, SigtermDuringABurstCompletesEveryRecord)
{
    // Whole-screen captures read whole: each takes long enough that the signal finds the burst's
    // captures still running.
    TorebinaProcess app(SETTINGS + QStringList{QStringLiteral("target = desktop"),
                                               QStringLiteral("read_all_in_border = True")});
    ASSERT_TRUE(app.started());
    ASSERT_NO_FATAL_FAILURE(start_recording());
    const QRegularExpression image_name(QStringLiteral(R"(^(\d{3})_\d{14}\.png$)"));

    // Clicks as fast as X takes them; the signal follows at once.
    QStringList burst;
    for (int n = 0; n < 4; ++n)
        burst += {QStringLiteral("mousemove"), QString::number(1100 + 30 * n),
                  QString::number(700 + 15 * n), QStringLiteral("click"), QStringLiteral("1")};
    ASSERT_TRUE(xdotool(burst));
    const qsizetype lines_at_signal = app.history_lines().size();
    const qsizetype images_at_signal = app.history_images().size();
    ASSERT_EQ(::kill(app.process_id(), SIGTERM), 0);
    EXPECT_EQ(app.wait_for_exit(DEADLINE_MS), 0);
    std::cout << "at the signal: " << images_at_signal << " images, " << lines_at_signal
              << " lines; at the exit: " << app.history_images().size() << " images\n";

    const QStringList images = app.history_images();
    const QStringList lines = app.history_lines();
    ASSERT_FALSE(images.isEmpty());
    EXPECT_LT(lines_at_signal, images.size()) << "no capture was still running at the signal";
    ASSERT_EQ(lines.size(), images.size()) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(app.history_text().endsWith('\n'));
    QStringList numbers;
    for (const QString &line : lines)
        numbers.append(line.section(u'\t', 0, 0));
    numbers.sort();
    for (qsizetype i = 0; i < images.size(); ++i) {
        EXPECT_EQ(numbers[i], QStringLiteral("%1").arg(i + 1, 3, 10, QChar(u'0')));
        EXPECT_EQ(image_name.match(images[i]).captured(1), numbers[i]);
        EXPECT_FALSE(QImage(app.history_path(images[i])).isNull());
    }
    QFile ini(QDir(app.folder_path()).filePath(QStringLiteral("setting.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray written = ini.readAll();
    EXPECT_TRUE(written.startsWith("[Settings]\nwin_geometry = ")) << written.constData();
    EXPECT_EQ(written.count('\n'), 22) << "the whole map, as the program writes it";
}

// Under a window manager as without one, a close stores what puts the window back exactly where
// it was; a stored size beyond the screen opens on it, at most its size.
TEST_F(Faults, ARestartPutsTheWindowBackWhereItWas)
{
    for (const QString &geometry :
         {QStringLiteral("760x560+300+200"), QStringLiteral("99999999x99999999+100+100")}) {
        SCOPED_TRACE(geometry.toStdString());
        QTemporaryDir folder;
        ASSERT_TRUE(TorebinaProcess::prepare_folder(
            folder.path(), {QStringLiteral("win_geometry = ") + geometry}, {}));
        std::optional<QRect> shown;
        QString stored;
        QString stored_sash;
        for (int start = 0; start < 3; ++start) {
            TorebinaProcess app(folder.path(), {});
            const std::optional<QRect> toggle = wait_for_toggle(screen, START_GREEN);
            ASSERT_TRUE(toggle) << "the window did not show";
            if (shown) {
                EXPECT_EQ(*toggle, *shown) << "the window moved";
            }
            shown = toggle;
            terminate(app);
            const QString saved = setting(folder.path(), QStringLiteral("win_geometry"));
            if (!stored.isEmpty()) {
                EXPECT_EQ(saved, stored);
            }
            stored = saved;
            // The divider too: what a close stores, the next start restores.
            const QString sash = setting(folder.path(), QStringLiteral("sash_pos"));
            if (!stored_sash.isEmpty()) {
                EXPECT_EQ(sash, stored_sash) << "the divider moved";
            }
            stored_sash = sash;
            // Gone from the screen before the next start looks for it.
            ASSERT_TRUE(wait_until(
                [&] {
                    const QImage image = screen.grab();
                    return !colour_bounds(image, START_GREEN, image.rect());
                },
                DEADLINE_MS));
        }
        const QStringList parts = stored.split(QRegularExpression(QStringLiteral("[x+]")));
        ASSERT_EQ(parts.size(), 4) << stored.toStdString();
        if (geometry.startsWith(QStringLiteral("760"))) {
            EXPECT_EQ(stored, geometry);
        } else {
            EXPECT_LE(parts[0].toInt(), 1920);
            EXPECT_LE(parts[1].toInt(), 1080);
        }
    }
}

} // namespace
