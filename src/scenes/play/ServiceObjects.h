#pragma once
// The long-lived services a scene holds: the share service and the advertising controller
// (each keeps the first instance across scene loads, so every scene may hold them).

namespace engine {
class Scene;
}

void BuildServiceObjects(engine::Scene& scene);
