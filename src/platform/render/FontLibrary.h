#pragma once
// The chain of font faces text is set in, and their opened sizes. SDL2_ttf has no fallback of
// its own, so each character is set in the first face of the chain that has its glyph: DejaVu
// Sans for Latin and Cyrillic, Droid Sans Fallback for Chinese and Japanese (it has no Latin
// letters). Characters no face has fall back to the first face (its "missing glyph" box).

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;

namespace engine {

class FontLibrary {
public:
    // Face files in chain order. Files that can't be opened are reported and skipped.
    explicit FontLibrary(std::vector<std::string> faceFiles);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The default chain found through fontconfig: "DejaVu Sans", then "Droid Sans Fallback".
    static std::vector<std::string> FindSystemFaces();
    // The file fontconfig matches for a family, or "" when its best match is another family.
    static std::string FindFamily(const std::string& family);

    int faceCount() const { return static_cast<int>(faces_.size()); }
    const std::string& faceFile(int face) const { return faces_[face]; }

    // The face that sets `codepoint`: the first that provides it, or 0. -1 when there are no faces.
    int FaceFor(std::uint32_t codepoint);
    bool Provides(int face, std::uint32_t codepoint);

    // An opened face at a pixel size (>= 1), kept for the life of the library.
    TTF_Font* Font(int face, int pixelSize);

    struct Metrics {
        int ascent = 0;   // pixels above the baseline
        int descent = 0;  // pixels below the baseline (positive)
        int lineSkip = 0;
    };
    Metrics FaceMetrics(int face, int pixelSize);
    // Horizontal advance of one glyph, cached: used to decide line breaks.
    int Advance(int face, int pixelSize, std::uint32_t codepoint);

private:
    std::vector<std::string> faces_;
    std::map<std::pair<int, int>, TTF_Font*> fonts_;              // (face, size)
    std::unordered_map<std::uint32_t, int> faceForCodepoint_;
    std::unordered_map<std::uint64_t, int> advances_;            // (face, size, codepoint)
    bool ttfStarted_ = false;
};

}  // namespace engine
