/*
 * Edits the width, height and resolution for printing to a file. The window works on its own
 * copies, mWidthPx, mHeightPx and mResolution: Form_Load fills them from the gP2Fprms globals, the
 * validate handlers change them, and btnOK_Click alone writes them back to the globals and the
 * settings, so a cancel leaves both as they were. The sides are kept in pixels whatever unit is
 * shown; the boxes only display them through UnitsText. Show runs the whole course, from loading
 * to the answer.
 */
#include "print/frmPrintToFileParams.h"

#include "core/Numbers.h"
#include "settings/Settings.h"
#include "ui/Prompter.h"
#include "ui/Units.h"
#include "ui/Validate.h"
#include "ui/Windows.h"
#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/SettingsLoader.h"
#include "workspace/VantorelFunctions.h"
#include "workspace/WorkspaceControls.h"
#include "print/FormControls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <functional>

using vt::print::Named;
using vt::print::PlacedLabel;

namespace {

const QString kSection = QStringLiteral("PARAMS");

// A box showing "0" at first, taking at most `maxLength` characters.
QLineEdit* Box(QWidget* parent, const char* name, int maxLength, long left, long top, long width)
{
    auto* b = Named(new QLineEdit(QStringLiteral("0"), parent), name);
    b->setMaxLength(maxLength);
    ws::Place(b, left, top, width, 330);
    return b;
}

// Enter (and the keypad's Enter) in a box goes to the window's key handler, not to a button.
class EnterKey : public QObject {
public:
    // The box is the parent and deletes the filter, so callers need not keep the pointer.
    EnterKey(QWidget* box, std::function<void()> onEnter) : QObject(box), onEnter_(std::move(onEnter))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onEnter_();
                // Returning true ends the event here: neither the box nor the dialog sees the key.
                // Other keys and events pass on unchanged.
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> onEnter_;
};

// A number in the display format of the units: whole for pixels, two decimals with the
// system's decimal separator for centimetres and inches.
QString UnitsText(double value, std::int16_t units)
{
    if (units == 0) return QString::number(vt::RoundHalfEven(value));
    QLocale locale;
    // The text is read back by SideValidate, where a group separator, as in "1,234.50", would get
    // in the way of reading the number.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 2);
}

// Pixels per unit shown: 1 for pixels, resolution / 2.54 for centimetres, the resolution for inches.
float UnitsFactor(std::int16_t units, std::int16_t resolution)
{
    // The result is what a pixel count is multiplied by to get the shown value. At 300 dpi, 600
    // pixels give 600 * 2.54 / 300 = 5.08 cm or 600 / 300 = 2 inches.
    switch (units) {
    case 1: return 2.54f / float(resolution);
    case 2: return 1.0f / float(resolution);
    default: return 1.0f;
    }
}

}  // namespace

