// The camera folder browser: listing the card's folders and pictures, the thumbnail and
// its quarter turns, erasing, downloading into the workspace, and the camera window's
// button that opens it.

#include "sources/frmCamFolderDlg.h"

#include "sources/CameraWindowParts.h"
#include "sources/QevoraDispatch.h"
#include "sources/frmCamera.h"

#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/TrimAndRotate.h"
#include "workspace/frmMain.h"

#include "imaging/Fitting.h"
#include "ui/Events.h"
#include "ui/Prompter.h"
#include "ui/Windows.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>
#include <vector>

// Walks the card's folders through the camera window's own control and hands one downloaded
// picture to the workspace. ShowBrowser has Form_Load bind the control and list the root, then
// runs the dialog modally. A click on an entry either enters a folder and refills the list or
// loads a thumbnail. The control keeps a current folder and a current picture, so a picture is
// selected again before its data is read, and DataSize is set before ReceiveData. The static
// QuarterTurns outlives the window and goes to gFixRotate with a download.
std::int16_t frmCamFolderDlg::QuarterTurns = 0;

namespace {

namespace dispid = qevora::dispid;

// The list keeps the camera's own picture number under this role. Pictures count from 1, which
// leaves 0 free to mark a folder.
constexpr int kPictureNumberRole = Qt::UserRole;
constexpr imaging::Colour kWhite = 0xFFFFFF;
const QSize kViewSize(320, 240);

template <class T>
T* Named(T* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// The folder list: Delete asks to erase the selected picture. The second click of a double
// click on a folder lands on the list that folder's click has just refilled: it is no click
// on any of the new entries, nor a double click.
class CamFolderListBox final : public QListWidget {
public:
    using QListWidget::QListWidget;
    // Called for a plain Delete key; may be left empty, in which case the key does nothing.
    std::function<void()> DeletePressed;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // A double click arrives as press, release, double click, so this still holds the entry of
        // the first press when mouseDoubleClickEvent runs. The index is persistent because the
        // release between them may refill the list.
        pressed_ = indexAt(event->position().toPoint());
        QListWidget::mousePressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // An entry removed since the press leaves the persistent index invalid.
        const QModelIndex under = indexAt(event->position().toPoint());
        // Without the base handler itemDoubleClicked is not emitted. Otherwise a double click on a
        // folder would go on to download whichever picture the refilled list put under the mouse.
        if (!under.isValid() || !pressed_.isValid() || under != pressed_)
            return;
        QListWidget::mouseDoubleClickEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Only the bare key counts. Delete on the numeric keypad carries the keypad modifier and
        // goes to the base class, as Shift+Delete does.
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
            if (DeletePressed)
                DeletePressed();
            return;
        }
        QListWidget::keyPressEvent(event);
    }

private:
    QPersistentModelIndex pressed_;  // the entry under the last press
};

// Draws the icon in code on a transparent 24 by 24 pixmap: a folder, then an arrow whose shaft
// runs from y 19 up to y 3 and whose two head strokes meet at the top.
QIcon UpFolderIcon()
{
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    PaintFolder(g, QRectF(2, 8, 20, 13));
    g.setPen(QPen(QColor(30, 60, 140), 2.2));
    g.drawLine(QPointF(12, 19), QPointF(12, 3));
    g.drawLine(QPointF(12, 3), QPointF(7, 8));
    g.drawLine(QPointF(12, 3), QPointF(17, 8));
    return QIcon(p);
}

// Draws a bin on a transparent 24 by 24 pixmap: the body spans x 6 to 18, the lid is 2 wider on
// each side, and three ribs stand inside the body.
QIcon EraseIcon()
{
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(60, 60, 70), 1.5));
    g.setBrush(QColor(200, 205, 215));
    g.drawRect(QRectF(6, 7, 12, 15));
    g.drawRect(QRectF(4, 4, 16, 3));
    g.drawRect(QRectF(10, 2, 4, 2));
    for (qreal x : {9.5, 12.0, 14.5})
        g.drawLine(QPointF(x, 10), QPointF(x, 19));
    return QIcon(p);
}

}  // namespace

