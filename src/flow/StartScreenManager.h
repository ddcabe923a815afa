#pragma once
// The start screen's buttons: play, more games and the privacy policy. The two addresses open
// in the browser (only http and https addresses open).

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "flow/ScreenManager.h"

class StartScreenManager : public ScreenManager {
    ENGINE_COMPONENT(StartScreenManager)
public:
    std::string privacyPolicy;    // address of the privacy-policy page
    std::string moreGamesGoogle;  // address of the page with more games

    static StartScreenManager* Instance();

    void Play();  // to the play screen
    void MoreGames();
    void PrivacyPolicy();

    void Describe(nlohmann::json& out) const override;

protected:
    void Start() override;

private:
    static engine::Ref<StartScreenManager> instance_;
};
