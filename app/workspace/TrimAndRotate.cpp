/*
 * Builds the photo workspace window: a tool bar with a row of step frames, a photo display with
 * rulers, and a paper preview with its own tools. The constructor creates the controls at fixed
 * design positions in twips. Form_Load then reads the stored settings, and LayoutControls fits
 * everything to the host's client area. Form_Load runs as a chain of separate steps, so one
 * unreadable setting costs only the rest of its own step. WorkspaceBusy and SuppressRotateOption
 * mark value changes made by the program itself. Later size changes come in through
 * FitToHostClient, which repeats the layout and refits the photo.
 */
#include "workspace/TrimAndRotate.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "print/PrinterModeStore.h"
#include "settings/Settings.h"
#include "ui/Prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

using ws::Place;

// Runs one step of a sequence that reports a failure through the error catalogue and goes on.
template <class F>
void Step(F&& f) {
    ShowErrors(std::forward<F>(f));
}

// Turns a stored text into a number, or raises TypeMismatch when ReadNumber finds none. The
// dereference after the check relies on RaiseError not returning.
double NumberOf(const QString& text) {
    const auto v = settings::ReadNumber(text);
    if (!v) vt::RaiseError(vt::err::TypeMismatch);
    return *v;
}

bool SettingAsBool(const QString& text) {
    // A stored Boolean is its number: 0 false, any other number true; a text that is not a
    // number fails like the conversion it stands for.
    return NumberOf(text) != 0;
}

// Two failures are possible here: NumberOf rejects a text that is not a number before ToInt16 gets
// to see the value. Callers run it inside Step, so a failure leaves the target variable as it was.
std::int16_t SettingAsInt16(const QString& text) {
    return vt::ToInt16(NumberOf(text));
}

// Draws a 32 by 32 pixel button face with a glyph in the middle. It needs a running GUI
// application, since it paints on a QPixmap.
QPixmap MakeButtonPicture(const QString& glyph, QColor background) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(background);
    p.setPen(background.darker(160));
    // The half-pixel offsets put the one-pixel outline on whole pixels: the edges lie at 1.5 and
    // 30.5, so the pen covers pixels 1 and 30 instead of smearing over two.
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 5, 5);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(15);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, glyph);
    return pm;
}

// The parent owns the frame and deletes it. An empty name is allowed and is used for frames that
// go into a control array.
QFrame* MakeFrame(QWidget* parent, const QString& name, bool border = false) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
    return f;
}

