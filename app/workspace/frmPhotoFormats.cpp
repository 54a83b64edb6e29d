/*
 * Lets the operator edit the list of photo formats in a scrolling table whose rows are created at
 * run time, with a fixed row 0 below it for a new format. Form_Load copies gPhotoFormats into
 * mWorkFormats and BuildTable makes rows 1..n from it, so row i shows record i - 1. Typed values
 * stay in the cells until ReadRows collects them. Adding or deleting a format replaces
 * mWorkFormats and then runs ClearTable and BuildTable. btnOK_Click writes the rows out before it
 * updates gPhotoFormats. Bad input is reported by throwing, and the connected handlers run inside
 * ShowErrors.
 */
#include "workspace/frmPhotoFormats.h"

#include "workspace/IntErrors.h"

#include "core/Cp1251.h"
#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "ui/Events.h"
#include "ui/Prompter.h"
#include "ui/Units.h"
#include "ui/Validate.h"
#include "ui/Windows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QValidator>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

using ws::Place;

namespace {

// ---- Geometry, in twips ----
constexpr long kRowHeight = 360;
constexpr long kRowWidth = 10440;
constexpr long kTableLeft = 120;
constexpr long kHeaderTop = 480;
constexpr long kDataTop = 1290;
constexpr long kDataHeight = 10 * kRowHeight;  // ten rows visible
constexpr long kScrollWidth = 255;
// Positions below the table follow from its height: the caption is at 1290 + 3600 + 120 = 5010 and
// the new row at 5280, so changing kDataHeight moves them and the form's lower edge along.
constexpr long kNewRowLabelTop = kDataTop + kDataHeight + 120;
constexpr long kNewRowTop = kNewRowLabelTop + 270;
// Right of the scroll bar: 120 + 10440 + 255 + 165 = 10980, which makes the form 10980 + 2880 +
// 120 = 13980 twips wide.
constexpr long kPictureLeft = kTableLeft + kRowWidth + kScrollWidth + 165;
constexpr long kPictureWidth = 2880;
constexpr long kFormWidth = kPictureLeft + kPictureWidth + 120;
constexpr long kFormHeight = kNewRowTop + kRowHeight + 240;

// The cells of a row, left to right.
enum Column { ColNu, ColName, ColWidth, ColHeight, ColLiyer, ColQty, ColBW, ColShape, ColA, ColB, ColC, ColButton };
// Both arrays are indexed by Column. Each left edge is the previous left plus the previous width,
// and the last column ends at 10020 + 420 = 10440, which is kRowWidth. Adding or resizing a column
// means changing the enum, both arrays and kRowWidth together.
constexpr long kColumnLeft[] = {0, 450, 2970, 3720, 4470, 4590, 5340, 6240, 8400, 8940, 9480, 10020};
constexpr long kColumnWidth[] = {450, 2520, 750, 750, 120, 750, 900, 2160, 540, 540, 540, 420};

constexpr int kNameLength = int(kPhotoFormatNameWidth);
constexpr int kSizeTypingLimit = 3;

// The position in this list is the number kept in a record's Shape field, so reordering or
// inserting entries would change what existing records show.
const char* const kShapeNames[] = {"Нет", "Правый угол", "Левый угол", "Овал", "Правая 1/4 круга", "Левая 1/4 круга"};

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

template <class T>
T* Named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Leading and trailing blanks off (only blanks: a name holds no other white space).
QString TrimBlanks(const QString& text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

// A stored name without its padding.
QString Unpadded(const QString& name)
{
    qsizetype last = name.size();
    while (last > 0 && name.at(last - 1) == QLatin1Char(' ')) --last;
    return name.left(last);
}

// Sizes and quantities as cells show them: "." as decimal point whatever the locale.
QString SizeText(float v) { return QString::number(double(v), 'g', 7); }

// A size or quantity cell's value: its leading number rounded, within 1..1000.
long CellValue(const QString& text)
{
    // In the default rounding mode nearbyint takes halves to the even neighbour: 35.5 gives 36,
    // but 36.5 also gives 36. The clamp then turns 0 or a negative number into 1.
    const double v = std::nearbyint(vt::LeadingNumber(text.toStdString()));
    return long(std::clamp(v, 1.0, 1000.0));
}

// The whole 16-bit number a cell holds; anything else fails as the conversion it stands for.
std::int16_t WholeNumber16(const QString& text)
{
    std::string s = TrimBlanks(text).toStdString();
    // from_chars does not accept a leading plus, so it is removed first. A lone "+" becomes empty
    // here and fails below as a type mismatch.
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    double v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // The text must be used up to its end and have no fraction: "12a", "2.5" and an empty cell
    // fail here, while "5.0" and "1e2" pass as 5 and 100. An infinity is let through so that the
    // range test below reports it as an overflow.
    if (s.empty() || res.ec == std::errc::invalid_argument || res.ptr != s.data() + s.size() || std::isnan(v) ||
        (std::isfinite(v) && v != std::floor(v)))
        vt::RaiseError(vt::err::TypeMismatch);
    // On result_out_of_range from_chars leaves v at 0, so the error code has to be tested as well;
    // without it "1e999" would be accepted as 0. "40000" parses normally and fails on the upper
    // bound.
    if (res.ec == std::errc::result_out_of_range || !(v >= std::numeric_limits<std::int16_t>::min()) ||
        !(v <= std::numeric_limits<std::int16_t>::max()))
        vt::RaiseError(vt::err::Overflow);
    return std::int16_t(v);
}

// Keys of a cell: Enter goes to the window's handler; typed and pasted text is held to the
// cell's typing limit (text set by the window itself may be longer, as "35.5" from the file).
class CellKeys final : public QObject {
public:
    // The filter is a child of its cell, so it is destroyed with the cell and needs no owner
    // elsewhere. A typing limit of 0 or less means no limit.
    CellKeys(QLineEdit* cell, int typingLimit, std::function<void()> enter)
        : QObject(cell), cell_(cell), limit_(typingLimit), enter_(std::move(enter))
    {
        cell->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Returning true consumes the key, so the dialog's own Enter handling does not see it.
            enter_();
            return true;
        }
        if (limit_ <= 0) return false;
        QString typed;
        // A paste is judged by the whole clipboard text: it goes in complete or is refused, not
        // cut to fit. Keys without printable text, such as Backspace and the arrows, pass through,
        // so a cell that is already over its limit can still be shortened.
        if (k->matches(QKeySequence::Paste))
            typed = QGuiApplication::clipboard()->text();
        else if (!k->text().isEmpty() && k->text().at(0).isPrint())
            typed = k->text();
        else
            return false;
        // Selected text counts as already gone because typing replaces it. With a limit of 3 and
        // "35.5" in the cell, one more digit makes 5 and is swallowed, but with the whole text
        // selected it makes 4 - 4 + 1 = 1 and passes.
        return cell_->text().size() - cell_->selectedText().size() + typed.size() > limit_;
    }

private:
    QLineEdit* cell_;
    int limit_;
    std::function<void()> enter_;
};

// Takes only names that PhFormat.str can store: characters of its single-byte code page.
class StorableName final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        const std::string utf8 = input.toStdString();
        // A character missing from the code page does not survive the way there and back, so the
        // texts differ. Intermediate is not used, so the line edit rejects such input at once.
        return vt::Cp1251ToUtf8(vt::Utf8ToCp1251(utf8)) == utf8 ? Acceptable : Invalid;
    }
};

