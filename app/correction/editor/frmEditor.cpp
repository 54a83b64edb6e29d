// The editor window's controls, its menu, the connections of their handlers and the
// window's one instance.

#include "correction/editor/frmEditor.h"

#include "correction/editor/ToolIcons.h"

#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/frmMain.h"

#include "core/Numbers.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRubberBand>

#include <utility>

using ws::Place;

namespace {

// The QPointer turns null when the editor is destroyed. An editor can also be unloaded while its
// object still exists, so LoadedEditor and EditorIfLoaded check unloaded_ as well.
QPointer<frmEditor> gEditor;

// The tool buttons' places in the tool panel (twips): left column 60, right column 420.
struct ToolPlace {
    long left, top;
    // UTF-8 text, to be read with fromUtf8; fromLatin1, used for the object names, would garble
    // the Cyrillic.
    const char* tip;
};
// The position in this table is the tool's number: it is also the index in optTool, the id in
// optToolGroup and the case in ToolIcon. Reordering entries to suit the screen would give buttons
// the wrong picture and handler number.
const ToolPlace kToolPlaces[14] = {
    {420, 600, "Курсор-указатель"},
    {60, 600, "Выбор прямоугольной области"},
    {60, 1920, "Клон"},
    {60, 2280, "Ластик"},
    {60, 2640, "Размытие"},
    {420, 1560, "Кисть"},
    {420, 2280, "Осветление"},
    {420, 2640, "Затемнение"},
    {420, 4200, "Взять пробу цвета"},
    {60, 960, "Выбор произвольной области"},
    {60, 1560, "Исправление красных глаз"},
    {420, 1920, "Заливка"},
    {60, 3240, "Примерка одежды"},
    {420, 3240, "Применить смену одежды"},
};
// The columns and the closest rows are 360 twips apart, so neighbouring buttons overlap by 15 and
// look joined.
constexpr long kToolButtonSize = 375;

// The parent given here owns the label and deletes it with itself, as with the boxes, buttons and
// panels made by the functions below.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, long l, long t, long w, long h)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    Place(label, l, t, w, h);
    return label;
}

QLineEdit* NewBox(QWidget* parent, const char* name, long l, long t, long w, long h)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    Place(box, l, t, w, h);
    return box;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, const char* tip, long l, long t,
                       long w, long h)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // A null tip leaves the button without a tooltip, as for OK, Cancel and the opener buttons.
    if (tip) b->setToolTip(QString::fromUtf8(tip));
    // The button can be reached by Tab but does not take the focus when clicked, so the focus
    // stays in the picture or the box being edited.
    b->setFocusPolicy(Qt::TabFocus);
    Place(b, l, t, w, h);
    return b;
}

QFrame* NewPanel(QWidget* parent, const char* name, long l, long t, long w, long h)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::Box);
    // The panels lie over the picture, and without a filled background it would show through
    // between their controls.
    f->setAutoFillBackground(true);
    Place(f, l, t, w, h);
    return f;
}

// A panel's caption: the handle by which the panel is dragged.
QLabel* NewCaption(QWidget* parent, const char* name, const QString& text, long w)
{
    QLabel* label = NewLabel(parent, name, text, 0, 30, w, 240);
    label->setStyleSheet(QStringLiteral("background-color: #000080; color: white; font-weight: bold;"));
    label->setCursor(Qt::SizeAllCursor);
    return label;
}

}  // namespace

void EditorColourDialog::ShowColorChooser(QWidget* owner)
{
    const auto chosen = ui::CurrentPrompter().Colour(ChosenColor, owner);
    // chosen is empty here, so the next line relies on RaiseError not returning. After a cancel
    // ChosenColor keeps its old value, which is also the colour the dialog starts from.
    if (!chosen) vt::RaiseError(vt::err::ColourDialogCancelled, "Cancel was selected.");
    ChosenColor = *chosen;
}

// The handlers are connected last because they need the controls and menu actions to exist.
// Form_Load is not run here: LoadedEditor calls it once the window has its place in the main form.
frmEditor::frmEditor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmEditor"));
    setWindowTitle(QStringLiteral("Редактор"));
    CreateControls();
    CreateMenu();
    ConnectHandlers();
    // Key preview and the wheel: the window sees them before its controls.
    qApp->installEventFilter(this);
}

// The filter sits on the application, which may already be gone at shutdown, hence the test of
// qApp. gEditor is cleared only if it still points here, because LoadedEditor may have put a new
// editor there while this unloaded one was still alive.
frmEditor::~frmEditor()
{
    if (qApp) qApp->removeEventFilter(this);
    if (gEditor == this) gEditor = nullptr;
}

