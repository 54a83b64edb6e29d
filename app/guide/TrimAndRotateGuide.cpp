// The demonstration guide on the workspace window: the run frame (checks, preparation, the
// run, the final question and the clean-up that puts everything back), the input routines
// the script plays with, and the blinking stop notice.

#include "workspace/TrimAndRotate.h"

#include "guide/GuideBackup.h"
#include "guide/GuideRoutines.h"
#include "guide/GuideRuntime.h"
#include "guide/frmTutorial.h"

#include "correction/AdjustmentProfiles.h"
#include "print/SheetPrinting.h"
#include "workspace/frmMain.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "settings/Settings.h"
#include "ui/Events.h"
#include "ui/Prompter.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

const QString kEnglishLayout = QStringLiteral("00000409");
const QString kGuideColourProfile = QStringLiteral("0s200s0s0s0s0s0s0s0s");
const QString CR = QStringLiteral("\r");

// The script's way to the clean-up without an error message (the keyboard re-check).
struct GuideQuietEnd {};

template <class F>
void Ignore(F&& f) {
    IgnoreErrors(std::forward<F>(f));
}

long Round(double v) { return long(vt::RoundHalfEven(v)); }

QString BatchRegisterPath() { return gAppPath + QStringLiteral("/Photos/Pictreg.str"); }

// While a guide call runs, Ctrl+End (and Ctrl+Alt+Delete where the system passes it on) in any
// window of the program asks the guide to stop. The key still reaches its control.
class StopKeyFilter final : public QObject {
public:
    explicit StopKeyFilter(TrimAndRotate* w) : w_(w) { qApp->installEventFilter(this); }
    ~StopKeyFilter() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            const bool ctrl = k->modifiers() & Qt::ControlModifier;
            const bool alt = k->modifiers() & Qt::AltModifier;
            if ((k->key() == Qt::Key_End && ctrl) || (k->key() == Qt::Key_Delete && ctrl && alt))
                w_->GuideStopRequested = true;
        }
        return false;
    }

private:
    TrimAndRotate* w_;
};

// A flag that is set for a scope and cleared at its end.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

QString FinalQuestion() {
    static const char* lines[] = {
        "Сеанс работы гида закончен.",
        "",
        "Кроме того, в программе:",
        "   -добавление любых новых форматов в список форматов фотографий;",
        "   -загрузка изображения из любой цифровой фотокамеры, со сканера, с CD, и т.д.;",
        "   -автоматическое открытие окна проводника при подключении фотокамеры к USB;",
        "   -управление фотокамерами Korvell с компьютера:",
        "   -ретушь и смена формы одежды;",
        "   -подстройка монитора по результатам печати принтера;",
        "   -добавление текста (например, рекламы Вашей фотостудии) под каждым блоком;",
        "   -полуавтоматический режим цветокоррекции;",
        "   -подготовка файлов для печати фотографий на цифровых минилабах.",
        "",
        "Более полную информацию по работе с программой Вы можете получить из файла справки.",
        "Для вызова справки закройте зто окно и нажмите клавишу F1.",
        "",
        "",
        "Хотите посмотреть еще раз?"};
    QStringList text;
    for (const char* l : lines) text << QString::fromUtf8(l);
    return text.join(CR);
}

void ShowKeyboardMessage() {
    ui::MsgBox(QStringLiteral("Невозможно произвести переключение клавиатуры на Английский язык.") +
                   QStringLiteral("В данной системе Гид работать не будет."),
               ui::MsgButtons::OK, ui::MsgIcon::Critical);
}

void ShowTipColour(QLineEdit* tip, long colour) {
    QPalette pal = tip->palette();
    pal.setColor(QPalette::Base, QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    tip->setPalette(pal);
}

// Activation and focus reach the program as events of the window system, a little after the
// program asked for them: a check waits this long for them before it fails.
constexpr int kWindowSystemWaitMs = 2000;

bool AwaitWindowSystem(vt::guide::GuideRuntime& rt, const std::function<bool()>& done) {
    const auto asked = [&] {
        ui::FollowWindowSystemFocus();
        return done();
    };
    return asked() || rt.Clock->WaitUntil(asked, kWindowSystemWaitMs);
}

// The error path's message: the error catalogue shows the error being handled.
void ReportGuideError() {
    const vt::ErrorInfo info = TakeCurrentException();
    IntErrorMsg(info.number, QString::fromStdString(info.description));
}

}  // namespace