// ---- The camera window's entry ----

void frmCamera::btnDownLoad_Click()
{
    Handled([&] {
        // The browser walks the card from its root. The camera stands in the folder where the
        // shot looks for its picture: it goes back there however the browser ends.
        const QString folder = Qevora1.OpenFolderName(gCameraNo);
        // The controls' state is stored before CloseCameraWindow, which also hides the window but
        // leaves the camera connected. The browser works over that same connection.
        StoreControlState();
        CloseCameraWindow();
        frmCamFolderDlg::ShowBrowser(*this, gFrmMain);
        // A camera that fails here failed in the browser too, which has told the operator;
        // a shot that cannot find its picture says so.
        IgnoreErrors([&] {
            // The folder is set from the root, as the browser reached it. A saved name that is
            // empty or already the root needs only this first step.
            Qevora1.PutText(dispid::PropFolderName, gCameraNo, QStringLiteral("\\"));
            if (!folder.isEmpty() && folder != QStringLiteral("\\"))
                Qevora1.PutText(dispid::PropFolderName, gCameraNo, folder);
        });
    });
}

// ---- The window ----

void frmCamFolderDlg::ShowBrowser(frmCamera& camera, QWidget* owner)
{
    frmCamFolderDlg browser(camera);
    // A failed load has already shown its error and unloaded the browser, so there is nothing left
    // to show or undo here.
    if (!browser.Form_Load())
        return;
    browser.adjustSize();
    ui::CentreOver(&browser, owner);
    ui::ShowModal(&browser, owner);
    // The browser lives on the stack until this function returns, so a handler that closes it can
    // still use its members afterwards.
    browser.Form_Unload();
}

