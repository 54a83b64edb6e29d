/*
 * Holds one picture in a Qt widget and lets callers load, edit, select in and show it, with
 * coordinates in twips or pixels. Editing methods convert their arguments with ToPixels and hand
 * the pixel work to the imaging functions. Operations that replace the picture or change its size
 * end in PictureChanged, which gives a new id and resets the view; edits in place just repaint, so
 * id and scroll position stay. DisplayRect and SourceRect say what is shown where, and ShownImage
 * supplies the pixels. Some calls share stored state: ColorSeparate fills what MergeColorPlanes
 * reads, GetHistogram what HistogramTable reads, SetShapeBox what DrawShape uses.
 */
#include "imaging/LeadControl.h"

#include "imaging/Depth.h"
#include "imaging/KitErrors.h"
#include "imaging/Transform.h"

#include "core/Numbers.h"

#include <QMouseEvent>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>

#include <atomic>
#include <cmath>
#include <cstring>

namespace imaging {

namespace {

// 1440 twips make an inch, so 15 per pixel matches a 96 dpi screen. The value is shared by all
// controls.
double gTwipsPerPixel = 15.0;
// Counting starts at 1 because Bitmap() returns 0 for "no picture". The counter is shared, so two
// controls do not get the same id.
std::atomic<long> gNextBitmapId{1};
// Pictures below this keep spare pixels in the control (see spare_).
constexpr qsizetype kSpareBytes = qsizetype(8) << 20;

// Adds one bit per button, so left and middle held together give 1 + 4 = 5.
int ButtonOf(Qt::MouseButtons b)
{
    int v = 0;
    if (b & Qt::LeftButton) v |= 1;
    if (b & Qt::RightButton) v |= 2;
    if (b & Qt::MiddleButton) v |= 4;
    return v;
}

int ShiftOf(Qt::KeyboardModifiers m)
{
    int v = 0;
    if (m & Qt::ShiftModifier) v |= 1;
    if (m & Qt::ControlModifier) v |= 2;
    if (m & Qt::AltModifier) v |= 4;
    return v;
}

// Rounds to a whole pixel; a tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int Whole(double v)
{
    return int(vt::RoundHalfEven(v));
}

}  // namespace

double TwipsPerPixel()
{
    return gTwipsPerPixel;
}

void SetTwipsPerPixel(double twips)
{
    // The ratio is used as a divisor, so zero and negative values are ignored and the old one
    // stays.
    if (twips > 0) gTwipsPerPixel = twips;
}

LeadControl::LeadControl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Without tracking, Qt sends move events only while a button is held, and MouseMove would stay
    // silent during plain hovering.
    setMouseTracking(true);
    // Starting from the identity, a caller need set only the entries that differ before
    // ApplyRemapTable.
    remap_ = IdentityTable();
}

LeadControl::~LeadControl() = default;

// The id identifies the picture held, not its pixels: edits in place such as FillBitmap or
// ChangeGamma keep it, while a load, rotation or resize gives a new one.
long LeadControl::Bitmap() const
{
    return picture_.IsEmpty() ? 0 : bitmapId_;
}

// Must follow each replacement of picture_ or change of its size. The cached copies, the source
// and display rectangles and the scroll position describe the previous picture and would otherwise
// be applied to the new one.
void LeadControl::PictureChanged()
{
    bitmapId_ = picture_.IsEmpty() ? 0 : gNextBitmapId++;
    // A small shown copy keeps its buffer for the next picture's; a large one goes at once.
    if (picture_.IsEmpty() || shown_.sizeInBytes() >= kSpareBytes) shown_ = QImage();
    if (picture_.IsEmpty()) viewShown_ = QImage();
    // shown_ may survive as a bare buffer, so the key is cleared to make ShownImage fill it again
    // instead of returning the old picture.
    shownKey_ = 0;
    if (picture_.IsEmpty()) spare_ = QImage();
    sourceRect_.reset();
    displayRect_.reset();
    if (picture_.IsEmpty()) {
        reduced_.clear();
        reducedDirty_.clear();
        reducedKey_ = 0;
    }
    // A new picture is shown from its top-left corner.
    scroll_ = QPoint();
    LayOutScrollBars();
    if (viewMode_ != 0) PostScroll();
    update();
}

