/*
 * Lets the user choose where photos are loaded from, and keeps the choice in global variables and
 * in the stored settings. ShowLoadingParameters runs the whole life of the window: Form_Load fills
 * it from the globals, the modal loop lets the handlers work, and Form_Unload drops the picture.
 * The row of DeviceList is the source number, and DeviceList_Click turns it into the enabled
 * controls and the shown path or scanner list. The globals are written in OKButton_Click alone,
 * and there just for the chosen source.
 */
#include "sources/FrmParameters.h"

#include "sources/ScannerSettingsPlace.h"

#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/SettingsLoader.h"

#include "imaging/KitErrors.h"
#include "imaging/scan/Scanner.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "settings/Settings.h"
#include "ui/Events.h"
#include "ui/Prompter.h"
#include "ui/Windows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// These numbers are the rows of DeviceList and also the text saved under OPENPHOTOFROM. Reordering
// the entries or renumbering them would give settings already saved another meaning.
constexpr int kFolder = 0;
constexpr int kFile = 1;
constexpr int kCamera = 2;
constexpr int kScanner = 3;

// Hands back the pointer it was given with its type kept, so a control can be created, named and
// assigned to its member in one expression.
template <class T>
T* Named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The key passes through Latin-1, so it has to stay within those letters; the value is a QString
// and may hold Cyrillic paths.
void Save(const char* key, const QString& value)
{
    settings::SaveSetting(gAppName, QStringLiteral("PARAMS"), QString::fromLatin1(key), value);
}

// Gives the text form of the 1 or 0 that OKButton_Click puts in the matching global, so both
// stores hold the same number.
QString CheckValue(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

// The four-line message of a handler that failed as a whole.
void ShowHandlerFailure(const QString& firstLine, const vt::ErrorInfo& error)
{
    ui::MsgBox(firstLine + QStringLiteral("\rОшибка № ") + QString::number(error.number) + QStringLiteral("\rПриложения ") +
               gAppName + QLatin1Char('\r') + QString::fromStdString(error.description));
}

}  // namespace

// Builds and wires the controls but reads no stored values; until Form_Load has run, the window
// shows an empty path and the first source.
FrmParameters::FrmParameters(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmParameters"));
    setWindowTitle(QStringLiteral("Параметры источника ввода фотографий"));
    // CustomizeWindowHint switches off the default title bar parts, so the title and the close
    // button have to be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Controls come first because connecting needs their pointers. It also keeps DeviceList_Click
    // from running early: adding entries to the empty list selects row 0 and signals a change,
    // which nobody hears yet.
    CreateControls();
    ConnectHandlers();
}

FrmParameters::~FrmParameters() = default;

