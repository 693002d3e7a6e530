#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Color.h"

namespace hero {

// A stretch of text drawn in one style.
struct TextRun {
    std::string text;
    int fontSize = 0;
    Color color;
    bool bold = false;
    bool italic = false;
};

// The label markup: <size=N>..</size>, <color=#RRGGBB[AA]>..</color> (or a colour name such as
// red), <b>..</b>, <i>..</i>, nested. A tag that is malformed or unknown, or a closing tag with no
// opening one, stays in the text as typed. Line breaks stay inside runs as '\n'.
class RichText {
public:
    static std::vector<TextRun> Parse(std::string_view text, int baseSize, Color baseColor, bool baseBold = false);
    // The text with the recognised tags removed.
    static std::string Strip(std::string_view text);
};

} // namespace hero
