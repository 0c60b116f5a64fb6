#include <gtest/gtest.h>

#include <QCoreApplication>

// The main queue runs its operations from the Qt event loop of the main
// thread, so the tests run with an application object on that thread.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