// Only builds the window. No camera call is made until Form_Load binds the client, and the
// progress handler is in place before that.
frmCamFolderDlg::frmCamFolderDlg(frmCamera& camera) : camera_(camera)
{
    setObjectName(QStringLiteral("frmCamFolderDlg"));
    setWindowTitle(QStringLiteral("Выгрузка снимков из фотокамеры"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    CreateControls();
    ConnectHandlers();
    Qevora2.FileProgress = [this](std::int32_t camera, std::int32_t bytes) { Qevora2_FileProgress(camera, bytes); };
}

// Covers the way out by an exception. After a normal showing Form_Unload has already run, so it
// must bear being repeated.
frmCamFolderDlg::~frmCamFolderDlg() { Form_Unload(); }

void frmCamFolderDlg::CreateControls()
{
    UPButton = Named(new QPushButton(this), "UPButton");
    UPButton->setIcon(UpFolderIcon());
    UPButton->setIconSize(QSize(24, 24));
    lblCurrentFolder = Named(new QLabel(this), "lblCurrentFolder");
    // Folder names come from the card; plain text keeps a name with markup characters from being
    // rendered as rich text.
    lblCurrentFolder->setTextFormat(Qt::PlainText);
    lblCurrentFolder->setFrameShape(QFrame::StyledPanel);
    auto* list = Named(new CamFolderListBox(this), "CamFolderList");
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumSize(220, kViewSize.height());
    CamFolderList = list;

    // The thumbnail's area: frmPhoto covers it while a picture is downloaded.
    frmView = Named(new QWidget(this), "frmView");
    frmView->setFixedSize(kViewSize);
    QPalette back = frmView->palette();
    back.setColor(QPalette::Window, QColor(64, 64, 64));
    back.setColor(QPalette::WindowText, Qt::white);
    frmView->setPalette(back);
    frmView->setAutoFillBackground(true);
    // The view and frmPhoto are siblings with the same rectangle. frmPhoto is created later and so
    // lies above, hiding the thumbnail while it is visible.
    LeadIndexView = Named(new imaging::LeadControl(frmView), "LeadIndexView");
    LeadIndexView->setGeometry(QRect(QPoint(0, 0), kViewSize));
    LeadIndexView->SetPaintSizeMode(imaging::PaintSize::Fit);
    // The same grey as the palette of frmView: 0x40 is 64 in each channel, so the margins around a
    // fitted thumbnail do not stand out.
    LeadIndexView->SetBackColor(0x404040);
    frmPhoto = Named(new QGroupBox(frmView), "frmPhoto");
    frmPhoto->setGeometry(QRect(QPoint(0, 0), kViewSize));
    frmPhoto->setAutoFillBackground(true);
    lblDownload = Named(new QLabel(QStringLiteral("Выгружено: 0%"), frmPhoto), "lblDownload");
    lblDownload->setAlignment(Qt::AlignCenter);
    QFont big = lblDownload->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lblDownload->setFont(big);
    auto* photoLayout = new QVBoxLayout(frmPhoto);
    photoLayout->addWidget(lblDownload);
    // Never shown: it only decodes the downloaded picture and holds it until the workspace has
    // been given it.
    LeadDwnLoad = Named(new imaging::LeadControl(this), "LeadDwnLoad");
    LeadDwnLoad->hide();

    btnFixRotate = Named(new QPushButton(QStringLiteral("Поворот на 90"), this), "btnFixRotate");
    btnFixRotate->setToolTip(QStringLiteral("Повернуть фотографию на 90 градусов"));
    EraseButton = Named(new QPushButton(this), "EraseButton");
    EraseButton->setIcon(EraseIcon());
    EraseButton->setIconSize(QSize(24, 24));
    EraseButton->setToolTip(QStringLiteral("Удалить фотографию"));
    AllEraseButton = Named(new QPushButton(QStringLiteral("Удалить все"), this), "AllEraseButton");
    AllEraseButton->setToolTip(QStringLiteral("Удалить все фотографии"));
    DownloadButton = Named(new QPushButton(QStringLiteral("Выгрузить"), this), "DownloadButton");
    CancelButton = Named(new QPushButton(QStringLiteral("Отмена"), this), "CancelButton");
    // In a dialog, push buttons are auto-default, and Enter in the list would press one of them.
    // Switching that off leaves Enter without such a side effect.
    for (QPushButton* b : {UPButton, btnFixRotate, EraseButton, AllEraseButton, DownloadButton, CancelButton})
        b->setAutoDefault(false);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(UPButton);
    folderRow->addWidget(lblCurrentFolder, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(folderRow);
    left->addWidget(CamFolderList, 1);
    auto* tools = new QHBoxLayout;
    tools->addWidget(btnFixRotate);
    tools->addStretch(1);
    tools->addWidget(EraseButton);
    tools->addWidget(AllEraseButton);
    auto* right = new QVBoxLayout;
    right->addWidget(frmView);
    right->addLayout(tools);
    right->addStretch(1);
    auto* panes = new QHBoxLayout;
    panes->addLayout(left, 1);
    panes->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(DownloadButton);
    buttons->addWidget(CancelButton);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(panes, 1);
    whole->addLayout(buttons);
    ui::FixToLayout(this);
}

void frmCamFolderDlg::ConnectHandlers()
{
    // The cast holds only because CreateControls makes the list as a CamFolderListBox; the member
    // is declared as the plain base type. CreateControls must therefore run first.
    auto* list = static_cast<CamFolderListBox*>(CamFolderList);
    connect(list, &QListWidget::itemClicked, this, [this] { CamFolderList_Click(); });
    // A double click on a folder that stays in place would reach this too, and
    // DownloadButton_Click then answers that no picture is chosen.
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { DownloadButton_Click(); });
    list->DeletePressed = [this] { EraseButton_Click(); };
    connect(UPButton, &QPushButton::clicked, this, [this] { UPButton_Click(); });
    connect(btnFixRotate, &QPushButton::clicked, this, [this] { btnFixRotate_Click(); });
    connect(EraseButton, &QPushButton::clicked, this, [this] { EraseButton_Click(); });
    connect(AllEraseButton, &QPushButton::clicked, this, [this] { AllEraseButton_Click(); });
    connect(DownloadButton, &QPushButton::clicked, this, [this] { DownloadButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
}

// ---- Listing ----

std::int32_t frmCamFolderDlg::PictureNumberOf(const QListWidgetItem* entry)
{
    // A null entry gives 0, the same answer as a folder.
    return entry ? entry->data(kPictureNumberRole).toInt() : 0;
}

// Reads the selection, not the current item, since the list can have a current item with nothing
// selected.
std::int32_t frmCamFolderDlg::SelectedPictureNumber() const
{
    const QList<QListWidgetItem*> selected = CamFolderList->selectedItems();
    return selected.size() == 1 ? PictureNumberOf(selected.front()) : 0;
}

std::int32_t frmCamFolderDlg::ChosenPicture() const
{
    const std::int32_t picture = SelectedPictureNumber();
    if (picture == 0)
        ui::MsgBox(QStringLiteral("Фотография не выбрана"));
    return picture;
}

// Selects each folder by number and reads its name back, so PropFolderNo is left on the last one.
// A camera error passes to the caller with the entries added so far still in the list.
std::int32_t frmCamFolderDlg::ListSubFolders()
{
    const std::int32_t count = Qevora2.GetValue(dispid::PropFolderCount, gCameraNo);
    for (std::int32_t i = 1; i <= count; ++i) {
        Qevora2.PutValue(dispid::PropFolderNo, gCameraNo, i);
        auto* entry = new QListWidgetItem(Qevora2.GetText(dispid::PropFolderName, gCameraNo));
        entry->setData(kPictureNumberRole, 0);
        CamFolderList->addItem(entry);
    }
    return count;
}

// Works like ListSubFolders and leaves the camera's current picture on the last one listed. That
// is why the thumbnail and the download both put PropCurrentPicture again before they read.
void frmCamFolderDlg::ListPictures()
{
    const std::int32_t count = Qevora2.GetValue(dispid::PropPicCount, gCameraNo);
    for (std::int32_t i = 1; i <= count; ++i) {
        Qevora2.PutValue(dispid::PropCurrentPicture, gCameraNo, i);
        auto* entry = new QListWidgetItem(Qevora2.GetText(dispid::PropFileName, gCameraNo));
        entry->setData(kPictureNumberRole, i);
        CamFolderList->addItem(entry);
    }
}

// Takes the exception in flight, so it may be called only while a catch block is active.
void frmCamFolderDlg::ShowErrorNumber()
{
    const vt::ErrorInfo failure = TakeCurrentException();
    ui::MsgBox(QString::number(SignedErrorNumber(failure.number)));
}

bool frmCamFolderDlg::Form_Load()
{
    // Binding stands outside the try block: a failure here passes to the caller and is not shown
    // as a number.
    Qevora2.Bind(camera_.QevoraCommon1);
    frmPhoto->hide();
    lblCurrentFolder->clear();
    try {
        CamFolderList->clear();
        lblCurrentFolder->setText(QStringLiteral("\\"));
        Qevora2.PutText(dispid::PropFolderName, gCameraNo, QStringLiteral("\\"));
        ListSubFolders();
        return true;
    } catch (...) {
        ShowErrorNumber();
        // Form_Load also serves the Up button, when the modal window is already on screen, so a
        // failure has to close it and not just report false.
        CloseBrowser();
        return false;
    }
}

// Goes straight back to the card's root, however deep the current folder is. The client is bound
// again on the way.
void frmCamFolderDlg::UPButton_Click() { Form_Load(); }

// The caller must have selected the picture and set DataSize to the size of the very data it asks
// for. The size fixes both the buffer and the whole that the progress handler measures against.
QByteArray frmCamFolderDlg::ReceiveData(com::DISPID dataMember)
{
    // Also keeps a negative size from turning into a huge unsigned buffer length.
    if (DataSize <= 0)
        return {};
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(DataSize));
    Qevora2.ReceiveBytes(dataMember, gCameraNo, DataSize, buffer);
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), DataSize);
}

void frmCamFolderDlg::CamFolderList_Click()
{
    QListWidgetItem* entry = CamFolderList->currentItem();
    if (!entry)
        return;
    // Number and name are copied out first, because clearing the list below deletes the entry.
    const std::int32_t picture = PictureNumberOf(entry);
    const QString name = entry->text();
    ui::SetMousePointer(ui::Pointer::Hourglass);
    try {
        if (picture == 0) {
            lblCurrentFolder->setText(name);
            CamFolderList->clear();
            Qevora2.PutText(dispid::PropFolderName, gCameraNo, name);
            // Pictures are listed only in a folder without sub-folders. A folder with 3
            // sub-folders shows those 3 entries and no pictures.
            if (ListSubFolders() == 0)
                ListPictures();
        } else {
            // Hidden while it is loaded, turned and fitted, so the operator does not see the
            // unturned picture. For an empty index it stays hidden.
            LeadIndexView->hide();
            Qevora2.PutValue(dispid::PropCurrentPicture, gCameraNo, picture);
            DataSize = Qevora2.PictureDataSize(dispid::PropIndexSize, gCameraNo);
            const QByteArray index = ReceiveData(dispid::GetIndex);
            if (index.isEmpty()) {
                // A picture without an index has no thumbnail to show.
                LeadIndexView->FreeBitmap();
            } else {
                LeadIndexView->LoadFromMemory(index);
                // Angles are in hundredths of a degree. With QuarterTurns at 3 this is 27000, or
                // 270 degrees, so each new thumbnail appears turned as the operator left the last
                // one.
                LeadIndexView->RotateBitmap(QuarterTurns * 9000, 1, kWhite);
                imaging::FitLeadInFrame(*LeadIndexView, imaging::AreaOf(*frmPhoto));
                LeadIndexView->show();
            }
        }
        ui::SetMousePointer(ui::Pointer::Default);
    } catch (...) {
        ui::SetMousePointer(ui::Pointer::Default);
        // The picture branch may have hidden the view before it failed.
        LeadIndexView->show();
        ShowErrorNumber();
    }
}

// ---- The thumbnail's quarter turns ----

void frmCamFolderDlg::btnFixRotate_Click()
{
    if (LeadIndexView->Bitmap() == 0)
        return;
    ShowErrors([&] {
        // Counts 0, 1, 2, 3 and back to 0, since four quarter turns are a full circle.
        QuarterTurns = QuarterTurns < 3 ? static_cast<std::int16_t>(QuarterTurns + 1) : std::int16_t{0};
        LeadIndexView->hide();
        // Just one more quarter turn: the bitmap on view already has the earlier ones from its
        // loading or from previous clicks.
        LeadIndexView->RotateBitmap(9000, 1, kWhite);
        imaging::FitLeadInFrame(*LeadIndexView, imaging::AreaOf(*frmPhoto));
        LeadIndexView->Repaint();
        LeadIndexView->show();
    });
}

// ---- Download ----

void frmCamFolderDlg::DownloadButton_Click()
{
    const std::int32_t picture = ChosenPicture();
    if (picture == 0)
        return;
    ui::SetMousePointer(ui::Pointer::Hourglass);
    try {
        Qevora2.PutValue(dispid::PropCurrentPicture, gCameraNo, picture);
        DataSize = Qevora2.PictureDataSize(dispid::PropPicSize, gCameraNo);
        // A picture of no bytes: nothing to download.
        if (DataSize > 0) {
            lblDownload->setText(QStringLiteral("Выгружено: 0%"));
            frmPhoto->show();
            frmPhoto->raise();
            // Painted at once, because the read that follows holds up the handler and an ordinary
            // update would wait for the event loop.
            frmPhoto->repaint();
            const QByteArray data = ReceiveData(dispid::GetPicture);
            frmPhoto->hide();
            LeadDwnLoad->LoadFromMemory(data);
            // The picture itself is handed over unturned; only the number of quarter turns goes
            // along.
            gFixRotate = QuarterTurns;
            if (camera_.Workspace) {
                // The hand-over has to come before CloseBrowser, which frees the bitmap of
                // LeadDwnLoad.
                camera_.Workspace->LeadSource->SetBitmap(*LeadDwnLoad);
                camera_.PhotoReceived = true;
            }
            // Closes directly and not through CancelButton_Click, which would set PhotoReceived
            // back to false.
            CloseBrowser();
        }
        ui::SetMousePointer(ui::Pointer::Default);
    } catch (...) {
        frmPhoto->hide();
        ui::SetMousePointer(ui::Pointer::Default);
        ShowCurrentException();
    }
}

void frmCamFolderDlg::Qevora2_FileProgress(std::int32_t, std::int32_t nBytes)
{
    // DataSize is the whole for an index as well as for a picture; only the picture's download has
    // the panel visible.
    ShowDownloadProgress(*lblDownload, nBytes, DataSize);
}

// ---- Erasing ----

void frmCamFolderDlg::EraseButton_Click()
{
    const std::int32_t picture = ChosenPicture();
    if (picture == 0)
        return;
    if (ui::MsgBox(QStringLiteral("Вы действительно хотите удалить кадр?"), ui::MsgButtons::YesNo,
                   ui::MsgIcon::Question) != ui::MsgResult::Yes)
        return;
    try {
        Qevora2.ErasePictureByNumber(gCameraNo, picture);
        LeadIndexView->FreeBitmap();
        LeadIndexView->Repaint();
        // Listing afresh renews the stored numbers. If picture 2 of 3 is erased and the camera
        // then counts 2, the entries become 1 and 2. Pictures alone suffice, as a selectable
        // picture means a folder without sub-folders.
        CamFolderList->clear();
        ListPictures();
    } catch (...) {
        ShowErrorNumber();
    }
}

void frmCamFolderDlg::AllEraseButton_Click()
{
    // Needs no selected entry, unlike the erasing of one picture, so this question is the only
    // stop before the camera is told to erase.
    if (ui::MsgBox(QStringLiteral("Вы действительно хотите удалить все кадры?"), ui::MsgButtons::YesNo,
                   ui::MsgIcon::Question) != ui::MsgResult::Yes)
        return;
    ui::SetMousePointer(ui::Pointer::Hourglass);
    ShowErrors([&] {
        Qevora2.EraseAll(gCameraNo);
        LeadIndexView->FreeBitmap();
        LeadIndexView->Repaint();
        CamFolderList->clear();
        ListPictures();
    });
    ui::SetMousePointer(ui::Pointer::Default);
}

// ---- Closing ----

void frmCamFolderDlg::CancelButton_Click()
{
    // Cancel, Escape and the close box all end here, and the caller then sees that no picture was
    // taken.
    camera_.PhotoReceived = false;
    CloseBrowser();
}

void frmCamFolderDlg::closeEvent(QCloseEvent* event)
{
    // The close box closes the browser as Cancel does.
    event->ignore();
    CancelButton_Click();
}

// Escape comes this way. The base class would only hide the dialog and leave the camera control
// bound.
void frmCamFolderDlg::reject() { CancelButton_Click(); }

void frmCamFolderDlg::CloseBrowser()
{
    hide();
    Form_Unload();
}

// Can run three times for one browser: from CloseBrowser, at the end of ShowBrowser and in the
// destructor. Each step added here must tolerate that.
void frmCamFolderDlg::Form_Unload()
{
    Qevora2.Unbind();
    LeadIndexView->FreeBitmap();
    LeadDwnLoad->FreeBitmap();
}