void frmEditor::CreateControls()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Child widgets inherit this grey, which is why the tool and status bars set the application's
    // palette again for themselves.
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
    Place(this, 0, 0, 15360, 10800);

    LeadMain = new imaging::LeadControl(this);
    LeadMain->setObjectName(QStringLiteral("LeadMain"));
    // Picture operations in pixels, mouse positions in twips.
    LeadMain->SetUnit(imaging::kUnitPixels);
    LeadMain->SetMouseUnit(imaging::kUnitTwips);
    LeadMain->setFocusPolicy(Qt::StrongFocus);
    LeadMain->SetBackColor(vt::Rgb(128, 128, 128));
    LeadMain->hide();
    // The shapes are children of the picture control, so they move and disappear with it and are
    // placed in its coordinates.
    shpRect = new ws::ShapeControl(LeadMain, QStringLiteral("shpRect"));
    shpRect->hide();
    shpAim = new ws::ShapeControl(LeadMain, QStringLiteral("shpAim"));
    shpAim->SetOval(true);
    shpAim->hide();

    // Qt stacks later children above earlier ones. The bars and panels are made after LeadMain so
    // that they cover the picture where they overlap it.
    CreateToolBar();
    CreateStatusBar();
    CreatePanels();
    CreateWorkPictures();
}

void frmEditor::CreateToolBar()
{
    frToolBar = new QFrame(this);
    frToolBar->setObjectName(QStringLiteral("frToolBar"));
    frToolBar->setAutoFillBackground(true);
    frToolBar->setPalette(QApplication::palette());
    Place(frToolBar, 0, 0, 15360, 480);
    // A grey line at 450 and a white one at 465 form an engraved edge along the bottom of the 480
    // twips high bar.
    for (int i = 0; i < 2; ++i) {
        auto* line = lineToolBar.Load(i, new ws::LineControl(frToolBar, {}));
        line->SetBorderColor(i == 0 ? QColor(128, 128, 128) : Qt::white);
        line->SetEnds(0, 450 + 15 * i, 15360, 450 + 15 * i);
    }
    const QIcon opener = vt::editor::ButtonIcon(vt::editor::ButtonPicture::Opener);
    // Each opener button starts where its box ends, for example 2490 + 750 = 3240 for txtDiametr.
    // Moving or widening a box means moving its button too.
    auto openerButton = [&](const char* name, long left) {
        QPushButton* b = NewButton(frToolBar, name, {}, nullptr, left, 75, 240, 315);
        b->setIcon(opener);
        return b;
    };
    // Whatever their names say, these labels start as a coordinate display, with X in lblDiametr
    // and Y in lblOpacity.
    lblBrushTitle = NewLabel(frToolBar, "lblBrushTitle", QStringLiteral("Координаты:"), 120, 120, 1260, 255);
    lblDiametr = NewLabel(frToolBar, "lblDiametr", QStringLiteral("X: 0px"), 1440, 120, 1020, 255);
    txtDiametr = NewBox(frToolBar, "txtDiametr", 2490, 75, 750, 315);
    btnGetDiameter = openerButton("btnGetDiameter", 3240);
    lblOpacity = NewLabel(frToolBar, "lblOpacity", QStringLiteral("Y: 0px"), 3600, 120, 1740, 255);
    txtOpacity = NewBox(frToolBar, "txtOpacity", 5370, 75, 650, 315);
    btnOpacity = openerButton("btnOpacity", 6020);
    lblHardness = NewLabel(frToolBar, "lblHardness", QStringLiteral("плотность: "), 6360, 120, 1260, 255);
    lblHardness->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtHardness = NewBox(frToolBar, "txtHardness", 7650, 75, 650, 315);
    btnHardness = openerButton("btnHardness", 8300);
    Label6 = NewLabel(frToolBar, "Label6", QStringLiteral("Масштаб:"), 8700, 120, 1080, 255);
    txtZoom = NewBox(frToolBar, "txtZoom", 9810, 75, 750, 315);
    txtZoom->setText(QStringLiteral("100%"));
    btnZoom = openerButton("btnZoom", 10560);
    btnUndo = NewButton(frToolBar, "btnUndo", {}, "Шаг назад", 10950, 45, 375, 375);
    btnUndo->setIcon(vt::editor::ButtonIcon(vt::editor::ButtonPicture::Undo));
    btnRedo = NewButton(frToolBar, "btnRedo", {}, "Шаг вперед", 11350, 45, 375, 375);
    btnRedo->setIcon(vt::editor::ButtonIcon(vt::editor::ButtonPicture::Redo));
    chkPanWin = new QCheckBox(QStringLiteral("Навигатор"), frToolBar);
    chkPanWin->setObjectName(QStringLiteral("chkPanWin"));
    chkPanWin->setToolTip(QStringLiteral("Показывать окно навигатора"));
    Place(chkPanWin, 11880, 90, 1560, 300);
    // The places given here are for design time; PlaceOkCancel has the rule that follows the
    // window's width. With these sizes and a width of 15360 it gives 12860 for OK and 14060 for
    // Cancel.
    btnOK = NewButton(frToolBar, "btnOK", QStringLiteral("OK"), nullptr, 12500, 30, 1000, 375);
    btnCancel = NewButton(frToolBar, "btnCancel", QStringLiteral("Отмена"), nullptr, 13700, 30, 1000, 375);
}

