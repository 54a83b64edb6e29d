#pragma once
// Interim stand-ins for services of the imaging layer, the aiming frame, printing and the
// other subsystems that the workspace window calls. Each does the least its callers rely on;
// they give way to the real modules as those join the program.

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <QAction>
#include <map>
#include <vector>

// Chosen frame shape (0 none .. 5 left quarter circle; 3 oval).
inline std::int16_t gShapeType = 0;
// A printer (or the print-to-file canvas) gave page parameters.
inline bool gPrinterAvailable = false;

// Imaging control: holds one picture and shows it scaled to its own size.
class LeadControl : public QWidget {
    Q_OBJECT
public:
    LeadControl(QWidget* parent, const QString& name);
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& picture);
    bool HasBitmap() const { return !picture_.isNull(); }
    // Bitmap = 0: frees the picture.
    void FreeBitmap() { SetPicture(QImage()); }
    QColor backColor = QColor(0xC0, 0xC0, 0xC0);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
};

// Imaging dialog control: the captions of its file dialogs and its own picture.
struct ImagingDialogControl {
    std::map<int, QString> dialogTexts;
    void SetDialogText(int index, const QString& text) { dialogTexts[index] = text; }
    QImage picture;  // freed at shutdown (DialogProp11 = 0)
};

// Common dialog control: only the colour chooser's two options are used.
struct CommonDialogControl {
    long colorChooserFlags = 0;
    bool cancelRaisesError = false;
};

// The aiming frame drawn over the display control.
struct AimingFrameStandIn {
    QWidget* container = nullptr;
    double BorderColor = 0;
    int DrawMode = 13;
    bool Visible = false;
    void CreateFrame(QWidget* on) { container = on; }
};
