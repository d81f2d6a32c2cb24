// The programs that test code without windows run without Qt Widgets.
#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    // In a known locale, and knowing where the sources (golden files) are,
    // whether run by ctest or by hand.
    qputenv("LC_ALL", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_SOURCE"))
        qputenv("CORVANE_TEST_SOURCE", CORVANE_SOURCE_DIR);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
