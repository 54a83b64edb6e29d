#pragma once
// The workspace shown in a temporary program folder with the sample photo, the two system
// profiles and a guide runtime of the real injector and names, a virtual clock, and a
// keyboard layout and companion of the test's own.

#include "PhotoFixture.h"

#include "GuideFakes.h"
#include "guide/GuideRuntime.h"
#include "ui/Events.h"

#include <QFile>
#include <QKeyEvent>

class GuideTest : public PhotoTest {
public:
    // The table of ends reaches these from outside the test's body.
    using WorkspaceTest::programDir;
    using WorkspaceTest::programEnded;
    using WorkspaceTest::Stored;
    using WorkspaceTest::WriteFile;

protected:
    void SetUp() override
    {
        PhotoTest::SetUp();
        Write(QStringLiteral("SampPhot/Obrazec.bmp"), ColourPhoto(120, 160));
        settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), kCurrentProfile, QStringLiteral("5s-3s0s0s0s0s0s0s0s"));
        settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), kCurrentProfileBW, QStringLiteral("0s0s0s0s0s0s0s0s7s"));
        settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), QStringLiteral("Свой"), QStringLiteral("9s9s0s0s0s0s0s0s0s"));
        settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), QStringLiteral("Свой-ЧБ"), QStringLiteral("1s1s0s0s0s0s0s0s0s"));
        gSelectedImParamName = QStringLiteral("Свой");
        gSelectedImParamNameBW = QStringLiteral("Свой-ЧБ");
        Store("showTutorial", QStringLiteral("0"));
    }
    void TearDown() override
    {
        for (QWidget* w : extraWindows) delete w;
        PhotoTest::TearDown();
    }

public:
    // Loads and shows the workspace with the test's runtime.
    TrimAndRotate& Start()
    {
        TrimAndRotate& w = Load();
        w.show();
        w.activateWindow();
        QApplication::processEvents();
        std::shared_ptr<ui::InputInjector> input = ui::MakeEventInjector();
        injector = input.get();
        vt::test::TestRuntime rt(std::move(input), std::make_shared<vt::guide::GuideNames>());
        clock = rt.clock;
        layout = rt.layout;
        companion = rt.companion;
        w.SetGuideRuntime(std::move(rt.runtime));
        return w;
    }

    // The injector that records instead of delivering.
    vt::test::RecordingInjector* UseRecordingInjector(TrimAndRotate& w)
    {
        vt::guide::GuideRuntime rt = w.GuideRt();
        auto recording = std::make_shared<vt::test::RecordingInjector>();
        rt.Input = recording;
        injector = recording.get();
        w.SetGuideRuntime(std::move(rt));
        return recording.get();
    }

    QByteArray StoreBytes() const
    {
        QFile f(settings::StoreFile(gAppName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString Profile(const QString& name)
    {
        return settings::GetSetting(gAppName, QStringLiteral("ImAdjustment"), name, QStringLiteral("<missing>"));
    }

    // The operator's stop key, as the window system would deliver it.
    static void PostStopKey(QWidget* to)
    {
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier));
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier));
    }

    // The two last questions of a run answered No.
    void ExpectFinalNo()
    {
        prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Хотите посмотреть еще раз?"));
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Вы можете сами попробовать"));
    }

    // The state every end of the guide leaves.
    void ExpectPutBack(TrimAndRotate& w)
    {
        EXPECT_TRUE(w.txtTip->isHidden());
        EXPECT_TRUE(w.txtTip1->isHidden());
        EXPECT_FALSE(w.Timer1->isActive());
        EXPECT_FALSE(w.GuideRunning);
        EXPECT_FALSE(w.GuideCallActive());
        EXPECT_FALSE(injector->LeftHeld());
        EXPECT_EQ(w.LeadSource->Bitmap(), 0);
        EXPECT_EQ(w.LeadDispl->Bitmap(), 0);
        EXPECT_EQ(Profile(kCurrentProfile), "5s-3s0s0s0s0s0s0s0s");
        EXPECT_EQ(Profile(kCurrentProfileBW), "0s0s0s0s0s0s0s0s7s");
        EXPECT_TRUE(settings::GetAllSettings(gAppName, QStringLiteral("GuideBackup")).empty());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(ui::MousePointer(), ui::Pointer::Default);
        EXPECT_EQ(layout->current, "00000419");
    }

    ui::InputInjector* injector = nullptr;
    vt::guide::VirtualClock* clock = nullptr;
    vt::test::FakeLayout* layout = nullptr;
    vt::test::FakeCompanion* companion = nullptr;
    std::vector<QWidget*> extraWindows;
};
