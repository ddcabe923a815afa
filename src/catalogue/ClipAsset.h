#pragma once
// A reference to an audio clip by asset name, decoded on first use (a catalogue names many
// more clips than a screen plays at once).

#include <string>
#include <utility>

#include "platform/audio/AudioClip.h"

class ClipAsset {
public:
    ClipAsset() = default;
    explicit ClipAsset(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    // nullptr when the clip can't be loaded (logged once by the clip library).
    engine::AudioClipPtr get() const;
    explicit operator bool() const { return !name_.empty(); }

private:
    std::string name_;
    mutable engine::AudioClipPtr clip_;
};
