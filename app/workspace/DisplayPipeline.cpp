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

namespace {

// Source pixel of a destination pixel of the turned picture: the turn is computed only for
// the pixels inside the cut, with the same arithmetic, in the same order, as a whole-picture
// turn that keeps the size, so the cut comes out identical.
template <typename Px>
void TurnedCut(const QImage& src, QImage& dst, const QRect& cut, double cosA, double sinA, Px fill)
{
    const int sw = src.width(), sh = src.height();
    const double scx = sw / 2.0, scy = sh / 2.0, dcx = sw / 2.0, dcy = sh / 2.0;
    constexpr int kShift = 16;
    constexpr int kOne = 1 << kShift;
    const int x0cut = cut.left(), x1cut = cut.left() + cut.width();
    for (int y = cut.top(); y < cut.top() + cut.height(); ++y) {
        Px* out = reinterpret_cast<Px*>(dst.scanLine(y - cut.top()));
        const double dy = y + 0.5 - dcy;
        double sx = (0.5 - dcx) * cosA + dy * sinA + scx - 0.5;
        double sy = -(0.5 - dcx) * sinA + dy * cosA + scy - 0.5;
        for (int x = 0; x < x1cut; ++x, sx += cosA, sy -= sinA) {
            if (x < x0cut) continue;
            Px& o = out[x - x0cut];
            const double fx = std::floor(sx), fy = std::floor(sy);
            const int x0 = int(fx), y0 = int(fy);
            if (x0 < -1 || y0 < -1 || x0 >= sw || y0 >= sh) {
                o = fill;
                continue;
            }
            const int ax = int((sx - fx) * kOne), ay = int((sy - fy) * kOne);
            auto px = [&](int xx, int yy) -> Px {
                if (xx < 0 || yy < 0 || xx >= sw || yy >= sh) return fill;
                return reinterpret_cast<const Px*>(src.constScanLine(yy))[xx];
            };
            const Px p00 = px(x0, y0), p10 = px(x0 + 1, y0), p01 = px(x0, y0 + 1), p11 = px(x0 + 1, y0 + 1);
            if constexpr (sizeof(Px) == 1) {
                const long top = long(p00) * (kOne - ax) + long(p10) * ax;
                const long bot = long(p01) * (kOne - ax) + long(p11) * ax;
                o = Px((top * (kOne - ay) / kOne + bot * ay / kOne + kOne / 2) >> kShift);
            } else {
                Px v = 0xff000000u;
                for (int sh8 = 0; sh8 < 24; sh8 += 8) {
                    const long top = long((p00 >> sh8) & 255) * (kOne - ax) + long((p10 >> sh8) & 255) * ax;
                    const long bot = long((p01 >> sh8) & 255) * (kOne - ax) + long((p11 >> sh8) & 255) * ax;
                    const long c = (top * (kOne - ay) / kOne + bot * ay / kOne + kOne / 2) >> kShift;
                    v |= Px(c) << sh8;
                }
                o = v;
            }
        }
    }
}

}  // namespace

Picture TiltAndTrim(const Picture& source, int tiltDegrees, const QRectF& rect)
{
    Picture pic = source;
    pic.FreeRegion();
    const int angle = (tiltDegrees * 100) % 36000;
    if (angle == 0 || angle % 9000 == 0 || pic.IsEmpty()) {
        if (angle != 0) imaging::RotateBitmap(pic, angle, 0, kWhite);
        imaging::TrimBitmap(pic, rect.left(), rect.top(), rect.width(), rect.height());
        return pic;
    }
    // The cut as the trim rounds and bounds it (the turn keeps the size).
    long long l = vt::RoundHalfEven(rect.left()), t = vt::RoundHalfEven(rect.top());
    long long r = l + vt::RoundHalfEven(rect.width()), b = t + vt::RoundHalfEven(rect.height());
    l = std::max<long long>(l, 0);
    t = std::max<long long>(t, 0);
    r = std::min<long long>(r, pic.Width());
    b = std::min<long long>(b, pic.Height());
    if (r <= l || b <= t) imaging::RaiseKitError(imaging::kerr::InvalidSize);
    const QRect cut(int(l), int(t), int(r - l), int(b - t));

    pic.MakeWorkable();
    const QImage& src = pic.Image();
    QImage dst(cut.size(), src.format());
    if (dst.isNull()) imaging::RaiseKitError(imaging::kerr::NoMemory);
    const double rad = angle / 100.0 * M_PI / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    if (pic.IsGreyLevels())
        TurnedCut<uchar>(src, dst, cut, c, s, uchar(imaging::Luma(255, 255, 255)));
    else
        TurnedCut<QRgb>(src, dst, cut, c, s, imaging::ToQRgb(kWhite) | 0xff000000u);
    pic.SetImage(dst);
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
