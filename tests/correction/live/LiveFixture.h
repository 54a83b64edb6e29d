#pragma once
// The workspace with a drawn photo loaded, from which the live corrections, the monitor
// adjustment and the oval parameters windows are opened; a modal driver works each window
// in place of the operator.

#include "PhotoFixture.h"

#include "correction/AdjustmentProfiles.h"
#include "correction/ImageAdjustment.h"
#include "correction/frmAdjust.h"
#include "correction/frmDisplAdjustment.h"
#include "correction/frmOvalParams.h"

#include "imaging/Depth.h"
#include "ui/Windows.h"

#include <QLocale>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Something for every adjustment to change: colour gradients with a grey middle.
inline QImage LivePhoto(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x + y) * 127 / (w + h) + 60));
    for (int y = h / 3; y < 2 * h / 3; ++y)
        for (int x = w / 3; x < 2 * w / 3; ++x) img.setPixel(x, y, qRgb(120, 120, 120));
    return img;
}

inline QImage Pixels(const imaging::Picture& p)
{
    return p.Image().convertToFormat(QImage::Format_RGB32);
}

inline bool AllGrey(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
        }
    return true;
}

// The Russian decimal comma for a scope.
class RussianLocale {
public:
    RussianLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~RussianLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

class LiveTest : public PhotoTest {
protected:
    void SetUp() override
    {
        PhotoTest::SetUp();
        gImageAdj = {};
        gImageAdjForce = {};
        gDisplayAdj = {};
        gDisplayAdjForce = {};
        gOvalShape = 10;
        gOvalBlur = 8;
    }

    static void StoreProfile(const QString& name, const QString& text)
    {
        settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), name, text);
    }
    static QString StoredProfile(const QString& name)
    {
        return settings::GetSetting(gAppName, QStringLiteral("ImAdjustment"), name, QStringLiteral("<missing>"));
    }

    // The workspace with the photo loaded in the colour mode asked for; `trimmedShape` >= 0
    // trims the photo and chooses that frame shape.
    TrimAndRotate& WithPhoto(bool colour = true, int trimmedShape = -1)
    {
        gColorMode = colour;
        TrimAndRotate& w = Load();
        LoadFile(w, Write(QStringLiteral("photo.png"), LivePhoto(240, 320)));
        w.mnuImageColBWType_Click(colour ? 1 : 0);
        if (trimmedShape >= 0) {
            w.btnCut_Click();
            w.SelectShapeOption(std::int16_t(trimmedShape));
        }
        w.show();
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
        vt::correction::AdjustmentForce none2{};
        vt::correction::ApplyImageAdjustment(pic, monitor, none2, false);
        return Pixels(pic);
    }
};
