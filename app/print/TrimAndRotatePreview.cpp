// The paper preview's own controls (paging, zoom, size labels, borders, the single/batch
// switch, the scroll bars), moving photos on the paper by dragging them, and the quantity
// and photo-format controls of the tool bar.

#include "workspace/TrimAndRotate.h"

#include "core/Numbers.h"
#include "ui/Events.h"
#include "ui/Units.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

using vt::print::LastIndex;

namespace {

long Nearest(double v) { return long(vt::RoundHalfEven(v)); }

// The caption and colour over the paper that say which mode is shown.
void ShowPrintModeHead(QLabel* head, bool batch)
{
    head->setText(batch ? QStringLiteral("Пакетная печать") : QStringLiteral("Одиночная печать"));
    head->setStyleSheet(batch ? QStringLiteral("color: white; background-color: rgb(255, 0, 0); font-weight: bold;")
                              : QStringLiteral("color: white; background-color: rgb(0, 255, 0); font-weight: bold;"));
}

// Ends a drag at a point of the screen: the item or the bare paper under that point takes the
// drop; anywhere else nothing is dropped.
void DropAt(TrimAndRotate& w, QPointF global)
{
    imaging::LeadControl* source = w.DraggedItem;
    w.DraggedItem = nullptr;
    if (!source) return;
    source->SetPointerShape(0);
    QWidget* hit = w.childAt(w.mapFromGlobal(global).toPoint());
    if (!hit) return;
    if (hit == w.pctPaper) {
        const QPointF p = w.pctPaper->mapFromGlobal(global);
        w.pctPaper_DragDrop(source, ui::TwipsX(p.x()), ui::TwipsY(p.y()));
        return;
    }
    auto* item = qobject_cast<imaging::LeadControl*>(hit);
    if (!item || item->parentWidget() != w.pctPaper) return;
    const int index = item->property("Index").toInt();
    if (index < 1 || w.PhLead(index) != item) return;
    const QPointF p = item->mapFromGlobal(global);
    w.PhLead_DragDrop(index, source, ui::TwipsX(p.x()), ui::TwipsY(p.y()));
}

// A click on the bare paper (left button pressed and released on it), the mouse moving over
// it, and the end of a drag whose release reaches the paper rather than the pressed item.
class PaperMouse : public QObject {
public:
    explicit PaperMouse(TrimAndRotate* w) : QObject(w), w_(w) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseMove) {
            ShowErrors([&] { w_->pctPaper_MouseMove(); });
        } else if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (e->type() == QEvent::MouseButtonRelease && w_->DraggedItem)
                ShowErrors([&] { DropAt(*w_, m->globalPosition()); });
            if (m->button() != Qt::LeftButton) return QObject::eventFilter(watched, e);
            if (e->type() == QEvent::MouseButtonPress) {
                pressed_ = true;
            } else {
                const bool click = pressed_ && w_->pctPaper->rect().contains(m->position().toPoint());
                pressed_ = false;
                if (click) ShowErrors([&] { w_->pctPaper_Click(); });
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    TrimAndRotate* w_;
    bool pressed_ = false;
};

// Runs the format list's focus loss when the focus really moves on to another control of the
// window; the list's own popup, another window or the menu taking the focus is no loss.
class FormatListFocusOut : public QObject {
public:
    explicit FormatListFocusOut(TrimAndRotate* w) : QObject(w), w_(w) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
            // The popup's list takes the focus from the list while it is open.
            const QWidget* now = QApplication::focusWidget();
            const QWidget* popup = w_->PhSizeCmb->view() ? w_->PhSizeCmb->view()->window() : nullptr;
            const bool intoPopup = now && popup && (now == popup || popup->isAncestorOf(now));
            if (!intoPopup && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::MenuBarFocusReason)
                ShowErrors([&] { w_->PhSizeCmb_LostFocus(); });
        }
        return QObject::eventFilter(watched, e);
    }

private:
    TrimAndRotate* w_;
};

// The quantity a text stands for: its leading number, rounded; 0 when there is none.
double QuantityOf(const QString& text) { return std::nearbyint(vt::LeadingNumber(text.toStdString())); }

}  // namespace

