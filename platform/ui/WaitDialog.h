#pragma once
// The small window shown while the program waits on another thread or a device: a line that
// says what is waited for, room for more below it, and "Отмена". It has no default button:
// Enter, pressed by someone typing elsewhere as the window comes up, must not cancel. A click,
// Escape or the close box ask once for the end of the wait (the line then says so); the window
// stays until the program closes it, once the wait has ended.

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ui {

class InputGate;

class WaitDialog : public QDialog {
public:
    // `cancelling` is the line shown once the end of the wait was asked for; `onCancel` asks
    // for it.
    WaitDialog(QWidget* parent, const QString& objectName, const QString& title, const QString& status,
               QString cancelling, std::function<void()> onCancel);

    ~WaitDialog() override;

    // Shows the window over the program as the one window that `gate` lets take input, with
    // the arrow pointer while it is shown: the caller's busy pointer would tell that "Отмена"
    // cannot be pressed.
    void ShowOver(InputGate& gate);
    bool CancelRequested() const { return cancelRequested_; }
    void reject() override;

protected:
    // Puts `widget` under the line, above the button.
    void AddBelowStatus(QWidget* widget);
    void closeEvent(QCloseEvent* event) override;

private:
    QString cancelling_;
    std::function<void()> onCancel_;
    QVBoxLayout* layout_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    bool cancelRequested_ = false;
    bool arrowPushed_ = false;
};

}  // namespace ui
