#pragma once
// The operator's format, quantity and frame shape: shown on the workspace's tool bar and in
// force for the next layout.

#include "workspace/TrimAndRotate.h"

#include <gtest/gtest.h>

namespace vt::test {

inline void ExpectToolBarChoice(TrimAndRotate& w, int format, int quantity, std::int16_t shape)
{
    EXPECT_EQ(w.PhSizeCmb->currentIndex(), format);
    EXPECT_EQ(w.FormatIndex, format);
    EXPECT_EQ(w.PhQtySlider->value(), quantity);
    EXPECT_EQ(w.PhQtyText->text(), QString::number(quantity));
    EXPECT_EQ(gPhotoQty, quantity);
    EXPECT_EQ(gShapeType, shape);
    EXPECT_TRUE(w.optShapeType(shape)->isChecked());
    EXPECT_TRUE(w.mnuImageShapeType[std::size_t(shape)]->isChecked());
}

}  // namespace vt::test