void LeadControl::SetBitmap(const imaging::Picture& picture)
{
    // Handing the control its own picture changes nothing, so the id, rectangles and scroll
    // position survive.
    if (&picture == &picture_) return;
    picture_ = picture;
    PictureChanged();
}

void LeadControl::FreeBitmap()
{
    picture_ = imaging::Picture();
    PictureChanged();
}

// The result is not rounded; callers choose Whole or floor themselves. 300 twips at 15 per pixel
// give 20.
double LeadControl::ToPixels(double v) const
{
    return unit_ == kUnitTwips ? v / TwipsPerPixel() : v;
}

double LeadControl::FromPixels(double px) const
{
    return unit_ == kUnitTwips ? px * TwipsPerPixel() : px;
}

void LeadControl::SetUnit(int unit)
{
    if (unit != kUnitTwips && unit != kUnitPixels) RaiseKitError(kerr::InvalidParameter);
    unit_ = unit;
}

double LeadControl::BitmapWidth() const
{
    return FromPixels(picture_.Width());
}

double LeadControl::BitmapHeight() const
{
    return FromPixels(picture_.Height());
}

// The file is read and converted in a local picture first, so a failure raises while the old
// picture is still in place. A bits value of 0 keeps the depth the file was loaded with.
void LeadControl::LoadImageFile(const QString& path, int bits, int, int)
{
    imaging::Picture loaded = LoadPicture(path);
    if (bits != 0) imaging::ChangeColorResolution(loaded, bits);
    picture_ = std::move(loaded);
    PictureChanged();
}

// Takes the image by value, so callers must move theirs in: a handle left behind would make it
// shared and it would not be kept. Sharing matters because a spare gets overwritten by a later
// picture. The limit is 8,388,608 bytes, so 1920 x 1080 at 4 bytes (8,294,400) is kept and 2048 x
// 1536 is not.
void LeadControl::KeepSpare(QImage pixels)
{
    if (pixels.isDetached() && pixels.sizeInBytes() < kSpareBytes) spare_ = std::move(pixels);
}

// Decodes into the spare pixels when the decoder can use them. For pictures arriving one after
// another at one size, two buffers then take turns: one is shown while the other waits for the
// next picture.
void LeadControl::LoadFromMemory(const QByteArray& data, int bits)
{
    imaging::Picture loaded = LoadPictureFromMemory(data, &spare_);
    if (bits != 0) imaging::ChangeColorResolution(loaded, bits);
    // This second handle keeps the outgoing pixels alive when picture_ is overwritten below.
    QImage before = picture_.Image();
    picture_ = std::move(loaded);
    // A null spare means the decoder took it, or there was none, so the outgoing pixels become the
    // next spare. Otherwise the existing spare stays and the old pixels are released before the
    // view is reset.
    if (spare_.isNull()) KeepSpare(std::move(before));
    else before = QImage();
    PictureChanged();
}

void LeadControl::SaveImageFile(const QString& path, FileType type, int bits, int quality) const
{
    SavePicture(picture_, path, type, bits, quality);
}

void LeadControl::CreateBitmap(double width, double height, int bits)
{
    picture_ = imaging::CreateBitmap(Whole(ToPixels(width)), Whole(ToPixels(height)), bits);
    PictureChanged();
}

void LeadControl::FillBitmap(Colour colour)
{
    // Only the area the fill can touch is refreshed: the region's bounds when there is a region,
    // else the whole picture.
    const QRect filled = picture_.HasRegion() ? picture_.GetRegion()->Bounds() : QRect(0, 0, picture_.Width(), picture_.Height());
    // Read before the fill, because writing to the pixels changes the key.
    const qint64 keyBefore = picture_.Image().cacheKey();
    imaging::FillBitmap(picture_, colour);
    RefreshReducedCopies(filled, keyBefore);
    UpdatePictureRect(filled);
}

void LeadControl::RotateBitmap(int angle, int flags, Colour fill)
{
    // Holds the old pixels past the turn so that they can be offered as the next spare.
    QImage before = picture_.Image();
    // The pixels kept from an earlier picture take the turned one when they fit.
    imaging::RotateBitmap(picture_, angle, flags, fill, &spare_);
    // The region is in the coordinates of the unturned picture and would select the wrong pixels
    // now.
    picture_.FreeRegion();
    KeepSpare(std::move(before));
    PictureChanged();
}

