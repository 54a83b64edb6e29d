// The brush builder: the pictures every brush-like tool stamps onto the edited picture. The
// mask LeadBrush holds 255 minus the coverage, LeadBrushXOR the colour times the coverage;
// LeadBrushTemp and LeadBrushXORTemp keep copies of both, with the disc as their region.

#include "correction/editor/BrushBuilder.h"

#include "correction/editor/frmEditor.h"

#include "core/Numbers.h"
#include "imaging/Combine.h"

#include <algorithm>

namespace vt::editor {

namespace {

// The passes of a brush of 7 pixels and more: round(hardness x f) + a, worked in single
// precision as the factors are singles (hardness 10 at 0.05 gives 0.5 and so 2 passes, not 3).
int SoftenPassesOf(int diameter, int hardness)
{
    struct Step {
        int fromDiameter;
        float f;
        int a;
    };
    static constexpr Step kSteps[] = {{40, 0.06f, 2}, {30, 0.05f, 2}, {20, 0.04f, 1}, {15, 0.01f, 1}, {7, 0.0f, 1}};
    for (const Step& s : kSteps) {
        if (diameter < s.fromDiameter) continue;
        const float product = float(hardness) * s.f;
        return int(vt::RoundHalfEven(double(product))) + s.a;
    }
    return 0;
}

}  // namespace

BrushPlan PlanBrush(int diameter, int intensity, int hardness)
{
    BrushPlan plan;
    const bool hard = hardness < 0;
    plan.Hardness = hard ? 100 : hardness;
    plan.EffectiveHardness = int(Whole(plan.Hardness * 0.85)) + 15;
    plan.Side = diameter + 10;
    plan.Peak = int(Whole(intensity / 100.0 * 255));
    plan.Rings = int((1 - plan.EffectiveHardness / 100.0) * (plan.Side - 8) / 2);
    if (plan.Rings == 0) plan.Rings = 1;
    for (int i = 1; i <= plan.Rings; ++i) plan.Levels.push_back(int(Whole(double(i) * plan.Peak / plan.Rings)));
    // A brush of 4 pixels or less has no room for a soft rim: one blended pixel weakens its centre.
    if (hard || diameter <= 4) return plan;
    plan.SoftenPasses = diameter <= 6 ? 1 : SoftenPassesOf(diameter, plan.Hardness);
    // The strength of a pass grows with the diameter, -10 a pixel up to the full -1000 from 100
    // pixels on: the softening's window stays well inside the disc, so that the centre of a
    // hard brush keeps the peak level, and large brushes are softened as fully as ever.
    plan.SoftenValue = -std::min(1000, 10 * diameter);
    return plan;
}

}  // namespace vt::editor

void frmEditor::BuildBrush(imaging::LeadControl* picture, int diameter, int intensity, std::int16_t& hardness,
                           long colour)
{
    // 1. Without a picture the brush stays as it was.
    if (picture->Bitmap() == 0) return;
    // 2.
    for (imaging::LeadControl* c : {LeadBrush, LeadBrushXOR}) {
        if (c->Bitmap() == 0) continue;
        c->FreeRegion();
        c->FreeBitmap();
    }
    // 3. The depth of the edited picture (an 8-bit grey one gives 0).
    int depth = picture->BitsPerPixel();
    if (picture->GrayscaleState() != 0 && depth == 8) depth = 0;
    // 4. Our ellipses are always filled in the drawing colour without an outline of their
    // own: the drawing attributes need no setting.
    // 5. A hard brush.
    const vt::editor::BrushPlan plan = vt::editor::PlanBrush(diameter, intensity, hardness);
    if (hardness < 0) hardness = 100;
    // 6-10. The rings, from the whole disc in to the core.
    const int side = plan.Side;
    LeadBrush->CreateBitmap(side, side, depth);
    LeadBrush->FillBitmap(0);
    for (int i = 1; i <= plan.Rings; ++i) {
        const int level = plan.Levels[std::size_t(i - 1)];
        const imaging::Colour grey = imaging::MakeColour(level, level, level);
        LeadBrush->SetDrawColours(grey, grey);
        LeadBrush->DrawFilledEllipse(i + 4, i + 4, side - 8 - 2 * i, side - 8 - 2 * i);
    }
    // 11.
    for (int pass = 0; pass < plan.SoftenPasses; ++pass) LeadBrush->ChangeSharpness(plan.SoftenValue);
    // 12. The colour times the coverage.
    LeadBrushXOR->CreateBitmap(side, side, depth);
    LeadBrushXOR->FillBitmap(colour);
    LeadBrushXOR->CombineBitmaps(0, 0, side, side, *LeadBrush, 0, 0, imaging::kCombineMultiply);
    // 13. The mask becomes 255 minus the coverage.
    LeadBrush->Negative();
    // 14. The copies carry the disc as their region.
    LeadBrush->SetEllipseRegion(0, 0, side, side, 1);
    LeadBrushTemp->SetBitmap(*LeadBrush);
    LeadBrushXOR->SetEllipseRegion(0, 0, side, side, 1);
    LeadBrushXORTemp->SetBitmap(*LeadBrushXOR);
    LeadBrush->FreeRegion();
    LeadBrushXOR->FreeRegion();
    // 15.
    SetBrushGeometry();
}
