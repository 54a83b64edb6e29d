// The editor's life cycle: the layout at load, the hand-in with its wait and wheel zoom, the
// hand-back, Cancel, the window keys, deactivation and unloading.

#include "correction/editor/frmEditor.h"

#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/TrimAndRotate.h"
#include "workspace/frmMain.h"

#include "core/Numbers.h"
#include "imaging/KitErrors.h"
#include "ui/Events.h"
#include "ui/Keys.h"
#include "ui/Prompter.h"
#include "ui/Units.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

using ws::Place;

namespace {

constexpr int kWheelNotch = 120;

QColor ColourOf(long c)
{
    return QColor(vt::RedOf(c), vt::GreenOf(c), vt::BlueOf(c));
}

// What travels between the workspace and the editor: the pixels and their resolution, never a
// selection or a transparent colour left on the picture.
imaging::Picture PixelsOf(const imaging::Picture& picture)
{
    imaging::Picture pixels = picture;
    pixels.FreeRegion();
    pixels.SetTransparentColour(std::nullopt);
    return pixels;
}

}  // namespace

// ---- Load ----

void frmEditor::Form_Load()
{
    long W = 0, H = 0;
    // 1. The screen's scale.
    ShowErrors([&] {
        TwipsPerPixelX = float(ui::TwipsPerPixelX());
        TwipsPerPixelY = float(ui::TwipsPerPixelY());
    });
    // 2. The window covers the main window's client area.
    ShowErrors([&] {
        QSize client(1024, 700);
        if (gFrmMain) client = gFrmMain->Area()->viewport()->size();
        W = long(vt::RoundHalfEven(client.width() * TwipsPerPixelX));
        H = long(vt::RoundHalfEven(client.height() * TwipsPerPixelY));
        Place(this, 0, 0, W, H);
    });
    // 3, 4. Tool bar and status bar across the window.
    ShowErrors([&] {
        ws::SetWidth(frToolBar, W);
        const long barHeight = ws::Height(frToolBar);
        lineToolBar(0)->SetEnds(0, long(barHeight - 2 * TwipsPerPixelY), W, long(barHeight - 2 * TwipsPerPixelY));
        lineToolBar(1)->SetEnds(0, long(barHeight - TwipsPerPixelY), W, long(barHeight - TwipsPerPixelY));
        lineStatusBar(0)->SetEnds(0, 0, W, 0);
        Place(frStatusBar, 0, H - ws::Height(frStatusBar), W, ws::Height(frStatusBar));
    });
    // 5. OK and Cancel: in the tool bar when there is room, else in the status bar.
    ShowErrors([&] {
        const vt::editor::OkCancelPlacement p = vt::editor::PlaceOkCancel(
            W, ws::Left(chkPanWin), ws::Width(chkPanWin), ws::Width(btnOK), ws::Width(btnCancel));
        QWidget* bar = p.InStatusBar ? static_cast<QWidget*>(frStatusBar) : static_cast<QWidget*>(frToolBar);
        const long height = p.InStatusBar ? ws::Height(frStatusBar) - 90 : 375;
        for (QPushButton* b : {btnOK, btnCancel}) {
            b->setParent(bar);
            b->show();
        }
        Place(btnCancel, p.CancelLeft, p.Top, ws::Width(btnCancel), height);
        Place(btnOK, p.OkLeft, p.Top, ws::Width(btnOK), height);
        // The tip stops short of the buttons when they share its bar.
        ws::SetWidth(lblTip, std::max(0L, (p.InStatusBar ? p.OkLeft : W) - ws::Left(lblTip) - 120));
    });
    // 6. The view area between the bars.
    ShowErrors([&] {
        ViewArea = vt::editor::TwipsRect{0, ws::Height(frToolBar), W, H - ws::Height(frToolBar) - ws::Height(frStatusBar)};
        LeadMain->SetLeft(double(ViewArea.Left));
        LeadMain->SetTop(double(ViewArea.Top));
        LeadMain->SetWidth(double(ViewArea.Width));
        LeadMain->SetHeight(double(ViewArea.Height));
    });
    // 7.
    ShowErrors([&] {
        btnUndo->setEnabled(false);
        btnRedo->setEnabled(false);
    });
    // 8. Settings, then the panels brought inside the view.
    ShowErrors([&] { LoadEditorSettings(gAppName); });
    ShowErrors([&] { CheckPanelPlacement(); });
    // 9. The pointer tool.
    ShowErrors([&] { SetToolValue(0); });
    // 10. The colours and their chooser.
    ShowErrors([&] { ShowColours(); });
    // 11. The scrolling view.
    ShowErrors([&] { LeadMain->SetViewMode(4); });
    // 12. The costume dialog.
    ShowErrors([&] {
        LEADDlg1.DialogTitle = QStringLiteral("Выбрать костюм");
        LEADDlg1.DialogFilter = QStringLiteral("BMP|*.bmp|TIFF|*.tif|Все|*.*|");
        LEADDlg1.DialogFilterIndex = 1;
        LEADDlg1.DialogInitialFolder = gAppPath + QStringLiteral("/Dress");
        LEADDlg1.DialogFileName.clear();
    });
    // The floating panels above the picture.
    for (QWidget* w : {static_cast<QWidget*>(frToolBar), static_cast<QWidget*>(frStatusBar),
                       static_cast<QWidget*>(frTools), static_cast<QWidget*>(frPanWin),
                       static_cast<QWidget*>(frParameter)})
        w->raise();
}

