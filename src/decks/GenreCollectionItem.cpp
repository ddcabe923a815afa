/*
 * Fills a row from one genre record and turns taps into selecting, previewing or unlocking that
 * genre. The selected marker comes from the test handed to Init and the lock from the record
 * itself, so the row stores neither; it keeps only the preview flag. Changes therefore end in
 * UpdateElementsAndSprites, which reads all three again. Selecting and previewing reach the other
 * rows through allItems, which is how a new preview silences the old one.
 */
#include "decks/GenreCollectionItem.h"

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "ads/RewardedAds.h"
#include "audio/AudioComponent.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

void GenreCollectionItem::Init(const GameSoundsInfo::Genre& genreInfo,
                               std::function<bool(const GameSoundsInfo::Genre&)> isSelected,
                               std::function<void(const GameSoundsInfo::Genre&)> setSelected) {
    // Only the address is kept, here and in the closures below, so the record has to outlive the
    // row.
    genre_ = &genreInfo;
    if (discImage) discImage->sprite = genreInfo.collectionSprite;
    if (melodyText) melodyText->text = genreInfo.name;
    if (melodySource) melodySource->setClip(genreInfo.preview.get());

    const GameSoundsInfo::Genre* genre = &genreInfo;
    isSelected_ = [genre, isSelected] { return isSelected && isSelected(*genre); };
    setSelected_ = [genre, setSelected] {
        if (setSelected) setSelected(*genre);
    };

    // Bound to this row: a destroyed row's handlers never run.
    if (mainButton)
        mainButton->onClick.Add(*this, [this] {
            play(soundClick);
            if (locked())
                OnClickLocked();
            else
                OnClickSelect();
        });
    // Selecting comes first because it stops the preview of every row; the other way round it
    // would silence the one just started. When the genre is already selected, that step returns at
    // once and only the preview changes.
    if (playButton)
        playButton->onClick.Add(*this, [this] {
            play(soundClick);
            OnClickSelect();
            OnClickPlay();
        });
    if (pauseButton)
        pauseButton->onClick.Add(*this, [this] {
            play(soundClick);
            SetPlaying(false);
        });
    UpdateElementsAndSprites();
}

void GenreCollectionItem::play(const engine::Ref<AudioComponent>& sound) {
    if (sound) sound->Execute();
}

std::vector<GenreCollectionItem*> GenreCollectionItem::rows() {
    if (!allItems) return {this};
    return allItems();
}

bool GenreCollectionItem::locked() const {
    if (!genre_) return false;
    try {
        return genre_->LockStatus();
    } catch (const LockFormatError& error) {
        // One bad stored entry costs only its row: the rest of the collection works.
        static std::set<std::string> reported;
        // The set is shared by all rows and outlives them, so new rows built for a reopened
        // collection do not log the same key again.
        if (reported.insert(genre_->prefsKey).second)
            engine::Log::Error("GenreCollectionItem: the stored lock of " + genre_->name + " is no boolean (" +
                               error.what() + "); the row keeps its default lock (" +
                               (genre_->lockedByDefault ? "locked" : "open") + ") and the entry is left as it is");
        return genre_->lockedByDefault;
    }
}

void GenreCollectionItem::UpdateElementsAndSprites() {
    const bool isLocked = locked();
    const bool selected = isSelected_ && isSelected_();
    if (lockImage) lockImage->SetActive(isLocked);
    if (selectedImage) selectedImage->SetActive(selected);
    if (playButton) playButton->gameObject().SetActive(!isLocked && !isPlaying_);
    if (pauseButton) pauseButton->gameObject().SetActive(!isLocked && isPlaying_);
}

void GenreCollectionItem::SetPlaying(bool flag) {
    // Lets callers pass the wanted state to every row: one already in that state is neither
    // restarted nor stopped again.
    if (flag == isPlaying_) return;
    isPlaying_ = flag;
    if (melodySource) {
        if (flag)
            melodySource->Play();
        else
            melodySource->Stop();
    }
    UpdateElementsAndSprites();
}

void GenreCollectionItem::OnClickLocked() {
    play(soundDiscLocked);
    RewardedAds* rewarded = RewardedAds::Instance();
    if (!rewarded) {
        engine::Log::Error("GenreCollectionItem: no RewardedAds in the scene; '" +
                           (genre_ ? genre_->name : std::string("?")) + "' stays locked");
        return;
    }
    rewarded->ShowPopup(AdsCase::UnlockGenre, [row = engine::Ref<GenreCollectionItem>(this), genre = genre_] {
        UnlockItem(row, genre);
    }, {});
}

void GenreCollectionItem::UnlockItem(engine::Ref<GenreCollectionItem> row, const GameSoundsInfo::Genre* genre) {
    // Also when the collection closed while the video ran: the unlock still counts.
    if (genre) genre->SetLockStatus(false);
    if (GenreCollectionItem* live = row.getOrNull())
        live->UpdateElementsAndSprites();  // the row is not selected by the unlock
}

void GenreCollectionItem::OnClickSelect() {
    if (isSelected_ && isSelected_()) return;
    play(soundClickSelectDisc);
    play(soundSelectDisc);
    // The genre has to change before the loop, since each row's refresh runs the selection test;
    // refreshed earlier, the rows would still mark the old genre.
    setSelected_();
    for (GenreCollectionItem* row : rows()) {
        if (!row) continue;
        row->SetPlaying(false);
        // SetPlaying refreshes only a row whose preview changed, so silent rows need this call to
        // move the selected marker.
        row->UpdateElementsAndSprites();
    }
}

void GenreCollectionItem::OnClickPlay() {
    // The comparison is true for this row alone, so one pass starts it and stops the others.
    for (GenreCollectionItem* row : rows())
        if (row) row->SetPlaying(row == this);
}

void GenreCollectionItem::Describe(nlohmann::json& out) const {
    out["genre"] = genre_ ? nlohmann::json(genre_->name) : nlohmann::json(nullptr);
    out["isPlaying"] = isPlaying_;
    out["isLocked"] = locked();
    out["isSelected"] = isSelected_ ? isSelected_() : false;
}
