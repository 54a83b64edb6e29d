#pragma once
// Interim stand-ins for services of printing and the other subsystems that the workspace
// window calls. Each does the least its callers rely on; they give way to the real modules as those join the program.

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <QAction>
#include <functional>
#include <map>
#include <vector>

// A printer (or the print-to-file canvas) gave page parameters.
inline bool gPrinterAvailable = false;

// Common dialog control: only the colour chooser's two options are used.
struct CommonDialogControl {
    long colorChooserFlags = 0;
    bool cancelRaisesError = false;
};
