// The advanced information page's tree as nodes: kinds, keys, texts, colours and icons.
#include "DetailTree.h"
#include "detail_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(DetailTree, EmptyCountGivesNoNodes)
{
    static CONTROLLER_BLOCK blocks[kMaxControllers] = {};
    EXPECT_TRUE(detailtree::BuildNodes(blocks, 0).isEmpty());
    EXPECT_EQ(detailtree::BuildNodes(blocks, 9).size(), 4) << "the count is clamped to four controllers";
}

}  // namespace