// ---- Showing and hiding ----

void frmEditor::ShowWindow()
{
    if (subWindow_) {
        subWindow_->setGeometry(0, 0, width(), height());
        subWindow_->show();
        subWindow_->raise();
        if (gFrmMain) gFrmMain->ActivateChild(this);
    }
    show();
    raise();
    // The window that holds the editor is the active one, also where no window manager
    // activates a window by itself.
    ui::BringToFront(this);
}

void frmEditor::HideWindow()
{
    if (subWindow_)
        subWindow_->hide();
    else
        hide();
    if (gFrmMain && Workspace) gFrmMain->ActivateChild(Workspace);
}

void frmEditor::CloseEdit()
{
    EditorClosed = true;
    editing_ = false;
    if (waitLoop_) waitLoop_->quit();
}

// ---- Hand-in ----

void frmEditor::LoadImage(imaging::LeadControl* source)
{
    const QPointer<frmEditor> self(this);
    try {
        // 1. A fresh edit.
        ClearEditorImages();
        UndoCount = 0;
        UndoPosition = 0;
        btnUndo->setEnabled(false);
        btnRedo->setEnabled(false);
        frParameter->hide();
        // 2. The painting tools (not the costume ones), the pointer tool current.
        for (int i = 0; i <= 11; ++i) optTool(i)->setEnabled(true);
        SetToolValue(0);
        scrTilt->setValue(0);
        // 3. The committed picture, always 24 bits per pixel.
        if (source == nullptr || source->Bitmap() == 0) imaging::RaiseKitError(imaging::kerr::InvalidOperation);
        leadSrc->SetBitmap(PixelsOf(source->Picture()));
        if (leadSrc->BitsPerPixel() != 24) leadSrc->ChangeColorResolution(24, 4, 0, 0);
        // The navigator keeps these pixels, which nobody writes; the committed and the edited
        // picture get pixels of their own, so that no dab, commit or undo copies a whole picture.
        const imaging::Picture handedIn = leadSrc->Picture();
        leadSrc->OwnPixels();
        // 4. The edited picture, with the reduced copies its view is painted from.
        LeadMain->SetBitmap(*leadSrc);
        LeadMain->OwnPixels();
        LeadMain->show();
        LeadMain->PrepareReducedCopies();
        // 5.
        lblDocSize->setText(QStringLiteral("Размер: %1x%2 pix")
                                .arg(qlonglong(vt::RoundHalfEven(LeadMain->BitmapWidth())))
                                .arg(qlonglong(vt::RoundHalfEven(LeadMain->BitmapHeight()))));
        // 6.
        ZoomToFit();
        // 7. The navigator.
        LeadPW->SetBitmap(handedIn);  // the picture LeadMain shows, as handed in
        LayoutNavigator(150);
        LeadPW->Repaint();
        NavigatorFollows = true;
        // 8. The outlines in the colour of the workspace's aiming frame.
        const QColor frameColour = ColourOf(long(vt::LeadingNumber(gAimingFrameColor.toStdString())));
        shpRect->SetBorderColor(frameColour);
        shpPW->SetBorderColor(frameColour);
        // 9.
        ui::SetMousePointer(ui::Pointer::Default);
        ShowWindow();
        editing_ = true;
    } catch (...) {
        const vt::ErrorInfo info = TakeCurrentException();
        if (!self) return;
        EditorClosed = true;
        editing_ = false;
        LeadMain->hide();
        if (info.number != imaging::kerr::Cancelled) IntErrorMsg(info.number, QString::fromStdString(info.description));
        if (!self) return;
        // The edit ends as on Cancel.
        if (Workspace) Workspace->setEnabled(true);
        HideWindow();
        Form_Deactivate();
        ui::SetMousePointer(ui::Pointer::Default);
        return;
    }
    // 10. Wait for the end of the edit, unless the guide drives it.
    if (!GuideMode) {
        EditorClosed = false;
        WaitForClose();
        if (!self) return;  // the window went while the edit ran
    }
    // 11.
    ui::SetMousePointer(ui::Pointer::Default);
}

