// The demonstration script that the guide's run frame plays: the sample photo is loaded,
// tilted, given the passport format, framed and trimmed; the built-in editor fits a costume
// and the live corrections raise the contrast; a photo is moved on the paper and back, three
// blocks go to the batch folder, and the closing tips explain printing and the counter.
//
// Every position is computed from the screen rectangles of the real controls and the
// screen's twips per pixel read by the preparation; the input goes through the guide's own
// routines, so every step yields, can be stopped with Ctrl+End and fails with 20618 when a
// window or control it needs is not there.

#include "workspace/TrimAndRotate.h"

#include "guide/GuideRoutines.h"
#include "guide/GuideRuntime.h"

#include "correction/editor/frmEditor.h"
#include "correction/frmAdjust.h"

#include "core/Numbers.h"
#include "ui/Windows.h"

#include <QFileInfo>

namespace {

long Round(double v) { return long(vt::RoundHalfEven(v)); }

QPoint At(double x, double y) { return QPoint(int(Round(x)), int(Round(y))); }

// The bottom edge as a screen rectangle gives it: the first pixel row below the control.
int Bottom(const QRect& r) { return r.top() + r.height(); }

// One height-changing step of the frame resize is a pixel; this many steps in a row without a
// change mean the frame cannot grow or shrink any further.
constexpr int kResizeStepsWithoutChange = 200;

const QString kTrimAndRotate = QStringLiteral("TrimAndRotate");

// The tip texts with quoted words are built as the script types them.
QString Quoted(const char* word) { return QLatin1Char('"') + QString::fromUtf8(word) + QLatin1Char('"'); }

// Stages of the script, played in order by TrimAndRotate::GuideScript.
class ScriptPlayer {
public:
    explicit ScriptPlayer(TrimAndRotate& w) : w_(w), D(w.CursorStepDelay) {}

    void Stage(int n)
    {
        if (w_.GuideStageStarted) w_.GuideStageStarted(n);
    }

    // ---- Stage 1: loading the demonstration photo ----
    void Loading()
    {
        Tip("Открываем папку на жестком диске и загружаем демонстрационный файл", 255);
        const QPoint button = w_.GuideCentre(w_.ShootBtn);
        w_.GuideGlideTo(button, 2, 3);
        ui::GiveFocus(w_.ShootBtn);
        const double since = Clock().Now();
        w_.GuideCheckActiveWindow(kTrimAndRotate);
        w_.GuidePutCursor(button);
        w_.GuideKeyboardRecheck();
        // The companion presses the focused load button and answers the file dialog.
        w_.GuideStartCompanion(QStringLiteral("\\OF"));
        w_.GuideWaitForPhoto(since, 90);
    }

    // ---- Stage 2: tilting ----
    void Tilting()
    {
        Tip("Поворачиваем изображение по часовой стрелке на один градус", 255);
        w_.GuidePause(2);
        const QRect r = w_.GuideRect(w_.RotateSlider);
        const QPoint p = At(r.left() + 4.0 * r.width() / 5, r.top() + r.height() / 2.0);
        w_.GuideGlideTo(p, 2, 2 * D);
        ui::GiveFocus(w_.RotateSlider);
        w_.GuideYield();
        w_.GuidePause(1);
        w_.GuidePutCursor(p);
        w_.RotateSlider->setValue(1);
        w_.GuideYield();
        w_.GuideSleep(500);
    }

    // ---- Stage 3: choosing the format through the list's popup ----
    void Format()
    {
        Tip("Выбираем формат фотографий на Паспорт РФ. Требуемые размеры и преобразование фотографий в черно-белые "
            "произойдет автоматически. В дальнейшем Вы можете добавить любые форматы в список.",
            495);
        w_.GuidePause(3);
        const QRect r = OpenFormatList();
        const QPoint q = At(ArrowOf(r).x(), Bottom(r) + 0.35 * r.height());
        w_.GuideGlideTo(q, 1, 3 * D);
        w_.GuidePause(1);
        w_.GuideDoubleClick();
        w_.GuideYield();
        w_.GuideSleep(500);
        const QPoint q2 = At(r.left() + 3.0 * r.width() / 4, Bottom(r) + 0.35 * r.height());
        w_.GuideGlideTo(q2, 1, 3 * D);
        w_.GuideYield();
        w_.GuideSleep(500);
        w_.GuideClick();
        w_.GuideYield();
        EnsureFormat(0);
        w_.GuideYield();
        w_.GuideSleep(500);
    }

