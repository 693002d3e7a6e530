/*
 * Splits label markup into runs of text that share one style. Parse walks the text once, gathering
 * plain characters in a pending buffer and keeping a stack of the styles to return to. ReadTag
 * judges only the shape of a tag; Parse then decides whether its value and nesting are acceptable,
 * and anything refused is kept as ordinary text.
 */
#include "platform/engine/RichText.h"

#include <charconv>

namespace hero {
namespace {

enum class Tag { Size, Color, Bold, Italic };

struct Style {
    int size;
    Color color;
    bool bold;
    bool italic;
};

struct Parsed {
    bool closing = false;
    Tag tag = Tag::Bold;
    std::string_view value;
    size_t length = 0; // characters of the whole tag
};

// Reads a tag starting at text[0] == '<'; false when it is not one we know.
bool ReadTag(std::string_view text, Parsed& out) {
    // The first '>' ends the tag, even inside quotes.
    size_t end = text.find('>');
    if (end == std::string_view::npos)
        return false;
    std::string_view body = text.substr(1, end - 1);
    out.length = end + 1;
    out.closing = !body.empty() && body.front() == '/';
    if (out.closing)
        body.remove_prefix(1);
    std::string_view name = body, value;
    if (size_t eq = body.find('='); eq != std::string_view::npos) {
        name = body.substr(0, eq);
        value = body.substr(eq + 1);
        // Only a matching pair of quotes is removed, so "20" and '20' both become 20.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
    }
    if (name == "size") out.tag = Tag::Size;
    else if (name == "color") out.tag = Tag::Color;
    else if (name == "b") out.tag = Tag::Bold;
    else if (name == "i") out.tag = Tag::Italic;
    else return false;
    bool needsValue = out.tag == Tag::Size || out.tag == Tag::Color;
    // A closing tag carries no value: "</size>" passes, "</size=3>" does not.
    if (out.closing)
        return value.empty() && body.find('=') == std::string_view::npos;
    // Size and colour need a value, bold and italic refuse one, so "<size>" and "<b=1>" both stay
    // text.
    if (needsValue != !value.empty())
        return false;
    out.value = value;
    return true;
}

bool SameStyle(const TextRun& r, const Style& s) {
    return r.fontSize == s.size && r.color == s.color && r.bold == s.bold && r.italic == s.italic;
}

} // namespace

std::vector<TextRun> RichText::Parse(std::string_view text, int baseSize, Color baseColor, bool baseBold) {
    std::vector<TextRun> runs;
    Style cur{baseSize, baseColor, baseBold, false};
    std::vector<std::pair<Tag, Style>> stack; // the style before each open tag
    std::string pending;
    // Must run before cur changes, since pending text belongs to the style it was read under.
    // Neighbours of equal style are merged: "a<b></b>c" gives the single run "ac".
    auto flush = [&] {
        if (pending.empty())
            return;
        if (!runs.empty() && SameStyle(runs.back(), cur))
            runs.back().text += pending;
        else
            runs.push_back({pending, cur.size, cur.color, cur.bold, cur.italic});
        pending.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        Parsed tag;
        if (text[i] == '<' && ReadTag(text.substr(i), tag)) {
            bool applied = false;
            if (tag.closing) {
                // Only the innermost open tag can be closed. In "<b><i>x</b>" the "</b>" stays as
                // text because italic is still open.
                if (!stack.empty() && stack.back().first == tag.tag) {
                    flush();
                    cur = stack.back().second;
                    stack.pop_back();
                    applied = true;
                }
            } else {
                Style next = cur;
                bool ok = true;
                switch (tag.tag) {
                case Tag::Size: {
                    int v = 0;
                    auto r = std::from_chars(tag.value.data(), tag.value.data() + tag.value.size(), v);
                    // The whole value must be a number from 1 to 1000, so "20px" and "0" are
                    // refused. A refused value in next is harmless, as next is then dropped.
                    ok = r.ec == std::errc() && r.ptr == tag.value.data() + tag.value.size() && v > 0 && v <= 1000;
                    next.size = v;
                    break;
                }
                case Tag::Color: {
                    auto c = Color::Parse(tag.value);
                    ok = c.has_value();
                    if (ok)
                        next.color = *c;
                    break;
                }
                case Tag::Bold: next.bold = true; break;
                case Tag::Italic: next.italic = true; break;
                }
                if (ok) {
                    flush();
                    // Saves the full style, so closing restores what was in force before,
                    // whichever fields the tag changed. A tag left open lasts to the end of the
                    // text.
                    stack.emplace_back(tag.tag, cur);
                    cur = next;
                    applied = true;
                }
            }
            if (applied) {
                i += tag.length;
                continue;
            }
        }
        // A refused tag gives up only its '<' here and scanning goes on right after it, so in
        // "<x<b>" the "<b>" is still recognised.
        pending += text[i];
        ++i;
    }
    flush();
    return runs;
}

// The size and colour passed here are placeholders, as only the text of the runs is used.
std::string RichText::Strip(std::string_view text) {
    std::string out;
    for (const TextRun& r : Parse(text, 1, Color::White()))
        out += r.text;
    return out;
}

} // namespace hero
