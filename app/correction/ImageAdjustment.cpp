#include "correction/ImageAdjustment.h"

#include "imaging/Depth.h"
#include "imaging/KitErrors.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <utility>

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
    }
    bool Identity() const
    {
        const ChannelTable id = imaging::IdentityTable();
        return red_ == id && green_ == id && blue_ == id;
    }
    const ChannelTable& Red() const { return red_; }
    const ChannelTable& Green() const { return green_; }
    const ChannelTable& Blue() const { return blue_; }

private:
    ChannelTable red_, green_, blue_;
};

// The pixel passes of one run. In place, every pass changes the picture. Copying, the first
// pass reads the source and writes the target (turning the source grey first when asked),
// and the later ones change the target in place: the copy and the grey conversion cost no
// pass of their own. A pass whose tables change nothing is not run.
class Passes {
public:
    explicit Passes(Picture& picture) : target_(picture), work_(&picture) {}
    Passes(const Picture& source, Picture& target, bool grey) : source_(&source), target_(target), grey_(grey) {}

    // The picture the steps look at: the target once a pass wrote it, else the source.
    const Picture& Current() const { return work_ ? *work_ : *source_; }

    void Tables(const ChannelTable& t) { pending_.Then(t); }
    void Tables(const ChannelTable& r, const ChannelTable& g, const ChannelTable& b) { pending_.Then(r, g, b); }
    void DropTables() { pending_ = PendingTables(); }

    void Flush()
    {
        if (!grey_ && pending_.Identity()) {
            pending_ = PendingTables();
            return;
        }
        const PendingTables tables = std::exchange(pending_, PendingTables());
        if (work_) {
            imaging::ApplyChannelTables(*work_, tables.Red(), tables.Green(), tables.Blue());
            return;
        }
        Picture& out = StartTarget(grey_ ? QImage::Format_RGB32 : source_->Image().format());
        if (grey_)
            imaging::ApplyGreyChannelTablesFrom(source_->Image(), out, tables.Red(), tables.Green(), tables.Blue());
        else
            imaging::ApplyChannelTablesFrom(source_->Image(), out, tables.Red(), tables.Green(), tables.Blue());
        grey_ = false;
    }

    // Plane shifts need 24-bit colour: a grey or palette picture is widened first.
    void MakeColour()
    {
        if (!work_) return;  // a copy's source is 32-bit colour, or turns grey into 24-bit colour
        if (work_->IsGreyLevels() || work_->BitsPerPixel() < 24) {
            Flush();
            imaging::ChangeColorResolution(*work_, 24);
        }
    }

    void Saturation(int v)
    {
        Flush();
        if (work_) return imaging::ChangeSaturation(*work_, v);
        if (v == 0) return;  // leaves every pixel as it is
        imaging::ChangeSaturationFrom(source_->Image(), StartTarget(source_->Image().format()), v);
    }

    void Sharpness(int v)
    {
        Flush();
        if (work_) return imaging::ChangeSharpness(*work_, v);
        if (v == 0) return;
        imaging::ChangeSharpnessFrom(source_->Image(), StartTarget(source_->Image().format()), v);
    }

    // Runs what is pending and hands the copy to the target, also when the last pass fails;
    // a copy that no pass wrote shares the source's pixels.
    void Finish()
    {
        try {
            Flush();
        } catch (...) {
            Settle();
            throw;
        }
        Settle();
    }

private:
    void Settle()
    {
        if (work_ == &out_) {
            target_ = std::move(out_);
            work_ = &target_;
        } else if (!work_) {
            target_ = *source_;
            target_.FreeRegion();
            work_ = &target_;
        }
    }

    // The target's pixels for the first pass: its own buffer when nothing else holds it and
    // it has the size and format, else a new one; resolution and transparent colour are the
    // source's, without its region.
    Picture& StartTarget(QImage::Format format)
    {
        const QImage& from = source_->Image();
        const QImage& old = target_.Image();
        QImage buffer;
        if (old.isDetached() && old.size() == from.size() && old.format() == format) {
            buffer = std::move(target_.Pixels());
        } else {
            buffer = imaging::AllocateImage(from.width(), from.height(), format);
            if (buffer.isNull()) imaging::RaiseKitError(imaging::kerr::NoMemory);
        }
        buffer.setDotsPerMeterX(from.dotsPerMeterX());
        buffer.setDotsPerMeterY(from.dotsPerMeterY());
        out_ = *source_;
        out_.FreeRegion();
        out_.SetImage(std::move(buffer));
        work_ = &out_;
        return out_;
    }

