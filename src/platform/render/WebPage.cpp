#include "platform/render/WebPage.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {
namespace {
std::function<std::string()>& stateProvider() {
    static std::function<std::string()> provider;
    return provider;
}
std::string g_stateText;  // kept until the next call: the page copies it out first
bool g_firstFrameReported = false;
}  // namespace

void WebPage::SetStateProvider(std::function<std::string()> provider) { stateProvider() = std::move(provider); }

void WebPage::PressBackKey() {
    // The same events as the keyboard's Escape: the frame's input sees a press and a release.
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        event.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&event);
    }
}

void WebPage::FrameDrawn() {
    if (g_firstFrameReported) return;
    g_firstFrameReported = true;
#ifdef __EMSCRIPTEN__
    EM_ASM({ if (Module.qdjFirstFrame) Module.qdjFirstFrame(); });
#endif
}

}  // namespace engine

#ifdef __EMSCRIPTEN__
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* qdj_state() {
    auto& provider = engine::stateProvider();
    engine::g_stateText = provider ? provider() : std::string("{}");
    return engine::g_stateText.c_str();
}
EMSCRIPTEN_KEEPALIVE void qdj_back() { engine::WebPage::PressBackKey(); }
}
#endif
