#pragma once
// One row of the genre collection: the genre's picture and name, a marker for the genre now on
// the deck that opened the collection, a lock marker, and play and pause buttons that preview
// the genre. Tapping an open row puts its genre on the deck; tapping a locked row offers a
// rewarded video that unlocks it. At most one row of the collection previews at a time.
//
// A row knows only its genre record: the collection hands it a test (is the genre on the
// deck?), an action (put it on the deck) and `allItems`, the rows of the whole collection.

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "catalogue/GameSoundsInfo.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class AudioSource;
class Button;
class Image;
class Text;
}  // namespace engine
class AudioComponent;

class GenreCollectionItem : public engine::Component {
    ENGINE_COMPONENT(GenreCollectionItem)

public:
    // Editor fields.
    engine::Ref<engine::Image> discImage;
    engine::Ref<engine::Text> melodyText;
    engine::Ref<engine::Button> mainButton;
    engine::Ref<engine::GameObject> lockImage;
    engine::Ref<engine::GameObject> selectedImage;
    engine::Ref<engine::Button> playButton;
    engine::Ref<engine::Button> pauseButton;
    engine::Ref<engine::AudioSource> melodySource;
    engine::Ref<AudioComponent> soundClick;            // optional
    engine::Ref<AudioComponent> soundClickSelectDisc;  // optional
    engine::Ref<AudioComponent> soundSelectDisc;       // optional
    engine::Ref<AudioComponent> soundDiscLocked;       // optional

    // Set by the collection right after Init: the rows of the whole collection, this one included.
    std::function<std::vector<GenreCollectionItem*>()> allItems;

    void Init(const GameSoundsInfo::Genre& genreInfo, std::function<bool(const GameSoundsInfo::Genre&)> isSelected,
              std::function<void(const GameSoundsInfo::Genre&)> setSelected);

    bool isPlaying() const { return isPlaying_; }
    const GameSoundsInfo::Genre* genre() const { return genre_; }

    void Describe(nlohmann::json& out) const override;

private:
    // Where the stored entry is no boolean, the genre's default lock (said once per key).
    bool locked() const;
    void UpdateElementsAndSprites();
    // The rewarded video's success action: the unlock is stored even when the row is gone by
    // then (the collection closed); only the refresh needs the row.
    static void UnlockItem(engine::Ref<GenreCollectionItem> row, const GameSoundsInfo::Genre* genre);
    void SetPlaying(bool flag);
    void OnClickLocked();
    void OnClickSelect();
    void OnClickPlay();
    static void play(const engine::Ref<AudioComponent>& sound);
    // allItems(), or just this row when the collection gave none.
    std::vector<GenreCollectionItem*> rows();

    bool isPlaying_ = false;
    const GameSoundsInfo::Genre* genre_ = nullptr;
    std::function<bool()> isSelected_;
    std::function<void()> setSelected_;
};
