#pragma once
// A point or direction in three dimensions (the interface works in the x/y plane; z is kept).

namespace engine {

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

}  // namespace engine
