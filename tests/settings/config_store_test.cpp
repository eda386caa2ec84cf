#include "core/diagnostics.h"
#include "settings/config_store.h"
#include "settings/configuration.h"
#include "support/temp_cwd.h"

#include <gtest/gtest.h>
#include <map>

namespace {

const QByteArray DEFAULT_FILE = "[Settings]\n"
                                "win_geometry = 760x660+100+100\n"
                                "sash_pos = 450\n"
                                "thumb_height = 60\n"
                                "show_frame = True\n"
                                "target = rect\n"
                                "width = 80\n"
                                "height = 30\n"
                                "line_width = 2\n"
                                "line_color = red\n"
                                "capture_cursor = True\n"
                                "use_ocr = True\n"
                                "use_uia = True\n"
                                "ocr_all_text = True\n"
                                "remove_spaces = True\n"
                                "auto_translate = False\n"
                                "bg_fast_load = True\n"
                                "read_all_in_border = False\n"
                                "\n"
                                "[developer]\n"
                                "enable_header_fallback = False\n"
                                "\n";

struct LoadCase
{
    const char *name;
    QByteArray file;
    // Keys whose value differs from the default after the load.
    std::map<QString, ConfigMap::Value> changed;
    bool show_frame_var; // starting from false, so a skipped update shows
    bool error;
};

ConfigMap::Value num(qint64 n)
{
    return n;
}
ConfigMap::Value txt(const char *s)
{
    return QString::fromUtf8(s);
}

class LoadSettings : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(LoadSettings, FillsTheMapAsTheRulesSay)
{
    const LoadCase &c = GetParam();
    TempWorkingDirectory cwd;
    TempWorkingDirectory::write(cwd.file("setting.ini"), c.file);

    ConfigMap config;
    bool show_frame_var = false;
    ScopedDiagnosticCapture capture;
    const SettingsLoad result = load_settings_from_ini(config, show_frame_var);
    EXPECT_EQ(result, c.error ? SettingsLoad::Failed : SettingsLoad::Loaded);

    ConfigMap expected;
    for (const auto &[key, value] : c.changed)
        expected.set(key, value);
    for (const QString &key : ConfigMap::keys())
        EXPECT_EQ(config.value(key), expected.value(key)) << key.toStdString();
    EXPECT_EQ(show_frame_var, c.show_frame_var);

    const QStringList lines = capture.lines();
    if (c.error) {
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("INI読み込みエラー: ")))
            << lines[0].toStdString();
    } else {
        EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSettings,
    ::testing::Values(
        LoadCase{"KeysCompareWithoutCase",
                 "[Settings]\nWidth = 120\nTARGET: desktop\n",
                 {{"width", num(120)}, {"target", txt("desktop")}},
                 true,
                 false},
        LoadCase{"SectionNamesCompareExactly",
                 "[settings]\nwidth = 120\nshow_frame = False\n",
                 {},
                 true,
                 false},
        LoadCase{"DeveloperKeyOnlyFromItsSection",
                 "[Settings]\nenable_header_fallback = True\n[developer]\nwidth = 99\n",
                 {},
                 true,
                 false},
        LoadCase{"DeveloperKeyTaken",
                 "[developer]\nenable_header_fallback = True\n",
                 {{"enable_header_fallback", txt("True")}},
                 true,
                 false},
        LoadCase{"BadNumberEndsTheLoadThere",
                 "[Settings]\nwin_geometry = 800x600+5+50\nsash_pos = 300\nthumb_height = 90\n"
                 "show_frame = False\ntarget = window\nwidth = abc\nheight = 99\n"
                 "[developer]\nenable_header_fallback = True\n",
                 {{"win_geometry", txt("800x600+5+50")},
                  {"sash_pos", txt("300")},
                  {"thumb_height", num(90)},
                  {"show_frame", txt("False")},
                  {"target", txt("window")}},
                 false,
                 true},
        LoadCase{"NumbersOutOfRangeAreTaken",
                 "[Settings]\nwidth = -40\nline_width = +9\n",
                 {{"width", num(-40)}, {"line_width", num(9)}},
                 true,
                 false},
        LoadCase{"LowerCaseTrueIsOff",
                 "[Settings]\nshow_frame = true\n",
                 {{"show_frame", txt("true")}},
                 false,
                 false},
        LoadCase{"NoEndOfLineComments",
                 "[Settings]\ntarget = desktop\nwidth = 80 ; remark\n",
                 {{"target", txt("desktop")}},
                 false,
                 true},
        LoadCase{
            "ByteOrderMarkIsUnreadable", "\xEF\xBB\xBF[Settings]\nwidth = 120\n", {}, false, true},
        LoadCase{"NotUtf8IsUnreadable", "[Settings]\ntarget = \xff\xfe\n", {}, false, true},
        LoadCase{
            "DuplicateKeyIsUnreadable", "[Settings]\nwidth = 100\nWIDTH = 120\n", {}, false, true},
        LoadCase{"DuplicateSectionIsUnreadable",
                 "[Settings]\nwidth = 100\n[Settings]\n",
                 {},
                 false,
                 true},
        LoadCase{"EntryBeforeSectionIsUnreadable", "width = 100\n[Settings]\n", {}, false, true},
        LoadCase{"LineWithoutDelimiterIsUnreadable", "[Settings]\nwidth 100\n", {}, false, true},
        LoadCase{"CommentsBlankLinesAndLineEnds",
                 "# top\r\n[Settings]\r\n\r\n  ; note\rtarget = window\rline_color =  blue  \n",
                 {{"target", txt("window")}, {"line_color", txt("blue")}},
                 true,
                 false},
        LoadCase{"DeeperIndentContinuesTheValue",
                 "[Settings]\ntarget = rect\n   more text\n# comment\n  last\nwidth = 70\n",
                 {{"target", txt("rect\nmore text\nlast")}, {"width", num(70)}},
                 true,
                 false},
        LoadCase{
            "ContinuedNumberIsNotAWholeNumber", "[Settings]\nwidth = 70\n  80\n", {}, false, true},
        LoadCase{"PercentSignIsLiteral",
                 "[Settings]\nline_color = 100%\n",
                 {{"line_color", txt("100%")}},
                 true,
                 false}),
    [](const ::testing::TestParamInfo<LoadCase> &info) { return std::string(info.param.name); });

