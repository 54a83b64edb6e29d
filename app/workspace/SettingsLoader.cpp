/*
 * Fills the process-wide settings from the store and keeps the adjustment profiles in shape.
 * Values are read as text, converted to their type and replaced by a default when they are missing
 * or do not convert; a few are then held to a range as well. Next the two current profiles are
 * created if needed and short profiles are lengthened. Damage to the store is raised as an error
 * at the very end, when the variables are already usable. gAppPath has to be set beforehand,
 * because the default sample paths are built from it.
 */
#include "workspace/SettingsLoader.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "settings/Settings.h"
#include "workspace/AppGlobals.h"

#include <cmath>
#include <limits>
#include <optional>

// These values hold until LoadSettings runs. It passes defaults of its own, so a changed default
// has to be changed there too.
QString gOpenPhotoFrom;
QString gOpenPhotoFolder;
QString gOpenPhotoFileName;
std::int16_t gAutFoldOpen = 1;
std::int16_t gFixRotate = 0;
QString gAimingFrameType = QStringLiteral("1");
QString gAimingFrameColor = QStringLiteral("16776960");
QString gTwainName;
float gTwainPreview = 0;
bool gColorMode = true;
QString gSamplePathColor;
QString gSamplePathBW;
bool gOptimizePrint = true;
QString gOutEditorExe;
std::int16_t gOutEditorPrompt = 1;
bool gPrintToFile = false;
QString gPrvZoom = QStringLiteral("40%");
std::int16_t gOvalShape = 10;
std::int16_t gOvalBlur = 8;
float gPrintScale = 1;
std::int32_t gPhOffsetLeft = 57;
std::int32_t gPhOffsetTop = 57;
std::int32_t gPhSpaceVer = 57;
std::int32_t gPhSpaceHor = 57;
std::int32_t gBlockSpaceVer = 285;
QString gBlSgFontName = QStringLiteral("Times New Roman");
std::int16_t gBlSgFontSize = 10;
bool gBlSgFontBold = false;
bool gBlSgFontItalic = false;
std::int16_t gBlSgType = 0;
QString gBlSgText;
std::int32_t gP2FprmsWidth = 1181;
std::int32_t gP2FprmsHeight = 1772;
std::int16_t gP2FprmsResolution = 300;
std::array<std::int16_t, 9> gDisplayAdj{};
QString gSelectedImParamName = QStringLiteral("ТЕКУЩИЕ");
QString gSelectedImParamNameBW = QStringLiteral("ТЕКУЩИЕ-ЧБ");

namespace {

const QString kParams = QStringLiteral("PARAMS");
const QString kImAdjustment = QStringLiteral("ImAdjustment");

// Whole number of a stored text, rounded half to even, within [lo, hi].
template <class T>
std::optional<T> Whole(const QString& text)
{
    const auto v = settings::ReadNumber(text);
    if (!v) return std::nullopt;
    // The range is tested on the rounded double, since casting a value that does not fit the type
    // is undefined. For 16 bits, 32767.4 gives 32767, while 32767.5 rounds to 32768 and is
    // refused; 2.5 gives 2.
    const double r = std::nearbyint(*v);
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(vt::RoundHalfEven(*v));
}

class Reader {
public:
    explicit Reader(const QString& app) : app_(app) {}

    QString Text(const char* key, const QString& def) { return settings::GetSetting(app_, kParams, QLatin1String(key), def); }

    template <class T>
    T Integer(const char* key, T def)
    {
        // The default goes in as text, so a missing key takes the same conversion path as a stored
        // one; value_or catches text that is no number or does not fit T.
        return Whole<T>(Text(key, QString::number(def))).value_or(def);
    }

    bool Boolean(const char* key, bool def)
    {
        // The default for true is written as -1, but every non-zero whole number counts as true.
        // Rounding comes first, so 0.4 reads as false.
        const auto v = Whole<std::int32_t>(Text(key, def ? QStringLiteral("-1") : QStringLiteral("0")));
        return v ? *v != 0 : def;
    }

    float Single(const char* key, float def)
    {
        // The size is checked before the cast, because a double beyond the float range cannot be
        // converted to float.
        const auto v = settings::ReadNumber(Text(key, settings::NumberText(def, 7)));
        if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max())) return def;
        return static_cast<float>(*v);
    }

private:
    QString app_;
};

}  // namespace

std::array<std::int16_t, 9> ParseAdjustmentString(const QString& text)
{
    std::array<std::int16_t, 9> out{};
    QString rest = text;
    // Each pass reads the number at the front and cuts off its written length plus one for the
    // "s". From "10s-5s0s" the first pass takes 10 and cuts three characters, the second takes -5
    // and cuts three more. The length comes from the parsed number, not from a search for "s", so
    // values must be in plain form: no leading zeros, plus sign or fraction.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double v = vt::LeadingNumber(rest.toStdString());
        const long long r = vt::RoundHalfEven(v);
        // A value outside the 16-bit range makes the whole text unusable: the key's default.
        if (r < -32768 || r > 32767) return {};
        const auto value = static_cast<std::int16_t>(r);
        out[i] = value;
        rest = rest.mid(QString::number(value).size() + 1);
    }
    return out;
}

