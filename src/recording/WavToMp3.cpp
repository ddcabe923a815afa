/*
 * Converts one WAV file to MP3 in a single blocking pass, with each resource held by its own class
 * so that an exception releases whatever is open. The entry function opens the reader, checks the
 * format, creates the temporary output and only then the encoder. From there, blocks of 16-bit
 * frames go from the reader straight into the encoder's input buffer, and the encoded bytes leave
 * through the output's stdio stream. The encoder must be finished before the commit, because the
 * flush and the tag frame still write to that stream.
 */
#include "recording/WavToMp3.h"

#include <fcntl.h>
#include <lame/lame.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string inQuotes(const std::string& path) { return "'" + path + "'"; }

// libsndfile's own name for a major format or a sample encoding ("AIFF (Apple/SGI)").
std::string formatName(int format) {
    // With a null handle this command looks the code up in the library's own tables and returns 0
    // on success. A code it doesn't know falls through to its hexadecimal digits.
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name) return info.name;
    return "format 0x" + [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", format);
        return std::string(hex);
    }();
}

std::string sampleName(int subtype) {
    switch (subtype) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return "8-bit PCM";
        case SF_FORMAT_PCM_24: return "24-bit PCM";
        case SF_FORMAT_PCM_32: return "32-bit PCM";
        case SF_FORMAT_DOUBLE: return "64-bit float";
        default: return formatName(subtype);
    }
}

// Why libsndfile could not open a file, in words a person can act on.
std::string whyUnreadable(const std::string& path) {
    // Must run right after the failed sf_open, since the last case asks for the library's latest
    // open error through a null handle. The error_code overloads keep a failing lookup from
    // throwing in place of the message being built.
    std::error_code ec;
    if (!fs::exists(path, ec)) return "there is no such file";
    if (fs::is_directory(path, ec)) return "it is a folder";
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::strerror(errno);
    char head[12] = {};
    in.read(head, sizeof head);
    if (in.gcount() == 0) return "the file is empty";
    // The header is "RIFF", 4 bytes of size, then "WAVE" at offset 8, so 12 bytes decide it and a
    // shorter file can't qualify.
    if (in.gcount() < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return "it is not a WAV file (it does not begin with a RIFF WAVE header)";
    return std::string("it is a damaged WAV file (") + sf_strerror(nullptr) + ")";
}

// ---- the WAV reader (libsndfile) ----
class WavReader {
public:
    explicit WavReader(const std::string& path) : path_(path) {
        file_ = sf_open(path.c_str(), SFM_READ, &info_);
        if (!file_) throw std::runtime_error("cannot read " + inQuotes(path) + ": " + whyUnreadable(path));
        // The format word packs the container and the sample encoding together, and the mask keeps
        // the container. libsndfile opens many other containers too, so a successful open doesn't
        // yet mean WAV.
        const int major = info_.format & SF_FORMAT_TYPEMASK;
        if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) {
            // No destructor runs for a constructor that throws, so the handle is closed by hand.
            close();
            throw std::runtime_error("cannot convert " + inQuotes(path) + ": it is not a WAV file but " +
                                     formatName(major));
        }
    }
    ~WavReader() { close(); }
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    const std::string& path() const { return path_; }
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
                // 0.5 becomes 16383.5 and is cut to 16383, while 1.5 is held at 32767. A NaN, the
                // one value that differs from itself, becomes 0.
                const float v = floats_[static_cast<size_t>(i)] * 32767.0f;
                out[i] = static_cast<short>(v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : (v == v ? v : 0.0f));
            }
        } else {
            n = sf_readf_short(file_, out, frames);
        }
        // A short count can mean the end of the data or a failure. Asking for the error state as
        // well keeps a broken read from passing as a shorter track.
        if (n < 0 || sf_error(file_) != SF_ERR_NO_ERROR)
            throw std::runtime_error("cannot read " + inQuotes(path_) + ": " + sf_strerror(file_));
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

// Refuses, before anything is written, what the encoder can't take; the message names the file
// and the reason.
void checkFormat(const WavReader& wav) {
    // Throws, so each check below runs only when the ones before it passed.
    auto refuse = [&](const std::string& why) {
        throw std::invalid_argument("cannot convert " + inQuotes(wav.path()) + ": " + why);
    };
    if (wav.channels() != 1 && wav.channels() != 2)
        refuse("it has " + std::to_string(wav.channels()) + " channels; only mono or stereo WAV files can be converted");
    // These two encodings match the two branches of WavReader::read; another one let in here would
    // take its 16-bit path.
    if (wav.subtype() != SF_FORMAT_PCM_16 && wav.subtype() != SF_FORMAT_FLOAT)
        refuse("its samples are " + sampleName(wav.subtype()) +
               "; only 16-bit PCM or 32-bit float WAV files can be converted");
    if (wav.sampleRate() < 8000 || wav.sampleRate() > 48000)
        refuse("its sample rate is " + std::to_string(wav.sampleRate()) + " Hz; it must be 8000 to 48000 Hz");
    if (wav.frames() <= 0) refuse("it holds no audio (no sample frames)");
}

