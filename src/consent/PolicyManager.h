#pragma once
// Runs the consent scene. On a first start it shows the policy window and waits for OK; OK
// stores the acceptance under PREFS_KEY (the integer 1) and moves on to the next scene in the
// build order. At every later start it moves on at once, without showing the window. The back
// key quits the program, storing nothing.
//
// The next scene is loaded at the end of the frame (never from inside a hook that is walking
// the scene), and only once, however often OK is tapped.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "consent/PolicyViewStyle.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace DTools {
class DTextSource;
}

namespace PolicyPopup {

class PolicyView;

class PolicyManager : public engine::Component {
    ENGINE_COMPONENT(PolicyManager)
public:
    static constexpr const char* PREFS_KEY = "PrivacyPolicyAccepted";

    engine::Ref<DTools::DTextSource> textSource;
    engine::Ref<PolicyView> view;
    PolicyViewOrientation viewOrientation = PolicyViewOrientation::Landscape;
    std::string urlLink;
    PolicyTypeStyleEnum typeStyle = PolicyTypeStyleEnum::Dark;
    std::vector<PolicyViewStyle> styles;  // at least one

    void TryLoadNextScene();
    void AcceptPolicy();

    // The style Start uses: the first of `styles` with `typeStyle`, else the first of all.
    const PolicyViewStyle* ChosenStyle() const;
    bool nextSceneRequested() const { return nextSceneRequested_; }

    void Describe(nlohmann::json& out) const override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    bool IsPolicyAccepted();
    void SetPolicyAccepted(bool accepted);
    engine::Coroutine LoadAtEndOfFrame(int buildIndex);

    std::optional<bool> m_isPolicyAccepted;
    bool nextSceneRequested_ = false;
};

}  // namespace PolicyPopup
