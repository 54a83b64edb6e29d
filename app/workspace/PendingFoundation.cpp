/*
 * Keeps settings as text in a per-user INI file and shows an error number in a plain message box.
 */
#include "workspace/PendingFoundation.h"

#include "ui/Prompter.h"

#include <QSettings>

namespace {
// Lower-casing the key makes "PrvZoom" and "prvzoom" one entry; the section keeps its case.
// Reading and saving must both build keys here.
QString KeyOf(const QString& section, const QString& key) { return section + QLatin1Char('/') + key.toLower(); }
}  // namespace

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& defaultValue) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, app, app);
    return s.value(KeyOf(section, key), defaultValue).toString();
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, app, app);
    s.setValue(KeyOf(section, key), value);
    s.sync();
}

void IntErrorMsg(long number) {
    ui::MsgBox(QStringLiteral("Ошибка ") + QString::number(number), ui::MsgButtons::OK, ui::MsgIcon::Critical);
}
