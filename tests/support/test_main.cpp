#include "platform/QtDialogs.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    // Headless, in a known locale, and knowing where the sources (golden files) are,
    // whether run by ctest or by hand.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_SOURCE"))
        qputenv("CORVANE_TEST_SOURCE", CORVANE_SOURCE_DIR);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The windows are tried in the language the program starts in, whatever the locale above.
    Dialogs::startInFrench();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