// What the guide changed and puts back; only what was remembered is put back.
struct GuideRemembered {
    bool layoutSwitched = false;   // step 3 switched to US English
    bool mayEmptyBatch = false;    // the operator agreed, or there was no batch register
    std::optional<bool> frameMem;
    std::optional<bool> batchMode;  // the batch stage switches batch printing on
    std::optional<QString> frameType;
    std::optional<bool> printToFile;
    std::optional<std::int32_t> offsetLeft, offsetTop;
    std::optional<vt::print::PageParams> page;
    std::optional<std::int16_t> zoom;
    QString zoomSetting;
    std::optional<QString> photoFrom, photoFolder;
    std::optional<bool> optimizePrint, colorMode;
    std::optional<std::int16_t> fixRotate;
    std::optional<QString> profileName, profileNameBW;
    std::optional<QString> profile, profileBW;
    // The format chosen before the first run, with the operator's quantity and frame shape.
    std::optional<int> formatIndex;
    int quantity = 0;
    std::int16_t shape = 0;
};

// ---- Set-up of the window's guide parts ----

void TrimAndRotate::ConnectGuideHandlers() {
    connect(Timer1, &QTimer::timeout, this, [this] { Ignore([&] { Timer1_Timer(); }); });
    ConnectGuideScript();
}

vt::guide::GuideRuntime& TrimAndRotate::GuideRt() {
    if (!guideRuntime_) guideRuntime_ = std::make_shared<vt::guide::GuideRuntime>(vt::guide::MakeGuideRuntime());
    return *guideRuntime_;
}

void TrimAndRotate::SetGuideRuntime(vt::guide::GuideRuntime runtime) {
    guideRuntime_ = std::make_shared<vt::guide::GuideRuntime>(std::move(runtime));
}

bool TrimAndRotate::GuideInterceptsClose() {
    if (!guideCallActive_) return false;
    GuideStopRequested = true;
    guideClosePending_ = true;
    return true;
}

void TrimAndRotate::ShowGuidePrompt() {
    if (guideCallActive_) return;  // not while a demonstration runs
    if (!frmTutorial::Ask(gFrmMain != nullptr ? static_cast<QWidget*>(gFrmMain) : window())) return;
    ui::DoEvents();
    TutorStep1();
}

// ---- The run frame ----

namespace {

// Checks (steps 1-4) and preparation (steps 5-13) need the window's members; they are
// members of this helper so that TrimAndRotate.h keeps only the public procedures.
struct GuideFrame {
    TrimAndRotate& w;
    GuideRemembered& saved;

    void EmptySheetPlacements() {
        w.Layout.SingleSheets = vt::print::EmptySheetList();
        w.Layout.BatchSheets = vt::print::EmptySheetList();
    }

    void EmptyBatchFolder() {
        w.Layout.BatchSheetCount = 0;
        w.Layout.BatchCurrentSheet = 0;
        EmptySheetPlacements();
        if (!vt::print::EmptyBatchFolder(std::filesystem::path(gAppPath.toStdString())))
            vt::RaiseError(vt::err::PathFileAccess);
        // No block left to view.
        w.btnShowAccum->setEnabled(false);
    }

    void SelectZoomEntry(int index) {
        FlagScope busy(w.WorkspaceBusy);
        if (w.cmbZoomPrv->currentIndex() == index)
            w.cmbZoomPrv_Click();
        else
            w.cmbZoomPrv->setCurrentIndex(index);
    }

