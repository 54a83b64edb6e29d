#include "TestEnvironment.h"
#include "XServer.h"

#include <QApplication>
#include <gmock/gmock.h>

// Tests on a private X server: the server (and the window manager of the variant) starts
// before the application connects to it.
int main(int argc, char** argv)
{
    vt::test::PrepareProcessEnvironment();
    vt::test::StartPrivateXServer();
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
