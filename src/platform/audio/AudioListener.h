#pragma once

namespace engine {

// The global audio pause: while set, sources do not advance and the output is silent (the
// change is faded over one block). Main thread.
class AudioListener {
public:
    static bool pause();
    static void setPause(bool paused);
};

}  // namespace engine