    const Picture* source_ = nullptr;
    Picture& target_;
    Picture* work_ = nullptr;  // the picture the passes change in place; null until the first
    Picture out_;
    bool grey_ = false;
    PendingTables pending_;
};

bool Takes(const AdjustmentValues& v, const AdjustmentForce& f, int i)
{
    return v[std::size_t(i)] != 0 || f[std::size_t(i)];
}

void RunSet(Passes& passes, AdjustmentValues& values, AdjustmentForce& force, bool isBW)
{
    const auto take = [&](int i) { return Takes(values, force, i); };
    if (passes.Current().IsEmpty()) {
        // Nothing to change is no failure; a change asked of an empty picture is.
        for (int i = 0; i < kAdjustmentCount; ++i)
            if (take(i)) imaging::RaiseKitError(imaging::kerr::InvalidOperation);
    }

    if (take(kSeparationRed) || take(kSeparationGreen) || take(kSeparationBlue)) {
        // The planes are built from a colour picture, so a grey one becomes colour first.
        passes.MakeColour();
        const ChannelTable id = imaging::IdentityTable();
        // Every plane table is built before any is used, so a bad value changes nothing.
        const ChannelTable blue = take(kSeparationBlue) ? imaging::IntensityTable(values[kSeparationBlue]) : id;
        const ChannelTable green = take(kSeparationGreen) ? imaging::IntensityTable(values[kSeparationGreen]) : id;
        const ChannelTable red = take(kSeparationRed) ? imaging::IntensityTable(values[kSeparationRed]) : id;
        passes.Tables(red, green, blue);
    }
    if (!isBW && take(kSaturation)) passes.Saturation(values[kSaturation]);
    if (take(kSharpness)) passes.Sharpness(values[kSharpness]);
    if (take(kIntensity)) passes.Tables(imaging::IntensityTable(values[kIntensity]));
    if (take(kContrast)) passes.Tables(imaging::ContrastTable(values[kContrast]));
    if (take(kGamma)) {
        if (values[kGamma] < -990) values[kGamma] = -990;
        passes.Tables(imaging::GammaTable(GammaArgument(values[kGamma])));
    }
    if (take(kBlackThreshold)) passes.Tables(BlackLevelTable(BlackThreshold(values[kBlackThreshold])));
    force.fill(false);
}

void ShowFailure()
{
    const vt::ErrorInfo info = vt::CurrentErrorInfo();
    ui::MsgBox(AdjustmentFailureText(info.number, QString::fromStdString(info.description)));
}

void RunSets(Passes& passes, std::initializer_list<AdjustmentSet> sets)
{
    for (const AdjustmentSet& set : sets) {
        try {
            RunSet(passes, *set.values, *set.force, set.isBW);
        } catch (...) {
            // What was folded before the failing step is still applied.
            const vt::ErrorInfo info = vt::CurrentErrorInfo();
            try {
                passes.Flush();
            } catch (...) {
            }
            passes.DropTables();
            ui::MsgBox(AdjustmentFailureText(info.number, QString::fromStdString(info.description)));
        }
    }
    try {
        passes.Finish();
    } catch (...) {
        ShowFailure();
    }
}

}  // namespace

void ApplyImageAdjustments(Picture& picture, std::initializer_list<AdjustmentSet> sets)
{
    Passes passes(picture);
    RunSets(passes, sets);
}

void CopyAdjusted(const Picture& source, Picture& target, bool grey, std::initializer_list<AdjustmentSet> sets)
{
    const QImage::Format f = source.Image().format();
    const bool colour32 = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32;
    if (&source == &target || !(colour32 || (grey && f == QImage::Format_Grayscale8))) {
        // Other depths take the steps one by one.
        Picture pic = source;
        pic.FreeRegion();
        if (grey) {
            imaging::ConvertToGray(pic, 8);
            imaging::ChangeColorResolution(pic, 24);
        }
        ApplyImageAdjustments(pic, sets);
        target = std::move(pic);
        return;
    }
    Passes passes(source, target, grey);
    RunSets(passes, sets);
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