void frmEditor::WaitForClose()
{
    if (EditorClosed) return;
    QEventLoop loop;
    waitLoop_ = &loop;
    const QPointer<frmEditor> self(this);
    // Returns when the edit ends, or at once when the program is ending.
    loop.exec();
    if (self) waitLoop_ = nullptr;
}

void frmEditor::TakeWheel(int delta)
{
    wheelRest_ += delta;
    while (wheelRest_ <= -kWheelNotch) {
        wheelRest_ += kWheelNotch;
        WheelZoomStep(true);  // toward the operator: closer
    }
    while (wheelRest_ >= kWheelNotch) {
        wheelRest_ -= kWheelNotch;
        WheelZoomStep(false);
    }
}

void frmEditor::WheelZoomStep(bool zoomIn)
{
    IgnoreErrors([&] {
        frParameter->hide();
        const double z = vt::LeadingNumber(txtZoom->text().toStdString());
        txtZoom->setText(QString::number(vt::editor::WheelZoom(z, zoomIn)) + QLatin1Char('%'));
        LeadMain->hide();
        ApplyZoom(int(vt::RoundHalfEven(vt::LeadingNumber(txtZoom->text().toStdString()))));
    });
    LeadMain->show();
}

// ---- Hand-back and Cancel ----

void frmEditor::btnOK_Click()
{
    const QPointer<frmEditor> self(this);
    bool stay = false;
    ShowErrors([&] {
        // 1. A costume fitted but not put on.
        if (optTool(12)->isChecked()) {
            const ui::MsgResult answer =
                ui::MsgBox(QStringLiteral("Одежда примеряна, но не надета. Для завершения переодевания необходимо "
                                          "нажать кнопку справа от кнопки \"Примерка одежды.\"\rВернуться назад?"),
                           ui::MsgButtons::YesNo, ui::MsgIcon::Question);
            if (answer == ui::MsgResult::Yes) {
                stay = true;
                return;
            }
            LeadMain->SetBitmap(*leadSrc);
        }
        // 2.
        ui::SetMousePointer(ui::Pointer::Hourglass);
        CloseEdit();
        // An edit without a picture has nothing to hand back.
        if (LeadMain->Bitmap() != 0 && Workspace) HandBack();
    });
    if (stay || !self) return;
    // 9. Whatever happened above, the workspace is usable again (enabled first, so that it
    // can become the active window when the editor goes).
    ui::SetMousePointer(ui::Pointer::Default);
    if (Workspace) Workspace->setEnabled(true);
    HideWindow();
    Form_Deactivate();
}

void frmEditor::HandBack()
{
    const QPointer<TrimAndRotate> ws = Workspace;
    // 3. Was the photo trimmed before the edit?
    const bool wasFramed = !ws->NotFramed;
    // 4. The chosen shape, and the aiming frame kept where it is.
    int shape = 0;
    ws->optShapeType.ForEach([&](int i, QRadioButton* o) {
        if (o->isChecked()) shape = i;
    });
    const bool frameKept = ws->mnuViewFrameMem->isChecked();
    if (!frameKept) ws->mnuViewFrameMem->setChecked(true);
    // 5, 6. The edited picture becomes the photo and is shown untrimmed with its frame.
    ws->LeadSource->SetBitmap(PixelsOf(LeadMain->Picture()));
    std::int16_t noTurns = 0;
    ws->GetPhoto(200, noTurns, false, QString());
    if (!ws) return;
    // 7.
    ws->mnuViewFrameMem->setChecked(frameKept);
    // 8. Trimmed again, with the same shape.
    if (wasFramed) {
        ws->LeadDispl_dblClick();
        if (ws && ws->optShapeType.Exists(shape)) ws->SelectShapeOption(std::int16_t(shape));
    }
}

