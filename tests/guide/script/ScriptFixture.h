#pragma once
// The program as it runs the demonstration: the main window with the workspace as its child
// window, a sample portrait and a costume drawn into the program folder, three photo formats,
// the real event injector, names and in-process companion on a virtual clock, a keyboard
// layout of the test's own, a recording process service and the fake printing backend.

#include "PhotoFixture.h"

#include "DemoPictures.h"
#include "GuideFakes.h"
#include "guide/GuideRuntime.h"

#include "correction/editor/frmEditor.h"
#include "correction/frmAdjust.h"
#include "workspace/frmMain.h"

#include "ui/Process.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>

#include <map>

class RecordingProcesses final : public ui::ProcessService {
public:
    bool Start(const QString& program, const QStringList& arguments, ui::WindowStyle) override
    {
        started << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        return true;
    }
    bool OpenDocument(const QString& path) override
    {
        started << path;
        return true;
    }
    QStringList started;
};

// The mouse events the photo display receives, with the aiming frame as it stood before each.
class DisplayMouseLog final : public QObject {
public:
    struct Event {
        QEvent::Type type;
        QPointF at;  // pixels inside the display
        vt::workspace::FrameRect frameBefore;
        bool movesFrame;  // a left drag begun here moves the frame
    };
    DisplayMouseLog(TrimAndRotate& w) : w_(w) { w.LeadDispl->installEventFilter(this); }
    std::vector<Event> events;

    // One left-button drag: the press, the last move before the release and the release.
    struct Drag {
        Event press, lastMove, release;
    };
    std::vector<Drag> Drags() const
    {
        std::vector<Drag> drags;
        std::optional<Drag> open;
        for (const Event& e : events) {
            if (e.type == QEvent::MouseButtonPress && !open) {
                open = Drag{e, e, e};
            } else if (e.type == QEvent::MouseMove && open) {
                open->lastMove = e;
            } else if (e.type == QEvent::MouseButtonRelease && open) {
                open->release = e;
                drags.push_back(*open);
                open.reset();
            }
        }
        return drags;
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
            (e->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton))) {
            const vt::AimingFrame& f = *w_.AimFrame;
            events.push_back({e->type(), static_cast<QMouseEvent*>(e)->position(),
                              vt::workspace::FrameRect{f.Left(), f.Top(), f.Width(), f.Height()}, w_.DragMovesFrame});
        }
        return false;
    }

private:
    TrimAndRotate& w_;
};