    // ---- Stage 4: moving the frame onto the eyes ----
    void FrameOntoEyes()
    {
        Tip("Перемещаем курсор внутрь рамки кадрирования", 255);
        w_.GuidePause(2);
        w_.GuideGlideTo(InsideFrame(), 2, D);
        w_.GuideSleep(500);
        Tip("Нажав и удерживая левую кнопку мышки устанавливаем рамку кадрирования так, чтобы ее перекрестие "
            "совпало с пересечением линии глаз и линии носа",
            495);
        w_.GuidePause(3);
        const QRect r = w_.GuideRect(w_.LeadDispl);
        const QPoint b = At(r.left() + 0.5 * w_.LeadDispl->Width() / w_.GuideTwipsX,
                            r.top() + 0.396 * r.height() - 0.163 * Frame().Height() / w_.GuideTwipsY);
        const QPoint a = InsideFrame();
        w_.GuidePress();
        Glide(a, b, 1, D);
        w_.GuideRelease();
        w_.GuideSleep(500);
        cursor_ = b;
    }

    // ---- Stage 5: resizing the frame to the chin ----
    void FrameToChin()
    {
        Tip("Отпускаем левую кнопку мышки и выводим курсор за пределы рамки кадрирования", 255);
        w_.GuidePause(2);
        const vt::AimingFrame& f = Frame();
        const double tipHeight = double(ws::Height(w_.txtTip));
        const QPoint c = w_.GuideTwipsPoint(w_.LeadDispl, f.Left() + 4.0 * f.Width() / 10,
                                            (f.Top() + 4.0 * tipHeight) / 5);
        Glide(cursor_, c, 2, D);
        w_.GuideSleep(500);
        Tip("Нажав и удерживая левую кнопку мышки изменяем размер рамки кадрирования так, чтобы нижняя часть ее "
            "овала совпала с линией подбородка",
            495);
        w_.GuidePause(3);
        const long target = Round(w_.LeadDispl->Height() * 0.87);
        w_.GuidePress();
        // Outside the frame, a drag to the left enlarges it and one to the right shrinks it.
        const bool grow = Frame().Height() < target;
        const int step = grow ? -1 : 1;
        const QRect display = w_.GuideRect(w_.LeadDispl);
        QPoint p = c;
        long height = Frame().Height();
        int unchanged = 0;
        while (grow ? Frame().Height() <= target : Frame().Height() >= target) {
            const QPoint next(p.x() + step, p.y());
            // A frame that stops changing, or a cursor that leaves the photo display (past which
            // the frame cannot follow), would keep this loop going for ever.
            if (!display.contains(next) || unchanged >= kResizeStepsWithoutChange) vt::guide::RaiseGuideFailed();
            Glide(p, next, 1, D);
            p = next;
            if (Frame().Height() == height) {
                ++unchanged;
            } else {
                unchanged = 0;
                height = Frame().Height();
            }
        }
        w_.GuideRelease();
        w_.GuideSleep(500);
    }

    // ---- Stage 6: moving the frame's top to the hairline ----
    void FrameToHairline()
    {
        Tip("Отпускаем левую кнопку мышки и заводим курсор внутрь рамки кадрирования", 255);
        w_.GuidePause(2);
        const QPoint a = InsideFrame();
        w_.GuideGlideTo(a, 2, D);
        w_.GuideSleep(500);
        Tip("Нажав и удерживая левую кнопку мышки совмещаем верхнюю часть овала рамки кадрирования с линией волос",
            495);
        w_.GuidePause(3);
        hairline_ = w_.GuideTwipsPoint(w_.LeadDispl, 0.5 * w_.LeadDispl->Width(), 0.24 * w_.LeadDispl->Height());
        w_.GuidePutCursor(a);
        w_.GuidePress();
        Glide(a, hairline_, 1, D);
        w_.GuideRelease();
        w_.GuideSleep(500);
    }