    // False when a check ended the call (nothing to clean up).
    bool CheckAndPrepare() {
        // 1. The demonstration photo.
        if (!QFileInfo(gAppPath + QStringLiteral("/SampPhot/Obrazec.bmp")).isFile()) {
            ui::MsgBox(QStringLiteral("Файл образцовой фотографии, необходимый для работы гида, не найден.") + CR +
                           QStringLiteral("Попробуйте переустановить программу Vantorel"),
                       ui::MsgButtons::OK, ui::MsgIcon::None);
            return false;
        }
        // 2.
        w.GuideStopRequested = false;
        // 3. US English keys.
        QString id;
        w.GetKeyboardLayoutId(id);
        w.SavedKeyboardLayout = id;
        if (!w.SwitchToEnglishLayout(kEnglishLayout)) {
            ShowKeyboardMessage();
            return false;
        }
        saved.layoutSwitched = true;
        // 4. The operator's batch photos go only with the operator's consent.
        if (QFileInfo::exists(BatchRegisterPath())) {
            if (ui::MsgBox(QStringLiteral("В папке пакетной печати обнаружены фотографии. В случае запуска Гида они "
                                          "будут уничтожены.") +
                               CR + QStringLiteral("Продолжить?"),
                           ui::MsgButtons::OKCancel, ui::MsgIcon::Information) == ui::MsgResult::Cancel) {
                w.SwitchToEnglishLayout(w.SavedKeyboardLayout);
                return false;
            }
            saved.mayEmptyBatch = true;
            EmptyBatchFolder();
        } else {
            saved.mayEmptyBatch = true;
        }

        // 5. (The batch mode in force is put back at the end.)
        saved.batchMode = w.chkMultiPrint->isChecked();
        w.ResetSinglePrintSheets();
        EmptySheetPlacements();
        w.CurrentSheet = 0;
        // 6. Frame memory off, oval frame.
        saved.frameMem = w.mnuViewFrameMem->isChecked();
        if (*saved.frameMem) w.mnuViewFrameMem->setChecked(false);
        const std::optional<double> frameType = settings::ReadNumber(gAimingFrameType);
        if (!frameType) vt::RaiseError(vt::err::TypeMismatch);
        saved.frameType = gAimingFrameType;
        if (vt::ToInt16(*frameType) == 0) w.mnuViewFrameOval_Click();
        // 7.
        std::int16_t noTurn = 0;
        w.GetPhoto(100, noTurn, true, QString());
        // 8. The demonstration page, printed to files.
        saved.printToFile = gPrintToFile;
        saved.offsetLeft = gPhOffsetLeft;
        saved.offsetTop = gPhOffsetTop;
        saved.page = gPageParams;
        gPrintToFile = true;
        gPhOffsetLeft = vt::guide::kDemoOffset;
        gPhOffsetTop = vt::guide::kDemoOffset;
        gPageParams = vt::guide::DemonstrationPage();
        // 9. The zoom at which the page fits the preview.
        saved.zoom = w.PreviewZoom;
        saved.zoomSetting = gPrvZoom;
        w.PreviewZoom = 100;
        const long visible = Round(double(ws::Width(w.frPrvBack)) - 120.0 - double(ws::Width(w.VScroll)));
        SelectZoomEntry(
            vt::guide::FittedZoomIndex(gPageParams.PaperWidth, visible, w.PreviewZoom, w.cmbZoomPrv->count()));
        // 10.
        ui::SetMousePointer(ui::Pointer::Hourglass);
        w.GuideTwipsX = double(Round(ws::PixelTwipsX()));
        w.GuideTwipsY = double(Round(ws::PixelTwipsY()));
        // 11. Sources, settings and the two system profiles.
        saved.photoFrom = gOpenPhotoFrom;
        saved.photoFolder = gOpenPhotoFolder;
        gOpenPhotoFrom = QStringLiteral("0");
        gOpenPhotoFolder = gAppPath + QStringLiteral("/SampPhot");
        saved.optimizePrint = gOptimizePrint;
        saved.fixRotate = gFixRotate;
        saved.colorMode = gColorMode;
        saved.profileName = gSelectedImParamName;
        saved.profileNameBW = gSelectedImParamNameBW;
        gSelectedImParamName = kCurrentProfile;
        gSelectedImParamNameBW = kCurrentProfileBW;
        saved.profile = settings::GetSetting(gAppName, vt::correction::kAdjustmentSection, kCurrentProfile,
                                             QStringLiteral("0"));
        saved.profileBW = settings::GetSetting(gAppName, vt::correction::kAdjustmentSection, kCurrentProfileBW,
                                               QStringLiteral("0"));
        vt::guide::WriteGuideBackup(*saved.profile, *saved.profileBW);
        // 12.
        w.GuideStartCompanion(QString());
        // 13.
        ui::SetMousePointer(ui::Pointer::Default);
        w.GuideYield();
        w.CursorStepDelay = 3;
        return true;
    }

