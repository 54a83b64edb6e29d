#pragma once
// The property dialog of one printer: what its mode record keeps, and nothing else. The
// queue's papers, the orientation, colour or black-and-white, two-sided printing and the
// resolution, each offered as the queue offers it. Margins are not part of a mode: the
// page's unprintable edges are the printer's own.

#include "printing/PrinterMode.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <vector>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace printing {

// What a queue offers.
struct ModeChoices {
    struct Paper {
        QString key;            // Qt page size key ("A4"); empty for a custom size
        QString name;           // shown
        std::int32_t widthUm = 0;
        std::int32_t heightUm = 0;
    };
    std::vector<Paper> papers;
    bool colour = true;         // the queue can print in colour
    std::vector<Duplex> duplexModes{Duplex::Simplex};
    QList<int> resolutions;     // dots per inch
};

class ModeDialog : public QDialog {
    Q_OBJECT
public:
    // Controls show `mode`; a value the queue does not offer is added to its list, so the
    // dialog never changes what the operator did not touch.
    ModeDialog(const QString& printer, const ModeChoices& choices, const PrinterMode& mode, QWidget* parent = nullptr);

    // The mode as the controls show it (every field valid).
    PrinterMode Result() const;
    bool Accepted() const { return accepted_; }

    QComboBox* cmbPaper = nullptr;
    QRadioButton* optPortrait = nullptr;
    QRadioButton* optLandscape = nullptr;
    QComboBox* cmbColour = nullptr;
    QComboBox* cmbDuplex = nullptr;
    QComboBox* cmbResolution = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    ModeChoices choices_;
    PrinterMode start_;
    bool accepted_ = false;
};

// Shows the dialog modally over `owner`, started from `mode`; true (and `mode` changed) on OK.
bool EditModeInDialog(const QString& printer, const ModeChoices& choices, PrinterMode& mode, QWidget* owner);

}  // namespace printing