void frmEditor::CreateStatusBar()
{
    frStatusBar = new QFrame(this);
    frStatusBar->setObjectName(QStringLiteral("frStatusBar"));
    frStatusBar->setAutoFillBackground(true);
    frStatusBar->setPalette(QApplication::palette());
    // 10380 + 420 is the 10800 height given to the window, so the bar lies along its bottom edge.
    Place(frStatusBar, 0, 10380, 15360, 420);
    lineStatusBar.Load(0, new ws::LineControl(frStatusBar, {}))->SetEnds(0, 0, 15360, 0);
    lineStatusBar(0)->SetBorderColor(QColor(128, 128, 128));
    lblDocSize = NewLabel(frStatusBar, "lblDocSize", {}, 120, 75, 2700, 255);
    lblTip = NewLabel(frStatusBar, "lblTip", {}, 2940, 75, 9000, 255);
}

void frmEditor::CreatePanels()
{
    // The slider panel of the parameter boxes, opened under a box's button.
    frParameter = NewPanel(this, "frParameter", 0, 540, 3300, 660);
    lblParameter = NewLabel(frParameter, "lblParameter", {}, 60, 45, 2700, 240);
    btnCloseParameter = NewButton(frParameter, "btnCloseParameter", QStringLiteral("×"), nullptr, 2985, 30, 255, 255);
    scrParameter = new QScrollBar(Qt::Horizontal, frParameter);
    scrParameter->setObjectName(QStringLiteral("scrParameter"));
    Place(scrParameter, 60, 330, 3180, 255);
    frParameter->hide();

    // The tool panel.
    frTools = NewPanel(this, "frTools", 60, 1440, 855, 4980);
    lblToolsCap = NewCaption(frTools, "lblToolsCap", {}, 855);
    optToolGroup = new QButtonGroup(this);
    // Checking one tool releases the previous one, and clicking the checked tool again does not
    // release it.
    optToolGroup->setExclusive(true);
    for (int i = 0; i < 14; ++i) {
        auto* b = optTool.Load(i, new QToolButton(frTools));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setToolTip(QString::fromUtf8(kToolPlaces[i].tip));
        b->setIcon(vt::editor::ToolIcon(i));
        b->setIconSize(QSize(22, 22));
        // As in NewButton, picking a tool with the mouse leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::TabFocus);
        Place(b, kToolPlaces[i].left, kToolPlaces[i].top, kToolButtonSize, kToolButtonSize);
        optToolGroup->addButton(b, i);
    }
    scrTilt = new QScrollBar(Qt::Horizontal, frTools);
    scrTilt->setObjectName(QStringLiteral("scrTilt"));
    scrTilt->setRange(-50, 50);
    // The tilt bar, the cancel button and tool 13 start disabled together, while tool 12, the
    // fitting itself, stays available.
    scrTilt->setEnabled(false);
    Place(scrTilt, 60, 3600, 360, 375);
    btnCancelSuit = NewButton(frTools, "btnCancelSuit", {}, "Отменить примерку", 420, 3600, 375, 375);
    btnCancelSuit->setIcon(vt::editor::ButtonIcon(vt::editor::ButtonPicture::CancelCostume));
    btnCancelSuit->setEnabled(false);
    // Must follow the loop above, which creates the button.
    optTool(13)->setEnabled(false);
    // The two colours: the pen's swatch over the background's.
    lblBackColorIn = NewLabel(frTools, "lblBackColorIn", {}, 165, 4305, 225, 225);
    lblBackColorIn->setToolTip(QStringLiteral("Цвет фона"));
    // The swatches overlap from 165 to 285 across and from 4305 to 4425 down. The pen's swatch is
    // made second so that it lies on top.
    lblForeColorIn = NewLabel(frTools, "lblForeColorIn", {}, 60, 4200, 225, 225);
    lblForeColorIn->setToolTip(QStringLiteral("Цвет пера"));
    for (QLabel* swatch : {lblBackColorIn, lblForeColorIn}) {
        swatch->setFrameShape(QFrame::Box);
        // A label does not fill its background by itself, so a colour set in its palette would not
        // show.
        swatch->setAutoFillBackground(true);
    }
    btnForebackColorCng = NewButton(frTools, "btnForebackColorCng", {}, "Поменять местами цвета", 60, 4620, 375, 255);
    btnForebackColorCng->setIcon(vt::editor::ButtonIcon(vt::editor::ButtonPicture::SwapColours));

    // The navigator panel.
    frPanWin = NewPanel(this, "frPanWin", 1440, 2880, 2250, 1830);
    // Takes off the box frame set by NewPanel, because the four linePW lines draw this panel's
    // border.
    frPanWin->setFrameShape(QFrame::NoFrame);
    lblPanWinCaps = NewCaption(frPanWin, "lblPanWinCaps", QStringLiteral(" Навигатор"), 2250);
    LeadPW = new imaging::LeadControl(frPanWin);
    LeadPW->setObjectName(QStringLiteral("LeadPW"));
    LeadPW->SetPaintSizeMode(imaging::PaintSize::Stretch);
    // The small picture starts right under the caption, which ends at 30 + 240 = 270, and leaves
    // 30 twips at the left, right and bottom: 30 + 2190 = 2220 of 2250, 270 + 1530 = 1800 of 1830.
    LeadPW->SetLeft(30);
    LeadPW->SetTop(270);
    LeadPW->SetWidth(2190);
    LeadPW->SetHeight(1530);
    shpPW = new ws::ShapeControl(LeadPW, QStringLiteral("shpPW"));
    const long w = 2250, h = 1830;
    // Start and end points of the top, right, bottom and left lines, each 15 twips inside the
    // panel: the right one at x = 2235, the bottom one at y = 1815. w and h must match the size
    // passed to NewPanel.
    const long sides[4][4] = {{0, 15, w, 15}, {w - 15, 0, w - 15, h}, {0, h - 15, w, h - 15}, {15, 0, 15, h}};
    for (int i = 0; i < 4; ++i)
        linePW.Load(i, new ws::LineControl(frPanWin, {}))->SetEnds(sides[i][0], sides[i][1], sides[i][2], sides[i][3]);
    frPanWin->hide();

    // Made after the panels so that it is drawn over them, and transparent to the mouse so that it
    // takes no events from the controls beneath it.
    dragOutline_ = new QRubberBand(QRubberBand::Rectangle, this);
    dragOutline_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragOutline_->hide();
}

