#pragma once
// The share service: hands a text, alone or with a file, to the system share sheet. The first
// one created becomes `Instance` and lives across scene loads; later ones remove themselves.
// Each operation waits for the end of the frame, then builds and presents the request.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/PixelBuffer.h"

class Share : public engine::Component {
    ENGINE_COMPONENT(Share)

public:
    // The one live share service, or nullptr before one was created.
    static Share* Instance();

    void OnShareSimpleText(const std::string& text);
    // Saves the image as "<data folder>/<filename>.png" (replacing an older one) and shares
    // it with the text. A name that could leave the data folder is refused with an error line.
    void OnShareTextWithImage(const std::string& text, const engine::PixelBuffer& texture, const std::string& filename);
    void OnShareTextWithAudio(const std::string& text, const std::string& path);

    // A name that stays inside its folder: no separator, no "..", not empty.
    static bool IsSafeFileName(const std::string& filename);

    void Describe(nlohmann::json& out) const override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Coroutine ShareAndroidText(std::string text);
    engine::Coroutine SaveAndShare(std::string text, engine::PixelBuffer texture, std::string filename);
    engine::Coroutine ShareTextAudio(std::string text, std::string path);
    // Presents the request; in a window, a toast says where the file went.
    void present(const std::string& text, const std::string& file);

    static engine::Ref<Share>& instance();
};
