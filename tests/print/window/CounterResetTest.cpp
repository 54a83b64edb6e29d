// The counter reset window: locked and unlocked states, the password check (hashed and
// legacy clear text), the password change and the reset itself.

#include "PrintWindowFixture.h"

#include "print/CounterPassword.h"
#include "print/frmCounterReset.h"
#include "ui/Windows.h"

#include <fstream>

using vt::print::CheckCounterPassword;
using vt::print::HashCounterPassword;
using vt::print::IsHashedCounterPassword;

namespace {

// A setting that was never written reads as an empty string, the same as no password.
QString StoredPassword()
{
    return settings::GetSetting(gAppName, QStringLiteral("PARAMS"), QStringLiteral("CNTPASS"), QString());
}
// Writes past the window, so a test can plant a clear-text value, which the window itself would
// store hashed.
void StorePassword(const QString& v)
{
    settings::SaveSetting(gAppName, QStringLiteral("PARAMS"), QStringLiteral("CNTPASS"), v);
}

// The password entry and the reset controls are enabled in opposition: whichever group is on, the
// other is off. The green of the reset button goes with the unlocked state.
void ExpectUnlocked(const frmCounterReset& f, bool unlocked)
{
    EXPECT_EQ(f.Unlocked(), unlocked);
    EXPECT_EQ(f.btnOK->isEnabled(), !unlocked);
    EXPECT_EQ(f.txtPassword->isEnabled(), !unlocked);
    EXPECT_EQ(f.btnClearCounter->isEnabled(), unlocked);
    EXPECT_EQ(f.btnSaveNewPassword->isEnabled(), unlocked);
    EXPECT_EQ(f.txtNewPassword->isEnabled(), unlocked);
    EXPECT_EQ(f.txtConfirmNewPassword->isEnabled(), unlocked);
    EXPECT_EQ(f.btnClearCounter->styleSheet().contains(QStringLiteral("rgb(0, 255, 0)")), unlocked);
}

// The tests here look at whether the file exists, not at its content.
void WriteCounter(const QString& programDir)
{
    std::ofstream(programDir.toStdString() + "/Counter.str", std::ios::binary) << std::string(32, '\0');
}

}  // namespace

TEST_F(PrintWindowTest, ResetWindowChecksThePassword)
{
    struct Case {
        const char* what;
        QString stored;
        QString typed;
        bool unlocked;
    };
    const QString hashed = HashCounterPassword(QStringLiteral("Secret1"));
    // Upper and lower case differ, and blanks around the typed text are not forgiven: " Secret1"
    // does not match "Secret1".
    for (const Case& c : {Case{"no password", {}, {}, true}, Case{"right", hashed, QStringLiteral("Secret1"), true},
                          Case{"other case", hashed, QStringLiteral("secret1"), false},
                          Case{"leading blank", hashed, QStringLiteral(" Secret1"), false},
                          Case{"empty", hashed, QString(), false},
                          Case{"legacy right", QStringLiteral("Secret1"), QStringLiteral("Secret1"), true},
                          Case{"legacy wrong", QStringLiteral("Secret1"), QStringLiteral("Secret2"), false}}) {
        SCOPED_TRACE(c.what);
        StorePassword(c.stored);
        frmCounterReset f;
        f.Form_Load();
        ExpectUnlocked(f, c.stored.isEmpty());
        // Without a stored password the window is open from the start and its OK button is
        // disabled, so there is nothing to type or click.
        if (c.stored.isEmpty()) continue;

        f.txtPassword->setText(c.typed);
        // Announced for the wrong passwords alone; a right one has to pass without a message.
        if (!c.unlocked) prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Пароль введен неверно, попробуйте еще раз!"));
        f.btnOK->click();
        EXPECT_EQ(prompts->Pending(), 0u);
        ExpectUnlocked(f, c.unlocked);
        if (!c.unlocked) {
            EXPECT_TRUE(f.txtPassword->text().isEmpty());
        }
        // A legacy clear-text value that matched is stored hashed from now on.
        const QString now = StoredPassword();
        // A clear-text value survives just a failed attempt: "legacy wrong" leaves "Secret1" as it
        // was, "legacy right" replaces it with its hash.
        EXPECT_TRUE(IsHashedCounterPassword(now) || now == QStringLiteral("Secret1"));
        if (c.unlocked) {
            EXPECT_TRUE(IsHashedCounterPassword(now));
            // Checked through CheckCounterPassword, so the test holds whether or not hashing the
            // same password twice gives the same text.
            EXPECT_TRUE(CheckCounterPassword(QStringLiteral("Secret1"), now).match);
        }
    }
}

