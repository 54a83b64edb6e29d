#pragma once
// The imaging control: a widget that holds one picture, shows it, and offers the imaging
// kit's operations on it by the kit's names. It may also live hidden as a work control,
// created at run time under a name of its own (CreateLeadControl).
//
// Units: positions and sizes the caller passes or reads (picture sizes, rectangles, text
// extents, mouse positions, the overlay frame) are in the control's unit, `Unit()`
// (ImagingProp56): 1 twips (the default; TwipsPerPixel() twips per picture pixel), 3
// pixels. The container properties Left, Top, Width and Height are always twips.
// Colours are blue * 65536 + green * 256 + red. Angles are hundredths of a degree,
// positive clockwise. Failures raise the kit's numbers (KitErrors.h).
//
// Kit names of members with a number for a name:
//   ImagingProp6 PaintSizeMode   ImagingProp48 FrameVisible   ImagingOp344 SetFrameRect
//   ImagingProp49..52 FrameLeft/Top/Width/Height              ImagingProp56 Unit
//   ImagingProp60/61 InnerWidth/InnerHeight                   ImagingProp155 Zoom
//   ImagingProp27/28 DisplayedWidthPixels/DisplayedHeightPixels
//   ImagingProp154 ViewMode (4: the scrolling view of the editor's picture)
//   ImagingOp282 SmoothBitmap    ImagingOp291 Negative        ImagingOp378 SetColorKey
//   ImagingOp388 RepaintRect     ImagingOp413 DrawFilledEllipse  ImagingOp433 DrawShape
//   DrawProp166/169 SetDrawColours   DrawProp193..196 SetShapeBox   DrawProp184/198 SetShapeColours
//   TextProp171 SetTextColor     TextProp212..215 SetTextRect
//   Font/FontName/FontSize/FontBold/FontItalic: SetFont...   TextWidthOf/TextHeightOf
//   ImagingProp104 RegionMarking  ImagingProp105 RegionFrame
//   DialogProp11 and the dialogs: LeadDialog.h.  FitLeadInFrame/ResizeToFit: Fitting.h.
//
// Free functions on pictures live in Picture.h, Codecs.h, Depth.h, Transform.h, Region.h,
// Combine.h, Adjust.h and Text.h.

#include "imaging/Adjust.h"
#include "imaging/Codecs.h"
#include "imaging/Combine.h"
#include "imaging/Picture.h"
#include "imaging/RegionValues.h"
#include "imaging/Text.h"

#include <QCursor>
#include <QPolygonF>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QScrollBar;

namespace imaging {

// Twips per screen pixel (15 at 96 dpi); the program sets the screen's value at start-up.
double TwipsPerPixel();
void SetTwipsPerPixel(double twips);

inline constexpr int kUnitTwips = 1;
inline constexpr int kUnitPixels = 3;

// How the picture is shown when no display rectangle was set: at its own size times the
// zoom, stretched over the control, or fitted into it keeping its proportions.
enum class PaintSize { Normal = 0, Stretch = 1, Fit = 2 };

class LeadControl : public QWidget {
    Q_OBJECT
public:
    explicit LeadControl(QWidget* parent = nullptr);
    ~LeadControl() override;

    // --- The picture -------------------------------------------------------------------
    // Non-zero while the control holds a picture; changes with every new picture.
    long Bitmap() const;
    const imaging::Picture& Picture() const { return picture_; }
    // Writes to the picture; call Repaint() afterwards when it is shown.
    imaging::Picture& MutablePicture() { return picture_; }
    // Assigning copies the picture (`SetBitmap(other.Picture())`); FreeBitmap empties.
    void SetBitmap(const imaging::Picture& picture);
    void SetBitmap(const LeadControl& other) { SetBitmap(other.picture_); }
    void FreeBitmap();

