/*
 * Decodes an audio file with libsndfile into a 16-bit clip of one or two channels, resampled by
 * soxr when the wanted rate differs from the file's. The inner decode checks the header, then
 * reads chunk by chunk and passes the samples to a Converter, which appends to a single PCM vector
 * that finally moves into the clip. Problems it detects are returned as a DecodedTrack with a
 * reason, while exceptions from memory or resampling are turned into the same form by
 * TrackDecoder::Decode.
 */
#include "tracks/TrackDecoder.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Rates outside these bounds count as a broken header. The lower one also keeps zero out of the
// divisions in decode.
constexpr int kMinFileRate = 1000;
constexpr int kMaxFileRate = 768000;
// Cancellation, the length limit and progress are handled once per chunk, about 0.37 s of audio at
// 44100 Hz.
constexpr sf_count_t kChunkFrames = 16384;
// A file that decodes to less than this share of the length its header gives ends early: it
// was cut off or is damaged. (MP3 lengths from a frame count are exact; from the file's size,
// within a few per cent.)
constexpr double kShortestShareOfClaimed = 0.9;

// Closes the file on each early return and when an exception passes through decode.
struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
struct SoxrDeleter {
    void operator()(soxr* s) const { soxr_delete(s); }
};

DecodedTrack fail(TrackProblem problem, const std::string& path, const std::string& why) {
    DecodedTrack out;
    out.problem = problem;
    out.detail = "'" + path + "': " + why;
    return out;
}

// Whether a file starts as an audio file does (RIFF/AIFF, FLAC, Ogg, an MP3's tag or frame): one
// that does but cannot be opened is damaged rather than something else.
bool looksLikeAudio(const std::string& path) {
    unsigned char head[4] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // Too short to tell, so a file of under four bytes is reported as unreadable, not damaged.
    if (got < 4) return false;
    const std::string tag(reinterpret_cast<const char*>(head), 4);
    // The last test is an MPEG frame sync, eleven set bits in a row: FF FB passes, FF 1B does not.
    return tag == "RIFF" || tag == "RIFX" || tag == "FORM" || tag == "fLaC" || tag == "OggS" ||
           tag.compare(0, 3, "ID3") == 0 || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0);
}

