/*
 * Runs copies of the photo through a fixed order of steps: turning or trimming, grey, adjustment
 * values, frame shape and, for the display, shading. The source pictures are const and stay as
 * they are, while the adjustment values and force flags are passed on as modifiable references.
 * Shading works through a region set on the picture, which is freed again afterwards.
 */
#include "workspace/DisplayPipeline.h"

#include "imaging/Adjust.h"
#include "imaging/Depth.h"
#include "imaging/KitErrors.h"
#include "imaging/PixelLoops.h"
#include "imaging/Transform.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "ui/Prompter.h"

#include <cmath>

namespace vt::workspace {

using correction::AdjustmentForce;
using correction::AdjustmentValues;
using imaging::Picture;

namespace {

constexpr imaging::Colour kWhite = 0xFFFFFF;

// Goes down to 8-bit grey and back to 24 bits, so the colour is gone but later steps still get a
// 24-bit picture.
void ToGreyAndBack(Picture& pic)
{
    imaging::ConvertToGray(pic, 8);
    imaging::ChangeColorResolution(pic, 24);
}

void ApplyShape(Picture& pic, const RenderParams& params)
{
    if (params.makeShapeFrame) params.makeShapeFrame(pic, params.frameShape);
}

int Whole(double v)
{
    return int(vt::RoundHalfEven(v));
}

}  // namespace

namespace {

imaging::Region OutsideFrame(const Picture& picture, const QRectF& frame)
{
    // Left and width are rounded separately, halves to even: a left of 10.5 and a width of 20.5
    // give 10 and 20, so columns 10 to 29 stay bright.
    const QRect r(Whole(frame.left()), Whole(frame.top()), Whole(frame.width()), Whole(frame.height()));
    imaging::Region outside;
    outside.Combine(imaging::Region::FromRect(r, picture.Width(), picture.Height()), imaging::RegionMode::SetNot,
                    picture.Width(), picture.Height());
    return outside;
}

}  // namespace

void ShadeOutsideFrame(Picture& picture, const QRectF& frame)
{
    picture.SetRegion(OutsideFrame(picture, frame));
    imaging::ChangeIntensity(picture, kShadeIntensity);
    picture.FreeRegion();
}

Picture ShadedOutsideFrame(const Picture& picture, const QRectF& frame)
{
    const QImage& from = picture.Image();
    // The single pass serves the two 32-bit formats; other formats are copied first and then
    // shaded in place.
    if (from.format() != QImage::Format_RGB32 && from.format() != QImage::Format_ARGB32) {
        Picture shaded = picture;
        ShadeOutsideFrame(shaded, frame);
        return shaded;
    }
    // The shading and the copy in one pass: the frame's inside is copied, the rest darkened.
    QImage pixels = imaging::AllocateImage(from.width(), from.height(), from.format());
    if (pixels.isNull()) imaging::RaiseKitError(imaging::kerr::NoMemory);
    pixels.setDotsPerMeterX(from.dotsPerMeterX());
    pixels.setDotsPerMeterY(from.dotsPerMeterY());
    // The copy brings the picture's other properties along, then gets the new pixel buffer. The
    // original pixels are still read through `from`, which belongs to `picture` and is not
    // affected by the swap.
    Picture shaded = picture;
    shaded.SetImage(std::move(pixels));
    shaded.SetRegion(OutsideFrame(picture, frame));
    const imaging::ChannelTable darker = imaging::IntensityTable(kShadeIntensity);
    imaging::ApplyChannelTablesFrom(from, shaded, darker, darker, darker);
    shaded.FreeRegion();
    return shaded;
}

DisplayPictures RenderDisplay(const Picture& input, const DisplayParams& params, AdjustmentValues& profile,
                              AdjustmentForce& profileForce, AdjustmentValues& monitor, AdjustmentForce& monitorForce)
{
    DisplayPictures out;
    if (input.IsEmpty()) return out;
    Picture turned;
    // The angle is passed on in hundredths of a degree, so 5 becomes 500. Without a turn this
    // extra copy is saved and the input goes straight to CopyAdjusted.
    if (params.rotateAngle != 0) {
        turned = input;
        turned.FreeRegion();
        imaging::RotateBitmap(turned, params.rotateAngle * 100, 0, kWhite);
    }
    // The copy of the input and, in black-and-white work, its grey levels are made by the
    // first pass of the adjustments.
    Picture pic;
    correction::CopyAdjusted(params.rotateAngle != 0 ? turned : input, pic, !params.colourMode,
                             {{&profile, &profileForce, !params.colourMode}, {&monitor, &monitorForce, false}});
    ApplyShape(pic, params);
    if (params.untrimmed && params.shadeOutside) {
        // Shading comes after the frame shape and must read `pic` before it is moved away; in the
        // other branch the copy likewise has to precede the move.
        out.shown = ShadedOutsideFrame(pic, params.frame);
        out.unshaded = std::move(pic);
    } else {
        out.unshaded = pic;
        out.shown = std::move(pic);
    }
    return out;
}

Picture TiltAndTrim(const Picture& source, int tiltDegrees, const QRectF& rect)
{
    Picture pic = source;
    pic.FreeRegion();
    imaging::RotateAndTrimBitmap(pic, tiltDegrees * 100, kWhite, rect.left(), rect.top(), rect.width(), rect.height());
    return pic;
}

Picture RenderOutput(const Picture& source, const OutputParams& params, AdjustmentValues& profile,
                     AdjustmentForce& profileForce)
{
    Picture pic;
    if (params.trimmed) {
        // The frame is measured on the displayed picture and scaled up to the source. With a
        // source 4000 wide shown at 800 the scale is 5, so a left of 100 and a width of 400 become
        // 500 and 2000. TiltAndTrim also does the tilt, so only the untrimmed branch turns the
        // picture itself.
        const double s = params.trimScale;
        const QRectF full(params.frame.left() * s, params.frame.top() * s, params.frame.width() * s,
                          params.frame.height() * s);
        pic = TiltAndTrim(source, params.tiltDegrees, full);
    } else {
        pic = source;
        pic.FreeRegion();
        if (params.tiltDegrees != 0) imaging::RotateBitmap(pic, params.tiltDegrees * 100, 0, kWhite);
    }
    // Grey comes before the adjustment, so the profile values work on grey levels, as they do on
    // the display.
    if (!params.colourMode) ToGreyAndBack(pic);
    correction::ApplyImageAdjustment(pic, profile, profileForce, !params.colourMode);
    ApplyShape(pic, params);
    return pic;
}

// Returns quietly only when there is a picture and the count is not zero, so callers can rely on
// both afterwards.
void RequireSomethingToRender(bool hasPicture, int photoQty)
{
    if (hasPicture && photoQty != 0) return;
    ui::MsgBox(QStringLiteral("Обработка изображения прервана\rОтсутствует объект обработки"));
    vt::RaiseError(imaging::kerr::Cancelled, imaging::KitErrorText(imaging::kerr::Cancelled));
}

}  // namespace vt::workspace