    // ---- Stage 7: trimming ----
    void Trimming()
    {
        Tip("Отпускаем левую кнопку и делаем ей двойной щелчок - фотография откадрирована с учетом требований на "
            "российский паспорт (12 мм. от линии глаз до подбородка и 6 мм. от макушки до верхнего края фотографии)",
            495);
        w_.GuidePause(3);
        w_.GuidePutCursor(hairline_);
        w_.LeadDispl_dblClick();
        w_.GuideYield();
        w_.GuideSleep(500);
    }

    // ---- Stage 8: retouching in the built-in editor ----
    void Retouching()
    {
        Tip(QStringLiteral("Для ретуши фотографий Вы можете, нажав кнопку ") + Quoted("ФШ") +
                QStringLiteral(", передать исходный снимок во внешний редактор, например Фотошоп"),
            495);
        w_.GuidePause(2);
        // The outside editor's button is only pointed at.
        w_.GuideGlideTo(w_.GuideCentre(w_.btnOutEditor), 2, D);
        w_.GuideSleep(500);
        w_.GuideStopCheck();
        w_.GuideSleep(500);
        Tip("Или воспользоваться встроенным редактором программы Vantorel", 255);
        w_.GuidePause(2);
        w_.GuideGlideTo(w_.GuideCentre(w_.BtnInEditor), 2, D);
        w_.GuideSleep(500);
        ui::GiveFocus(w_.BtnInEditor);
        w_.GuideYield();
        w_.GuideStopCheck();
        // In guide mode the hand-in returns as soon as the editor is shown.
        LoadedEditor().GuideMode = true;
        w_.BtnInEditor_Click();
        w_.GuideYield();
        w_.GuidePause(1);
        w_.GuideCheckActiveWindow(QStringLiteral("frmEditor"));
        frmEditor& editor = Editor();
        if (QFileInfo(gAppPath + QStringLiteral("/Dress/Suit4.bmp")).isFile()) FitCostume(editor);
        w_.GuideSleep(500);
        w_.GuideGlideTo(w_.GuideCentre(editor.btnOK), 2, Half(D));
        ui::GiveFocus(editor.btnOK);
        w_.GuidePause(1);
        editor.btnOK_Click();
        w_.setEnabled(true);
        w_.GuideYield();
        w_.GuideSleep(500);
        w_.GuideCheckActiveWindow(kTrimAndRotate);
    }

    // ---- Stage 9: the live corrections ----
    void Correction()
    {
        Tip("Для печати фотографий высокого качества изображение необходимо подкорректировать.", 255);
        w_.GuidePause(3);
        w_.GuideGlideTo(w_.GuideCentre(w_.btnAdjust), 2, D);
        w_.GuideSleep(500);
        ui::GiveFocus(w_.btnAdjust);
        w_.GuideYield();
        w_.GuideStopCheck();
        // While the guide runs the window opens without waiting for it.
        w_.btnAdjust_Click();
        w_.GuideYield();
        w_.GuideSleep(500);
        w_.GuideMoveSlider(1, 30);
        w_.GuideCheckActiveWindow(QStringLiteral("frmAdjust"));
        frmAdjust* adjust = frmAdjust::Current();
        if (adjust == nullptr) vt::guide::RaiseGuideFailed();
        w_.GuideGlideTo(w_.GuideCentre(adjust->btnOK), 2, D);
        ui::GiveFocus(adjust->btnOK);
        w_.GuidePause(1);
        // Space presses the focused button: the window keeps the values and closes.
        w_.GuideRt().Input->SendKeys(QStringLiteral(" "));
        w_.GuideYield();
        w_.GuideCheckActiveWindow(kTrimAndRotate);
    }