void TrimAndRotate::ConnectPreviewHandlers()
{
    auto on = [this](auto* sender, auto signal, void (TrimAndRotate::*handler)()) {
        connect(sender, signal, this, [this, handler] { ShowErrors([&] { (this->*handler)(); }); });
    };
    on(btnNext, &QPushButton::clicked, &TrimAndRotate::btnNext_Click);
    on(btnPrevious, &QPushButton::clicked, &TrimAndRotate::btnPrevious_Click);
    on(chkPhSize, &QCheckBox::toggled, &TrimAndRotate::chkPhSize_Click);
    on(chkPhBorder, &QCheckBox::toggled, &TrimAndRotate::chkPhBorder_Click);
    on(HScroll, &QScrollBar::valueChanged, &TrimAndRotate::HScroll_Change);
    on(VScroll, &QScrollBar::valueChanged, &TrimAndRotate::VScroll_Change);
    pctPaper->setMouseTracking(true);
    pctPaper->installEventFilter(new PaperMouse(this));
    PhSizeCmb->installEventFilter(new FormatListFocusOut(this));
}

void TrimAndRotate::ConnectPreviewItem(imaging::LeadControl* item)
{
    // The pressed item keeps the mouse until the release, as Qt delivers it; the release
    // point decides where the item is dropped (a release that reaches another item or the
    // paper ends the drag as well).
    connect(item, &imaging::LeadControl::MouseDown, this, [this, item](int button, int shift, double x, double y) {
        PhLead_MouseDown(item->property("Index").toInt(), button, shift, x, y);
    });
    connect(item, &imaging::LeadControl::MouseUp, this, [this, item](int button, int shift, double x, double y) {
        const QPointF global = item->mapToGlobal(QPointF(item->ToPixels(x), item->ToPixels(y)));
        if (DraggedItem) ShowErrors([&] { DropAt(*this, global); });
        ShowErrors([&] { PhLead_MouseUp(item->property("Index").toInt(), button, shift, x, y); });
    });
}

// ---- Paging, zoom, labels and borders ----

void TrimAndRotate::btnNext_Click()
{
    CurrentSheet = std::int16_t(CurrentSheet + 1);
    if (CurrentSheet > 1) btnPrevious->setEnabled(true);
    if (CurrentSheet >= Layout.SheetCount) btnNext->setEnabled(false);
    DisplayWithZoom(PreviewZoom, CurrentSheet, false);
}

void TrimAndRotate::btnPrevious_Click()
{
    CurrentSheet = std::int16_t(CurrentSheet - 1);
    if (CurrentSheet < Layout.SheetCount) btnNext->setEnabled(true);
    if (CurrentSheet < 2) btnPrevious->setEnabled(false);
    DisplayWithZoom(PreviewZoom, CurrentSheet, false);
}

void TrimAndRotate::cmbZoomPrv_Click()
{
    // Only an entry of the list counts: a text typed into the box that is none changes nothing.
    const int chosen = cmbZoomPrv->currentIndex();
    if (chosen < 0) return;
    const QString text = cmbZoomPrv->itemText(chosen);
    PreviewZoom = vt::ToInt16(vt::LeadingNumber(text.toStdString()));
    gPrvZoom = text;
    // The same items at another size: the loaded controls are moved and resized.
    DisplayWithZoom(PreviewZoom, CurrentSheet, true);
}

void TrimAndRotate::chkPhSize_Click() { DisplayWithZoom(PreviewZoom, CurrentSheet, false); }

void TrimAndRotate::chkPhBorder_Click()
{
    const bool shown = chkPhBorder->checkState() != Qt::Unchecked;
    for (int i = 1; i <= shpPhBorder.UBound(); ++i)
        if (ws::ShapeControl* border = shpPhBorder(i)) border->setVisible(shown);
}

void TrimAndRotate::chkAllowPhRotate_Click()
{
    if (SuppressRotateOption) return;
    gOptimizePrint = !chkAllowPhRotate->isChecked();
    if (!WorkspaceBusy) ShowPrintPreview(false);
}

// ---- Single and batch mode ----

