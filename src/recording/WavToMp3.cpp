/*
 * Turns a WAV file into an MP3 by passing one-second blocks of samples from a libsndfile reader to
 * a LAME writer. WaveToMP3 opens the reader first, because the writer takes its channel count,
 * sample rate and buffer sizes from it. The reader fills the writer's own input buffer, and each
 * block is encoded and written at once. When the data runs out, finish() has to be called to flush
 * the encoder and complete the file; the writer's destructor merely releases what is still open.
 */
#include "recording/WavToMp3.h"

#include <lame/lame.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

// ---- the WAV reader (libsndfile) ----
class WavReader {
public:
    explicit WavReader(const std::string& path) : path_(path) {
        file_ = sf_open(path.c_str(), SFM_READ, &info_);
        if (!file_) throw std::runtime_error("cannot read '" + path + "': " + sf_strerror(nullptr));
        if ((info_.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) {
            // The destructor doesn't run when a constructor throws, so the handle is closed by
            // hand first.
            close();
            throw std::runtime_error("'" + path + "' is not a RIFF WAVE file");
        }
    }
    ~WavReader() { close(); }
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    int channels() const { return info_.channels; }
    int sampleRate() const { return info_.samplerate; }
    int subtype() const { return info_.format & SF_FORMAT_SUBMASK; }
    long long frames() const { return static_cast<long long>(info_.frames); }

    // Up to `frames` whole frames of 16-bit samples; 0 at the end of the data. Float data is
    // read as float and brought to 16 bits here, saturated (libsndfile would cast it or scale
    // it by the file's own peak).
    long read(short* out, long frames) {
        sf_count_t n = 0;
        if (subtype() == SF_FORMAT_FLOAT) {
            floats_.resize(static_cast<size_t>(frames) * static_cast<size_t>(channels()));
            n = sf_readf_float(file_, floats_.data(), frames);
            for (sf_count_t i = 0; i < n * channels(); ++i) {
                // Full scale is 32767: 0.5 becomes 16383.5 and is cut to 16383, while 1.5 is held
                // at 32767. NaN fails both range tests and v == v, so it becomes 0 instead of
                // reaching an undefined cast to short.
                const float v = floats_[static_cast<size_t>(i)] * 32767.0f;
                out[i] = static_cast<short>(v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : (v == v ? v : 0.0f));
            }
        } else {
            n = sf_readf_short(file_, out, frames);
        }
        // A short count alone is the normal end of the data; the library's error state tells a
        // failed read from it.
        if (n < 0 || sf_error(file_) != SF_ERR_NO_ERROR)
            throw std::runtime_error("cannot read '" + path_ + "': " + sf_strerror(file_));
        return static_cast<long>(n);
    }
    void close() {
        if (file_) sf_close(file_);
        file_ = nullptr;
    }

private:
    std::string path_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
    std::vector<float> floats_;
};

// ---- the MP3 writer (libmp3lame) ----
class Mp3Writer {
public:
    Mp3Writer(const std::string& path, const WavReader& format, int bitRate) : path_(path) {
        file_ = std::fopen(path.c_str(), "wb");  // replaces an older file
        if (!file_) throw std::runtime_error("cannot create '" + path + "': " + std::strerror(errno));
        const int subtype = format.subtype();
        if (format.channels() != 1 && format.channels() != 2)
            refuse("only mono or stereo WAV files can be converted, not " + std::to_string(format.channels()) +
                   " channels");
        if (subtype != SF_FORMAT_PCM_16 && subtype != SF_FORMAT_FLOAT)
            refuse("only 16-bit PCM or 32-bit float WAV files can be converted");
        if (format.sampleRate() < 8000 || format.sampleRate() > 48000)
            refuse("the sample rate must be 8000 to 48000 Hz, not " + std::to_string(format.sampleRate()));
        channels_ = format.channels();
        frameCapacity_ = format.sampleRate();  // one second of whole frames
        input_.resize(static_cast<size_t>(frameCapacity_) * static_cast<size_t>(channels_));
        // LAME's worst case for a block is 1.25 bytes per frame plus 7200: at 44100 Hz that is
        // 55125 + 7200 = 62325 bytes. The flush and the tag frame reuse this buffer.
        output_.resize(static_cast<size_t>(frameCapacity_) * 5 / 4 + 7200);

        lame_ = lame_init();
        if (!lame_) fail("the MP3 encoder could not be created");
        lame_set_in_samplerate(lame_, format.sampleRate());
        lame_set_num_channels(lame_, channels_);
        lame_set_brate(lame_, bitRate);
        if (lame_init_params(lame_) < 0) fail("the MP3 encoder refused " + std::to_string(bitRate) + " kbit/s");
    }
    ~Mp3Writer() { release(); }
    Mp3Writer(const Mp3Writer&) = delete;
    Mp3Writer& operator=(const Mp3Writer&) = delete;