// ---- the output: a temporary file beside the final name, renamed into place when whole ----
class TemporaryOutput {
public:
    explicit TemporaryOutput(const std::string& finalPath) : final_(finalPath) {
        const fs::path target(finalPath);
        // The target's own folder keeps the final rename within one directory, so it can replace
        // an older file in one step. "a/song.mp3" gets a temporary name like
        // "a/.song.mp3.part-00c0de".
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%06x", static_cast<unsigned>(random() & 0xffffff));
            temporary_ = (folder / ("." + target.filename().string() + ".part-" + suffix)).string();
            // O_EXCL refuses a name that already exists, so another conversion's partial file is
            // never reused. Only that refusal is worth a new suffix; a different error ends the
            // loop.
            fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) throw std::runtime_error("cannot create " + inQuotes(finalPath) + ": " + std::strerror(errno));
        file_ = ::fdopen(fd_, "wb");
        if (!file_) {
            // Copied because discard() may change errno. The cleanup is explicit since the
            // destructor won't run after this throw.
            const int error = errno;
            discard();
            throw std::runtime_error("cannot create " + inQuotes(finalPath) + ": " + std::strerror(error));
        }
    }
    ~TemporaryOutput() { discard(); }
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    FILE* file() const { return file_; }
    const std::string& finalPath() const { return final_; }

    // Makes the file durable and gives it its final name (replacing an older file there).
    void commit() {
        // fflush hands the stdio buffer to the kernel and fsync sends it on to the disk. Both come
        // before the rename, so the final name isn't given to data that is still unwritten.
        bool ok = std::fflush(file_) == 0 && ::fsync(fd_) == 0;
        int error = errno;
        FILE* file = file_;
        // Cleared before fclose, which gives up the stream and its descriptor even when it reports
        // an error, so the destructor can't close them a second time.
        file_ = nullptr;
        fd_ = -1;
        if (std::fclose(file) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (ok && std::rename(temporary_.c_str(), final_.c_str()) != 0) {
            ok = false;
            error = errno;
        }
        if (!ok) {
            ::unlink(temporary_.c_str());
            throw std::runtime_error("cannot write " + inQuotes(final_) + ": " + std::strerror(error));
        }
        committed_ = true;
        // The rename itself made durable too (best effort: some file systems refuse it).
        const fs::path target(final_);
        const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

private:
    void discard() {
        // fclose also closes the descriptor underneath, so fd_ is closed directly only when there
        // is no stream. Resetting the members makes a second call do nothing.
        if (file_) std::fclose(file_);
        else if (fd_ >= 0) ::close(fd_);
        file_ = nullptr;
        fd_ = -1;
        if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
        temporary_.clear();
    }

    std::string final_;
    std::string temporary_;
    int fd_ = -1;
    FILE* file_ = nullptr;
    bool committed_ = false;
};

// ---- the MP3 writer (libmp3lame) ----
class Mp3Writer {
public:
    Mp3Writer(TemporaryOutput& output, const WavReader& format, int bitRate) : output_(output) {
        channels_ = format.channels();
        frameCapacity_ = format.sampleRate();  // one second of whole frames
        input_.resize(static_cast<size_t>(frameCapacity_) * static_cast<size_t>(channels_));
        // Room for LAME's worst case of 1.25 bytes per sample plus 7200: at 44100 Hz that is 55125
        // + 7200 = 62325 bytes. The flush and the tag frame reuse this buffer.
        encoded_.resize(static_cast<size_t>(frameCapacity_) * 5 / 4 + 7200);

        lame_ = lame_init();
        if (!lame_) throw std::runtime_error("the MP3 encoder could not be created");
        lame_set_in_samplerate(lame_, format.sampleRate());
        lame_set_num_channels(lame_, channels_);
        lame_set_brate(lame_, bitRate);
        // The track's ReplayGain in the tag frame, as the `lame` command line computes it.
        lame_set_findReplayGain(lame_, 1);
        // The settings above are put into effect by this call, so a new one belongs before it.
        if (lame_init_params(lame_) < 0) fail("the MP3 encoder refused " + std::to_string(bitRate) + " kbit/s");
    }
    ~Mp3Writer() { release(); }
    Mp3Writer(const Mp3Writer&) = delete;
    Mp3Writer& operator=(const Mp3Writer&) = delete;

    short* buffer() { return input_.data(); }
    long capacityFrames() const { return frameCapacity_; }

    void encode(long frames) {
        if (frames <= 0) return;
        // `frames` counts samples per channel and must not exceed capacityFrames(). Mono has no
        // second channel, so the same buffer is passed twice. A result of 0 is normal, as LAME
        // holds samples back until a frame is complete.
        const int n = channels_ == 2
                          ? lame_encode_buffer_interleaved(lame_, input_.data(), static_cast<int>(frames),
                                                           encoded_.data(), static_cast<int>(encoded_.size()))
                          : lame_encode_buffer(lame_, input_.data(), input_.data(), static_cast<int>(frames),
                                               encoded_.data(), static_cast<int>(encoded_.size()));
        if (n < 0) fail("the MP3 encoder failed (" + std::to_string(n) + ")");
        write(encoded_.data(), static_cast<size_t>(n));
    }

    // Flushes the encoder and puts the tag frame over the first frame.
    void finish() {
        const int n = lame_encode_flush(lame_, encoded_.data(), static_cast<int>(encoded_.size()));
        if (n < 0) fail("the MP3 encoder failed to flush (" + std::to_string(n) + ")");
        write(encoded_.data(), static_cast<size_t>(n));
        // The tag's values are known only after the flush. If the buffer is too small the call
        // returns the size it needs without filling it, hence the upper bound; 0 means there is no
        // tag.
        const size_t tag = lame_get_lametag_frame(lame_, encoded_.data(), encoded_.size());
        if (tag > 0 && tag <= encoded_.size()) {
            if (std::fseek(output_.file(), 0, SEEK_SET) != 0) fail("cannot rewind");
            write(encoded_.data(), tag);
        }
        release();
    }

private:
    // Frees the encoder before throwing because the constructor fails through here too, and then
    // no destructor runs.
    [[noreturn]] void fail(const std::string& why) {
        release();
        throw std::runtime_error(why);
    }
    void write(const unsigned char* bytes, size_t size) {
        // The stream is buffered, so a full disk may show up only at the flush in
        // TemporaryOutput::commit().
        if (size > 0 && std::fwrite(bytes, 1, size, output_.file()) != size)
            fail("cannot write " + inQuotes(output_.finalPath()) + ": " + std::strerror(errno));
    }
    void release() {
        if (lame_) lame_close(lame_);
        lame_ = nullptr;
    }

    TemporaryOutput& output_;
    lame_global_flags* lame_ = nullptr;
    int channels_ = 0;
    long frameCapacity_ = 0;
    std::vector<short> input_;
    std::vector<unsigned char> encoded_;
};

}  // namespace

