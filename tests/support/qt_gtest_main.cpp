// main() for GoogleTest suites that need a Qt application object. Runs headless unless the
// caller chose a platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#ifdef QUILLON_TEST_WIDGETS
#include <QApplication>
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
#ifdef QUILLON_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