void LeadControl::ResizeBitmap(double width, double height, int flags)
{
    imaging::ResizeBitmap(picture_, Whole(ToPixels(width)), Whole(ToPixels(height)), flags);
    picture_.FreeRegion();
    PictureChanged();
}

void LeadControl::TrimBitmap(double left, double top, double width, double height)
{
    // Unlike ResizeBitmap, this passes the converted values on unrounded.
    imaging::TrimBitmap(picture_, ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
    picture_.FreeRegion();
    PictureChanged();
}

void LeadControl::ConvertToGray(int bits)
{
    imaging::ConvertToGray(picture_, bits);
    update();
}

void LeadControl::ChangeColorResolution(int bits, int, int, int)
{
    imaging::ChangeColorResolution(picture_, bits);
    update();
}

Colour LeadControl::PixelColor(double x, double y) const
{
    // Floor finds the pixel that contains the point: at 15 twips per pixel, x = 29 is 1.93 and
    // lies in pixel 1, where rounding would pick 2. It also keeps -1 twip outside the picture
    // instead of moving it to pixel 0.
    return imaging::PixelColor(picture_, int(std::floor(ToPixels(x))), int(std::floor(ToPixels(y))));
}

QRectF LeadControl::PixelRect(double left, double top, double width, double height) const
{
    return QRectF(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
}

// Position and size are rounded separately, so the right edge can differ from the rounded sum:
// left 22 and width 22 twips become 1 and 1, ending at 2, although 44 twips are 2.93 pixels.
QRect LeadControl::RoundedRect(double left, double top, double width, double height) const
{
    return QRect(Whole(ToPixels(left)), Whole(ToPixels(top)), Whole(ToPixels(width)), Whole(ToPixels(height)));
}

void LeadControl::FreeRegion()
{
    picture_.FreeRegion();
}

// The rectangle, ellipse and handle setters all end here, so the checks sit in one place. The
// shape is already in pixels, and the mode is checked before the cast because RegionMode is made
// straight from the number.
void LeadControl::SetRegionShape(const Region& shape, int mode)
{
    if (picture_.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    if (mode < 0 || mode > 6) RaiseKitError(kerr::InvalidParameter);
    picture_.CombineRegion(shape, static_cast<RegionMode>(mode));
}

void LeadControl::SetRectRegion(double left, double top, double width, double height, int mode)
{
    SetRegionShape(Region::FromRect(RoundedRect(left, top, width, height), picture_.Width(), picture_.Height()), mode);
}

void LeadControl::SetEllipseRegion(double left, double top, double width, double height, int mode)
{
    SetRegionShape(Region::FromEllipse(RoundedRect(left, top, width, height), picture_.Width(), picture_.Height()),
                   mode);
}

// 0 can mean no region or a region at the left edge; a RegionWidth of 0 tells the two apart.
double LeadControl::RegionLeft() const
{
    return picture_.HasRegion() ? FromPixels(picture_.GetRegion()->Bounds().left()) : 0;
}

double LeadControl::RegionTop() const
{
    return picture_.HasRegion() ? FromPixels(picture_.GetRegion()->Bounds().top()) : 0;
}

double LeadControl::RegionWidth() const
{
    return picture_.HasRegion() ? FromPixels(picture_.GetRegion()->Bounds().width()) : 0;
}

double LeadControl::RegionHeight() const
{
    return picture_.HasRegion() ? FromPixels(picture_.GetRegion()->Bounds().height()) : 0;
}

// Asks for a new handle on each call, even if the region has not changed, and returns 0 without a
// region. Handles are given up through DeleteRegionHandle.
long LeadControl::RegionHandle() const
{
    return picture_.HasRegion() ? NewRegionHandle(*picture_.GetRegion()) : 0;
}

// Combines the region behind the handle, moved by dx and dy, with this picture's own, fitted to
// this picture's size. A handle that is not found raises InvalidParameter.
void LeadControl::SetRegionFromHandle(long handle, double dx, double dy, int mode)
{
    const Region* r = RegionFromHandle(handle);
    if (!r) RaiseKitError(kerr::InvalidParameter);
    SetRegionShape(r->Translated(Whole(ToPixels(dx)), Whole(ToPixels(dy)), picture_.Width(), picture_.Height()), mode);
}

void LeadControl::DeleteRegionHandle(long handle)
{
    imaging::DeleteRegionHandle(handle);
}

imaging::Picture LeadControl::RegionPicture() const
{
    if (!picture_.HasRegion()) return {};
    // Works on a copy, so clipping leaves the picture's own region as it is.
    Region region = *picture_.GetRegion();
    // QImage::copy pads whatever lies outside the image, so the box must not reach past the
    // picture's edges.
    region.ClipTo(picture_.Width(), picture_.Height());
    const QRect box = region.Bounds();
    if (box.isEmpty()) return {};
    imaging::Picture out(picture_.Image().copy(box));
    out.SetResolution(picture_.ResolutionX(), picture_.ResolutionY());
    // The cut-out starts at the box's corner, so the region moves with it: bounds at (40, 10)
    // become (0, 0).
    out.SetRegion(region.Translated(-box.left(), -box.top(), box.width(), box.height()));
    return out;
}

void LeadControl::CombineBitmaps(double left, double top, double width, double height, const imaging::Picture& src,
                                 double srcLeft, double srcTop, int code)
{
    const QRect d = RoundedRect(left, top, width, height);
    const qint64 keyBefore = picture_.Image().cacheKey();
    imaging::CombineBitmaps(picture_, d.left(), d.top(), d.width(), d.height(), src, Whole(ToPixels(srcLeft)),
                            Whole(ToPixels(srcTop)), code);
    RefreshReducedCopies(d, keyBefore);
    UpdatePictureRect(d);
}

void LeadControl::ChangeIntensity(int v) { imaging::ChangeIntensity(picture_, v); update(); }
void LeadControl::ChangeContrast(int v) { imaging::ChangeContrast(picture_, v); update(); }
void LeadControl::ChangeGamma(int g) { imaging::ChangeGamma(picture_, g); update(); }
void LeadControl::ChangeSharpness(int v) { imaging::ChangeSharpness(picture_, v); update(); }
void LeadControl::ChangeSaturation(int v) { imaging::ChangeSaturation(picture_, v); update(); }

// The planes are a snapshot: later edits of the picture do not reach them until the next
// ColorSeparate.
void LeadControl::ColorSeparate(int)
{
    planes_ = imaging::ColorSeparate(picture_);
    for (imaging::Picture& plane : planes_) plane.SetRegion(picture_.GetRegion());
}

const imaging::Picture& LeadControl::ColorPlanes(int plane) const
{
    if (plane < 0 || plane > 2) RaiseKitError(kerr::InvalidParameter);
    return planes_[std::size_t(plane)];
}

void LeadControl::SetColorPlanes(int plane, const imaging::Picture& picture)
{
    if (plane < 0 || plane > 2) RaiseKitError(kerr::InvalidParameter);
    planes_[std::size_t(plane)] = picture;
}

void LeadControl::MergeColorPlanes(int)
{
    // Saved first, because the assignment below replaces the picture together with its resolution.
    const int resX = picture_.ResolutionX(), resY = picture_.ResolutionY();
    picture_ = imaging::MergeColorPlanes(planes_);
    picture_.SetResolution(resX, resY);
    PictureChanged();
}

// A bad index raises, but a value out of range is clamped: 300 is stored as 255 and -5 as 0.
void LeadControl::SetRemapTable(int index, int value)
{
    if (index < 0 || index > 255) RaiseKitError(kerr::InvalidParameter);
    remap_[std::size_t(index)] = uchar(std::clamp(value, 0, 255));
}

int LeadControl::RemapTable(int index) const
{
    if (index < 0 || index > 255) RaiseKitError(kerr::InvalidParameter);
    return remap_[std::size_t(index)];
}

// The table is not reset here, so a second call maps the already mapped levels again.
void LeadControl::ApplyRemapTable(int channel)
{
    imaging::ApplyRemapTable(picture_, remap_, channel);
    update();
}

// Stores the counts for HistogramTable to read. They are not updated by later edits, so call this
// again after changing pixels.
void LeadControl::GetHistogram(int channel)
{
    histogram_ = imaging::GetHistogram(picture_, channel);
}

long LeadControl::HistogramTable(int level) const
{
    if (level < 0 || level > 255) RaiseKitError(kerr::InvalidParameter);
    return histogram_[std::size_t(level)];
}

void LeadControl::Negative()
{
    imaging::Negate(picture_);
    update();
}

void LeadControl::SmoothBitmap(int size)
{
    imaging::Smooth(picture_, size);
    update();
}

void LeadControl::SetColorKey(Colour colour, int mode)
{
    if (picture_.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    // Mode 0 removes the transparent colour; other modes set it from the low 24 bits of the value.
    picture_.SetTransparentColour(mode == 0 ? std::nullopt : std::optional<Colour>(colour & 0xffffff));
}

void LeadControl::SetDrawColours(Colour outline, Colour fill)
{
    drawOutline_ = outline;
    drawFill_ = fill;
}

void LeadControl::DrawFilledEllipse(double left, double top, double width, double height)
{
    const QRect box = RoundedRect(left, top, width, height);
    imaging::FillEllipse(picture_, box, drawFill_);
    update();
}

// The box is kept in the caller's numbers and converted only in DrawShape, so the unit in force
// there counts: a width of 150 is 10 pixels in twips (at 15 per pixel) but 150 in pixels.
void LeadControl::SetShapeBox(double left, double top, double width, double height)
{
    shapeBox_ = QRectF(left, top, width, height);
}

void LeadControl::SetShapeColours(Colour outline, Colour fill)
{
    shapeOutline_ = outline;
    shapeFill_ = fill;
}

// Codes 7001 and 7003 fill an ellipse, 5009 and 5011 a right triangle, both in the box from
// SetShapeBox; other codes raise before any pixel is touched.
void LeadControl::DrawShape(int code, int)
{
    if (picture_.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    const QRect box = RoundedRect(shapeBox_.left(), shapeBox_.top(), shapeBox_.width(), shapeBox_.height());
    if (code == 7001 || code == 7003) {
        imaging::FillEllipse(picture_, box, shapeFill_);
        update();
        return;
    }
    if (code != 5009 && code != 5011) RaiseKitError(kerr::InvalidParameter);
    // A right triangle filling half the box, its right angle in a bottom corner; the pixels
    // whose centres lie on or under the hypotenuse.
    picture_.MakeWorkable();
    Region tri;
    const int w = picture_.Width(), h = picture_.Height();
    // Rows outside the picture are skipped. A box without height gives no rows, so the division
    // below cannot be by zero.
    for (int y = std::max(box.top(), 0); y < std::min(box.top() + box.height(), h); ++y) {
        const double fromTop = (y + 0.5 - box.top()) / box.height();  // 0 at the top, 1 at the bottom
        const double len = fromTop * box.width();
        // Code 5009 has its right angle at the bottom left, so rows start at the left edge; 5011
        // has it at the bottom right, so rows end at the right edge.
        const double x0 = code == 5009 ? box.left() : box.left() + box.width() - len;
        // a is the first pixel whose centre is in the row's span and b is one past the last. For
        // code 5009 and a 4 x 4 box at 0, row 0 has len 0.5, giving a = 0 and b = 1; row 3 has len
        // 3.5, giving b = 4. The rows hold 1, 2, 3 and 4 pixels.
        const int a = int(std::ceil(x0 - 0.5)), b = int(std::floor(x0 + len - 0.5)) + 1;
        // A narrow row may contain no pixel centre: in a box 1 wide and 4 high, row 0 has len
        // 0.125 and a = b = 0.
        if (b > a) tri.Combine(Region::FromRect(QRect(a, y, b - a, 1), w, h), RegionMode::Or, w, h);
    }
    // The picture's region is borrowed to confine FillBitmap to the triangle. An existing
    // selection still limits the drawing, and it is put back afterwards.
    const std::optional<Region> saved = picture_.GetRegion();
    Region where = tri;
    if (saved) where.Combine(*saved, RegionMode::And, w, h);
    picture_.SetRegion(where);
    imaging::FillBitmap(picture_, shapeFill_);
    picture_.SetRegion(saved);
    update();
}

// As with the shape box, the conversion to pixels waits until the text is drawn.
void LeadControl::SetTextRect(double left, double top, double width, double height)
{
    textBox_ = QRectF(left, top, width, height);
}

double LeadControl::TextWidthOf(const QString& text) const
{
    return FromPixels(TextWidthPixels(text_, text));
}

double LeadControl::TextHeightOf(const QString& text) const
{
    return FromPixels(TextHeightPixels(text_, text));
}

void LeadControl::DrawTextOnBitmap(const QString& text, int)
{
    DrawTextOnPicture(picture_, PixelRect(textBox_.left(), textBox_.top(), textBox_.width(), textBox_.height()), text_,
                      text);
    update();
}

void LeadControl::PaintToDC(QPainter& painter, double left, double top, double width, double height) const
{
    QRectF target(left, top, width, height);
    // Twips are a physical length, so the painter's own device sets the scale: 1440 twips cover 96
    // pixels at 96 dpi and 600 on a 600 dpi printer. Without a device the screen ratio is used; in
    // pixel mode the values pass unchanged.
    if (unit_ == kUnitTwips) {
        const QPaintDevice* dev = painter.device();
        const double sx = dev ? dev->logicalDpiX() / 1440.0 : 1.0 / TwipsPerPixel();
        const double sy = dev ? dev->logicalDpiY() / 1440.0 : 1.0 / TwipsPerPixel();
        target = QRectF(left * sx, top * sy, width * sx, height * sy);
    }
    PaintPicture(painter, target, picture_);
}

// The control's own position and size are in twips whatever SetUnit chose; the unit affects
// picture coordinates and the inner size.
double LeadControl::Width() const
{
    return QWidget::width() * TwipsPerPixel();
}

double LeadControl::Height() const
{
    return QWidget::height() * TwipsPerPixel();
}

void LeadControl::ApplyGeometry()
{
    // Both coordinates are recomputed from the exact twips kept, so rounding does not build up
    // over repeated moves.
    move(Whole(leftTw_ / TwipsPerPixel()), Whole(topTw_ / TwipsPerPixel()));
}

void LeadControl::SetLeft(double twips)
{
    leftTw_ = twips;
    ApplyGeometry();
}

void LeadControl::SetTop(double twips)
{
    topTw_ = twips;
    ApplyGeometry();
}

void LeadControl::SetWidth(double twips)
{
    resize(std::max(0, Whole(twips / TwipsPerPixel())), QWidget::height());
}

void LeadControl::SetHeight(double twips)
{
    resize(QWidget::width(), std::max(0, Whole(twips / TwipsPerPixel())));
}

double LeadControl::InnerWidth() const
{
    return FromPixels(InnerRect().width());
}

double LeadControl::InnerHeight() const
{
    return FromPixels(InnerRect().height());
}

void LeadControl::SetPaintSizeMode(PaintSize mode)
{
    paintSize_ = mode;
    update();
}

void LeadControl::SetZoom(int percent)
{
    if (percent < 1) RaiseKitError(kerr::InvalidParameter);
    // The scrolling view keeps the picture point in the middle of the control where it is.
    const QRect inner = InnerRect();
    // Must be read before zoom_ changes, since the scroll position is scaled by the ratio of the
    // two sizes.
    const QSize before = ZoomedSize();
    zoom_ = percent;
    // An explicit display rectangle takes precedence over the zoom, so it is dropped for the new
    // percentage to show.
    displayRect_.reset();
    const QSize after = ZoomedSize();
    if (viewMode_ != 0 && before.width() > 0 && before.height() > 0) {
        // Scales the picture point at the control's centre, then steps back half a control: with
        // an inner width of 200, scroll 100 and a zoomed width going from 400 to 800, (100 + 100)
        // * 800 / 400 - 100 = 300.
        scroll_ = QPoint(Whole((scroll_.x() + inner.width() / 2.0) * after.width() / before.width() - inner.width() / 2.0),
                         Whole((scroll_.y() + inner.height() / 2.0) * after.height() / before.height() -
                               inner.height() / 2.0));
    }
    LayOutScrollBars();
    PostScroll();
    update();
}

int LeadControl::DisplayedWidthPixels() const
{
    return DisplayRect().width();
}

int LeadControl::DisplayedHeightPixels() const
{
    return DisplayRect().height();
}

QRect LeadControl::SourceRect() const
{
    return sourceRect_.value_or(QRect(0, 0, picture_.Width(), picture_.Height()));
}

// An explicit rectangle wins; otherwise the paint mode decides. Zoom and scroll position count
// only in the Normal branch. Fit takes the smaller ratio and centres the result: a 400 x 200
// picture in a 100 x 100 control gets s = 0.25 and is shown 100 x 50 at (0, 25).
QRect LeadControl::DisplayRect() const
{
    if (displayRect_) return *displayRect_;
    const int pw = picture_.Width(), ph = picture_.Height();
    switch (paintSize_) {
    case PaintSize::Stretch:
        return rect();
    case PaintSize::Fit: {
        // An empty picture would make the ratios below divide by zero.
        if (pw <= 0 || ph <= 0) return rect();
        const double s = std::min(double(QWidget::width()) / pw, double(QWidget::height()) / ph);
        const int w = Whole(pw * s), h = Whole(ph * s);
        return QRect((QWidget::width() - w) / 2, (QWidget::height() - h) / 2, w, h);
    }
    case PaintSize::Normal:
    default:
        return QRect(-scroll_.x(), -scroll_.y(), Whole(pw * zoom_ / 100.0), Whole(ph * zoom_ / 100.0));
    }
}

void LeadControl::SetSourceRect(const QRect& r)
{
    // Pins the current destination, so the new source is stretched into the place the picture has
    // now. It then no longer follows a resize of the control, until SetZoom or a new picture
    // clears it.
    displayRect_ = DisplayRect();
    sourceRect_ = r;
    LayOutScrollBars();
    PostScroll();
    update();
}

void LeadControl::SetDisplayRect(const QRect& r)
{
    // Pins the visible source in the same way; with none set, that is the whole picture at its
    // present size.
    sourceRect_ = SourceRect();
    displayRect_ = r;
    LayOutScrollBars();
    PostScroll();
    update();
}

void LeadControl::SetBackColor(Colour c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(RedOf(c), GreenOf(c), BlueOf(c)));
    setPalette(pal);
    // Qt paints the palette's Window colour behind the widget only with this switched on.
    setAutoFillBackground(true);
}

void LeadControl::SetFrameVisible(bool visible)
{
    frameVisible_ = visible;
    update();
}

void LeadControl::SetFrameRect(double left, double top, double width, double height)
{
    // Stored in pixels at once, so a later SetUnit does not move the frame, unlike the shape and
    // text boxes.
    frame_ = RoundedRect(left, top, width, height);
    update();
}

void LeadControl::SetFrameLeft(double v)
{
    frame_.moveLeft(Whole(ToPixels(v)));
    update();
}

void LeadControl::SetFrameTop(double v)
{
    frame_.moveTop(Whole(ToPixels(v)));
    update();
}

void LeadControl::SetPointerShape(int shape)
{
    pointer_ = shape;
    switch (shape) {
    case 0: unsetCursor(); break;
    case 1: setCursor(Qt::ArrowCursor); break;
    case 2: setCursor(Qt::CrossCursor); break;
    case 3: setCursor(Qt::IBeamCursor); break;
    case 5:
    case 15: setCursor(Qt::SizeAllCursor); break;
    case 6: setCursor(Qt::SizeBDiagCursor); break;
    case 7: setCursor(Qt::SizeVerCursor); break;
    case 8: setCursor(Qt::SizeFDiagCursor); break;
    case 9: setCursor(Qt::SizeHorCursor); break;
    case 10: setCursor(Qt::UpArrowCursor); break;
    case 11: setCursor(Qt::WaitCursor); break;
    case 12: setCursor(Qt::ForbiddenCursor); break;
    case 13: setCursor(Qt::BusyCursor); break;
    case 99: setCursor(pointerIcon_); break;
    default: unsetCursor(); break;
    }
}

void LeadControl::SetPointerIcon(const QCursor& cursor)
{
    pointerIcon_ = cursor;
    // Another shape may be in force; the icon then waits until SetPointerShape selects 99.
    if (pointer_ == 99) setCursor(pointerIcon_);
}

void LeadControl::RepaintRect(double left, double top, double width, double height, bool)
{
    update(RoundedRect(left, top, width, height));
}

// The order sets the stacking: picture, then selection, then frame on top. drawRect with a
// one-pixel pen reaches one pixel beyond the rectangle's size, so the frame is shrunk by one to
// stay within its bounds.
void LeadControl::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    PaintExposed(p, event->rect());
    PaintSelection(p, event->rect());
    if (frameVisible_ && !frame_.isEmpty()) {
        // A two-tone dashed outline stays visible on light and dark pictures alike.
        const QRect r = frame_.adjusted(0, 0, -1, -1);
        p.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        p.drawRect(r);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(r);
    }
}

// Affects only the copy made by ShownImage; the picture's pixels, and so what is saved, stay the
// same.
void LeadControl::SetPaintIntensity(int v)
{
    if (v < -1000 || v > 1000) RaiseKitError(kerr::InvalidParameter);
    paintIntensity_ = v;
    update();
}

void LeadControl::SetPaintContrast(int v)
{
    if (v < -1000 || v > 1000) RaiseKitError(kerr::InvalidParameter);
    paintContrast_ = v;
    update();
}

// Returns the picture's own image when no adjustment is set, else a cached copy rebuilt when the
// pixels or either setting changed. The result is a reference to a member, so it must not be held
// across a later change of picture or settings.
const QImage& LeadControl::ShownImage() const
{
    if (!PaintAdjusted()) return picture_.Image();
    // The copy follows every change of the pixels: writing to them changes the image's key.
    const qint64 key = picture_.Image().cacheKey();
    if (shown_.isNull() || key != shownKey_ || shownIntensity_ != paintIntensity_ ||
        shownContrast_ != paintContrast_) {
        const QImage& source = picture_.Image();
        // Moving the old copy out of shown_ leaves one owner, which lets the isDetached test below
        // accept its buffer for reuse.
        QImage pixels = std::move(shown_);
        const auto format = source.format();
        // The brightness, then the contrast of the brightened levels, in one table.
        const ChannelTable table =
            imaging::Compose(imaging::IntensityTable(paintIntensity_), imaging::ContrastTable(paintContrast_));
        if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) {
            // One pass reads the picture and writes the shown copy: into the previous copy's
            // buffer while it has the size, else a new one.
            if (!pixels.isDetached() || pixels.size() != source.size() || pixels.format() != format)
                pixels = QImage(source.size(), format);
            imaging::Picture copy(std::move(pixels));
            imaging::ApplyChannelTablesFrom(source, copy, table, table, table);
            // The handle is shared only until the local picture goes out of scope; shown_ can then
            // be reused on the next rebuild.
            shown_ = copy.Image();
        } else {
            imaging::Picture copy(source);  // the whole picture, whatever its region
            imaging::ApplyChannelTable(copy, table);
            shown_ = copy.Image();
        }
        shownKey_ = key;
        shownIntensity_ = paintIntensity_;
        shownContrast_ = paintContrast_;
    }
    return shown_;
}

void LeadControl::mousePressEvent(QMouseEvent* e)
{
    MarkPress(e);
    emit MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers()), MouseFromPixels(e->position().x()),
                   MouseFromPixels(e->position().y()));
}