    // Steps 14-23; true when the operator wants to see it again.
    bool Play(bool firstRun) {
        // 15. Colour work, shown as the colour-mode switch shows it.
        if (!gColorMode) {
            gColorMode = true;
            w.ShowPicture(w.btnColorMode, 5);
            w.mnuImageColBWType[1]->setChecked(true);
            w.mnuImageColBWType[0]->setChecked(false);
        }
        // 16.
        {
            FlagScope busy(w.SuppressRotateOption);
            w.chkAllowPhRotate->setChecked(false);
        }
        gOptimizePrint = true;
        gFixRotate = 0;
        // 17. The guide's profiles.
        settings::SaveSetting(gAppName, vt::correction::kAdjustmentSection, kCurrentProfile, kGuideColourProfile);
        settings::SaveSetting(gAppName, vt::correction::kAdjustmentSection, kCurrentProfileBW, kZeroAdjustment);
        vt::correction::FillProfileList(*w.AdjustNameList, gColorMode);
        vt::correction::SelectProfileInList(*w.AdjustNameList, gSelectedImParamName, gColorMode,
                                            [this] { w.AdjustNameList_Click(); });
        // 18. A repeated run keeps the format chosen before the first one.
        if (firstRun) {
            saved.quantity = w.PhQtySlider->value();
            saved.shape = gShapeType;
            saved.formatIndex = w.PhSizeCmb->currentIndex();
        }
        // A list without that entry would leave another format chosen without a word.
        if (w.PhSizeCmb->count() < 3)
            vt::guide::RaiseGuideFailed();
        w.PhSizeCmb->setCurrentIndex(2);
        // 19. The stop notice and the tip box.
        w.txtTip1->raise();
        w.TipBlinkColour = vt::guide::kYellow;
        ShowTipColour(w.txtTip1, w.TipBlinkColour);
        w.txtTip1->show();
        w.Timer1->setInterval(1000);
        w.Timer1->start();
        w.txtTip->raise();
        w.txtTip->show();
        ws::SetHeight(w.txtTip, 255);
        // 20.
        w.GuideRunning = true;
        // 21. The script.
        if (w.PlayGuideScript) w.PlayGuideScript();
        // A stop asked for after the script's last check (a close, for one) ends it too.
        w.GuideStopCheck();
        // 22., 23.
        const ui::MsgResult answer = ui::MsgBox(FinalQuestion(), ui::MsgButtons::YesNo, ui::MsgIcon::Information);
        if (answer == ui::MsgResult::No) {
            ui::MsgBox(QStringLiteral("Вы можете сами попробовать подготовить фотографии к печати.") + CR +
                           QStringLiteral("Начните с открытия файла нажав кнопку в левой верхней углу"),
                       ui::MsgButtons::OK, ui::MsgIcon::None);
        }
        return answer == ui::MsgResult::Yes;
    }

    // Step 24: what every run leaves behind.
    void ClearRun() {
        Ignore([&] {
            if (w.ClearEditorGuideMode) w.ClearEditorGuideMode();
        });
        Ignore([&] {
            if (w.CloseGuideWindows) w.CloseGuideWindows();
        });
        Ignore([&] {
            if (saved.mayEmptyBatch && QFileInfo::exists(BatchRegisterPath())) EmptyBatchFolder();
        });
        Ignore([&] {
            w.ResetSinglePrintSheets();
            EmptySheetPlacements();
            w.CurrentSheet = 0;
        });
    }

