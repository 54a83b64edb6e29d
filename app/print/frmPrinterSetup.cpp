// The printer and page setup window: controls, load, the value controls, Apply, OK and Cancel.

#include "print/frmPrinterSetup.h"

#include "print/PrinterSetupValues.h"
#include "workspace/TrimAndRotate.h"

#include "core/Numbers.h"
#include "printing/Printing.h"
#include "settings/Settings.h"
#include "ui/Events.h"
#include "ui/Prompter.h"
#include "ui/Validate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace vt::print;

// Groups the values that the `save` helper in btnOK_Click writes to the settings.
const QString kSection = QStringLiteral("PARAMS");

// Bars 0 (left offset) .. 4; the left offset goes to 50 mm, the others to 20 mm.
constexpr std::array<int, 5> kBlockBarMax{50, 20, 20, 20, 20};

// Returns the pointer it was given with its own type, so a control can be created, named and
// stored in its member in one expression without a cast.
template <class T>
T* Named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// Enter in a box is answered as the window's key handler says (it moves the focus on);
// the key does not reach the window, so it presses no button.
class EnterKey final : public QObject {
public:
    // The box is the parent, so the filter is deleted with it. That is why ConnectHandlers can
    // create these objects without keeping a pointer.
    EnterKey(QWidget* box, std::function<void(int)> keyDown) : QObject(box), keyDown_(std::move(keyDown))
    {
        box->installEventFilter(this);
    }

protected:
    // Returning false passes the event on to the box, which keeps ordinary typing working.
    // Returning true ends the key press here, before the dialog can react to it.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        // The cast relies on the type check just above, since a KeyPress event is a QKeyEvent.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        // Return and the keypad's Enter both arrive at the handler as 13, the one code the KeyDown
        // methods test for.
        keyDown_(13);
        return true;
    }

private:
    std::function<void(int)> keyDown_;
};

// A page with a letter on it, upright or on its side.
QPixmap OrientationPicture(bool landscape)
{
    const QSize size = landscape ? QSize(44, 32) : QSize(32, 44);
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // A one-pixel outline drawn by QPainter reaches one pixel past the rectangle's right and
    // bottom. For the 32 x 44 picture the rectangle is 31 x 43, which puts the outline on column
    // 31 and row 43, the last ones inside the pixmap.
    p.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
    QFont f = p.font();
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QStringLiteral("A"));
    return pm;
}

// Changes the Base colour in a copy of the box's palette, so its other colours stay as they are.
// optBlockSign_Click uses it to make a disabled signature box look like part of the window.
void SetBackground(QLineEdit* box, const QColor& colour)
{
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, colour);
    box->setPalette(pal);
}

