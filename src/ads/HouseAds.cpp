/*
 * Hands the simulated ad network two callbacks, one that turns the catalogue's genres into house
 * ads and one that localizes a label by key.
 */
#include "ads/HouseAds.h"

#include <string>
#include <vector>

#include "catalogue/GameSoundsInfo.h"
#include "localization/DLocalizeMe.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/ui/Text.h"

void GiveAdNetworkTheGameContent() {
    engine::AdNetworkContent content;
    content.houseAds = [] {
        std::vector<engine::HouseAd> ads;
        // Looked up on each call, not at hand-over; without a catalogue the list is empty.
        if (const GameSoundsInfo* catalogue = GameSoundsInfo::Instance())
            for (const auto& genre : catalogue->allGenres) ads.push_back({genre.name, genre.collectionSprite});
        return ads;
    };
    content.localize = [](engine::Text& label, const std::string& key) {
        label.gameObject().AddComponent<DTools::DLocalizeMe>().code = key;
    };
    engine::SimulatedAdNetwork::SetContent(std::move(content));
}
