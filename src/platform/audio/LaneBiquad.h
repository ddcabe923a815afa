#pragma once
// A Biquad with its two channels in two lanes of one register (the other two idle): the same
// operations in the same order as Biquad::process, for both channels at once, with the whole
// state in registers for a run of frames (so the result is Biquad's to the bit). A filter waits
// on its own last outputs, so two of them in a row overlap from frame to frame.

#include "platform/audio/Biquad.h"
#include "platform/audio/DspMath.h"
#include "platform/audio/FloatLanes.h"

namespace engine {

struct LaneBiquad {
    using Float4 = lanes::Float4;
    Float4 b0, b1, b2, c1, c2;
    Float4 x1, x2, y1, y2;
    Float4 db0, db1, db2, dc1, dc2;

    explicit LaneBiquad(const Biquad& f)
        : b0(lanes::splat(f.b0)),
          b1(lanes::splat(f.b1)),
          b2(lanes::splat(f.b2)),
          c1(lanes::splat(f.c1)),
          c2(lanes::splat(f.c2)),
          x1{f.x1[0], f.x1[1], 0, 0},
          x2{f.x2[0], f.x2[1], 0, 0},
          y1{f.y1[0], f.y1[1], 0, 0},
          y2{f.y2[0], f.y2[1], 0, 0},
          db0(lanes::splat(f.db0)),
          db1(lanes::splat(f.db1)),
          db2(lanes::splat(f.db2)),
          dc1(lanes::splat(f.dc1)),
          dc2(lanes::splat(f.dc2)) {}

    void storeState(Biquad& f) const {
        f.x1[0] = x1[0], f.x1[1] = x1[1], f.x2[0] = x2[0], f.x2[1] = x2[1];
        f.y1[0] = y1[0], f.y1[1] = y1[1], f.y2[0] = y2[0], f.y2[1] = y2[1];
        f.b0 = b0[0], f.b1 = b1[0], f.b2 = b2[0], f.c1 = c1[0], f.c2 = c2[0];
    }

    // Biquad::Step, then process: a frame on a coefficient ramp.
    Float4 processRamped(Float4 x) {
        b0 += db0;
        b1 += db1;
        b2 += db2;
        c1 += dc1;
        c2 += dc2;
        return process(x);
    }

    Float4 process(Float4 x) {
        const Float4 y = lanes::flushTiny(b0 * x + b1 * x1 + b2 * x2 - c1 * y1 - c2 * y2 + (lanes::splat(2.0f) * y1 - y2),
                                          lanes::splat(kTinyLevel));
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

}  // namespace engine