// True for no bytes, or for one or two bytes that are all zero, which includes the {0, 0} that
// Form_Load can put in WorkDevMode. Three or more bytes count as a mode even if they are all zero,
// because the length is tested first.
bool IsEmptyMode(const printing::ModeBytes& mode)
{
    return mode.size() <= 2 && std::all_of(mode.begin(), mode.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

// The controls have to exist before ConnectHandlers runs, since it uses their pointers. Form_Load
// is not called here; it has to come afterwards, because it relies on the connected handlers to
// fill the boxes. `workspace` may be null, and the methods below that use it check for that.
frmPrinterSetup::frmPrinterSetup(TrimAndRotate* workspace, QWidget* parent) : QDialog(parent), workspace_(workspace)
{
    setObjectName(QStringLiteral("frmPrinterSetup"));
    setWindowTitle(QStringLiteral("Параметры печати"));
    Pause = [](int ms) {
        // The interface stays alive while the printer is waited for.
        QEventLoop loop;
        // The timer ends the local loop after `ms` milliseconds. Until then exec() handles events,
        // so the user can operate controls and their handlers can run in the middle of whatever
        // called Pause.
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    CreateControls();
    ConnectHandlers();
}

frmPrinterSetup::~frmPrinterSetup() = default;

// Runs before any signal is connected, so the ranges and starting values set here run no handler
// and do not raise LayoutChanged.
void frmPrinterSetup::CreateControls()
{
    // Destination.
    auto* frPrinter = Named(new QGroupBox(QStringLiteral("Принтер/Файл"), this), QStringLiteral("frPrinter"));
    cmbPrinterName = Named(new QComboBox(frPrinter), QStringLiteral("cmbPrinterName"));
    cmbPrinterName->setToolTip(QStringLiteral("выбор принтера"));
    cmbPrinterName->setMinimumContentsLength(24);
    lblPrinterPortName = Named(new QLabel(frPrinter), QStringLiteral("lblPrinterPortName"));
    btnPrinterProperties = Named(new QPushButton(QStringLiteral("Свойства"), frPrinter), QStringLiteral("btnPrinterProperties"));
    auto* printerGrid = new QGridLayout(frPrinter);
    printerGrid->addWidget(new QLabel(QStringLiteral("Имя:"), frPrinter), 0, 0);
    printerGrid->addWidget(cmbPrinterName, 0, 1);
    printerGrid->addWidget(btnPrinterProperties, 0, 2);
    printerGrid->addWidget(new QLabel(QStringLiteral("Порт:"), frPrinter), 1, 0);
    printerGrid->addWidget(lblPrinterPortName, 1, 1, 1, 2);

    // Paper.
    auto* frPaper = Named(new QGroupBox(QStringLiteral("Размер бумаги"), this), QStringLiteral("frPaper"));
    lblPaperWidth = Named(new QLabel(QStringLiteral("недоступна"), frPaper), QStringLiteral("lblPaperWidth"));
    lblPaperHeight = Named(new QLabel(QStringLiteral("недоступна"), frPaper), QStringLiteral("lblPaperHeight"));
    auto* paperGrid = new QGridLayout(frPaper);
    paperGrid->addWidget(new QLabel(QStringLiteral("Ширина мм:"), frPaper), 0, 0);
    paperGrid->addWidget(lblPaperWidth, 0, 1);
    paperGrid->addWidget(new QLabel(QStringLiteral("Высота мм:"), frPaper), 1, 0);
    paperGrid->addWidget(lblPaperHeight, 1, 1);

    // Orientation.
    auto* frOrientation = Named(new QGroupBox(QStringLiteral("Ориентация"), this), QStringLiteral("frOrientation"));
    optOrientation.Load(0, new QRadioButton(QStringLiteral("Книжная"), frOrientation));
    optOrientation.Load(1, new QRadioButton(QStringLiteral("Альбомная"), frOrientation));
    // The index matches the optOrientation buttons: 0 is upright, 1 is on its side.
    imgOrient = {OrientationPicture(false), OrientationPicture(true)};
    imgShowOrient = Named(new QLabel(frOrientation), QStringLiteral("imgShowOrient"));
    imgShowOrient->setFixedSize(48, 48);
    imgShowOrient->setAlignment(Qt::AlignCenter);
    imgShowOrient->setPixmap(imgOrient[0]);
    auto* orientationGrid = new QGridLayout(frOrientation);
    orientationGrid->addWidget(optOrientation(0), 0, 0);
    orientationGrid->addWidget(optOrientation(1), 1, 0);
    orientationGrid->addWidget(imgShowOrient, 0, 1, 2, 1);

    // Scale.
    auto* scaleRow = new QHBoxLayout;
    scrPrintScale = Named(new QScrollBar(Qt::Vertical, this), QStringLiteral("scrPrintScale"));
    // The range has to come before the value. A new scroll bar ends at 99, so setting 100 first
    // would leave it at 99.
    scrPrintScale->setRange(kScaleMin, kScaleMax);
    scrPrintScale->setInvertedAppearance(true);  // up raises the value
    scrPrintScale->setInvertedControls(false);
    scrPrintScale->setFixedHeight(36);
    scrPrintScale->setValue(100);
    txtPrintScale = Named(new QLineEdit(QStringLiteral("100%"), this), QStringLiteral("txtPrintScale"));
    txtPrintScale->setMaximumWidth(70);
    scaleRow->addWidget(new QLabel(QStringLiteral("Масштаб:"), this));
    scaleRow->addWidget(txtPrintScale);
    scaleRow->addWidget(scrPrintScale);
    scaleRow->addStretch();

    // Distances.
    auto* frBlock = Named(new QGroupBox(QStringLiteral("Расположение фотографий в блоке"), this),
                          QStringLiteral("frBlockValues"));
    auto* blockGrid = new QGridLayout(frBlock);
    const std::array<QString, 5> captions{QStringLiteral("Отступ слева мм.:"), QStringLiteral("Отступ сверху мм.:"),
                                          QStringLiteral("Зазор по вертикали мм.:"),
                                          QStringLiteral("Зазор по горизонтали мм.:"),
                                          QStringLiteral("Зазор между блоками мм.:")};
    for (int i = 0; i < 5; ++i) {
        QLineEdit* box = txtBlockVals.Load(i, new QLineEdit(QStringLiteral("0"), frBlock));
        box->setMaximumWidth(60);
        QScrollBar* bar = scrBlockVals.Load(i, new QScrollBar(Qt::Vertical, frBlock));
        // The bar's maximum is also the limit for typed text: txtBlockVals_Validate and
        // btnApply_Click read it back from the bar, so changing the table entry changes both ways
        // of entering a distance.
        bar->setRange(0, kBlockBarMax[std::size_t(i)]);
        bar->setInvertedAppearance(true);
        bar->setFixedHeight(30);
        blockGrid->addWidget(new QLabel(captions[std::size_t(i)], frBlock), i, 0);
        blockGrid->addWidget(box, i, 1);
        blockGrid->addWidget(bar, i, 2);
    }

    // Signature.
    auto* frSign = Named(new QGroupBox(QStringLiteral("Подпись блока"), this), QStringLiteral("frBlockSign"));
    optBlockSign.Load(0, new QRadioButton(QStringLiteral("Отсутствует"), frSign));
    optBlockSign.Load(1, new QRadioButton(QStringLiteral("Текст"), frSign));
    optBlockSign.Load(2, new QRadioButton(QStringLiteral("Имя файла"), frSign));
    txtBlockSign = Named(new QLineEdit(frSign), QStringLiteral("txtBlockSign"));
    cmbFontName = Named(new QComboBox(frSign), QStringLiteral("cmbFontName"));
    cmbFontSize = Named(new QComboBox(frSign), QStringLiteral("cmbFontSize"));
    for (int size : {8, 10, 12, 14, 16}) cmbFontSize->addItem(QString::number(size));
    // Adding the first entry to an empty combo box selects it. Going back to -1 means "no size
    // chosen", which SignatureFromWindow takes as a reason to keep the stored size.
    cmbFontSize->setCurrentIndex(-1);
    chkFontBold = Named(new QCheckBox(QStringLiteral("Полужирный"), frSign), QStringLiteral("chkFontBold"));
    chkFontItalic = Named(new QCheckBox(QStringLiteral("Курсив"), frSign), QStringLiteral("chkFontItalic"));
    auto* signGrid = new QGridLayout(frSign);
    signGrid->addWidget(optBlockSign(0), 0, 0);
    signGrid->addWidget(optBlockSign(1), 0, 1);
    signGrid->addWidget(optBlockSign(2), 0, 2);
    signGrid->addWidget(new QLabel(QStringLiteral("текст подписи"), frSign), 1, 0);
    signGrid->addWidget(txtBlockSign, 1, 1, 1, 3);
    signGrid->addWidget(new QLabel(QStringLiteral("Шрифт"), frSign), 2, 0);
    signGrid->addWidget(cmbFontName, 2, 1);
    signGrid->addWidget(new QLabel(QStringLiteral("Размер"), frSign), 2, 2);
    signGrid->addWidget(cmbFontSize, 2, 3);
    signGrid->addWidget(chkFontBold, 3, 1);
    signGrid->addWidget(chkFontItalic, 3, 2);

    // Buttons.
    btnApply = Named(new QPushButton(QStringLiteral("Применить"), this), QStringLiteral("btnApply"));
    btnApply->setToolTip(QStringLiteral("Пробное применение внесенных изменений в режиме предварительного просмотра"));
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("btnOK"));
    btnCancel = Named(new QPushButton(QStringLiteral("Отмена"), this), QStringLiteral("btnCancel"));
    btnCancel->setToolTip(QStringLiteral("Отмена ВСЕХ изменений"));
    // Buttons in a dialog are auto-default unless told otherwise, and Enter would then press one
    // of them. This matters for txtBlockSign, which has no EnterKey filter of its own.
    for (QPushButton* b : {btnPrinterProperties, btnApply, btnOK, btnCancel}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* top = new QHBoxLayout;
    top->addWidget(frPaper);
    top->addWidget(frOrientation);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frPrinter);
    layout->addLayout(top);
    layout->addLayout(scaleRow);
    layout->addWidget(frBlock);
    layout->addWidget(frSign);
    layout->addLayout(buttons);
}

void frmPrinterSetup::ConnectHandlers()
{
    // The scale bar's change handler and the key handlers report nothing themselves.
    connect(scrPrintScale, &QScrollBar::valueChanged, this, [this] { IgnoreErrors([&] { scrPrintScale_Change(); }); });
    // txtPrintScale_Validate leaves `cancel` untouched, so this returns true and the focus may go.
    // An odd entry is replaced by the bar's value instead of being refused.
    ui::SetValidateHandler(txtPrintScale, [this] {
        bool cancel = false;
        ShowErrors([&] { txtPrintScale_Validate(cancel); });
        return !cancel;
    });
    new EnterKey(txtPrintScale, [this](int key) { IgnoreErrors([&] { txtPrintScale_KeyDown(key); }); });
    for (int i = 0; i < 5; ++i) {
        // `i` is captured by value because the handler runs long after the loop has ended; a
        // reference to it would dangle.
        connect(scrBlockVals(i), &QScrollBar::valueChanged, this, [this, i] { ShowErrors([&] { scrBlockVals_Change(i); }); });
        ui::SetValidateHandler(txtBlockVals(i), [this, i] {
            bool cancel = false;
            ShowErrors([&] { txtBlockVals_Validate(i, cancel); });
            return !cancel;
        });
        new EnterKey(txtBlockVals(i), [this, i](int key) { IgnoreErrors([&] { txtBlockVals_KeyDown(i, key); }); });
    }
    for (int i = 0; i < 3; ++i)
        connect(optBlockSign(i), &QRadioButton::toggled, this, [this, i](bool on) {
            // Changing the choice toggles two buttons, the one going off and the one coming on.
            // Reacting to the second alone runs the click handler once per change.
            if (on) ShowErrors([&] { optBlockSign_Click(i); });
        });
    connect(cmbFontName, &QComboBox::currentIndexChanged, this, [this] { ShowErrors([&] { cmbFontName_Click(); }); });
    connect(cmbFontSize, &QComboBox::currentIndexChanged, this, [this] { ShowErrors([&] { cmbFontSize_Click(); }); });
    connect(chkFontBold, &QCheckBox::toggled, this, [this] { ShowErrors([&] { chkFontBold_Click(); }); });
    connect(chkFontItalic, &QCheckBox::toggled, this, [this] { ShowErrors([&] { chkFontItalic_Click(); }); });
    connect(btnApply, &QPushButton::clicked, this, [this] { ShowErrors([&] { btnApply_Click(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { ShowErrors([&] { btnOK_Click(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { ShowErrors([&] { btnCancel_Click(); }); });

    // The printer side reports its own failures.
    connect(cmbPrinterName, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Qt reports -1 when no entry is selected, and there is no printer to handle then.
        if (index >= 0) cmbPrinterName_Click();
    });
    connect(btnPrinterProperties, &QPushButton::clicked, this, [this] { btnPrinterProperties_Click(); });
    for (int i = 0; i < 2; ++i)
        connect(optOrientation(i), &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optOrientation_Click(i);
        });
}

// ---- Load ----

void frmPrinterSetup::Form_Load()
{
    // 1. Gaps, scale and the signature type; each change runs its handler.
    ShowErrors([&] {
        // setValue sends a signal only when the value changes. A gap shown as 0 equals the bar's
        // starting value, so no handler runs, and the box is right anyway because CreateControls
        // gave it "0".
        scrBlockVals(2)->setValue(MmShown(gPhSpaceVer));
        scrBlockVals(3)->setValue(MmShown(gPhSpaceHor));
        scrBlockVals(4)->setValue(MmShown(gBlockSpaceVer));
        // gPrintScale is a factor and the bar holds per cent. Rounding matters because the factor
        // is a float: 0.29 is held as about 0.28999999, which gives 28.999999 and rounds to 29,
        // where plain truncation would give 28.
        scrPrintScale->setValue(int(vt::RoundHalfEven(double(gPrintScale) * 100.0)));
        // A stored type outside 0 to 2 selects no button here; SignatureFromWindow reads that
        // state as type 0.
        if (gBlSgType >= 0 && gBlSgType <= 2) optBlockSign(gBlSgType)->setChecked(true);
    });
    // 2. The signature fonts that are installed.
    ShowErrors([&] {
        int remembered = -1;
        for (const QString& name : SignatureFontNames()) {
            if (!FontAvailable(txtBlockSign, name)) continue;
            cmbFontName->addItem(name);
            // Remembers the position in the combo box, not in SignatureFontNames(), because fonts
            // that are not installed are skipped. If the second of three names is missing, the
            // third has index 1. The test for a negative value keeps the first match should a name
            // occur twice.
            if (remembered < 0 && name == gBlSgFontName) remembered = cmbFontName->count() - 1;
        }
        if (remembered >= 0) {
            cmbFontName->setCurrentIndex(remembered);
        } else if (cmbFontName->count() > 0) {
            cmbFontName->setCurrentIndex(0);
            // The stored font is not installed, so the first available one replaces it at once.
            // This happens before the copies in step 5 are taken, so Cancel goes back to the
            // replacement.
            gBlSgFontName = cmbFontName->itemText(0);
        }
        // With no font installed the stored name stays.
    });
    // 3. Size, bold and italic.
    ShowErrors([&] {
        // findText gives -1 for a size that is not in the list. With a stored size of 9 the combo
        // box shows nothing, and SignatureFromWindow then returns the stored 9, so Apply does not
        // change it.
        cmbFontSize->setCurrentIndex(cmbFontSize->findText(QString::number(gBlSgFontSize)));
        chkFontBold->setChecked(gBlSgFontBold);
        chkFontItalic->setChecked(gBlSgFontItalic);
    });
    // 4. The signature box shows the settings' font and text.
    ShowErrors([&] {
        // While this flag is set, ChangeSignatureFont ignores the font controls. From here on they
        // change the font of the signature box directly.
        Updating = false;
        QFont f = txtBlockSign->font();
        f.setFamily(gBlSgFontName);
        // Qt accepts only point sizes above zero, so a stored zero or negative size is shown as 1.
        // The stored value itself is not changed.
        f.setPointSize(std::max<int>(1, gBlSgFontSize));
        f.setBold(gBlSgFontBold);
        f.setItalic(gBlSgFontItalic);
        txtBlockSign->setFont(f);
        txtBlockSign->setText(gBlSgText);
    });
    // 5. The copies Cancel restores.
    SavedPrintScale = LoadPrinterScale = gPrintScale;
    // The two copies part ways later: AppliedPrintToFile follows each Apply and is what reject()
    // falls back to, while btnCancel_Click goes back to SavedPrintToFile from the load.
    SavedPrintToFile = AppliedPrintToFile = gPrintToFile;
    // The order is that of the bars, 0 to 4, and btnCancel_Click reads the entries back by the
    // same indexes.
    SavedBlockValues = {gPhOffsetLeft, gPhOffsetTop, gPhSpaceVer, gPhSpaceHor, gBlockSpaceVer};
    SavedSignature = {gBlSgText, gBlSgFontName, gBlSgFontSize, gBlSgFontBold, gBlSgFontItalic, gBlSgType};
    // The stored mode as it stands, whatever the printer turns out to be.
    SavedDevMode = PrinterDevMode;
    // Taken before an Apply can switch the program's current printer, so that Cancel can switch it
    // back.
    LoadCurrentPrinter = printing::CurrentPrinter();

    const bool loaded = ShowErrors([&] {
        // 6. The destination list starts with printing to files.
        const QStringList printers = printing::Backend().Printers();
        // A print service that does not answer offers no printer: that is said first.
        if (printers.isEmpty() && PrintServiceSilent())
            IntErrorMsg(kErrPrinterLink, QString::fromStdString(DescriptionWithReason(
                                             kErrPrinterLink, printing::Backend().Service().reason)));
        // Without the block, adding the first entry would select it and run cmbPrinterName_Click
        // while the list is still being filled. The index is reset to -1 before signals return, so
        // the later SelectPrinterEntry calls make the actual choice.
        cmbPrinterName->blockSignals(true);
        cmbPrinterName->addItem(QStringLiteral("Печать в файл"));
        // 7. The installed printers.
        cmbPrinterName->addItems(printers);
        cmbPrinterName->setCurrentIndex(-1);
        cmbPrinterName->blockSignals(false);
        if (gPrintToFile || printers.isEmpty()) SelectPrinterEntry(0);
        // Leaves only the lambda, like the other returns in it; the pointer is still reset in step
        // 11.
        if (printers.isEmpty()) return;

        // 8. The printer of the stored mode.
        DevModePrinter = printing::ModePrinterName(PrinterDevMode);
        const QString current = printing::CurrentPrinter();
        if (DevModePrinter.isEmpty()) {
            // The stored mode names no printer, so the current one is taken and GetPrinterSettings
            // is asked to fill PrinterDevMode for it. If that fails, printing to files is chosen.
            DevModePrinter = current;
            if (!GetPrinterSettings(current, PrinterDevMode)) {
                ui::MsgBox(QStringLiteral("Ошибка связи с принтером ") + current +
                               QStringLiteral(", используемым системой по умолчанию!") + QLatin1Char('\r') +
                               QStringLiteral("(GetPrinterSettings = false)"),
                           ui::MsgButtons::OK, ui::MsgIcon::Critical);
                SelectPrinterEntry(0);
                return;
            }
        } else if (current != DevModePrinter && !printers.contains(DevModePrinter)) {
            const QString q = QStringLiteral("\"");
            ui::MsgBox(QStringLiteral("Принтер ") + q + DevModePrinter + q + QStringLiteral(", ранее выбранный Вами ") +
                           QStringLiteral("для печати фотографий, в системе не обнаружен.") + QLatin1Char('\r') +
                           QStringLiteral("Проверьте, установлен ли драйвер для этого принтера") +
                           QStringLiteral("\r\r") + QStringLiteral("Если Вы выберите новый принтер, то настройки ") + q +
                           DevModePrinter + q + QStringLiteral(" будут утеряны."),
                       ui::MsgButtons::OK, ui::MsgIcon::Exclamation);
            SelectPrinterEntry(0);
            // btnApply_Click copies WorkDevMode into PrinterDevMode only for an index above 0.
            // While files stay chosen, this empty mode therefore does not replace the stored one.
            WorkDevMode = {0, 0};
            return;
        }
        // 9. The mode is accepted.
        WorkDevMode = PrinterDevMode;
        // Saved a second time because step 8 may have filled PrinterDevMode from the current
        // printer after the copy in step 5. Cancel then returns to a usable mode together with the
        // matching name in SavedDevModePrinter.
        SavedDevMode = PrinterDevMode;
        SavedDevModePrinter = LoadPrinterName = DevModePrinter;
        // 10. Its printer is chosen (unless files are).
        if (!gPrintToFile) {
            // Entry 0 is printing to files, so the search for a printer starts at 1.
            for (int i = 1; i < cmbPrinterName->count(); ++i) {
                if (cmbPrinterName->itemText(i) == DevModePrinter) {
                    SelectPrinterEntry(i);
                    break;
                }
            }
        }
        // Setting the bars and the signature type above raised the flag through their handlers.
        // Those were not edits by the user, so it is lowered once loading has got this far.
        LayoutChanged = false;
    });
    Q_UNUSED(loaded);
    // 11.
    ui::SetMousePointer(ui::Pointer::Default);
}

// ---- Scale ----

void frmPrinterSetup::scrPrintScale_Change()
{
    // The flag makes the next Apply rebuild the layouts even if the page itself measures the same.
    // Writing the text below does not lead back here, since the box has no text-changed handler.
    LayoutChanged = true;
    txtPrintScale->setText(QString::number(scrPrintScale->value()) + QLatin1Char('%'));
}

// The text goes to the bar and the bar's value comes back to the box, so the bar's range limits
// what can be typed. If the bar moves, scrPrintScale_Change has already written the text once by
// the time the last line runs.
void frmPrinterSetup::txtPrintScale_Validate(bool&)
{
    LayoutChanged = true;
    scrPrintScale->setValue(ScaleFromText(txtPrintScale->text()));
    // The box always shows what the bar holds, also when the bar kept its value.
    txtPrintScale->setText(QString::number(scrPrintScale->value()) + QLatin1Char('%'));
}

void frmPrinterSetup::txtPrintScale_KeyDown(int keyCode)
{
    if (keyCode == 13) ui::MoveFocusOn(txtPrintScale);
}

// ---- Distances ----

void frmPrinterSetup::scrBlockVals_Change(int index)
{
    // Bars 0 and 1 also have a lower limit, taken from the printer's unprintable edge. Calling
    // setValue inside the handler runs the handler again: with a limit of 5 and the bar moved to
    // 3, the message appears, the bar goes to 5, the inner call passes the check and writes "5",
    // and the outer call writes "5" once more.
    LayoutChanged = true;
    QScrollBar* bar = scrBlockVals.At(index);
    if (index == 0) {
        const int n = MarginMm(PhysOffsetLeft);
        if (bar->value() < n) {
            ui::MsgBox(QStringLiteral("Отступ слева не может быть меньше левой границы печати принтера"),
                       ui::MsgButtons::OK, ui::MsgIcon::Exclamation);
            bar->setValue(n);
        }
    } else if (index == 1) {
        const int n = MarginMm(PhysOffsetTop);
        if (bar->value() < n) {
            ui::MsgBox(QStringLiteral("Отступ сверху не может быть меньше верхней границы печати принтера"),
                       ui::MsgButtons::OK, ui::MsgIcon::Exclamation);
            bar->setValue(n);
        }
    }
    // Read from the bar after any correction, so the box shows the permitted value and not the one
    // first chosen.
    txtBlockVals.At(index)->setText(QString::number(bar->value()));
}

void frmPrinterSetup::txtBlockVals_Validate(int index, bool&)
{
    LayoutChanged = true;
    // Each box goes as far as its bar: 50 mm for the left offset, 20 mm for the others.
    QScrollBar* bar = scrBlockVals.At(index);
    // For the two offsets this can run the margin check in scrBlockVals_Change. If 2 is read from
    // the box, the limit is 5 and the bar stood at 10, the bar drops to 2, is raised to 5 with a
    // message, and the next line shows 5.
    bar->setValue(DistanceFromText(txtBlockVals.At(index)->text(), bar->maximum()));
    txtBlockVals.At(index)->setText(QString::number(bar->value()));
}

void frmPrinterSetup::txtBlockVals_KeyDown(int index, int keyCode)
{
    if (keyCode == 13) ui::MoveFocusOn(txtBlockVals.At(index));
}

// ---- Signature and font ----

void frmPrinterSetup::optBlockSign_Click(int index)
{
    LayoutChanged = true;
    if (index == 1) {
        txtBlockSign->setEnabled(true);
        SetBackground(txtBlockSign, Qt::white);
        // The type can be set by Form_Load before the window is on screen, and the focus is left
        // alone in that case.
        if (txtBlockSign->isVisible()) txtBlockSign->setFocus(Qt::OtherFocusReason);
    } else {
        txtBlockSign->setEnabled(false);
        SetBackground(txtBlockSign, palette().color(QPalette::Window));
    }
}

// Applies one change to a copy of the box's current font, so the other attributes survive. The box
// serves as a preview: the gBlSg variables are not touched here and take the new values in
// btnApply_Click.
void frmPrinterSetup::ChangeSignatureFont(const std::function<void(QFont&)>& change)
{
    if (Updating) return;
    QFont f = txtBlockSign->font();
    change(f);
    txtBlockSign->setFont(f);
}

void frmPrinterSetup::cmbFontName_Click()
{
    // LayoutChanged is not raised here, nor for bold and italic. btnApply_Click notices these
    // changes by comparing the signature before and after.
    ChangeSignatureFont([&](QFont& f) { f.setFamily(cmbFontName->currentText()); });
}

void frmPrinterSetup::cmbFontSize_Click()
{
    LayoutChanged = true;
    const int size = int(LeadingNumberOf(cmbFontSize->currentText()));
    // Without a chosen size there is no positive number to read, and the font keeps its present
    // size.
    if (size > 0) ChangeSignatureFont([&](QFont& f) { f.setPointSize(size); });
}

void frmPrinterSetup::chkFontBold_Click()
{
    ChangeSignatureFont([&](QFont& f) { f.setBold(chkFontBold->isChecked()); });
}

void frmPrinterSetup::chkFontItalic_Click()
{
    ChangeSignatureFont([&](QFont& f) { f.setItalic(chkFontItalic->isChecked()); });
}

// Reads the controls without changing anything, so btnApply_Click and btnOK_Click can both call
// it.
frmPrinterSetup::Signature frmPrinterSetup::SignatureFromWindow() const
{
    Signature s;
    s.Text = txtBlockSign->text();
    // An empty font list or size choice keeps what is stored.
    s.FontName = cmbFontName->currentText().isEmpty() ? gBlSgFontName : cmbFontName->currentText();
    s.FontSize = cmbFontSize->currentIndex() < 0 ? gBlSgFontSize
                                                  : vt::ToInt16(LeadingNumberOf(cmbFontSize->currentText()));
    s.Bold = chkFontBold->isChecked();
    s.Italic = chkFontItalic->isChecked();
    // Type 0, no signature, is the result when none of the three buttons is checked.
    s.Type = 0;
    for (int i = 0; i < 3; ++i) {
        if (optBlockSign(i)->isChecked()) {
            s.Type = std::int16_t(i);
            break;
        }
    }
    return s;
}

// ---- Apply, OK, Cancel ----

void frmPrinterSetup::btnApply_Click()
{
    // Has to be copied before step 5 overwrites the variables; step 6 compares the new signature
    // with it.
    const Signature signatureBefore{gBlSgText, gBlSgFontName, gBlSgFontSize, gBlSgFontBold, gBlSgFontItalic, gBlSgType};
    // 1. The chosen printer becomes the program's current printer with the edited mode.
    if (cmbPrinterName->currentIndex() > 0) {
        DevModePrinter = cmbPrinterName->currentText();
        // The printer list is asked for again, because a printer may have been removed since the
        // window was loaded. The switch is skipped when the printer is already current.
        if (printing::CurrentPrinter() != DevModePrinter && printing::Backend().Printers().contains(DevModePrinter))
            printing::SetCurrentPrinter(DevModePrinter);
        // Until this point changes to the mode live in WorkDevMode alone. With files chosen (index
        // 0) or nothing chosen (-1), PrinterDevMode stays as it is.
        PrinterDevMode = WorkDevMode;
    }
    // 2, 3. Scale, remembered for the printer in force at load.
    gPrintScale = float(ScaleFromText(txtPrintScale->text()) / 100.0);
    // Applying a scale for a different printer leaves the scale remembered for the first one
    // alone.
    if (cmbPrinterName->currentText() == LoadPrinterName) LoadPrinterScale = gPrintScale;
    // 4. Distances: offsets truncated, gaps rounded. A distance still showing what is
    // stored keeps its stored twips, so applying unchanged values changes nothing.
    auto distance = [this](int i, std::int32_t& stored, std::int32_t (*toTwips)(double)) {
        const int mm = DistanceFromText(txtBlockVals(i)->text(), scrBlockVals(i)->maximum());
        // Whole millimetres are coarser than twips, at about 56.7 twips to the millimetre. A
        // stored 290 twips is about 5.1 mm; if the box shows 5 and is left alone, 290 stays, where
        // converting 5 mm would give 283 and move the photos slightly.
        if (mm != MmShown(stored)) stored = toTwips(mm);
    };
    distance(0, gPhOffsetLeft, OffsetTwips);
    distance(1, gPhOffsetTop, OffsetTwips);
    distance(2, gPhSpaceVer, GapTwips);
    distance(3, gPhSpaceHor, GapTwips);
    distance(4, gBlockSpaceVer, GapTwips);
    // 5. Signature.
    const Signature s = SignatureFromWindow();
    gBlSgText = s.Text;
    gBlSgFontName = s.FontName;
    gBlSgFontSize = s.FontSize;
    gBlSgFontItalic = s.Italic;
    gBlSgFontBold = s.Bold;
    gBlSgType = s.Type;
    // From now on closing the window by its frame or Escape keeps this destination.
    AppliedPrintToFile = gPrintToFile;

    // 6, 7. The page is measured anew; both layouts are laid out again whenever the page or
    // anything the layout reads changed, so another target of the same printable size
    // (files, or a printer with other unprintable edges) moves the photos too.
    const vt::print::PageParams before = gPageParams;
    // Both old values are taken before the measuring below, which can change them. Without a
    // workspace nothing is measured, and only LayoutChanged or a changed signature can lead past
    // the test.
    const bool availableBefore = gPrinterAvailable;
    if (workspace_) gPrinterAvailable = workspace_->GetPageParameters();
    if (LayoutChanged || !(gPageParams == before) || gPrinterAvailable != availableBefore || !(s == signatureBefore)) {
        LayoutChanged = true;
        RebuildBothLayouts();
    }
}

void frmPrinterSetup::btnOK_Click()
{
    // Applying first puts the window's values into the global variables, which are what the lines
    // below save.
    btnApply_Click();
    // No printer: the two empty bytes are no mode, and a stored one stays on disk.
    if (!IsEmptyMode(PrinterDevMode))
        SavePrinterSettings(PrinterDevMode, std::filesystem::path(gAppPath.toStdString()));
    auto save = [](const char* key, const QString& value) {
        settings::SaveSetting(gAppName, kSection, QString::fromLatin1(key), value);
    };
    // Flags are stored as the integer that ToVbBool gives, not as a word, so whatever reads them
    // has to expect a number.
    auto flag = [](bool b) { return settings::IntegerText(vt::ToVbBool(b)); };
    save("PrintToFile", flag(gPrintToFile));
    save("PrintScale", settings::NumberText(gPrintScale, 7));
    save("PhOffsetLeft", settings::IntegerText(gPhOffsetLeft));
    save("PhOffsetTop", settings::IntegerText(gPhOffsetTop));
    save("PhSpaceVer", settings::IntegerText(gPhSpaceVer));
    save("PhSpaceHor", settings::IntegerText(gPhSpaceHor));
    save("BlockSpaceVer", settings::IntegerText(gBlockSpaceVer));
    // Text and type are read from the window once more; the font values saved below are the ones
    // btnApply_Click has just put into the variables.
    const Signature s = SignatureFromWindow();
    gBlSgType = s.Type;
    gBlSgText = s.Text;
    save("BlSgFontName", gBlSgFontName);
    save("BlSgFontSize", settings::IntegerText(gBlSgFontSize));
    save("BlSgFontBold", flag(gBlSgFontBold));
    save("BlSgFontItalic", flag(gBlSgFontItalic));
    save("BlSgType", settings::IntegerText(gBlSgType));
    save("BlSgText", gBlSgText);
    closing_ = true;
    close();
}

void frmPrinterSetup::btnCancel_Click()
{
    if (ui::MsgBox(QStringLiteral("Все внесенные Вами изменения будут отменены.") + QLatin1Char('\r') +
                       QStringLiteral("Продолжить?"),
                   ui::MsgButtons::YesNo, ui::MsgIcon::Exclamation) == ui::MsgResult::No)
        return;
    // Set after the question, so answering No returns with the pointer unchanged. From here the
    // method runs on to the last line, which sets it back.
    ui::SetMousePointer(ui::Pointer::Hourglass);
    // Puts back the values from the load, which also undoes any Apply made since. Nothing is
    // written to the settings here.
    gPrintScale = SavedPrintScale;
    gPrintToFile = SavedPrintToFile;
    gPhOffsetLeft = SavedBlockValues[0];
    gPhOffsetTop = SavedBlockValues[1];
    gPhSpaceVer = SavedBlockValues[2];
    gPhSpaceHor = SavedBlockValues[3];
    gBlockSpaceVer = SavedBlockValues[4];
    gBlSgText = SavedSignature.Text;
    gBlSgFontName = SavedSignature.FontName;
    gBlSgFontSize = SavedSignature.FontSize;
    gBlSgFontBold = SavedSignature.Bold;
    gBlSgFontItalic = SavedSignature.Italic;
    gBlSgType = SavedSignature.Type;
    // The name and the mode are restored as a pair, because the mode belongs to that printer.
    DevModePrinter = SavedDevModePrinter;
    PrinterDevMode = SavedDevMode;
    // The printer that was current at load is current again.
    if (!LoadCurrentPrinter.isEmpty() && printing::CurrentPrinter() != LoadCurrentPrinter &&
        printing::Backend().Printers().contains(LoadCurrentPrinter))
        printing::SetCurrentPrinter(LoadCurrentPrinter);
    // An Apply may have laid the sheets out for another page: measure and lay out again.
    RecomputeAndRebuild();
    // Must be set before close(), which ends in reject(). If the window loaded with files off and
    // an Apply turned them on, Cancel has just restored "off"; without this flag reject() would
    // put the applied "on" back.
    closing_ = true;
    close();
    ui::SetMousePointer(ui::Pointer::Default);
}

// QDialog also routes close() through here, so OK and Cancel pass this point too; closing_ tells
// them apart from Escape and the window frame.
void frmPrinterSetup::reject()
{
    // Closed by its frame or Escape: what was applied stays, an unapplied choice of the
    // destination does not.
    if (!closing_) gPrintToFile = AppliedPrintToFile;
    QDialog::reject();
}

// Unlike btnApply_Click this rebuilds without comparing anything. Measuring comes first because
// the layouts depend on the page.
void frmPrinterSetup::RecomputeAndRebuild()
{
    if (workspace_) gPrinterAvailable = workspace_->GetPageParameters();
    RebuildBothLayouts();
}

void frmPrinterSetup::RebuildBothLayouts()
{
    if (!workspace_) return;
    // Remembers the active mode, since the flag is switched for the first build. With batch mode
    // on, the sheets are built with it off and then with it on.
    const bool batch = workspace_->BatchMode;
    // The other mode's layout is built without drawing it (the flag keeps the preview as
    // it is and is lowered by the rebuild); the active one is built and drawn.
    workspace_->WorkspaceBusy = true;
    workspace_->BatchMode = !batch;
    workspace_->ShowPrintPreview(false);
    // The active mode has to be restored before the second call and built last, so that the
    // preview ends up showing it and BatchMode leaves this method unchanged.
    workspace_->BatchMode = batch;
    workspace_->ShowPrintPreview(false);
}