    // ---- Stage 10: moving a photo on the paper and back ----
    void MovingOnPaper()
    {
        if (w_.PhLead.UBound() < 4) return;
        Tip("При необходимости, Вы можете переместить любую фотографию в наиболее подходящее место", 255);
        w_.GuidePause(3);
        const QRect r = w_.GuideRect(w_.PhLead(4));
        const QPoint m = w_.GuideCentre(w_.PhLead(4));
        w_.GuideGlideTo(m, 2, D);
        w_.GuidePause(1);
        w_.GuidePutCursor(m);
        w_.GuidePress();
        // One place further down, then one place to the left, each with its gap.
        const QPoint n = At(m.x(), r.top() + 1.5 * r.height() + gPageParams.SpaceVer / w_.GuideTwipsY);
        Glide(m, n, 2, D);
        w_.GuideSleep(1);
        const QPoint n2 = At(r.left() - r.width() / 2.0 - gPageParams.SpaceHor / w_.GuideTwipsX, n.y());
        Glide(n, n2, 2, D);
        w_.GuideRelease();
        w_.GuideSleep(500);
        Tip("В данном случае такой необходимости нет, поэтому вернем фотографию на место", 255);
        w_.GuidePause(3);
        w_.GuidePutCursor(n2);
        w_.GuidePress();
        Glide(n2, m, 2, D);
        w_.GuideRelease();
        w_.GuideSleep(500);
    }

    // ---- Stage 11: printing, only pointed at ----
    void Printing()
    {
        Tip(QStringLiteral("Блок подготовлен к печати. Нажав кнопку ") + Quoted("Печать") +
                QStringLiteral(" Вы, в зависимости от настроек печати, отправите его на принтер, или сохраните в "
                               "файле"),
            495);
        w_.GuidePause(3);
        w_.GuideGlideTo(w_.GuideCentre(w_.PrintBtn), 2, D);
        w_.GuideYield();
        w_.GuideSleep(500);
    }

    // ---- Stage 12: three blocks to the batch folder ----
    void Batch()
    {
        Tip("Демонстрация режима пакетной печати", 255);
        w_.GuideYield();
        w_.GuideCheckActiveWindow(kTrimAndRotate);
        w_.GuidePause(3);
        Tip("Отправляем только что подготовленный блок фотографий на паспорт РФ в папку пакетной печати", 255);
        w_.GuidePause(2);
        w_.GuideGlideTo(w_.GuideCentre(w_.btnAccum), 2, D);
        w_.GuideSleep(500);
        w_.btnAccum_Click();
        w_.GuideYield();
        w_.GuideSleep(500);
        Tip("Подготовим и отправим в папку пакетной печати 2 фотографии на загран паспорт и 4 фотографии на визу",
            255);
        w_.GuidePause(2);
        // The frame keeps its place when the format changes.
        w_.mnuViewFrameMem->setChecked(true);

        // The second block: format 1, quantity 3 and then 2.
        ChooseFormatInOpenList(1);
        const QRect q = w_.GuideRect(w_.PhQtySlider);
        w_.GuideGlideTo(At(q.left() + q.width() / 2.0, q.top() + 3.0 * q.height() / 4), 2, D);
        ui::GiveFocus(w_.PhQtySlider);
        w_.GuidePause(1);
        w_.PhQtySlider->setValue(3);
        w_.GuidePause(1);
        w_.PhQtySlider->setValue(2);
        w_.GuidePause(1);
        TrimAndSend(1);

        // The third block: format 2 with its own quantity.
        ChooseFormatInOpenList(2);
        TrimAndSend(3);
    }

    // ---- Stage 13: the closing tips ----
    void Closing()
    {
        Tip(QStringLiteral("Три блока подготовлены к печати. Нажав кнопку ") + Quoted("Печать") +
                QStringLiteral(" Вы, в зависимости от настроек печати, отправите их на принтер, или сохраните в "
                               "файле"),
            495);
        w_.GuidePause(5);
        Tip(QStringLiteral("Количество отпечатанных фотографий фиксируется в счетчике. Вы можете просмотреть отчет "
                           "печати через меню ") +
                Quoted("Сервис") + QStringLiteral(" -> ") + Quoted("Счетчик печати") + QStringLiteral(" -> ") +
                Quoted("Отчет") + QLatin1Char('.'),
            495);
        w_.GuidePause(5);
    }

private:
    vt::guide::GuideClock& Clock() { return *w_.GuideRt().Clock; }

