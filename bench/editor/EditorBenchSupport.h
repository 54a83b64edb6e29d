#pragma once
// What the editor's benchmark programs share: the offscreen set-up with a temporary settings
// store, a patterned photo and the editor with a 1600 x 1000 pixel view that returns from the
// hand-in at once.

#include "correction/editor/frmEditor.h"

#include "settings/Settings.h"
#include "ui/Units.h"
#include "workspace/AppGlobals.h"

#include <QImage>
#include <QTemporaryDir>

namespace vtbench {

constexpr int kEditorViewWidth = 1600, kEditorViewHeight = 1000;

// Settings, program folder and screen units for a run; `home` outlives the benchmarks.
inline void SetUpEditorBench(const QTemporaryDir& home)
{
    settings::SetStoreFolder(home.path());
    gAppPath = home.path();
    ui::InjectTwipsPerPixel(ui::TwipsPerPixel{15, 15});
    imaging::SetTwipsPerPixel(15);
}

// A photo with detail in every row and column, so no copy or compare can take a shortcut.
inline imaging::Picture PatternPhoto(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgb((x * 7 + y) & 255, (y * 5 + x / 3) & 255, (x ^ y) & 255);
    }
    return imaging::Picture(img);
}

inline frmEditor& BenchEditor()
{
    static frmEditor* editor = [] {
        frmEditor& e = LoadedEditor();
        e.GuideMode = true;  // the hand-in returns at once
        e.ViewArea = vt::editor::TwipsRect{0, 480, kEditorViewWidth * 15, kEditorViewHeight * 15};
        e.resize(kEditorViewWidth, kEditorViewHeight + 60);
        e.show();
        return &e;
    }();
    return *editor;
}

}  // namespace vtbench
