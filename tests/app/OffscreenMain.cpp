#include <gtest/gtest.h>

#include <QApplication>

// Widgets need an application object on the main thread; the offscreen
// platform lets them run without a display.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
