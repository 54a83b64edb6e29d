#pragma once
// The workspace with a photo, the main window around the editor, and helpers to run an edit:
// the hand-in waits until the edit ends, so what happens during the edit runs from a timer
// inside that wait.

#include "PhotoFixture.h"

#include "correction/editor/frmEditor.h"
#include "workspace/frmMain.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <functional>

class EditorTest : public PhotoTest {
protected:
    void SetUp() override
    {
        PhotoTest::SetUp();
        main = std::make_unique<frmMain>();
        main->resize(1280, 800);
        main->show();
        QCoreApplication::processEvents();
        gFrmMain = main.get();
    }

    void TearDown() override
    {
        if (frmEditor* e = EditorIfLoaded()) e->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PhotoTest::TearDown();
        gFrmMain = nullptr;
        main.reset();
    }

    // A workspace holding a photo of w x h pixels loaded from a file, untrimmed.
    TrimAndRotate& LoadPhoto(int w = 400, int h = 300)
    {
        TrimAndRotate& ws = Load();
        LoadFile(ws, Write(QStringLiteral("photo.png"), ColourPhoto(w, h)));
        return ws;
    }

    // Runs the hand-in through `entry` and `during` inside the edit's wait; `during` must end
    // the edit. Returns whether the hand-in returned.
    bool Edit(const std::function<void()>& entry, const std::function<void(frmEditor&)>& during)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            frmEditor* e = EditorIfLoaded();
            ASSERT_NE(e, nullptr);
            during(*e);
        });
        entry();
        return ran;
    }
    bool EditThroughButton(const std::function<void(frmEditor&)>& during)
    {
        return Edit([&] { window->BtnInEditor_Click(); }, during);
    }

    std::unique_ptr<frmMain> main;
};
