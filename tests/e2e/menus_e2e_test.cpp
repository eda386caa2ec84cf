#include "desktop/atspi_find.h"
#include "e2e/e2e_common.h"
#include "platform/atspi/atspi_backend.h"
#include "platform/x11/x11_window_system.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The user deletes a record through the list's context menu: a right click on its entry, the
// menu's last entry, はい in the confirmation. The wiring from the real widgets to the files.
TEST(RecordMenus, DeletingThroughTheListMenuRemovesTheRecordFromDisk)
{
    const std::shared_ptr<WindowSystem> windows = make_x11_window_system();
    ASSERT_TRUE(windows) << "no X display";
    const AtspiProbe atspi = probe_atspi(windows);
    ASSERT_TRUE(atspi.client) << atspi.failure.toStdString();
    Screen screen;
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();

    TorebinaProcess app({QStringLiteral("win_geometry = 760x560+100+60")}, {},
                        {{QStringLiteral("001_20250101090000.png"), solid_png(40, 20)},
                         {QStringLiteral("002_20250101090000.png"), solid_png(41, 20)},
                         {QStringLiteral("003_20250101090000.png"), solid_png(42, 20)},
                         {QStringLiteral("history.txt"),
                          "001\tL-Click\tone\n002\tL-Click\ttwo\n003\tL-Click\tthree\n"}});
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(wait_for_toggle(screen, START_GREEN)) << "the main window did not show";

    const std::optional<QRect> entry = wait_for_showing(
        app.process_id(), ATSPI_ROLE_LIST_ITEM, QStringLiteral("002   L-Click   two"), DEADLINE_MS);
    ASSERT_TRUE(entry) << "the restored entry did not show";
    // The popup menu is not on the accessibility bus: seen on the screen beside the pointer, it
    // has the keyboard, and Up from no entry reaches the last one.
    const QRect beside(centre(*entry), QSize(150, 100));
    const QImage before = screen.grab().copy(beside);
    ASSERT_TRUE(click_at(centre(*entry), 3));
    ASSERT_TRUE(wait_until([&] { return screen.grab().copy(beside) != before; }, DEADLINE_MS))
        << "no context menu";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")}));

    // Qt's own button texts in Japanese, as the rest of the interface is: not "Yes".
    const std::optional<QRect> yes = wait_for_showing(app.process_id(), ATSPI_ROLE_PUSH_BUTTON,
                                                      QStringLiteral("はい(Y)"), DEADLINE_MS);
    ASSERT_TRUE(yes) << "no confirmation";
    ASSERT_TRUE(click_at(centre(*yes), 1));

    // The image goes first and the history line after it: wait for both.
    const QByteArray remaining = "001\tL-Click\tone\n003\tL-Click\tthree\n";
    EXPECT_TRUE(wait_until(
        [&] { return app.history_images().size() == 2 && app.history_text() == remaining; },
        DEADLINE_MS));
    EXPECT_EQ(app.history_images(),
              (QStringList{"001_20250101090000.png", "003_20250101090000.png"}));
    EXPECT_EQ(app.history_text(), remaining);
    EXPECT_TRUE(wait_for_showing(app.process_id(), ATSPI_ROLE_LABEL,
                                 QStringLiteral("通番 No.002 を正常に削除しました。"),
                                 DEADLINE_MS));
    EXPECT_EQ(app.take_output(200), QStringList());
}

// HTML作成 from the list menu: the status line says how it ended, here that no application
// opens the page, as the printed line says it.
TEST(RecordMenus, TheReportsOutcomeShowsInTheStatusLine)
{
    const std::shared_ptr<WindowSystem> windows = make_x11_window_system();
    ASSERT_TRUE(windows) << "no X display";
    const AtspiProbe atspi = probe_atspi(windows);
    ASSERT_TRUE(atspi.client) << atspi.failure.toStdString();
    Screen screen;
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
    // An xdg-open that finds no application for the page.
    QTemporaryDir bin;
    const QString xdg_open = bin.filePath(QStringLiteral("xdg-open"));
    {
        QFile script(xdg_open);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 3\n");
    }
    QFile::setPermissions(xdg_open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TorebinaProcess app(
        {QStringLiteral("win_geometry = 760x560+100+60")},
        {QStringLiteral("PATH=") + bin.path() + u':' + qEnvironmentVariable("PATH")},
        {{QStringLiteral("001_20250101090000.png"), solid_png(40, 20)},
         {QStringLiteral("history.txt"), "001\tL-Click\tone\n"}});
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(wait_for_toggle(screen, START_GREEN)) << "the main window did not show";
    const std::optional<QRect> entry = wait_for_showing(
        app.process_id(), ATSPI_ROLE_LIST_ITEM, QStringLiteral("001   L-Click   one"), DEADLINE_MS);
    ASSERT_TRUE(entry) << "the restored entry did not show";
    const QRect beside(centre(*entry), QSize(150, 100));
    const QImage before = screen.grab().copy(beside);
    ASSERT_TRUE(click_at(centre(*entry), 3));
    ASSERT_TRUE(wait_until([&] { return screen.grab().copy(beside) != before; }, DEADLINE_MS))
        << "no context menu";
    // The paint entry, then HTML作成.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
                         QStringLiteral("Return")}));

    const QString page = QDir(app.folder_path()).absoluteFilePath(QStringLiteral("index.html"));
    const QString outcome =
        QStringLiteral("【注意】index.html をブラウザで開けませんでした (xdg-open: "
                       "対応するアプリケーションがありません (終了コード 3))。ファイルは %1 "
                       "に保存されています。")
            .arg(page);
    EXPECT_TRUE(wait_for_showing(app.process_id(), ATSPI_ROLE_LABEL, outcome, DEADLINE_MS))
        << "the status line does not say how the report ended";
    EXPECT_EQ(app.take_output(500),
              (QStringList{QStringLiteral("成功: index.html を修正・更新しました。"), outcome}));
}

} // namespace
