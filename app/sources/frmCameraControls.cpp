// The camera window's controls: their names, captions and places, the setting lists as the
// window starts with them, and the wiring of their events to the handlers.

#include "sources/frmCamera.h"

#include "sources/CameraWindowParts.h"
#include "ui/Windows.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

// The same grey as the 0x404040 handed to LEAD1 (64 is 0x40), so the placeholder and the picture
// control look alike where no picture covers them. Change both together.
constexpr QColor kViewBack(64, 64, 64);

// Returns the pointer with its concrete type, so a control can be created, named and assigned in
// one expression. The name goes through fromLatin1 and must therefore stay ASCII. Ownership is not
// touched: the Qt parent given to the constructor deletes the control.
template <class T>
T* Named(T* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// The rectangle is in the parent's coordinates, so a label inside a frame is placed from the
// frame's corner, not the window's.
QLabel* Label(QWidget* parent, const char* name, const QString& caption, QRect where)
{
    auto* l = Named(new QLabel(caption, parent), name);
    l->setGeometry(where);
    return l;
}

QGroupBox* Frame(QWidget* parent, const char* name, const QString& caption, QRect where)
{
    auto* f = Named(new QGroupBox(caption, parent), name);
    f->setGeometry(where);
    return f;
}

// A scroll bar that shows when the keyboard has reached it, as the window's buttons and lists
// do: the style draws no focus for a scroll bar.
class FocusShowingScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    // The base class paints first and the focus frame goes on top; in the other order the bar
    // would cover it. Without the focus the bar looks like a plain QScrollBar.
    void paintEvent(QPaintEvent* event) override
    {
        QScrollBar::paintEvent(event);
        if (!hasFocus()) return;
        QStylePainter painter(this);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // initFrom fills the state, rectangle and palette but not this field, which a style may
        // use to pick a contrasting frame colour.
        focus.backgroundColor = palette().color(QPalette::Window);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
};

// Bar selects the class to create: a plain QScrollBar by default, FocusShowingScrollBar for the
// two display sliders.
template <class Bar = QScrollBar>
Bar* ScrollBar(QWidget* parent, const char* name, Qt::Orientation orientation, QRect where, int min, int max,
               int largeStep)
{
    auto* s = Named(new Bar(orientation, parent), name);
    s->setGeometry(where);
    // A new bar stands at 0 and setRange pulls the value into the range: with 1 to 240 it becomes
    // 1, with 0 to 0 it stays 0 and the thumb has no travel.
    s->setRange(min, max);
    s->setSingleStep(1);
    s->setPageStep(largeStep);
    // The value changes when the thumb is let go (its _Change); dragging reports _Scroll.
    s->setTracking(false);
    return s;
}

// The little pictures of the window, drawn rather than shipped.
QPixmap CameraPicture(QSize size, bool withFlash)
{
    QPixmap p(size);
    p.fill(QColor(236, 236, 240));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Positions and sizes are fractions of the picture, so one routine serves the 320x225 panel
    // pictures and the 32x32 icon. At 320x225 the body starts at (64, 67.5) and measures 192 by
    // 101.25; at 32x32 it starts at (6.4, 9.6) and measures 19.2 by 14.4. The pen width and corner
    // radius do not scale.
    const qreal w = size.width(), h = size.height();
    const QRectF body(w * 0.2, h * 0.3, w * 0.6, h * 0.45);
    g.setPen(QPen(QColor(40, 40, 48), 2));
    g.setBrush(QColor(70, 70, 84));
    g.drawRoundedRect(body, 10, 10);
    g.drawRect(QRectF(w * 0.3, h * 0.22, w * 0.14, h * 0.08));
    g.setBrush(QColor(150, 170, 200));
    // Taken from the height alone so that the lens stays a circle in a wide picture: 33.75 at
    // height 225, 4.8 at height 32. Its diameter, 0.3 of the height, fits the body's 0.45.
    const qreal r = h * 0.15;
    g.drawEllipse(body.center(), r, r);
    g.setBrush(QColor(30, 30, 40));
    g.drawEllipse(body.center(), r * 0.5, r * 0.5);
    if (withFlash) {
        g.setBrush(QColor(250, 220, 90));
        g.drawRect(QRectF(w * 0.66, h * 0.34, w * 0.08, h * 0.06));
    }
    return p;
}

QIcon ShutterIcon()
{
    // Drawn at the size btnCapture sets as its icon size, so the icon needs no scaling at normal
    // resolution.
    return QIcon(CameraPicture(QSize(32, 32), true));
}

QIcon FolderIcon()
{
    QPixmap p(32, 32);
    // A new pixmap has undefined contents, so it must be filled before anything is painted;
    // transparent lets the button's own face show around the drawing.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    PaintFolder(g, QRectF(3, 9, 26, 18));
    return QIcon(p);
}

QIcon TurnIcon(bool clockwise)
{
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(30, 60, 140), 2.5));
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. 90 * 16
    // therefore starts at the top of the circle, and a span of 270 * 16 leaves a quarter of it
    // open.
    g.drawArc(QRectF(4, 4, 16, 16), clockwise ? 90 * 16 : 0, 270 * 16);
    g.setBrush(QColor(30, 60, 140));
    const QPointF tip = clockwise ? QPointF(12, 4) : QPointF(20, 12);
    QPolygonF head;
    if (clockwise)
        head << tip + QPointF(-4, -4) << tip + QPointF(-4, 4) << tip + QPointF(2, 0);
    else
        head << tip + QPointF(-4, -4) << tip + QPointF(4, -4) << tip + QPointF(0, 2);
    g.drawPolygon(head);
    return QIcon(p);
}

}  // namespace

