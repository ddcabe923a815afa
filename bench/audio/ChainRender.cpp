// Renders a WAV file through one mixer group with every stage on (Tempo, Pitch, HS, LS,
// Reverb), headless, into a 16-bit WAV, and prints the seconds the rendering took. Used by
// compare_sox.sh to set the chain against sox on the same input.
//
//   audio_chain_render IN.wav OUT.wav [tempo pitch hs ls reverb_mb]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"

using namespace engine;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s IN.wav OUT.wav [tempo pitch hs ls reverb_mb]\n", argv[0]);
        return 2;
    }
    const float tempo = argc > 3 ? std::strtof(argv[3], nullptr) : 1.2f;
    const float pitch = argc > 4 ? std::strtof(argv[4], nullptr) : 1.25f;
    const float hs = argc > 5 ? std::strtof(argv[5], nullptr) : 200.0f;
    const float ls = argc > 6 ? std::strtof(argv[6], nullptr) : 8000.0f;
    const float reverb = argc > 7 ? std::strtof(argv[7], nullptr) : -1000.0f;

    std::string error;
    AudioClipPtr clip = AudioClip::LoadFile(argv[1], "input", 48000, &error);
    if (!clip) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    AudioSystem& audio = AudioSystem::Instance();
    AudioMixer* mixer = audio.CreateMixer("Chain");
    mixer->SetFloat("Tempo", tempo);
    mixer->SetFloat("Pitch", pitch);
    mixer->SetFloat("HS", hs);
    mixer->SetFloat("LS", ls);
    mixer->SetFloat("Reverb", reverb);
    AudioConfig config;
    config.device = AudioDeviceKind::Headless;
    config.wavPath = argv[2];
    if (!audio.Start(config)) return 1;
    AudioSource source;
    source.setClip(clip);
    source.setOutputAudioMixerGroup(mixer);
    source.Play();
    const double seconds = clip->length() / tempo + 0.5;  // and a little reverb tail
    const auto t0 = std::chrono::steady_clock::now();
    for (double done = 0; done < seconds; done += 0.1) audio.AdvanceHeadless(0.1);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    audio.Stop();
    std::printf("%.3f\n", elapsed);
    return 0;
}
