// Shows every node of a laid-out tree from its first ring to `end`, as a
// tree that has grown all its levels shows them. Header-only, so that the
// benchmarks, which build none of the tests' sources, can use it too.
#pragma once

#include "tree/TreeNode.h"

namespace testsupport {

inline void ShowWhole(TreeNode& node, int end)
{
    node.visibleStart = 0;
    node.visibleEnd = end;
    if (node.children)
        for (int i = 0; i < TreeNode::kChildCount; ++i)
            ShowWhole(node.children[i], end);
}

} // namespace testsupport