    void Tip(const QString& text, long height) { w_.GuideTip(text, height); }
    void Tip(const char* text, long height) { w_.GuideTip(QString::fromUtf8(text), height); }

    void Glide(QPoint from, QPoint to, int step, int delay)
    {
        w_.GuideMoveCursor(from.x(), from.y(), to.x(), to.y(), step, delay);
    }

    // A fraction of the step delay in whole milliseconds.
    static int Half(int d) { return int(Round(d / 2.0)); }
    static int Third(int d) { return int(Round(d / 3.0)); }

    const vt::AimingFrame& Frame()
    {
        if (!w_.AimFrame) vt::guide::RaiseGuideFailed();
        return *w_.AimFrame;
    }

    // A point inside the frame on its vertical axis, a fifth of its height below its top.
    QPoint InsideFrame()
    {
        const vt::AimingFrame& f = Frame();
        return w_.GuideTwipsPoint(w_.LeadDispl, f.Left() + f.Width() / 2.0, f.Top() + f.Height() / 5.0);
    }

    // The drop-down arrow of the format list.
    static QPoint ArrowOf(const QRect& r) { return At(r.left() + 14.0 * r.width() / 15, r.top() + r.height() / 2.0); }

    // Points at the format list's arrow, gives the list the focus (20618 when it does not
    // take it) and clicks the arrow, which opens the list. Returns the list's rectangle.
    QRect OpenFormatList()
    {
        const QRect r = w_.GuideRect(w_.PhSizeCmb);
        const QPoint arrow = ArrowOf(r);
        w_.GuideGlideTo(arrow, 2, D);
        ui::GiveFocus(w_.PhSizeCmb);
        w_.GuideSleep(500);
        w_.GuideCheckFocus(w_.PhSizeCmb);
        w_.GuidePutCursor(arrow);
        w_.GuideClick();
        w_.GuidePause(1);
        return r;
    }

    // Selects format `index` by code when the clicks did not: a list without that entry
    // fails, since the script would otherwise go on with another format.
    void EnsureFormat(int index)
    {
        if (w_.PhSizeCmb->currentIndex() == index) return;
        if (index >= w_.PhSizeCmb->count()) vt::guide::RaiseGuideFailed();
        ui::GiveFocus(w_.PhSizeCmb);
        w_.PhSizeCmb->setCurrentIndex(index);
    }

    // Opens the format list and clicks its second row (format `index` 1 or 2 follows).
    void ChooseFormatInOpenList(int index)
    {
        const QRect r = OpenFormatList();
        w_.GuideGlideTo(At(r.left() + 3.0 * r.width() / 4, Bottom(r) + r.height()), 1, 3 * D);
        w_.GuideYield();
        w_.GuideSleep(500);
        w_.GuideClick();
        w_.GuideYield();
        EnsureFormat(index);
        w_.GuidePause(1);
    }

    // Trims the photo with the trim button and sends the block to the batch folder.
    void TrimAndSend(int pauseAfter)
    {
        w_.GuideGlideTo(w_.GuideCentre(w_.btnCut), 2, D);
        w_.GuidePause(1);
        w_.btnCut_Click();
        w_.GuideYield();
        w_.GuideSleep(500);
        w_.GuideGlideTo(w_.GuideCentre(w_.btnAccum), 2, D);
        w_.GuideSleep(500);
        ui::GiveFocus(w_.btnAccum);
        w_.btnAccum_Click();
        w_.GuideStopCheck();
        w_.GuidePause(pauseAfter);
    }

    frmEditor& Editor()
    {
        frmEditor* editor = EditorIfLoaded();
        if (editor == nullptr) vt::guide::RaiseGuideFailed();
        return *editor;
    }

