#pragma once
#include <string>
#include <vector>

#include "platform/engine/Backend.h"
#include "platform/engine/Graphic.h"
#include "platform/engine/RichText.h"
#include "platform/engine/Vector2.h"

namespace hero {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class TextOverflow { Wrap, Overflow };
// Markup: the game's own texts, whose tags style them. AsTyped: text a player typed or a server
// sent (nicknames, mails, tickers, server messages), drawn exactly as given.
enum class TextMode { Markup, AsTyped };

// A text widget. With richText on, the markup of RichText is honoured.
class Label : public Graphic {
public:
    int fontSize = 28;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    TextOverflow horizontalOverflow = TextOverflow::Wrap;
    bool richText = true;
    float lineSpacing = 1.f;
    // Draws the text smaller, down to minFontSize, when it would not fit the node's rect at fontSize.
    bool shrinkToFit = false;
    int minFontSize = 14;

    const std::string& text() const { return text_; }
    void SetText(std::string value);
    // Sets the text and whether its markup is honoured.
    void SetText(std::string value, TextMode mode);

    // Styled runs of the text (plain text gives one run); cached until the text or style changes.
    const std::vector<TextRun>& GetRuns() const;
    // Width of the widest line with no wrapping, through the backend's text measure.
    float GetPreferredWidth() const;
    // Height of the text's lines (explicit breaks only).
    float GetPreferredHeight() const;
    // The size the text is drawn at in a box of that size: fontSize, or less with shrinkToFit.
    int GetFittedFontSize(Vector2 box) const;
    // The runs at a font size (markup sizes scaled alike).
    std::vector<TextRun> GetRunsAt(int size) const;
    // Size of the drawn text in the node's rect: wrapped to its width unless Overflow, at the
    // fitted size.
    Vector2 GetDrawnSize() const;
    // The visible text with markup removed (what a snapshot reports).
    std::string GetPlainText() const;
    // Bumped on every change; renderers use it to keep rasterised text.
    uint64_t version() const { return version_; }

private:
    std::string text_;
    mutable std::vector<TextRun> runs_;
    mutable uint64_t runsVersion_ = ~0ull;
    mutable int runsKey_ = 0;
    uint64_t version_ = 0;
    mutable uint64_t fitVersion_ = ~0ull;
    mutable int fitKey_ = 0;
    mutable Vector2 fitBox_{};
    mutable int fitSize_ = 0;
};

} // namespace hero
