#include "workspace/DisplayPipeline.h"

#include "imaging/Adjust.h"
#include "imaging/Depth.h"
#include "imaging/KitErrors.h"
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

void ShadeOutsideFrame(Picture& picture, const QRectF& frame)
{
    const QRect r(Whole(frame.left()), Whole(frame.top()), Whole(frame.width()), Whole(frame.height()));
    imaging::Region outside;
    outside.Combine(imaging::Region::FromRect(r, picture.Width(), picture.Height()), imaging::RegionMode::SetNot,
                    picture.Width(), picture.Height());
    picture.SetRegion(outside);
    imaging::ChangeIntensity(picture, kShadeIntensity);
    picture.FreeRegion();
}

DisplayPictures RenderDisplay(const Picture& input, const DisplayParams& params, AdjustmentValues& profile,
                              AdjustmentForce& profileForce, AdjustmentValues& monitor, AdjustmentForce& monitorForce)
{
    DisplayPictures out;
    if (input.IsEmpty()) return out;
    Picture pic = input;
    pic.FreeRegion();
    if (params.rotateAngle != 0) imaging::RotateBitmap(pic, params.rotateAngle * 100, 0, kWhite);
    if (!params.colourMode) ToGreyAndBack(pic);
    correction::ApplyImageAdjustments(pic, {{&profile, &profileForce, !params.colourMode},
                                            {&monitor, &monitorForce, false}});
    ApplyShape(pic, params);
    out.unshaded = pic;
    if (params.untrimmed && params.shadeOutside) ShadeOutsideFrame(pic, params.frame);
    out.shown = std::move(pic);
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
        const double s = params.trimScale;
        const QRectF full(params.frame.left() * s, params.frame.top() * s, params.frame.width() * s,
                          params.frame.height() * s);
        pic = TiltAndTrim(source, params.tiltDegrees, full);
    } else {
        pic = source;
        pic.FreeRegion();
        if (params.tiltDegrees != 0) imaging::RotateBitmap(pic, params.tiltDegrees * 100, 0, kWhite);
    }
    if (!params.colourMode) ToGreyAndBack(pic);
    correction::ApplyImageAdjustment(pic, profile, profileForce, !params.colourMode);
    ApplyShape(pic, params);
    return pic;
}

void RequireSomethingToRender(bool hasPicture, int photoQty)
{
    if (hasPicture && photoQty != 0) return;
    ui::MsgBox(QStringLiteral("Обработка изображения прервана\rОтсутствует объект обработки"));
    vt::RaiseError(imaging::kerr::Cancelled, imaging::KitErrorText(imaging::kerr::Cancelled));
}

}  // namespace vt::workspace
