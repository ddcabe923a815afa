#pragma once
// The test scene "faults": a component that uses a destroyed object every frame (its Update
// throws) beside one that counts its frames, for scenario tests of how the program carries on.

namespace engine {
class Scene;
}

void BuildFaultTestScene(engine::Scene& scene);
