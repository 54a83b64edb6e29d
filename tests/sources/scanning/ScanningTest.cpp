// Scanning as an operator does it, on SANE's own virtual scanner slowed down to last like a
// real one: the workspace keeps repainting behind the progress dialog, a cancel keeps the
// photo, a double click scans once, the settings chosen under "Настроить" are used by the
// load button, and a scan too large to hold is refused before it is read.

#include "WorkspaceFixture.h"

#include "sources/FrmParameters.h"
#include "workspace/AppGlobals.h"

#include "imaging/scan/Scanner.h"

#include "SaneTestDevice.h"
#include "ScanWatch.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using vt::test::scan::g_calls;
using vt::test::scan::PaintCounter;
using vt::test::scan::SaneTestDeviceScope;
using vt::test::scan::Ticker;
using vt::test::scan::VisibleWindow;

namespace {

// 80 x 100 mm at 600 dpi in grey: 1890 x 2362 pixels, 4.4 MB, some seconds to read.
constexpr long long kLongScanBytes = 1890LL * 2362;

class Scanning : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        gOpenPhotoFrom = QStringLiteral("3");
        gTwainName = QStringLiteral("test:0");
        gTwainPreview = 0;
    }
    void TearDown() override
    {
        imaging::Scanner::InstallDialog({});
        WorkspaceTest::TearDown();
    }

    // The workspace on screen with a photo from a file.
    TrimAndRotate& LoadWithPhoto()
    {
        TrimAndRotate& w = Load();
        w.show();
        QImage photo(300, 400, QImage::Format_RGB32);
        photo.fill(qRgb(200, 40, 40));
        const QString path = programDir + QStringLiteral("/photo.png");
        EXPECT_TRUE(photo.save(path));
        std::int16_t turns = 0;
        w.GetPhoto(1, turns, true, path);
        EXPECT_NE(w.LeadSource->Bitmap(), 0);
        return w;
    }

    // Clicks as the window system delivers them: queued, to be taken when the program
    // next looks at its events (a double click is press, release, double click, release).
    static void PostClicks(QWidget* target, bool doubleClick)
    {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        std::vector<QEvent::Type> types{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
        if (doubleClick) types.insert(types.end(), {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease});
        for (QEvent::Type type : types) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QCoreApplication::postEvent(
                target, new QMouseEvent(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier));
        }
    }
};

TEST_F(Scanning, ProgressShowsWhileTheWindowRepaintsAndACancelKeepsThePhoto)
{
    SaneTestDeviceScope device({"mode Gray", "resolution 600.0", "read-delay-duration 50000"});
    TrimAndRotate& w = LoadWithPhoto();
    const long before = w.LeadSource->Bitmap();
    PaintCounter painted(&w);

    int percent = 0;
    QString label;
    bool modal = false;
    bool repainted = false;
    Ticker operatorSteps([&] {
        QWidget* dialog = VisibleWindow("frmScanProgress");
        if (!dialog) return false;
        // Behind the dialog the workspace still repaints.
        if (!repainted) {
            if (painted.count == 0) {
                w.update();
                return false;
            }
            repainted = true;
        }
        percent = dialog->findChild<QProgressBar*>("prgScan")->value();
        if (percent == 0) return false;
        label = dialog->findChild<QLabel*>("lblStatus")->text();
        modal = QApplication::activeModalWidget() == dialog;
        dialog->findChild<QPushButton*>("CancelButton")->click();
        return true;
    });
    w.ShootBtn_Click();

    EXPECT_TRUE(operatorSteps.Done());
    EXPECT_TRUE(repainted);
    EXPECT_GT(percent, 0);
    EXPECT_LT(percent, 100);
    EXPECT_EQ(label, "Сканирование…");
    EXPECT_TRUE(modal);
    // The device was told in the middle of its data, and nothing of it arrived.
    EXPECT_EQ(g_calls.cancelsWhileScanning.load(), 1);
    EXPECT_LT(g_calls.bytes.load(), kLongScanBytes);
    EXPECT_EQ(g_calls.starts.load(), 1);
    EXPECT_EQ(g_calls.closes.load(), g_calls.opens.load());
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
    EXPECT_EQ(w.LeadSource->Bitmap(), before);
    EXPECT_FALSE(w.LeadDispl->isHidden());
    EXPECT_EQ(VisibleWindow("frmScanProgress"), nullptr);
    EXPECT_TRUE(w.isEnabled());

    // The next scan works as ever.
    SaneTestDeviceScope quick;
    w.ShootBtn_Click();
    EXPECT_NE(w.LeadSource->Bitmap(), before);
    EXPECT_EQ(w.LeadSource->Picture().Image().size(), QSize(157, 196));
}