void frmCamera::FillList(QComboBox* combo, std::initializer_list<CameraListEntry> entries)
{
    // Adding the first item to an empty QComboBox selects it, and clearing a list drops its
    // selection. Both would emit currentIndexChanged and could send a value to the camera, so
    // signals stay blocked until the function returns, after the selection is reset to -1.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const CameraListEntry& e : entries)
        combo->addItem(QString::fromUtf8(e.caption), static_cast<int>(e.value));
    combo->setCurrentIndex(-1);
}

// 0 is also a real value in several lists, such as "АВТО" of the flash, ISO and white balance
// lists and the zero exposure bias. A caller that must tell "nothing selected" apart has to check
// currentIndex itself.
std::int32_t frmCamera::ItemValue(const QComboBox* combo)
{
    const int i = combo->currentIndex();
    return i < 0 ? 0 : combo->itemData(i).toInt();
}

// Has to run before FillDesignerLists and ConnectHandlers, which use the control pointers it sets.
// Positions are absolute within the fixed window size, and siblings that overlap are stacked in
// order of creation, the later one on top.
void frmCamera::CreateControls()
{
    ui::FixSize(this, QSize(900, 545));

    // The view: the shot or the preview fitted into frmPhoto's rectangle.
    const QRect view(10, 10, 480, 360);
    frmDisplSize = Named(new QWidget(this), "frmDisplSize");
    frmDisplSize->setGeometry(view);
    // A copy is changed and set back, because palette() gives read-only access.
    QPalette back = frmDisplSize->palette();
    back.setColor(QPalette::Window, kViewBack);
    back.setColor(QPalette::WindowText, Qt::white);
    frmDisplSize->setPalette(back);
    // A plain child QWidget does not paint its palette background by itself; without this the grey
    // would not appear.
    frmDisplSize->setAutoFillBackground(true);
    LEAD1 = Named(new imaging::LeadControl(this), "LEAD1");
    LEAD1->setGeometry(view);
    LEAD1->SetPaintSizeMode(imaging::PaintSize::Fit);
    LEAD1->SetBackColor(0x404040);
    frmPhoto = Frame(this, "frmPhoto", QString(), view);
    // frmPhoto lies over LEAD1 in the same rectangle. The filled background makes it cover the
    // picture while it is shown, so the download text is not drawn across an image.
    frmPhoto->setAutoFillBackground(true);
    // Centred in the view: (360 - 40) / 2 gives the top of 160, and the width equals the view's
    // 480.
    lblDownload = Label(frmPhoto, "lblDownload", QStringLiteral("Выгружено: 100%"), QRect(0, 160, 480, 40));
    lblDownload->setAlignment(Qt::AlignCenter);
    QFont big = lblDownload->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lblDownload->setFont(big);
    LeadDnld = Named(new imaging::LeadControl(this), "LeadDnld");
    // A child that was hidden explicitly stays hidden when its window is shown, so this control,
    // which is given no place, does not appear in the corner.
    LeadDnld->hide();

    // Zoom and focus beside the view.
    frZoom = Frame(this, "frZoom", QStringLiteral("Зум"), QRect(500, 10, 60, 185));
    // The range 0 to 0 keeps the thumb from moving until code sets real limits, in line with
    // ZoomMin and ZoomMax, where 0 means not known yet.
    scrOptZoom = ScrollBar(frZoom, "scrOptZoom", Qt::Vertical, QRect(20, 22, 20, 130), 0, 0, 5);
    lblZoom = Label(frZoom, "lblZoom", QString(), QRect(4, 156, 52, 20));
    lblZoom->setAlignment(Qt::AlignCenter);
    frFocus = Frame(this, "frFocus", QStringLiteral("Фокус"), QRect(500, 200, 60, 170));
    scrFocus = ScrollBar(frFocus, "scrFocus", Qt::Vertical, QRect(20, 22, 20, 138), 1, 240, 5);
    scrFocus->setEnabled(false);

    // Preview output and display sliders under the view.
    frPreview = Frame(this, "frPreview", QStringLiteral("Предварительный просмотр"), QRect(10, 380, 550, 110));
    // The order is fixed by the meaning of PrwOutput: 0 off, 1 computer monitor, 2 camera display.
    // The position becomes the control array index and the argument of optPrwOutput_Click.
    const char* outputs[] = {"Выключен", "Монитор", "Фотокамера"};
    for (int i = 0; i < 3; ++i) {
        // The shared parent frPreview makes the three buttons exclude one another, so no button
        // group is needed.
        auto* o = optPrwOutput.Load(i, new QRadioButton(QString::fromUtf8(outputs[i]), frPreview));
        o->setGeometry(12, 24 + 26 * i, 120, 22);
    }
    lblIntensity = Label(frPreview, "lblIntensity", QStringLiteral("Яркость"), QRect(150, 26, 80, 20));
    scrIntensity = ScrollBar<FocusShowingScrollBar>(frPreview, "scrIntensity", Qt::Horizontal, QRect(230, 26, 220, 18),
                                                    -100, 100, 10);
    lblContrast = Label(frPreview, "lblContrast", QStringLiteral("Контраст"), QRect(150, 66, 80, 20));
    scrContrast = ScrollBar<FocusShowingScrollBar>(frPreview, "scrContrast", Qt::Horizontal, QRect(230, 66, 220, 18),
                                                   -100, 100, 10);
    // The display sliders act on every step of a drag, not only when the thumb is let go, and
    // take the keyboard focus by Tab and by click, as the window's other controls do. Their keys
    // move the thumb as they point, as a slider's do: Right, Up and Page Up to more, Left, Down
    // and Page Down to less (a scroll bar's own turn Right into less).
    for (QScrollBar* s : {scrIntensity, scrContrast}) {
        // Overrides the setting made in ScrollBar. It matters beyond valueChanged: the handlers
        // hang on actionTriggered, which Qt emits for each drag step only while tracking is on.
        s->setTracking(true);
        s->setFocusPolicy(Qt::StrongFocus);
        s->setInvertedControls(false);
    }
    // The index chooses the icon and is also what imgRotate_Click receives, so the two must be
    // changed together.
    for (int i = 0; i < 2; ++i) {
        auto* r = imgRotate.Load(i, new QPushButton(frPreview));
        r->setIcon(TurnIcon(i == 0));
        r->setFlat(true);
        r->setGeometry(470 + 34 * i, 40, 30, 30);
    }

    // The parameter panel, where two pictures stand while it is hidden.
    const QRect panel(570, 10, 320, 460);
    // The two pictures fill the panel's place exactly: 225 + 10 + 225 is its height of 460.
    // frmCamParams is created after them and so lies above them.
    imgAdvertisment1 = Named(new QLabel(this), "imgAdvertisment1");
    imgAdvertisment1->setGeometry(panel.x(), panel.y(), panel.width(), 225);
    // The geometry must be set first, because the picture is drawn to the label's current size.
    imgAdvertisment1->setPixmap(CameraPicture(imgAdvertisment1->size(), false));
    imgAdvertisment2 = Named(new QLabel(this), "imgAdvertisment2");
    imgAdvertisment2->setGeometry(panel.x(), panel.y() + 235, panel.width(), 225);
    imgAdvertisment2->setPixmap(CameraPicture(imgAdvertisment2->size(), true));
    frmCamParams = Named(new QWidget(this), "frmCamParams");
    frmCamParams->setGeometry(panel);

    // Label and list are passed as references to pointers, so the call fills the window's members.
    // Rows are 30 pixels apart: row 5 puts its list at 22 + 150 = 172, and with a height of 24 it
    // ends at 196, inside the 205 of frmExposure. A seventh row would need a taller frame.
    auto row = [](QWidget* frame, int i, QLabel*& label, const char* labelName, const char* caption, QComboBox*& combo,
                  const char* comboName) {
        label = Label(frame, labelName, QString::fromUtf8(caption), QRect(8, 24 + 30 * i, 118, 22));
        combo = Named(new QComboBox(frame), comboName);
        combo->setGeometry(128, 22 + 30 * i, 184, 24);
    };
    frmExposure = Frame(frmCamParams, "frmExposure", QStringLiteral("Экспозиция"), QRect(0, 0, 320, 205));
    row(frmExposure, 0, lblISO, "lblISO", "ISO:", combISO, "combISO");
    row(frmExposure, 1, lblExpBias, "lblExpBias", "Коррекция:", combExpBias, "combExpBias");
    row(frmExposure, 2, lblShSpeed, "lblShSpeed", "Выдержка:", combShSpeed, "combShSpeed");
    row(frmExposure, 3, lblApert, "lblApert", "Диафраг.:", combApert, "combApert");
    row(frmExposure, 4, lblExpMode, "lblExpMode", "Режим:", combExpMode, "combExpMode");
    row(frmExposure, 5, lblMeterMode, "lblMeterMode", "Метод измерения:", combMeterMode, "combMeterMode");
    // The three frames share the panel's 460 pixels: 0 to 205, 210 to 352 and 356 to 460. Making
    // one taller means moving those below it.
    frmCommon = Frame(frmCamParams, "frmCommon", QStringLiteral("Общие"), QRect(0, 210, 320, 142));
    row(frmCommon, 0, lblFocusMode, "lblFocusMode", "Фокус:", combFocusMode, "combFocusMode");
    row(frmCommon, 1, lblReso, "lblReso", "Разрешение:", combReso, "combReso");
    row(frmCommon, 2, lblFlash, "lblFlash", "Вспышка:", combFlash, "combFlash");
    row(frmCommon, 3, lblWhBalance, "lblWhBalance", "Баланс белого:", combWhBalance, "combWhBalance");
    frmDownload = Frame(frmCamParams, "frmDownload", QStringLiteral("Выгрузка"), QRect(0, 356, 320, 104));
    chkSaveOnDisk = Named(new QCheckBox(QStringLiteral("Сохранять снимок на диске компьютера"), frmDownload),
                          "chkSaveOnDisk");
    chkSaveOnDisk->setGeometry(8, 20, 308, 20);
    chkSaveOnCamera = Named(new QCheckBox(QStringLiteral("Сохранять снимок на карте фотокамеры"), frmDownload),
                            "chkSaveOnCamera");
    chkSaveOnCamera->setGeometry(8, 40, 308, 20);
    lblDwnldFileTitle = Label(frmDownload, "lblDwnldFileTitle", QStringLiteral("Файл выгрузки"), QRect(8, 60, 200, 18));
    lblDwnldFileName = Label(frmDownload, "lblDwnldFileName", QStringLiteral("Не выбран"), QRect(8, 78, 272, 20));
    lblDwnldFileName->setFrameShape(QFrame::StyledPanel);
    // By default a QLabel guesses whether its text is rich text; plain text shows a file name as
    // it is, even when it contains markup characters.
    lblDwnldFileName->setTextFormat(Qt::PlainText);
    btnDwnldFileName = Named(new QPushButton(QStringLiteral("..."), frmDownload), "btnDwnldFileName");
    btnDwnldFileName->setToolTip(QStringLiteral("Выбор пути к файлу выгрузки"));
    btnDwnldFileName->setGeometry(284, 76, 28, 24);

    // The buttons.
    btnShowCamParams = Named(new QPushButton(QStringLiteral("Показать параметры фотокамеры"), this), "btnShowCamParams");
    btnShowCamParams->setGeometry(570, 474, 320, 26);
    btnCapture = Named(new QPushButton(this), "btnCapture");
    btnCapture->setToolTip(QStringLiteral("Кнопка спуска затвора"));
    btnCapture->setIcon(ShutterIcon());
    btnCapture->setIconSize(QSize(32, 32));
    btnCapture->setGeometry(10, 500, 110, 38);
    btnDownLoad = Named(new QPushButton(this), "btnDownLoad");
    btnDownLoad->setToolTip(QStringLiteral("Считать фотографии из фотокамеры"));
    btnDownLoad->setIcon(FolderIcon());
    btnDownLoad->setIconSize(QSize(32, 32));
    btnDownLoad->setGeometry(130, 500, 110, 38);
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnOK->setGeometry(570, 508, 100, 30);
    btnCancel = Named(new QPushButton(QStringLiteral("Отмена"), this), "btnCancel");
    btnCancel->setGeometry(680, 508, 100, 30);
    btnApply = Named(new QPushButton(QStringLiteral("Применить"), this), "btnApply");
    btnApply->setGeometry(790, 508, 100, 30);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one
    // of them, for instance the shutter, while the operator is in another control.
    for (QPushButton* b : {btnOK, btnCancel, btnApply, btnShowCamParams, btnCapture, btnDownLoad, btnDwnldFileName})
        b->setAutoDefault(false);
}

