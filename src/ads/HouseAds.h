#pragma once
// The game's side of the stand-in ad network: the genres of the catalogue as its house ads, and
// the interface texts on its few words (localized like every other label). The ad controllers
// hand it over before they first reach the network.

void GiveAdNetworkTheGameContent();
