/*
 * Builds the modal guide prompt, ties its check box to a stored setting and starts the
 * demonstration on request. Ask creates the dialog, has Form_Load fill the box, runs it modally
 * and returns the flag set by the two button handlers. The box is saved as soon as it is clicked,
 * so that choice stands whichever button closes the window. ShowGuidePrompt goes on only after
 * acceptance: it finds or creates a TrimAndRotate workspace and calls TutorStep1 on it.
 */
#include "guide/frmTutorial.h"

#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/SubsystemCalls.h"
#include "workspace/TrimAndRotate.h"
#include "workspace/VantorelFunctions.h"
#include "workspace/WorkspaceHost.h"
#include "workspace/frmMain.h"

#include "settings/Settings.h"
#include "ui/Events.h"
#include "ui/Windows.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
const QString kParams = QStringLiteral("PARAMS");
// Holds "1" for a ticked box, and the box's label asks for the window not to open, so "1" under
// this name means do not show.
const QString kShowTutorial = QStringLiteral("showTutorial");
}  // namespace

frmTutorial::frmTutorial(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTutorial"));
    setWindowTitle(QStringLiteral("Первое знакомство"));
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    Label1 = named(new QLabel(QStringLiteral("Демонстрационный гид"), this), "Label1");
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    Label1->setFont(heading);
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = named(new QLabel(QStringLiteral("В автоматическом режиме познакомит Вас с основными этапами работы с "
                                             "программой Vantorel"),
                              this),
                   "Label2");
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignCenter);
    Label3 = named(new QLabel(QStringLiteral("Внимание!"), this), "Label3");
    QFont warning = Label3->font();
    warning.setBold(true);
    Label3->setFont(warning);
    Label3->setStyleSheet(QStringLiteral("color: #c00000;"));
    Label3->setAlignment(Qt::AlignCenter);
    Text1 = named(new QPlainTextEdit(this), "Text1");
    Text1->setPlainText(QStringLiteral("Во время работы гида НЕ НАЖИМАЙТЕ клавиши \n"
                                       "на клавиатуре и НЕ ПОЛЬЗУЙТЕСЬ мышкой.\n"
                                       "Несоблюдение этого требования может привести к \n"
                                       "зависанию компьютера и порче программного обеспечения!"));
    Text1->setReadOnly(true);
    Text1->setFocusPolicy(Qt::NoFocus);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With wrapping and both scroll bars off, text outside the box would be hard to reach, so the
    // minimum size is measured from the font: the longest of the four lines plus 24 across, four
    // line heights plus 16 down. At a line spacing of 15 that is 76 high. A longer or a fifth line
    // needs these figures changed too.
    Text1->setMinimumSize(QFontMetrics(Text1->font()).horizontalAdvance(
                              QStringLiteral("зависанию компьютера и порче программного обеспечения!")) + 24,
                          QFontMetrics(Text1->font()).lineSpacing() * 4 + 16);
    Line1 = named(new QFrame(this), "Line1");
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    chkHide = named(new QCheckBox(QStringLiteral("Не открывать это окно при загрузке программы"), this), "chkHide");
    OKButton = named(new QPushButton(QStringLiteral("Показать"), this), "OKButton");
    OKButton->setDefault(true);
    CancelButton = named(new QPushButton(QStringLiteral("Выход"), this), "CancelButton");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    layout->addWidget(Text1);
    layout->addWidget(Line1);
    auto* row = new QHBoxLayout;
    row->addWidget(chkHide);
    row->addStretch(1);
    row->addWidget(OKButton);
    row->addWidget(CancelButton);
    layout->addLayout(row);

    // The clicked signal is not emitted by setChecked, so Form_Load can fill the box without
    // writing the setting back.
    connect(chkHide, &QCheckBox::clicked, this, [this] { ShowErrors([&] { chkHide_Click(); }); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
}

// The constructor does not read the setting, so this has to run before the dialog is shown.
void frmTutorial::Form_Load()
{
    // A stored text that is not a number counts as 0.
    const QString stored = settings::GetSetting(gAppName, kParams, kShowTutorial, QStringLiteral("0"));
    const double value = settings::ReadNumber(stored).value_or(0);
    // The number is rounded first: 0.4 leaves the box clear, while 1 or -1 ticks it.
    chkHide->setChecked(std::nearbyint(value) != 0);
}

void frmTutorial::chkHide_Click()
{
    settings::SaveSetting(gAppName, kParams, kShowTutorial, chkHide->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmTutorial::OKButton_Click()
{
    // Ask returns this flag and ignores the dialog's result code.
    showChosen_ = true;
    done(QDialog::Accepted);
}

void frmTutorial::CancelButton_Click()
{
    // The close box and Escape arrive here through reject, which is overridden to call this
    // method. Closing therefore goes through done; calling reject here would recurse without end.
    showChosen_ = false;
    done(QDialog::Rejected);
}

bool frmTutorial::Ask(QWidget* owner)
{
    frmTutorial prompt(owner);
    prompt.Form_Load();
    ui::ShowModal(&prompt, owner);
    return prompt.ShowChosen();
}

// ---- The prompt from start-up and from the workspace menu ----

void ShowGuidePrompt(QWidget* owner)
{
    // The window the prompt was shown over is the active one again when it has gone.
    if (!frmTutorial::Ask(owner)) return;
    // The prompt is gone from the screen before the demonstration starts.
    ui::DoEvents();
    // The start-up workspace is preferred, then one already under the main window, then a new one.
    // Each cast gives null for a window of another type, so the next source is tried, and with no
    // main window and no start-up workspace nothing is started.
    TrimAndRotate* workspace = qobject_cast<TrimAndRotate*>(StartupWorkspace());
    if (workspace == nullptr && gFrmMain != nullptr) workspace = gFrmMain->findChild<TrimAndRotate*>();
    if (workspace == nullptr && gFrmMain != nullptr) {
        // The workspace window is created first when it does not exist yet.
        QWidget* created = CurrentWorkspaceHost().Create(*gFrmMain);
        created->show();
        gFrmMain->ActivateChild(created);
        workspace = qobject_cast<TrimAndRotate*>(created);
    }
    if (workspace != nullptr) workspace->TutorStep1();
}