// Full scale is lopsided: -1.0 gives -32768, but 1.0 scales to 32768 and is clamped to 32767. The
// clamp must come before the cast, as converting an out-of-range float is undefined. NaN would
// slip through it, so decode zeroes non-finite samples first.
int16_t toPcm16(float v) {
    const float scaled = std::nearbyint(v * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// Chunks of interleaved floats (one or two channels) in, 16-bit samples at the output rate out.
class Converter {
public:
    Converter(int channels, int fromRate, int toRate, std::vector<int16_t>& out)
        : channels_(channels), out_(out) {
        // With equal rates soxr_ stays null, and Add and Finish take that as the sign to convert
        // samples directly.
        if (fromRate == toRate) return;
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        soxr_.reset(soxr_create(fromRate, toRate, static_cast<unsigned>(channels), &error, &io, &quality, nullptr));
        if (error || !soxr_) throw std::runtime_error(std::string("cannot resample: ") + (error ? error : "?"));
        ratio_ = static_cast<double>(toRate) / fromRate;
    }

    void Add(const float* in, size_t frames) {
        if (!soxr_) {
            for (size_t i = 0; i < frames * static_cast<size_t>(channels_); ++i) out_.push_back(toPcm16(in[i]));
            return;
        }
        process(in, frames);
    }
    // Call once after the last Add. The resampler holds back some output, and without this the end
    // of the track would be missing.
    void Finish() {
        if (soxr_) process(nullptr, 0);
    }

private:
    void process(const float* in, size_t frames) {
        // In a flush soxr hands out its tail over several calls: go on until it gives nothing.
        for (;;) {
            // Room for the expected output plus a margin: 16384 frames from 44100 to 48000 Hz give
            // 17834 + 1024 = 18858. In a flush frames is 0, so each call offers 1024.
            const size_t room = static_cast<size_t>(std::ceil(static_cast<double>(frames) * ratio_)) + 1024;
            const size_t at = out_.size();
            out_.resize(at + room * static_cast<size_t>(channels_));
            size_t used = 0, made = 0;
            soxr_error_t error = soxr_process(soxr_.get(), in, frames, &used, out_.data() + at, room, &made);
            // Cuts the vector back to what was really written, so the next call appends without a
            // gap.
            out_.resize(at + made * static_cast<size_t>(channels_));
            if (error) throw std::runtime_error(std::string("cannot resample: ") + error);
            // soxr may take fewer frames than offered, so the rest is offered again.
            if (in) {
                in += used * static_cast<size_t>(channels_);
                frames -= used;
                if (frames == 0) return;
            } else if (made == 0) {
                return;
            }
        }
    }

    int channels_;
    // The caller's vector, which must outlive the converter and not be moved away before Finish.
    std::vector<int16_t>& out_;
    std::unique_ptr<soxr, SoxrDeleter> soxr_;
    double ratio_ = 1;
};

DecodedTrack decode(const std::string& path, int outputRate, std::atomic<float>* progress,
                    const engine::CancellationFlag* cancel) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        const std::string why = sf_strerror(nullptr);
        return fail(looksLikeAudio(path) ? TrackProblem::Damaged : TrackProblem::Unreadable, path, why);
    }
    if (info.channels < 1 || info.channels > 64 || info.samplerate < kMinFileRate || info.samplerate > kMaxFileRate)
        return fail(TrackProblem::Damaged, path,
                    "its header gives " + std::to_string(info.channels) + " channels at " +
                        std::to_string(info.samplerate) + " Hz");
    const double claimedSeconds = static_cast<double>(info.frames) / info.samplerate;
    if (claimedSeconds > TrackDecoder::kMaxSeconds)
        return fail(TrackProblem::TooLong, path, std::to_string(std::lround(claimedSeconds)) + " s long");

    const int channels = std::min(info.channels, 2);
    const int rate = outputRate > 0 ? outputRate : info.samplerate;
    // The header's length can be missing or too small, so the decoded length is limited as well.
    const auto maxOutputFrames = static_cast<size_t>(TrackDecoder::kMaxSeconds * rate) + 1;
    std::vector<int16_t> pcm;
    // Reserves the expected size to avoid regrowing: 441000 frames from 44100 to 48000 Hz need
    // 480000 + 64 frames, times the channels. A negative frame count is treated as zero.
    pcm.reserve(static_cast<size_t>(std::max<sf_count_t>(info.frames, 0) * rate / info.samplerate + 64) *
                static_cast<size_t>(channels));
    Converter converter(channels, info.samplerate, rate, pcm);

    // Sized by the file's own channel count, not the reduced one, because the read fills in every
    // channel.
    std::vector<float> chunk(static_cast<size_t>(kChunkFrames) * static_cast<size_t>(info.channels));
    std::vector<float> folded;
    sf_count_t readFrames = 0;
    for (;;) {
        if (cancel && cancel->IsCancelled()) return fail(TrackProblem::Cancelled, path, "cancelled");
        const sf_count_t got = sf_readf_float(file.get(), chunk.data(), kChunkFrames);
        if (got <= 0) break;
        readFrames += got;
        const size_t n = static_cast<size_t>(got);
        // Non-finite samples play as silence; more than two channels fold to the first two.
        for (size_t i = 0; i < n * static_cast<size_t>(info.channels); ++i)
            if (!std::isfinite(chunk[i])) chunk[i] = 0.0f;
        const float* in = chunk.data();
        if (info.channels > 2) {
            folded.resize(n * 2);
            for (size_t f = 0; f < n; ++f) {
                // Channels beyond the second are dropped, not mixed in. With six channels, frame 1
                // takes chunk[6] and chunk[7].
                folded[2 * f] = chunk[f * static_cast<size_t>(info.channels)];
                folded[2 * f + 1] = chunk[f * static_cast<size_t>(info.channels) + 1];
            }
            in = folded.data();
        }
        converter.Add(in, n);
        if (pcm.size() / static_cast<size_t>(channels) > maxOutputFrames)
            return fail(TrackProblem::TooLong, path, "longer than " + std::to_string(int(TrackDecoder::kMaxSeconds)) + " s");
        // Held at 0.99 until the clip exists; only then is 1 stored.
        if (progress && info.frames > 0)
            progress->store(std::min(0.99f, static_cast<float>(readFrames) / static_cast<float>(info.frames)));
    }
    // The loop ends the same way at the end of the file and on a read error, so the two are told
    // apart here.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        return fail(TrackProblem::Damaged, path, sf_strerror(file.get()));
    if (readFrames <= 0) return fail(TrackProblem::Damaged, path, "no audio in it");
    // With 1000000 frames claimed, 850000 read is refused and 950000 accepted. Without a claimed
    // length there is nothing to compare.
    if (info.frames > 0 && static_cast<double>(readFrames) < kShortestShareOfClaimed * static_cast<double>(info.frames))
        return fail(TrackProblem::Damaged, path,
                    "it ends after " + std::to_string(readFrames) + " of the " + std::to_string(info.frames) +
                        " frames its header gives");
    // Must come before the vector is trimmed and moved, since it still appends to it.
    converter.Finish();
    pcm.shrink_to_fit();
    DecodedTrack out;
    out.clip = engine::AudioClip::FromPcm16(path, channels, rate, std::move(pcm));
    if (!out.clip) return fail(TrackProblem::Damaged, path, "no audio in it");
    if (progress) progress->store(1.0f);
    return out;
}

}  // namespace

const char* ToString(TrackProblem problem) {
    switch (problem) {
        case TrackProblem::None: return "none";
        case TrackProblem::Unreadable: return "unreadable";
        case TrackProblem::Damaged: return "damaged";
        case TrackProblem::TooLong: return "too_long";
        case TrackProblem::NoMemory: return "no_memory";
        case TrackProblem::Cancelled: return "cancelled";
    }
    return "none";
}

DecodedTrack TrackDecoder::Decode(const std::string& path, int outputRate, std::atomic<float>* progress,
                                  const engine::CancellationFlag* cancel) {
    try {
        return decode(path, outputRate, progress, cancel);
    } catch (const std::bad_alloc&) {
        // Neither this nor length_error, which a vector throws when asked for more than its
        // maximum size, derives from runtime_error, so each needs its own handler.
        return fail(TrackProblem::NoMemory, path, "not enough memory to hold it");
    } catch (const std::length_error&) {
        return fail(TrackProblem::NoMemory, path, "not enough memory to hold it");
    } catch (const std::runtime_error& e) {
        // The runtime errors thrown in this code come from the Converter, so a failed resampling
        // is also reported as damaged.
        return fail(TrackProblem::Damaged, path, e.what());
    }
}
