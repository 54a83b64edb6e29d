/*
 * Converts the lengths of the print setup between twips, pixels and millimetres, reads typed
 * numbers within limits, and tells whether a signature font can be used. The rounding differs by
 * purpose, so the conversions are not interchangeable. Font checks accept a metric-compatible
 * substitute and can work from a supplied family list instead of the system's.
 */
#include "print/PrinterSetupValues.h"

#include "core/Numbers.h"
#include "print/PrinterModeStore.h"

#include <QFontDatabase>
#include <QWidget>

#include <algorithm>

namespace vt::print {

std::int32_t MmShown(std::int32_t twips) { return std::int32_t(RoundHalfEven(twips / kTwipsPerMm)); }
// Keeps the whole part, unlike GapTwips: a product of 56.7 gives 56 here and 57 there.
std::int32_t OffsetTwips(double mm) { return std::int32_t(IntPart(mm * kTwipsPerMm)); }
std::int32_t GapTwips(double mm) { return std::int32_t(RoundHalfEven(mm * kTwipsPerMm)); }
// Rounds up, so a quotient of 4.1 shows as 5 and the margin is not understated. Negative input
// gives 0, and RoundUp raises an error beyond 32767.
std::int32_t MarginMm(std::int32_t twips) { return RoundUp(twips / kTwipsPerMm); }
std::int32_t PaperMm(std::int32_t twips) { return std::int32_t(RoundHalfEven(twips * 25.4 / 1440.0)); }

std::int32_t CanvasMm(std::int32_t pixels, std::int32_t dpi)
{
    // Without a resolution there is no length to show, so the result is 0. Otherwise 3000 pixels
    // at 300 dpi give 254 mm.
    if (dpi <= 0) return 0;
    return std::int32_t(RoundHalfEven(double(pixels) / dpi * 25.4));
}

double LeadingNumberOf(const QString& text) { return LeadingNumber(text.toStdString()); }

namespace {
// Whole numbers of a text, far beyond any range without overflowing.
long long Whole(const QString& text)
{
    const double v = std::clamp(LeadingNumberOf(text), -1e9, 1e9);
    return RoundHalfEven(v);
}
}  // namespace

int ScaleFromText(const QString& text) { return int(std::clamp<long long>(Whole(text), kScaleMin, kScaleMax)); }

// A value of -5 gives 0, and 250 with a limit of 100 gives 100. `maxMm` must not be negative, as
// the clamp needs ordered bounds.
int DistanceFromText(const QString& text, int maxMm) { return int(std::clamp<long long>(Whole(text), 0, maxMm)); }

QStringList SignatureFontNames()
{
    return {QStringLiteral("Arial"),           QStringLiteral("Arial CYR"),
            QStringLiteral("Courier New"),     QStringLiteral("Courier New CYR"),
            QStringLiteral("Times New Roman"), QStringLiteral("Times New Roman CYR")};
}

QString MetricAlias(const QString& name)
{
    if (name.compare(QStringLiteral("Arial"), Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Sans");
    if (name.compare(QStringLiteral("Times New Roman"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    if (name.compare(QStringLiteral("Courier New"), Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Mono");
    // Other names, including the CYR ones, have no substitute. HasFamily rejects this empty name,
    // so they count only when installed themselves.
    return {};
}

namespace {
std::optional<QStringList>& InjectedFamilies()
{
    // No value means that Qt is asked; a value holding an empty list means that no font is
    // installed.
    static std::optional<QStringList> families;
    return families;
}

bool HasFamily(const QStringList& families, const QString& name)
{
    return !name.isEmpty() && families.contains(name, Qt::CaseInsensitive);
}
}  // namespace

void SetInstalledFontFamilies(std::optional<QStringList> families) { InjectedFamilies() = std::move(families); }

bool FontInstalled(const QString& name)
{
    const QStringList families = InjectedFamilies() ? *InjectedFamilies() : QFontDatabase::families();
    // Arial therefore counts as installed when only Liberation Sans is present.
    return HasFamily(families, name) || HasFamily(families, MetricAlias(name));
}

bool FontAvailable(QWidget* box, const QString& name)
{
    // Setting a family on a widget never fails by itself: ask whether it is installed.
    if (!FontInstalled(name)) return false;
    // A null box makes this a pure query. Otherwise the box's own font is copied and only its
    // family changes, which keeps the size and style; the requested name is set even when a
    // substitute satisfied the check.
    if (box) {
        QFont f = box->font();
        f.setFamily(name);
        box->setFont(f);
    }
    return true;
}

}  // namespace vt::print
