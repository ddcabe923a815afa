/*
 * Turns audio files and sample buffers into shared const clips of one or two channels. LoadFile
 * runs decode and turns a failed allocation into an error message. decode checks the header before
 * it sizes a buffer by it, then either reads 16-bit data straight into a clip or goes through
 * floats, which are folded to stereo, cleaned and resampled in that order. FromSamples and
 * FromPcm16 check a buffer in memory instead. Float samples end in the float constructor, which
 * cleans them and picks the storage.
 */
#include "platform/audio/AudioClip.h"

#include <sndfile.h>
#include <soxr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/audio/DspMath.h"
#include "platform/core/Log.h"

namespace engine {
namespace {

// What a file may claim before it is refused: beyond these it is broken, not music, and
// decoding it would only exhaust the memory.
constexpr int kMinFileRate = 1000;
constexpr int kMaxFileRate = 768000;
constexpr double kMaxClipSeconds = 600;

// Non-finite samples become silence (one NaN would otherwise poison every recursive stage it
// reaches), and values too small to hear become 0 (they would be denormals further on).
// Returns how many non-finite samples there were.
size_t cleanSamples(std::vector<float>& samples) {
    size_t replaced = 0;
    for (float& s : samples) {
        if (!std::isfinite(s)) {
            s = 0.0f;
            ++replaced;
        } else {
            s = FlushTiny(s);
        }
    }
    return replaced;
}

// The samples as int16 when every one of them reads back bit for bit (k / 32768 with k in
// -32768 ... 32767; not -0), else nothing.
std::vector<int16_t> asPcm16(const std::vector<float>& samples) {
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const float scaled = samples[i] * 32768.0f;
        // Written as a negated range test so that NaN is refused too, and done before the cast,
        // which is undefined for values outside int16. A sample of 1.0 scales to 32768, one too
        // high, and keeps the whole clip in floats.
        if (!(scaled >= -32768.0f && scaled <= 32767.0f)) return {};
        const auto k = static_cast<int16_t>(scaled);
        const float back = static_cast<float>(k) * AudioClip::kPcm16Scale;
        // 0.5 scales to 16384 and reads back as 0.5; 0.3 scales to about 9830.4, is cut to 9830
        // and reads back lower, so it fails. Comparing bits also tells -0 from 0, which == would
        // not.
        if (std::memcmp(&back, &samples[i], sizeof back) != 0) return {};
        pcm[i] = k;
    }
    return pcm;
}

void setError(std::string* error, const std::string& message) {
    if (error) *error = message;
}

// More than two channels are folded to stereo: the mix graph is stereo throughout.
std::vector<float> foldToStereo(const std::vector<float>& in, int channels, int64_t frames) {
    // Keeps the first two channels of each frame and leaves out the others, so the input needs at
    // least two.
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (int64_t f = 0; f < frames; ++f) {
        const float* src = &in[static_cast<size_t>(f * channels)];
        out[static_cast<size_t>(f * 2)] = src[0];
        out[static_cast<size_t>(f * 2 + 1)] = src[1];
    }
    return out;
}

bool resample(std::vector<float>& samples, int channels, int fromRate, int toRate, std::string* error,
              const std::string& path) {
    const size_t inFrames = samples.size() / static_cast<size_t>(channels);
    const double ratio = static_cast<double>(toRate) / fromRate;
    // Room for the scaled length plus 16 spare frames: 1000 frames from 24000 to 48000 Hz give
    // 2000 + 16 = 2016. soxr counts in frames, so the buffer size is multiplied by the channels.
    const size_t outCapacity = static_cast<size_t>(std::ceil(inFrames * ratio)) + 16;
    std::vector<float> out(outCapacity * static_cast<size_t>(channels));
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    size_t done = 0;
    soxr_error_t failed = soxr_oneshot(fromRate, toRate, static_cast<unsigned>(channels), samples.data(),
                                       inFrames, nullptr, out.data(), outCapacity, &done, &io, &quality,
                                       nullptr);
    if (failed) {
        setError(error, "cannot resample audio file '" + path + "': " + failed);
        return false;
    }
    // Drops the unused capacity, as done is the number of frames really written. The caller's
    // samples change only on success.
    out.resize(done * static_cast<size_t>(channels));
    samples.swap(out);
    return true;
}

}  // namespace

// Members are initialized in the order of their declaration, so frames_ is computed before floats_
// takes the samples; declared the other way round, it would count a moved-from vector. Channels
// must not be 0, which the factories check.
AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples, Storage storage)
    : name_(std::move(name)),
      channels_(channels),
      frequency_(frequency),
      frames_(static_cast<int>(samples.size() / static_cast<size_t>(channels))),
      floats_(std::move(samples)) {
    cleanSamples(floats_);
    // An empty result means that some sample has no exact 16-bit value, and the clip stays in
    // floats. Otherwise the swap below releases the float memory, where clear() would keep the
    // capacity.
    if (storage == Storage::Compact) pcm16_ = asPcm16(floats_);
    if (!pcm16_.empty()) std::vector<float>().swap(floats_);  // the float copy is not kept
}

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<int16_t> samples)
    : name_(std::move(name)),
      channels_(channels),
      frequency_(frequency),
      frames_(static_cast<int>(samples.size() / static_cast<size_t>(channels))),
      pcm16_(std::move(samples)) {}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(const std::string& name, int channels, int frequency,
                                                        std::vector<float> samples, Storage storage) {
    // The channel check comes first so that the divisions cannot meet 0. A partial frame is
    // refused, such as 5 samples in 2 channels, and the frame count must fit the int that holds
    // it.
    if (channels < 1 || channels > 2 || frequency <= 0 || samples.empty() ||
        samples.size() % static_cast<size_t>(channels) != 0 ||
        samples.size() / static_cast<size_t>(channels) > static_cast<size_t>(std::numeric_limits<int>::max())) {
        return nullptr;
    }
    return std::make_shared<const AudioClip>(name, channels, frequency, std::move(samples), storage);
}

