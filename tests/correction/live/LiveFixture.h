#pragma once
// The workspace with a photo loaded, from which the live corrections, the monitor adjustment
// and the oval parameters windows are opened; a modal driver works each window in place of
// the operator.

#include "AdjustmentWindowFixture.h"

#include "correction/frmAdjust.h"
#include "correction/frmDisplAdjustment.h"
#include "correction/frmOvalParams.h"

#include "imaging/Depth.h"

#include <QLocale>

// The Russian decimal comma for a scope.
class RussianLocale {
public:
    RussianLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~RussianLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

class LiveTest : public AdjustmentWindowTest {
protected:
    void SetUp() override
    {
        AdjustmentWindowTest::SetUp();
        gOvalShape = 10;
        gOvalBlur = 8;
    }

    // The photo loaded in the colour mode asked for, trimmed, with frame shape `shape`.
    TrimAndRotate& WithShapedPhoto(bool colour, int shape)
    {
        TrimAndRotate& w = WithPhoto(colour);
        w.btnCut_Click();
        w.SelectShapeOption(std::int16_t(shape));
        return w;
    }

    // Opens a window through `open`; `act` works it while it is shown modally. Returns
    // whether a window of type W was shown.
    template <class W>
    bool Drive(const std::function<void()>& open, const std::function<void(W&)>& act)
    {
        bool shown = false;
        {
            ui::ModalDriverScope driver([&](QWidget* window) {
                auto* w = qobject_cast<W*>(window);
                ASSERT_NE(w, nullptr);
                shown = true;
                act(*w);
            });
            open();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown;
    }

    bool OpenAdjust(TrimAndRotate& w, const std::function<void(frmAdjust&)>& act)
    {
        return Drive<frmAdjust>([&] { w.btnAdjust_Click(); }, act);
    }
    bool OpenMonitor(TrimAndRotate& w, const std::function<void(frmDisplAdjustment&)>& act)
    {
        return Drive<frmDisplAdjustment>([&] { w.mnuViewAdjustMonitor_Click(); }, act);
    }
    bool OpenOval(TrimAndRotate& w, const std::function<void(frmOvalParams&)>& act)
    {
        return Drive<frmOvalParams>([&] { w.mnuOptionsOval_Click(); }, act);
    }

    // The live picture as the steps give it one by one: the working copy (grey in
    // black-and-white work), the window's values, then the monitor values.
    static QImage LiveExpected(const TrimAndRotate& w, vt::correction::AdjustmentValues values)
    {
        imaging::Picture pic = w.LeadTemp->Picture();
        if (!gColorMode) {
            imaging::ConvertToGray(pic, 8);
            imaging::ChangeColorResolution(pic, 24);
        }
        vt::correction::AdjustmentForce none{};
        vt::correction::ApplyImageAdjustment(pic, values, none, !gColorMode);
        vt::correction::AdjustmentValues monitor = gDisplayAdj;
        none = {};
        vt::correction::ApplyImageAdjustment(pic, monitor, none, false);
        return Pixels(pic);
    }
};
