#pragma once
// The arithmetic of the editor's round brush: how large its pictures are, how its soft ring is
// drawn and how often it is softened. frmEditor::BuildBrush (BrushBuilder.cpp) draws by it.

#include <vector>

namespace vt::editor {

struct BrushPlan {
    int Side = 0;               // S: the brush pictures are S x S, the disc `diameter` wide in the middle
    int Hardness = 0;           // the hardness the passes are counted from (100 for a hard brush)
    int EffectiveHardness = 0;  // H
    int Peak = 0;               // P: the level of the core, 1..255 (0 for intensity 0)
    int Rings = 0;              // R: discs drawn, from the whole disc at P / R in to the core at P
    std::vector<int> Levels;    // the grey of ring 1 .. R
    int SoftenPasses = 0;       // softenings of the drawn rings
    int SoftenValue = 0;        // the sharpness change of each pass (negative: softer)
};

// The plan of a brush of `diameter` pixels, `intensity` percent at its centre and `hardness`
// percent; a negative hardness asks for a hard brush (no softening).
BrushPlan PlanBrush(int diameter, int intensity, int hardness);

}  // namespace vt::editor