void TrimAndRotate::chkMultiPrint_Click()
{
    BatchMode = chkMultiPrint->isChecked();
    // Each mode comes back on the sheet it showed last; neither layout is laid out anew.
    if (BatchMode) {
        Layout.SingleCurrentSheet = CurrentSheet;
        CurrentSheet = Layout.BatchCurrentSheet;
        Layout.SheetCount = Layout.BatchSheetCount;
    } else {
        Layout.BatchCurrentSheet = CurrentSheet;
        CurrentSheet = Layout.SingleCurrentSheet;
        Layout.SheetCount = Layout.SingleSheetCount;
    }
    ShowPrintModeHead(lblPrvHead, BatchMode);
    // The rotation choice of the batch layout is the stored one; only single mode may change it.
    SuppressRotateOption = true;
    chkAllowPhRotate->setChecked(!gOptimizePrint);
    chkAllowPhRotate->setEnabled(!BatchMode);
    SuppressRotateOption = false;
    if (WorkspaceBusy) return;
    // A batch layout built before the register last changed no longer matches it.
    if (BatchMode && Layout.BatchLayoutStale)
        ShowPrintPreview(false);
    else
        DisplayWithZoom(PreviewZoom, CurrentSheet, false);
}

// ---- Scroll bars ----

void TrimAndRotate::HScroll_Change() { ws::SetLeft(pctPaper, 120 - HScroll->value()); }
void TrimAndRotate::VScroll_Change() { ws::SetTop(pctPaper, 120 - VScroll->value()); }

// ---- Moving photos on the paper ----

void TrimAndRotate::PhLead_MouseDown(int index, int, int, double x, double y)
{
    IgnoreErrors([&] {
        DragOffsetX = Nearest(x);
        DragOffsetY = Nearest(y);
        imaging::LeadControl* pressed = PhLead.At(index);
        DraggedItem = pressed;
        pressed->SetPointerShape(15);
        // The pressed photo is marked by darkening it; every other mark goes.
        PhLead.ForEach([](int, imaging::LeadControl* c) {
            c->SetPaintIntensity(0);
            c->Repaint();
        });
        pressed->SetPaintIntensity(-250);
        pressed->Repaint();
    });
}

void TrimAndRotate::PhLead_MouseUp(int index, int, int, double, double)
{
    DraggedItem = nullptr;
    if (imaging::LeadControl* c = PhLead(index)) c->SetPointerShape(0);
}

void TrimAndRotate::pctPaper_MouseMove() { pctPaper->unsetCursor(); }

void TrimAndRotate::pctPaper_Click()
{
    for (int i = 1; i <= PhLead.UBound(); ++i) {
        if (imaging::LeadControl* c = PhLead(i)) {
            c->SetPaintIntensity(0);
            c->Repaint();
        }
    }
}

namespace {

// Moves a dropped item control to `left`, `top` (twips on the paper) and stores the place in
// the item it shows on the current sheet of the active mode; nothing is drawn again.
void StoreDroppedItem(TrimAndRotate& w, imaging::LeadControl* source, long left, long top)
{
    ws::Place(source, left, top, ws::Width(source), ws::Height(source));
    // Items are shown at the preview zoom and counted from the paper's corner.
    if (w.PreviewZoom <= 0) return;
    const int index = source->property("Index").toInt();
    vt::print::SheetList work = w.ActiveSheets();
    if (w.CurrentSheet < 1 || w.CurrentSheet > LastIndex(work)) return;
    for (vt::print::BlockPlan& block : work[std::size_t(w.CurrentSheet)].Blocks) {
        for (vt::print::ItemPlacement& item : block.Items) {
            if (item.ControlIndex != index || index == 0) continue;
            item.Left = vt::ToInt32(double(left) * 100.0 / w.PreviewZoom - gPageParams.OffsetX);
            item.Top = vt::ToInt32(double(top) * 100.0 / w.PreviewZoom - gPageParams.OffsetY);
            w.ActiveSheets() = std::move(work);
            return;
        }
    }
}

}  // namespace

void TrimAndRotate::PhLead_DragDrop(int index, imaging::LeadControl* source, double x, double y)
{
    // The target's place as shown (whole pixels), so that a drop on it lands where a drop at
    // the same point of the bare paper would.
    const imaging::LeadControl* target = PhLead.At(index);
    StoreDroppedItem(*this, source, Nearest(ui::TwipsX(target->x()) + x - DragOffsetX),
                     Nearest(ui::TwipsY(target->y()) + y - DragOffsetY));
}

