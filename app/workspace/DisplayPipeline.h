#pragma once
// The workspace's two renderings of the photo.
//
// The display pipeline draws the display-sized working copy on screen: colour mode, the
// values of the current profile, the monitor display adjustment, the frame shape and, while
// the photo is untrimmed, the shading outside the aiming frame.
//
// The output pipeline renders the full-resolution source for saving, the batch folder and
// printing: tilt, trim to the frame scaled to the source, colour mode, profile values and
// frame shape. It never applies the monitor adjustment and never shades.

#include "correction/ImageAdjustment.h"

#include "imaging/Picture.h"

#include <QRectF>

#include <functional>

namespace vt::workspace {

// Applies frame shape `shape` (1..5) to a picture; shape 0 asks for none.
using FrameShapeHook = std::function<void(imaging::Picture& picture, int shape)>;

struct RenderParams {
    bool colourMode = true;  // false: black-and-white work
    int frameShape = 0;
    FrameShapeHook makeShapeFrame;  // not called when empty
};

struct DisplayParams : RenderParams {
    int rotateAngle = 0;      // whole degrees, white fill
    bool untrimmed = false;   // the aiming frame is shown over the untrimmed photo
    bool shadeOutside = false;
    QRectF frame;             // the aiming frame in pixels of the displayed picture
};

struct DisplayPictures {
    imaging::Picture shown;     // what the display shows
    imaging::Picture unshaded;  // the same without the shading outside the frame
};

// Darkening of the area outside the frame on screen.
inline constexpr int kShadeIntensity = -400;

// The display pipeline over the display-sized working copy. The profile values go with
// their force flags (black-and-white work skips their saturation), then the monitor values
// with theirs. An empty input gives empty pictures.
DisplayPictures RenderDisplay(const imaging::Picture& input, const DisplayParams& params,
                              correction::AdjustmentValues& profile, correction::AdjustmentForce& profileForce,
                              correction::AdjustmentValues& monitor, correction::AdjustmentForce& monitorForce);

// Darkens everything outside `frame` (pixels, rounded halves to even).
void ShadeOutsideFrame(imaging::Picture& picture, const QRectF& frame);
// The same on a copy, made in the same pass.
imaging::Picture ShadedOutsideFrame(const imaging::Picture& picture, const QRectF& frame);

struct OutputParams : RenderParams {
    int tiltDegrees = 0;  // the tilt slider
    bool trimmed = false;
    QRectF frame;          // the aiming frame in pixels of the displayed picture at the trim
    double trimScale = 1;  // full-resolution width / displayed width at the trim
};

// The output pipeline over the full-resolution source.
imaging::Picture RenderOutput(const imaging::Picture& source, const OutputParams& params,
                              correction::AdjustmentValues& profile, correction::AdjustmentForce& profileForce);

// The source turned by the tilt (white fill, size kept) and cut to `rect` (source pixels,
// rounded halves to even). Only the pixels inside the rectangle are computed; the result
// is the same as turning the whole picture and trimming it.
imaging::Picture TiltAndTrim(const imaging::Picture& source, int tiltDegrees, const QRectF& rect);

// Output needs a picture and at least one copy: otherwise the message "Обработка
// изображения прервана" / "Отсутствует объект обработки" is shown and error 20150 raised.
void RequireSomethingToRender(bool hasPicture, int photoQty);

}  // namespace vt::workspace