TEST(SaveSettings, DefaultsGiveTheExactLayout)
{
    TempWorkingDirectory cwd;
    ASSERT_TRUE(save_settings_to_ini(ConfigMap()));
    EXPECT_EQ(TempWorkingDirectory::read(cwd.file("setting.ini")), DEFAULT_FILE);
}

TEST(SaveSettings, OnlyTheMapSurvivesARoundTrip)
{
    TempWorkingDirectory cwd;
    TempWorkingDirectory::write(cwd.file("setting.ini"), "\xEF\xBB\xBF[Settings]\nwidth = 1\n");
    ConfigMap config;
    bool show_frame_var = true;
    {
        ScopedDiagnosticCapture quiet;
        load_settings_from_ini(config, show_frame_var);
    }
    EXPECT_EQ(config, ConfigMap());
    ASSERT_TRUE(save_settings_to_ini(config));
    EXPECT_EQ(TempWorkingDirectory::read(cwd.file("setting.ini")), DEFAULT_FILE);

    TempWorkingDirectory::write(cwd.file("setting.ini"),
                                "; remark\n[Settings]\nUnknown = 1\nShow_Frame = true\n"
                                "enable_header_fallback = True\n[Other]\na = b\n"
                                "[developer]\nENABLE_HEADER_FALLBACK = True\n");
    load_settings_from_ini(config, show_frame_var);
    ASSERT_TRUE(save_settings_to_ini(config));
    QByteArray expected = DEFAULT_FILE;
    expected.replace("show_frame = True", "show_frame = true");
    expected.replace("enable_header_fallback = False", "enable_header_fallback = True");
    EXPECT_EQ(TempWorkingDirectory::read(cwd.file("setting.ini")), expected);
}

