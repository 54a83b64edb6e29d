/*
 * Runs the tests under a QApplication, in a temporary home.
 */
#include "TestEnvironment.h"

#include <QApplication>
#include <cstdlib>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    vt::test::PrepareProcessEnvironment();
    // QApplication reads this when constructed; a platform already set wins.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