    // Steps 25-28: everything back as it was.
    void Restore() {
        vt::guide::GuideRuntime& rt = w.GuideRt();
        // 25.
        Ignore([&] {
            if (saved.layoutSwitched) w.SwitchToEnglishLayout(w.SavedKeyboardLayout);
        });
        Ignore([&] { w.GuideYield(); });
        Ignore([&] {
            if (rt.Input->LeftHeld()) rt.Input->LeftUp();  // a stop in the middle of a drag
        });
        Ignore([&] {
            for (int i = 0; i < 8 && QApplication::activePopupWidget() != nullptr; ++i)
                QApplication::activePopupWidget()->close();
        });
        Ignore([&] { rt.Input->HideCursor(); });
        Ignore([&] { rt.Companion->Stop(); });
        w.GuideRunning = false;
        // 26.
        Ignore([&] {
            if (saved.photoFrom) gOpenPhotoFrom = *saved.photoFrom;
        });
        Ignore([&] {
            if (saved.photoFolder) gOpenPhotoFolder = *saved.photoFolder;
        });
        Ignore([&] {
            if (!saved.optimizePrint) return;
            {
                FlagScope busy(w.SuppressRotateOption);
                w.chkAllowPhRotate->setChecked(vt::ToVbBool(*saved.optimizePrint) + 1 != 0);
            }
            gOptimizePrint = *saved.optimizePrint;
        });
        Ignore([&] {
            if (saved.fixRotate) gFixRotate = *saved.fixRotate;
        });
        Ignore([&] {
            if (saved.printToFile) gPrintToFile = *saved.printToFile;
        });
        Ignore([&] {
            if (saved.page) gPageParams = *saved.page;
        });
        Ignore([&] {
            if (saved.offsetLeft) gPhOffsetLeft = *saved.offsetLeft;
            if (saved.offsetTop) gPhOffsetTop = *saved.offsetTop;
        });
        Ignore([&] {
            if (!saved.zoom) return;
            w.PreviewZoom = *saved.zoom;
            const int entry = w.cmbZoomPrv->findText(QString::number(*saved.zoom) + QLatin1Char('%'));
            if (entry >= 0) {
                FlagScope busy(w.WorkspaceBusy);
                w.cmbZoomPrv->setCurrentIndex(entry);
            }
            gPrvZoom = saved.zoomSetting;
        });
        Ignore([&] {
            if (saved.profileName) gSelectedImParamName = *saved.profileName;
            if (saved.profileNameBW) gSelectedImParamNameBW = *saved.profileNameBW;
        });
        Ignore([&] {
            if (!saved.colorMode) return;
            gColorMode = *saved.colorMode;
            // The switch and the menu show the mode in force again.
            w.mnuImageColBWType[1]->setChecked(gColorMode);
            w.mnuImageColBWType[0]->setChecked(!gColorMode);
            w.ShowPicture(w.btnColorMode, gColorMode ? 5 : 4);
        });
        Ignore([&] {
            if (!saved.frameType) return;
            gAimingFrameType = *saved.frameType;
            const bool oval = vt::ToInt16(settings::ReadNumber(gAimingFrameType).value_or(0)) == 1;
            w.mnuViewFrameSimple->setChecked(!oval);
            w.mnuViewFrameOval->setChecked(oval);
            w.mnuViewFrameOvalColor->setEnabled(oval);
        });
        Ignore([&] {
            if (saved.frameMem) w.mnuViewFrameMem->setChecked(*saved.frameMem);
        });
        Ignore([&] {
            // Single or batch printing as before, with the preview's header; the preview
            // itself is drawn anew when the picture is cleared below.
            if (!saved.batchMode) return;
            FlagScope busy(w.WorkspaceBusy);
            w.chkMultiPrint->setChecked(*saved.batchMode);
        });
        // 27.
        Ignore([&] { w.txtTip->hide(); });
        Ignore([&] { w.txtTip1->hide(); });
        Ignore([&] { w.Timer1->stop(); });
        // 28.
        bool profilesBack = saved.profile.has_value();
        Ignore([&] {
            if (!saved.profile) return;
            profilesBack = false;
            settings::SaveSetting(gAppName, vt::correction::kAdjustmentSection, kCurrentProfile, *saved.profile);
            settings::SaveSetting(gAppName, vt::correction::kAdjustmentSection, kCurrentProfileBW, *saved.profileBW);
            profilesBack = true;
        });
        Ignore([&] {
            // The kept copy goes once both profiles are back (or when nothing was overridden).
            if (profilesBack) vt::guide::DeleteGuideBackup();
        });
        Ignore([&] {
            if (!saved.colorMode) return;
            FlagScope busy(w.WorkspaceBusy);
            vt::correction::FillProfileList(*w.AdjustNameList, gColorMode);
            vt::correction::SelectProfileInList(*w.AdjustNameList,
                                                gColorMode ? gSelectedImParamName : gSelectedImParamNameBW,
                                                gColorMode, [this] { w.AdjustNameList_Click(); });
        });
        Ignore([&] {
            if (!saved.formatIndex) return;
            // The choice comes back without the format's own quantity, colour and shape: the
            // operator's values come back instead, taken over as a format choice takes its
            // values (nothing is drawn or laid out until the picture is cleared below).
            {
                const QSignalBlocker quiet(w.PhSizeCmb);
                w.PhSizeCmb->setCurrentIndex(*saved.formatIndex);
                w.FormatIndex = std::int16_t(w.PhSizeCmb->currentIndex());
            }
            FlagScope changing(w.FormatChanging);
            w.PhQtySlider->setValue(saved.quantity);
            gPhotoQty = std::int16_t(w.PhQtySlider->value());
            w.PhQtyText->setText(QString::number(gPhotoQty));
            if (w.optShapeType.Exists(saved.shape))
                w.SelectShapeOption(saved.shape);
            else
                gShapeType = saved.shape;
        });
        Ignore([&] {
            std::int16_t noTurn = 0;
            w.GetPhoto(100, noTurn, true, QString());
        });
        Ignore([&] { w.show(); });
        Ignore([&] { ui::SetMousePointer(ui::Pointer::Default); });
    }
};

}  // namespace