// Setting the palette alone is not enough: a child widget shows its parent's background until
// autoFillBackground is on.
void SetBackground(QWidget* w, QColor c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Hands back the pointer with its own type, so a control can be created, named and assigned in one
// expression.
template <class T>
T* Named(T* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

}  // namespace

// The order counts: menus and handlers come after the controls exist, so ConnectHandlers finds the
// pointers filled in and the initial values are set before it runs. The event filter goes in last,
// when there is a finished window to receive keys.
TrimAndRotate::TrimAndRotate(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TrimAndRotate"));
    setWindowTitle(QString());
    SetBackground(this, QColor(0x80, 0x80, 0x80));
    // EndProgram is a replaceable callable; by default it ends the application's event loop with
    // exit code 0.
    EndProgram = [] { QCoreApplication::exit(0); };
    CreateControls();
    CreateMenus();
    ConnectHandlers();
    // Key preview: the window sees every key before the focused control.
    qApp->installEventFilter(this);
}

// The filter on the application is removed first, provided the application object still exists;
// the window may be destroyed after it.
TrimAndRotate::~TrimAndRotate() {
    if (qApp) qApp->removeEventFilter(this);
    // The controls go after this body, when the window's own parts are gone already; while
    // they go the focus leaves them and their values change. Nothing of that may reach this
    // window: its helper objects stop filtering the controls' events, and every connection
    // from a control to the window is cut.
    QList<QObject*> helpers;
    // Only direct children that are not widgets count as helpers, Timer1 among them. They are
    // collected before the loop below, which needs the whole list for each control.
    for (QObject* child : children())
        if (!child->isWidgetType()) helpers << child;
    // The search is recursive, so controls nested in frames are reached as well as the frames
    // themselves.
    for (QObject* part : findChildren<QObject*>()) {
        if (part->isWidgetType())
            for (QObject* helper : std::as_const(helpers)) part->removeEventFilter(helper);
        // Only connections that end at this window are cut. A connection between controls, or from
        // a control to itself such as the one on PhQtySlider, stays in place.
        QObject::disconnect(part, nullptr, this, nullptr);
    }
}

// The pictures must be there first, because CreateToolBar already calls ShowPicture for ShootBtn
// and that checks the number against imgList.
void TrimAndRotate::CreateControls() {
    // The position in this list is the picture number that ShowPicture takes, here 0 to 7.
    // Reordering the entries changes what a stored number such as gOpenPhotoFrom shows.
    imgList = {MakeButtonPicture(QStringLiteral("Ф"), QColor(0x2E, 0x6E, 0xB8)),
               MakeButtonPicture(QStringLiteral("1"), QColor(0x2E, 0x8B, 0x57)),
               MakeButtonPicture(QStringLiteral("К"), QColor(0x8B, 0x45, 0x13)),
               MakeButtonPicture(QStringLiteral("С"), QColor(0x6A, 0x5A, 0xCD)),
               MakeButtonPicture(QStringLiteral("ЧБ"), QColor(0x50, 0x50, 0x50)),
               MakeButtonPicture(QStringLiteral("Ц"), QColor(0xC0, 0x30, 0x30)),
               MakeButtonPicture(QStringLiteral("П"), QColor(0x20, 0x20, 0x70)),
               MakeButtonPicture(QStringLiteral("Ф"), QColor(0x20, 0x70, 0x20))};
    CreateToolBar();
    CreateDisplayArea();
    CreatePreviewArea();
    CreateHiddenControls();
}

// Creates the tool bar's controls at their design positions, in twips (15 to a pixel at 96 dpi).
// The nine step frames add up to 16260 twips, more than the bar's initial 15360, so on a narrow
// window the row depends on FitStepFrames to be narrowed.
void TrimAndRotate::CreateToolBar() {
    frToolsBar = MakeFrame(this, QStringLiteral("frToolsBar"));
    Place(frToolsBar, 0, 0, 15360, 1680);
    for (int i = 0; i < 2; ++i) {
        auto* ln = lnToolBar.Load(i, new ws::LineControl(frToolsBar, {}));
        ln->SetBorderColor(i == 0 ? QColor(0x60, 0x60, 0x60) : Qt::white);
        ln->SetEnds(0, i * 15, 15360, i * 15);
    }

    // Local to this method and hides the wider StepDesign, with frame, width and controls, that
    // RecordStepDesign fills.
    struct StepDesign {
        const char* caption;
        long width;
    };
    static const StepDesign steps[] = {{"Загрузка", 1020},      {"Поворот", 1500},
                                       {"Форматы фотографий", 2700}, {"Кол-во", 1140},
                                       {"Кадрирование", 1500},  {"Редактирование", 2580},
                                       {"Профили корректировок", 2700}, {"Пакетная печать", 2100},
                                       {"Печать", 1020}};
    // The frames are set edge to edge here: the first at the margin, the second 1020 further
    // right, the third 2520. LayoutControls later centres the row and lets neighbours overlap.
    long left = kStepRowMargin;
    for (int i = 0; i < 9; ++i) {
        auto* f = frStep.Load(i, new ws::StepFrame(frToolsBar, {}, QString::fromUtf8(steps[i].caption)));
        Place(f, left, 60, steps[i].width, 1035);
        left += steps[i].width;
    }
    auto button = [](QWidget* parent, const char* name, const char* tip, long l, long t, long w, long h) {
        auto* b = new QPushButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        if (tip) b->setToolTip(QString::fromUtf8(tip));
        Place(b, l, t, w, h);
        return b;
    };

    ShootBtn = new ws::MouseButton(frStep(0), QStringLiteral("ShootBtn"));
    ShootBtn->setToolTip(QStringLiteral("Загрузка изображения"));
    Place(ShootBtn, 120, 285, 780, 660);
    // A starting picture only; Form_Load replaces it with the one that gOpenPhotoFrom selects.
    ShowPicture(ShootBtn, 0);

    btnFixRotate = button(frStep(1), "btnFixRotate", "Поворот фотографии на 90 град.", 90, 285, 600, 660);
    btnFixRotate->setText(QStringLiteral("90°"));
    RotateSlider = Named(new QScrollBar(Qt::Horizontal, frStep(1)), QStringLiteral("RotateSlider"));
    RotateSlider->setRange(-15, 15);
    RotateSlider->setValue(0);
    RotateSlider->setSingleStep(1);
    RotateSlider->setPageStep(1);
    Place(RotateSlider, 780, 300, 600, 255);
    RotateSlider->setFocusPolicy(Qt::StrongFocus);  // a tab stop, as the guide relies on
    lblRotValue = Named(new QLabel(QStringLiteral("0"), frStep(1)), QStringLiteral("lblRotValue"));
    lblRotValue->setAlignment(Qt::AlignCenter);
    Place(lblRotValue, 780, 630, 600, 255);

    PhSizeCmb = Named(new QComboBox(frStep(2)), QStringLiteral("PhSizeCmb"));
    PhSizeCmb->setToolTip(QStringLiteral(
        "Для добавления нового формата воспользуйтесь меню \"Сервис\", \"Форматы фотографий\""));
    Place(PhSizeCmb, 120, 420, 2460, 330);
    // The list drops below the box, its first entry first (not over the box at the chosen one).
    PhSizeCmb->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));

    PhQtyText = Named(new QLineEdit(frStep(3)), QStringLiteral("PhQtyText"));
    PhQtyText->setToolTip(QStringLiteral("Количеств фотографий в блоке"));
    PhQtyText->setText(QStringLiteral("1"));
    Place(PhQtyText, 120, 420, 600, 330);
    PhQtySlider = Named(new QScrollBar(Qt::Vertical, frStep(3)), QStringLiteral("PhQtySlider"));
    // The bar starts at 1, the same as the text set in PhQtyText above, so the two agree before
    // anything is changed.
    PhQtySlider->setRange(1, 50);
    PhQtySlider->setInvertedAppearance(true);  // 50 at the upper end
    PhQtySlider->setInvertedControls(true);
    // The upper arrow and the page area above the handle raise the quantity.
    connect(PhQtySlider, &QAbstractSlider::actionTriggered, PhQtySlider, [bar = PhQtySlider](int action) {
        // When Qt sends this signal it has already moved the slider position but not yet the
        // value. Setting the position again here overrides that move. At value 5 the upper arrow
        // would give 4; the handler sets 6, and 6 becomes the value. The position is held within
        // the range, so 50 stays 50.
        const int v = bar->value();
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: bar->setSliderPosition(v + bar->singleStep()); break;
        case QAbstractSlider::SliderSingleStepAdd: bar->setSliderPosition(v - bar->singleStep()); break;
        case QAbstractSlider::SliderPageStepSub: bar->setSliderPosition(v + bar->pageStep()); break;
        case QAbstractSlider::SliderPageStepAdd: bar->setSliderPosition(v - bar->pageStep()); break;
        // Jumps to either end and drags of the handle keep the position Qt has given them.
        default: break;
        }
    });
    PhQtySlider->setSingleStep(1);
    PhQtySlider->setPageStep(1);
    PhQtySlider->setValue(1);
    Place(PhQtySlider, 735, 300, 255, 600);
    PhQtySlider->setFocusPolicy(Qt::StrongFocus);

    btnUndoFraming = button(frStep(4), "btnUndoFraming", "Отменить кадрирование", 90, 285, 600, 660);
    btnUndoFraming->setText(QStringLiteral("↶"));
    btnCut = button(frStep(4), "btnCut",
                    "Кадрировать - вырезать область, ограниченную рамкой кадрирования", 780, 285, 600, 660);
    btnCut->setText(QStringLiteral("✂"));

    btnColorMode = button(frStep(5), "btnColorMode", "Переключатель цветная/чернобелая", 90, 285, 600, 660);
    btnOutEditor = button(frStep(5), "btnOutEditor", "Передать фотографию во внешний редактор", 705, 285, 600, 660);
    btnOutEditor->setText(QStringLiteral("Вн"));
    BtnInEditor = button(frStep(5), "BtnInEditor", "Передать фотографию во встроенный редактор", 1320, 285, 600, 660);
    BtnInEditor->setText(QStringLiteral("Ред"));
    btnAdjust = button(frStep(5), "btnAdjust", "Открыть инструменты корректировки", 1935, 285, 600, 660);
    btnAdjust->setText(QStringLiteral("Кор"));

    btnImageProfile = button(frStep(6), "btnImageProfile", "Создать профиль", 90, 285, 600, 660);
    btnImageProfile->setText(QStringLiteral("+"));
    AdjustNameList = Named(new QComboBox(frStep(6)), QStringLiteral("AdjustNameList"));
    AdjustNameList->setToolTip(QStringLiteral("Список профилей"));
    Place(AdjustNameList, 780, 420, 1830, 330);

    chkMultiPrint = Named(new QCheckBox(QStringLiteral("Да"), frStep(7)), QStringLiteral("chkMultiPrint"));
    chkMultiPrint->setToolTip(QStringLiteral("Переключатель обычная/пакетная печать фотографий"));
    Place(chkMultiPrint, 90, 450, 660, 300);
    btnAccum = button(frStep(7), "btnAccum", "Добавить блок в папку пакетной печати", 780, 285, 600, 660);
    btnAccum->setText(QStringLiteral("↓"));
    btnShowAccum = button(frStep(7), "btnShowAccum", "Редактировать содержимое папки пакетной печати", 1410, 285,
                          600, 660);
    btnShowAccum->setText(QStringLiteral("…"));

    PrintBtn = button(frStep(8), "PrintBtn", "Отправить в печать", 120, 285, 780, 660);

    frStepShapes = new QGroupBox(QStringLiteral("Углы и растушевка"), frToolsBar);
    frStepShapes->setObjectName(QStringLiteral("frStepShapes"));
    Place(frStepShapes, 60, 1110, 13800, 525);
    // The three arrays run in parallel, one entry per option. A new option needs an entry in each
    // and a higher loop limit. The positions leave 60 twips between neighbours: the first ends at
    // 120 + 2580 = 2700 and the second begins at 2760.
    static const char* shapes[] = {"Без углов и растушевки", "Правый угол", "Левый угол",
                                   "Овал", "Правая четверть круга", "Левая четверть круга"};
    static const long shapeLeft[] = {120, 2760, 4560, 6360, 7800, 10560};
    static const long shapeWidth[] = {2580, 1740, 1740, 1380, 2700, 2700};
    for (int i = 0; i < 6; ++i) {
        auto* o = optShapeType.Load(i, new QRadioButton(QString::fromUtf8(shapes[i]), frStepShapes));
        Place(o, shapeLeft[i], 225, shapeWidth[i], 255);
    }
    // Radio buttons with the same parent exclude each other, so checking another option later
    // clears this one.
    optShapeType(0)->setChecked(true);
    // Has to stay the last call: a control added to a step frame after it would not be recorded
    // and would keep its place and width when the frame is narrowed.
    RecordStepDesign();
}

