#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/RichText.h"
#include "platform/engine/Vector2.h"

namespace hero {

class Engine;
struct AudioClip;

enum class FontStyle { Normal, Bold, Italic, BoldItalic };

// Identifies one playing sound; 0 means none.
using AudioVoice = uint64_t;

// What the engine needs from a platform. The SDL backend opens a window; the headless backend
// is deterministic and scripted. One backend is installed with Engine::SetBackend.
class Backend {
public:
    virtual ~Backend() = default;

    // Feeds the frame's events: pointer, keys and text through Input::Feed*, focus changes through
    // Application::FeedFocus, a window close through Application::Quit.
    virtual void PollEvents() = 0;
    // Draws the tree: Engine::GetRenderRoots() in order, each subtree depth first, skipping
    // inactive nodes; Image then Label of a node, then its children; RectMask clips children.
    virtual void Render(Engine& engine) = 0;

    // Width in logical units of one line of plain text (no tags) at a font size.
    virtual float MeasureText(std::string_view utf8, int fontSize, FontStyle style) = 0;
    // Height of one line at a font size.
    virtual float LineHeight(int fontSize) { return static_cast<float>(fontSize) * 1.2f; }
    // Size of styled runs laid out as they are drawn: words wrap within wrapWidth (<= 0: only
    // explicit breaks). The default lays out with MeasureText and LineHeight.
    virtual Vector2 MeasureTextBlock(const std::vector<TextRun>& runs, float wrapWidth, int baseSize, float lineSpacing);
    // Whether a font of the backend has a glyph for a character (one none has would draw as a
    // box). The default knows the UI font lacks pictographs (emoji).
    virtual bool CanDrawCharacter(char32_t codePoint);

    // Audio. `music` sounds share one stream (starting one stops the other); effects overlap.
    virtual AudioVoice PlayAudio(const AudioClip& clip, float volume, bool loop, bool music) = 0;
    virtual void StopAudio(AudioVoice voice) = 0;
    virtual void SetAudioVolume(AudioVoice voice, float volume) = 0;
    virtual bool IsAudioPlaying(AudioVoice voice) = 0;

    virtual void SetKeepAwake(bool keepAwake) {}
};

} // namespace hero