    double BitmapWidth() const;   // in the control's unit
    double BitmapHeight() const;
    int BitsPerPixel() const { return picture_.BitsPerPixel(); }
    int GrayscaleState() const { return picture_.GrayscaleState(); }
    int ResolutionX() const { return picture_.ResolutionX(); }
    int ResolutionY() const { return picture_.ResolutionY(); }
    void SetResolution(int x, int y) { picture_.SetResolution(x, y); }

    int Unit() const { return unit_; }
    void SetUnit(int unit);  // 1 twips, 3 pixels (20013 otherwise)
    double ToPixels(double v) const;
    double FromPixels(double px) const;

    // --- Files ---------------------------------------------------------------------------
    // bits 0 keeps the file's own depth; page and pages are accepted for the first page.
    void LoadImageFile(const QString& path, int bits = 0, int page = 0, int pages = 1);
    void LoadFromMemory(const QByteArray& data, int bits = 0);
    void SaveImageFile(const QString& path, FileType type, int bits = 24, int quality = 0) const;

    // --- Whole-picture operations (sizes and positions in the control's unit) --------------
    void CreateBitmap(double width, double height, int bits);
    void FillBitmap(Colour colour);
    void RotateBitmap(int angle, int flags, Colour fill);
    void ResizeBitmap(double width, double height, int flags);
    void TrimBitmap(double left, double top, double width, double height);
    void ConvertToGray(int bits = 8);
    void ChangeColorResolution(int bits, int = 0, int = 0, int = 0);
    Colour PixelColor(double x, double y) const;

    // --- Regions -----------------------------------------------------------------------
    void FreeRegion();
    bool HasRegion() const { return picture_.HasRegion(); }
    void SetRectRegion(double left, double top, double width, double height, int mode);
    void SetEllipseRegion(double left, double top, double width, double height, int mode);
    // Bounding box of the region cut to the picture (0 without a region).
    double RegionLeft() const;
    double RegionTop() const;
    double RegionWidth() const;
    double RegionHeight() const;
    // A new handle to a copy of the region (0 without one); handles outlive the control.
    long RegionHandle() const;
    void SetRegionFromHandle(long handle, double dx, double dy, int mode);
    static void DeleteRegionHandle(long handle);
    // The region's picture (ImagingProp106): a copy of the pixels inside the region's
    // bounding box, carrying the region moved with them, so that what is measured on it (a
    // histogram, also of its colour planes) counts only the region's pixels. Empty without
    // a region or when the region holds no pixel of the picture.
    imaging::Picture RegionPicture() const;

    // --- Combining and adjustments --------------------------------------------------------
    void CombineBitmaps(double left, double top, double width, double height, const imaging::Picture& src,
                        double srcLeft, double srcTop, int code);
    void CombineBitmaps(double left, double top, double width, double height, const LeadControl& src,
                        double srcLeft, double srcTop, int code)
    {
        CombineBitmaps(left, top, width, height, src.picture_, srcLeft, srcTop, code);
    }
    void ChangeIntensity(int v);
    void ChangeContrast(int v);
    void ChangeGamma(int g);
    void ChangeSharpness(int v);
    void ChangeSaturation(int v);
    // The planes keep the picture's region.
    void ColorSeparate(int = 0);
    // The plane pictures of the last ColorSeparate (0 blue, 1 green, 2 red).
    const imaging::Picture& ColorPlanes(int plane) const;
    void SetColorPlanes(int plane, const imaging::Picture& picture);
    void FreeColorPlanes(int plane) { SetColorPlanes(plane, {}); }
    void MergeColorPlanes(int = 0);
    void SetRemapTable(int index, int value);
    int RemapTable(int index) const;
    void ApplyRemapTable(int channel);
    void GetHistogram(int channel);
    long HistogramTable(int level) const;
    void Negative();
    void SmoothBitmap(int size);
    // Mode 0 clears the key; any other mode makes pixels of `colour` transparent when the
    // picture is the source of CombineBitmaps.
    void SetColorKey(Colour colour, int mode);

