/*
 * Stores a label's text and derives styled runs from it, which the measuring methods and
 * GetPlainText all read through GetRuns. Text and markup changes raise version_, while the public
 * style fields are covered by a key computed on each call. The runs are rebuilt only when one of
 * the two differs.
 */
#include "platform/engine/Label.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace hero {

void Label::SetText(std::string value) {
    if (value == text_)
        return;
    text_ = std::move(value);
    ++version_;
}

void Label::SetText(std::string value, TextMode mode) {
    bool rich = mode == TextMode::Markup;
    // The version is raised here because the SetText below returns early when only the mode
    // changed.
    if (rich != richText) {
        richText = rich;
        ++version_;
    }
    SetText(std::move(value));
}

// Returns a reference to the cache, which the next rebuild overwrites. The first call always
// builds, since runsVersion_ starts at the largest value and version_ at 0.
const std::vector<TextRun>& Label::GetRuns() const {
    // Style fields are public, so the cache key covers them too.
    int key = fontSize * 31 + static_cast<int>(fontStyle) * 7 + (richText ? 1 : 0);
    key = key * 131 + static_cast<int>(Color::ToByte(color.r)) * 3 + Color::ToByte(color.g) * 5 + Color::ToByte(color.b) * 11 + Color::ToByte(color.a) * 13;
    if (runsVersion_ == version_ && runsKey_ == key)
        return runs_;
    bool bold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldItalic;
    if (richText) {
        runs_ = RichText::Parse(text_, fontSize, color, bold);
    } else {
        runs_.clear();
        // Empty plain text gives no run at all, so its preferred height is 0.
        if (!text_.empty())
            runs_.push_back({text_, fontSize, color, bold, fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldItalic});
    }
    runsVersion_ = version_;
    runsKey_ = key;
    return runs_;
}

float Label::GetPreferredWidth() const {
    Engine& engine = Engine::Get();
    float widest = 0.f, line = 0.f;
    // The line width carries over from run to run: "ab" in bold followed by "c\nde" measures "ab"
    // plus "c" as one line, then "de".
    for (const TextRun& run : GetRuns()) {
        FontStyle style = run.bold ? (run.italic ? FontStyle::BoldItalic : FontStyle::Bold)
                                   : (run.italic ? FontStyle::Italic : FontStyle::Normal);
        size_t start = 0;
        for (;;) {
            size_t nl = run.text.find('\n', start);
            std::string_view part(run.text.data() + start, (nl == std::string::npos ? run.text.size() : nl) - start);
            if (!part.empty())
                line += engine.MeasureText(part, run.fontSize, style);
            if (nl == std::string::npos)
                break;
            widest = std::max(widest, line);
            line = 0.f;
            start = nl + 1;
        }
    }
    return std::max(widest, line);
}

float Label::GetPreferredHeight() const {
    Engine& engine = Engine::Get();
    float total = 0.f;
    int lineMax = 0;
    bool any = false;
    for (const TextRun& run : GetRuns()) {
        for (char ch : run.text) {
            lineMax = std::max(lineMax, run.fontSize);
            if (ch == '\n') {
                total += engine.LineHeight(lineMax) * lineSpacing;
                lineMax = run.fontSize;
            }
        }
        lineMax = std::max(lineMax, run.fontSize);
        any = true;
    }
    // The last line has no break to close it, so it is added here. "a\nb" counts two lines, and a
    // trailing break counts an empty one.
    if (any)
        total += engine.LineHeight(lineMax) * lineSpacing;
    return total;
}

std::string Label::GetPlainText() const {
    std::string out;
    for (const TextRun& r : GetRuns())
        out += r.text;
    return out;
}

} // namespace hero
