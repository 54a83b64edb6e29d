/*
 * Builds a form from a copy of the scan settings and reads the operator's answers back from its
 * controls. A control is created just for a setting the device has, and a pointer left null later
 * tells Chosen to pass that setting through as it came. The resolution gets a list when the device
 * names fixed values and a spin box otherwise. The caller's settings are overwritten once the
 * dialog is accepted and stay untouched on cancel.
 */
#include "imaging/scan/ScanSettingsDialog.h"

#include "ui/Windows.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace imaging {

ScanSettingsDialog::ScanSettingsDialog(const ScanSettings& settings, const QString& device, QWidget* parent)
    : QDialog(parent), settings_(settings)
{
    setObjectName(QStringLiteral("frmScanSettings"));
    setWindowTitle(QStringLiteral("Параметры сканирования"));
    auto* layout = new QVBoxLayout(this);
    auto* lblDevice = new QLabel(device, this);
    lblDevice->setObjectName(QStringLiteral("lblDevice"));
    layout->addWidget(lblDevice);

    auto* form = new QFormLayout;
    if (settings_.HasMode()) {
        cmbMode_ = new QComboBox(this);
        cmbMode_->setObjectName(QStringLiteral("cmbMode"));
        cmbMode_->addItems(settings_.modes);
        // indexOf gives -1 when the current mode is not among the choices; the maximum turns that
        // into 0, so the box opens on its first entry instead of blank.
        cmbMode_->setCurrentIndex(std::max(0, int(settings_.modes.indexOf(settings_.mode))));
        form->addRow(QStringLiteral("Режим:"), cmbMode_);
    }
    if (settings_.HasResolution()) {
        const QString caption = QStringLiteral("Разрешение, точек на дюйм:");
        if (!settings_.resolutions.empty()) {
            cmbResolution_ = new QComboBox(this);
            cmbResolution_->setObjectName(QStringLiteral("cmbResolution"));
            int current = 0;
            for (std::size_t i = 0; i < settings_.resolutions.size(); ++i) {
                const double r = settings_.resolutions[i];
                // The number itself goes in as item data: the caption is rounded to six
                // significant digits, and Chosen must return exactly the value the device listed.
                cmbResolution_->addItem(QString::number(r), r);
                if (r == settings_.resolution) current = int(i);
            }
            cmbResolution_->setCurrentIndex(current);
            form->addRow(caption, cmbResolution_);
        } else {
            spnResolution_ = new QSpinBox(this);
            spnResolution_->setObjectName(QStringLiteral("spnResolution"));
            // The spin box holds whole numbers, so the limits are rounded inwards: a range of 49.5
            // to 1200.7 becomes 50 to 1200, and neither end leaves what the device takes.
            spnResolution_->setRange(int(std::ceil(settings_.resolutionMin)), int(std::floor(settings_.resolutionMax)));
            spnResolution_->setValue(int(std::nearbyint(settings_.resolution)));
            form->addRow(caption, spnResolution_);
        }
    }
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Сканировать"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Wide enough for the title in a window manager's frame too, not only for the controls.
    setMinimumWidth(380);
    ui::WidenForTitle(this);
}

ScanSettings ScanSettingsDialog::Chosen() const
{
    ScanSettings chosen = settings_;
    if (cmbMode_) chosen.mode = cmbMode_->currentText();
    // At most one of the two resolution controls exists, so these two tests cannot overwrite each
    // other.
    if (cmbResolution_) chosen.resolution = cmbResolution_->currentData().toDouble();
    if (spnResolution_) chosen.resolution = spnResolution_->value();
    return chosen;
}

bool ShowScanSettingsDialog(ScanSettings& settings, const QString& device, QWidget* owner)
{
    ScanSettingsDialog dialog(settings, device, owner);
    if (ui::ExecDialog(dialog) != QDialog::Accepted) return false;
    settings = dialog.Chosen();
    return true;
}

}  // namespace imaging
