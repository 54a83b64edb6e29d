/*
 * Builds the About dialog in code and runs it modally. The constructor does all the set-up,
 * including the texts, so the dialog is complete before ShowAbout displays it.
 */
#include "workspace/frmAbout.h"

#include "ui/Windows.h"
#include "workspace/AppGlobals.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Программа Vantorel"));
    auto* layout = new QVBoxLayout(this);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Enter presses this button.
    cmdOK->setDefault(true);
    layout->addWidget(lblTitle);
    layout->addWidget(lblVersion);
    layout->addWidget(line);
    auto* row = new QHBoxLayout;
    // The stretch takes the free width and pushes OK to the right edge.
    row->addStretch(1);
    row->addWidget(cmdOK);
    layout->addLayout(row);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    // The texts must be set before the size is fixed, since the layout is measured from them.
    Form_Load();
    // A fixed dialog: as large as its contents and its title, neither resized nor maximised.
    ui::FixToLayout(this);
}

void frmAbout::Form_Load()
{
    lblVersion->setText(QStringLiteral("Версия: ") + VersionText());
    lblTitle->setText(QStringLiteral("Название: Vantorel"));
}

void frmAbout::cmdOK_Click() { accept(); }

void frmAbout::ShowAbout(QWidget* owner)
{
    // Lives on the stack, so it is destroyed when the modal call returns, and its owner does not
    // delete it a second time.
    frmAbout about(owner);
    ui::ShowModal(&about, owner);
}
