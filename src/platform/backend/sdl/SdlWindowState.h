#pragma once
#include <string>
#include <vector>

namespace hero {

// Where the window was and how big, kept between starts as "key=value" lines (x, y, width,
// height, fullscreen). Size and place are those of the window when not full screen.
struct SdlWindowState {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool fullscreen = false;
    bool hasPosition = false;

    struct Area {
        int x, y, w, h;
    };

    // Reads the file; false (leaving *this as it was) when it is absent or damaged.
    bool Load(const std::string& path);
    // Writes atomically; false with a reason.
    bool Save(const std::string& path, std::string& error) const;
    static bool Parse(const std::string& text, SdlWindowState& out);
    std::string Format() const;

    // Makes the state fit the displays now attached: the size at least `minW`x`minH` and at most
    // the largest display, the place dropped when the window's title bar would lie on none.
    void FitTo(const std::vector<Area>& displays, int minW, int minH);
};

} // namespace hero