    // --- Drawing on the picture ------------------------------------------------------------
    void SetDrawColours(Colour outline, Colour fill);
    void DrawFilledEllipse(double left, double top, double width, double height);
    void SetShapeBox(double left, double top, double width, double height);
    void SetShapeColours(Colour outline, Colour fill);
    // Shape codes: 5009 right triangle with its right angle in the box's bottom-left corner,
    // 5011 in the bottom-right corner, 7001 and 7003 the disc that fills the box.
    void DrawShape(int code, int = 0);

    // --- Text ----------------------------------------------------------------------------
    void SetFontName(const QString& name) { text_.fontName = name; }
    void SetFontSize(double points) { text_.fontSize = points; }
    void SetFontBold(bool bold) { text_.bold = bold; }
    void SetFontItalic(bool italic) { text_.italic = italic; }
    const TextStyle& TextStyleUsed() const { return text_; }
    void SetTextColor(Colour c) { text_.colour = c; }
    void SetTextAlignment(Qt::Alignment a) { text_.alignment = a; }
    void SetTextRect(double left, double top, double width, double height);
    double TextWidthOf(const QString& text) const;   // in the control's unit
    double TextHeightOf(const QString& text) const;
    void DrawTextOnBitmap(const QString& text, int = 0);

    // Paints the whole picture stretched into a rectangle of a painter's device; the
    // rectangle is in the control's unit (twips become device pixels at its resolution).
    void PaintToDC(QPainter& painter, double left, double top, double width, double height) const;

    // --- Display -------------------------------------------------------------------------
    double Left() const { return leftTw_; }
    double Top() const { return topTw_; }
    double Width() const;   // twips, whole pixels
    double Height() const;
    void SetLeft(double twips);
    void SetTop(double twips);
    void SetWidth(double twips);
    void SetHeight(double twips);
    double InnerWidth() const;   // in the control's unit
    double InnerHeight() const;

    PaintSize PaintSizeMode() const { return paintSize_; }
    void SetPaintSizeMode(PaintSize mode);
    int Zoom() const { return zoom_; }
    void SetZoom(int percent);
    int DisplayedWidthPixels() const;
    int DisplayedHeightPixels() const;
    // The picture rectangle shown (picture pixels) and where (control pixels). Setting either
    // fixes both until the next picture arrives.
    QRect SourceRect() const;
    QRect DisplayRect() const;
    void SetSourceRect(const QRect& r);
    void SetDisplayRect(const QRect& r);
    void SetBackColor(Colour c);

    bool FrameVisible() const { return frameVisible_; }
    void SetFrameVisible(bool visible);
    void SetFrameRect(double left, double top, double width, double height);
    double FrameLeft() const { return FromPixels(frame_.left()); }
    double FrameTop() const { return FromPixels(frame_.top()); }
    double FrameWidth() const { return FromPixels(frame_.width()); }
    double FrameHeight() const { return FromPixels(frame_.height()); }
    void SetFrameLeft(double v);
    void SetFrameTop(double v);

    // 0 default, 1 arrow, 2 cross, 3 I-beam, 5 and 15 move, 6 NE-SW, 7 N-S, 8 NW-SE, 9 W-E,
    // 10 up arrow, 11 hourglass, 12 no drop, 13 arrow and hourglass, 99 PointerIcon.
    int PointerShape() const { return pointer_; }
    void SetPointerShape(int shape);
    void SetPointerIcon(const QCursor& cursor);

    void Repaint() { update(); }
    void RepaintRect(double left, double top, double width, double height, bool = false);