TEST_F(PrintWindowTest, NewPasswordIsStoredHashedWithoutItsBlanks)
{
    StorePassword({});
    frmCounterReset f;
    f.Form_Load();
    f.show();
    f.txtNewPassword->setText(QStringLiteral("  abc12 "));
    // Called by hand because setText does not move the focus, which is what normally triggers
    // validation. It trims the field itself, not just the stored value.
    f.txtNewPassword_Validate();
    EXPECT_EQ(f.txtNewPassword->text(), QStringLiteral("abc12"));
    // This field is not validated, so saving has to drop the blank on its own; otherwise " abc12"
    // would not confirm "abc12".
    f.txtConfirmNewPassword->setText(QStringLiteral(" abc12"));
    f.btnSaveNewPassword->click();
    EXPECT_TRUE(prompts->Log().empty());
    const QString stored = StoredPassword();
    EXPECT_TRUE(IsHashedCounterPassword(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("abc12")));
    EXPECT_TRUE(CheckCounterPassword(QStringLiteral("abc12"), stored).match);
    // Blanks are cut when a password is set but not when it is checked.
    EXPECT_FALSE(CheckCounterPassword(QStringLiteral(" abc12"), stored).match);
    EXPECT_FALSE(f.isVisible());

    // The next opening is locked.
    f.Form_Load();
    // Form_Load reads the setting again, so the same window object that was unlocked a moment ago
    // is now locked.
    ExpectUnlocked(f, false);
}

TEST_F(PrintWindowTest, NewPasswordEmptyOrNotConfirmedIsRefused)
{
    struct Case {
        const char* what;
        QString typed;
        QString confirm;
        QString message;
        ui::MsgIcon icon;
    };
    // Three blanks count as an empty password and are refused although both fields agree. Only the
    // mismatch gets the Critical icon.
    for (const Case& c : {Case{"empty", QString(), QString(), QStringLiteral("Ввод пустых строк не допускается"),
                               ui::MsgIcon::Information},
                          Case{"blanks only", QStringLiteral("   "), QStringLiteral("   "),
                               QStringLiteral("20612"), ui::MsgIcon::Information},
                          Case{"mismatch", QStringLiteral("abc"), QStringLiteral("abd"),
                               QStringLiteral("Вы неправильно подтвердили новый пароль"), ui::MsgIcon::Critical}}) {
        SCOPED_TRACE(c.what);
        StorePassword({});
        frmCounterReset f;
        f.Form_Load();
        f.show();
        f.txtNewPassword->setText(c.typed);
        f.txtConfirmNewPassword->setText(c.confirm);
        prompts->ExpectMessage(ui::MsgResult::OK, c.message);
        f.btnSaveNewPassword->click();
        EXPECT_EQ(prompts->Pending(), 0u);
        EXPECT_EQ(prompts->Log().back().icon, c.icon);
        // A refusal stores nothing and leaves the window open for another try.
        EXPECT_TRUE(StoredPassword().isEmpty());
        EXPECT_TRUE(f.isVisible());
    }
}

// The three attempts share one window: Cancel keeps both file and window, OK deletes the file and
// closes the window, and a failed deletion keeps the window open.
TEST_F(PrintWindowTest, ResetDeletesTheCounterOnlyWhenConfirmedAndReportsAFailure)
{
    StorePassword({});
    frmCounterReset f;
    f.Form_Load();
    f.show();
    WriteCounter(programDir);

    prompts->ExpectMessage(ui::MsgResult::Cancel, QStringLiteral("Вы действительно хотите обнулить счетчик печати"));
    f.btnClearCounter->click();
    EXPECT_TRUE(CounterExists());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(prompts->Log().back().buttons, ui::MsgButtons::OKCancel);

    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("обнулить счетчик"));
    f.btnClearCounter->click();
    EXPECT_FALSE(CounterExists());
    EXPECT_FALSE(f.isVisible());

    // A counter that cannot be deleted is not reported as reset.
    f.show();
    // A directory that is not empty takes the counter's name, so deleting it as a file fails.
    ASSERT_TRUE(QDir().mkpath(programDir + QStringLiteral("/Counter.str/held")));
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("обнулить счетчик"));
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Не удалось обнулить счетчик печати"));
    f.btnClearCounter->click();
    EXPECT_EQ(prompts->Pending(), 0u);
    EXPECT_TRUE(f.isVisible());
}

TEST_F(PrintWindowTest, CounterResetMenuItemOpensTheWindowModally)
{
    TrimAndRotate& w = Load();
    // Stored after Load() on purpose: the password has to be read when the reset window opens, not
    // when the program starts.
    StorePassword(HashCounterPassword(QStringLiteral("pw")));
    QString shown;
    bool locked = false;
    ui::ModalDriverScope driver([&](QWidget* window) {
        shown = window->objectName();
        if (auto* f = qobject_cast<frmCounterReset*>(window)) locked = !f->Unlocked();
        // The menu action returns once the modal window is closed, so the callback has to close it
        // after noting its state.
        window->close();
    });
    w.mnuOptionsCounterReset->trigger();
    EXPECT_EQ(shown, QStringLiteral("frmCounterReset"));
    EXPECT_TRUE(locked);
    EXPECT_TRUE(prompts->Log().empty());
}
