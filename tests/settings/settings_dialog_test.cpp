#include "core/diagnostics.h"
#include "settings/settings_dialog.h"
#include "support/qt_print.h"
#include "support/test_world.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A dialog over the world's configuration, saving into the world's folder.
struct Dialog : TestWorld
{
    std::unique_ptr<SettingsDialog> make()
    {
        return std::make_unique<SettingsDialog>(configuration, nullptr, cwd.file("setting.ini"));
    }
};

TEST(SettingsDialog, ShowsEveryControlOfTheDesign)
{
    Dialog d;
    const auto dialog = d.make();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("詳細設定"));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "a fixed size";
    EXPECT_GE(dialog->width(), 480);
    EXPECT_GE(dialog->height(), 410);
    QStringList groups;
    for (const QGroupBox *group : dialog->findChildren<QGroupBox *>())
        groups.append(group->title());
    EXPECT_EQ(groups, (QStringList{QStringLiteral("キャプチャ＆動作設定"),
                                   QStringLiteral("読み取り方法 ＆ OCR詳細設定"),
                                   QStringLiteral("監視領域サイズ ＆ 枠線スタイル")}));
    EXPECT_EQ(dialog->cmb_target->count(), 3);
    EXPECT_EQ(dialog->cmb_target->itemText(1), QStringLiteral("アクティブ窓 (window)"));
    EXPECT_EQ(dialog->cmb_color->itemText(4), "black");
    EXPECT_EQ(dialog->cmb_thick->itemText(0), "1");
    EXPECT_EQ(dialog->ent_width_val->width(), 40);
    EXPECT_EQ(dialog->ent_thumb_h->width(), 35);
    EXPECT_EQ(dialog->sld_width->minimum(), 50);
    EXPECT_EQ(dialog->sld_height->minimum(), 20);
    EXPECT_EQ(dialog->btn_ok->text(), QStringLiteral("設定を保存"));
    EXPECT_EQ(dialog->btn_ok->height(), 28);
    EXPECT_EQ(dialog->btn_ok->styleSheet(),
              "background-color: #2980b9; color: white; font-weight: bold; border-radius: 3px;");
    // Every control has room for what it says.
    for (const QCheckBox *box : dialog->findChildren<QCheckBox *>())
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text();
}

TEST(SettingsDialog, StoredValuesShowAndAreSavedUntouched)
{
    struct Case
    {
        const char *key;
        QVariant stored;
        std::function<QString(SettingsDialog &)> shown;
        QString shown_expected;
        QString saved;
    };
    const Case cases[] = {
        {"width", qint64(20),
         [](SettingsDialog &s) {
             return s.ent_width_val->text() + "/" + QString::number(s.sld_width->value());
         },
         "20/50", "50"},
        {"width", qint64(1200),
         [](SettingsDialog &s) {
             return s.ent_width_val->text() + "/" + QString::number(s.sld_width->value());
         },
         "1200/1000", "1000"},
        {"height", qint64(45),
         [](SettingsDialog &s) {
             return s.ent_height_val->text() + "/" + QString::number(s.sld_height->value());
         },
         "45/45", "45"},
        {"line_color", "purple", [](SettingsDialog &s) { return s.cmb_color->currentText(); },
         "red", "red"},
        {"line_color", "green", [](SettingsDialog &s) { return s.cmb_color->currentText(); },
         "green", "green"},
        {"line_width", qint64(9), [](SettingsDialog &s) { return s.cmb_thick->currentText(); }, "1",
         "1"},
        {"line_width", qint64(4), [](SettingsDialog &s) { return s.cmb_thick->currentText(); }, "4",
         "4"},
        {"target", "Window",
         [](SettingsDialog &s) { return QString::number(s.cmb_target->currentIndex()); }, "0",
         "rect"},
        {"target", "desktop",
         [](SettingsDialog &s) { return QString::number(s.cmb_target->currentIndex()); }, "2",
         "desktop"},
        {"show_frame", "true",
         [](SettingsDialog &s) { return QString::number(s.chk_show_frame->isChecked()); }, "0",
         "False"},
        {"use_uia", "True",
         [](SettingsDialog &s) { return QString::number(s.chk_use_uia->isChecked()); }, "1",
         "True"},
    };
    for (const Case &c : cases) {
        Dialog d;
        const QString key = QString::fromLatin1(c.key);
        if (c.stored.typeId() == QMetaType::LongLong)
            d.config().set(key, c.stored.toLongLong());
        else
            d.config().set(key, c.stored.toString());
        const auto dialog = d.make();
        EXPECT_EQ(c.shown(*dialog), c.shown_expected) << c.key;
        dialog->btn_ok->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(d.config().text(key), c.saved) << c.key;
        EXPECT_TRUE(TempWorkingDirectory::read(d.cwd.file("setting.ini"))
                        .contains((key + " = " + c.saved).toUtf8()))
            << c.key;
    }
}

