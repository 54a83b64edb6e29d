// The editor's zoom: applying a zoom to the picture control and fitting the picture into the
// view.

#include "correction/editor/frmEditor.h"

#include "core/Numbers.h"

using vt::editor::Whole;

void frmEditor::ApplyZoom(int z)
{
    // 1.
    if (LeadMain->Bitmap() == 0) return;
    // 2.
    LeadMain->SetZoom(z);
    // 3-5. As large as the zoomed picture, no larger than the view, centred in it.
    const vt::editor::ZoomPlacement p = vt::editor::PlaceZoomedPicture(
        LeadMain->DisplayedWidthPixels(), LeadMain->DisplayedHeightPixels(), ViewArea, TwipsPerPixelX, TwipsPerPixelY);
    LeadMain->SetWidth(double(p.Width));
    LeadMain->SetHeight(double(p.Height));
    LeadMain->SetLeft(double(p.Left));
    LeadMain->SetTop(double(p.Top));
    // 6. The navigator is offered only for a picture larger than the view.
    PictureExceedsView = p.ExceedsWidth || p.ExceedsHeight;
    NavigatorShown = NavigatorWanted && PictureExceedsView;
    frPanWin->setVisible(NavigatorShown);
    chkPanWin->setEnabled(PictureExceedsView);
    // 7, 8.
    if (LeadMain->DisplayWidth() == 0) LeadMain->SetDisplayWidth(1);
    if (LeadMain->DisplayHeight() == 0) LeadMain->SetDisplayHeight(1);
    ZoomX = float(LeadMain->DisplayWidth()) / float(LeadMain->SourceWidth());
    ZoomY = float(LeadMain->DisplayHeight()) / float(LeadMain->SourceHeight());
    // 9.
    ZoomedWidth = Whole(double(ZoomX) * PictureWidth);
    ZoomedHeight = Whole(double(ZoomY) * PictureHeight);
    // 10.
    if (CurrentTool == 12) PlaceCostumeOutline();
    // 11.
    OutlineWidthPix = Whole(double(ZoomX) * (BrushWidth + 2));
    OutlineHeightPix = Whole(double(ZoomY) * (BrushHeight + 2));
    // 12. The brush outline keeps its size in picture pixels (both sides with ZoomX).
    const double diameter = ToolDiameter[std::size_t(CurrentTool)];
    OutlineWidth = Whole(diameter * double(TwipsPerPixelX) * double(ZoomX));
    OutlineHeight = Whole(diameter * double(TwipsPerPixelY) * double(ZoomX));
    shpAim->hide();
    ws::Place(shpAim, Whole((LeadMain->Width() - OutlineWidth) / 2.0), Whole((LeadMain->Height() - OutlineHeight) / 2.0),
              OutlineWidth, OutlineHeight);
    shpAim->setVisible(ShowBrushOutline);
    // 13.
    LeadMain->Repaint();
}

void frmEditor::ZoomToFit()
{
    PictureWidth = Whole(LeadMain->BitmapWidth());
    PictureHeight = Whole(LeadMain->BitmapHeight());
    const int zoom = vt::editor::FitZoom(PictureWidth, PictureHeight, ViewArea, TwipsPerPixelX);
    txtZoom->setText(QString::number(zoom) + QLatin1Char('%'));
    ApplyZoom(zoom);
}
