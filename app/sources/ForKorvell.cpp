/*
 * Holds the built-in camera model identifiers, answers which group a model belongs to, and keeps
 * the registry's copy of the supported list equal to the built-in one. The group lookups differ in
 * strictness: CameraModelGroupOf and CameraModelPosition match a whole list entry, while
 * CameraModelAmong accepts a part of the joined text in either case. SetSupportedCameras reads
 * through GetSettingsMy and writes through PutSettingsMy only when the two lists differ.
 */
#include "sources/ForKorvell.h"

#include "core/NumberedError.h"
#include "registry/Registry.h"
#include "ui/Prompter.h"

namespace sources {

namespace {

// The one place of the supported models: deployment data, matched as substrings of the
// camera's INQUIRY product identification, so no identifier holds a blank or a ",".
constexpr const char* kSupportedModels[] = {
    "KQ-10",    "KQ-11",     "KQ-100",   "KQ-200(A)", "KQ-300/EX",   "KQ-2000UX", "KQ-2300UX",
    "KQ-2800UX", "KQ-3000EX", "KQ-3500EX", "KQ-4000",  "KQ-5700",     "KQ-R3",     "KQ-R4",
    "KQ-R40",   "KQ-R41T",   "KQV-M1/M2", "KQV-M10",  "KQV-P500",    "KQV-P505(S)", "KQV-S100",
    "KQV-S500", "KQV-Z3/Z4", "KQV-Z30",  "KQV-Z40",  "KQV-U100",
};

// The camera window's model groups; every identifier contains one of the models above.
const std::vector<CameraModelGroup> kModelGroups = {
    {'A', {QStringLiteral("KQ-4000,KQ-5700")}},
    {'B', {QStringLiteral("KQV-M1/M2")}},
    {'C', {QStringLiteral("KQ-2000UX"), QStringLiteral("KQ-2300UX"), QStringLiteral("KQ-2800UX")}},
    {'D', {QStringLiteral("KQV-Z3/Z4")}},
    {'E', {QStringLiteral("KQ-3000EX")}},
    {'F', {QStringLiteral("KQV-P500"), QStringLiteral("KQV-P505(S)")}},
    {'G', {QStringLiteral("KQ-R3,KQ-R4,R40")}},
};

// Any other number gives no hive, which GetSettingsMy answers with the default text and
// PutSettingsMy with its message.
std::optional<vt::reg::Hive> HiveOf(long hive)
{
    if (hive == kHiveCurrentUser)
        return vt::reg::Hive::CurrentUser;
    if (hive == kHiveLocalMachine)
        return vt::reg::Hive::LocalMachine;
    return std::nullopt;
}

}  // namespace

// The text is also what the registry value is compared with, so even a changed order of the models
// causes a rewrite.
QString SupportedCameraList()
{
    QString list;
    for (const char* id : kSupportedModels) {
        if (!list.isEmpty())
            list += QLatin1Char(',');
        list += QLatin1String(id);
    }
    return list;
}

const std::vector<CameraModelGroup>& CameraModelGroups() { return kModelGroups; }

char CameraModelGroupOf(const QString& model)
{
    for (const CameraModelGroup& g : kModelGroups) {
        // The whole entry must match, case included: "KQ-2300UX" gives 'C', while "KQ-2300" gives
        // 0.
        if (g.ids.contains(model, Qt::CaseSensitive))
            return g.group;
    }
    return 0;
}

// Positions start again at 0 in each group, so "KQ-2800UX" gives 2 and "KQV-P505(S)" gives 1; the
// result alone does not tell the group.
int CameraModelPosition(const QString& model)
{
    for (const CameraModelGroup& g : kModelGroups) {
        const int i = int(g.ids.indexOf(model));
        if (i >= 0)
            return i;
    }
    return -1;
}

bool CameraModelAmong(const QString& model, std::string_view groups)
{
    // Every string contains the empty one, so without this check an empty model would belong to
    // any groups asked for.
    if (model.isEmpty())
        return false;
    QStringList ids;
    for (const CameraModelGroup& g : kModelGroups) {
        if (groups.find(g.group) != std::string_view::npos)
            ids += g.ids;
    }
    // For groups "CF" five identifiers are joined, and "kqv-p505" is found inside "KQV-P505(S)".
    return ids.join(QLatin1Char(',')).contains(model, Qt::CaseInsensitive);
}

QString GetSettingsMy(long hive, const QString& keyPath, const QString& valueName, const QString& defaultText)
{
    const auto h = HiveOf(hive);
    const std::string key = keyPath.toStdString();
    // Opening with full access needs the key and a hive this user may change.
    if (!h || !vt::reg::KeyExists(*h, key) || !vt::reg::HiveWritable(*h))
        return defaultText;
    const auto value = vt::reg::GetValue(*h, key, valueName.toStdString());
    if (!value || value->type != vt::reg::ValueType::String)
        return defaultText;
    const std::string& text = value->text;
    // Text after an embedded zero character is dropped; without one, find returns npos and substr
    // keeps the whole string.
    return QString::fromStdString(text.substr(0, text.find('\0')));
}

void PutSettingsMy(long hive, const QString& keyPath, const QString& valueName, const QString& text)
{
    const auto h = HiveOf(hive);
    const std::string key = keyPath.toStdString();
    // The order matters: the hive must be known before it is dereferenced, and the key is created
    // only in a writable hive. Failure here ends in a message, whereas a failed value write below
    // raises an error to the caller.
    if (!h || !vt::reg::HiveWritable(*h) || vt::reg::CreateKey(*h, key) != vt::reg::Status::Ok) {
        ui::MsgBox(QStringLiteral("Ошибка PutSettingsMy"));
        return;
    }
    if (vt::reg::SetString(*h, key, valueName.toStdString(), text.toStdString()) != vt::reg::Status::Ok)
        vt::RaiseError(vt::err::PermissionDenied);
}

void SetSupportedCameras()
{
    try {
        const QString key = QLatin1String(kSupportedCameraKey);
        const QString value = QLatin1String(kSupportedCameraValue);
        const QString builtIn = SupportedCameraList();
        // "0" can never equal the built-in list, so a missing or non-string value also leads to a
        // write.
        const QString current = GetSettingsMy(kHiveLocalMachine, key, value, QStringLiteral("0"));
        if (current != builtIn)
            PutSettingsMy(kHiveLocalMachine, key, value, builtIn);
    } catch (...) {
        ui::MsgBox(QStringLiteral("Ошибка создания реестра для моделей фотокамер Korvell."));
    }
}

}  // namespace sources
