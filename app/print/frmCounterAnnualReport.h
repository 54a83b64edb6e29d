#pragma once
// The period report window: the print counter's totals by photo size and colour mode, laid
// out like the printed page (labels in frames, twips), printed through the main window's
// print command. A child window of the main window; the workspace is hidden while it is
// open. The report is built once, when the window loads.

#include "print/CounterReports.h"
#include "workspace/WorkspaceControls.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QFrame;
class QLabel;
class QScrollArea;

class frmCounterAnnualReport : public QWidget {
    Q_OBJECT
public:
    // `workspace` is the window hidden while the report is open (may be null).
    explicit frmCounterAnnualReport(QWidget* workspace, QWidget* parent = nullptr);
    ~frmCounterAnnualReport() override;

    // Hides the workspace and builds the report; after a failure the workspace is shown
    // again and the window closes as soon as it is activated.
    void Form_Load();
    void Form_Activate();
    void Form_KeyUp(int keyCode);
    void Form_Unload();

    // 0 when the report was built, -1 otherwise (the failure was shown).
    int MakeAnnualReport();
    // Prints the report on the current printer with the stored mode: one job, as many
    // pages as its rows need. A mode the printer refuses raises 20616 after the mode
    // store's message; a job the printer refuses is aborted and shown as 20616.
    void PrintAnualReport();

    // Closes the window (its child-window frame too).
    void CloseReport();

    // ---- Window variables ----
    std::vector<vt::print::CounterRecord> CounterRecords;
    bool CloseOnActivate = false;
    std::int32_t ReportOffsetTop = 0;
    std::int32_t ReportOffsetLeft = 0;

    // ---- Controls ----
    QFrame* FrPage = nullptr;
    QFrame* frPeriod = nullptr;
    QLabel* lblReportCaption = nullptr;
    ws::ControlArray<QLabel> lblPeriod{"lblPeriod"};
    QLabel* lblPeriodFrom = nullptr;
    QLabel* lblPeriodTo = nullptr;
    ws::ControlArray<QLabel> lblPhSizeTitle{"lblPhSizeTitle"};
    ws::ControlArray<QLabel> lblQtyTitle{"lblQtyTitle"};
    ws::ControlArray<QLabel> lblBlockQtyTitle{"lblBlockQtyTitle"};
    ws::ControlArray<QLabel> lblPhotoQtyTitle{"lblPhotoQtyTitle"};
    ws::ControlArray<QLabel> lblIsColorTitle{"lblIsColorTitle"};
    ws::ControlArray<QLabel> lblPhSize{"lblPhSize"};
    ws::ControlArray<QLabel> lblBlockQty{"lblBlockQty"};
    ws::ControlArray<QLabel> lblPhotoQty{"lblPhotoQty"};
    ws::ControlArray<QLabel> lblIsColor{"lblIsColor"};
    QFrame* frTotal = nullptr;
    QLabel* lblTotal = nullptr;
    QLabel* lblBlockQtyTot = nullptr;
    QLabel* lblPhotoQtyTot = nullptr;

    // The labels in the window's control order.
    std::vector<QLabel*> Labels() const;
    const vt::print::ReportGeometry& Geometry() const { return geometry_; }
    const vt::print::ReportDesign& Design() const { return design_; }

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    enum class Container { Period, Page, Total };
    struct LabelEntry {
        QLabel* label = nullptr;
        Container container = Container::Page;
        int group = -1;  // column group of a title or row label
        int row = -1;    // 0-based row within its group; -1 for a title
    };
    QLabel* AddLabel(QWidget* parent, Container container, const QString& caption, long left, long top, long width,
                     long height, bool bold = false, int group = -1, int row = -1);
    QLabel* LoadElement(ws::ControlArray<QLabel>& array, int index, Container container, long width, long height,
                        bool bold, int group, int row);
    void PlaceGroupTitles(int element, int group, long x);
    void ShowWorkspace(bool visible);

    vt::print::ReportDesign design_;
    vt::print::ReportGeometry geometry_;
    QScrollArea* scroll_ = nullptr;
    QWidget* canvas_ = nullptr;
    QPointer<QWidget> workspace_;
    std::vector<LabelEntry> order_;
    bool unloaded_ = false;
};
