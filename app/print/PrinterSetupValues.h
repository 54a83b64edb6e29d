#pragma once
// The numbers and fonts of the printer and page setup window.
//  - Page distances are typed in whole millimetres and stored in twips at 56.69 twips a
//    millimetre: offsets truncated, gaps rounded (halves to even); shown rounded.
//  - The scale is a whole percentage from 50 to 200.
//  - A signature font is offered when its family, or the family that stands in for it with
//    the same metrics, is installed.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QWidget;

namespace vt::print {

inline constexpr double kTwipsPerMm = 56.69;

// Stored twips shown as whole millimetres.
std::int32_t MmShown(std::int32_t twips);
// Millimetres stored as an offset (truncated) or as a gap (rounded).
std::int32_t OffsetTwips(double mm);
std::int32_t GapTwips(double mm);
// An unprintable margin in whole millimetres, rounded up.
std::int32_t MarginMm(std::int32_t twips);
// Twips (or pixels at `dpi`) as whole millimetres of paper.
std::int32_t PaperMm(std::int32_t twips);
std::int32_t CanvasMm(std::int32_t pixels, std::int32_t dpi);

inline constexpr int kScaleMin = 50;
inline constexpr int kScaleMax = 200;
// The leading number of a typed scale, rounded and kept within 50 .. 200 ("150%" is 150,
// a text without a number 50).
int ScaleFromText(const QString& text);
// The leading number of a typed distance, rounded and kept within 0 .. `maxMm`.
int DistanceFromText(const QString& text, int maxMm);
// The leading number of a text (0 when there is none).
double LeadingNumberOf(const QString& text);

// The six signature fonts in the order they are offered.
QStringList SignatureFontNames();
// The installed family that stands in for `name` with the same metrics (empty when none
// is known): Arial, Times New Roman and Courier New have Liberation Sans, Serif and Mono.
QString MetricAlias(const QString& name);
// Whether `name` or its metric alias is an installed family.
bool FontInstalled(const QString& name);
// Tests give the installed families; std::nullopt asks the font database again.
void SetInstalledFontFamilies(std::optional<QStringList> families);
// Gives `box` the font `name` when it is installed; false (and the box unchanged) when not.
bool FontAvailable(QWidget* box, const QString& name);

}  // namespace vt::print