void frmEditor::CreateWorkPictures()
{
    // Each entry pairs the address of a member pointer with its object name, and the loop stores
    // the new control through that address. Only the first entry names std::pair, and the others
    // take its type, so a picture added here must be a member of the same pointer type.
    for (auto [control, name] : {std::pair{&leadSrc, "leadSrc"}, {&LeadLight, "LeadLight"}, {&LeadDark, "LeadDark"},
                                 {&LeadBrush, "LeadBrush"}, {&LeadBrushXOR, "LeadBrushXOR"},
                                 {&LeadBrushTemp, "LeadBrushTemp"}, {&LeadBrushXORTemp, "LeadBrushXORTemp"}}) {
        *control = imaging::CreateLeadControl(this, QString::fromLatin1(name));
        (*control)->SetUnit(imaging::kUnitPixels);
    }
    LeadUndo.Load(0, new StepPixels(this));
    LeadRedo.Load(0, new StepPixels(this));
}

void frmEditor::CreateMenu()
{
    mnuFile = new QMenu(QStringLiteral("&Файл"), this);
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    // The menu and the action that stands for it in a menu bar are separate objects, so both get
    // the name and can be found by it.
    mnuFile->menuAction()->setObjectName(QStringLiteral("mnuFile"));
    mnuFileApply = mnuFile->addAction(QStringLiteral("&Применить"));
    mnuFileApply->setObjectName(QStringLiteral("mnuFileApply"));
    mnuFileBar0 = mnuFile->addSeparator();
    mnuFileBar0->setObjectName(QStringLiteral("mnuFileBar0"));
    mnuFileExit = mnuFile->addAction(QStringLiteral("&Выход"));
    mnuFileExit->setObjectName(QStringLiteral("mnuFileExit"));
}

