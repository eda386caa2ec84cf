#include "support/build_paths.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widget tests run without a display unless the caller chose a platform: on Qt's offscreen
// platform with one 1920 x 1080 screen (its own default is 800 x 800) whose windows get a
// frame of 2 pixels, as under a window manager.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", build_paths::offscreen_platform().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
