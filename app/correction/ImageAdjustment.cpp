#include "correction/ImageAdjustment.h"

#include "imaging/Depth.h"
#include "imaging/KitErrors.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "ui/Prompter.h"

#include <algorithm>

vt::correction::AdjustmentValues gImageAdj{};
vt::correction::AdjustmentForce gImageAdjForce{};
vt::correction::AdjustmentForce gDisplayAdjForce{};

namespace vt::correction {

using imaging::ChannelTable;
using imaging::Picture;

int GammaArgument(int value)
{
    const int v = std::max(value, -990);
    return int(std::clamp<long long>(vt::RoundHalfEven((v + 1000) / 10.0), 1, 200));
}

int BlackThreshold(int value)
{
    return int(std::clamp<long long>(vt::RoundHalfEven(value / 10.0), 0, 255));
}

ChannelTable BlackLevelTable(int t)
{
    ChannelTable table;
    for (int i = 0; i < 256; ++i) table[std::size_t(i)] = uchar(i <= t ? t : i);
    return table;
}

QString AdjustmentFailureText(long number, const QString& description)
{
    return QStringLiteral("Ошибка № ") + QString::number(number) + QLatin1Char('\r') +
           QStringLiteral("Процедуры ImageAdjustmentSub") + QLatin1Char('\r') + description;
}

namespace {

// Channel tables waiting to be applied in one pass.
class PendingTables {
public:
    PendingTables() : red_(imaging::IdentityTable()), green_(red_), blue_(red_) {}

    void Then(const ChannelTable& t) { Then(t, t, t); }
    void Then(const ChannelTable& r, const ChannelTable& g, const ChannelTable& b)
    {
        red_ = imaging::Compose(red_, r);
        green_ = imaging::Compose(green_, g);
        blue_ = imaging::Compose(blue_, b);
        pending_ = true;
    }
    void Flush(Picture& picture)
    {
        if (!pending_) return;
        pending_ = false;
        const ChannelTable id = imaging::IdentityTable();
        if (red_ != id || green_ != id || blue_ != id) imaging::ApplyChannelTables(picture, red_, green_, blue_);
        red_ = green_ = blue_ = id;
    }

private:
    ChannelTable red_, green_, blue_;
    bool pending_ = false;
};

bool Takes(const AdjustmentValues& v, const AdjustmentForce& f, int i)
{
    return v[std::size_t(i)] != 0 || f[std::size_t(i)];
}

void RunSet(Picture& picture, PendingTables& pending, AdjustmentValues& values, AdjustmentForce& force, bool isBW)
{
    const auto take = [&](int i) { return Takes(values, force, i); };
    if (picture.IsEmpty()) {
        // Nothing to change is no failure; a change asked of an empty picture is.
        for (int i = 0; i < kAdjustmentCount; ++i)
            if (take(i)) imaging::RaiseKitError(imaging::kerr::InvalidOperation);
    }

    if (take(kSeparationRed) || take(kSeparationGreen) || take(kSeparationBlue)) {
        // The planes are built from a colour picture, so a grey one becomes colour first.
        if (picture.IsGreyLevels() || picture.BitsPerPixel() < 24) {
            pending.Flush(picture);
            imaging::ChangeColorResolution(picture, 24);
        }
        const ChannelTable id = imaging::IdentityTable();
        // Every plane table is built before any is used, so a bad value changes nothing.
        const ChannelTable blue = take(kSeparationBlue) ? imaging::IntensityTable(values[kSeparationBlue]) : id;
        const ChannelTable green = take(kSeparationGreen) ? imaging::IntensityTable(values[kSeparationGreen]) : id;
        const ChannelTable red = take(kSeparationRed) ? imaging::IntensityTable(values[kSeparationRed]) : id;
        pending.Then(red, green, blue);
    }
    if (!isBW && take(kSaturation)) {
        pending.Flush(picture);
        imaging::ChangeSaturation(picture, values[kSaturation]);
    }
    if (take(kSharpness)) {
        pending.Flush(picture);
        imaging::ChangeSharpness(picture, values[kSharpness]);
    }
    if (take(kIntensity)) pending.Then(imaging::IntensityTable(values[kIntensity]));
    if (take(kContrast)) pending.Then(imaging::ContrastTable(values[kContrast]));
    if (take(kGamma)) {
        if (values[kGamma] < -990) values[kGamma] = -990;
        pending.Then(imaging::GammaTable(GammaArgument(values[kGamma])));
    }
    if (take(kBlackThreshold)) pending.Then(BlackLevelTable(BlackThreshold(values[kBlackThreshold])));
    force.fill(false);
}

}  // namespace

void ApplyImageAdjustments(Picture& picture, std::initializer_list<AdjustmentSet> sets)
{
    PendingTables pending;
    for (const AdjustmentSet& set : sets) {
        try {
            RunSet(picture, pending, *set.values, *set.force, set.isBW);
        } catch (...) {
            const vt::ErrorInfo info = vt::CurrentErrorInfo();
            // What was folded before the failing step is still applied.
            try {
                pending.Flush(picture);
            } catch (...) {
            }
            ui::MsgBox(AdjustmentFailureText(info.number, QString::fromStdString(info.description)));
            pending = PendingTables();
        }
    }
    try {
        pending.Flush(picture);
    } catch (...) {
        const vt::ErrorInfo info = vt::CurrentErrorInfo();
        ui::MsgBox(AdjustmentFailureText(info.number, QString::fromStdString(info.description)));
    }
}

void ApplyImageAdjustment(Picture& picture, AdjustmentValues& values, AdjustmentForce& force, bool isBW)
{
    ApplyImageAdjustments(picture, {AdjustmentSet{&values, &force, isBW}});
}

void ApplyImageAdjustment(const imaging::LeadControl& source, imaging::LeadControl& target,
                          AdjustmentValues& values, AdjustmentForce& force, bool isBW)
{
    if (&source != &target && source.Bitmap() != target.Bitmap()) target.SetBitmap(source);
    ApplyImageAdjustment(target.MutablePicture(), values, force, isBW);
}

}  // namespace vt::correction