// Passing this as the context cuts each connection when the window is destroyed, so no handler
// runs on a dead editor.
void frmEditor::ConnectHandlers()
{
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    connect(mnuFileApply, &QAction::triggered, this, [this] { mnuFileApply_Click(); });
    connect(mnuFileExit, &QAction::triggered, this, [this] { mnuFileExit_Click(); });
    optTool.ForEach([this](int i, QToolButton* b) {
        // The index is captured by value, so one handler serves the whole group and learns which
        // tool was clicked. clicked comes from the user's action and not from setChecked, so
        // checking a tool in code does not run optTool_Click.
        connect(b, &QToolButton::clicked, this, [this, i] { optTool_Click(i); });
    });
    // toggled, unlike clicked, also fires when code changes the box, so the handler runs for
    // setChecked too, though not when the state stays the same.
    connect(chkPanWin, &QCheckBox::toggled, this, [this] { ShowErrors([&] { chkPanWin_Click(); }); });
    connect(btnForebackColorCng, &QPushButton::clicked, this, [this] { btnForebackColorCng_Click(); });
    connect(btnCancelSuit, &QPushButton::clicked, this, [this] { btnCancelSuit_Click(); });
    connect(btnUndo, &QPushButton::clicked, this, [this] { btnUndo_Click(); });
    connect(btnRedo, &QPushButton::clicked, this, [this] { btnRedo_Click(); });
    connect(LeadMain, &imaging::LeadControl::MouseDown, this,
            [this](int b, int s, double x, double y) { LeadMain_MouseDown(b, s, x, y); });
    connect(LeadMain, &imaging::LeadControl::MouseMove, this,
            [this](int b, int s, double x, double y) { LeadMain_MouseMove(b, s, x, y); });
    connect(LeadMain, &imaging::LeadControl::MouseUp, this,
            [this](int b, int s, double x, double y) { LeadMain_MouseUp(b, s, x, y); });
    connect(LeadMain, &imaging::LeadControl::KeyDown, this, [this](int key, int s) { LeadMain_KeyDown(key, s); });
    connect(LeadMain, &imaging::LeadControl::Scroll, this, [this] { LeadMain_Scroll(); });
    // The swatches' double-clicks and the captions' presses reach the window's event filter.
}

// ---- The one instance ----

frmEditor& LoadedEditor()
{
    // An editor that is already loaded is returned as it is, without running Form_Load again; an
    // unloaded one is replaced by a new object.
    if (gEditor && !gEditor->unloaded_) return *gEditor;
    auto* editor = new frmEditor;
    // Set before Form_Load so that code running during the load finds this editor instead of
    // starting a second one.
    gEditor = editor;
    // Without a main form the editor stays a window of its own with no parent, and subWindow_
    // remains unset, hence the test before setGeometry below.
    if (gFrmMain) {
        QMdiSubWindow* sub = gFrmMain->AddChild(editor);
        sub->setWindowFlags(Qt::FramelessWindowHint);
        sub->setObjectName(QStringLiteral("frmEditorWindow"));
        // Kept hidden while it loads; this function does not show the window, so that is left to
        // the caller.
        sub->hide();
        editor->subWindow_ = sub;
        gFrmMain->SetChildMenus(editor, {editor->mnuFile});
        QObject::connect(gFrmMain->Area(), &QMdiArea::subWindowActivated, editor, [editor](QMdiSubWindow* w) {
            const bool active = w != nullptr && w == editor->subWindow_;
            // Runs only on the change from active to inactive. If the editor is active and two
            // other windows are then activated in turn, the first runs Form_Deactivate and the
            // second does nothing. A null w means that no child window is active, which also
            // counts as leaving.
            if (editor->wasActive_ && !active) editor->Form_Deactivate();
            editor->wasActive_ = active;
        });
    }
    // Comes after the child window and menu are in place, so the load can use them, and before
    // setGeometry, which copies the size the editor has once loaded.
    editor->Form_Load();
    if (editor->subWindow_) editor->subWindow_->setGeometry(0, 0, editor->width(), editor->height());
    return *editor;
}

// Unlike LoadedEditor this never creates an editor. The result is null when there is none or it
// has been unloaded, so callers must test it.
frmEditor* EditorIfLoaded()
{
    return gEditor && !gEditor->unloaded_ ? gEditor.data() : nullptr;
}