// The delete buttons' picture: a red cross.
QPixmap ErasePicture()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    return pm;
}

// The add button's picture: a green plus.
QPixmap AddPicture()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(0, 140, 0), 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(8, 2), QPointF(8, 14));
    p.drawLine(QPointF(2, 8), QPointF(14, 8));
    return pm;
}

// The aiming frame with the face oval and the eye-level cross, the head-position values
// marked beside it, and the two captions.
QPixmap FramePicture(QSize size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width(), h = size.height();
    QFont bold = p.font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QRect(0, 4, w, 20), Qt::AlignCenter, Text("Рамка кадрирования"));
    p.setFont(QFont());
    p.drawText(QRect(0, h - 24, w, 20), Qt::AlignCenter, Text("A, B, C - размеры мм."));

    // The frame: three quarters of the width, in the 3:4 proportion of a document photo.
    const double fw = w * 0.6, fh = std::min(fw * 4 / 3, h - 64.0);
    // The frame sits 16 pixels left of centre to make room for the dimension marks on its right.
    // It starts 32 pixels down, and the limit of h - 64 on its height keeps another 32 free for
    // the lower caption.
    const QRectF frame((w - fw) / 2 - 16, 32, fw, fh);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(frame);
    // Oval: A from the frame top to the oval top, B the oval height, C from the cross up.
    const double a = fh * 0.12, b = fh * 0.6, c = b * 0.45;
    const QRectF oval(frame.center().x() - fw * 0.3, frame.top() + a, fw * 0.6, b);
    p.setPen(QPen(QColor(0, 0, 200), 1.5));
    p.drawEllipse(oval);
    // The cross is measured up from the oval's bottom. For a frame 100 high, a is 12, b is 60 and
    // c is 27, so the line lies 12 + 60 - 27 = 45 below the frame's top. These are fixed
    // proportions for illustration, not values of a record.
    const double eyeY = oval.bottom() - c;
    p.setPen(QPen(QColor(200, 0, 0), 1));
    p.drawLine(QPointF(frame.left(), eyeY), QPointF(frame.right(), eyeY));
    p.drawLine(QPointF(frame.center().x(), oval.top() - 6), QPointF(frame.center().x(), oval.bottom() + 6));

    // Dimension marks on the right of the frame.
    p.setPen(QPen(Qt::black, 1));
    // Draws one dimension: a vertical line from y1 to y2, a short tick at both ends, and the label
    // to the right of its middle.
    auto mark = [&](double x, double y1, double y2, const QString& label) {
        p.drawLine(QPointF(x, y1), QPointF(x, y2));
        p.drawLine(QPointF(x - 3, y1), QPointF(x + 3, y1));
        p.drawLine(QPointF(x - 3, y2), QPointF(x + 3, y2));
        p.drawText(QRectF(x + 4, (y1 + y2) / 2 - 8, 16, 16), Qt::AlignCenter, label);
    };
    p.setPen(QPen(Qt::DotLine));
    for (double y : {oval.top(), oval.bottom()}) p.drawLine(QPointF(oval.center().x(), y), QPointF(frame.right() + 32, y));
    p.drawLine(QPointF(frame.right(), frame.top()), QPointF(frame.right() + 14, frame.top()));
    p.setPen(QPen(Qt::black, 1));
    // A and C share one column since A ends at the oval's top and C starts lower, at the cross. B
    // spans the whole oval and needs a column further out.
    mark(frame.right() + 10, frame.top(), oval.top(), QStringLiteral("A"));
    mark(frame.right() + 30, oval.top(), oval.bottom(), QStringLiteral("B"));
    mark(frame.right() + 10, eyeY, oval.bottom(), QStringLiteral("C"));
    return pm;
}

