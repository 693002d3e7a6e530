/*
 * Turns a string and its style into styled runs and measures them through the engine. GetRuns is
 * the base of the other methods: widths, heights, scaled runs and the plain text are all derived
 * from its cached result. GetFittedFontSize searches for a size that fits a box, and GetDrawnSize
 * measures the text at that size. Both caches compare version_ and a style key, so a text change
 * has to go through SetText to be noticed.
 */
#include "platform/engine/Label.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"

namespace hero {

void Label::SetText(std::string value) {
    if (value == text_)
        return;
    text_ = std::move(value);
    ++version_;
}

void Label::SetText(std::string value, TextMode mode) {
    bool rich = mode == TextMode::Markup;
    // The one-argument SetText returns early on equal text, so a change of mode alone has to bump
    // the version here.
    if (rich != richText) {
        richText = rich;
        ++version_;
    }
    SetText(std::move(value));
}

// Returns a reference to the cache, whose contents are replaced by the next call that finds a
// changed text or style; copy the runs to keep them. Empty plain text gives no runs.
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
        if (!text_.empty())
            runs_.push_back({text_, fontSize, color, bold, fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldItalic});
    }
    runsVersion_ = version_;
    runsKey_ = key;
    return runs_;
}

// The line width carries over from run to run, because a style change does not break a line. "ab"
// followed by a bold "c\nd" measures ab + c as the first line and d as the second.
float Label::GetPreferredWidth() const {
    Engine& engine = Engine::Get();
    float widest = 0.f, line = 0.f;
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

// Each line is as tall as its largest run. With "a\nb" in one run of size 28, the break adds the
// first line's height and the code after the loop adds the last one.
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
                // The rest of this run starts the new line, so its size is the starting maximum.
                lineMax = run.fontSize;
            }
        }
        lineMax = std::max(lineMax, run.fontSize);
        any = true;
    }
    if (any)
        total += engine.LineHeight(lineMax) * lineSpacing;
    return total;
}

std::vector<TextRun> Label::GetRunsAt(int size) const {
    std::vector<TextRun> runs = GetRuns();
    if (size == fontSize || fontSize <= 0)
        return runs;
    // Works on a copy, so the cached runs keep their sizes. At size 14 for a fontSize of 28, k is
    // 0.5 and a run marked up at 40 becomes 20; no run drops below 1.
    const float k = static_cast<float>(size) / static_cast<float>(fontSize);
    for (TextRun& r : runs)
        r.fontSize = std::max(1, static_cast<int>(std::lround(r.fontSize * k)));
    return runs;
}

int Label::GetFittedFontSize(Vector2 box) const {
    if (!shrinkToFit || text_.empty() || minFontSize >= fontSize)
        return fontSize;
    // Colour is left out of the key: a fading label keeps its size without measuring again.
    const int key = ((fontSize * 31 + static_cast<int>(fontStyle)) * 7 + (richText ? 1 : 0)) * 131 + minFontSize * 3 +
                    static_cast<int>(horizontalOverflow) + static_cast<int>(lineSpacing * 1000.f) * 17;
    if (fitVersion_ == version_ && fitKey_ == key && fitBox_ == box)
        return fitSize_;
    Engine& engine = Engine::Get();
    const bool wrap = horizontalOverflow == TextOverflow::Wrap;
    int size = fontSize;
    // Steps down one size at a time and stops at minFontSize without measuring it, so that size is
    // the answer even when the text still does not fit. The half unit of slack absorbs rounding in
    // the measured sizes.
    for (; size > minFontSize; --size) {
        Vector2 drawn = engine.MeasureTextBlock(GetRunsAt(size), wrap ? box.x : 0.f, size, lineSpacing);
        if (drawn.x <= box.x + 0.5f && drawn.y <= box.y + 0.5f)
            break;
    }
    fitVersion_ = version_;
    fitKey_ = key;
    fitBox_ = box;
    fitSize_ = size;
    return size;
}

Vector2 Label::GetDrawnSize() const {
    if (text_.empty())
        return {};
    // Without a node the box is zero by zero.
    const Vector2 box = node ? node->GetSize() : Vector2{};
    const int size = GetFittedFontSize(box);
    const bool wrap = horizontalOverflow == TextOverflow::Wrap;
    return Engine::Get().MeasureTextBlock(GetRunsAt(size), wrap ? std::max(box.x, 0.f) : 0.f, size, lineSpacing);
}

std::string Label::GetPlainText() const {
    std::string out;
    for (const TextRun& r : GetRuns())
        out += r.text;
    return out;
}

} // namespace hero