    // Brightness the picture is shown with, -1000..1000 (0 shows it as it is): every level
    // moves by v x 255 / 1000 on screen only; the picture itself is never changed. The shown
    // copy is made once per picture and value, not on every paint.
    int PaintIntensity() const { return paintIntensity_; }
    void SetPaintIntensity(int v);
    // Contrast the picture is shown with, -1000..1000 (0 shows it as it is), as ChangeContrast
    // spreads or gathers the levels, after the display brightness; on screen only, from the
    // same shown copy.
    int PaintContrast() const { return paintContrast_; }
    void SetPaintContrast(int v);
    // --- Scrolling view (the editor's picture) ----------------------------------------------
    // ViewMode 0 is a plain display; 4 a scrolling view: while the picture at its zoom is
    // larger than the control, scroll bars appear on the control and the arrow keys scroll
    // it, and DisplayLeft / DisplayTop become 0 or negative. In every mode Scroll is posted
    // after each scroll and zoom change: it arrives once the current handler has returned.
    int ViewMode() const { return viewMode_; }
    void SetViewMode(int mode);
    // The unit of mouse positions: the control's own (the default), or 1 twips, 3 pixels,
    // so that the mouse may speak twips while picture operations work in pixels.
    int MouseUnit() const { return mouseUnit_.value_or(unit_); }
    void SetMouseUnit(int unit);
    // The display rectangle by member (control pixels) and the source rectangle (picture
    // pixels). In the scrolling view, DisplayLeft and DisplayTop set the scroll position.
    int DisplayLeft() const { return DisplayRect().left(); }
    int DisplayTop() const { return DisplayRect().top(); }
    int DisplayWidth() const { return DisplayRect().width(); }
    int DisplayHeight() const { return DisplayRect().height(); }
    void SetDisplayLeft(int v);
    void SetDisplayTop(int v);
    void SetDisplayWidth(int v);
    void SetDisplayHeight(int v);
    int SourceLeft() const { return SourceRect().left(); }
    int SourceTop() const { return SourceRect().top(); }
    int SourceWidth() const { return SourceRect().width(); }
    int SourceHeight() const { return SourceRect().height(); }
    // Reduced copies of the picture: copy k is the picture halved k times (each pixel the
    // average of 2 x 2), down to a few pixels. A reduced view is painted from them. They are
    // made once per picture, when first needed; CombineBitmaps notes only the rectangle it
    // wrote, and so does PictureRectChanged after a write through MutablePicture(). A copy is
    // brought up to date over what was written since when it is painted or read (ReducedCopy).
    void PrepareReducedCopies() const;
    int ReducedCopyCount() const;          // copies 1 .. count exist (after preparing)
    const QImage& ReducedCopy(int k) const;  // k >= 1; prepares the copies when needed
    void PictureRectChanged(const QRect& pixels);

    // --- Painting on the picture (the editor) -----------------------------------------------
    // Pixels of its own: a picture shared with another control (after SetBitmap) is copied
    // now, not at its first write, so that later writes cost only what they write.
    void OwnPixels();
    // The values of the pixels of the control's region (RegionValues.h), and the way back;
    // PutRegionValues refreshes the reduced copies and repaints over the region's box only.
    imaging::RegionValues TakeRegionValues() const;
    void PutRegionValues(const imaging::RegionValues& values);
    // How the operator marks a selection on the control: 0 not at all, 1 a rectangle, 4 a
    // free-form outline; and whether the region's frame is shown (2) or not (0).
    int RegionMarking() const { return regionMarking_; }
    void SetRegionMarking(int mode) { regionMarking_ = mode; }
    int RegionFrame() const { return regionFrame_; }
    void SetRegionFrame(int mode) { regionFrame_ = mode; }

signals:
    void Scroll();
    // Key codes as the classic key handlers know them (ui/Keys.h); Shift 1, Ctrl 2, Alt 4.
    void KeyDown(int keyCode, int shift);
    void KeyUp(int keyCode, int shift);
    // Button 1 left, 2 right, 4 middle; Shift 1 Shift, 2 Ctrl, 4 Alt; x and y in the unit.
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void Click();
    void DblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The scrolling view and the keys.
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void PictureChanged();
    QRectF PixelRect(double left, double top, double width, double height) const;
    QRect RoundedRect(double left, double top, double width, double height) const;
    void SetRegionShape(const Region& shape, int mode);
    void ApplyGeometry();
    // The scrolling view and the reduced copies (LeadView.cpp).
    double MouseFromPixels(double px) const;
    QSize ZoomedSize() const;
    QRect InnerRect() const;
    void LayOutScrollBars();
    void PostScroll();
    void ScrollBy(int dx, int dy);
    void PaintExposed(QPainter& painter, const QRect& exposed) const;
    void RefreshReducedCopies(const QRect& pixels, qint64 keyBefore);
    void CatchUpReducedCopies(int k) const;  // copies 1 .. k over what was written since
    // Repaints the part of the control that shows the picture rectangle `pixels`.
    void UpdatePictureRect(const QRect& pixels);

