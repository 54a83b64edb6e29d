/*
 * Builds a two-paragraph tip with an OK button and a check box that turns the tip off, both in
 * gOutEditorPrompt for the current run and in the settings for later ones.
 */
#include "correction/frmOutEditorPrompt.h"

#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/SettingsLoader.h"

#include "settings/Settings.h"
#include "ui/Units.h"
#include "ui/Windows.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

frmOutEditorPrompt::frmOutEditorPrompt(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOutEditorPrompt"));
    setWindowTitle(QStringLiteral("Подсказка"));
    // Closing leaves the object alive, so its parent or its creator has to free it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Its size only: the window opens over the main window, not at the screen's corner.
    ui::FixSize(this, QSize(ui::PixelsX(7608), ui::PixelsY(2892)));
    const char* texts[2] = {
        "Во внешний редактор будет передано исходное (не откадрированное и не откорректированное) изображение.",
        "После завершения обработки изображения не забудьте сохранить его в формате BMP в файле с тем же самым "
        "именем с которым оно было передано во внешний редактор."};
    const long tops[2] = {240, 960};
    const long heights[2] = {600, 1200};
    // Texts, tops and heights are matched by index. The second label runs from 960 to 2160 and so
    // ends above the check box at 2400.
    for (int i = 0; i < 2; ++i) {
        auto* label = lblPrompt.Load(i, new QLabel(QString::fromUtf8(texts[i]), this));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        ws::Place(label, 240, tops[i], 7128, heights[i]);
    }
    chkDontShowAgain = new QCheckBox(QStringLiteral("Больше не напоминать"), this);
    chkDontShowAgain->setObjectName(QStringLiteral("chkDontShowAgain"));
    ws::Place(chkDontShowAgain, 240, 2400, 4200, 300);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    ws::Place(btnOK, 6000, 2280, 1335, 420);
    // The handler runs on every toggle, so the choice does not wait for OK.
    connect(chkDontShowAgain, &QCheckBox::toggled, this, [this] { chkDontShowAgain_Click(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
}

void frmOutEditorPrompt::btnOK_Click()
{
    accept();
}

void frmOutEditorPrompt::chkDontShowAgain_Click()
{
    // Clearing the tick stops here, so a tick made earlier stays in effect.
    if (!chkDontShowAgain->isChecked()) return;
    // Set before the store is tried: if saving fails, the tip is still off for this run.
    gOutEditorPrompt = 0;
    ShowErrors([] { settings::SaveSetting(gAppName, QStringLiteral("PARAMS"), QStringLiteral("OutEditorPrompt"), QStringLiteral("0")); });
}
