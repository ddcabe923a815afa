/*
 * Builds new vectors from chosen components of existing ones. The functions are static and hold no
 * state, and they take their arguments by value, so the caller's vector stays as it was. The
 * number and type of the further arguments pick the overload, and with it what fills the
 * components that are not kept.
 */
#pragma once
// Value helpers for vectors: each name lists the components kept from vec; every other
// component is 0, or taken from a replacement vector, or the replacement number.

#include "platform/core/Input.h"  // engine::Vector2
#include "platform/core/Vector3.h"

struct VectorExtensions {
    using Vector2 = engine::Vector2;

    static Vector2 X(Vector2 vec) { return {vec.x, 0}; }
    static Vector2 Y(Vector2 vec) { return {0, vec.y}; }
    static Vector2 XY(Vector2 vec) { return vec; }
    static Vector2 X(Vector2 vec, float replacement) { return {vec.x, replacement}; }
    // The replacement goes into the component that is dropped, here x: Y({3, 4}, 9) gives {9, 4}.
    static Vector2 Y(Vector2 vec, float replacement) { return {replacement, vec.y}; }

    static engine::Vector3 X(engine::Vector3 vec) { return {vec.x, 0, 0}; }
    static engine::Vector3 Y(engine::Vector3 vec) { return {0, vec.y, 0}; }
    static engine::Vector3 Z(engine::Vector3 vec) { return {0, 0, vec.z}; }
    static engine::Vector3 XY(engine::Vector3 vec) { return {vec.x, vec.y, 0}; }
    static engine::Vector3 XZ(engine::Vector3 vec) { return {vec.x, 0, vec.z}; }
    static engine::Vector3 YZ(engine::Vector3 vec) { return {0, vec.y, vec.z}; }
    static engine::Vector3 XYZ(engine::Vector3 vec) { return vec; }

    static engine::Vector3 X(engine::Vector3 vec, engine::Vector3 r) { return {vec.x, r.y, r.z}; }
    static engine::Vector3 Y(engine::Vector3 vec, engine::Vector3 r) { return {r.x, vec.y, r.z}; }
    static engine::Vector3 Z(engine::Vector3 vec, engine::Vector3 r) { return {r.x, r.y, vec.z}; }
    static engine::Vector3 XY(engine::Vector3 vec, engine::Vector3 r) { return {vec.x, vec.y, r.z}; }
    // The second vector is used only at the dropped position: {1, 2, 3} with {7, 8, 9} gives {1,
    // 8, 3}.
    static engine::Vector3 XZ(engine::Vector3 vec, engine::Vector3 r) { return {vec.x, r.y, vec.z}; }
    static engine::Vector3 YZ(engine::Vector3 vec, engine::Vector3 r) { return {r.x, vec.y, vec.z}; }

    // For Vector3 the number form exists for pairs only, where a single place is left to fill.
    static engine::Vector3 XY(engine::Vector3 vec, float r) { return {vec.x, vec.y, r}; }
    static engine::Vector3 XZ(engine::Vector3 vec, float r) { return {vec.x, r, vec.z}; }
    static engine::Vector3 YZ(engine::Vector3 vec, float r) { return {r, vec.y, vec.z}; }
};
