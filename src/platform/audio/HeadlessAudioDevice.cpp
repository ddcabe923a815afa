/*
 * Turns elapsed seconds into whole stereo frames pulled from the source on the caller's thread.
 * Each block also goes to the WAV file once OpenWav has succeeded. The source is held by
 * reference, so it must outlive the device.
 */
#include "platform/audio/HeadlessAudioDevice.h"

#include <sndfile.h>

#include <cmath>


namespace engine {

HeadlessAudioDevice::HeadlessAudioDevice(AudioRenderSource& source, int sampleRate, int blockSize)
    : source_(source), sampleRate_(sampleRate), blockSize_(blockSize), block_(static_cast<size_t>(blockSize) * 2) {}

HeadlessAudioDevice::~HeadlessAudioDevice() {
    if (wav_) sf_close(wav_);
}

bool HeadlessAudioDevice::OpenWav(const std::string& path, std::string* error) {
    SF_INFO info{};
    info.samplerate = sampleRate_;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    wav_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!wav_) {
        // With no handle to ask, null fetches the error of the failed open.
        if (error) *error = "cannot write audio capture '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    // Without clipping, samples beyond full scale would wrap around in 16 bits.
    sf_command(wav_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

void HeadlessAudioDevice::Advance(double seconds) {
    // Negated so that NaN returns here too.
    if (!(seconds > 0)) return;
    pendingFrames_ += seconds * sampleRate_;
    // A hair of tolerance so that 1/60 s at 48 kHz is 800 frames, not 799 and a carry.
    int64_t frames = static_cast<int64_t>(std::floor(pendingFrames_ + 1e-6));
    pendingFrames_ -= static_cast<double>(frames);
    // The tolerance can take a frame early: 799.9999999 gives 800 and a rest just below zero.
    if (pendingFrames_ < 0) pendingFrames_ = 0;
    while (frames > 0) {
        const int n = static_cast<int>(frames < blockSize_ ? frames : blockSize_);
        source_.Render(block_.data(), n);
        if (wav_) sf_writef_float(wav_, block_.data(), n);
        frames -= n;
    }
}

}  // namespace engine
