#pragma once
#include <memory>
#include <string>

namespace hero {

// A sound loaded by resource path (.wav or .ogg). Backends decode `file` themselves.
struct AudioClip {
    std::string path;   // resource path, e.g. "Sound/BGM/title"
    std::string file;   // absolute file name
    float length = 0.f; // seconds when known (WAV headers), else 0
    mutable std::shared_ptr<void> backendData;
};

} // namespace hero
