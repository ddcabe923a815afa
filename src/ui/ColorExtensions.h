#pragma once
// Value helpers for colours.

#include "platform/render/RenderTypes.h"

struct ColorExtensions {
    // The colour with its alpha replaced (not clamped).
    static engine::Color WithAlpha(engine::Color col, float value) { return {col.r, col.g, col.b, value}; }
};