void WavToMp3::WaveToMP3(const std::string& waveFileName, const std::string& mp3FileName, int bitRate,
                         std::atomic<float>* progress) {
    if (progress) progress->store(0);
    std::error_code ec;
    // The error_code form gives false instead of throwing when a path can't be examined, so an MP3
    // that doesn't exist yet passes, and a missing WAV is left for the reader to report.
    if (fs::equivalent(waveFileName, mp3FileName, ec))
        throw std::invalid_argument("cannot convert " + inQuotes(waveFileName) + " into " + inQuotes(mp3FileName) +
                                    ": they are the same file");
    if (fs::is_directory(mp3FileName, ec))
        throw std::invalid_argument("cannot write " + inQuotes(mp3FileName) + ": it is a folder");
    WavReader reader(waveFileName);
    checkFormat(reader);
    // Created after the checks, so a refused input leaves no temporary file. The writer refers to
    // this object and is declared after it, so unwinding frees the encoder first and then deletes
    // the unfinished file.
    TemporaryOutput output(mp3FileName);
    Mp3Writer writer(output, reader, bitRate);
    const double total = static_cast<double>(reader.frames());
    long long done = 0;
    // At 44100 Hz, 110250 frames arrive as 44100, 44100 and 22050, with progress 0.4, 0.8 and 1.0;
    // the next read gives 0 and ends the loop.
    for (;;) {
        const long frames = reader.read(writer.buffer(), writer.capacityFrames());
        if (frames <= 0) break;
        writer.encode(frames);
        done += frames;
        if (progress && total > 0) progress->store(static_cast<float>(std::min(1.0, static_cast<double>(done) / total)));
    }
    writer.finish();
    output.commit();
    reader.close();
    if (progress) progress->store(1);
}

std::string WavToMp3::Mp3PathFor(const std::string& wavPath) {
    fs::path path(wavPath);
    // Only the part from the last dot is replaced: "take.1.wav" gives "take.1.mp3", but "take.1"
    // gives "take.mp3".
    path.replace_extension(".mp3");
    return path.string();
}
