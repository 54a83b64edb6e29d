// The workspace's menu bar, the glue handlers of its menus, load button and step frames, the
// guide-stop key, the no-photo state of the tools and the shutdown.

#include "workspace/TrimAndRotate.h"
#include "workspace/MenuCheckMarks.h"
#include "workspace/frmAbout.h"
#include "workspace/frmMain.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "settings/Settings.h"
#include "ui/Events.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

#include <filesystem>
#include <system_error>

namespace {

// Runs a handler so that no exception leaves it; a failure is shown through the error catalogue.
template <class F>
void ShowAndEnd(F&& f) {
    ShowErrors(std::forward<F>(f));
}

// For steps whose failure should neither be shown nor stop what follows, such as the single steps
// of the shutdown.
template <class F>
void Ignore(F&& f) {
    IgnoreErrors(std::forward<F>(f));
}

// The bits add up: Shift is 1, Ctrl 2 and Alt 4, so Ctrl with Alt gives 6. Form_KeyDown tests them
// one by one.
int ShiftBits(Qt::KeyboardModifiers m) {
    int shift = 0;
    if (m & Qt::ShiftModifier) shift |= 1;
    if (m & Qt::ControlModifier) shift |= 2;
    if (m & Qt::AltModifier) shift |= 4;
    return shift;
}

// The classic key code of a Qt key, for the keys the window's key handler looks at.
int KeyCodeOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Escape: return 27;
    case Qt::Key_F1: return 112;
    default:
        // Qt numbers letters and digits by their character codes, 65 to 90 and 48 to 57, which are
        // the classic key codes too, so they pass unchanged.
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return qtKey;
        // Zero stands for a key of no interest; no test in Form_KeyDown matches it.
        return 0;
    }
}

}  // namespace

