#pragma once
// Our settings dialog for a scan: the device's scan mode and resolution. SANE devices
// have no dialog of their own, so "acquire with the device's dialog" shows this one.

#include "imaging/scan/Scanner.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace imaging {

class ScanSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ScanSettingsDialog(const ScanSettings& settings, const QString& device, QWidget* parent = nullptr);
    // The settings with the operator's choices.
    ScanSettings Chosen() const;

private:
    ScanSettings settings_;
    QComboBox* cmbMode_ = nullptr;
    QComboBox* cmbResolution_ = nullptr;  // fixed choices
    QSpinBox* spnResolution_ = nullptr;   // a range
};

// Shows the dialog modally; the default ScanDialog.
bool ShowScanSettingsDialog(ScanSettings& settings, const QString& device, QWidget* owner);

}  // namespace imaging
