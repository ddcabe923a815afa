/*
 * Loads the named clip on first use and keeps it; a failed load is tried again at the next call.
 */
#include "catalogue/ClipAsset.h"

#include "platform/audio/AudioClipLibrary.h"

engine::AudioClipPtr ClipAsset::get() const {
    if (!clip_ && !name_.empty()) clip_ = engine::AudioClipLibrary::Load(name_);
    return clip_;
}