TEST(LoadSettings, MissingFileChangesNothing)
{
    TempWorkingDirectory cwd;
    ConfigMap config;
    config.set("show_frame", QStringLiteral("False"));
    bool show_frame_var = true;
    ScopedDiagnosticCapture capture;
    load_settings_from_ini(config, show_frame_var);
    EXPECT_TRUE(show_frame_var);
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(LoadSettings, FileThatCannotBeOpenedReadsAsEmpty)
{
    TempWorkingDirectory cwd;
    QDir(cwd.path()).mkdir("setting.ini");
    ConfigMap config;
    config.set("show_frame", QStringLiteral("False"));
    bool show_frame_var = true;
    ScopedDiagnosticCapture capture;
    load_settings_from_ini(config, show_frame_var);
    EXPECT_FALSE(show_frame_var);
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(SaveSettings, FailureKeepsTheFormerFileAndSaysSo)
{
    TempWorkingDirectory cwd;
    const QString blocked = cwd.file("missing-folder/setting.ini");
    ScopedDiagnosticCapture capture;
    EXPECT_FALSE(save_settings_to_ini(ConfigMap(), blocked));
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(capture.lines()[0].startsWith(QStringLiteral("INI保存エラー: ")));
}

// A file that did not load is the user's until the program writes over it: it is kept beside the
// new one once, before the first write, and only then.
TEST(SaveSettings, AFileThatDidNotLoadIsKeptBeforeTheFirstWrite)
{
    const std::pair<const char *, QByteArray> broken[] = {
        {"not a number", "[Settings]\ntarget = window\nwidth = abc\n# mine\nline_color = blue\n"},
        {"not UTF-8", "[Settings]\ntarget = \xff\n"},
        {"unreadable", "[Settings]\nwidth 80\n"},
    };
    for (const auto &[name, file] : broken) {
        TempWorkingDirectory cwd;
        TempWorkingDirectory::write(cwd.file("setting.ini"), file);
        Configuration configuration;
        ScopedDiagnosticCapture capture;
        load_configuration(configuration);
        ASSERT_EQ(capture.lines().size(), 1) << name;

        configuration.current_config.set("sash_pos", QStringLiteral("300"));
        ASSERT_TRUE(save_configuration(configuration)) << name;
        EXPECT_EQ(TempWorkingDirectory::read(cwd.file("setting.ini.bak")), file) << name;
        EXPECT_EQ(TempWorkingDirectory::read(cwd.file("setting.ini")),
                  settings_file_bytes(configuration.current_config))
            << name;
        ASSERT_EQ(capture.lines().size(), 2) << name;
        EXPECT_EQ(capture.lines()[1],
                  QStringLiteral("INI退避: 読み込めなかった設定ファイルを setting.ini.bak "
                                 "として残しました"));

        // The next write is over the program's own file: the backup stays the user's.
        configuration.current_config.set("sash_pos", QStringLiteral("310"));
        ASSERT_TRUE(save_configuration(configuration)) << name;
        EXPECT_EQ(TempWorkingDirectory::read(cwd.file("setting.ini.bak")), file) << name;
        EXPECT_EQ(capture.lines().size(), 2) << name;
    }
}

TEST(SaveSettings, NoBackupAfterACleanLoadAndNoWriteWithoutOne)
{
    for (const bool with_file : {false, true}) {
        TempWorkingDirectory cwd;
        if (with_file)
            TempWorkingDirectory::write(cwd.file("setting.ini"), "[Settings]\nwidth = 90\n");
        Configuration configuration;
        load_configuration(configuration);
        ASSERT_TRUE(save_configuration(configuration));
        EXPECT_FALSE(QFile::exists(cwd.file("setting.ini.bak"))) << with_file;
    }

    // The backup cannot be made: the user's file is not written over either.
    TempWorkingDirectory cwd;
    const QByteArray file = "[Settings]\nwidth = abc\n";
    TempWorkingDirectory::write(cwd.file("setting.ini"), file);
    QDir(cwd.path()).mkpath("setting.ini.bak/inside");
    Configuration configuration;
    ScopedDiagnosticCapture capture;
    load_configuration(configuration);
    EXPECT_FALSE(save_configuration(configuration));
    EXPECT_EQ(TempWorkingDirectory::read(cwd.file("setting.ini")), file);
    ASSERT_EQ(capture.lines().size(), 2);
    EXPECT_TRUE(capture.lines()[1].startsWith(QStringLiteral("INI保存エラー: ")))
        << capture.lines()[1].toStdString();
}

TEST(ConfigMap, KeepsOrderAndTypes)
{
    ConfigMap config;
    EXPECT_EQ(ConfigMap::keys().size(), 18);
    EXPECT_EQ(ConfigMap::keys().first(), "win_geometry");
    EXPECT_EQ(ConfigMap::keys().last(), "enable_header_fallback");
    config.set("width", QStringLiteral("95"));
    EXPECT_EQ(config.value("width"), ConfigMap::Value(qint64(95)));
    config.set("sash_pos", qint64(300));
    EXPECT_EQ(config.value("sash_pos"), ConfigMap::Value(QStringLiteral("300")));
    config.set("not_a_key", QStringLiteral("x"));
    EXPECT_EQ(config.text("not_a_key"), QString());
}

} // namespace