// Builds the menu tree and fills the action members. It has to run before ConnectHandlers, which
// connects those actions, and whose handlers rely on the check mark step at the end of this method
// having been connected first.
void TrimAndRotate::CreateMenus() {
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("TrimAndRotateMenuBar"));
    // Keeps the bar a widget of this window on platforms that would otherwise move it to the
    // system's menu bar.
    menuBar_->setNativeMenuBar(false);
    menuBar_->hide();

    auto menu = [&](QWidget* parent, const char* name, const char* caption) {
        auto* m = new QMenu(QString::fromUtf8(caption), parent);
        m->setObjectName(QString::fromLatin1(name));
        // The menu and its action share one name, so a search by name finds either of them,
        // depending on the type asked for.
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        // The parent is either the bar or another menu. The cast in the other branch is unchecked,
        // so no other kind of widget may be passed.
        if (auto* bar = qobject_cast<QMenuBar*>(parent))
            bar->addMenu(m);
        else
            static_cast<QMenu*>(parent)->addMenu(m);
        return m;
    };
    // Captions are read as UTF-8 because they hold Cyrillic text; object names are plain Latin.
    // Without a key the item gets no shortcut.
    auto item = [&](QMenu* m, const char* name, const char* caption, QKeySequence key = {}) {
        auto* a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
            // The bar is hidden, and Qt does not fire a shortcut whose action sits only in a
            // hidden bar, so the action is added to the window too.
            addAction(a);  // the shortcut works while the workspace's window is active
        }
        return a;
    };
    auto bar = [&](QMenu* m, const char* name) {
        auto* a = m->addSeparator();
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };

    mnuFile = menu(menuBar_, "mnuFile", "&Файл");
    mnuFileOpen = item(mnuFile, "mnuFileOpen", "&Выбрать и открыть файл", QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuDefaultFileOpen = item(mnuFile, "mnuDefaultFileOpen", "&Открыть файл выгрузки", QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuFileCamera = item(mnuFile, "mnuFileCamera", "С&фотографировать", QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuFileTwain = item(mnuFile, "mnuFileTwain", "О&ткрыть из Twain", QKeySequence(Qt::CTRL | Qt::Key_T));
    mnuFileBar0 = bar(mnuFile, "mnuFileBar0");
    mnuFileSave = item(mnuFile, "mnuFileSave", "&Сохранить как ...");
    // Starts disabled because there is no photo to save yet.
    mnuFileSave->setEnabled(false);
    mnuFileBar1 = bar(mnuFile, "mnuFileBar1");
    mnuFilePrinterSetup = item(mnuFile, "mnuFilePrinterSetup", "&Настройка печати");
    mnuFilePrint = item(mnuFile, "mnuFilePrint", "&Печать", QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuFileBar2 = bar(mnuFile, "mnuFileBar2");
    mnuFileExit = item(mnuFile, "mnuFileExit", "&Выход");

    mnuImage = menu(menuBar_, "mnuImage", "&Изображение");
    mnuImageInEditor = item(mnuImage, "mnuImageInEditor", "&Открыть внутренний редактор");
    mnuImageOutEditor = item(mnuImage, "mnuImageOutEditor", "&Передать во внешний редактор");
    mnuImageRotate = menu(mnuImage, "mnuImageRotate", "&Повернуть");
    mnuImageRotate90 = item(mnuImageRotate, "mnuImageRotate90", "&90 град.");
    mnuImageRotate180 = item(mnuImageRotate, "mnuImageRotate180", "&180 град.");
    mnuImageRotate270 = item(mnuImageRotate, "mnuImageRotate270", "&270 град.");
    mnuImageColBW = menu(mnuImage, "mnuImageColBW", "&Цвет/ЧБ");
    // The position in the list is the number ConnectHandlers passes to mnuImageColBWType_Click: 0
    // for black and white, 1 for colour.
    mnuImageColBWType = {item(mnuImageColBW, "mnuImageColBWType(0)", "&Черно-белая"),
                         item(mnuImageColBW, "mnuImageColBWType(1)", "&Цветная")};
    mnuImageAdjustBtn = item(mnuImage, "mnuImageAdjustBtn", "&Корректировать");
    mnuImageProfile = item(mnuImage, "mnuImageProfile", "&Создать профиль");
    mnuImageShape = menu(mnuImage, "mnuImageShape", "&Углы и растушевка");
    // The order is fixed: a caption's position is the shape number given to
    // mnuImageShapeType_Click and compared with gShapeType. The oval is number 3.
    static const char* shapeCaptions[] = {"&Нет", "&Правый угол", "&Левый угол", "&Овал", "П&равая четверь круга",
                                          "Л&евая четверть круга"};
    // The bound has to match the number of captions above.
    for (int i = 0; i < 6; ++i) {
        // The name is held in a local because `item` takes a bare pointer, which has to stay valid
        // during the call.
        const QByteArray name = "mnuImageShapeType(" + QByteArray::number(i) + ")";
        mnuImageShapeType.push_back(item(mnuImageShape, name.constData(), shapeCaptions[i]));
    }
    mnuImageBar0 = bar(mnuImage, "mnuImageBar0");
    mnuImageProportionBtn = item(mnuImage, "mnuImageProportionBtn", "&Изменить пропорции");
    mnuImageProportionBtn->setEnabled(false);

    mnuView = menu(menuBar_, "mnuView", "&Вид");
    mnuViewRuler = item(mnuView, "mnuViewRuler", "Линейки");
    mnuViewFrameBar3 = bar(mnuView, "mnuViewFrameBar3");
    mnuViewFrame = menu(mnuView, "mnuViewFrame", "&Рамка кадрирования");
    mnuViewFrameSimple = item(mnuViewFrame, "mnuViewFrameSimple", "&Простая");
    mnuViewFrameOval = item(mnuViewFrame, "mnuViewFrameOval", "&С прицелом");
    mnuViewFrameBar0 = bar(mnuViewFrame, "mnuViewFrameBar0");
    mnuViewFrameShadow = item(mnuViewFrame, "mnuViewFrameShadow", "&Затенять невыделенное");
    mnuViewFrameMem = item(mnuViewFrame, "mnuViewFrameMem", "Как &последняя");
    mnuViewFrameOvalColor = item(mnuViewFrame, "mnuViewFrameOvalColor", "&Настроить цвет");
    mnuViewFrameBar2 = bar(mnuView, "mnuViewFrameBar2");
    mnuViewAdjustMonitor = item(mnuView, "mnuViewAdjustMonitor", "П&одстройка монитора");

    mnuOptions = menu(menuBar_, "mnuOptions", "&Сервис");
    mnuOptionsPhotoSizes = item(mnuOptions, "mnuOptionsPhotoSizes", "Форматы фотографий");
    mnuOptionsBar0 = bar(mnuOptions, "mnuOptionsBar0");
    mnuOptionsCounter = menu(mnuOptions, "mnuOptionsCounter", "С&четчик печати");
    mnuOptionsDetailCounterReport = item(mnuOptionsCounter, "mnuOptionsDetailCounterReport", "&Детальный Отчет");
    mnuOptionsCounterReport = item(mnuOptionsCounter, "mnuOptionsCounterReport", "Итоговый &Отчет");
    mnuOptionsCounterReset = item(mnuOptionsCounter, "mnuOptionsCounterReset", "О&бнулить");
    mnuOptionsBar1 = bar(mnuOptions, "mnuOptionsBar1");
    mnuOptionsAdjust = menu(mnuOptions, "mnuOptionsAdjust", "&Параметры");
    mnuOptionsLoad = item(mnuOptionsAdjust, "mnuOptionsLoad", "&Загрузки");
    mnuOptionsOval = item(mnuOptionsAdjust, "mnuOptionsOval", "&Растушевки");
    mnuOptionsOutEditor = item(mnuOptionsAdjust, "mnuOptionsOutEditor", "&Внешний редактор");
    mnuOptionsBar2 = bar(mnuOptions, "mnuOptionsBar2");
    mnuOptionsStartGuide = item(mnuOptions, "mnuOptionsStartGuide", "&Запустить демонстрационный Гид");

    mnuUndo = menu(menuBar_, "mnuUndo", "&Отменить");
    mnuUndoFraming = item(mnuUndo, "mnuUndoFraming", "&Кадрирование");

    mnuHelp = menu(menuBar_, "mnuHelp", "&?");
    // F1 is only part of the caption here and not a registered shortcut; choosing the item sends
    // an F1 key press from mnuHelpContents_Click.
    mnuHelpContents = item(mnuHelp, "mnuHelpContents", "&Вызов справки     F1");
    mnuHelpBar0 = bar(mnuHelp, "mnuHelpBar0");
    mnuAbout = item(mnuHelp, "mnuAbout", "&О программе");

    // Check marks belong to the handlers: an item never toggles itself when chosen.
    for (QAction* a : menuBar_->findChildren<QAction*>()) {
        // Separators and actions that open a submenu carry no mark of their own.
        if (a->isSeparator() || a->menu()) continue;
        a->setCheckable(true);
        // Qt toggles a checkable action before it emits triggered, and slots run in the order they
        // were connected. This one therefore restores the old mark before the item's handler reads
        // it. For hidden rulers: Qt checks the item, this unchecks it, and mnuViewRuler_Click sees
        // it unchecked and turns the rulers on.
        connect(a, &QAction::triggered, a, [a](bool checked) {
            // Keeps the correction silent, so no toggled or changed signal goes out for it.
            const QSignalBlocker block(a);
            a->setChecked(!checked);
        });
    }
    // Comes after the loop, when the items are already checkable.
    for (QMenu* m : menuBar_->findChildren<QMenu*>()) vt::workspace::ShowCheckMarksOnlyWhenChecked(m);
}

// Joins every control to its handler. Run it once, after the menus and controls exist: a second
// run would connect the signals again and make each handler run twice per click.
void TrimAndRotate::ConnectHandlers() {
    ConnectPipelineHandlers();
    ConnectPhotoHandlers();
    ConnectFrameToolHandlers();
    ConnectPreviewHandlers();
    ConnectGuideHandlers();
    ConnectSourcesHandlers();
    // The window is the context object, so Qt drops these connections when it is destroyed.
    auto on = [this](QAction* a, void (TrimAndRotate::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    on(mnuFileOpen, &TrimAndRotate::mnuFileOpen_Click);
    on(mnuDefaultFileOpen, &TrimAndRotate::mnuDefaultFileOpen_Click);
    on(mnuFileCamera, &TrimAndRotate::mnuFileCamera_Click);
    on(mnuFileTwain, &TrimAndRotate::mnuFileTwain_Click);
    on(mnuFileSave, &TrimAndRotate::mnuFileSave_Click);
    on(mnuFilePrinterSetup, &TrimAndRotate::mnuFilePrinterSetup_Click);
    on(mnuFilePrint, &TrimAndRotate::mnuFilePrint_Click);
    on(mnuFileExit, &TrimAndRotate::mnuFileExit_Click);
    on(mnuImageInEditor, &TrimAndRotate::mnuImageInEditor_Click);
    on(mnuImageOutEditor, &TrimAndRotate::mnuImageOutEditor_Click);
    on(mnuImageRotate90, &TrimAndRotate::mnuImageRotate90_Click);
    on(mnuImageRotate180, &TrimAndRotate::mnuImageRotate180_Click);
    on(mnuImageRotate270, &TrimAndRotate::mnuImageRotate270_Click);
    // The index is captured by value, so each action keeps its own number after the loop has moved
    // on.
    for (int i = 0; i < int(mnuImageColBWType.size()); ++i)
        connect(mnuImageColBWType[std::size_t(i)], &QAction::triggered, this,
                [this, i] { mnuImageColBWType_Click(std::int16_t(i)); });
    on(mnuImageAdjustBtn, &TrimAndRotate::mnuImageAdjustBtn_Click);
    on(mnuImageProfile, &TrimAndRotate::mnuImageProfile_Click);
    for (int i = 0; i < int(mnuImageShapeType.size()); ++i)
        connect(mnuImageShapeType[std::size_t(i)], &QAction::triggered, this,
                [this, i] { mnuImageShapeType_Click(std::int16_t(i)); });
    on(mnuImageProportionBtn, &TrimAndRotate::mnuImageProportionBtn_Click);
    on(mnuViewRuler, &TrimAndRotate::mnuViewRuler_Click);
    on(mnuViewFrameSimple, &TrimAndRotate::mnuViewFrameSimple_Click);
    on(mnuViewFrameOval, &TrimAndRotate::mnuViewFrameOval_Click);
    on(mnuViewFrameShadow, &TrimAndRotate::mnuViewFrameShadow_Click);
    on(mnuViewFrameMem, &TrimAndRotate::mnuViewFrameMem_Click);
    on(mnuViewFrameOvalColor, &TrimAndRotate::mnuViewFrameOvalColor_Click);
    on(mnuViewAdjustMonitor, &TrimAndRotate::mnuViewAdjustMonitor_Click);
    on(mnuOptionsPhotoSizes, &TrimAndRotate::mnuOptionsPhotoSizes_Click);
    on(mnuOptionsDetailCounterReport, &TrimAndRotate::mnuOptionsDetailCounterReport_Click);
    on(mnuOptionsCounterReport, &TrimAndRotate::mnuOptionsCounterReport_Click);
    on(mnuOptionsCounterReset, &TrimAndRotate::mnuOptionsCounterReset_Click);
    on(mnuOptionsLoad, &TrimAndRotate::mnuOptionsLoad_Click);
    on(mnuOptionsOval, &TrimAndRotate::mnuOptionsOval_Click);
    on(mnuOptionsOutEditor, &TrimAndRotate::mnuOptionsOutEditor_Click);
    on(mnuOptionsStartGuide, &TrimAndRotate::mnuOptionsStartGuide_Click);
    on(mnuUndoFraming, &TrimAndRotate::mnuUndoFraming_Click);
    on(mnuHelpContents, &TrimAndRotate::mnuHelpContents_Click);
    on(mnuAbout, &TrimAndRotate::mnuAbout_Click);

    frStep.ForEach([this](int i, ws::StepFrame* f) {
        connect(f, &ws::StepFrame::Clicked, this, [this, i] { ShowAndEnd([&] { frStep_Click(i); }); });
    });
    connect(ShootBtn, &QPushButton::clicked, this, [this] { ShootBtn_Click(); });
    // The clicked signal comes only from the left button, so the right click that opens the
    // loading options needs this separate signal.
    connect(ShootBtn, &ws::MouseButton::MouseDown, this, [this](int button, int shift, long x, long y) {
        ShowAndEnd([&] { ShootBtn_MouseDown(button, shift, x, y); });
    });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { ShowAndEnd([&] { PrintBtn_Click(); }); });
    connect(btnAccum, &QPushButton::clicked, this, [this] { btnAccum_Click(); });
    connect(btnShowAccum, &QPushButton::clicked, this, [this] { btnShowAccum_Click(); });
    connect(BtnInEditor, &QPushButton::clicked, this, [this] { BtnInEditor_Click(); });
    connect(btnOutEditor, &QPushButton::clicked, this, [this] { btnOutEditor_Click(); });
    // This signal also fires when code changes the index, so the handler does not run for user
    // choices alone.
    connect(PhSizeCmb, &QComboBox::currentIndexChanged, this, [this] { ShowAndEnd([&] { PhSizeCmb_Click(); }); });
    // Unlike textEdited, textChanged also reports text set by code.
    connect(PhQtyText, &QLineEdit::textChanged, this, [this] { ShowAndEnd([&] { PhQtyText_Change(); }); });
    // Enter moves the focus on, and leaving the box hands its number to the scroll bar.
    connect(PhQtyText, &QLineEdit::returnPressed, this, [this] { ui::SendKey(Qt::Key_Tab, PhQtyText); });
    // Qt emits this both on Enter and when the box loses the focus.
    connect(PhQtyText, &QLineEdit::editingFinished, this, [this] { ShowAndEnd([&] { PhQtyText_LostFocus(); }); });
    connect(PhQtySlider, &QAbstractSlider::valueChanged, this, [this] { ShowAndEnd([&] { PhQtySlider_Change(); }); });
    connect(cmbZoomPrv, &QComboBox::currentIndexChanged, this, [this] { ShowAndEnd([&] { cmbZoomPrv_Click(); }); });
    connect(chkMultiPrint, &QCheckBox::toggled, this, [this] { ShowAndEnd([&] { chkMultiPrint_Click(); }); });
    connect(chkAllowPhRotate, &QCheckBox::toggled, this,
            [this] { ShowAndEnd([&] { chkAllowPhRotate_Click(); }); });
    // The profile button opens the adjustment window as its menu item does.
    connect(btnImageProfile, &QPushButton::clicked, this, [this] { mnuImageProfile_Click(); });
    connect(btnColorMode, &QPushButton::clicked, this, [this] { btnColorMode_Click(); });
    connect(btnAdjust, &QPushButton::clicked, this, [this] { btnAdjust_Click(); });
}

// ---- Key preview ----

bool TrimAndRotate::eventFilter(QObject* watched, QEvent* e) {
    // Looks at key presses before the target widget gets them, translates key and modifiers to the
    // classic codes and passes them to Form_KeyDown.
    if (e->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // isAncestorOf is true only inside the same window, so keys typed in a separate dialog are
        // left out even if the dialog is a child of the workspace. A key that travels up through
        // several widgets may come here more than once, which does no harm as the handler only
        // sets a flag.
        if (w && (w == this || isAncestorOf(w))) {
            auto* key = static_cast<QKeyEvent*>(e);
            Form_KeyDown(KeyCodeOf(key->key()), ShiftBits(key->modifiers()));
        }
    }
    return false;  // the focused control receives the key as usual
}

void TrimAndRotate::Form_KeyDown(int keyCode, int shift) {
    Ignore([&] {
        const bool ctrl = (shift & 2) != 0;
        const bool alt = (shift & 4) != 0;
        // Ctrl+End, or Ctrl+Alt+Delete, asks the guide to stop. Only a flag is set here, so the
        // guide ends when it next looks at the flag and not inside the key event.
        if ((keyCode == 35 && ctrl) || (keyCode == 46 && ctrl && alt)) GuideStopRequested = true;
    });
}

// ---- No-photo state ----

void TrimAndRotate::EnableImageTools() {
    // This method only switches tools off; the one exception is the oval settings item, which
    // follows the shape. Disabling a submenu's menuAction greys out the whole submenu.
    for (QAction* a : {mnuImageShape->menuAction(), mnuFileSave, mnuFilePrint, mnuImageOutEditor})
        a->setEnabled(false);
    btnOutEditor->setEnabled(false);
    mnuImageInEditor->setEnabled(false);
    BtnInEditor->setEnabled(false);
    for (QAction* a : {mnuImageRotate->menuAction(), mnuUndoFraming, mnuImageProportionBtn, mnuViewAdjustMonitor})
        a->setEnabled(false);
    // Depends on the chosen shape and not on a photo: 3 is the oval, the only shape these settings
    // belong to.
    mnuOptionsOval->setEnabled(gShapeType == 3);
    // The casts give the list a single element type, without which the buttons' different classes
    // would not fit in one loop.
    for (QWidget* w : {static_cast<QWidget*>(PrintBtn), static_cast<QWidget*>(btnAccum),
                       static_cast<QWidget*>(btnCut), static_cast<QWidget*>(btnFixRotate),
                       static_cast<QWidget*>(btnUndoFraming)})
        w->setEnabled(false);
    mnuImageColBW->menuAction()->setEnabled(false);
    // The tilt slider goes with the other photo tools: moving it without a photo has nothing to turn.
    RotateSlider->setEnabled(false);
}

// ---- Step frames and the load button ----

void TrimAndRotate::frStep_Click(int index) {
    // Finds the step frame that holds a button by asking each frame whether it is an ancestor, so
    // the layout can change without changing any numbers here. The result is -1 when no frame
    // holds it.
    auto frameOf = [this](QWidget* button) {
        int found = -1;
        frStep.ForEach([&](int i, ws::StepFrame* f) {
            if (f->isAncestorOf(button)) found = i;
        });
        return found;
    };
    // A click anywhere on a step frame acts as a click on the button inside it. If both buttons
    // shared a frame, loading would win.
    if (index == frameOf(ShootBtn)) {
        ShootBtn_Click();
    } else if (index == frameOf(PrintBtn) && PrintBtn->isEnabled()) {
        PrintBtn_Click();
    }
}

void TrimAndRotate::ShootBtn_Click() {
    ShowAndEnd([&] {
        // Loading a photo by hand ends the command-line mode, so Form_Unload will ask before
        // closing.
        FileFromCommandLine = false;
        // The source is stored as text and its leading number is used. The File menu items pass a
        // fixed number instead: 0 to choose a file, 1 for the default file, 2 for the camera.
        const std::int16_t source = vt::ToInt16(vt::LeadingNumber(gOpenPhotoFrom.toStdString()));
        // gFixRotate hands the quarter turns made so far to the new photo.
        GetPhoto(source, gFixRotate, true, gOpenPhotoFileName);
    });
}

void TrimAndRotate::ShootBtn_MouseDown(int button, int, long, long) {
    // Button 2 is the right one; the left click arrives through ShootBtn_Click.
    if (button == 2) mnuOptionsLoad_Click();
}

// ---- File menu ----

void TrimAndRotate::mnuFileOpen_Click() {
    ShowAndEnd([&] {
        FileFromCommandLine = false;
        // Source 0 is fixed, whatever source the load button is set to.
        GetPhoto(0, gFixRotate, true, QString());
    });
}

void TrimAndRotate::mnuDefaultFileOpen_Click() {
    // Opens the operator's default photo file, the same file the load button opens for the
    // "default file" source.
    ShowAndEnd([&] {
        FileFromCommandLine = false;
        GetPhoto(1, gFixRotate, true, gOpenPhotoFileName);
    });
}

void TrimAndRotate::mnuFileCamera_Click() {
    ShowAndEnd([&] {
        FileFromCommandLine = false;
        // Source 2 is the camera, independent of gOpenPhotoFrom.
        GetPhoto(2, gFixRotate, true, QString());
    });
}

void TrimAndRotate::mnuFileExit_Click() {
    ShowAndEnd([&] {
        // The workspace lives in the main window: closing that closes the workspace first.
        window()->close();
    });
}

void TrimAndRotate::ShowAboutWindow()
{
    // The main window owns the dialog when there is one; otherwise the workspace does.
    ShowErrors([&] { frmAbout::ShowAbout(gFrmMain ? static_cast<QWidget*>(gFrmMain) : this); });
}

void TrimAndRotate::mnuHelpContents_Click() {
    Ignore([&] {
        // Help is asked of the window the user is working in, and of this window when none is
        // active.
        QWidget* target = QApplication::activeWindow() ? QApplication::activeWindow() : window();
        // Both events can live on the stack, because sendEvent delivers them before it returns and
        // does not take ownership.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
        // The key goes to the focused control, as a real F1 would, so the help can depend on where
        // the user is. Without a focused control the window gets it.
        QWidget* receiver = target->focusWidget() ? target->focusWidget() : target;
        QApplication::sendEvent(receiver, &press);
        QApplication::sendEvent(receiver, &release);
    });
}

// ---- Shutdown ----

void TrimAndRotate::closeEvent(QCloseEvent* e) {
    // Once Form_Unload has finished, a further close is accepted at once, without a second
    // question or clean-up.
    if (unloaded_) {
        e->accept();
        return;
    }
    // During the guide a close asks it to stop; the close comes again after its clean-up.
    if (GuideInterceptsClose()) {
        e->ignore();
        return;
    }
    bool cancel = false;
    // Form_Unload sets `cancel` only when the user declines; in that case the window stays open
    // and nothing has been released.
    Form_Unload(cancel);
    if (cancel)
        e->ignore();
    else
        e->accept();
}

// Deletes the regular files directly inside a folder and leaves subfolders, links and the folder
// itself. Errors are not reported, and a missing folder simply ends the call.
void EmptyFolderFiles(const QString& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir(folder.toStdString());
    // The folder itself must be a real folder: a link in its place is not followed.
    if (!fs::is_directory(fs::symlink_status(dir, ec))) return;
    fs::directory_iterator it(dir, ec), end;
    // Both the opening and each step report through `ec` instead of throwing; an error in either
    // ends the loop.
    for (; !ec && it != end; it.increment(ec)) {
        // Each entry has its own error code, so a file that cannot be read or removed does not
        // stop the loop through `ec`.
        std::error_code entryError;
        // symlink_status looks at the entry itself, so a link to a file does not count as a
        // regular file and is passed over.
        if (!fs::is_regular_file(it->symlink_status(entryError))) continue;
        fs::remove(it->path(), entryError);  // a file that cannot go is skipped
    }
}

void TrimAndRotate::EmptyTempFolder() { EmptyFolderFiles(gAppPath + QStringLiteral("/Temp")); }

// Stores the options for the next start. Form_Unload calls it while the menu still exists, because
// one value is read from a check mark.
void TrimAndRotate::SaveWorkspaceSettings() {
    auto save = [](const char* key, const QString& value) {
        // Each value is guarded on its own, so one that cannot be written does not keep the others
        // from being saved.
        Ignore([&] { settings::SaveSetting(gAppName, QStringLiteral("PARAMS"), QString::fromLatin1(key), value); });
    };
    auto boolText = [](bool b) { return QString::number(vt::ToVbBool(b)); };
    save("AimFrameMem", boolText(mnuViewFrameMem->isChecked()));
    save("AimingFrameType", gAimingFrameType);
    save("AimingFrameColor", gAimingFrameColor);
    save("ShadowNotFramed", boolText(ShadeOutside));
    save("OpenPhotoFolder", gOpenPhotoFolder);
    save("SelectedImParamName", gSelectedImParamName);
    save("SelectedImParamNameBW", gSelectedImParamNameBW);
    save("pColorMode", boolText(gColorMode));
    // Keeps the quarter turns across sessions, so the turn for later photos outlives the program.
    save("FIXROTATE", QString::number(gFixRotate));
    save("PrvZoom", gPrvZoom);
    save("OptimizePrint", boolText(gOptimizePrint));
    save("RulVis", boolText(RulersVisible));
    save("FormatInd", QString::number(FormatIndex));
}

// Asks, releases the pictures, empties the temporary folder, saves the settings and closes the
// editor, in that order. The steps are guarded separately, so a failure in one does not prevent
// the next.
void TrimAndRotate::Form_Unload(bool& cancel) {
    // No question is asked when the photo came from the command line; the window then closes
    // directly.
    if (!FileFromCommandLine) {
        const ui::MsgResult answer = ui::MsgBox(QStringLiteral("Завершить работу?"), ui::MsgButtons::OKCancel,
                                                ui::MsgIcon::Question);
        if (answer == ui::MsgResult::Cancel) {
            // Returns before anything is released, so work can go on as before.
            cancel = true;
            return;
        }
    }
    // The pictures share one guard: an error at one control skips the rest of this block but not
    // the steps after it.
    Ignore([&] {
        for (imaging::LeadControl* c : {LeadSource, LeadDispl, LeadTemp, LeadShape, LeadDst}) c->FreeBitmap();
        KeptCut = {};
        LEADDlg1.SetSavePicture(nullptr);
        LeadTwain->FreeBitmap();
        PhLead.ForEach([](int, imaging::LeadControl* c) { c->FreeBitmap(); });
    });
    Ignore([&] { EmptyTempFolder(); });
    SaveWorkspaceSettings();
    Ignore([&] { SaveCameraSettingsIfUsed(); });
    Ignore([&] { UnloadEditor(); });
    // Set before EndProgram, so that a close event caused by ending the program goes straight
    // through closeEvent.
    unloaded_ = true;
    // The callback is optional and is called only when one has been set.
    if (EndProgram) EndProgram();
}

// ---- Options and Help menus ----

void TrimAndRotate::mnuOptionsLoad_Click() {
    ShowAndEnd([&] {
        ShowLoadingParameters();
        // gOpenPhotoFrom is read after the settings call returns, so the picture on the load
        // button matches the source chosen there.
        ShowPicture(ShootBtn, vt::ToInt16(vt::LeadingNumber(gOpenPhotoFrom.toStdString())));
    });
}

void TrimAndRotate::mnuAbout_Click() { ShowAndEnd([&] { ShowAboutWindow(); }); }
// Reached from the Options menu and also from a right click on the chosen oval option, through
// optShapeType_MouseUp.
void TrimAndRotate::mnuOptionsOval_Click() { ShowAndEnd([&] { ShowOvalParameters(); }); }
void TrimAndRotate::mnuOptionsStartGuide_Click() { ShowAndEnd([&] { ShowGuidePrompt(); }); }
void TrimAndRotate::mnuOptionsDetailCounterReport_Click() { ShowAndEnd([&] { MakeDetailCounterReport(); }); }
void TrimAndRotate::mnuOptionsCounterReport_Click() { ShowAndEnd([&] { ShowCounterReport(); }); }
void TrimAndRotate::mnuOptionsCounterReset_Click() { ShowAndEnd([&] { ShowCounterReset(); }); }