void TrimAndRotate::TutorStep1() {
    if (guideCallActive_) return;  // no second demonstration inside a running one
    guideCallActive_ = true;
    guideClosePending_ = false;
    {
        StopKeyFilter stopKeys(this);
        GuideRemembered saved;
        GuideFrame frame{*this, saved};
        bool started = false;
        bool failed = false;
        try {
            started = frame.CheckAndPrepare();
        } catch (...) {
            // An error of the checks or the preparation: message, then the clean-up of what
            // was already remembered.
            ReportGuideError();
            started = true;
            failed = true;
        }
        if (started) {
            bool again = !failed;
            bool firstRun = true;
            do {
                bool showAgain = false;
                if (!failed) {
                    try {
                        showAgain = frame.Play(firstRun);
                    } catch (const GuideQuietEnd&) {
                    } catch (...) {
                        ReportGuideError();
                    }
                }
                frame.ClearRun();
                again = showAgain && !guideClosePending_;  // a close waits for no second run
                firstRun = false;
            } while (again);
            frame.Restore();
        }
    }
    guideCallActive_ = false;
    // A close that came during the demonstration runs now: the exit question, then the
    // restored values are saved.
    if (guideClosePending_) {
        guideClosePending_ = false;
        QWidget* closing = window();
        QMetaObject::invokeMethod(closing, [closing] { closing->close(); }, Qt::QueuedConnection);
    }
}

// ---- Routines of the script ----