    short* buffer() { return input_.data(); }
    long capacityFrames() const { return frameCapacity_; }

    void encode(long frames) {
        if (frames <= 0) return;
        // Interleaved stereo has a call of its own; mono passes its one channel as both left and
        // right. A result of 0 is no failure: LAME holds samples back until a frame is full, and
        // write() then does nothing.
        const int n = channels_ == 2
                          ? lame_encode_buffer_interleaved(lame_, input_.data(), static_cast<int>(frames),
                                                           output_.data(), static_cast<int>(output_.size()))
                          : lame_encode_buffer(lame_, input_.data(), input_.data(), static_cast<int>(frames),
                                               output_.data(), static_cast<int>(output_.size()));
        if (n < 0) fail("the MP3 encoder failed (" + std::to_string(n) + ")");
        write(output_.data(), static_cast<size_t>(n));
    }

    // Flushes the encoder, puts the tag frame over the first frame and closes the file.
    void finish() {
        const int n = lame_encode_flush(lame_, output_.data(), static_cast<int>(output_.size()));
        if (n < 0) fail("the MP3 encoder failed to flush (" + std::to_string(n) + ")");
        write(output_.data(), static_cast<size_t>(n));
        // The tag is complete only after the flush and must be fetched before lame_close frees the
        // encoder. LAME returns 0 when there is no tag and the needed size when the buffer is too
        // small; in both cases the file stays as it is.
        const size_t tag = lame_get_lametag_frame(lame_, output_.data(), output_.size());
        if (tag > 0 && tag <= output_.size()) {
            if (std::fseek(file_, 0, SEEK_SET) != 0) fail("cannot rewind '" + path_ + "'");
            write(output_.data(), tag);
        }
        lame_close(lame_);
        lame_ = nullptr;
        // The member is cleared before fclose, so release() can't close the same file again if
        // this throws. fclose writes out what stdio still buffers, so a full disk may show up only
        // here.
        FILE* file = file_;
        file_ = nullptr;
        if (std::fclose(file) != 0) throw std::runtime_error("cannot write '" + path_ + "': " + std::strerror(errno));
    }

private:
    // The constructor can end through refuse() or fail() as well, and no destructor runs then, so
    // both release everything before they throw.
    [[noreturn]] void refuse(const std::string& why) {
        release();
        throw std::invalid_argument(why);
    }
    [[noreturn]] void fail(const std::string& why) {
        release();
        throw std::runtime_error(why);
    }
    void write(const unsigned char* bytes, size_t size) {
        if (size > 0 && std::fwrite(bytes, 1, size, file_) != size)
            fail("cannot write '" + path_ + "': " + std::strerror(errno));
    }
    // Each handle is nulled once closed, so the destructor can run this again after fail() or
    // finish().
    void release() {
        if (lame_) lame_close(lame_);
        lame_ = nullptr;
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }

    std::string path_;
    FILE* file_ = nullptr;
    lame_global_flags* lame_ = nullptr;
    int channels_ = 0;
    long frameCapacity_ = 0;
    std::vector<short> input_;
    std::vector<unsigned char> output_;
};

}  // namespace

void WavToMp3::WaveToMP3(const std::string& waveFileName, const std::string& mp3FileName, int bitRate,
                         std::atomic<float>* progress) {
    if (progress) progress->store(0);
    WavReader reader(waveFileName);
    Mp3Writer writer(mp3FileName, reader, bitRate);
    const double total = static_cast<double>(reader.frames());
    long long done = 0;
    for (;;) {
        const long frames = reader.read(writer.buffer(), writer.capacityFrames());
        if (frames <= 0) break;
        writer.encode(frames);
        done += frames;
        // For 110250 frames at 44100 Hz the values are 0.4, 0.8 and 1. A file without frames has
        // no total to divide by and goes from 0 straight to 1 after finish().
        if (progress && total > 0) progress->store(static_cast<float>(std::min(1.0, static_cast<double>(done) / total)));
    }
    writer.finish();
    reader.close();
    if (progress) progress->store(1);
}

std::string WavToMp3::Mp3PathFor(const std::string& wavPath) {
    std::filesystem::path path(wavPath);
    // Only the last extension is replaced: "take.1.wav" gives "take.1.mp3".
    path.replace_extension(".mp3");
    return path.string();
}