void frmEditor::btnCancel_Click()
{
    ShowErrors([&] {
        CloseEdit();
        if (Workspace) Workspace->setEnabled(true);
        HideWindow();
        Form_Deactivate();
    });
}

void frmEditor::mnuFileApply_Click()
{
    btnOK_Click();
}

void frmEditor::mnuFileExit_Click()
{
    btnCancel_Click();
}

// ---- Deactivation and unloading ----

void frmEditor::Form_Deactivate()
{
    // Another window taking the focus during an edit (a message box, a dialog, another
    // program) changes nothing; once the edit is over the pictures go.
    if (editing_) return;
    IgnoreErrors([&] {
        GuideMode = false;
        ClearEditorImages();
    });
}

void frmEditor::Form_Unload()
{
    IgnoreErrors([&] {
        if (Workspace) Workspace->setEnabled(true);
    });
    CloseEdit();
    SaveEditorSettings(gAppName);
    IgnoreErrors([&] { ClearEditorImages(); });
}

void frmEditor::Unload()
{
    if (unloaded_) return;
    unloaded_ = true;
    Form_Unload();
    HideWindow();
    if (subWindow_) {
        if (gFrmMain) gFrmMain->SetChildMenus(this, {});
        subWindow_->deleteLater();
    } else {
        deleteLater();
    }
}

void frmEditor::closeEvent(QCloseEvent* e)
{
    if (unloaded_) {
        e->accept();
        return;
    }
    // Closing the main window during an edit ends the edit as Cancel does; the window itself
    // stays created until the program unloads it.
    if (editing_) btnCancel_Click();
    HideWindow();
    e->ignore();
}

// ---- Keys and the wheel ----

bool frmEditor::IsEditorWidget(const QObject* o) const
{
    const auto* w = qobject_cast<const QWidget*>(o);
    return w != nullptr && (w == this || isAncestorOf(w));
}

bool frmEditor::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
        if (IsEditorWidget(watched) && isVisible()) {
            // A key the focused control leaves goes on to its parents: the window sees it once.
            const auto* from = qobject_cast<const QWidget*>(lastKeyReceiver_.data());
            const bool passedOn = e == lastKey_ && from && static_cast<QWidget*>(watched)->isAncestorOf(from);
            lastKey_ = e;
            lastKeyReceiver_ = watched;
            auto* key = static_cast<QKeyEvent*>(e);
            if (!passedOn) Form_KeyDown(ui::KeyCodeOf(key->key()), ui::ShiftBitsOf(key->modifiers()));
        }
        return false;  // the focused control receives the key as usual
    case QEvent::KeyRelease:
        lastKey_ = nullptr;
        return false;
    case QEvent::Wheel:
        if (!EditorClosed && IsEditorWidget(watched)) {
            TakeWheel(static_cast<QWheelEvent*>(e)->angleDelta().y());
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick:
        if (watched == lblForeColorIn) {
            lblForeColorIn_DblClick();
            return true;
        }
        if (watched == lblBackColorIn) {
            lblBackColorIn_DblClick();
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (watched == lblToolsCap || watched == lblPanWinCaps)
            return PanelCaptionMouse(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(e));
        return false;
    default:
        return false;
    }
}

void frmEditor::Form_KeyDown(int keyCode, int shift)
{
    ShowErrors([&] {
        const bool shiftKey = (shift & ui::kShiftBit) != 0;
        const bool ctrl = (shift & ui::kCtrlBit) != 0;
        const bool alt = (shift & ui::kAltBit) != 0;
        if (keyCode == ui::key::Left || keyCode == ui::key::Up || keyCode == ui::key::Right ||
            (keyCode == ui::key::Down && shift == 0)) {
            LeadMain->setFocus();
            return;
        }
        if (keyCode == 'D' && ctrl && !shiftKey && !alt) {
            LeadMain->FreeRegion();
            LeadMain->Repaint();
            return;
        }
        if (keyCode == ui::key::Escape && optTool(12)->isChecked()) {
            btnCancelSuit_Click();
            return;
        }
        if (keyCode == ui::key::End && shift == ui::kCtrlBit) {
            if (Workspace) Workspace->GuideStopRequested = true;
            Unload();
        }
    });
}
