#include "capture/ocr_engines.h"
#include "core/diagnostics.h"
#include "fakes/fake_ocr_engine.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

QImage some_image()
{
    QImage image(240, 80, QImage::Format_RGB888);
    image.fill(Qt::white);
    return image;
}

TEST(WindowsOcr, WithoutTheRuntimeGivesNothingAtOnce)
{
    FakeOcrEngine engine;
    engine.text = "never";
    engine.present = false;
    ScopedDiagnosticCapture capture;
    EXPECT_EQ(run_windows_sdk_ocr(some_image(), engine), "");
    EXPECT_EQ(engine.calls, 0);
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(WindowsOcr, RuntimeTextComesBackUnchangedAndFailuresBecomeALine)
{
    FakeOcrEngine engine;
    engine.text = " 保存\r\n";
    ScopedDiagnosticCapture capture;
    EXPECT_EQ(run_windows_sdk_ocr(some_image(), engine), " 保存\r\n");
    engine.fails = true;
    EXPECT_EQ(run_windows_sdk_ocr(some_image(), engine), "");
    EXPECT_EQ(capture.lines(), QStringList{"Windows OCR処理エラー: engine refused the image"});
}

} // namespace
