#include "core/diagnostics.h"
#include "platform/facilities.h"
#include "platform/tesseract/tesseract_backend.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

TEST(FacilityProbe, ForcedOffFacilitiesAreReportedInOrder)
{
    qputenv("TOREBINA_DISABLE", "all");
    ScopedDiagnosticCapture capture;
    const Facilities f = probe_facilities();
    qunsetenv("TOREBINA_DISABLE");

    // Null backends stand in for every absent facility, and say so.
    EXPECT_FALSE(f.cursor_position->available());
    EXPECT_FALSE(f.input_hooks->available());
    EXPECT_FALSE(f.has_image_library);
    EXPECT_FALSE(f.screen_grabber->available());
    EXPECT_FALSE(f.windows_ocr->available());
    EXPECT_FALSE(f.tesseract->available());
    EXPECT_FALSE(f.uia_client->available());
    EXPECT_FALSE(f.window_system->available());
    EXPECT_FALSE(f.cursor_position->query());
    EXPECT_FALSE(f.input_hooks->create_mouse_hook({})->start());
    EXPECT_THROW(f.screen_grabber->grab_all(), std::exception);
    EXPECT_THROW(f.window_system->window_from_point(1, 1), std::exception);
    // Opening files is no optional facility: the opener is there even with everything off.
    EXPECT_NE(f.file_opener, nullptr);

    const QStringList lines = capture.lines();
    const QStringList facilities = {
        QStringLiteral("カーソル位置の取得"),     QStringLiteral("グローバル入力フック"),
        QStringLiteral("画像ライブラリ"),         QStringLiteral("画面キャプチャ"),
        QStringLiteral("Tesseract OCR エンジン"), QStringLiteral("UI オートメーション (AT-SPI)")};
    ASSERT_EQ(lines.size(), facilities.size()) << lines.join('\n').toStdString();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("機能チェック: ") + facilities[i]))
            << lines[i].toStdString();
}

// Which models read the captions shows once at the start: the folder of the data in use.
TEST(FacilityProbe, TheLanguageDataInUseArePrintedOnce)
{
    qputenv("TOREBINA_DISABLE", "cursor,hooks,image,grabber,uia,windows");
    ScopedDiagnosticCapture capture;
    const Facilities f = probe_facilities();
    qunsetenv("TOREBINA_DISABLE");

    ASSERT_TRUE(f.tesseract->available());
    const QString folder =
        choose_language_data(language_data_folders(), TESSERACT_LANGUAGES).folder;
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(capture.lines().filter(QStringLiteral("Tesseract 言語データ")),
              QStringList{QStringLiteral("Tesseract 言語データ: ") + folder});
}

} // namespace