void TrimAndRotate::pctPaper_DragDrop(imaging::LeadControl* source, double x, double y)
{
    StoreDroppedItem(*this, source, Nearest(x - DragOffsetX), Nearest(y - DragOffsetY));
}

// ---- Quantity ----

void TrimAndRotate::PhQtyText_Change()
{
    const double n = QuantityOf(PhQtyText->text());
    if (WorkspaceBusy || FormatChanging) return;
    if (n == PhQtySlider->value()) {
        // A change of quantity always brings the preview back to single mode.
        WorkspaceBusy = true;
        chkMultiPrint->setChecked(false);
        WorkspaceBusy = false;
        ShowPrintPreview(false);
        return;
    }
    if (n >= 1 && n <= 50) return;  // the scroll bar takes it when the box loses the focus
    {
        struct Refusing {
            bool& flag;
            ~Refusing() { flag = false; }
        } refusing{quantityRefused_};
        quantityRefused_ = true;
        IntErrorMsg(errnum::QuantityRange);
    }
    PhQtyText->setText(QString::number(PhQtySlider->value()));
}

void TrimAndRotate::PhQtyText_LostFocus()
{
    // The focus went to the refusal message: the previous quantity comes back after it.
    if (quantityRefused_) return;
    const double n = std::floor(vt::LeadingNumber(PhQtyText->text().toStdString()));
    PhQtySlider->setValue(int(std::clamp(n, 1.0, 50.0)));
}

void TrimAndRotate::PhQtySlider_Change()
{
    gPhotoQty = std::int16_t(PhQtySlider->value());
    if (QuantityOf(PhQtyText->text()) != PhQtySlider->value())
        PhQtyText->setText(QString::number(PhQtySlider->value()));
    else
        PhQtyText_Change();
}

// ---- Photo format ----

void TrimAndRotate::PhSizeCmb_Click()
{
    // Emptying the list chooses nothing.
    if (PhSizeCmb->currentIndex() < 0) return;
    FormatIndex = std::int16_t(PhSizeCmb->currentIndex());
    if (std::size_t(FormatIndex) >= gPhotoFormats.size())
        vt::RaiseError(vt::err::SubscriptOutOfRange);
    const PhotoFormatRecord format = gPhotoFormats[std::size_t(FormatIndex)];
    {
        // The quantity handlers and the shape and colour steps only take the values over.
        struct Raised {
            bool& flag;
            ~Raised() { flag = false; }
        } raised{FormatChanging};
        FormatChanging = true;
        // The quantity controls take 1 to 50; a format may hold more (the editor allows
        // 1000) or 0, which count as the nearest of the two.
        PhQtySlider->setValue(std::clamp<int>(format.Qty, 1, 50));
        mnuImageColBWType_Click(format.Colour != 0 ? 1 : 0);
        // Selecting the shape's option button runs its click handler; a shape the table does
        // not know is left alone.
        if (optShapeType.Exists(format.Shape)) optShapeType(format.Shape)->setChecked(true);
    }
    if (WorkspaceBusy) return;
    // The photo is framed anew when the list loses the focus. A choice in the list moves the
    // focus on with a Tab typed after it (its popup closes first); a choice made by code while
    // the list has no focus re-frames at once.
    const bool listFocused = PhSizeCmb->hasFocus() || (PhSizeCmb->view() && PhSizeCmb->view()->isVisible());
    if (!listFocused) {
        PhSizeCmb_LostFocus();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (PhSizeCmb->hasFocus()) ui::SendKey(Qt::Key_Tab, PhSizeCmb);
        },
        Qt::QueuedConnection);
}

void TrimAndRotate::PhSizeCmb_LostFocus()
{
    // A trimmed photo goes back to the untrimmed one under the new format's frame; undoing
    // the trim lays the sheets out again itself.
    if (!SelRectExist && LeadDispl->Bitmap() != 0) {
        mnuUndoFraming_Click();
        return;
    }
    PlaceAimingFrame();
    ShowAdjustedCorrectedShapedImage(LeadTemp, LeadDispl, 0, 0);
    ShowPrintPreview(false);
    RedrawRulers(true);
}