class ScriptTest : public PhotoTest {
public:
    using WorkspaceTest::programDir;

protected:
    void SetUp() override
    {
        PhotoTest::SetUp();
        gPhotoFormats.clear();
        struct Format {
            const char* name;
            float width, height;
            std::int16_t qty, colour;
        };
        for (const Format& f : {Format{"Паспорт РФ", 35, 45, 4, 0}, {"Загранпаспорт", 35, 45, 2, 1}, {"Виза", 30, 40, 4, 1}})
            AddFormat(QString::fromUtf8(f.name), f.width, f.height, f.qty, f.colour);
        Write(QStringLiteral("SampPhot/Obrazec.bmp"), Portrait(360, 480));
        Write(QStringLiteral("Dress/Suit4.bmp"), Suit(300, 200));
        WriteFile(QStringLiteral("Counter.str"), QByteArray("0123456789abcdef", 16));
        settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), kCurrentProfile, QStringLiteral("5s-3s0s0s0s0s0s0s0s"));
        settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), kCurrentProfileBW, QStringLiteral("0s20s0s0s0s0s0s0s7s"));
        Store("showTutorial", QStringLiteral("1"));
        previousProcesses = ui::InstallProcessService(std::make_unique<RecordingProcesses>());
        processes = static_cast<RecordingProcesses*>(&ui::CurrentProcessService());
        main = std::make_unique<frmMain>();
        main->resize(1280, 900);
        main->show();
        main->activateWindow();
        QCoreApplication::processEvents();
        gFrmMain = main.get();
    }

    void TearDown() override
    {
        if (frmEditor* e = EditorIfLoaded()) e->Unload();
        if (frmAdjust* a = frmAdjust::Current()) a->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        log.reset();
        PhotoTest::TearDown();
        gFrmMain = nullptr;
        main.reset();
        ui::InstallProcessService(std::move(previousProcesses));
        ui::InjectTwipsPerPixel(ui::TwipsPerPixel{15, 15});
    }

    void AddFormat(const QString& name, float width, float height, std::int16_t qty, std::int16_t colour)
    {
        PhotoFormatRecord f;
        f.Name = name;
        f.Width = width;
        f.Height = height;
        f.Qty = qty;
        f.Colour = colour;
        f.A = 4;
        f.B = std::int16_t(height / 2);
        f.C = 10;
        ComputeDerivedFields(f);
        gPhotoFormats.push_back(f);
    }

    // The workspace loaded into the main window as the program does, with the guide's runtime.
    TrimAndRotate& Start()
    {
        window = std::make_unique<TrimAndRotate>();
        TrimAndRotate& w = *window;
        QMdiSubWindow* sub = main->AddChild(&w);
        sub->setWindowFlags(Qt::FramelessWindowHint);
        w.SetHostClientSize(main->Area()->viewport()->size());
        w.EndProgram = [this] { ++programEnded; };
        w.Form_Load();
        sub->setGeometry(0, 0, w.width(), w.height());
        main->SetChildMenus(&w, w.TopMenus());
        w.show();
        main->ActivateChild(&w);
        QCoreApplication::processEvents();
        input = ui::MakeEventInjector();
        auto c = std::make_shared<vt::guide::VirtualClock>();
        auto l = std::make_shared<vt::test::FakeLayout>();
        clock = c.get();
        layout = l.get();
        // The companion ticks at every pass of the event loop: the virtual clock never waits.
        w.SetGuideRuntime(vt::guide::GuideRuntime{input, std::make_shared<vt::guide::GuideNames>(), c, l,
                                                  std::make_shared<vt::guide::CompanionDriver>(input.get(), 0)});
        log = std::make_unique<DisplayMouseLog>(w);
        w.GuideStageStarted = [this](int n) {
            stages.push_back(n);
            if (onStage) onStage(n);
        };
        return w;
    }

    // The open-file dialog answered with the sample photo, the start-up question left out.
    void ExpectSampleChosen()
    {
        prompts->ExpectOpenFile(programDir + QStringLiteral("/SampPhot/Obrazec.bmp"));
    }
    void ExpectFinalNo()
    {
        prompts->ExpectMessage(ui::MsgResult::No, QStringLiteral("Хотите посмотреть еще раз?"));
        prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Вы можете сами попробовать"));
    }

    static QString Profile(const QString& name)
    {
        return settings::GetSetting(gAppName, QStringLiteral("ImAdjustment"), name, QStringLiteral("<missing>"));
    }

    // The whole settings store, section/key to value.
    static std::map<QString, QString> StoredSettings()
    {
        // The store keeps each section as numbered entries of a key and a value.
        QSettings s(settings::StoreFile(gAppName), QSettings::IniFormat);
        std::map<QString, QString> all;
        for (const QString& key : s.allKeys()) {
            const qsizetype entries = key.indexOf(QStringLiteral("/entries/"));
            if (entries < 0) {
                all[key] = s.value(key).toString();
            } else if (key.endsWith(QStringLiteral("/key"))) {
                const QString value = key.left(key.size() - 3) + QStringLiteral("value");
                all[key.left(entries) + QLatin1Char('/') + s.value(key).toString()] = s.value(value).toString();
            }
        }
        return all;
    }

    // The demonstration ended and left nothing of itself: tips, flags, windows.
    void ExpectNothingOfTheGuideLeft(TrimAndRotate& w)
    {
        EXPECT_TRUE(w.txtTip->isHidden());
        EXPECT_TRUE(w.txtTip1->isHidden());
        EXPECT_FALSE(w.Timer1->isActive());
        EXPECT_FALSE(w.GuideRunning);
        EXPECT_FALSE(w.GuideCallActive());
        EXPECT_FALSE(input->LeftHeld());
        EXPECT_TRUE(w.isEnabled());
        if (frmEditor* e = EditorIfLoaded()) {
            EXPECT_FALSE(e->GuideMode);
            EXPECT_FALSE(e->isVisible());
        }
        EXPECT_EQ(frmAdjust::Current(), nullptr);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(Profile(kCurrentProfile), "5s-3s0s0s0s0s0s0s0s");
        EXPECT_EQ(Profile(kCurrentProfileBW), "0s20s0s0s0s0s0s0s7s");
        EXPECT_EQ(w.LeadSource->Bitmap(), 0);
        EXPECT_EQ(layout->current, "00000419");
    }

    std::unique_ptr<frmMain> main;
    std::shared_ptr<ui::InputInjector> input;
    vt::guide::VirtualClock* clock = nullptr;
    vt::test::FakeLayout* layout = nullptr;
    RecordingProcesses* processes = nullptr;
    std::unique_ptr<ui::ProcessService> previousProcesses;
    std::unique_ptr<DisplayMouseLog> log;
    std::vector<int> stages;
    std::function<void(int)> onStage;
};
