/*
 * Stores window placement as key=value text and reads it back. Load passes the file's content to
 * Parse, which fills the state only if the whole text is acceptable; Save writes Format's output
 * to a temporary file and renames it over the target. FitTo then adapts a state to the attached
 * displays, changing it in memory only.
 */
#include "platform/backend/sdl/SdlWindowState.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/settings/TempPath.h"

namespace hero {
namespace {

// The whole string must be one decimal integer in int range: "12px", " 12", "+12" and an empty
// value all fail.
bool ReadInt(const std::string& v, int& out) {
    const char* b = v.data();
    const char* e = b + v.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && b != e;
}

} // namespace

bool SdlWindowState::Parse(const std::string& text, SdlWindowState& out) {
    // Fields collect in a local state, so a failure halfway through leaves out untouched.
    SdlWindowState s;
    bool hasX = false, hasY = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            return false;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        int n = 0;
        // The value is checked before the key is looked at, so even an unknown key needs an
        // integer value.
        if (!ReadInt(value, n))
            return false;
        if (key == "x") { s.x = n; hasX = true; }
        else if (key == "y") { s.y = n; hasY = true; }
        else if (key == "width") s.width = n;
        else if (key == "height") s.height = n;
        else if (key == "fullscreen") s.fullscreen = n != 0;
        // Keys of a later version are skipped.
    }
    if (s.width <= 0 || s.height <= 0)
        return false;
    // One coordinate alone doesn't count as a position.
    s.hasPosition = hasX && hasY;
    out = s;
    return true;
}

std::string SdlWindowState::Format() const {
    std::ostringstream out;
    if (hasPosition)
        out << "x=" << x << "\ny=" << y << "\n";
    out << "width=" << width << "\nheight=" << height << "\nfullscreen=" << (fullscreen ? 1 : 0) << "\n";
    return out.str();
}

bool SdlWindowState::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    return Parse(buf.str(), *this);
}

bool SdlWindowState::Save(const std::string& path, std::string& error) const {
    const std::string tmp = TempPath::For(path);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << Format();
        // A failed open also shows up here, since the stream is then already in a failed state.
        if (!out.flush()) {
            error = "cannot write " + tmp;
            std::remove(tmp.c_str());
            return false;
        }
    }
    // The inner scope has closed the stream by now, so the complete file is what gets renamed.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path;
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

void SdlWindowState::FitTo(const std::vector<Area>& displays, int minW, int minH) {
    // Widest and tallest may come from different displays.
    int maxW = 0, maxH = 0;
    for (const Area& d : displays) {
        maxW = std::max(maxW, d.w);
        maxH = std::max(maxH, d.h);
    }
    if (maxW > 0 && maxH > 0) {
        width = std::min(width, maxW);
        height = std::min(height, maxH);
    }
    // Applied after the upper bound, so the minimum wins on a display smaller than it.
    width = std::max(width, minW);
    height = std::max(height, minH);
    if (!hasPosition)
        return;
    // The title bar's middle must lie on a display, or the player could not grab the window.
    const int cx = x + width / 2, top = y + 8;
    // With x = 1800 and width = 400 the middle is 2000, off a single 1920-wide display at 0, so
    // the position is dropped. An empty display list drops it too.
    bool onScreen = false;
    for (const Area& d : displays)
        onScreen = onScreen || (cx >= d.x && cx < d.x + d.w && top >= d.y && top < d.y + d.h);
    if (!onScreen)
        hasPosition = false;
}

} // namespace hero
