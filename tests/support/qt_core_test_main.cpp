#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests without widgets that still need an event loop (processes, timers).
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