void LeadControl::mouseMoveEvent(QMouseEvent* e)
{
    MarkMove(e);
    // Move events carry no single button, so the held ones are reported together; press and
    // release report the button that changed.
    emit MouseMove(ButtonOf(e->buttons()), ShiftOf(e->modifiers()), MouseFromPixels(e->position().x()),
                   MouseFromPixels(e->position().y()));
}

void LeadControl::mouseReleaseEvent(QMouseEvent* e)
{
    MarkRelease(e);
    emit MouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers()), MouseFromPixels(e->position().x()),
                 MouseFromPixels(e->position().y()));
    // Qt sends the release to the control that was pressed even if the pointer has left it, and
    // such a release is no click. Click comes after MouseUp.
    if (rect().contains(e->position().toPoint())) emit Click();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so MouseDown
// is not emitted for it, while its release still gives MouseUp and Click.
void LeadControl::mouseDoubleClickEvent(QMouseEvent*)
{
    emit DblClick();
}

// The control starts hidden, so one used just for work does not appear; a visible one must be
// shown by the caller. A parent deletes it; without one, the caller must.
LeadControl* CreateLeadControl(QWidget* parent, const QString& name)
{
    auto* c = new LeadControl(parent);
    c->setObjectName(name);
    c->hide();
    return c;
}

}  // namespace imaging
