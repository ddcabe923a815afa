#pragma once
// The test scene "services": buttons that use the share service and the toasts the way the
// recorder does, for scenario tests of those services through the program.

namespace engine {
class Scene;
}

void BuildServiceTestScene(engine::Scene& scene);