TEST(SettingsDialog, TypedSizesMoveTheSliderOnlyWhenTheyAreWholeNumbersInRange)
{
    struct Case
    {
        const char *typed; // UTF-8
        bool key_by_key;
        int slider;
        const char *field; // UTF-8
    };
    const Case cases[] = {
        {"5000", true, 500, "5000"}, // 50, then 500, where it stays
        {"5000", false, 80, "5000"}, // pasted in one piece
        {"abc", false, 80, "abc"},
        {"300", false, 300, "300"},
        {" \xef\xbc\x93\xef\xbc\x90\xef\xbc\x90 ", false, 300, "300"}, // full-width ３００
        {"\xef\xbc\x8b"
         "120",
         false, 120, "120"}, // full-width plus
        {"-60", false, 80, "-60"},
        {"49", false, 80, "49"},
        {"1000", false, 1000, "1000"},
    };
    for (const Case &c : cases) {
        Dialog d;
        const auto dialog = d.make();
        QLineEdit *field = dialog->ent_width_val;
        const QString typed = QString::fromUtf8(c.typed);
        if (c.key_by_key) {
            field->clear();
            QTest::keyClicks(field, typed);
        } else {
            field->setText(typed);
        }
        EXPECT_EQ(dialog->sld_width->value(), c.slider) << c.typed;
        EXPECT_EQ(field->text(), QString::fromUtf8(c.field)) << c.typed;
        dialog->btn_ok->click();
        EXPECT_EQ(d.config().number("width"), c.slider) << "the slider is saved, not the text";
    }
    Dialog d;
    const auto dialog = d.make();
    dialog->sld_height->setValue(700);
    EXPECT_EQ(dialog->ent_height_val->text(), "700");
}

TEST(SettingsDialog, ThumbnailHeightIsTakenOnlyFrom30To120)
{
    const std::pair<const char *, qint64> cases[] = {{"29", 60},  {"30", 30},  {"120", 120},
                                                     {"121", 60}, {"abc", 60}, {" 45 ", 45}};
    for (const auto &[typed, saved] : cases) {
        Dialog d;
        const auto dialog = d.make();
        dialog->ent_thumb_h->setText(QString::fromLatin1(typed));
        dialog->btn_ok->click();
        EXPECT_EQ(d.config().number("thumb_height"), saved) << typed;
    }
}

// A value outside a field's range is not replaced in silence: the field is marked and its
// tooltip gives the range and what a save keeps.
TEST(SettingsDialog, OutOfRangeValuesShowTheirRange)
{
    struct Case
    {
        QLineEdit *SettingsDialog::*field;
        const char *typed;
        bool in_range;
        QString tooltip;
    };
    const Case cases[] = {
        {&SettingsDialog::ent_width_val, "300", true, QStringLiteral("50～1000 の整数")},
        {&SettingsDialog::ent_width_val, "2000", false,
         QStringLiteral("50～1000 の整数を入力してください（保存されるのは 300）")},
        {&SettingsDialog::ent_height_val, "10", false,
         QStringLiteral("20～1000 の整数を入力してください（保存されるのは 100）")},
        {&SettingsDialog::ent_thumb_h, "121", false,
         QStringLiteral("30～120 の整数を入力してください（保存されるのは 60）")},
        {&SettingsDialog::ent_thumb_h, "abc", false,
         QStringLiteral("30～120 の整数を入力してください（保存されるのは 60）")},
        {&SettingsDialog::ent_thumb_h, "45", true, QStringLiteral("30～120 の整数")},
    };
    Dialog d;
    d.config().set("width", qint64(300));
    d.config().set("height", qint64(100));
    d.config().set("thumb_height", qint64(60));
    const auto dialog = d.make();
    for (const Case &c : cases) {
        QLineEdit *field = dialog.get()->*c.field;
        field->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(field->styleSheet().isEmpty(), c.in_range) << c.typed;
        EXPECT_EQ(field->toolTip(), c.tooltip) << c.typed;
    }
}

