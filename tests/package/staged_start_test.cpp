#include "capture/caption.h"
#include "e2e/e2e_common.h"
#include "e2e/program_ui.h"
#include "fixtures/caption_cases.h"
#include "platform/atspi/atspi_backend.h"
#include "platform/x11/x11_window_system.h"
#include "records/record.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>

// The package's program, unpacked into a staging folder by tests/package/check_package.sh and
// never installed, started as the menu starts it: the desktop entry's Exec line with the staged
// bin folder first on the search path, from a fresh home folder whose user-dirs.dirs names a
// Japanese documents folder. Captions come from OCR alone, so a caption read proves the language
// data were found. TOREBINA_STAGE names the staging folder.

namespace {

QString stage()
{
    return qEnvironmentVariable("TOREBINA_STAGE");
}

// A key of the [Desktop Entry] group, as a launcher reads it.
QString desktop_entry_value(const QString &key)
{
    QFile file(stage() + QStringLiteral("/usr/share/applications/torebina.desktop"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool in_entry = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'['))
            in_entry = line == QLatin1String("[Desktop Entry]");
        else if (in_entry && line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return {};
}

QString case_name(const char *text)
{
    for (size_t i = 0; i < std::size(CAPTION_CASES); ++i) {
        if (QByteArray(CAPTION_CASES[i].text) == text)
            return QStringLiteral("case%1").arg(i);
    }
    return {};
}

// The language data the staged program can find: its own, else Debian's.
QString ocr_data_in_use()
{
    const QString own = stage() + QStringLiteral("/usr/share/torebina/tessdata");
    if (!QDir(own).entryList({QStringLiteral("*.traineddata")}, QDir::Files).isEmpty())
        return QStringLiteral("the package's own, ") + own;
    return QStringLiteral("Debian's, /usr/share/tesseract-ocr/5/tessdata");
}

TEST(StagedPackage, StartsFromTheMenuEntryAndReadsCaptionsWithItsOcrData)
{
    ASSERT_FALSE(stage().isEmpty()) << "TOREBINA_STAGE is not set";
    const QStringList exec = desktop_entry_value(QStringLiteral("Exec")).split(u' ');
    ASSERT_EQ(exec, QStringList({"torebina", "--documents"}));
    const QString bin = stage() + QStringLiteral("/usr/bin");
    const QString program = QStandardPaths::findExecutable(exec[0], {bin});
    ASSERT_EQ(program, bin + QStringLiteral("/torebina"));
    std::cout << "OCR data the staged program can find: " << ocr_data_in_use().toStdString()
              << std::endl;

    const AtspiProbe atspi = probe_atspi(make_x11_window_system());
    ASSERT_TRUE(atspi.client) << atspi.failure.toStdString();
    Screen screen;
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
    FixtureApp fixture({QStringLiteral("--captions")});
    ASSERT_TRUE(fixture.ready());

    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".config")));
    QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n");
    dirs.close();
    const QString records = home.filePath(QStringLiteral("ドキュメント/トレビナ"));

    TorebinaProcess app(home.path(),
                        {QStringLiteral("HOME=") + home.path(), QStringLiteral("XDG_CONFIG_HOME="),
                         QStringLiteral("PATH=") + bin + u':' + qEnvironmentVariable("PATH"),
                         QStringLiteral("TOREBINA_DISABLE=uia")},
                        QStringList{program} + exec.mid(1));
    ASSERT_TRUE(app.started());
    const ProgramUi ui(app.process_id());
    EXPECT_TRUE(ui.wait_for_status(
        QStringLiteral("過去の履歴はありません。新規開始可能です。（記録フォルダ: %1）")
            .arg(records)));

    // The menu matches the window to its entry by the window's class.
    QString found;
    ASSERT_EQ(
        run_command({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--all"),
                     QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                     QString::number(app.process_id()), QStringLiteral("--class"),
                     QLatin1Char('^') + desktop_entry_value(QStringLiteral("StartupWMClass")) +
                         QLatin1Char('$')},
                    &found),
        0)
        << "no window of the program has the class StartupWMClass names";
    const QString window = found.split(u'\n', Qt::SkipEmptyParts).value(0);

    // Out of the way of the fixture's labels; it stays on top.
    ASSERT_TRUE(wait_for_toggle(screen, START_GREEN)) << "the main window did not show";
    ASSERT_TRUE(xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), window,
                         QStringLiteral("1260"), QStringLiteral("600")}));
    const std::optional<QRect> start = wait_for_toggle(screen, START_GREEN);
    ASSERT_TRUE(start && start->x() > 1260);
    ASSERT_TRUE(press_toggle(centre(*start)));
    ASSERT_TRUE(wait_for_toggle(screen, STOP_RED)) << "recording did not start";
    ASSERT_TRUE(activate_window(fixture.window_id()));

    // One Japanese and one English text: both languages' data.
    const char *texts[] = {"保存", "Email address"};
    QStringList expected;
    const QString history = records + QStringLiteral("/history/history.txt");
    const auto lines = [&] {
        QFile file(history);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                   : QStringList();
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const QPoint point = centre(fixture.place(case_name(text)));
        ASSERT_TRUE(move_pointer(point));
        ASSERT_TRUE(wait_for_steady_screen(screen, click_box(point), click_box(point)));
        ASSERT_TRUE(click(1));
        expected.append(QStringLiteral("%1\tL-Click\t%2")
                            .arg(sequence_string(expected.size() + 1),
                                 remove_unneeded_spaces(QString::fromUtf8(text))));
        ASSERT_TRUE(wait_until([&] { return lines().size() >= expected.size(); }, DEADLINE_MS));
    }
    EXPECT_EQ(lines(), expected);

    ASSERT_EQ(::kill(app.process_id(), SIGTERM), 0);
    EXPECT_EQ(app.wait_for_exit(DEADLINE_MS), 0);
    EXPECT_TRUE(QFileInfo(records + QStringLiteral("/setting.ini")).isFile());
    for (const char *name : {"setting.ini", "history"})
        EXPECT_FALSE(QFileInfo::exists(home.filePath(QString::fromLatin1(name)))) << name;
    const QStringList output = app.take_output(200);
    for (const QString &line : output)
        std::cout << "program: " << line.toStdString() << std::endl;
    EXPECT_EQ(output.filter(QStringLiteral("Tesseract OCR エンジンは利用できません")),
              QStringList());
    EXPECT_EQ(output.filter(QStringLiteral("起動エラー")), QStringList());
}

} // namespace