TEST_F(Scanning, ADoubleClickOnTheLoadButtonScansOnce)
{
    SaneTestDeviceScope device({"read-delay-duration 20000"});
    TrimAndRotate& w = LoadWithPhoto();
    const long before = w.LeadSource->Bitmap();
    PostClicks(w.ShootBtn, true);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(g_calls.starts.load(), 1);
    EXPECT_NE(w.LeadSource->Bitmap(), before);
    EXPECT_EQ(w.LeadSource->Picture().Image().size(), QSize(157, 196));
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
}

// The device starts in colour at 50 dpi; Gray at 150 dpi is chosen in the settings dialog of
// "Настроить" in the loading-parameters window.
TEST_F(Scanning, GreyAt150ChosenUnderSetupIsWhatTheLoadButtonScans)
{
    SaneTestDeviceScope device;
    TrimAndRotate& w = LoadWithPhoto();

    FrmParameters parameters;
    parameters.Form_Load();
    ASSERT_EQ(parameters.TwainList->currentText(), "test:0");
    QString startMode;
    int startResolution = 0;
    Ticker chooser([&] {
        QWidget* dialog = VisibleWindow("frmScanSettings");
        if (!dialog) return false;
        auto* mode = dialog->findChild<QComboBox*>("cmbMode");
        auto* resolution = dialog->findChild<QSpinBox*>("spnResolution");
        startMode = mode->currentText();
        startResolution = resolution->value();
        mode->setCurrentText(QStringLiteral("Gray"));
        resolution->setValue(150);
        dialog->findChild<QPushButton*>("OKButton")->click();
        return true;
    });
    parameters.TwSelectButton_Click();
    EXPECT_EQ(startMode, "Color");
    EXPECT_EQ(startResolution, 50);
    ASSERT_NE(parameters.LEAD1->Bitmap(), 0);
    EXPECT_EQ(parameters.LEAD1->Picture().Image().size(), QSize(472, 590));
    parameters.Form_Unload();

    // The load button, without the dialog, scans with the same settings.
    gTwainPreview = 0;
    w.ShootBtn_Click();
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
    EXPECT_EQ(w.LeadSource->Picture().Image().size(), QSize(472, 590));
    EXPECT_EQ(w.LeadSource->ResolutionX(), 150);
    EXPECT_TRUE(w.SourceIsGrey);

    // With the dialog, it starts from them; a cancel there is silent.
    gTwainPreview = 1;
    const long before = w.LeadSource->Bitmap();
    Ticker looker([&] {
        QWidget* dialog = VisibleWindow("frmScanSettings");
        if (!dialog) return false;
        startMode = dialog->findChild<QComboBox*>("cmbMode")->currentText();
        startResolution = dialog->findChild<QSpinBox*>("spnResolution")->value();
        dialog->findChild<QPushButton*>("CancelButton")->click();
        return true;
    });
    w.ShootBtn_Click();
    EXPECT_EQ(startMode, "Gray");
    EXPECT_EQ(startResolution, 150);
    EXPECT_EQ(w.LeadSource->Bitmap(), before);
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
}

// A metre square at 1200 dpi: 47244 x 47244 pixels, far beyond what a picture may hold.
TEST_F(Scanning, ScanAnnouncedLargerThanAPictureMayBeIsRefusedBeforeItIsRead)
{
    SaneTestDeviceScope device({"geometry_max 1000.0", "br_x 1000.0", "br_y 1000.0", "resolution 1200.0", "mode Gray"});
    TrimAndRotate& w = LoadWithPhoto();
    const long before = w.LeadSource->Bitmap();
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Недостаточно памяти"));
    w.ShootBtn_Click();
    EXPECT_EQ(prompts->Pending(), 0u);
    // Not even started: the device's estimate before the start tells the size.
    EXPECT_EQ(g_calls.starts.load(), 0);
    EXPECT_EQ(g_calls.reads.load(), 0);
    EXPECT_EQ(g_calls.closes.load(), 1);
    EXPECT_EQ(w.LeadSource->Bitmap(), before);
}

}  // namespace