TEST(SettingsDialog, SavingFromTheWindowAppliesAtOnce)
{
    TestWorld w;
    w.prompts.use_dialog = [](QDialog &dialog) {
        auto &settings = static_cast<SettingsDialog &>(dialog);
        settings.chk_show_frame->setChecked(false);
        settings.ent_width_val->setText("120");
        settings.btn_ok->click();
    };
    w.widget<QPushButton>("btn_settings")->click();
    EXPECT_EQ(w.status(), QStringLiteral("設定を保存し、反映しました。"));
    EXPECT_FALSE(w.configuration.show_frame_var);
    EXPECT_EQ(w.config().number("width"), 120);
    EXPECT_TRUE(TempWorkingDirectory::read(w.cwd.file("setting.ini")).contains("width = 120"));
}

TEST(SettingsDialog, EscapeChangesAndWritesNothing)
{
    TestWorld w;
    w.prompts.use_dialog = [](QDialog &dialog) {
        auto &settings = static_cast<SettingsDialog &>(dialog);
        settings.ent_width_val->setText("120");
        settings.show();
        QTest::keyClick(&settings, Qt::Key_Escape);
    };
    const QString status = w.status();
    const ConfigMap before = w.config();
    w.widget<QPushButton>("btn_settings")->click();
    EXPECT_EQ(w.status(), status);
    EXPECT_EQ(w.config(), before);
    EXPECT_FALSE(QFile::exists(w.cwd.file("setting.ini")));
}

TEST(SettingsDialog, AFailedWriteStillClosesAcceptedWithTheStatus)
{
    TestWorld w;
    QDir().mkpath(w.cwd.file("setting.ini")); // nothing can be written there
    w.prompts.use_dialog = [](QDialog &dialog) {
        auto &settings = static_cast<SettingsDialog &>(dialog);
        settings.ent_width_val->setText("150");
        settings.btn_ok->click();
    };
    ScopedDiagnosticCapture capture;
    w.widget<QPushButton>("btn_settings")->click();
    EXPECT_EQ(w.status(), QStringLiteral("設定を保存し、反映しました。"));
    EXPECT_EQ(w.config().number("width"), 150) << "in force for this run";
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(capture.lines()[0].startsWith(QStringLiteral("INI保存エラー: ")));
}

// The dialog writes through the same save as the window's close: a settings file that did not
// load is the user's, and is kept before the dialog's first write over it.
TEST(SettingsDialog, SavingOverAFileThatDidNotLoadKeepsItFirst)
{
    Dialog d;
    const QString path = d.cwd.file("setting.ini");
    const QByteArray file = "[Settings]\ntarget = window\nwidth = abc\n# mine\n";
    TempWorkingDirectory::write(path, file);
    ScopedDiagnosticCapture capture;
    load_configuration(d.configuration, path);
    const auto dialog = d.make();
    dialog->ent_width_val->setText("120");
    dialog->btn_ok->click();

    EXPECT_EQ(TempWorkingDirectory::read(d.cwd.file("setting.ini.bak")), file);
    EXPECT_EQ(TempWorkingDirectory::read(path), settings_file_bytes(d.config()));
    EXPECT_EQ(d.config().number("width"), 120);
    ASSERT_EQ(capture.lines().size(), 2);
    EXPECT_EQ(capture.lines()[1], QStringLiteral("INI退避: 読み込めなかった設定ファイルを "
                                                 "setting.ini.bak として残しました"));
}

} // namespace
