#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace hero::utf8 {

// One decoded character of a UTF-8 text: its code point and the bytes it took. A malformed
// sequence (stray continuation byte, truncated or overlong sequence, surrogate, value above
// U+10FFFF) decodes as U+FFFD taking one byte, so a walk always moves forward and never reads
// past the end.
struct Decoded {
    char32_t codePoint = 0;
    size_t length = 0;
    bool valid = false;
};

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes the character starting at byte `offset` (offset must be below text.size()).
Decoded DecodeAt(std::string_view text, size_t offset);

// Walks the characters of a text: for (char32_t c : utf8::CodePoints(text)).
class CodePoints {
public:
    explicit CodePoints(std::string_view text) : text_(text) {}
    class Iterator {
    public:
        Iterator(std::string_view text, size_t offset) : text_(text), offset_(offset) { Load(); }
        char32_t operator*() const { return current_.codePoint; }
        // Byte offset and length of the current character.
        size_t offset() const { return offset_; }
        size_t length() const { return current_.length; }
        bool valid() const { return current_.valid; }
        Iterator& operator++() {
            offset_ += current_.length;
            Load();
            return *this;
        }
        bool operator==(const Iterator& o) const { return offset_ == o.offset_; }
        bool operator!=(const Iterator& o) const { return offset_ != o.offset_; }

    private:
        void Load() { current_ = offset_ < text_.size() ? DecodeAt(text_, offset_) : Decoded{}; }
        std::string_view text_;
        size_t offset_;
        Decoded current_;
    };
    Iterator begin() const { return Iterator(text_, 0); }
    Iterator end() const { return Iterator(text_, text_.size()); }

private:
    std::string_view text_;
};

// Characters (code points; each malformed byte counts as one).
size_t Count(std::string_view text);
// The first `maxChars` characters, never splitting a sequence.
std::string_view CutChars(std::string_view text, size_t maxChars);
// The longest prefix of at most `maxBytes` bytes that ends on a character boundary.
std::string_view CutBytes(std::string_view text, size_t maxBytes);
// Byte offset of the start of the character that ends at `offset` (for Backspace); 0 at the start.
size_t PreviousBoundary(std::string_view text, size_t offset);
bool IsValid(std::string_view text);
// The text with every malformed byte replaced by U+FFFD.
std::string Sanitize(std::string_view text);
// Appends the UTF-8 form of a code point (U+FFFD for an invalid one).
void Append(std::string& out, char32_t codePoint);
// True for the spaces a name may not consist of: ASCII and Unicode white space, the ideographic
// space, and the zero-width and filler characters that render as nothing.
bool IsBlank(char32_t codePoint);
// True when the text has no character other than blanks (an empty text included).
bool IsBlankText(std::string_view text);
// Emoji and other pictographs, with their joiner, modifiers and presentation selector.
bool IsPictograph(char32_t codePoint);

} // namespace hero::utf8
