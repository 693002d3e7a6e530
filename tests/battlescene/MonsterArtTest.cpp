// The pictures of the monsters and training targets, compared pixel for pixel: every monster of
// the shipped monster table has its own figure, flinch and knocked-out frames, and no two share
// a silhouette.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// One decoded image, its rows stored one after another without padding. An empty argb marks a
// picture that could not be loaded, while path stays set so that a failure message can name it.
struct Picture {
    std::string path;
    int w = 0, h = 0;
    std::vector<uint32_t> argb;
    // ARGB8888 keeps alpha in the top byte. Only alpha above 100 of 255 counts as covered, so
    // faint edges and shadows do not shape the outline.
    bool Opaque(int i) const { return (argb[static_cast<size_t>(i)] >> 24) > 100; }
};

// Reports a failed load by returning an empty pixel list. The tests assert that argb is not empty
// before they compare pictures.
Picture Load(const std::string& rel) {
    Picture p;
    p.path = rel;
    const std::string file = std::string(HERO_SOURCE_DIR) + "/assets/" + rel + ".png";
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw)
        return p;
    // One common pixel format makes the packed values of two files comparable, however each file
    // stores its colours.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!s)
        return p;
    p.w = s->w;
    p.h = s->h;
    for (int y = 0; y < s->h; ++y) {
        // The pitch is in bytes and may exceed the visible width, so rows are stepped in bytes and
        // only w pixels are copied from each.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        p.argb.insert(p.argb.end(), row, row + s->w);
    }
    SDL_FreeSurface(s);
    return p;
}

// Share of pixels that differ, and of pixels inside exactly one of the two outlines.
double Differing(const Picture& a, const Picture& b) {
    // Pictures with unequal pixel counts cannot be paired by index and count as wholly different.
    // Both pictures must be loaded, since two empty ones would divide 0 by 0.
    if (a.argb.size() != b.argb.size())
        return 1.0;
    size_t n = 0;
    for (size_t i = 0; i < a.argb.size(); ++i)
        n += a.argb[i] != b.argb[i];
    return static_cast<double>(n) / static_cast<double>(a.argb.size());
}

// Divides by the union of both outlines, so transparent margins do not dilute the share. Two
// shapes of 100 pixels that overlap in 80 differ in 40 of 120, which is 0.33.
double SilhouetteDiffering(const Picture& a, const Picture& b) {
    if (a.argb.size() != b.argb.size())
        return 1.0;
    size_t n = 0, inside = 0;
    for (int i = 0; i < static_cast<int>(a.argb.size()); ++i) {
        n += a.Opaque(i) != b.Opaque(i);
        inside += a.Opaque(i) || b.Opaque(i);
    }
    // Two fully transparent pictures give 0.0, which fails the distinctness check instead of
    // dividing by zero.
    return inside ? static_cast<double>(n) / static_cast<double>(inside) : 0.0;
}

// Parsing runs without exceptions: a missing or malformed file yields a non-object and so an empty
// list, which the caller's count assertion reports.
std::vector<int64_t> MonsterIds() {
    std::ifstream in(std::string(HERO_SOURCE_DIR) + "/server/data/monsterDB.json");
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    std::vector<int64_t> ids;
    if (doc.is_object() && doc.contains("monsterDB"))
        for (const auto& row : doc["monsterDB"])
            ids.push_back(row.value("monsterUID", int64_t{0}));
    return ids;
}

// Two outlines this different in their covered area are two shapes, not one recoloured.
constexpr double DIFFERENT_SHAPES = 0.15;

// Visits each unordered pair once, 105 pairs for 15 pictures. The checks are EXPECTs, so one run
// names every clashing pair.
void ExpectAllDistinct(const std::vector<Picture>& pictures) {
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j) {
            EXPECT_GT(Differing(pictures[i], pictures[j]), 0.0) << pictures[i].path << " = " << pictures[j].path;
            EXPECT_GT(SilhouetteDiffering(pictures[i], pictures[j]), DIFFERENT_SHAPES)
                << pictures[i].path << " and " << pictures[j].path << " share a silhouette";
        }
}

TEST(MonsterArt, EveryMonsterHasItsOwnFigureAndItsOwnFlinchAndKnockedOutFrames) {
    ASSERT_EQ(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, IMG_INIT_PNG);
    const std::vector<int64_t> ids = MonsterIds();
    // Without this count an empty table would skip the loop and the test would pass having
    // compared nothing.
    ASSERT_EQ(ids.size(), 15u) << "the shipped monster table";
    std::vector<Picture> figures;
    for (int64_t id : ids) {
        const std::string base = "UI/Boss/boss_list_img_" + std::to_string(id);
        Picture idle = Load(base), hit = Load(base + "_hit"), dead = Load(base + "_dead");
        ASSERT_FALSE(idle.argb.empty()) << base;
        ASSERT_FALSE(hit.argb.empty()) << base << "_hit";
        ASSERT_FALSE(dead.argb.empty()) << base << "_dead";
        // The share is taken over the whole image, transparent pixels included, so more than one
        // pixel in twenty must change.
        EXPECT_GT(Differing(idle, hit), 0.05) << base << ": the flinch frame looks like the figure";
        EXPECT_GT(Differing(idle, dead), 0.05) << base << ": the knocked-out frame looks like the figure";
        figures.push_back(std::move(idle));
    }
    ExpectAllDistinct(figures);
}

TEST(MonsterArt, TrainingTargetsAndQuestGiversAreEachTheirOwnPicture) {
    ASSERT_EQ(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, IMG_INIT_PNG);
    std::vector<Picture> targets, broken, faces;
    for (int kind : {0, 1, 7, 8, 9}) {
        targets.push_back(Load("UI/Training/robot_" + std::to_string(kind)));
        broken.push_back(Load("UI/Training/robot_" + std::to_string(kind) + "_broken"));
        ASSERT_FALSE(targets.back().argb.empty()) << targets.back().path;
        ASSERT_FALSE(broken.back().argb.empty()) << broken.back().path;
        // A broken target must change its outline; a recoloured copy would score 0 here.
        EXPECT_GT(SilhouetteDiffering(targets.back(), broken.back()), DIFFERENT_SHAPES) << targets.back().path;
    }
    ExpectAllDistinct(targets);
    for (int n = 1; n <= 5; ++n) {
        faces.push_back(Load("UI/NPC/npc_" + std::to_string(n)));
        ASSERT_FALSE(faces.back().argb.empty()) << faces.back().path;
    }
    // Portraits are all faces in a round frame: alike in outline, never in pixels.
    for (size_t i = 0; i < faces.size(); ++i)
        for (size_t j = i + 1; j < faces.size(); ++j)
            EXPECT_GT(Differing(faces[i], faces[j]), 0.05) << faces[i].path << " = " << faces[j].path;
}

} // namespace
