/*
 * Shows a printer's paper, orientation, colour, duplex and resolution in a modal dialog and turns
 * the selections back into a mode. The constructor fills the lists from the offered choices and
 * selects what the given mode holds, adding an entry where the choices lack it, so opening the
 * dialog does not force a different value. Result starts from a copy of the original mode and
 * overwrites only what the dialog shows. EditModeInDialog ties these together and touches the
 * caller's mode only after OK.
 */
#include "printing/ModeDialog.h"

#include "ui/Windows.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace printing {

namespace {

// Returns the widget with its own type, so it can be created, named and assigned in one
// expression.
template <class T>
T* Named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Sizes are in micrometres and both sides must agree: 210000 matches 209900, but 209500 is already
// a different paper. The sides are not swapped, so 297 x 210 does not match 210 x 297.
bool SameSize(const ModeChoices::Paper& p, const PrinterMode& m)
{
    // Sizes that differ by less than half a millimetre are the same paper.
    return std::abs(p.widthUm - m.paperWidthUm) < 500 && std::abs(p.heightUm - m.paperHeightUm) < 500;
}

// Any value other than the two edges reads as no duplex.
QString DuplexName(Duplex d)
{
    switch (d) {
    case Duplex::LongEdge: return QStringLiteral("По длинному краю");
    case Duplex::ShortEdge: return QStringLiteral("По короткому краю");
    default: return QStringLiteral("Нет");
    }
}

// Selects the entry whose data is `value`, adding it first when the list lacks it.
void SelectData(QComboBox* box, const QString& text, int value)
{
    int i = box->findData(value);
    if (i < 0) {
        box->addItem(text, value);
        // addItem appends, so the new entry is the last one.
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

}  // namespace

// Works on its own copy of the choices, since a paper may be added to it below.
ModeDialog::ModeDialog(const QString& printer, const ModeChoices& choices, const PrinterMode& mode, QWidget* parent)
    : QDialog(parent), choices_(choices), start_(mode)
{
    setObjectName(QStringLiteral("ModeDialog"));
    setWindowTitle(QStringLiteral("Свойства принтера ") + printer);

    cmbPaper = Named(new QComboBox(this), "cmbPaper");
    int paper = -1;
    for (std::size_t i = 0; i < choices_.papers.size(); ++i) {
        const ModeChoices::Paper& p = choices_.papers[i];
        // Each entry carries its index in choices_.papers, which Result uses to get back to the
        // paper.
        cmbPaper->addItem(p.name, int(i));
        // The first paper that matches by key or by size wins, so an earlier one of equal size is
        // taken before a later one with the right key. An empty key is never compared, otherwise
        // it would match a mode without a paper name.
        if (paper < 0 && ((!p.key.isEmpty() && p.key.toStdString() == mode.paperName) || SameSize(p, mode)))
            paper = int(i);
    }
    if (paper < 0) {
        // The mode's own paper, which the queue does not list.
        ModeChoices::Paper own;
        own.key = QString::fromStdString(mode.paperName);
        own.widthUm = mode.paperWidthUm;
        own.heightUm = mode.paperHeightUm;
        // A mode with the name A4 and 210000 x 297000 reads "A4 210 x 297 мм"; without a name only
        // the size is shown.
        own.name = (own.key.isEmpty() ? QString() : own.key + QLatin1Char(' ')) +
                   QStringLiteral("%1 x %2 мм").arg(mode.paperWidthUm / 1000.0).arg(mode.paperHeightUm / 1000.0);
        // The paper must join the list as well as the box, or its index would point past the end
        // when Result reads it.
        choices_.papers.push_back(own);
        paper = int(choices_.papers.size()) - 1;
        cmbPaper->addItem(own.name, paper);
    }
    cmbPaper->setCurrentIndex(cmbPaper->findData(paper));

    // Both radio buttons have this group box as parent, which makes Qt treat them as mutually
    // exclusive.
    auto* orientation = Named(new QGroupBox(QStringLiteral("Ориентация"), this), "frOrientation");
    optPortrait = Named(new QRadioButton(QStringLiteral("Книжная"), orientation), "optPortrait");
    optLandscape = Named(new QRadioButton(QStringLiteral("Альбомная"), orientation), "optLandscape");
    auto* orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(optPortrait);
    orientationLayout->addWidget(optLandscape);
    (mode.orientation == Orientation::Landscape ? optLandscape : optPortrait)->setChecked(true);

    cmbColour = Named(new QComboBox(this), "cmbColour");
    if (choices_.colour) cmbColour->addItem(QStringLiteral("Цветная"), int(ColourMode::Colour));
    cmbColour->addItem(QStringLiteral("Черно-белая"), int(ColourMode::Monochrome));
    // Monochrome is always listed, so the entry that can be missing is colour. A mode already set
    // to colour therefore shows it even when the choices do not offer it.
    SelectData(cmbColour, QStringLiteral("Цветная"), int(mode.colour));

    cmbDuplex = Named(new QComboBox(this), "cmbDuplex");
    for (Duplex d : choices_.duplexModes) cmbDuplex->addItem(DuplexName(d), int(d));
    SelectData(cmbDuplex, DuplexName(mode.duplex), int(mode.duplex));

    cmbResolution = Named(new QComboBox(this), "cmbResolution");
    for (int dpi : choices_.resolutions) cmbResolution->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    // With an empty resolution list the mode's own value becomes the only entry.
    SelectData(cmbResolution, QStringLiteral("%1 dpi").arg(mode.resolution), mode.resolution);

    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnCancel = Named(new QPushButton(QStringLiteral("Отмена"), this), "btnCancel");
    // The flag is set before closing, and Cancel closes without setting it. Because close() is
    // used instead of accept(), the outcome has to be read from Accepted(), not from the QDialog
    // result code.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        accepted_ = true;
        close();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Бумага:"), cmbPaper);
    form->addRow(orientation);
    form->addRow(QStringLiteral("Цвет:"), cmbColour);
    form->addRow(QStringLiteral("Двусторонняя печать:"), cmbDuplex);
    form->addRow(QStringLiteral("Разрешение:"), cmbResolution);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The printer's name is in the title: the dialog is as wide as the whole title needs.
    ui::WidenForTitle(this);
}

// Reads the widgets as they stand, so it must be called while the dialog still exists.
PrinterMode ModeDialog::Result() const
{
    // Settings that the dialog does not show pass through unchanged from the original mode.
    PrinterMode m = start_;
    // Marks all five settings as present, even those the original mode did not flag, so that
    // readers checking `fields` take them into account.
    m.fields |= ModeField::Orientation | ModeField::Paper | ModeField::Colour | ModeField::Duplex |
                ModeField::Resolution;
    const int paper = cmbPaper->currentData().toInt();
    // An index outside the list leaves the original paper in place.
    if (paper >= 0 && std::size_t(paper) < choices_.papers.size()) {
        const ModeChoices::Paper& p = choices_.papers[std::size_t(paper)];
        // Name and size are taken together from the listed paper. A mode of 209900 matched to an
        // entry of 210000 thus comes back as 210000, even if the user changed nothing.
        m.paperName = p.key.toStdString();
        m.paperWidthUm = p.widthUm;
        m.paperHeightUm = p.heightUm;
    }
    m.orientation = optLandscape->isChecked() ? Orientation::Landscape : Orientation::Portrait;
    m.colour = ColourMode(cmbColour->currentData().toInt());
    m.duplex = Duplex(cmbDuplex->currentData().toInt());
    m.resolution = cmbResolution->currentData().toInt();
    return m;
}

// Returns false and leaves `mode` as it was unless the user pressed OK.
bool EditModeInDialog(const QString& printer, const ModeChoices& choices, PrinterMode& mode, QWidget* owner)
{
    // The dialog is a local object, so its widgets can still be read after the window has closed.
    ModeDialog dialog(printer, choices, mode, owner);
    ui::ShowModal(&dialog, owner);
    if (!dialog.Accepted()) return false;
    mode = dialog.Result();
    return true;
}

}  // namespace printing
