#pragma once
#include <string>
#include <vector>

namespace hero {

// What is wrong with the layout of the screen as it is drawn now.
struct LayoutProblem {
    enum class Kind { Overflow, Offscreen, Overlap };
    Kind kind;
    std::string node;  // path of the node at fault
    std::string other; // Overlap: path of the second label
    std::string text;  // the label's text (Overflow, Overlap) for a reader of the report
};

// Looks at the visible tree in draw order: labels whose text is drawn larger than their rect,
// touchable nodes not wholly on the screen, and visible labels whose drawn texts overlap.
// Something wholly covered by a later picture at least half opaque (a popup's dim, a panel) is
// not visible. Labels under a node named in `freeLayers` (numbers that fly and stack on purpose)
// are left out of the overlap test.
class LayoutCheck {
public:
    static std::vector<LayoutProblem> Run(const std::vector<std::string>& freeLayers);
    static const char* KindName(LayoutProblem::Kind kind);
};

} // namespace hero
