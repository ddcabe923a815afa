// The audio thread's rules, checked on the real paths: rendering never allocates or frees,
// and the SDL device's thread and the main thread share only what is meant to be shared
// (this suite also runs under the thread sanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <thread>

#include "AudioTestSupport.h"
#include "platform/audio/AudioSource.h"

namespace {
std::atomic<long> gRenderAllocations{0};
std::atomic<long> gRenderFrees{0};
}  // namespace

// Counts heap traffic on any thread that is inside AudioSystem::Render.
void* operator new(std::size_t size) {
    if (engine::AudioSystem::InAudioRender()) gRenderAllocations.fetch_add(1);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
    if (p && engine::AudioSystem::InAudioRender()) gRenderFrees.fetch_add(1);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

using namespace engine;
using audiotest::kRate;

namespace {

// The play screen's load: two decks and 24 effect loops over four groups, one-shots, a tap.
struct Scene {
    std::vector<AudioMixer*> mixers;
    std::vector<std::unique_ptr<AudioSource>> sources;
    std::vector<AudioClipPtr> clips;
    AudioSource ui;

    void Build() {
        for (const char* name : {"DeckLeft", "DeckRight", "FxLeft", "FxRight"})
            mixers.push_back(AudioSystem::Instance().CreateMixer(name));
        for (int i = 0; i < 6; ++i) clips.push_back(audiotest::SineClip(110.0 * (i + 1), 1.0 + 0.25 * i, 0.05f));
        clips.push_back(audiotest::RampClip(kRate, 0.1f / kRate));
        for (int i = 0; i < 26; ++i) {
            sources.push_back(std::make_unique<AudioSource>());
            AudioSource& s = *sources.back();
            s.setClip(clips[static_cast<size_t>(i) % clips.size()]);
            s.setLoop(true);
            s.setOutputAudioMixerGroup(mixers[static_cast<size_t>(i < 2 ? i : 2 + i % 2)]);
            s.Play();
        }
    }
    // One frame's worth of changes, as the decks, pads and sliders make them.
    void Churn(int frame) {
        const float wave = static_cast<float>(std::sin(frame * 0.05));
        for (size_t m = 0; m < mixers.size(); ++m) {
            AudioMixer* mixer = mixers[m];
            mixer->SetFloat("Tempo", 1.0f + 0.4f * wave);
            mixer->SetFloat("Pitch", (frame / 40) % 3 == 0 ? 1.0f : 1.0f + 0.45f * wave);  // in and out
            mixer->SetFloat("HS", wave > 0 ? 10.0f + 3000.0f * wave : 10.0f);
            mixer->SetFloat("LS", wave < 0 ? 22000.0f + 21000.0f * wave : 22000.0f);
            mixer->SetFloat("Reverb", (frame / 50) % 2 == 0 ? -10000.0f : -1000.0f);
        }
        sources[0]->setPitch(3.0f * wave);  // a scratch, through zero and back
        sources[1]->setPitch(frame % 30 < 15 ? 0.0f : 1.0f);
        if (frame % 7 == 0) sources[2]->setTime(0.1f * static_cast<float>(frame % 10));
        if (frame % 11 == 0) sources[3]->setClip(clips[static_cast<size_t>(frame) % clips.size()]);
        if (frame % 11 == 1) sources[3]->Play();
        if (frame % 13 == 0) sources[4]->Stop();
        if (frame % 13 == 5) sources[4]->Play();
        if (frame % 5 == 0) ui.PlayOneShot(clips[1], 0.5f);
        sources[5]->setVolume(0.5f + 0.5f * wave);
        (void)sources[6]->isPlaying();
        (void)sources[6]->time();
    }
};

class CountingTap : public AudioFilterTap {
public:
    void OnAudioFilterRead(float* data, int length, int channels) override {
        if (removed.load()) lateCalls.fetch_add(1);
        blocks.fetch_add(1);
        float sum = 0;
        for (int i = 0; i < length; i += channels) sum += data[i];
        last.store(sum);
    }
    std::atomic<bool> removed{false};
    std::atomic<int> lateCalls{0};
    std::atomic<int> blocks{0};
    std::atomic<float> last{0};
};

// The hook itself: an allocation inside a render is seen.
class AllocatingTap : public AudioFilterTap {
public:
    void OnAudioFilterRead(float*, int, int) override {
        sink = new int(1);  // through a volatile, so that the pair is not optimised away
        delete sink;
    }
    static int* volatile sink;
};

int* volatile AllocatingTap::sink = nullptr;

TEST(AudioRealtime, TheCountingHookSeesAnAllocationInARender) {
    AudioConfig config;
    config.device = AudioDeviceKind::Headless;
    ASSERT_TRUE(AudioSystem::Instance().Start(config));
    auto tap = std::make_shared<AllocatingTap>();
    AudioSystem::Instance().AddFilterTap(tap);
    gRenderAllocations = 0;
    AudioSystem::Instance().Update(0.01);
    EXPECT_GT(gRenderAllocations.load(), 0);
    AudioSystem::Instance().RemoveFilterTap(tap.get());
    AudioSystem::Instance().Stop();
}

TEST(AudioRealtime, HeadlessRenderingNeverTouchesTheHeap) {
    AudioConfig config;
    config.device = AudioDeviceKind::Headless;
    ASSERT_TRUE(AudioSystem::Instance().Start(config));
    Scene scene;
    scene.Build();
    auto tap = std::make_shared<CountingTap>();
    AudioSystem::Instance().AddFilterTap(tap);
    AudioSystem::Instance().Update(0.5);  // warm up outside the count
    gRenderAllocations = 0;
    gRenderFrees = 0;
    for (int frame = 0; frame < 600; ++frame) {
        scene.Churn(frame);
        if (frame == 300) AudioListener::setPause(true);
        if (frame == 320) AudioListener::setPause(false);
        AudioSystem::Instance().Update(1.0 / 60);
    }
    EXPECT_EQ(gRenderAllocations.load(), 0);
    EXPECT_EQ(gRenderFrees.load(), 0);
    EXPECT_GT(tap->blocks.load(), 900);
    AudioSystem::Instance().RemoveFilterTap(tap.get());
    AudioSystem::Instance().Stop();
}

// The SDL device on its dummy driver: it renders on its own thread, as a real device does.
bool StartSdlDummyDevice() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioConfig config;
    config.device = AudioDeviceKind::Sdl;
    config.blockSize = 256;
    return AudioSystem::Instance().Start(config);
}

void StopSdlDummyDevice() {
    AudioSystem::Instance().Stop();
    unsetenv("SDL_AUDIODRIVER");
}

// The sources loop one and the same sine clip.
void LoopOneSine(std::initializer_list<AudioSource*> sources) {
    const AudioClipPtr clip = audiotest::SineClip(220.0, 4.0, 0.1f);
    for (AudioSource* s : sources) {
        s->setClip(clip);
        s->setLoop(true);
    }
}

// Taps come and go while the device renders: neither call waits for the device, and a removed
// tap is held by the system until no block can call it; once let go of, it is never called.
TEST(AudioRealtime, SdlDeviceThreadRunsAlongsideMainThreadChanges) {
    if (!StartSdlDummyDevice()) GTEST_SKIP() << "no SDL dummy audio driver";
    Scene scene;
    scene.Build();
    auto steady = std::make_shared<CountingTap>();
    std::shared_ptr<CountingTap> flicker;
    std::vector<std::shared_ptr<CountingTap>> removed;  // let go of by us, maybe not yet by the system
    int released = 0;
    AudioSystem::Instance().AddFilterTap(steady);
    gRenderAllocations = 0;
    gRenderFrees = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int frame = 0;
    while (std::chrono::steady_clock::now() < until) {
        scene.Churn(frame);
        if (frame % 3 == 0) {
            flicker = std::make_shared<CountingTap>();
            AudioSystem::Instance().AddFilterTap(flicker);
        } else if (frame % 3 == 2) {
            AudioSystem::Instance().RemoveFilterTap(flicker.get());
            removed.push_back(std::move(flicker));
        }
        AudioSystem::Instance().Update(0.004);
        for (auto& tap : removed)
            if (tap.use_count() == 1 && !tap->removed.exchange(true)) ++released;  // from here on: never called
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        ++frame;
    }
    if (flicker) {
        AudioSystem::Instance().RemoveFilterTap(flicker.get());
        removed.push_back(std::move(flicker));
    }
    const int blocksBefore = steady->blocks.load();
    // Every removed tap is let go of once the device has moved on (it need not be at once).
    for (int i = 0; i < 400 && released < static_cast<int>(removed.size()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        AudioSystem::Instance().Update(0.004);
        for (auto& tap : removed)
            if (tap.use_count() == 1 && !tap->removed.exchange(true)) ++released;
    }
    AudioSystem::Instance().RemoveFilterTap(steady.get());
    StopSdlDummyDevice();
    EXPECT_GT(blocksBefore, 20) << "the device thread rendered";
    EXPECT_EQ(released, static_cast<int>(removed.size())) << "every removed tap is let go of";
    int lateCalls = 0;
    for (auto& tap : removed) lateCalls += tap->lateCalls.load();
    EXPECT_EQ(lateCalls, 0);
    EXPECT_EQ(AudioSystem::Instance().retiredCount(), 0u) << "Stop lets go of everything";
    EXPECT_EQ(gRenderAllocations.load(), 0);
    EXPECT_EQ(gRenderFrees.load(), 0);
    for (auto& s : scene.sources) (void)s->isPlaying();
}

// What a frame asks of several sources happens at one block boundary, even when the device's
// thread renders blocks between the calls: two loops started in one frame stay in step.
TEST(AudioRealtime, CommandsOfOneFrameReachTheDeviceThreadTogether) {
    if (!StartSdlDummyDevice()) GTEST_SKIP() << "no SDL dummy audio driver";
    AudioSource first, second;
    LoopOneSine({&first, &second});
    AudioSystem::Instance().Update(0.004);
    first.Play();
    // Several blocks render meanwhile (a block is 5.3 ms).
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(first.time(), 0.0f) << "nothing reaches the device before the frame ends";
    second.Play();
    AudioSystem::Instance().Update(0.004);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    AudioSystem::Instance().Update(0.004);
    // Both times from the same block: read again if one was published in between.
    float a = 0, b = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int64_t before = AudioSystem::Instance().framesRendered();
        a = first.time();
        b = second.time();
        if (AudioSystem::Instance().framesRendered() == before) break;
    }
    StopSdlDummyDevice();
    EXPECT_GT(a, 0.0f);
    EXPECT_EQ(a, b);
}

// A time read from a playing source and given to another in the same frame puts the second in
// step with the first, although the device's thread renders on while the frame runs.
TEST(AudioRealtime, ATimeTakenFromOneSourceKeepsAnotherInStep) {
    if (!StartSdlDummyDevice()) GTEST_SKIP() << "no SDL dummy audio driver";
    AudioSource deck, pad;
    LoopOneSine({&deck, &pad});
    deck.Play();
    AudioSystem::Instance().Update(0.004);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    AudioSystem::Instance().Update(0.004);
    const float taken = deck.time();
    EXPECT_GT(taken, 0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // blocks go by within the frame
    pad.Play();
    pad.setTime(taken);
    AudioSystem::Instance().Update(0.004);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    AudioSystem::Instance().Update(0.004);
    const float d = deck.time(), p = pad.time();
    StopSdlDummyDevice();
    EXPECT_GT(d, taken);
    EXPECT_NEAR(p, d, 1e-5) << "the pad lags the deck by " << (d - p) * 48000 << " frames";
}

// The same on the device's thread: a source put in step with another that plays at another
// speed, its group's tempo stepped in the same frame, stands on the very sample the sync gave it
// although blocks render while the frame runs.
TEST(AudioRealtime, ASourcePutInStepWithAnotherStaysThereOnTheDeviceThread) {
    if (!StartSdlDummyDevice()) GTEST_SKIP() << "no SDL dummy audio driver";
    AudioMixer* deckGroup = AudioSystem::Instance().CreateMixer("RealtimeDeck");
    AudioMixer* padGroup = AudioSystem::Instance().CreateMixer("RealtimePad");
    deckGroup->ResetToDefaults();
    padGroup->ResetToDefaults();
    deckGroup->SetFloat("Tempo", 1.25f);
    padGroup->SetFloat("Tempo", 0.9f);
    AudioSource deck, pad;
    deck.setOutputAudioMixerGroup(deckGroup);
    pad.setOutputAudioMixerGroup(padGroup);
    deck.setClip(audiotest::SineClip(220.0, 4.0, 0.1f));
    pad.setClip(audiotest::SineClip(330.0, 3.0, 0.1f));
    for (AudioSource* s : {&deck, &pad}) {
        s->setLoop(true);
        s->Play();
    }
    AudioSystem::Instance().Update(0.004);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    AudioSystem::Instance().Update(0.004);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // blocks go by within the frame
    padGroup->SetFloat("Tempo", 1.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    AudioSystem::Instance().SettleTempo(padGroup);
    pad.setTimeInStepWith(deck, 0.8);  // the pad's beat is 0.8 of the deck's: 1.25 x 0.8 = 1
    AudioSystem::Instance().Update(0.004);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    AudioSystem::Instance().Update(0.004);
    const double d = deck.time(), p = pad.time();
    StopSdlDummyDevice();
    double off = std::fmod(p - 0.8 * d + 6.0, 3.0);
    if (off > 1.5) off -= 3.0;
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer slows the device thread many times over: a block then lands inside
    // the pad's last 20 ms of tempo glide, a couple of frames. Release and the other builds hold
    // the half frame.
    constexpr double kFramesOff = 4.0;
#else
    constexpr double kFramesOff = 0.5;
#endif
    EXPECT_NEAR(off * 48000, 0.0, kFramesOff) << "frames off";
}

}  // namespace
