/*
 * A wait window whose button and Escape both arrive in reject, as does the close box by way of
 * closeEvent. There the request is recorded and passed on once, and the window stays open. Showing
 * it also pushes an override cursor, which the destructor takes off again.
 */
#include "ui/WaitDialog.h"

#include "ui/InputGate.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

WaitDialog::WaitDialog(QWidget* parent, const QString& objectName, const QString& title, const QString& status,
                       QString cancelling, std::function<void()> onCancel)
    : QDialog(parent), cancelling_(std::move(cancelling)), onCancel_(std::move(onCancel))
{
    setObjectName(objectName);
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    lblStatus_ = new QLabel(status, this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    cmdCancel_ = new QPushButton(QStringLiteral("Отмена"), this);
    cmdCancel_->setObjectName(QStringLiteral("CancelButton"));
    // A push button in a dialog is auto-default unless told otherwise, and Enter would press it.
    // Without focus it cannot be pressed by Space either.
    cmdCancel_->setAutoDefault(false);
    cmdCancel_->setDefault(false);
    cmdCancel_->setFocusPolicy(Qt::NoFocus);
    connect(cmdCancel_, &QPushButton::clicked, this, &WaitDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel_);
    layout_ = new QVBoxLayout(this);
    layout_->addWidget(lblStatus_);
    layout_->addLayout(buttons);
    setMinimumWidth(360);
}

WaitDialog::~WaitDialog()
{
    if (arrowPushed_) QApplication::restoreOverrideCursor();
}

void WaitDialog::ShowOver(InputGate& gate)
{
    // Modality has to be set before show() to take effect.
    setWindowModality(Qt::ApplicationModal);
    gate.Allow(this);
    // Override cursors form a stack: the flag limits repeated calls to one push, matching the
    // single restore in the destructor.
    if (!arrowPushed_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    arrowPushed_ = true;
    show();
    BringToFront(this);
}

// Goes directly under the line, so a widget added later ends up above one added earlier.
void WaitDialog::AddBelowStatus(QWidget* widget) { layout_->insertWidget(layout_->indexOf(lblStatus_) + 1, widget); }

void WaitDialog::reject()
{
    if (cancelRequested_) return;
    // Set before the callback runs, so a second request arriving from inside it returns at once.
    // QDialog::reject is not called, as it would hide the window.
    cancelRequested_ = true;
    cmdCancel_->setEnabled(false);
    lblStatus_->setText(cancelling_);
    if (onCancel_) onCancel_();
}

void WaitDialog::closeEvent(QCloseEvent* event)
{
    // Closed by the program once the wait has ended; the close box only asks for its end.
    if (event->spontaneous()) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace ui