// The order of entries matters as well as their values: SelectStoredEntry works from a stored
// index, so inserting or moving an entry changes what an existing stored index selects. The flash
// is the exception, being stored by value.
void frmCamera::FillDesignerLists()
{
    // The value is the f-number times ten, so "5.6" is sent as 56. The default stored index 3 is
    // "4.0" in this list.
    FillList(combApert, {{"1.8", 18}, {"2.6", 26}, {"3.6", 36}, {"4.0", 40}, {"5.6", 56}, {"6.3", 63}, {"7.0", 70},
                         {"8.0", 80}, {"9.0", 90}, {"10.0", 100}, {"11.0", 110}});
    // The value is the bias in tenths with its sign: "-0.7" is -7. The default stored index 6 is
    // "0", the middle of the thirteen entries.
    FillList(combExpBias, {{"-2.0", -20}, {"-1.7", -17}, {"-1.3", -13}, {"-1.0", -10}, {"-0.7", -7}, {"-0.3", -3},
                           {"0", 0}, {"+0.3", 3}, {"+0.7", 7}, {"+1.0", 10}, {"+1.3", 13}, {"+1.7", 17}, {"+2.0", 20}});
    // Position and value differ here: index 0 sends 2 and index 1 sends 1. Code that looks for an
    // entry by camera value must compare item data, not the index.
    FillList(combExpMode, {{"АВТО", 2}, {"Ручной", 1}});
    FillList(combFlash, {{"АВТО", 0}, {"Всегда", 1}, {"Выключена", 2}, {"АВТО + красн. глаза", 3}});
    FillList(combFocusMode, {{"АВТО", 2}, {"Ручной", 3}, {"АВТО Макро", 1}});
    FillList(combISO, {{"АВТО", 0}, {"100", 1}, {"200", 2}, {"400", 3}});
    FillList(combMeterMode, {{"весь кадр", 5}, {"по центру", 3}});
    // The values do not rise with the position: index 1 is "640x480 HQ" with value 4, while values
    // 2 and 3 come at indexes 10 and 11.
    FillList(combReso, {{"640x480 SQ ", 1},     {"640x480 HQ", 4},    {"1024x768 SQ", 5},    {"1024x768 HQ", 6},
                        {"1280x960 SQ", 7},     {"1280x960 HQ", 8},   {"1360x1024 SQ", 11},  {"1360x1024 HQ", 12},
                        {"1600x1200 SQ", 9},    {"1600x1200 HQ", 10}, {"2048x1536 SQ", 2},   {"2048x1536 HQ", 3},
                        {"2288x1712 SQ", 13},   {"2288x1712 HQ", 14}, {"640x480 Tiff", 33},  {"1024x768 Tiff", 34},
                        {"1280x9600 Tiff", 35}, {"1360x1024 Tiff", 38}, {"1600x1200 Tiff", 36}, {"2048x1536 Tiff", 37}});
    // The value is the exposure time in microseconds with the fraction cut off: 1/500 gives 2000,
    // and 1/60 gives 16666 rather than 16666.67. The longest, 16000000, needs the 32-bit value
    // field.
    FillList(combShSpeed, {{"1/800", 1250},       {"1/500", 2000},       {"1/250", 4000},     {"1/125", 8000},
                           {"1/60", 16666},       {"1/30", 33333},       {"1/15", 66666},     {"1/8", 125000},
                           {"1/4", 250000},       {"1/2", 500000},       {"1 сек.", 1000000}, {"2 сек.", 2000000},
                           {"4 сек.", 4000000},   {"8 сек.", 8000000},   {"16 сек.", 16000000}});
    FillList(combWhBalance, {{"АВТО", 0}, {"Дневное", 1}, {"Люмин. лампы", 2}, {"Лампы накаливания", 3}, {"Рассеянное", 255}});
}

