#pragma once
#include <string>
#include <vector>

namespace hero {

// What is wrong with the layout of the screen as it is drawn now.
struct LayoutProblem {
    enum class Kind { Overflow, Offscreen, Overlap, Covered };
    Kind kind;
    std::string node;  // path of the node at fault
    std::string other; // Overlap: the second label; Covered: the picture over the text
    std::string text;  // the label's text (Overflow, Overlap) for a reader of the report
};

// Looks at the visible tree in draw order: labels whose text is drawn larger than their rect,
// touchable nodes not wholly on the screen, visible labels whose drawn texts overlap, and labels
// a later picture (an icon, a bubble) is drawn over in part. Something wholly covered by a later
// picture at least half opaque (a popup's dim, a panel) is not visible. Nodes under a node named
// in `freeLayers` (numbers and effects that fly over everything on purpose) are left out of the
// overlap and cover tests.
class LayoutCheck {
public:
    static std::vector<LayoutProblem> Run(const std::vector<std::string>& freeLayers);
    static const char* KindName(LayoutProblem::Kind kind);
};

} // namespace hero