void TrimAndRotate::GuideStopCheck() {
    if (GuideStopRequested)
        vt::RaiseError(errnum::GuideAborted, "Работа демонстрационного гида прервана пользователем");
}

void TrimAndRotate::GuideMoveCursor(long fromX, long fromY, long toX, long toY, int step, int delay) {
    vt::guide::GuideRuntime& rt = GuideRt();
    const double start = rt.Clock->Now();
    long x = fromX, y = fromY;
    for (;;) {
        if (rt.Clock->Now() - start > 12.0) {
            // A glide that takes too long jumps to its end.
            rt.Input->SetCursorPos(QPoint(int(toX), int(toY)));
            rt.Clock->Yield();
            return;
        }
        x = vt::guide::NextGlideCoordinate(x, fromX, toX, step);
        y = vt::guide::NextGlideCoordinate(y, fromY, toY, step);
        GuideStopCheck();
        rt.Input->SetCursorPos(QPoint(int(x), int(y)));
        rt.Clock->Yield();
        if (x == toX && y == toY) return;
        if (delay != 0) rt.Clock->Sleep(delay);
    }
}

void TrimAndRotate::GuidePause(int seconds) {
    vt::guide::GuideRuntime& rt = GuideRt();
    for (int i = 0; i < seconds; ++i) {
        rt.Clock->Sleep(1000);
        rt.Clock->Yield();
        GuideStopCheck();
    }
}

void TrimAndRotate::GuideTypeTip(const QString& text, QPlainTextEdit* box) {
    vt::guide::GuideRuntime& rt = GuideRt();
    txtTip1->raise();
    box->raise();
    for (qsizetype k = 1; k <= text.size(); ++k) {
        box->setPlainText(text.left(k));
        rt.Clock->Sleep(5);
        GuideStopCheck();
        rt.Clock->Yield();
        rt.Clock->Sleep(4);
    }
}

void TrimAndRotate::GuideMoveSlider(int index, int count) {
    vt::guide::GuideRuntime& rt = GuideRt();
    GuideCheckActiveWindow(QStringLiteral("frmAdjust"));
    QWidget* slider = rt.Names->Control(rt.Names->ActiveWindow(), QStringLiteral("Slider(%1)").arg(index));
    const QRect r = rt.Names->ScreenRect(slider);
    const bool down = count < 0;
    const long x = Round(r.left() + r.width() * (down ? 1.0 : 10.0) / 11.0);
    const long y = Round(r.top() + r.height() / 2.0);
    GuideGlideTo(QPoint(int(x), int(y)), 2, CursorStepDelay);
    ui::GiveFocus(slider);
    rt.Clock->Sleep(500);
    const QString key = down ? QStringLiteral("{LEFT}") : QStringLiteral("{RIGHT}");
    for (int i = 0; i < std::abs(count); ++i) {
        rt.Input->SendKeys(key);
        rt.Clock->Yield();
        GuideStopCheck();
        rt.Clock->Sleep(100);
    }
    rt.Clock->Sleep(500);
}

bool TrimAndRotate::GetKeyboardLayoutId(QString& name) {
    name = GuideRt().Layout->Current();
    return true;
}

bool TrimAndRotate::SwitchToEnglishLayout(const QString& layout) {
    bool active = false;
    Ignore([&] {
        QString current;
        GetKeyboardLayoutId(current);
        if (current == layout) {
            active = true;
            return;
        }
        GuideRt().Layout->Activate(layout);
        GuideRt().Clock->Yield();
        GetKeyboardLayoutId(current);
        active = current == layout;
    });
    return active;
}

void TrimAndRotate::Timer1_Timer() {
    if (txtTip1->isHidden()) return;
    TipBlinkColour = vt::guide::NextBlinkColour(TipBlinkColour);
    ShowTipColour(txtTip1, TipBlinkColour);
    txtTip1->raise();
    txtTip->raise();
}

// ---- The script's notation ----

void TrimAndRotate::GuideTip(const QString& text, long heightTwips) {
    ws::SetHeight(txtTip, heightTwips);
    GuideTypeTip(text, txtTip);
}