// Must run once per window: connecting again would add a second connection and run each handler
// twice for one event. From here on a change made by code also reaches the handlers that hang on
// value, index or toggle signals, unless the control's signals are blocked.
void frmCamera::ConnectHandlers()
{
    // A list's handler runs when its selection changes, by the operator or by code.
    auto onPick = [this](QComboBox* combo, void (frmCamera::*handler)()) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, handler](int index) {
            // Losing the selection also changes the index, to -1. ItemValue would then return 0,
            // which some lists use as a real setting, so the handler is not run. Picking the entry
            // that is already selected emits nothing and sends nothing.
            if (index >= 0)
                (this->*handler)();
        });
    };
    onPick(combApert, &frmCamera::combApert_Click);
    onPick(combExpBias, &frmCamera::combExpBias_Click);
    onPick(combExpMode, &frmCamera::combExpMode_Click);
    onPick(combFlash, &frmCamera::combFlash_Click);
    onPick(combFocusMode, &frmCamera::combFocusMode_Click);
    onPick(combISO, &frmCamera::combISO_Click);
    onPick(combMeterMode, &frmCamera::combMeterMode_Click);
    onPick(combReso, &frmCamera::combReso_Click);
    onPick(combShSpeed, &frmCamera::combShSpeed_Click);
    onPick(combWhBalance, &frmCamera::combWhBalance_Click);
    // With tracking off, a drag reports sliderMoved on the way and valueChanged once on release,
    // if the value differs. Setting the value from code emits valueChanged too, and so does a new
    // range that forces the value to move: going from 0 to 0 to a minimum of 10 would run
    // scrOptZoom_Change with 10.
    connect(scrOptZoom, &QScrollBar::valueChanged, this, [this] { scrOptZoom_Change(); });
    connect(scrOptZoom, &QScrollBar::sliderMoved, this, [this] { scrOptZoom_Scroll(); });
    connect(scrFocus, &QScrollBar::valueChanged, this, [this] { scrFocus_Change(); });
    connect(scrFocus, &QScrollBar::sliderMoved, this, [this] { scrFocus_Scroll(); });
    // toggled, unlike clicked, also fires when code changes the check mark, so the handler follows
    // the box however it was set.
    connect(chkSaveOnDisk, &QCheckBox::toggled, this, [this] { chkSaveOnDisk_Click(); });
    connect(btnShowCamParams, &QPushButton::clicked, this, [this] { btnShowCamParams_Click(); });
    connect(btnDownLoad, &QPushButton::clicked, this, [this] { btnDownLoad_Click(); });
    optPrwOutput.ForEach([this](int i, QRadioButton* o) {
        // Moving from one button to another emits toggled twice, off for the old one and on for
        // the new one; the test leaves one call, for the new output. The index is captured by
        // value because the lambda outlives the loop.
        connect(o, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optPrwOutput_Click(i);
        });
    });
    // The shot, the download file, the preview's display sliders (while the operator moves
    // them: a drag, an arrow, a page step) and the view's turn.
    connect(btnCapture, &QPushButton::clicked, this, [this] { btnCapture_Click(); });
    connect(btnDwnldFileName, &QPushButton::clicked, this, [this] { btnDwnldFileName_Click(); });
    // actionTriggered is emitted after sliderPosition() has moved but before value() follows, so
    // code run from it finds the new setting in sliderPosition(). Calling setValue from code does
    // not emit it, so restoring a slider does not run the handler.
    connect(scrIntensity, &QScrollBar::actionTriggered, this, [this] { scrIntensity_Scroll(); });
    connect(scrContrast, &QScrollBar::actionTriggered, this, [this] { scrContrast_Scroll(); });
    imgRotate.ForEach([this](int i, QPushButton* b) { connect(b, &QPushButton::clicked, this, [this, i] { imgRotate_Click(i); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApply_Click(); });
}
