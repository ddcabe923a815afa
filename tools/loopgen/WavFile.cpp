/*
 * Converts the signal to interleaved 16-bit samples, writes them with libsndfile under a temporary
 * name, and renames the file to its target once the frame count is right. Failures to open, write
 * or rename are thrown as std::runtime_error.
 */
#include "WavFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace loopgen {

void WavFile::write(const std::string& path, const Stereo& signal)
{
    SF_INFO info{};
    info.samplerate = SAMPLE_RATE;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // Write to a temporary name first: an interrupted build never leaves a half file behind.
    const std::string temporary = path + ".part";
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error(path + ": cannot write (" + sf_strerror(nullptr) + ")");
    std::vector<short> pcm(signal.frames() * 2);
    for (std::size_t i = 0; i < signal.frames(); ++i) {
        // Without the clamp, a sample of 1.2 would become 39320 and wrap to a negative short, a
        // loud click; here it stops at 32767.
        pcm[2 * i] = static_cast<short>(std::clamp(std::lround(signal.left[i] * 32767.0f), -32768L, 32767L));
        pcm[2 * i + 1] = static_cast<short>(std::clamp(std::lround(signal.right[i] * 32767.0f), -32768L, 32767L));
    }
    const sf_count_t written = sf_writef_short(file, pcm.data(), static_cast<sf_count_t>(signal.frames()));
    // Closing completes the WAV header, so it has to come before the rename.
    sf_close(file);
    if (written != static_cast<sf_count_t>(signal.frames()) || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error(path + ": cannot write the whole file");
    }
}

}  // namespace loopgen