std::shared_ptr<const AudioClip> AudioClip::FromPcm16(const std::string& name, int channels, int frequency,
                                                      std::vector<int16_t> samples) {
    // An empty buffer must be turned away because isPcm16() tells the storage by whether the
    // 16-bit vector holds anything.
    if (channels < 1 || channels > 2 || frequency <= 0 || samples.empty() ||
        samples.size() % static_cast<size_t>(channels) != 0 ||
        samples.size() / static_cast<size_t>(channels) > static_cast<size_t>(std::numeric_limits<int>::max())) {
        return nullptr;
    }
    return std::make_shared<const AudioClip>(name, channels, frequency, std::move(samples));
}

std::shared_ptr<const AudioClip> AudioClip::LoadFile(const std::string& path, const std::string& name,
                                                     int outputRate, std::string* error) {
    try {
        return decode(path, name, outputRate, error);
    } catch (const std::bad_alloc&) {
        setError(error, "cannot read audio file '" + path + "': not enough memory to decode it");
    } catch (const std::length_error&) {
        setError(error, "cannot read audio file '" + path + "': not enough memory to decode it");
    }
    return nullptr;
}

std::shared_ptr<const AudioClip> AudioClip::decode(const std::string& path, const std::string& name,
                                                   int outputRate, std::string* error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        setError(error, "cannot read audio file '" + path + "': " + sf_strerror(nullptr));
        return nullptr;
    }
    // The frame count stays within half the int range, so the sample count of a stereo clip still
    // fits an int.
    if (info.channels < 1 || info.samplerate <= 0 || info.frames <= 0 ||
        info.frames > std::numeric_limits<int>::max() / 2) {
        sf_close(file);
        setError(error, "cannot read audio file '" + path + "': no audio data");
        return nullptr;
    }
    if (info.samplerate < kMinFileRate || info.samplerate > kMaxFileRate) {
        sf_close(file);
        setError(error, "cannot read audio file '" + path + "': its sample rate of " +
                            std::to_string(info.samplerate) + " Hz is outside " + std::to_string(kMinFileRate) +
                            " to " + std::to_string(kMaxFileRate) + " Hz");
        return nullptr;
    }
    // The length follows from the header alone, before any decoding: 28,800,000 frames at 48000 Hz
    // are exactly 600 s and still pass.
    const double seconds = static_cast<double>(info.frames) / info.samplerate;
    if (seconds > kMaxClipSeconds || info.channels > 64) {
        sf_close(file);
        setError(error, "cannot read audio file '" + path + "': " + std::to_string(static_cast<long long>(seconds)) +
                            " s in " + std::to_string(info.channels) + " channels is more than a clip may hold (" +
                            std::to_string(static_cast<int>(kMaxClipSeconds)) + " s, 64 channels)");
        return nullptr;
    }
    // A 16-bit file that needs no resampling goes straight to the 16-bit storage: the same
    // samples the float path would keep, without a float copy of the whole file on the way.
    const bool pcm16 = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 && info.channels <= 2 &&
                       (outputRate <= 0 || outputRate == info.samplerate);
    if (pcm16) {
        std::vector<int16_t> pcm(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
        const sf_count_t got = sf_readf_short(file, pcm.data(), info.frames);
        sf_close(file);
        if (got <= 0) {
            setError(error, "cannot read audio file '" + path + "': no audio data");
            return nullptr;
        }
        // A file cut short delivers fewer frames than its header claims; without the trim the rest
        // would play as silence and count towards the length.
        pcm.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
        return std::make_shared<const AudioClip>(name, info.channels, info.samplerate, std::move(pcm));
    }
    std::vector<float> samples(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    if (read <= 0) {
        setError(error, "cannot read audio file '" + path + "': no audio data");
        return nullptr;
    }
    samples.resize(static_cast<size_t>(read) * static_cast<size_t>(info.channels));
    int channels = info.channels;
    if (channels > 2) {
        samples = foldToStereo(samples, channels, read);
        channels = 2;
    }
    // Cleaning comes before resampling because the filter would spread one NaN over its
    // neighbours. The constructor cleans again but drops the count, so the warning that names the
    // file has to come from here.
    const size_t nonFinite = cleanSamples(samples);
    if (nonFinite > 0)
        Log::Warning("Audio file '" + path + "': " + std::to_string(nonFinite) +
                     " samples were not numbers and play as silence");
    int rate = info.samplerate;
    if (outputRate > 0 && outputRate != rate) {
        if (!resample(samples, channels, rate, outputRate, error, path)) return nullptr;
        rate = outputRate;
    }
    // Resampling sized the buffer by what soxr delivered, so it is checked for emptiness once
    // more.
    if (samples.empty()) {
        setError(error, "cannot read audio file '" + path + "': no audio data");
        return nullptr;
    }
    return std::make_shared<const AudioClip>(name, channels, rate, std::move(samples));
}

}  // namespace engine