QLabel* HeaderLabel(QWidget* parent, const char* name, const char* text, long left, long top, long width, long height)
{
    auto* l = Named(new QLabel(Text(text), parent), name);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    Place(l, left, top, width, height);
    return l;
}

}  // namespace

// Builds only the fixed controls and row 0. Form_Load has to run afterwards to set the state and
// create the rows of the table.
frmPhotoFormats::frmPhotoFormats(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPhotoFormats"));
    setWindowTitle(Text("Форматы фотографий"));
    CreateControls();
}

void frmPhotoFormats::CreateControls()
{
    // Sized, not placed: the dialog opens centred over its owner.
    ui::FixSize(this, QSize(ui::PixelsX(kFormWidth), ui::PixelsY(kFormHeight)));

    const long x = kTableLeft;
    lblTitle1 = HeaderLabel(this, "lblTitle1", "Форматы", x, 120, kRowWidth, 300);
    QFont bold = lblTitle1->font();
    bold.setBold(true);
    lblTitle1->setFont(bold);
    // Two-line headings are split at top2 = 750: a group title 270 high stands above headings 510
    // high. Headings without a group take both parts, 780.
    const long top2 = kHeaderTop + 270, height2 = kDataTop - top2 - 30, both = kDataTop - kHeaderTop - 30;
    auto column = [&](Column c) { return x + kColumnLeft[c]; };
    lblName = HeaderLabel(this, "lblName", "Название", column(ColName), kHeaderTop, kColumnWidth[ColName], both);
    lblTitle3 = HeaderLabel(this, "lblTitle3", "Размеры мм.", column(ColWidth), kHeaderTop,
                            kColumnWidth[ColWidth] + kColumnWidth[ColHeight], 270);
    lblWidth = HeaderLabel(this, "lblWidth", "Ширина мм.", column(ColWidth), top2, kColumnWidth[ColWidth], height2);
    lblHeight = HeaderLabel(this, "lblHeight", "Высота мм.", column(ColHeight), top2, kColumnWidth[ColHeight], height2);
    lblQty = HeaderLabel(this, "lblQty", "Кол-во шт.", column(ColQty), kHeaderTop, kColumnWidth[ColQty], both);
    lblBW = HeaderLabel(this, "lblBW", "Цветные", column(ColBW), kHeaderTop, kColumnWidth[ColBW], both);
    lblShape = HeaderLabel(this, "lblShape", "Уголки/растушевка", column(ColShape), kHeaderTop, kColumnWidth[ColShape], both);
    lblTitle2 = HeaderLabel(this, "lblTitle2", "Рамка кадрирования", column(ColA), kHeaderTop,
                            kColumnWidth[ColA] * 3 + kColumnWidth[ColButton], 270);
    lblA = HeaderLabel(this, "lblA", "A", column(ColA), top2, kColumnWidth[ColA], height2);
    lblB = HeaderLabel(this, "lblB", "B", column(ColB), top2, kColumnWidth[ColB], height2);
    lblC = HeaderLabel(this, "lblC", "C", column(ColC), top2, kColumnWidth[ColC], height2);

    // The visible part of the table; the rows' layer moves inside it.
    auto* view = new QWidget(this);
    // A child widget is clipped to its parent, so rows that scroll out of this area do not paint
    // over the headings or the new row.
    Place(view, x, kDataTop, kRowWidth, kDataHeight);
    frDataLayer = Named(new QFrame(view), "frDataLayer");
    frDataLayer->setFrameShape(QFrame::NoFrame);
    Place(frDataLayer, 0, 0, kRowWidth, kDataHeight);

    scrDataV = Named(new QScrollBar(Qt::Vertical, this), "scrDataV");
    Place(scrDataV, x + kRowWidth, kDataTop, kScrollWidth, kDataHeight);
    scrDataV->setSingleStep(int(kRowHeight));
    scrDataV->setPageStep(int(kRowHeight));
    scrDataV->setRange(0, 0);
    // Dragging the thumb scrolls (Scroll); the value counts when the thumb is let go (Change).
    scrDataV->setTracking(false);
    scrDataV->hide();

    Label10 = HeaderLabel(this, "Label10", "НОВЫЙ ФОРМАТ", x, kNewRowLabelTop, kRowWidth, 270);
    Label10->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label10->setFont(bold);
    // Row 0 belongs to the dialog and not to frDataLayer, so it stays in place while the table
    // scrolls, and ClearTable leaves it alone.
    auto* newRow = frFormat.Load(0, new QFrame(this));
    newRow->setFrameShape(QFrame::NoFrame);
    Place(newRow, x, kNewRowTop, kRowWidth, kRowHeight);

    // Hidden source of the delete icon. It must exist before BuildTable runs, because
    // LoadRowControls copies its pixmap into each row from 1 up.
    ImgErrasePict = Named(new QLabel(this), "ImgErrasePict");
    ImgErrasePict->setPixmap(ErasePicture());
    ImgErrasePict->hide();

    LoadRowControls(0, newRow);
    txtNu(0)->setText(QStringLiteral("1"));
    ResetNewRow();

    pctFrame = Named(new QLabel(this), "pctFrame");
    Place(pctFrame, kPictureLeft, kHeaderTop, kPictureWidth, kNewRowLabelTop - kHeaderTop);
    pctFrame->setFrameShape(QFrame::Box);
    // The label is placed first, since the picture is drawn to the label's size in pixels.
    pctFrame->setPixmap(FramePicture(pctFrame->size()));

    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnCancel = Named(new QPushButton(Text("Отмена"), this), "btnCancel");
    Place(btnOK, kPictureLeft, kNewRowTop - 15, 1335, 390);
    Place(btnCancel, kPictureLeft + kPictureWidth - 1335, kNewRowTop - 15, 1335, 390);
    // Enter in a cell moves the focus on; no button is the window's default.
    for (QPushButton* b : {btnOK, btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // No handler lets a failure out of the window: it is shown and the window stays open.
    connect(btnOK, &QPushButton::clicked, this, [this] { ShowErrors([&] { btnOK_Click(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { ShowErrors([&] { btnCancel_Click(); }); });
    connect(scrDataV, &QScrollBar::valueChanged, this, [this] { ShowErrors([&] { scrDataV_Change(); }); });
    connect(scrDataV, &QScrollBar::sliderMoved, this, [this] { ShowErrors([&] { scrDataV_Scroll(); }); });
}

// Creates the controls of row i as children of `frame` and registers them in the control arrays
// under i. The handlers capture i by value, so a row cannot be renumbered in place; this is why
// adding or deleting rebuilds the whole table.
void frmPhotoFormats::LoadRowControls(int i, QFrame* frame)
{
    auto place = [&](QWidget* w, Column c) { Place(w, kColumnLeft[c], 0, kColumnWidth[c], kRowHeight); };
    auto cell = [&](ws::ControlArray<QLineEdit>& array, Column c) {
        QLineEdit* e = array.Load(i, new QLineEdit(frame));
        place(e, c);
        return e;
    };
    QLineEdit* nu = cell(txtNu, ColNu);
    nu->setReadOnly(true);
    nu->setFocusPolicy(Qt::NoFocus);
    nu->setAlignment(Qt::AlignCenter);
    QLineEdit* name = cell(txtName, ColName);
    QLineEdit* width = cell(txtWidth, ColWidth);
    QLineEdit* height = cell(txtHeight, ColHeight);
    QLineEdit* liyer = cell(txtLiyer, ColLiyer);
    liyer->setReadOnly(true);
    liyer->setFocusPolicy(Qt::NoFocus);
    QLineEdit* qty = cell(txtQty, ColQty);

    QCheckBox* bw = chkBW.Load(i, new QCheckBox(frame));
    Place(bw, kColumnLeft[ColBW] + kColumnWidth[ColBW] / 2 - 120, 0, 300, kRowHeight);
    QComboBox* shape = cmbShape.Load(i, new QComboBox(frame));
    for (const char* s : kShapeNames) shape->addItem(Text(s));
    place(shape, ColShape);

    QLineEdit* a = cell(txtA, ColA);
    QLineEdit* b = cell(txtB, ColB);
    QLineEdit* c = cell(txtC, ColC);
    QPushButton* button = btnLoadErase.Load(i, new QPushButton(frame));
    place(button, ColButton);
    button->setAutoDefault(false);

    // Limits and tooltips are those of the new row.
    name->setMaxLength(kNameLength);
    name->setValidator(new StorableName(name));
    name->setToolTip(Text("Название формата"));
    width->setToolTip(Text("Ширина фотографии"));
    height->setToolTip(Text("Высота фотографии"));
    qty->setToolTip(Text("Количество фотографий в блоке"));
    bw->setToolTip(Text("Цветная/Черно-белая фотография"));
    a->setToolTip(Text("Расстояние от верхней точки овала до верхнего края рамки кадрирования"));
    b->setToolTip(Text("Высота овала рамуи кадрирования"));
    c->setToolTip(Text("Расстояние от перекрестия до нижней точки овала рамки кадрирования"));
    if (i == 0) {
        button->setIcon(AddPicture());
        button->setToolTip(Text("Сохранить новый формат"));
    } else {
        button->setIcon(ImgErrasePict->pixmap());
        button->setToolTip(Text("Удалить формат"));
    }

    for (QLineEdit* e : {name, width, height, qty, a, b, c}) {
        // Only width and height are held to three typed characters. The name has its own maximum
        // length, and the remaining cells are checked when they are validated or read.
        const int limit = (e == width || e == height) ? kSizeTypingLimit : 0;
        new CellKeys(e, limit, [this, e] { ShowErrors([&] { Cell_KeyDown(e, 13); }); });
    }
    // Adapts a handler with a `cancel` argument to a callback that returns true when the value is
    // accepted. If the handler throws before setting `cancel`, the error is shown and the callback
    // still returns true.
    auto validate = [this, i](void (frmPhotoFormats::*handler)(int, bool&)) {
        return [this, i, handler] {
            bool cancel = false;
            ShowErrors([&] { (this->*handler)(i, cancel); });
            return !cancel;
        };
    };
    // A, B and C have no validate handler; their text is first checked in ReadRow, which throws if
    // it is not a whole 16-bit number.
    ui::SetValidateHandler(name, validate(&frmPhotoFormats::txtName_Validate));
    ui::SetValidateHandler(width, validate(&frmPhotoFormats::txtWidth_Validate));
    ui::SetValidateHandler(height, validate(&frmPhotoFormats::txtHeight_Validate));
    ui::SetValidateHandler(qty, validate(&frmPhotoFormats::txtQty_Validate));
    connect(button, &QPushButton::clicked, this, [this, i] { ShowErrors([&] { btnLoadErase_Click(i); }); });
}

// Fills row i from its record without changing the record. ReadRow is the reverse step, so a field
// added to one normally belongs in the other too.
void frmPhotoFormats::ShowRecord(int i, const PhotoFormatRecord& r)
{
    txtNu.At(i)->setText(QString::number(i));
    txtName.At(i)->setText(Unpadded(r.Name));
    txtWidth.At(i)->setText(SizeText(r.Width));
    txtHeight.At(i)->setText(SizeText(r.Height));
    txtQty.At(i)->setText(QString::number(r.Qty));
    txtA.At(i)->setText(QString::number(r.A));
    txtB.At(i)->setText(QString::number(r.B));
    txtC.At(i)->setText(QString::number(r.C));
    chkBW.At(i)->setChecked(r.Colour != 0);
    QComboBox* shape = cmbShape.At(i);
    // A shape number outside the list, such as -1 or 6, is shown as entry 0, and the next ReadRow
    // then stores 0.
    shape->setCurrentIndex(r.Shape >= 0 && r.Shape < shape->count() ? r.Shape : 0);
}

// The value 1 doubles as the mark of an untouched cell: SizeCell_Validate counts the new row as
// edited only when a value differs from 1. Changing the defaults here means changing that test.
void frmPhotoFormats::ResetNewRow()
{
    txtName.At(0)->clear();
    for (QLineEdit* e : {txtWidth.At(0), txtHeight.At(0), txtQty.At(0), txtA.At(0), txtB.At(0), txtC.At(0)})
        e->setText(QStringLiteral("1"));
    chkBW.At(0)->setChecked(false);
    cmbShape.At(0)->setCurrentIndex(0);
}

void frmPhotoFormats::SetTabOrder()
{
    // Newly created widgets join the end of the focus chain, behind row 0 and the buttons, so the
    // chain is laid again after each rebuild: table rows, new row, OK, Cancel.
    std::vector<QWidget*> order;
    auto row = [&](int i) {
        for (QWidget* w : std::initializer_list<QWidget*>{txtName(i), txtWidth(i), txtHeight(i), txtQty(i), chkBW(i),
                                                         cmbShape(i), txtA(i), txtB(i), txtC(i), btnLoadErase(i)})
            if (w != nullptr) order.push_back(w);
    };
    for (int i = 1; i <= frFormat.UBound(); ++i) row(i);
    row(0);
    order.push_back(btnOK);
    order.push_back(btnCancel);
    for (std::size_t k = 1; k < order.size(); ++k) QWidget::setTabOrder(order[k - 1], order[k]);
}

// ---- Load and the table ----

void frmPhotoFormats::Form_Load()
{
    ui::BusyPointer busy;
    // Stays true unless btnOK_Click completes, so closing the window in another way counts as
    // cancelling.
    Cancel = true;
    mNoValidate = false;
    mNewRowEdited = false;
    mWorkFormats = gPhotoFormats;
    // The layer's unscrolled place, taken before the first scroll. ScrollTo computes from these
    // two values each time, so offsets do not add up.
    mDataTop = ws::Top(frDataLayer);
    mDataHeight = ws::Height(frDataLayer);
    cmbShape.At(0)->setCurrentIndex(0);
    BuildTable();
}

// Creates rows 1..n from mWorkFormats and sets up scrolling. After the first load, callers run
// ClearTable beforehand so that no old rows remain.
void frmPhotoFormats::BuildTable()
{
    const int n = int(mWorkFormats.size());
    txtNu.At(0)->setText(QString::number(n + 1));
    for (int i = 1; i <= n; ++i) {
        QFrame* row = frFormat.Load(i, new QFrame(frDataLayer));
        row->setFrameShape(QFrame::NoFrame);
        const long top = i == 1 ? 0 : ws::Top(frFormat.At(i - 1)) + ws::Height(frFormat.At(i - 1));
        Place(row, 0, top, kRowWidth, kRowHeight);
        LoadRowControls(i, row);
        ShowRecord(i, mWorkFormats[std::size_t(i - 1)]);
        // A widget added to a parent that is already visible stays hidden until shown, which
        // matters when the table is rebuilt in the open window.
        row->show();
    }
    mTableHeight = long(n) * ws::Height(frFormat.At(0));
    if (mTableHeight <= mDataHeight) {
        scrDataV->hide();
        Place(frDataLayer, ws::Left(frDataLayer), mDataTop, ws::Width(frDataLayer), mDataHeight);
    } else {
        // The range is the part that does not fit: 12 rows are 4320 high, less the visible 3600
        // leaves 720. Starting at the maximum brings the last rows, and so a format just added,
        // into view.
        scrDataV->setMaximum(int(mTableHeight - mDataHeight));
        scrDataV->setValue(scrDataV->maximum());
        // setValue emits nothing when the value is unchanged. Going from 11 rows to 10 and back to
        // 11 leaves the bar at 360 while the layer was reset to the top, so the layer is moved
        // explicitly.
        scrDataV_Change();
        scrDataV->show();
    }
    SetTabOrder();
}

void frmPhotoFormats::ClearTable()
{
    // Removing the cell that has the focus can make it lose the focus; the flag keeps
    // txtName_Validate from checking names in a half-removed table.
    mNoValidate = true;
    for (int i = frFormat.UBound(); i >= 1; --i) {
        txtNu.Unload(i);
        txtName.Unload(i);
        txtWidth.Unload(i);
        txtHeight.Unload(i);
        txtQty.Unload(i);
        txtLiyer.Unload(i);
        txtA.Unload(i);
        txtB.Unload(i);
        txtC.Unload(i);
        cmbShape.Unload(i);
        chkBW.Unload(i);
        btnLoadErase.Unload(i);
        // The frame goes last because the row's other controls are its children.
        frFormat.Unload(i);
    }
    mNoValidate = false;
}

// Reads row i into `r`, or throws and leaves `r` as it was.
void frmPhotoFormats::ReadRow(int i, PhotoFormatRecord& r)
{
    auto whole = [](QLineEdit* cell) {
        try {
            return WholeNumber16(cell->text());
        } catch (...) {
            // Puts the focus on the offending cell before the error travels on, so the operator
            // sees which value to correct.
            cell->setFocus();
            throw;
        }
    };
    // Starting from a copy of `r` keeps fields that have no cell, such as Reserved, and assigning
    // it back only at the end means a failure halfway leaves no mixed record.
    PhotoFormatRecord read = r;
    // Pads with blanks, or cuts, to exactly kNameLength characters; ShowRecord removes the padding
    // again.
    read.Name = txtName.At(i)->text().leftJustified(kNameLength, QLatin1Char(' '), true);
    // Width and height are taken as typed, without the rounding in CellValue, so a 35.5 from the
    // file survives as long as its cell has not been validated.
    read.Width = float(vt::LeadingNumber(txtWidth.At(i)->text().toStdString()));
    read.Height = float(vt::LeadingNumber(txtHeight.At(i)->text().toStdString()));
    read.Qty = whole(txtQty.At(i));
    read.A = whole(txtA.At(i));
    read.B = whole(txtB.At(i));
    read.C = whole(txtC.At(i));
    read.Colour = chkBW.At(i)->isChecked() ? 1 : 0;
    read.Shape = std::int16_t(std::max(0, cmbShape.At(i)->currentIndex()));
    ComputeDerivedFields(read);
    r = read;
}

// Returns the records with the cells' current values and leaves mWorkFormats alone. Row `skip`,
// counted from 1, keeps its stored values and is not parsed, so bad text in it cannot fail the
// call.
std::vector<PhotoFormatRecord> frmPhotoFormats::ReadRows(int skip)
{
    std::vector<PhotoFormatRecord> rows = mWorkFormats;
    for (int i = 1; i <= int(rows.size()); ++i)
        if (i != skip) ReadRow(i, rows[std::size_t(i - 1)]);
    return rows;
}

void frmPhotoFormats::ReadTable() { mWorkFormats = ReadRows(); }

// Returns true when the name must be refused, after telling the operator why. Index 0 permits an
// empty name, so the new row can be left blank. Callers about to store the new row pass -1, which
// refuses an empty name and excludes no table row from the comparison.
bool frmPhotoFormats::CheckNewName(const QString& text, int index)
{
    const QString name = TrimBlanks(text);
    if (name.isEmpty() && index != 0) {
        ui::MsgBox(Text("Вы забыли ввести название формата"), ui::MsgButtons::OK, ui::MsgIcon::Critical);
        return true;
    }
    for (int i = 1; i <= txtName.UBound(); ++i) {
        if (i == index || !txtName.Exists(i)) continue;
        // Compares without outer blanks but with case, so "3x4 " equals "3x4" while "Visa" and
        // "visa" are different names.
        if (TrimBlanks(txtName(i)->text()) == name) {
            ui::MsgBox(Text("Формат с названием \"") + name +
                           Text("\" уже существут. Пожалуйста, выберите другое название для формата."),
                       ui::MsgButtons::OK, ui::MsgIcon::Critical);
            return true;
        }
    }
    return false;
}

// ---- Adding and deleting ----

void frmPhotoFormats::btnLoadErase_Click(int index)
{
    try {
        if (index == 0)
            AddNewFormat();
        else
            DeleteFormat(index);
    } catch (...) {
        // The flag is cleared on the failure path too; if it stayed set, names would no longer be
        // checked when a cell is left.
        mNoValidate = false;
        throw;
    }
    mNoValidate = false;
}

// Returns false only when the name is refused; an unreadable cell throws instead. btnOK_Click
// relies on the result to decide whether to go on.
bool frmPhotoFormats::AddNewFormat()
{
    if (CheckNewName(txtName.At(0)->text(), -1)) return false;
    // Every row and the new one read before anything changes.
    std::vector<PhotoFormatRecord> rows = ReadRows();
    PhotoFormatRecord added;
    // ReadRow does not set Reserved, so it gets its value here.
    added.Reserved = 0;
    ReadRow(0, added);
    rows.push_back(added);

    mWorkFormats = std::move(rows);
    ResetNewRow();
    mNewRowEdited = false;
    ClearTable();
    BuildTable();
    return true;
}

void frmPhotoFormats::DeleteFormat(int index)
{
    const int n = int(mWorkFormats.size());
    if (n == 1) {
        ui::MsgBox(Text("Вы не можете удалить последний формат из списка."), ui::MsgButtons::OK,
                   ui::MsgIcon::Exclamation);
        return;
    }
    // What was typed into the other rows stays.
    std::vector<PhotoFormatRecord> rows = ReadRows(index);
    if (ui::MsgBox(Text("Вы действительно хотите удалить формат \"") + txtName.At(index)->text() + Text("\" из списка"),
                   ui::MsgButtons::YesNo, ui::MsgIcon::Question) != ui::MsgResult::Yes)
        return;
    // Rows count from 1 and records from 0: deleting row 3 erases rows[2]. Until here only the
    // local copy exists, so answering No changes nothing.
    rows.erase(rows.begin() + (index - 1));
    mWorkFormats = std::move(rows);
    ClearTable();
    BuildTable();
}

// ---- OK and Cancel ----

void frmPhotoFormats::btnOK_Click()
{
    if (mNewRowEdited) {
        if (CheckNewName(txtName.At(0)->text(), -1)) return;
        // After Yes, AddNewFormat rebuilds the table, so the ReadRows below already includes the
        // new format. After No the table is saved without it.
        if (ui::MsgBox(Text("Вы не сохранили новый формат фотографий.\rСохранить?"), ui::MsgButtons::YesNo,
                       ui::MsgIcon::Exclamation) == ui::MsgResult::Yes &&
            !AddNewFormat())
            return;
    }
    // The file first, then the table: a row that cannot be read or a failed write changes
    // neither, and the window stays open.
    std::vector<PhotoFormatRecord> rows = ReadRows();
    {
        ui::BusyPointer busy;
        SavePhotoFormats(rows);
    }
    // Copied first because the next line moves `rows` away.
    mWorkFormats = rows;
    gPhotoFormats = std::move(rows);
    Cancel = false;
    close();
}

// Cancel is still true from Form_Load, and the edits in mWorkFormats do not reach gPhotoFormats.
void frmPhotoFormats::btnCancel_Click() { close(); }

// ---- Scrolling ----

// The layer moves up by the scroll value and grows by as much: its bottom edge stays.
void frmPhotoFormats::ScrollTo(long v)
{
    // With 12 rows and v = 720 the layer starts 720 higher and is 3600 + 720 = 4320 high, which is
    // the whole table, so rows 3 to 12 are visible.
    Place(frDataLayer, ws::Left(frDataLayer), mDataTop - v, ws::Width(frDataLayer), mDataHeight + v);
}

// Reads value(), which is final at this point. With tracking off it lags behind during a drag,
// which is why scrDataV_Scroll uses sliderPosition() instead.
void frmPhotoFormats::scrDataV_Change() { ScrollTo(scrDataV->value()); }

// While the thumb is dragged.
void frmPhotoFormats::scrDataV_Scroll() { ScrollTo(scrDataV->sliderPosition()); }

// ---- Cells ----

void frmPhotoFormats::Cell_KeyDown(QLineEdit* cell, int keyCode)
{
    // 13 is the key code of Enter, which the cells' key filter passes in.
    if (keyCode == 13) ui::MoveFocusOn(cell);
}

void frmPhotoFormats::txtName_Validate(int index, bool& cancel)
{
    if (mNoValidate) return;
    const QString text = txtName.At(index)->text();
    if (CheckNewName(text, index)) {
        cancel = true;
        return;
    }
    // Remembers that the new row holds unsaved input, so OK asks about it. The flag stays set
    // until the row is added or the form is loaded again, even if the name is later erased.
    if (index == 0 && !text.isEmpty()) mNewRowEdited = true;
}

// Corrects the cell instead of refusing it: the text is replaced by the rounded value within
// 1..1000, so 5000 becomes 1000. This is why the three handlers below ignore their cancel
// argument.
void frmPhotoFormats::SizeCell_Validate(QLineEdit* cell, int index)
{
    const long v = CellValue(cell->text());
    cell->setText(QString::number(v));
    if (index == 0 && v != 1) mNewRowEdited = true;
}

void frmPhotoFormats::txtWidth_Validate(int index, bool&) { SizeCell_Validate(txtWidth.At(index), index); }
void frmPhotoFormats::txtHeight_Validate(int index, bool&) { SizeCell_Validate(txtHeight.At(index), index); }
void frmPhotoFormats::txtQty_Validate(int index, bool&) { SizeCell_Validate(txtQty.At(index), index); }
