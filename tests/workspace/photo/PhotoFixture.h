#pragma once
// The workspace window with drawn test photos written into its program folder.

#include "WorkspaceFixture.h"

#include "sources/CameraWindowCalls.h"

#include "imaging/Codecs.h"
#include "imaging/Fitting.h"
#include "imaging/Picture.h"

#include <QImage>

// A colour photo of w x h pixels: mid grey with a red top-left pixel block and a blue
// bottom-right one, so that turns can be told apart.
inline QImage ColourPhoto(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(120, 120, 120));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            img.setPixel(x, y, qRgb(255, 0, 0));
            img.setPixel(w - 1 - x, h - 1 - y, qRgb(0, 0, 255));
        }
    return img;
}

class PhotoTest : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        gTwainName.clear();
        gTwainPreview = 0;
        gPhotoFileTitle.clear();
        // The two current profiles, as the settings loader makes sure they exist.
        for (const QString& name : {kCurrentProfile, kCurrentProfileBW})
            settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), name, kZeroAdjustment);
        gSelectedImParamName = kCurrentProfile;
        gSelectedImParamNameBW = kCurrentProfileBW;
        saved_ = CameraWindow();
        CameraWindow().FormSturtUp = [this](TrimAndRotate&, bool& failed) {
            ++cameraStarts;
            failed = cameraFails;
        };
        CameraWindow().ShowModal = [this](QWidget* owner) {
            cameraOwner = owner;
            workspaceEnabledDuringCamera = window->isEnabled();
            if (cameraPicture) {
                window->LeadSource->SetBitmap(*cameraPicture);
                cameraDelivered = true;
            }
        };
        CameraWindow().PhotoReceived = [this] { return cameraDelivered; };
    }
    void TearDown() override
    {
        CameraWindow() = saved_;
        WorkspaceTest::TearDown();
    }

    QString Write(const QString& name, const QImage& img)
    {
        const QString path = programDir + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(img.save(path)) << path.toStdString();
        return path;
    }

    // A BMP with its own resolution written by the imaging layer.
    QString WriteBmp(const QString& name, const QImage& img, int dpiX, int dpiY)
    {
        imaging::Picture pic(img);
        pic.SetResolution(dpiX, dpiY);
        const QString path = programDir + QLatin1Char('/') + name;
        imaging::SavePicture(pic, path, imaging::FileType::BMP, 24);
        return path;
    }

    // Loads a file through source 1 with the given quarter turns and the tilt reset.
    void LoadFile(TrimAndRotate& w, const QString& path, std::int16_t turns = 0)
    {
        w.GetPhoto(1, turns, true, path);
    }

    // The photo shown is untrimmed, with its frame and the tools of a photo.
    static void ExpectPhotoShown(TrimAndRotate& w)
    {
        EXPECT_NE(w.LeadSource->Bitmap(), 0);
        EXPECT_NE(w.LeadDispl->Bitmap(), 0);
        EXPECT_NE(w.LeadTemp->Bitmap(), 0);
        EXPECT_FALSE(w.LeadDispl->isHidden());
        EXPECT_TRUE(w.SelRectExist);
        EXPECT_TRUE(w.NotFramed);
        EXPECT_TRUE(w.btnCut->isEnabled());
        EXPECT_TRUE(w.RotateSlider->isEnabled());
        EXPECT_TRUE(w.mnuFileSave->isEnabled());
        EXPECT_TRUE(w.isEnabled());
    }

    static void ExpectNoPhoto(TrimAndRotate& w)
    {
        EXPECT_EQ(w.LeadSource->Bitmap(), 0);
        EXPECT_EQ(w.LeadDispl->Bitmap(), 0);
        EXPECT_EQ(w.LeadTemp->Bitmap(), 0);
        EXPECT_TRUE(w.LeadDispl->isHidden());
        EXPECT_FALSE(w.SelRectExist);
        EXPECT_FALSE(w.btnCut->isEnabled());
        EXPECT_FALSE(w.RotateSlider->isEnabled());
        EXPECT_FALSE(w.mnuFileSave->isEnabled());
        EXPECT_FALSE(w.AdjustNameList->isEnabled());
        EXPECT_FALSE(w.btnColorMode->isEnabled());
        EXPECT_FALSE(w.AimFrame->Visible());
        EXPECT_TRUE(w.isEnabled());
    }

    CameraWindowCalls saved_;
    int cameraStarts = 0;
    bool cameraFails = false;
    std::optional<imaging::Picture> cameraPicture;
    bool cameraDelivered = false;
    QWidget* cameraOwner = nullptr;
    bool workspaceEnabledDuringCamera = true;
};
