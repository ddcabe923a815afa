// Keeping objects across scene loads, with at most one per name when asked.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "ui/GameObjectExtensions.h"
#include "ui/UniqueDontDestroyGameObject.h"

namespace {

using engine::GameObject;

// The list of kept objects is static and outlives the engine of a single test, so it is emptied on
// both sides of each test. Otherwise a name kept by one test could block an object in the next.
class KeepTest : public ::testing::Test {
protected:
    void SetUp() override { GameObjectExtensions::ddolObjects.clear(); }
    void TearDown() override {
        engine.scenes().UnloadAll();
        GameObjectExtensions::ddolObjects.clear();
    }
    // Build index 0 and 1: scenes that each hold one object of the given name.
    void BuildList(std::function<void(engine::Scene&)> first, std::function<void(engine::Scene&)> second) {
        engine.scenes().SetBuildList({{"A", std::move(first), {}}, {"B", std::move(second), {}}});
    }
    int KeptNamed(const std::string& name) {
        int n = 0;
        // Roots that are dead but still listed in the scene are not counted.
        for (auto& root : engine.scenes().dontDestroyOnLoadScene().roots()) n += root->name() == name && root->alive();
        return n;
    }
    engine::Engine engine;
};

// A component that asks to be kept when it wakes, with or without the name check.
class KeepMe : public engine::Component {
    ENGINE_COMPONENT(KeepMe)
public:
    // Static so that it can be set before the scene's objects exist; Awake reads it too early for
    // a field set on each component.
    static inline bool check = true;

protected:
    void Awake() override { GameObjectExtensions::DontDestroyOnLoad(gameObject(), check); }
};

// Loads two scenes that each hold a "Keeper". With the check the second one is dropped and 1
// remains; without it both are kept, so 2 remain.
TEST_F(KeepTest, WithTheNameCheckTheFirstIsKeptAndTheCopyGoesAtOnceWhileItsSceneLoads) {
    struct Case {
        bool check;
        int kept;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 2}}) {
        SCOPED_TRACE(c.check);
        KeepMe::check = c.check;
        // A Ref turns false once its object is destroyed, so the copy's fate can be read without
        // touching a dead object.
        engine::Ref<GameObject> copy;
        bool copyGoneWhenLoaded = false;
        BuildList([](engine::Scene& s) { s.CreateObject("Keeper").AddComponent<KeepMe>(); },
                  [&](engine::Scene& s) {
                      GameObject& second = s.CreateObject("Keeper");
                      second.AddComponent<KeepMe>();
                      copy = &second;
                      s.CreateObject("Next").AddComponent<UniqueDontDestroyGameObject>();
                  });
        engine.scenes().LoadScene(0);
        GameObject* first = engine.scenes().dontDestroyOnLoadScene().Find("Keeper");
        ASSERT_NE(first, nullptr);
        // The handler notes the state at the moment the scene reports itself loaded, since a look
        // after LoadScene could not tell whether the copy went in time. It refers to locals of
        // this round and is removed right after the load.
        const auto sub = engine.scenes().sceneLoaded.Add([&](engine::Scene&) { copyGoneWhenLoaded = !copy; });
        engine.scenes().LoadScene(1);
        engine.scenes().sceneLoaded.Remove(sub);
        EXPECT_EQ(copyGoneWhenLoaded, c.check);
        EXPECT_EQ(KeptNamed("Keeper"), c.kept);
        // The extra one is "Next", which is listed as well: 1 + 1 = 2 with the check, 2 + 1 = 3
        // without.
        EXPECT_EQ(GameObjectExtensions::ddolObjects.size(), static_cast<size_t>(c.kept) + 1);
        EXPECT_TRUE(first->alive()) << "the first one stays";
        EXPECT_EQ(KeptNamed("Next"), 1) << "the next root of the loading scene is kept too";
        // Both cases run inside one test, so the kept objects and the list are cleared here and
        // not left to TearDown.
        engine.scenes().UnloadAll();
        GameObjectExtensions::ddolObjects.clear();
    }
}

TEST_F(KeepTest, AKeptObjectLeavingTheListNoLongerBlocksANewcomer) {
    enum class Removal { ThroughDestroy, Otherwise };
    for (Removal removal : {Removal::ThroughDestroy, Removal::Otherwise}) {
        GameObject& first = GameObject::Create("Solo");
        GameObjectExtensions::DontDestroyOnLoad(first, true);
        if (removal == Removal::ThroughDestroy) {
            GameObjectExtensions::Destroy(first);
            EXPECT_TRUE(GameObjectExtensions::ddolObjects.empty());
        } else {
            engine::DestroyImmediate(first);
            // Destroying the object behind the list's back leaves a dead entry with the same name,
            // so the name check has to pass over dead entries for the second "Solo" to be kept.
            EXPECT_EQ(GameObjectExtensions::ddolObjects.size(), 1u) << "stays listed, but dead";
        }
        // Lets a destruction that waits for the frame finish before the newcomer arrives.
        engine.RunFrame(1.0 / 60);
        GameObject& second = GameObject::Create("Solo");
        GameObjectExtensions::DontDestroyOnLoad(second, true);
        EXPECT_TRUE(second.alive());
        EXPECT_EQ(second.scene(), &engine.scenes().dontDestroyOnLoadScene());
        GameObjectExtensions::Destroy(second);
        engine.RunFrame(1.0 / 60);
        GameObjectExtensions::ddolObjects.clear();
    }
}

// The object's own name is already listed, so a plain name check would take it for its own copy
// and destroy it. Asking without the check must not list it twice either.
TEST_F(KeepTest, KeepingAKeptObjectAgainLeavesItAlone) {
    GameObject& kept = GameObject::Create("Manager");
    GameObjectExtensions::DontDestroyOnLoad(kept, true);
    GameObjectExtensions::DontDestroyOnLoad(kept, true);
    GameObjectExtensions::DontDestroyOnLoad(kept, false);
    EXPECT_TRUE(kept.alive());
    EXPECT_EQ(GameObjectExtensions::ddolObjects.size(), 1u);
}

TEST_F(KeepTest, DestroyingAnUnlistedObjectOnlyDestroysIt) {
    GameObject& other = GameObject::Create("Loose");
    // The plain reference is of no use once the object is destroyed, so the result is read through
    // this Ref.
    engine::Ref<GameObject> ref = &other;
    GameObjectExtensions::Destroy(other);
    engine.RunFrame(1.0 / 60);
    EXPECT_FALSE(ref);
}

}  // namespace
