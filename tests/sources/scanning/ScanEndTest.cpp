// The program's end after scans, in a child process that scans and ends as the program does
// (tests/support/scan/ScanEndChild.cpp): however many scans were cancelled, and whatever the
// device still does, the process is gone within ten seconds of its last scan.

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct EndCase {
    const char* label;
    QStringList arguments;
    int scanSeconds;  // what the scans may take before the end
};

class ScanEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ScanEnd, TheProcessEndsWithinTenSecondsOfItsLastScan)
{
    const EndCase& c = GetParam();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(VT_SCAN_END_CHILD), c.arguments);
    ASSERT_TRUE(child.waitForStarted()) << child.errorString().toStdString();
    QByteArray said;
    while (!said.contains("scanned\n") && child.waitForReadyRead(c.scanSeconds * 1000))
        said += child.readAllStandardOutput();
    said += child.readAllStandardOutput();
    const bool scanned = said.contains("scanned\n");
    const bool ended = scanned && child.waitForFinished(10000);
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(scanned) << "the scans did not end";
    ASSERT_TRUE(ended) << "the process hung at its end";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ScanEnd,
    ::testing::Values(
        // The operator's way: every scan cancelled from its progress dialog, then a quit during one.
        EndCase{"CancelledFromTheDialogThenQuit", {QStringLiteral("dialog-cycles"), QStringLiteral("12")}, 90},
        // Many stops while the device's own reader waits on its full pipe.
        EndCase{"StoppedInTheMiddleOfTheData", {QStringLiteral("device-cycles"), QStringLiteral("400")}, 60},
        // A read that never returns: the quit comes back within its bound and the process ends
        // without tearing the libraries down under the scan's thread.
        EndCase{"QuitDuringAReadThatNeverReturns", {QStringLiteral("blocked-quit")}, 30}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