    imaging::Picture picture_;
    long bitmapId_ = 0;
    int unit_ = kUnitTwips;
    std::array<imaging::Picture, 3> planes_;
    ChannelTable remap_{};
    std::array<long, 256> histogram_{};
    Colour drawOutline_ = 0, drawFill_ = 0;
    QRectF shapeBox_;
    Colour shapeOutline_ = 0xffffff, shapeFill_ = 0xffffff;
    TextStyle text_;
    QRectF textBox_;
    double leftTw_ = 0, topTw_ = 0;
    PaintSize paintSize_ = PaintSize::Normal;
    int zoom_ = 100;
    std::optional<QRect> sourceRect_, displayRect_;
    bool frameVisible_ = false;
    QRect frame_;  // control pixels
    int pointer_ = 0;
    QCursor pointerIcon_;
    // What is painted: the picture, or its copy with the display-only brightness and contrast.
    const QImage& ShownImage() const;
    bool PaintAdjusted() const { return paintIntensity_ != 0 || paintContrast_ != 0; }
    int paintIntensity_ = 0;
    int paintContrast_ = 0;
    mutable QImage shown_;  // small ones keep their buffer for the next picture's copy
    // The same for a view smaller than the picture, at the view's size (LeadView.cpp).
    const QImage& ShownAtViewSize(const QRect& source, const QSize& size) const;
    mutable QImage viewShown_;
    mutable qint64 viewKey_ = 0;
    mutable QRect viewSource_;
    mutable int viewIntensity_ = 0;
    mutable int viewContrast_ = 0;
    mutable qint64 shownKey_ = 0;
    mutable int shownIntensity_ = 0;
    mutable int shownContrast_ = 0;
    // The scrolling view and the reduced copies.
    int viewMode_ = 0;
    std::optional<int> mouseUnit_;
    QPoint scroll_;  // control pixels scrolled right and down
    QScrollBar* hBar_ = nullptr;
    QScrollBar* vBar_ = nullptr;
    bool layingOut_ = false;
    bool scrollPosted_ = false;
    mutable std::vector<QImage> reduced_;  // [0] is copy 1
    mutable qint64 reducedKey_ = 0;        // the picture's cache key the copies belong to
    // Pixels the picture had before its last load or turn, when nothing else holds them and
    // they are small: the next JPEG of that size and kind is decoded into them, so a live
    // preview loads frame after frame without fresh allocations (larger pictures take their
    // buffers from the imaging layer's pool).
    QImage spare_;
    void KeepSpare(QImage pixels);
    mutable std::vector<QRect> reducedDirty_;  // per copy: picture pixels written since it was made
    // Selection marking (the editor).
    int regionMarking_ = 0;
    int regionFrame_ = 0;
    // The marking under way and the frame (LeadSelection.cpp): a press of the left button
    // starts it, each move adds to it, the release makes it the region.
    bool MarkPress(const QMouseEvent* e);
    void MarkMove(const QMouseEvent* e);
    void MarkRelease(const QMouseEvent* e);
    void PaintSelection(QPainter& painter, const QRect& exposed) const;
    QPointF PicturePointAt(const QPointF& controlPixels) const;
    bool marking_ = false;
    QPolygonF markPoints_;  // picture coordinates: the corners of a rectangle, or the outline
};

// A work control created at run time under a name of its own (its objectName), hidden.
LeadControl* CreateLeadControl(QWidget* parent, const QString& name);

}  // namespace imaging
