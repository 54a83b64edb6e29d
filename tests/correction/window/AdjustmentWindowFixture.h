#pragma once
// The workspace with a photo loaded, from which the adjustment window is opened; a modal
// driver works the window as the operator would.

#include "PhotoFixture.h"

#include "correction/AdjustmentProfiles.h"
#include "correction/ImageAdjustment.h"
#include "correction/ImageAdjustmentWindow.h"

#include "ui/Windows.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <ostream>

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A photo with something for every adjustment to change: a colour gradient around a
// uniform grey middle (level 120) where the probes are taken.
inline QImage GradientPhoto(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x + y) * 127 / (w + h) + 60));
    for (int y = h / 4; y < 3 * h / 4; ++y)
        for (int x = w / 4; x < 3 * w / 4; ++x) img.setPixel(x, y, qRgb(120, 120, 120));
    return img;
}

inline QImage Uniform(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// One value label case: in the colour mode given, slider `index` set to `value` shows
// `label`, and a colour axis's opposite end shows `opposite` (empty: not checked).
struct ValueLabelCase {
    bool colour;
    int index;
    int value;
    const char* label;
    const char* opposite;
};

// Runs the cases of one colour mode on a window with Slider and lblDispl arrays.
template <class Window>
void ExpectValueLabels(Window& a, bool colour, std::initializer_list<ValueLabelCase> cases)
{
    for (const ValueLabelCase& c : cases) {
        if (c.colour != colour) continue;
        SCOPED_TRACE(std::to_string(c.index) + " = " + std::to_string(c.value));
        a.Slider(c.index)->setValue(c.value);
        EXPECT_EQ(a.lblDispl(c.index)->text(), QString::fromUtf8(c.label));
        if (*c.opposite) {
            EXPECT_EQ(a.lblDispl(c.index + 4)->text(), QString::fromUtf8(c.opposite));
        }
    }
}

class AdjustmentWindowTest : public PhotoTest {
protected:
    void SetUp() override
    {
        PhotoTest::SetUp();
        gImageAdj = {};
        gImageAdjForce = {};
        gDisplayAdj = {};
        gDisplayAdjForce = {};
        gSamplePathColor = Write(QStringLiteral("SampPhot/SampleCol.png"), Uniform(120, 150, qRgb(200, 100, 50)));
        gSamplePathBW = Write(QStringLiteral("SampPhot/SampleBW.png"), Uniform(120, 150, qRgb(90, 90, 90)));
    }

    static void StoreProfile(const QString& name, const QString& text)
    {
        settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), name, text);
    }
    static QString StoredProfile(const QString& name)
    {
        return settings::GetSetting(gAppName, QStringLiteral("ImAdjustment"), name, QStringLiteral("<missing>"));
    }
    static std::vector<settings::Pair> Profiles() { return settings::GetAllSettings(gAppName, QStringLiteral("ImAdjustment")); }

    // The workspace with the gradient photo loaded (colour work unless `colour` is false).
    TrimAndRotate& WithPhoto(bool colour = true)
    {
        gColorMode = colour;
        TrimAndRotate& w = Load();
        LoadFile(w, Write(QStringLiteral("photo.png"), GradientPhoto(300, 400)));
        w.mnuImageColBWType_Click(colour ? 1 : 0);
        w.show();
        return w;
    }

    // Opens the adjustment window from the workspace; `act` works it in place of the
    // operator. Returns whether the window was shown.
    bool Open(TrimAndRotate& w, const std::function<void(ImageAdjustment&)>& act)
    {
        bool shown = false;
        {
            ui::ModalDriverScope driver([&](QWidget* window) {
                shown = true;
                auto* adjustment = qobject_cast<ImageAdjustment*>(window);
                ASSERT_NE(adjustment, nullptr);
                EXPECT_TRUE(w.isHidden());
                act(*adjustment);
            });
            w.mnuImageProfile_Click();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown;
    }

    static QImage Pixels(const imaging::Picture& p) { return p.Image().convertToFormat(QImage::Format_RGB32); }

    // The corrected pane as the two adjustments give it, one after the other.
    static QImage ExpectedResult(const ImageAdjustment& a, vt::correction::AdjustmentValues values)
    {
        imaging::Picture pic = a.LeadMain->Picture();
        vt::correction::AdjustmentForce force{};
        vt::correction::ApplyImageAdjustment(pic, values, force, !gColorMode);
        vt::correction::AdjustmentValues monitor = gDisplayAdj;
        vt::correction::AdjustmentForce none{};
        vt::correction::ApplyImageAdjustment(pic, monitor, none, false);
        return Pixels(pic);
    }
};