    // The costume: loaded by the costume tool, moved down, stretched wider and taller by a
    // drag from above its top edge, then put on.
    void FitCostume(frmEditor& editor)
    {
        QWidget* costumeTool = editor.optTool(12);
        QWidget* applyTool = editor.optTool(13);
        if (costumeTool == nullptr || applyTool == nullptr) vt::guide::RaiseGuideFailed();
        w_.GuideGlideTo(w_.GuideCentre(costumeTool), 2, D);
        w_.GuidePause(1);
        editor.optTool_Click(12);
        const QRect r = w_.GuideRect(editor.LeadMain);
        const auto costume = [&] {
            // The outline shows where the costume lies.
            if (!editor.shpRect->isVisible()) vt::guide::RaiseGuideFailed();
            return editor.shpRect;
        };
        const QWidget* s = costume();
        const QPoint p1 = w_.GuideTwipsPoint(editor.LeadMain, ws::Left(s) + ws::Width(s) / 2.0,
                                             ws::Top(s) + ws::Height(s) / 2.0);
        w_.GuideGlideTo(p1, 2, Half(D));
        w_.GuideSleep(500);
        const QPoint p2 = At(p1.x() - 0.004 * r.width(), p1.y() + 0.09 * r.height());
        w_.GuidePutCursor(p1);
        w_.GuidePress();
        Glide(p1, p2, 4, Third(D));
        w_.GuideSleep(500);
        w_.GuideRelease();
        const QPoint p3 = At(r.left() + 0.4 * r.width(), r.top() + 0.9 * ws::Top(costume()) / w_.GuideTwipsY);
        Glide(p2, p3, 2, Third(D));
        w_.GuideSleep(500);
        const QPoint p4 = At(p3.x() - 0.07 * r.width(), p3.y());
        w_.GuidePutCursor(p3);
        w_.GuidePress();
        Glide(p3, p4, 3, Third(D));
        w_.GuideSleep(500);
        const QPoint p5 = At(p4.x(), p4.y() - 0.06 * r.height());
        w_.GuidePutCursor(p4);
        w_.GuidePress();  // a second press while the button is still held
        Glide(p4, p5, 3, Third(D));
        w_.GuideSleep(500);
        w_.GuideRelease();
        w_.GuideGlideTo(w_.GuideCentre(applyTool), 2, D);
        w_.GuideSleep(500);
        editor.optTool_Click(13);
    }

    TrimAndRotate& w_;
    const int D;
    QPoint cursor_;    // where the frame's move ended
    QPoint hairline_;  // where the frame's top was put
};

}  // namespace

void TrimAndRotate::GuideScript()
{
    ScriptPlayer script(*this);
    const std::pair<int, void (ScriptPlayer::*)()> stages[] = {
        {1, &ScriptPlayer::Loading},        {2, &ScriptPlayer::Tilting},        {3, &ScriptPlayer::Format},
        {4, &ScriptPlayer::FrameOntoEyes},  {5, &ScriptPlayer::FrameToChin},    {6, &ScriptPlayer::FrameToHairline},
        {7, &ScriptPlayer::Trimming},       {8, &ScriptPlayer::Retouching},     {9, &ScriptPlayer::Correction},
        {10, &ScriptPlayer::MovingOnPaper}, {11, &ScriptPlayer::Printing},      {12, &ScriptPlayer::Batch},
        {13, &ScriptPlayer::Closing}};
    for (const auto& [number, stage] : stages) {
        script.Stage(number);
        (script.*stage)();
    }
    script.Stage(14);
}

void TrimAndRotate::ConnectGuideScript()
{
    PlayGuideScript = [this] { GuideScript(); };
    ClearEditorGuideMode = [] {
        if (frmEditor* editor = EditorIfLoaded()) editor->GuideMode = false;
    };
    // A stop while the script's windows are open ends them as Cancel: nothing they hold is
    // kept (the live corrections would otherwise store the demonstration's contrast over the
    // restored profile), and the workspace is usable again.
    CloseGuideWindows = [this] {
        if (frmAdjust* adjust = frmAdjust::Current()) adjust->btnCancel_Click();
        if (frmEditor* editor = EditorIfLoaded(); editor != nullptr && editor->isVisible()) editor->btnCancel_Click();
        setEnabled(true);
    };
}