// Each control has the window or a group box as its Qt parent, which deletes it, so the members
// are plain pointers that need no cleanup of their own.
void FrmParameters::CreateControls()
{
    frSource = Named(new QGroupBox(QStringLiteral("Источник"), this), "frSource");
    DeviceList = Named(new QComboBox(frSource), "DeviceList");
    // The order of these texts must match kFolder, kFile, kCamera and kScanner, because the
    // handlers switch on the row and not on the text.
    DeviceList->addItems({QStringLiteral("Папка"), QStringLiteral("Файл"), QStringLiteral("Фотоаппарат Korvell на USB"),
                          QStringLiteral("Сканер (Twain устройство)")});
    auto* sourceRow = new QHBoxLayout(frSource);
    sourceRow->addWidget(DeviceList, 1);
    sourceRow->addStretch(1);

    frPath = Named(new QGroupBox(QStringLiteral("Путь к файлу/папке"), this), "frPath");
    OpenPath = Named(new QLineEdit(frPath), "OpenPath");
    OpenPath->setMinimumWidth(420);
    OpenDrctryButton = Named(new QPushButton(QStringLiteral("..."), frPath), "OpenDrctryButton");
    OpenDrctryButton->setToolTip(QStringLiteral("Выбор пути к файлам и папкам"));
    OpenDrctryButton->setFixedWidth(34);
    auto* pathRow = new QHBoxLayout(frPath);
    pathRow->addWidget(OpenPath, 1);
    pathRow->addWidget(OpenDrctryButton);

    chkOpenExplorer = Named(new QCheckBox(QStringLiteral("Автоматически открывать окно загрузки файлов при подключении "
                                                         "съемного диска"),
                                          this),
                            "chkOpenExplorer");

    frTwain = Named(new QGroupBox(QStringLiteral("Twain устройство"), this), "frTwain");
    TwSrcNameLabel = Named(new QLabel(QStringLiteral("Модель"), frTwain), "TwSrcNameLabel");
    TwainList = Named(new QComboBox(frTwain), "TwainList");
    TwainList->setMinimumWidth(260);
    TwSelectButton = Named(new QPushButton(QStringLiteral("Настроить"), frTwain), "TwSelectButton");
    TwSelectButton->setToolTip(QStringLiteral("Настройка параметров Twain-устройства"));
    TwPreviewSwitch = Named(new QCheckBox(QStringLiteral("Открывать Twain интерфейс при сканировании"), frTwain),
                            "TwPreviewSwitch");
    LEAD1 = Named(new imaging::LeadControl(frTwain), "LEAD1");
    LEAD1->setFixedSize(140, 110);
    LEAD1->SetPaintSizeMode(imaging::PaintSize::Fit);
    // Made without a parent; it gets its owner when it is added to scannerRow below.
    auto* scannerGrid = new QGridLayout;
    scannerGrid->addWidget(TwSrcNameLabel, 0, 0);
    scannerGrid->addWidget(TwainList, 0, 1);
    scannerGrid->addWidget(TwSelectButton, 1, 1, Qt::AlignLeft);
    scannerGrid->addWidget(TwPreviewSwitch, 2, 0, 1, 2);
    // Row 3 holds nothing and takes the spare height, so the three rows of controls stay together
    // at the top beside the 110-pixel picture.
    scannerGrid->setRowStretch(3, 1);
    auto* scannerRow = new QHBoxLayout(frTwain);
    scannerRow->addLayout(scannerGrid, 1);
    scannerRow->addWidget(LEAD1);

    OKButton = Named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
    // Enter then works as a click on this button.
    OKButton->setDefault(true);
    CancelButton = Named(new QPushButton(QStringLiteral("Отмена"), this), "CancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frSource);
    layout->addWidget(frPath);
    layout->addWidget(chkOpenExplorer);
    layout->addWidget(frTwain);
    layout->addLayout(buttons);
    ui::FixToLayout(this);
}

void FrmParameters::ConnectHandlers()
{
    // The signal comes from changes made by code as well as by the user, and only when the row
    // really changes. Form_Load depends on both facts.
    connect(DeviceList, &QComboBox::currentIndexChanged, this, [this] { DeviceList_Click(); });
    connect(OpenDrctryButton, &QPushButton::clicked, this, [this] { OpenDrctryButton_Click(); });
    connect(TwSelectButton, &QPushButton::clicked, this, [this] { TwSelectButton_Click(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
}

// The window lives on the stack for one showing. The dialog result is not looked at, since
// OKButton_Click has already stored everything by the time the window closes.
void FrmParameters::ShowLoadingParameters()
{
    FrmParameters window;
    window.Form_Load();
    ui::CentreOver(&window, nullptr);
    ui::ShowModal(&window, nullptr);
    window.Form_Unload();
}

void FrmParameters::EnableScannerControls(bool enabled)
{
    // The casts give the braced list one element type, which the loop needs. LEAD1 is not listed,
    // but as a child of frTwain it is disabled along with the box.
    for (QWidget* w : {static_cast<QWidget*>(frTwain), static_cast<QWidget*>(TwSrcNameLabel),
                       static_cast<QWidget*>(TwainList), static_cast<QWidget*>(TwSelectButton),
                       static_cast<QWidget*>(TwPreviewSwitch)})
        w->setEnabled(enabled);
}

// ---- Handlers ----

void FrmParameters::Form_Load()
{
    // An error here is shown and then dropped, so ShowLoadingParameters goes on to open the window
    // with whatever was filled in before it.
    try {
        // Captions of the kit's dialogs.
        LeadDlgFrmParams.SetDialogText(176, QStringLiteral("Выбрано:"));
        LeadDlgFrmParams.SetDialogText(178, QStringLiteral("Папка:"));
        LeadDlgFrmParams.SetDialogText(180, QStringLiteral("Тип файлов"));
        LeadDlgFrmParams.SetDialogText(182, QStringLiteral("Выбрать"));
        // The empty picture area takes the window's own background colour, so it does not stand
        // out before a trial scan.
        const QColor back = palette().color(QPalette::Window);
        LEAD1->SetBackColor(imaging::MakeColour(back.red(), back.green(), back.blue()));

        // Only the value 1 ticks a box; any other number leaves it clear.
        TwPreviewSwitch->setChecked(gTwainPreview == 1);
        chkOpenExplorer->setChecked(gAutFoldOpen == 1);
        // The scanner controls start disabled and stay so when the stored source is refused below;
        // the kScanner branch of DeviceList_Click enables them.
        EnableScannerControls(false);

        // The stored source's entry; its click runs also when the list already shows it.
        const double source = vt::LeadingNumber(gOpenPhotoFrom.toStdString());
        // The source must be a whole row number: with four entries 0 and 3 pass, while -1, 4 and
        // 1.5 raise the error. The range is tested first, so a number outside it is not converted
        // to int.
        if (source < 0 || source >= DeviceList->count() || source != int(source))
            vt::RaiseError(vt::err::InvalidPropertyValue);
        // Setting the row that is already current sends no signal. A fresh list stands at row 0,
        // so a stored 0 needs the direct call to get its path shown, while a stored 3 reaches the
        // handler through the signal.
        if (DeviceList->currentIndex() == int(source)) {
            DeviceList_Click();
        } else {
            DeviceList->setCurrentIndex(int(source));
        }
    } catch (...) {
        ShowHandlerFailure(QStringLiteral("Ошибка открытия формы FrmParameters"), TakeCurrentException());
    }
}

void FrmParameters::DeviceList_Click()
{
    ShowErrors([&] {
        // A trial picture belongs to the scanner source, so it is dropped whenever the source
        // changes.
        LEAD1->FreeBitmap();
        LEAD1->Repaint();
        switch (DeviceList->currentIndex()) {
        case kFolder:
            EnableScannerControls(false);
            // The path is refilled from the global at each change of source, so text typed earlier
            // but not confirmed with OK is replaced.
            OpenPath->setText(gOpenPhotoFolder);
            for (QWidget* w : {static_cast<QWidget*>(OpenPath), static_cast<QWidget*>(frPath),
                               static_cast<QWidget*>(OpenDrctryButton)})
                w->setEnabled(true);
            // The removable-disk hook needs build 2600; on older systems the box keeps its state.
            if (gOSBuild >= 2600) chkOpenExplorer->setEnabled(true);
            break;
        case kFile:
            chkOpenExplorer->setEnabled(false);
            EnableScannerControls(false);
            OpenPath->setText(gOpenPhotoFileName);
            for (QWidget* w : {static_cast<QWidget*>(OpenPath), static_cast<QWidget*>(frPath),
                               static_cast<QWidget*>(OpenDrctryButton)})
                w->setEnabled(true);
            break;
        case kCamera:
            // A camera needs no path. The old text stays visible but disabled, and OKButton_Click
            // does not save it for this source.
            for (QWidget* w : {static_cast<QWidget*>(chkOpenExplorer), static_cast<QWidget*>(OpenPath),
                               static_cast<QWidget*>(frPath), static_cast<QWidget*>(OpenDrctryButton)})
                w->setEnabled(false);
            EnableScannerControls(false);
            break;
        case kScanner: {
            chkOpenExplorer->setEnabled(false);
            ui::SetMousePointer(ui::Pointer::Hourglass);
            for (QWidget* w : {static_cast<QWidget*>(OpenPath), static_cast<QWidget*>(frPath),
                               static_cast<QWidget*>(OpenDrctryButton)})
                w->setEnabled(false);
            // The list is built anew at each selection of this source; without clearing it the
            // names would pile up.
            TwainList->clear();
            for (const imaging::ScanSource& s : imaging::Scanner::Sources()) TwainList->addItem(s.name);
            // Selecting an entry of an empty list fails: no scanner can be chosen.
            if (TwainList->count() == 0) imaging::RaiseKitError(imaging::kerr::NoTwainSources);
            // The search wants the whole name in the same letter case and gives -1 when it is
            // missing. A name stored at row 2 selects row 2; one that is no longer listed selects
            // row 0, and gTwainName keeps the old name until OK.
            const int stored = TwainList->findText(gTwainName);
            TwainList->setCurrentIndex(stored >= 0 ? stored : 0);
            // Comes last, so when no scanner is found the error leaves these controls disabled.
            EnableScannerControls(true);
            break;
        }
        default:
            break;
        }
    });
    // Stands outside the switch because listing the scanners can raise an error while the
    // hourglass is showing.
    ui::SetMousePointer(ui::Pointer::Default);
}

void FrmParameters::OpenDrctryButton_Click()
{
    try {
        // Emptied first, so that a name left by an earlier dialog is not taken for a new choice in
        // the test after the switch.
        LeadDlgFrmParams.DialogFileName.clear();
        switch (DeviceList->currentIndex()) {
        case kFolder:
            LeadDlgFrmParams.DialogTitle = QStringLiteral("Открывать файлы из ...");
            LeadDlgFrmParams.DialogInitialFolder = OpenPath->text();
            LeadDlgFrmParams.ShowFolderDialog(this);
            break;
        case kFile:
            LeadDlgFrmParams.DialogTitle = QStringLiteral("Выбор файла для открытия по умолчанию");
            // Captions and patterns alternate, separated by a bar, which makes four file types.
            LeadDlgFrmParams.DialogFilter = QStringLiteral("All |*.*|JPEG|*.jpg|BMP|*.bmp|CMP|*.cmp");
            LeadDlgFrmParams.DialogFilterIndex = 2;
            LeadDlgFrmParams.DialogInitialFolder = OpenPath->text();
            LeadDlgFrmParams.ShowOpenDialog(this);
            break;
        // The camera and the scanner have no path to choose, so the text is left alone.
        default:
            return;
        }
        if (!LeadDlgFrmParams.DialogFileName.isEmpty()) OpenPath->setText(LeadDlgFrmParams.DialogFileName);
    } catch (...) {
        const vt::ErrorInfo error = TakeCurrentException();
        // A cancelled dialog leaves the path as it was.
        if (error.number != imaging::kerr::Cancelled) ui::MsgBox(QString::fromStdString(error.description));
    }
}

void FrmParameters::TwSelectButton_Click()
{
    // Read once, so the scan and the failure message name the same device. The choice reaches
    // gTwainName only through OK.
    const QString device = TwainList->currentText();
    try {
        ui::SetMousePointer(ui::Pointer::Hourglass);
        const imaging::ScanResult result = imaging::Scanner::Acquire(device, true, this, ScannerSettingsPlace());
        // A scan the operator cancelled, or one without a picture, is no failure.
        if (result.status == 0) {
            // With status 0 but no picture, the picture shown before stays in place.
            if (!result.picture.isNull()) LEAD1->SetBitmap(imaging::Picture(result.picture));
            LEAD1->Repaint();
        } else {
            ui::MsgBox(QStringLiteral("Ошибка подключения к Twain-устройству ") + device, ui::MsgButtons::OK,
                       ui::MsgIcon::Critical);
        }
    } catch (...) {
        const vt::ErrorInfo error = TakeCurrentException();
        ui::MsgBox(QStringLiteral("Error# ") + QString::number(error.number) + QLatin1Char('\r') +
                   QString::fromStdString(error.description));
    }
    // Reached after a scan, a failed status and a caught error alike, so the hourglass does not
    // remain.
    ui::SetMousePointer(ui::Pointer::Default);
}

// Writes each value twice, to the global for the running program and to the settings for a later
// start. Values of the sources not chosen keep their former contents.
void FrmParameters::OKButton_Click()
{
    try {
        const int source = DeviceList->currentIndex();
        // The row is stored as text, for example "2" for the camera, which Form_Load turns back
        // into a row.
        gOpenPhotoFrom = QString::number(source);
        Save("OPENPHOTOFROM", gOpenPhotoFrom);
        switch (source) {
        case kFolder:
            gOpenPhotoFolder = OpenPath->text();
            Save("OPENPHOTOFOLDER", gOpenPhotoFolder);
            // Saved only with the folder source, the one source for which DeviceList_Click enables
            // this box.
            gAutFoldOpen = chkOpenExplorer->isChecked() ? 1 : 0;
            Save("AutFoldOpen", CheckValue(chkOpenExplorer));
            break;
        case kFile:
            gOpenPhotoFileName = OpenPath->text();
            Save("OPENPHOTOFILENAME", gOpenPhotoFileName);
            break;
        case kScanner:
            gTwainName = TwainList->currentText();
            gTwainPreview = TwPreviewSwitch->isChecked() ? 1 : 0;
            Save("TwainName", gTwainName);
            Save("TwainPreview", CheckValue(TwPreviewSwitch));
            break;
        // The camera has nothing to store beyond the source number saved above.
        default:
            break;
        }
        // Comes after all the writes, so when one of them raises an error the message appears and
        // the window stays open.
        accept();
    } catch (...) {
        ShowHandlerFailure(QStringLiteral("Ошибка выполнения процедуры нажатия кнопки OK в форме FrmParameters"),
                           TakeCurrentException());
    }
}

void FrmParameters::CancelButton_Click() { reject(); }

void FrmParameters::Form_Unload() { LEAD1->FreeBitmap(); }