void LoadSettings(const QString& appName)
{
    Reader r(appName);
    const QString samples = gAppPath + QStringLiteral("/SampPhot/");

    gOpenPhotoFrom = r.Text("OPENPHOTOFROM", QStringLiteral("0"));
    gOpenPhotoFolder = r.Text("OPENPHOTOFOLDER", samples);
    gOpenPhotoFileName = r.Text("OpenPhotoFileName", samples + QStringLiteral("Obrazec.bmp"));
    gAutFoldOpen = r.Integer<std::int16_t>("AutFoldOpen", 1);
    gFixRotate = r.Integer<std::int16_t>("FIXROTATE", 0);
    gAimingFrameType = r.Text("AimingFrameType", QStringLiteral("1"));
    // The default is cyan: 255 * 65536 + 255 * 256 + 0 = 16776960.
    gAimingFrameColor = r.Text("AimingFrameColor", QStringLiteral("16776960"));
    gTwainName = r.Text("TwainName", QString());
    gTwainPreview = r.Single("TwainPreview", 0);
    gColorMode = r.Boolean("pColorMode", true);
    gSamplePathColor = r.Text("SamplePathColor", samples + QStringLiteral("SampleCol.jpg"));
    gSamplePathBW = r.Text("SamplePathBW", samples + QStringLiteral("SampleBW.jpg"));
    gOptimizePrint = r.Boolean("OptimizePrint", true);
    gOutEditorExe = r.Text("OutEditorExe", QString());
    gOutEditorPrompt = r.Integer<std::int16_t>("OutEditorPrompt", 1);
    gPrintToFile = r.Boolean("PrintToFile", false);
    gPrvZoom = r.Text("PrvZoom", QStringLiteral("40%"));
    gOvalShape = r.Integer<std::int16_t>("mOvalShape", 10);
    gOvalBlur = r.Integer<std::int16_t>("mOvalblur", 8);
    // The negated test below also turns a NaN into 1, as NaN satisfies neither bound.
    gPrintScale = r.Single("PrintScale", 1);
    // The setup window offers 50 to 200 %; anything else would blow the photos up or away.
    if (!(gPrintScale >= 0.5f && gPrintScale <= 2.0f)) gPrintScale = 1;
    // 57 twips are about 1 mm (1440 / 25.4 = 56.7), and the 285 between blocks about 5 mm.
    gPhOffsetLeft = r.Integer<std::int32_t>("PhOffsetLeft", 57);
    gPhOffsetTop = r.Integer<std::int32_t>("PhOffsetTop", 57);
    gPhSpaceVer = r.Integer<std::int32_t>("PhSpaceVer", 57);
    gPhSpaceHor = r.Integer<std::int32_t>("PhSpaceHor", 57);
    gBlockSpaceVer = r.Integer<std::int32_t>("BlockSpaceVer", 285);
    gBlSgFontName = r.Text("BlSgFontName", QStringLiteral("Times New Roman"));
    gBlSgFontSize = r.Integer<std::int16_t>("BlSgFontSize", 10);
    gBlSgFontBold = r.Boolean("BlSgFontBold", false);
    gBlSgFontItalic = r.Boolean("BlSgFontItalic", false);
    gBlSgType = r.Integer<std::int16_t>("BlSgType", 0);
    gBlSgText = r.Text("BlSgText", QString());
    // The print-to-file canvas: a side below 1 pixel or a resolution outside 1 to 1000 dpi
    // (0 would divide the page geometry by zero) is taken as the default.
    gP2FprmsWidth = r.Integer<std::int32_t>("P2FprmsWidth", 1181);
    // The defaults are 100 x 150 mm at 300 dpi: 100 / 25.4 * 300 = 1181 and 150 / 25.4 * 300 =
    // 1772. Each value is replaced by itself, so a bad width leaves a good stored height in force.
    if (gP2FprmsWidth < 1) gP2FprmsWidth = 1181;
    gP2FprmsHeight = r.Integer<std::int32_t>("P2FprmsHeight", 1772);
    if (gP2FprmsHeight < 1) gP2FprmsHeight = 1772;
    gP2FprmsResolution = r.Integer<std::int16_t>("P2FprmsResolution", 300);
    if (gP2FprmsResolution < 1 || gP2FprmsResolution > 1000) gP2FprmsResolution = 300;
    gDisplayAdj = ParseAdjustmentString(r.Text("PaintAdjString", kZeroAdjustment));
    gSelectedImParamName = r.Text("SelectedImParamName", kCurrentProfile);
    gSelectedImParamNameBW = r.Text("SelectedImParamNameBW", kCurrentProfileBW);

    for (const QString& profile : {kCurrentProfile, kCurrentProfileBW}) {
        // "0" stands for a missing profile here, and a stored "0" is replaced too; any other text
        // is kept. The new text has nine values, so the padding below passes it by.
        if (settings::GetSetting(appName, kImAdjustment, profile, QStringLiteral("0")) == QStringLiteral("0")) {
            settings::SaveSetting(appName, kImAdjustment, profile, kZeroAdjustment);
        }
    }

    // Profiles written by older releases hold fewer values: each start adds one.
    std::vector<settings::Pair> padded;
    // Every value ends in "s", so counting that letter counts the values: "10s5s" has two and
    // becomes "10s5s0s". Until a profile is full, ParseAdjustmentString reads its missing values
    // as 0. The changes are collected first and saved together after the loop.
    for (const auto& [key, value] : settings::GetAllSettings(appName, kImAdjustment)) {
        if (value.count(QLatin1Char('s')) < 9) padded.emplace_back(key, value + QStringLiteral("0s"));
    }
    settings::SaveSettings(appName, kImAdjustment, padded);

    // Everything readable is loaded; the lines of a damaged store read as missing and took
    // their defaults. Said once per start.
    if (const auto damaged = settings::TakeDamageNotice()) {
        // Has to stay the last step: the raised error leaves the function, and anything placed
        // after it would be skipped for a damaged store.
        vt::RaiseError(vt::err::TypeMismatch,
                       (QStringLiteral("Файл настроек поврежден или не читается: ") + *damaged + QLatin1Char('\r') +
                        QStringLiteral("Непрочитанные параметры заменены значениями по умолчанию."))
                           .toStdString());
    }
}