// Keeps the designed width of each step frame and the left edge and width of its controls, in the
// order of the frStep indices. It appends without clearing, so it is meant to run once, before any
// frame has been narrowed.
void TrimAndRotate::RecordStepDesign() {
    for (int i = 0; i <= frStep.UBound(); ++i) {
        QWidget* f = frStep.At(i);
        StepDesign d{f, ws::Width(f), {}};
        // Direct children only: the inner parts of a combo box, for example, are placed by the
        // combo box and must not be scaled separately.
        for (auto* c : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            d.controls.push_back({c, ws::Left(c), ws::Width(c)});
        stepDesign_.push_back(std::move(d));
    }
}

// Gives the narrowest width in twips to which FitStepFrames may reduce a frame, worked out from
// the present caption, font and icons. A button that gets an icon later can therefore raise it.
long TrimAndRotate::LeastStepWidth(const StepDesign& d) const {
    // A narrowed frame keeps its caption whole and its pictures uncut, and no frame gets
    // narrower than three quarters of its design.
    const double px = ws::PixelTwipsX();
    // The cast holds because the step frames are group boxes; the caption is read from there.
    auto* frame = static_cast<QGroupBox*>(d.frame.data());
    double least = std::max(0.75 * d.width, (frame->fontMetrics().horizontalAdvance(frame->title()) + 10) * px);
    // A button shrinks in step with its frame, so the limit is scaled back to frame width.
    // ShootBtn needs 32 + 4 pixels, 540 twips at 15 to a pixel. It is 780 wide in a frame of 1020,
    // which gives 1020 * 540 / 780, about 706. That is less than three quarters of the design,
    // 765, so the icon does not decide there.
    for (const auto& c : d.controls)
        if (auto* b = qobject_cast<QAbstractButton*>(c.control.data()); b && !b->icon().isNull())
            least = std::max(least, d.width * (b->iconSize().width() + 4) * px / c.width);
    // Rounded up so that nothing is cut by a fraction, and capped at the design, so a caption
    // wider than its designed frame does not widen the frame.
    return std::min(d.width, long(std::ceil(least)));
}

// Works from the recorded design and not from the present sizes, so repeated resizing adds up no
// rounding errors and a wider bar brings the designed widths back. It leaves the frames' left
// edges alone; LayoutControls sets those afterwards from the new widths.
void TrimAndRotate::FitStepFrames(long barWidth) {
    // The row keeps its designed widths where the bar has room for them; in a narrower bar the
    // frames are narrowed in proportion, each frame's controls with it.
    const double px = ws::PixelTwipsX();
    // Each frame but the first overlaps its left neighbour by one pixel, so the row may be that
    // much wider in sum: with nine frames, 8 pixels or 120 twips at 15 to a pixel.
    const long overlaps = long(vt::RoundHalfEven(frStep.UBound() * px));
    std::vector<long> design, least;
    for (const StepDesign& d : stepDesign_) {
        design.push_back(d.width);
        least.push_back(LeastStepWidth(d));
    }
    const std::vector<long> widths = ws::FitWidths(design, least, barWidth - 2 * kStepRowMargin + overlaps);
    for (std::size_t i = 0; i < stepDesign_.size(); ++i) {
        const StepDesign& d = stepDesign_[i];
        if (!d.frame) continue;
        const double scale = double(widths[i]) / double(d.width);
        // Left edge and width are scaled alike. If a frame goes from 1500 to 1350, the scale is
        // 0.9, and a control at 780 with width 600 moves to 702 with width 540. Top and height
        // keep their values.
        const auto scaled = [scale](long twips) { return long(vt::RoundHalfEven(twips * scale)); };
        for (const auto& c : d.controls)
            if (c.control) Place(c.control, scaled(c.left), ws::Top(c.control), scaled(c.width), ws::Height(c.control));
        ws::SetWidth(d.frame, widths[i]);
    }
}

// The result is in pixels, while the sums are in twips.
QSize TrimAndRotate::MinimumClientSize() const {
    // Every control in reach: the row of step frames with its margins, the row of frame shapes,
    // the paper's tools beside the photo display, and below them room for a sheet.
    const double px = ws::PixelTwipsX(), py = ws::PixelTwipsY();
    // The same sum as the row's span in LayoutControls, but with each frame at its least width.
    double row = 2.0 * kStepRowMargin - frStep.UBound() * px;
    for (const StepDesign& d : stepDesign_) row += LeastStepWidth(d);
    // The shapes frame is placed at the left and counted with an equal margin at the right: 2 * 60
    // + 13800 = 13920 twips, or 928 pixels at 15 twips each.
    const double shapes = 2.0 * ws::Left(frStepShapes) + ws::Width(frStepShapes);
    // The preview gets only kPreviewShare of the window's width, so what the tools need, with 3
    // pixels of border at each side, is divided by that share to get the width of the whole
    // window.
    const double paperTools = (ws::Width(frPrvToolsBtnLayer) + 6 * px) / kPreviewShare;
    const double width = std::max({row, shapes, paperTools});
    const double height = ws::Height(frToolsBar) + ws::Height(frPrvTools) + 6 * py + kLeastPaperHeight;
    return QSize(int(std::ceil(width / px)), int(std::ceil(height / py)));
}

// The sizes given here are starting values. LayoutControls replaces those of the frames, the
// border lines and the tips once the window's size is known.
void TrimAndRotate::CreateDisplayArea() {
    frDisplay = MakeFrame(this, QStringLiteral("frDisplay"));
    Place(frDisplay, 0, 1680, 9000, 7000);
    frDisplBack = MakeFrame(frDisplay, QStringLiteral("frDisplBack"));
    SetBackground(frDisplBack, QColor(0xC0, 0xC0, 0xC0));
    Place(frDisplBack, 45, 45, 8910, 6925);
    for (int i = 0; i < 4; ++i) {
        auto* h = lnDisplH.Load(i, new ws::LineControl(frDisplay, {}));
        auto* w = lnDisplW.Load(i, new ws::LineControl(frDisplay, {}));
        const QColor c = (i == 0 || i == 1) ? QColor(0x40, 0x40, 0x40) : Qt::white;
        h->SetBorderColor(c);
        w->SetBorderColor(c);
    }

    frDispRulH = MakeFrame(frDisplBack, QStringLiteral("frDispRulH"));
    SetBackground(frDispRulH, Qt::white);
    Place(frDispRulH, 0, 0, 8910, 300);
    frDispRulV = MakeFrame(frDisplBack, QStringLiteral("frDispRulV"));
    SetBackground(frDispRulV, Qt::white);
    Place(frDispRulV, 0, 0, 300, 6925);
    frDispRulH->hide();  // the load shows them when the rulers are switched on
    frDispRulV->hide();
    for (int i = 0; i < 3; ++i) {
        // The first mark stands at 300 because the first 300 twips are the corner where both
        // rulers meet; the next follow at 900 and 1500.
        lnDisplRulHMark.Load(i, new ws::LineControl(frDispRulH, {}))->SetEnds(300 + i * 600, 150, 300 + i * 600, 300);
        lnDisplRulVMark.Load(i, new ws::LineControl(frDispRulV, {}))->SetEnds(150, 300 + i * 600, 300, 300 + i * 600);
    }
    lnDisplRulH.Load(0, new ws::LineControl(frDispRulH, {}))->SetEnds(300, 210, 300, 300);
    lnDisplRulHBorder = new ws::LineControl(frDispRulH, QStringLiteral("lnDisplRulHBorder"));
    lnDisplRulHBorder->SetEnds(0, 285, 8910, 285);
    lnDisplRulVSep = new ws::LineControl(frDispRulV, QStringLiteral("lnDisplRulVSep"));
    lnDisplRulVSep->SetEnds(0, 300, 300, 300);
    lnDisplRulV.Load(0, new ws::LineControl(frDispRulV, {}))->SetEnds(210, 300, 300, 300);
    lnDisplRulVBorder = new ws::LineControl(frDispRulV, QStringLiteral("lnDisplRulVBorder"));
    lnDisplRulVBorder->SetEnds(285, 0, 285, 6925);
    auto* rh = lblDispRulH.Load(0, new QLabel(QStringLiteral("0"), frDispRulH));
    Place(rh, 330, 15, 450, 195);
    auto* rv = lblDispRulV.Load(0, new QLabel(QStringLiteral("0"), frDispRulV));
    Place(rv, 15, 330, 270, 195);
    for (QLabel* l : {rh, rv}) {
        QFont f = l->font();
        f.setPixelSize(9);
        l->setFont(f);
    }

    LeadDispl = new imaging::LeadControl(frDisplBack);
    LeadDispl->setObjectName(QStringLiteral("LeadDispl"));
    Place(LeadDispl, 195, 195, 3000, 4000);
    LeadDispl->hide();
    shpDisplArea = new ws::ShapeControl(frDisplBack, QStringLiteral("shpDisplArea"));
    Place(shpDisplArea, 195, 195, 8595, 6610);
    shpDisplArea->hide();

    // Created after the rulers, so it lies over the horizontal one when shown. Its height of 330
    // covers the ruler's 300.
    txtTip = Named(new QPlainTextEdit(frDisplBack), QStringLiteral("txtTip"));
    txtTip->setReadOnly(true);
    txtTip->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtTip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtTip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Place(txtTip, 0, 0, 8910, 330);
    txtTip->hide();
    txtTip1 = Named(new QLineEdit(frDisplBack), QStringLiteral("txtTip1"));
    txtTip1->setReadOnly(true);
    txtTip1->setText(QStringLiteral("Для завершения демонстрации нажмите одновременно клавиши Ctrl и End"));
    Place(txtTip1, 0, 6595, 8910, 330);
    txtTip1->hide();
    // The guide's tips take neither the focus nor the mouse.
    for (QWidget* tip : {static_cast<QWidget*>(txtTip), static_cast<QWidget*>(txtTip1)}) {
        tip->setFocusPolicy(Qt::NoFocus);
        tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// The paper, its photos and its margin outline are nested: whatever sits on pctPaper moves with it
// when the paper is scrolled inside frPrvBack.
void TrimAndRotate::CreatePreviewArea() {
    frPrintPreview = MakeFrame(this, QStringLiteral("frPrintPreview"));
    Place(frPrintPreview, 9000, 1680, 6000, 7000);
    for (int i = 0; i < 4; ++i) {
        auto* h = lnPrvH.Load(i, new ws::LineControl(frPrintPreview, {}));
        auto* w = lnPrvW.Load(i, new ws::LineControl(frPrintPreview, {}));
        const QColor c = (i == 0 || i == 1) ? QColor(0x40, 0x40, 0x40) : Qt::white;
        h->SetBorderColor(c);
        w->SetBorderColor(c);
    }

    frPrvTools = MakeFrame(frPrintPreview, QStringLiteral("frPrvTools"));
    Place(frPrvTools, 45, 45, 5910, 1260);
    lblPrvHead = Named(new QLabel(QStringLiteral("Одиночная печать"), frPrvTools), QStringLiteral("lblPrvHead"));
    lblPrvHead->setAlignment(Qt::AlignCenter);
    lblPrvHead->setStyleSheet(QStringLiteral("color: white; background-color: rgb(0, 255, 0); font-weight: bold;"));
    Place(lblPrvHead, 0, 0, 5910, 330);

    frPrvToolsBtnLayer = MakeFrame(frPrvTools, QStringLiteral("frPrvToolsBtnLayer"));
    Place(frPrvToolsBtnLayer, 555, 360, 4800, 870);
    btnPrevious = Named(new QPushButton(QStringLiteral("<"), frPrvToolsBtnLayer), QStringLiteral("btnPrevious"));
    btnPrevious->setToolTip(QStringLiteral("Просмотр предыдущей страницы"));
    Place(btnPrevious, 0, 30, 450, 345);
    btnNext = Named(new QPushButton(QStringLiteral(">"), frPrvToolsBtnLayer), QStringLiteral("btnNext"));
    btnNext->setToolTip(QStringLiteral("Просмотр следующей страницы"));
    Place(btnNext, 480, 30, 450, 345);
    cmbZoomPrv = Named(new QComboBox(frPrvToolsBtnLayer), QStringLiteral("cmbZoomPrv"));
    cmbZoomPrv->setEditable(true);
    // A typed zoom is not added to the list, so the entries stay the ten percentages below, which
    // Form_Load compares with the stored text.
    cmbZoomPrv->setInsertPolicy(QComboBox::NoInsert);
    cmbZoomPrv->setToolTip(QStringLiteral("Масштаб предварительного просмотра печати"));
    for (int z = 10; z <= 100; z += 10) cmbZoomPrv->addItem(QString::number(z) + QLatin1Char('%'));
    // Adding the first entry to an empty box selects it; this takes the selection back, so no zoom
    // counts as chosen until Form_Load sets one.
    cmbZoomPrv->setCurrentIndex(-1);
    Place(cmbZoomPrv, 990, 30, 1080, 345);
    lblPageNo = Named(new QLabel(QStringLiteral("Лист 0 из 0"), frPrvToolsBtnLayer), QStringLiteral("lblPageNo"));
    Place(lblPageNo, 2160, 75, 2550, 270);
    chkAllowPhRotate = Named(new QCheckBox(QStringLiteral("Запретить поворот"), frPrvToolsBtnLayer),
                             QStringLiteral("chkAllowPhRotate"));
    Place(chkAllowPhRotate, 0, 510, 2160, 300);
    chkPhSize = Named(new QCheckBox(QStringLiteral("Размеры"), frPrvToolsBtnLayer), QStringLiteral("chkPhSize"));
    Place(chkPhSize, 2220, 510, 1200, 300);
    chkPhBorder = Named(new QCheckBox(QStringLiteral("Границы"), frPrvToolsBtnLayer), QStringLiteral("chkPhBorder"));
    chkPhBorder->setToolTip(QStringLiteral("Показать границы фотографий. При печати не выводятся."));
    Place(chkPhBorder, 3480, 510, 1200, 300);

    frPrvBack = MakeFrame(frPrintPreview, QStringLiteral("frPrvBack"));
    SetBackground(frPrvBack, QColor(0xC0, 0xC0, 0xC0));
    Place(frPrvBack, 45, 1305, 5910, 5600);
    pctPaper = Named(new QLabel(frPrvBack), QStringLiteral("pctPaper"));
    Place(pctPaper, 240, 240, 3000, 4200);
    // The photo and its border share the same position and size and stay hidden until there is
    // something to show.
    auto* lead = PhLead.Load(0, new imaging::LeadControl(pctPaper));
    Place(lead, 300, 300, 600, 800);
    lead->hide();
    auto* border = shpPhBorder.Load(0, new ws::ShapeControl(pctPaper, {}));
    Place(border, 300, 300, 600, 800);
    border->hide();
    shpPageMargin = new ws::ShapeControl(pctPaper, QStringLiteral("shpPageMargin"));
    Place(shpPageMargin, 150, 150, 2700, 3900);
    shpPageMargin->hide();

    auto* rulH = frRulH.Load(0, MakeFrame(frPrvBack, {}));
    Place(rulH, 240, 0, 3000, 225);
    auto* rulV = frRulV.Load(0, MakeFrame(frPrvBack, {}));
    Place(rulV, 0, 240, 225, 4200);
    // Eleven marks, 285 twips apart, all ending at the ruler's inner edge at 225. Every fifth one
    // (0, 5 and 10) starts at 60 and is longer; the others start at 135. The vectors only refer to
    // the marks, which belong to the ruler frames.
    for (int i = 0; i <= 10; ++i) {
        auto* h = new ws::LineControl(rulH, QStringLiteral("lnRulH%1").arg(i));
        h->SetEnds(i * 285, i % 5 == 0 ? 60 : 135, i * 285, 225);
        lnRulH.push_back(h);
        auto* v = new ws::LineControl(rulV, QStringLiteral("lnRulV%1").arg(i));
        v->SetEnds(i % 5 == 0 ? 60 : 135, i * 285, 225, i * 285);
        lnRulV.push_back(v);
    }
    Place(lblRulH.Load(0, new QLabel(rulH)), 30, 0, 300, 165);
    Place(txtRulV.Load(0, new QLineEdit(rulV)), 0, 30, 225, 165);
    rulH->hide();
    rulV->hide();

    VScroll = Named(new QScrollBar(Qt::Vertical, frPrvBack), QStringLiteral("VScroll"));
    VScroll->setSingleStep(50);
    VScroll->setPageStep(100);
    // The bars meet without overlapping: 5655 + 255 fills the frame's width of 5910, and 5345 +
    // 255 its height of 5600.
    Place(VScroll, 5655, 0, 255, 5345);
    HScroll = Named(new QScrollBar(Qt::Horizontal, frPrvBack), QStringLiteral("HScroll"));
    HScroll->setSingleStep(50);
    HScroll->setPageStep(100);
    Place(HScroll, 0, 5345, 5655, 255);
}

// The loop goes over the addresses of the member pointers, so each new control is stored straight
// in its member and carries the same text as its object name.
void TrimAndRotate::CreateHiddenControls() {
    for (auto [ptr, name] : {std::pair{&LeadSource, "LeadSource"}, {&LeadTemp, "LeadTemp"}, {&LeadShape, "LeadShape"},
                             {&LeadDst, "LeadDst"}, {&LeadDisplTemp, "LeadDisplTemp"}, {&LeadTwain, "LeadTwain"}}) {
        *ptr = imaging::CreateLeadControl(this, QString::fromLatin1(name));
    }
    // Created but not started here. As a child that is not a widget it is among the helpers the
    // destructor deals with.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
}

// Puts picture n of imgList on the button. Numbers 0 to 7 are valid; with 8 or a negative number
// it raises SubscriptOutOfRange and leaves the button as it was.
void TrimAndRotate::ShowPicture(QPushButton* button, int n) {
    if (n < 0 || n >= int(imgList.size())) vt::RaiseError(vt::err::SubscriptOutOfRange);
    button->setIcon(QIcon(imgList[std::size_t(n)]));
    // Matches the size of the drawn pictures, and LeastStepWidth reads it to work out how far a
    // frame may be narrowed.
    button->setIconSize(QSize(32, 32));
    // The number is kept on the button as a dynamic property, since it cannot be read back from
    // the icon.
    button->setProperty("Picture", n);
}

// Finds the space the window may fill, in pixels. A size handed to FitToHostClient comes first,
// then the viewport of an enclosing MDI area, then the direct parent's size, and 1024 by 700 for a
// window without a parent.
QSize TrimAndRotate::HostClientSize() const {
    if (hostClientPixels_.isValid()) return hostClientPixels_;
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        // The loop climbs because the direct parent may be the MDI subwindow, not the area. The
        // viewport leaves out the area's frame and scroll bars.
        if (auto* area = qobject_cast<QMdiArea*>(p)) return area->viewport()->size();
    }
    if (parentWidget()) return parentWidget()->size();
    return QSize(1024, 700);
}

void TrimAndRotate::FitToHostClient(QSize pixels) {
    if (!pixels.isValid() || pixels == HostClientSize()) return;
    // From here on HostClientSize answers with this size instead of asking the parents.
    hostClientPixels_ = pixels;
    const double px = ws::PixelTwipsX();
    const double py = ws::PixelTwipsY();
    Place(this, 0, 0, long(vt::RoundHalfEven(pixels.width() * px)), long(vt::RoundHalfEven(pixels.height() * py)));
    // The window has to be placed first, because LayoutControls takes its measures from the
    // window's own size. It also hides both preview scroll bars, which is why they are placed
    // again afterwards when the paper is shown.
    LayoutControls();
    // The paper stays as drawn; only its scroll bars follow the new area.
    if (!pctPaper->isHidden()) PlacePreviewScrollBars(QSizeF(ws::Width(pctPaper), ws::Height(pctPaper)));
    // The photo is fitted to the new display area as a loaded photo is.
    RefitPhoto();
}

// Brings the window from its design state to a working one without a photo. A failing step is
// reported and left at the failing line, and the next step still runs. The order matters: layout
// before the aiming frame, page parameters before zoom and format, the format list before the
// chosen format, and the preview at the end.
void TrimAndRotate::Form_Load() {
    const double px = ws::PixelTwipsX();
    const double py = ws::PixelTwipsY();
    // The imaging controls place themselves in the same twips as the window's controls.
    imaging::SetTwipsPerPixel(px);

    // File-dialog captions.
    Step([&] {
        static const std::pair<int, const char*> texts[] = {
            {1, "Отме&на"},      {349, "&Папка"},   {350, "&Имя файла"}, {340, "&Открыть"},  {347, "Про&смотреть"},
            {348, "&Тип файлов"}, {341, "О фа&йле"}, {362, "&Сохранить"}, {363, "&Тип файла"}, {364, "&Папка"},
            {365, "&Имя файла"}, {372, "&Формат"},  {373, "С&жатие"}};
        for (const auto& [index, text] : texts) LEADDlg1.SetDialogText(index, QString::fromUtf8(text));
    });

    // Placement over the whole client area of the main window, then the layout.
    Step([&] {
        const QSize client = HostClientSize();
        Place(this, 0, 0, long(vt::RoundHalfEven(client.width() * px)), long(vt::RoundHalfEven(client.height() * py)));
    });
    Step([&] { LayoutControls(); });
    Step([&] { LinkBatchViewer(); });

    // Aiming frame.
    Step([&] {
        AimFrame = std::make_unique<vt::AimingFrame>();
        AimFrame->CreateFrame(LeadDispl);
        // If the stored colour is not a number the step ends here, and the draw mode and
        // visibility below are not set.
        AimFrame->BorderColor(NumberOf(gAimingFrameColor));
        AimFrame->DrawMode(13);
        AimFrame->Visible(false);
    });

    // Imaging controls: all hidden; the display takes the background of its frame.
    Step([&] {
        LeadSource->hide();
        const QColor back = frDisplBack->palette().color(QPalette::Window);
        // The colour is packed with red in the lowest byte, then green, then blue. The frame's
        // grey of 0xC0 in each part gives 192 * 65536 + 192 * 256 + 192 = 12632256.
        LeadDispl->SetBackColor(imaging::Colour(back.blue()) * 65536 + imaging::Colour(back.green()) * 256 +
                                imaging::Colour(back.red()));
        LeadDispl->hide();
        LeadTemp->hide();
        LeadDst->hide();
        LeadShape->hide();
    });

    // Colour chooser: opens on the colour it is given; Cancel raises error 32755.
    Step([&] {
        ComDlg.colorChooserFlags = 1;
        ComDlg.cancelRaisesError = true;
    });

    // Tools without a photo.
    Step([&] {
        AdjustNameList->setEnabled(false);
        // Comes before the explicit switches below, so those have the last word on the controls
        // they name.
        EnableImageTools();
        for (QWidget* w : {static_cast<QWidget*>(RotateSlider), static_cast<QWidget*>(btnShowAccum),
                           static_cast<QWidget*>(btnColorMode), static_cast<QWidget*>(btnAdjust)})
            w->setEnabled(false);
        mnuImageAdjustBtn->setEnabled(false);
        btnImageProfile->setEnabled(false);
        mnuImageProfile->setEnabled(false);
        btnPrevious->setEnabled(false);
        btnNext->setEnabled(false);
    });

    // Frame type.
    Step([&] {
        // Type 0 checks the simple frame and type 1 the oval one; only the oval has a colour to
        // choose. Any other number leaves the menu entries as they were created.
        const double type = NumberOf(gAimingFrameType);
        if (type == 0) {
            mnuViewFrameSimple->setChecked(true);
            mnuViewFrameOvalColor->setEnabled(false);
        } else if (type == 1) {
            mnuViewFrameOval->setChecked(true);
            mnuViewFrameOvalColor->setEnabled(true);
        }
    });

    // Remembered frame: the huge width never fits a photo, so the first one gets the format's frame.
    Step([&] {
        // The default "-1" is a number other than 0, so without a stored setting the option is on.
        // The shading and ruler settings below work the same way.
        mnuViewFrameMem->setChecked(SettingAsBool(settings::GetSetting(gAppName, QStringLiteral("PARAMS"), "AimFrameMem", "-1")));
        if (mnuViewFrameMem->isChecked()) FrameWidth = 1440000;
    });

    Step([&] {
        ShadeOutside = SettingAsBool(settings::GetSetting(gAppName, QStringLiteral("PARAMS"), "ShadowNotFramed", "-1"));
        mnuViewFrameShadow->setChecked(ShadeOutside);
    });

    Step([&] {
        RulersVisible = SettingAsBool(settings::GetSetting(gAppName, QStringLiteral("PARAMS"), "RulVis", "-1"));
        mnuViewRuler->setChecked(RulersVisible);
        frDispRulH->setVisible(RulersVisible);
        frDispRulV->setVisible(RulersVisible);
    });

    // Printer check.
    Step([&] { CheckStoredPrinter(); });

    // A print service that did not answer leaves the page unmeasured, without a word: the
    // print run measures it and says what is wrong.
    Step([&] { gPrinterAvailable = (gPrintToFile || !vt::print::PrintServiceSilent()) && GetPageParameters(); });

    Step([&] { Layout.SingleSheets = vt::print::EmptySheetList(); });

    // Batch state from the batch register.
    Step([&] {
        const QFileInfo reg(gAppPath + QStringLiteral("/Photos/Pictreg.str"));
        // A register that is absent, empty or not a plain file means there is no batch, and the
        // window then starts with an empty sheet list in single printing.
        if (reg.exists() && reg.isFile() && reg.size() > 0) {
            WorkspaceBusy = true;
            chkMultiPrint->setChecked(true);
            WorkspaceBusy = false;
            btnShowAccum->setEnabled(true);
        } else {
            Layout.BatchSheets = vt::print::EmptySheetList();
        }
    });

    // Paper: flat, white.
    Step([&] {
        pctPaper->setFrameShape(QFrame::NoFrame);
        SetBackground(pctPaper, Qt::white);
    });

    // Preview zoom from the stored text; a text that is no entry of the list (a paper of
    // size 0 otherwise) gives the setting's default, "40%".
    Step([&] {
        int chosen = -1;
        // Stops at the first entry equal to the stored text; the comparison includes the percent
        // sign, so "40" alone finds nothing.
        for (int i = 0; i < cmbZoomPrv->count() && chosen < 0; ++i)
            if (cmbZoomPrv->itemText(i) == gPrvZoom) chosen = i;
        if (chosen < 0) chosen = cmbZoomPrv->findText(QStringLiteral("40%"));
        if (chosen >= 0) {
            WorkspaceBusy = true;
            // With the box's signals blocked, setting the index triggers nothing, and the direct
            // call below runs the zoom handler once, even if the index was already the chosen one.
            cmbZoomPrv->blockSignals(true);
            cmbZoomPrv->setCurrentIndex(chosen);
            cmbZoomPrv->blockSignals(false);
            cmbZoomPrv_Click();
            WorkspaceBusy = false;
        }
    });

    // Format list.
    Step([&] {
        // Stays set beyond this step, through the choice of the format in the next one, and is
        // cleared after that.
        WorkspaceBusy = true;
        PhSizeCmb->blockSignals(true);
        PhSizeCmb->clear();
        // The entries keep the order of gPhotoFormats, so an index in the box is also the index of
        // the format record. FormatIndex depends on that.
        for (const PhotoFormatRecord& f : gPhotoFormats) PhSizeCmb->addItem(f.Name.trimmed());
        PhSizeCmb->setCurrentIndex(-1);
        PhSizeCmb->blockSignals(false);
    });

    // Chosen format; a stored index outside the list selects the first entry.
    Step([&] {
        // Set beforehand so that a stored text that cannot be read leaves index 0 and not an older
        // value.
        FormatIndex = 0;
        FormatIndex = SettingAsInt16(settings::GetSetting(gAppName, QStringLiteral("PARAMS"), "FormatInd", "0"));
        const int last = PhSizeCmb->count() - 1;
        // With five formats the last index is 4: a stored 3 is kept, while 7 or -1 selects 0.
        const int chosen = (FormatIndex >= 0 && FormatIndex <= last) ? FormatIndex : 0;
        // True only for an empty list, where last is -1 and chosen 0. The error ends the step
        // before the format handler runs without a selection.
        if (chosen > last) vt::RaiseError(vt::err::InvalidPropertyValue);
        PhSizeCmb->blockSignals(true);
        PhSizeCmb->setCurrentIndex(chosen);
        PhSizeCmb->blockSignals(false);
        PhSizeCmb_Click();
    });
    // Outside any step on purpose: if filling the list or choosing the format failed, the flag
    // would otherwise stay set and later changes would still count as the program's own.
    WorkspaceBusy = false;

    // Rotation on paper.
    Step([&] {
        SuppressRotateOption = true;
        // The box forbids rotation, so it is the opposite of gOptimizePrint. A true value of -1
        // gives -1 + 1 = 0 and leaves it unchecked; false gives 0 + 1 = 1 and checks it.
        chkAllowPhRotate->setChecked(vt::ToVbBool(gOptimizePrint) + 1 != 0);
        SuppressRotateOption = false;
    });
    // Repeated outside the step, so the flag is cleared even when the step broke off before its
    // own last line.
    SuppressRotateOption = false;

    Step([&] { ShowPicture(ShootBtn, SettingAsInt16(gOpenPhotoFrom)); });

    Step([&] { ShowPrintPreview(false); });
}

// Computes every position from the window's present width and height, so it can be called again
// after each change of size. The window itself must be placed before the call.
void TrimAndRotate::LayoutControls() {
    const double px = ws::PixelTwipsX();
    const double py = ws::PixelTwipsY();
    const long W = ws::Width(this);
    const long H = ws::Height(this);
    const long T = ws::Height(frToolsBar);
    auto round = [](double v) { return long(vt::RoundHalfEven(v)); };

    // Tool bar and the centred row of step frames, each overlapping its left neighbour by a pixel.
    lnToolBar.ForEach([&](int, ws::LineControl* ln) { ln->SetX2(W); });
    ws::SetWidth(frToolsBar, W);
    // Must come before the widths are added up below, since it may change them.
    FitStepFrames(W);
    const int N = frStep.UBound();
    double S = 0;
    for (int i = 0; i <= N; ++i) S += ws::Width(frStep.At(i));
    // The width of the row with a margin on both sides, less one pixel for each of the N overlaps.
    const double span = 2.0 * ws::Left(frStep.At(0)) + S - N * px;
    const long offset = round((ws::Width(frToolsBar) - span) / 2.0);
    // The old left edge cancels out, so calling this again does not shift the row. With a bar of
    // 19200, frames of 16260 in sum and 8 overlaps of 15, the first frame lands at (19200 - 16260
    // + 120) / 2 = 1530 whatever its position before.
    ws::SetLeft(frStep.At(0), ws::Left(frStep.At(0)) + offset);
    for (int i = 1; i <= N; ++i) {
        QWidget* prev = frStep.At(i - 1);
        // The one-pixel step back makes the borders of neighbouring frames fall on each other
        // instead of showing as a double line.
        ws::SetLeft(frStep.At(i), round(ws::Left(prev) + ws::Width(prev) - px));
    }

    struct Rect {
        long left, top, width, height;
    };
    const Rect D{0, T, round(W * kDisplayShare), H - T};
    // Starts where the rounded display width ends, so no gap or overlap arises between the two
    // areas.
    const Rect P{D.left + D.width, T, round(W * kPreviewShare), H - T};
    shpDisplArea->hide();

    // A sunken border of eight lines inside a frame of size w x h.
    auto border = [&](ws::ControlArray<ws::LineControl>& hl, ws::ControlArray<ws::LineControl>& wl, long w, long h) {
        struct L {
            double x1, y1, x2, y2;
            int width;
        };
        // Entries 0 and 1 are the top edge, 2 and 3 the bottom one. The widths of entries 0 and 2
        // are read again below to find the inner area, so changing them here also moves the
        // content.
        const L horizontal[] = {{0, py, double(w), py, 3},
                                {px, py, double(w), py, 1},
                                {0, h - 2 * py, double(w), h - 2 * py, 2},
                                {px, h - py, double(w), h - py, 1}};
        const L vertical[] = {{px, 0, px, double(h), 3},
                              {px, py, px, h - py, 1},
                              {w - 2 * px, py, w - 2 * px, double(h), 3},
                              {w - px, 0, w - px, h - py, 1}};
        for (int i = 0; i < 4; ++i) {
            for (auto [arr, l] : {std::pair{&hl, horizontal[i]}, std::pair{&wl, vertical[i]}}) {
                ws::LineControl* ln = arr->At(i);
                ln->SetBorderWidth(l.width);
                ln->SetEnds(round(l.x1), round(l.y1), round(l.x2), round(l.y2));
                // Keeps the lines above the frames inside, which were created later and would
                // otherwise cover them.
                ln->raise();
            }
        }
    };

    frDisplay->setFrameShape(QFrame::NoFrame);
    Place(frDisplay, D.left, D.top, D.width, D.height);
    border(lnDisplH, lnDisplW, D.width, D.height);
    // The area inside the border, read from the line widths that border() has just set, so the
    // order is fixed. With an outer size of 9000 by 7000 and 15 twips to a pixel it starts at 45,
    // 45 and measures 9000 - 6 * 15 = 8910 by 7000 - 5 * 15 = 6925.
    const Rect Di{round(lnDisplW.At(0)->BorderWidth() * px), round(lnDisplH.At(0)->BorderWidth() * py),
                  round(D.width - (lnDisplW.At(0)->BorderWidth() + lnDisplW.At(2)->BorderWidth()) * px),
                  round(D.height - (lnDisplH.At(0)->BorderWidth() + lnDisplH.At(2)->BorderWidth()) * py)};

    frDisplBack->setFrameShape(QFrame::NoFrame);
    Place(frDisplBack, Di.left, Di.top, Di.width, Di.height);
    // The rulers follow the area's length and keep their own thickness.
    Place(frDispRulH, 0, 0, Di.width, ws::Height(frDispRulH));
    lnDisplRulHBorder->SetX2(Di.width);
    Place(frDispRulV, 0, 0, ws::Width(frDispRulV), Di.height);
    lnDisplRulVBorder->SetY2(Di.height);

    // Leaves 195 twips at the left and top and 120 at the right and bottom: 195 + 120 = 315.
    Place(shpDisplArea, 195, 195, ws::Width(frDisplBack) - 315, ws::Height(frDisplBack) - 315);

    Place(txtTip, 0, 0, ws::Width(frDisplBack), ws::Height(txtTip));
    Place(txtTip1, 0, ws::Height(frDisplBack) - ws::Height(txtTip1), ws::Width(frDisplBack), ws::Height(txtTip1));

    frPrintPreview->setFrameShape(QFrame::NoFrame);
    Place(frPrintPreview, P.left, P.top, P.width, P.height);
    border(lnPrvH, lnPrvW, P.width, P.height);
    // The height is provisional; it is set below, once the height of the tools has been taken off.
    Rect Pi{round(lnPrvW.At(0)->BorderWidth() * px), round(lnPrvH.At(0)->BorderWidth() * py),
            round(P.width - (lnPrvW.At(0)->BorderWidth() + lnPrvW.At(2)->BorderWidth()) * px), P.height};

    Place(frPrvTools, Pi.left, Pi.top, Pi.width, ws::Height(frPrvTools));
    Place(lblPrvHead, 0, 0, Pi.width, ws::Height(lblPrvHead));
    // Centred under the heading at its fixed width: in an area of 5910, a layer of 4800 starts at
    // 555.
    Place(frPrvToolsBtnLayer, round((Pi.width - ws::Width(frPrvToolsBtnLayer)) / 2.0),
          round(ws::Height(lblPrvHead) + 2 * py), ws::Width(frPrvToolsBtnLayer), ws::Height(frPrvToolsBtnLayer));

    Pi.top += ws::Height(frPrvTools);
    // Takes off 6 pixels for the borders at top and bottom. MinimumClientSize reckons with the
    // same 6, so the two have to be changed together.
    Pi.height = round(P.height - 6 * py - ws::Height(frPrvTools));
    Place(frPrvBack, Pi.left, Pi.top, Pi.width, Pi.height);
    // Hidden because the layout does not know the paper's size; the caller places them again if a
    // paper is shown.
    VScroll->hide();
    HScroll->hide();
}