frmPrintToFileParams::frmPrintToFileParams(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrintToFileParams"));
    setWindowTitle(QStringLiteral("Параметры печати в файл"));

    frmCanvas = Named(new QGroupBox(QStringLiteral("Холст"), this), "frmCanvas");
    ws::Place(frmCanvas, 120, 120, 3900, 1740);
    cmbUnits = Named(new QComboBox(frmCanvas), "cmbUnits");
    // The order matters: the index is used as the unit number in UnitsFactor, UnitsText and
    // SideValidate and is stored as "PTFUnits". The items are added before the signal is
    // connected, so cmbUnits_Click does not run during construction.
    cmbUnits->addItems({QStringLiteral("Pixels"), QStringLiteral("см."), QStringLiteral("дюйм")});
    ws::Place(cmbUnits, 1500, 300, 1500, 330);
    lblWidth = PlacedLabel(frmCanvas, "lblWidth", QStringLiteral("Ширина:"), 180, 780, 1200);
    txtWidth = Box(frmCanvas, "txtWidth", 7, 1500, 750, 1500);
    lblHeight = PlacedLabel(frmCanvas, "lblHeight", QStringLiteral("Высота:"), 180, 1230, 1200);
    txtHeight = Box(frmCanvas, "txtHeight", 7, 1500, 1200, 1500);
    lblResolution = PlacedLabel(this, "lblResolution", QStringLiteral("Разрешение:"), 300, 2070, 1200);
    txtResolution = Box(this, "txtResolution", 4, 1620, 2040, 1000);
    lblResol = PlacedLabel(this, "lblResol", QStringLiteral("dpi"), 2700, 2070, 600);

    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    ws::Place(btnOK, 4260, 210, 1200, 390);
    btnCancel = Named(new QPushButton(QStringLiteral("Отмена"), this), "btnCancel");
    ws::Place(btnCancel, 4260, 720, 1200, 390);
    // Enter in a box moves on; no button takes it.
    for (QPushButton* b : {btnOK, btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    ui::FixSize(this, QSize(ui::PixelsX(5640), ui::PixelsY(2640)));
    setTabOrder(cmbUnits, txtWidth);
    setTabOrder(txtWidth, txtHeight);
    setTabOrder(txtHeight, txtResolution);
    setTabOrder(txtResolution, btnOK);
    setTabOrder(btnOK, btnCancel);

    connect(cmbUnits, &QComboBox::currentIndexChanged, this, [this] { ShowErrors([&] { cmbUnits_Click(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { ShowErrors([&] { btnOK_Click(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    auto check = [this](void (frmPrintToFileParams::*handler)(bool&)) {
        return [this, handler] {
            // The handlers set a flag to hold the focus back, while the function given to
            // SetValidateHandler returns true to let it go, hence the negation below.
            bool cancel = false;
            // A failure is shown and the focus moves on.
            ShowErrors([&] { (this->*handler)(cancel); });
            return !cancel;
        };
    };
    ui::SetValidateHandler(txtWidth, check(&frmPrintToFileParams::txtWidth_Validate));
    ui::SetValidateHandler(txtHeight, check(&frmPrintToFileParams::txtHeight_Validate));
    ui::SetValidateHandler(txtResolution, check(&frmPrintToFileParams::txtResolution_Validate));
    new EnterKey(txtWidth, [this] { txtWidth_KeyDown(13); });
    new EnterKey(txtHeight, [this] { txtHeight_KeyDown(13); });
    new EnterKey(txtResolution, [this] { txtResolution_KeyDown(13); });
}

// The window lives on the stack for one modal run. The caller gets true only after an OK that went
// through; the values themselves are in the globals by then.
bool frmPrintToFileParams::Show(QWidget* owner)
{
    frmPrintToFileParams window(owner);
    window.Form_Load();
    ui::ShowModal(&window, owner);
    return window.Accepted();
}

void frmPrintToFileParams::Form_Load()
{
    accepted_ = false;
    // The three copies must be set before the units are chosen below, because cmbUnits_Click
    // computes both box texts from them.
    mResolution = gP2FprmsResolution;
    mWidthPx = gP2FprmsWidth;
    mHeightPx = gP2FprmsHeight;
    txtResolution->setText(QString::number(mResolution));
    // Units stored outside the list (only this window writes them) count as pixels.
    const long long units = vt::RoundHalfEven(vt::LeadingNumber(
        settings::GetSetting(gAppName, kSection, QStringLiteral("PTFUnits"), QStringLiteral("0")).toStdString()));
    const int index = units >= 0 && units <= 2 ? int(units) : 0;
    // Qt emits currentIndexChanged only for a real change. With index 0 already current,
    // setCurrentIndex(0) would do nothing and the boxes would keep their first "0", so the handler
    // is called directly.
    if (cmbUnits->currentIndex() == index)
        cmbUnits_Click();
    else
        cmbUnits->setCurrentIndex(index);
}

void frmPrintToFileParams::cmbUnits_Click()
{
    mUnits = std::int16_t(cmbUnits->currentIndex());
    const double factor = UnitsFactor(mUnits, mResolution);
    txtWidth->setText(UnitsText(factor * mWidthPx, mUnits));
    txtHeight->setText(UnitsText(factor * mHeightPx, mUnits));
}

// Turns the typed side into pixels in the current units and writes the number back in display
// format. A comma or a point may separate the decimals, and a negative number becomes 0. With
// inches at 300 dpi, "3,5" gives 1050 pixels and the box shows 3.5 with two decimals. If a
// conversion throws, neither the pixel count nor the text changes.
void frmPrintToFileParams::SideValidate(QLineEdit* box, std::int32_t& pixels)
{
    QString text = box->text();
    float value = float(vt::LeadingNumber(CommaToPoint(text).toStdString()));
    if (value < 0) value = 0;
    switch (mUnits) {
    case 0: pixels = vt::ToInt32(value); break;
    // At most 32767 pixels in centimetres; more is an overflow.
    case 1: pixels = vt::ToInt16(double(mResolution) * value / 2.54); break;
    default: pixels = vt::ToInt32(double(mResolution) * value); break;
    }
    box->setText(UnitsText(value, mUnits));
}

// The cancel flag is left alone here and in the height's handler, so a side never holds the focus
// back.
void frmPrintToFileParams::txtWidth_Validate(bool&) { SideValidate(txtWidth, mWidthPx); }
void frmPrintToFileParams::txtHeight_Validate(bool&) { SideValidate(txtHeight, mHeightPx); }

// Refuses a value above 1000 and asks about 600 to 1000. Either refusal returns before anything is
// stored, so the typed text stays in the box and the old resolution stays in force.
void frmPrintToFileParams::txtResolution_Validate(bool& cancel)
{
    std::int16_t resolution = vt::ToInt16(vt::LeadingNumber(txtResolution->text().toStdString()));
    const QString said = QStringLiteral("Заданное Вами разрешение ") + QString::number(resolution);
    if (resolution > 1000) {
        ui::MsgBox(said + QStringLiteral(" dpi недопустимо.") + QLatin1Char('\r') +
                       QStringLiteral("Введите разрешение меньше чем 1000."),
                   ui::MsgButtons::OK, ui::MsgIcon::Critical);
        cancel = true;
        return;
    }
    if (resolution >= 600 &&
        ui::MsgBox(said + QStringLiteral(" dpi очень большое.") + QLatin1Char('\r') +
                       QStringLiteral("Вы уверены, что не ошиблись?"),
                   ui::MsgButtons::YesNo, ui::MsgIcon::Question) == ui::MsgResult::No) {
        cancel = true;
        return;
    }
    // Keeps mResolution at 1 or more, since it is a divisor here and in UnitsFactor. An empty or
    // unreadable box ends up as 1 if LeadingNumber gives 0 for it.
    if (resolution < 1) resolution = 1;
    txtResolution->setText(QString::number(resolution));
    // Without a change the pixel counts are not converted again.
    if (resolution == mResolution) return;
    // The physical size stays: the pixel counts follow the resolution.
    const float ratio = float(resolution) / float(mResolution);
    // Going from 300 to 600 dpi gives a ratio of 2, so 1000 pixels become 2000. In centimetres or
    // inches the shown size is the same as before, which is why only the pixel display is
    // rewritten.
    mWidthPx = vt::ToInt32(double(ratio) * mWidthPx);
    mHeightPx = vt::ToInt32(double(ratio) * mHeightPx);
    if (mUnits == 0) {
        txtWidth->setText(QString::number(mWidthPx));
        txtHeight->setText(QString::number(mHeightPx));
    }
    // Set last, because the ratio above needs the old resolution.
    mResolution = resolution;
}

// The Enter filter passes 13 for both Enter keys; this and the next two handlers ignore other
// codes.
void frmPrintToFileParams::txtWidth_KeyDown(int keyCode)
{
    if (keyCode == 13) ui::MoveFocusOn(txtWidth);
}
void frmPrintToFileParams::txtHeight_KeyDown(int keyCode)
{
    if (keyCode == 13) ui::MoveFocusOn(txtHeight);
}
void frmPrintToFileParams::txtResolution_KeyDown(int keyCode)
{
    if (keyCode == 13) ui::MoveFocusOn(txtResolution);
}

void frmPrintToFileParams::btnOK_Click()
{
    gP2FprmsWidth = mWidthPx;
    gP2FprmsHeight = mHeightPx;
    gP2FprmsResolution = mResolution;
    settings::SaveSetting(gAppName, kSection, QStringLiteral("PTFUnits"), QString::number(mUnits));
    settings::SaveSetting(gAppName, kSection, QStringLiteral("P2FprmsWidth"), QString::number(mWidthPx));
    settings::SaveSetting(gAppName, kSection, QStringLiteral("P2FprmsHeight"), QString::number(mHeightPx));
    settings::SaveSetting(gAppName, kSection, QStringLiteral("P2FprmsResolution"), QString::number(mResolution));
    // Reached only when every save has returned. An exception from one of them skips this line and
    // accept(), so the window stays open and does not count as accepted.
    accepted_ = true;
    accept();
}

void frmPrintToFileParams::btnCancel_Click() { reject(); }