void TrimAndRotate::GuideGlideTo(QPoint target, int step, int delay) {
    const QPoint from = GuideRt().Input->CursorPos();
    GuideMoveCursor(from.x(), from.y(), target.x(), target.y(), step, delay);
}

void TrimAndRotate::GuideSleep(int milliseconds) { GuideRt().Clock->Sleep(milliseconds); }
void TrimAndRotate::GuideYield() { GuideRt().Clock->Yield(); }

void TrimAndRotate::GuideCheckActiveWindow(const QString& name) {
    vt::guide::GuideRuntime& rt = GuideRt();
    if (!AwaitWindowSystem(rt, [&] { return rt.Names->ActiveWindowName() == name; })) {
        qWarning("guide: %s did not become the active window: %s", qPrintable(name), qPrintable(ui::FocusReport()));
        vt::guide::RaiseGuideFailed();
    }
}

void TrimAndRotate::GuideCheckFocus(const QWidget* control) {
    vt::guide::GuideRuntime& rt = GuideRt();
    const QString name = control->objectName();
    if (!AwaitWindowSystem(rt, [&] { return rt.Names->FocusedControlName() == name; })) {
        qWarning("guide: %s did not get the keyboard focus: %s", qPrintable(name), qPrintable(ui::FocusReport()));
        vt::guide::RaiseGuideFailed();
    }
}

void TrimAndRotate::GuidePutCursor(QPoint p) { GuideRt().Input->SetCursorPos(p); }
void TrimAndRotate::GuidePress() { GuideRt().Input->LeftDown(); }
void TrimAndRotate::GuideRelease() { GuideRt().Input->LeftUp(); }
void TrimAndRotate::GuideClick() {
    GuideRt().Input->LeftDown();
    GuideRt().Input->LeftUp();
}
void TrimAndRotate::GuideDoubleClick() { GuideRt().Input->DoubleClick(); }

QRect TrimAndRotate::GuideRect(const QWidget* control) {
    // The script can point only at a control that is there and shown.
    if (control == nullptr || !control->isVisible())
        vt::guide::RaiseGuideFailed();
    return GuideRt().Names->ScreenRect(control);
}

QPoint TrimAndRotate::GuideCentre(const QWidget* control) {
    const QRect r = GuideRect(control);
    return QPoint(int(Round(r.left() + r.width() / 2.0)), int(Round(r.top() + r.height() / 2.0)));
}

QPoint TrimAndRotate::GuideTwipsPoint(const QWidget* control, double xTwips, double yTwips) {
    // A conversion only: the control need not be shown, but it must be there.
    if (control == nullptr) vt::guide::RaiseGuideFailed();
    const QRect r = GuideRt().Names->ScreenRect(control);
    return QPoint(int(Round(r.left() + xTwips / GuideTwipsX)), int(Round(r.top() + yTwips / GuideTwipsY)));
}

void TrimAndRotate::GuideStartCompanion(const QString& argument) {
    if (!GuideRt().Companion->Start(argument)) vt::RaiseError(vt::err::InvalidCall);
}

void TrimAndRotate::GuideWaitForPhoto(double since, double timeoutSeconds) {
    vt::guide::GuideClock& clock = *GuideRt().Clock;
    while (LeadDispl->Bitmap() == 0) {
        clock.Yield();
        GuideStopCheck();
        if (clock.Now() - since > timeoutSeconds)
            vt::guide::RaiseGuideFailed();
        // Only an event brings the photo or the stop key: sleep until one comes.
        const double left = since + timeoutSeconds - clock.Now();
        clock.WaitUntil([this] { return LeadDispl->Bitmap() != 0 || GuideStopRequested; },
                        int(std::ceil(std::max(0.0, left) * 1000.0)) + 1);
    }
    clock.Yield();
}

void TrimAndRotate::GuideKeyboardRecheck() {
    if (SwitchToEnglishLayout(kEnglishLayout)) return;
    ShowKeyboardMessage();
    throw GuideQuietEnd{};
}
