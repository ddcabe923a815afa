/*
 * Opens each usable font file once as a probe, then answers which face draws a character, how wide
 * it is and how tall a line is. Font is the common path: Provides, FaceMetrics and Advance all get
 * their handle from it, and it opens a face and size on first use. Faces are known by their index
 * in faces_, which is part of the key in the font and advance caches, so the list must not be
 * reordered after construction. The caches are not locked.
 */
#include "platform/render/FontLibrary.h"

#include <SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif
#include <strings.h>

#include <algorithm>

#include "platform/render/RenderLog.h"

namespace engine {

namespace {
constexpr int kMaxPixelSize = 1024;
}

FontLibrary::FontLibrary(std::vector<std::string> faceFiles) {
    if (TTF_Init() != 0) {
        renderlog::Error(std::string("SDL_ttf can't start: ") + TTF_GetError());
        return;
    }
    // Set only after TTF_Init succeeds, so the destructor's TTF_Quit is matched by a start.
    ttfStarted_ = true;
    for (std::string& file : faceFiles) {
        if (file.empty()) continue;
        TTF_Font* probe = TTF_OpenFont(file.c_str(), 16);
        if (!probe) {
            renderlog::Error("font can't be opened: " + file + " (" + TTF_GetError() + ")");
            continue;
        }
        // The key uses the list's size before the push, which is the index the file is about to
        // get. A skipped file leaves no gap: if the second of three fails, the third becomes face
        // 1. The probe stays open as the size 16 entry that Provides asks for.
        fonts_[{static_cast<int>(faces_.size()), 16}] = probe;
        faces_.push_back(std::move(file));
    }
    if (faces_.empty()) renderlog::Error("no usable font: text will not be drawn");
}

FontLibrary::~FontLibrary() {
    // Fonts must be closed before TTF_Quit shuts the library down.
    for (auto& entry : fonts_) TTF_CloseFont(entry.second);
    fonts_.clear();
    if (ttfStarted_) TTF_Quit();
}

#ifdef __EMSCRIPTEN__
// A browser has no fontconfig: the page bundles the two families' files (scripts/web.sh).
std::string FontLibrary::FindFamily(const std::string& family) {
    if (strcasecmp(family.c_str(), "DejaVu Sans") == 0) return "/fonts/DejaVuSans.ttf";
    if (strcasecmp(family.c_str(), "Droid Sans Fallback") == 0) return "/fonts/DroidSansFallbackFull.ttf";
    return "";
}
#else
std::string FontLibrary::FindFamily(const std::string& family) {
    if (!FcInit()) return "";
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern) return "";
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* matchedFamily = nullptr;
        FcChar8* matchedFile = nullptr;
        // fontconfig always answers with some font; only the family asked for will do.
        if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
            FcPatternGetString(match, FC_FILE, 0, &matchedFile) == FcResultMatch &&
            strcasecmp(reinterpret_cast<const char*>(matchedFamily), family.c_str()) == 0) {
            // Copied into a string here, because matchedFile points into the match pattern, which
            // is destroyed next.
            file = reinterpret_cast<const char*>(matchedFile);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}
#endif

std::vector<std::string> FontLibrary::FindSystemFaces() {
    std::vector<std::string> faces;
    for (const char* family : {"DejaVu Sans", "Droid Sans Fallback"}) {
        std::string file = FindFamily(family);
        if (file.empty()) {
            renderlog::Error(std::string("font family not installed: ") + family);
        } else {
            faces.push_back(file);
        }
    }
    return faces;
}

bool FontLibrary::Provides(int face, std::uint32_t codepoint) {
    TTF_Font* font = Font(face, 16);
    return font && TTF_GlyphIsProvided32(font, codepoint) != 0;
}

int FontLibrary::FaceFor(std::uint32_t codepoint) {
    if (faces_.empty()) return -1;
    auto it = faceForCodepoint_.find(codepoint);
    if (it != faceForCodepoint_.end()) return it->second;
    // Face 0 stands when no face has the glyph, and that answer is cached too, so the chain is
    // searched once per codepoint.
    int chosen = 0;
    for (int face = 0; face < faceCount(); ++face) {
        if (Provides(face, codepoint)) {
            chosen = face;
            break;
        }
    }
    faceForCodepoint_.emplace(codepoint, chosen);
    return chosen;
}

TTF_Font* FontLibrary::Font(int face, int pixelSize) {
    if (face < 0 || face >= faceCount()) return nullptr;
    // Clamped before the key is built, so sizes 0 and 1 share one font, as do 1024 and 2000.
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    auto key = std::make_pair(face, pixelSize);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(faces_[face].c_str(), pixelSize);
    if (!font) {
        renderlog::Error("font can't be opened: " + faces_[face] + " (" + TTF_GetError() + ")");
        return nullptr;
    }
    fonts_.emplace(key, font);
    return font;
}

FontLibrary::Metrics FontLibrary::FaceMetrics(int face, int pixelSize) {
    Metrics m;
    if (TTF_Font* font = Font(face, pixelSize)) {
        m.ascent = TTF_FontAscent(font);
        // SDL_ttf gives the descent as a negative offset from the baseline, so -4 becomes 4 here.
        m.descent = -TTF_FontDescent(font);
        m.lineSkip = TTF_FontLineSkip(font);
    }
    return m;
}

int FontLibrary::Advance(int face, int pixelSize, std::uint32_t codepoint) {
    // Packs the face into the top 8 bits, the size into bits 32 to 47 and the codepoint into the
    // low 32. Face 1 at size 16 with codepoint 0x41 gives 0x0100001000000041.
    const std::uint64_t key = (std::uint64_t(face & 0xff) << 56) | (std::uint64_t(pixelSize & 0xffff) << 32) | codepoint;
    auto it = advances_.find(key);
    if (it != advances_.end()) return it->second;
    int advance = 0;
    if (TTF_Font* font = Font(face, pixelSize)) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0;
        if (TTF_GlyphMetrics32(font, codepoint, &minx, &maxx, &miny, &maxy, &advance) != 0) advance = 0;
    }
    // A failed lookup is stored as 0 as well, so later calls for the same key return 0 without
    // asking the font again.
    advances_.emplace(key, advance);
    return advance;
}

}  // namespace engine
