/*
 * Tests a component that writes settings either at once or into a pending set that a push carries
 * to the store. The tests trigger pushes by direct call, by application events, by disabling the
 * component and by a timed routine, then look at the store. Reads through the agent see the store
 * alone, so a pending value stays invisible until it is pushed.
 */
#include <gtest/gtest.h>

#include "catalogue/PlayerPrefsAgent.h"
#include "platform/core/Engine.h"
#include "platform/services/PlayerPrefs.h"

using engine::PlayerPrefs;

namespace {

// The using-declarations make the inherited members public here, so the tests can call them from
// outside the component.
class Saver : public PlayerPrefsAgent {
    ENGINE_COMPONENT(Saver)
public:
    using PlayerPrefsAgent::GetPrefs;
    using PlayerPrefsAgent::SetPrefs;
    using PlayerPrefsAgent::SetPrefsLater;
    using PlayerPrefsAgent::StartSavePrefsRoutine;
};

struct AgentTest : ::testing::Test {
    void SetUp() override { PlayerPrefs::Open(""); }
    engine::Engine engine;
    // Members are built in declaration order, so the engine exists before the game object is
    // created in it. Keep this line below the engine.
    Saver& saver = engine::GameObject::Create("saver").AddComponent<Saver>();
};

TEST_F(AgentTest, PendingValuesAreNotReadBeforeAPush) {
    saver.SetPrefs<int32_t>("volume", 3);
    saver.SetPrefsLater<int32_t>("volume", 4);
    EXPECT_EQ(saver.GetPrefs<int32_t>("volume", 0), 3);
    EXPECT_EQ(saver.GetPrefs<int32_t>("other", 9), 9);
    saver.PushPrefs();
    EXPECT_EQ(saver.GetPrefs<int32_t>("volume", 0), 4);
}

TEST_F(AgentTest, LaterValueForAKeyReplacesTheEarlierAndTheImmediateWrite) {
    saver.SetPrefsLater("mute", true);
    saver.SetPrefsLater<std::string>("name", "a");
    saver.SetPrefsLater("mute", false);
    // Three calls but two keys: the second "mute" replaced the first.
    EXPECT_EQ(saver.pendingCount(), 2u);
    saver.SetPrefs("mute", true);  // at once ...
    saver.PushPrefs();             // ... and overwritten by the pending value
    EXPECT_EQ(PlayerPrefs::GetInt("mute", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "a");
    EXPECT_EQ(saver.pendingCount(), 0u);
}

TEST_F(AgentTest, PushesOnPauseAndFocusLossOnly) {
    struct Step {
        std::function<void()> act;
        bool pushes;
    };
    // Besides pause and focus loss, disabling the component pushes as well; resuming and regaining
    // focus do not.
    const std::vector<Step> steps = {
        {[&] { engine.BroadcastApplicationPause(false); }, false},
        {[&] { engine.BroadcastApplicationFocus(true); }, false},
        {[&] { engine.BroadcastApplicationPause(true); }, true},
        {[&] { engine.BroadcastApplicationFocus(false); }, true},
        {[&] { saver.setEnabled(false); }, true},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        saver.setEnabled(true);
        // Removes what the previous step pushed, so HasKey below answers for this step alone.
        PlayerPrefs::DeleteAll();
        saver.SetPrefsLater<float>("f", 1.5f);
        steps[i].act();
        EXPECT_EQ(PlayerPrefs::HasKey("f"), steps[i].pushes) << "step " << i;
        // Steps that did not push leave "f" pending; flushing it here lets the next step start
        // with an empty set.
        saver.PushPrefs();
    }
}

TEST_F(AgentTest, RoutinePushesAfterEachWait) {
    saver.StartSavePrefsRoutine(engine::WaitForSeconds{0.5});
    saver.SetPrefsLater<int32_t>("n", 1);
    // Half a second is 30 frames of 1/60 s, so 29 frames must fall just short of the first push.
    engine.RunFrames(29);
    EXPECT_FALSE(PlayerPrefs::HasKey("n"));  // the first push comes after the first wait
    engine.RunFrames(1);
    EXPECT_EQ(PlayerPrefs::GetInt("n"), 1);
    saver.SetPrefsLater<int32_t>("n", 2);
    engine.RunFrames(30);
    EXPECT_EQ(PlayerPrefs::GetInt("n"), 2);
}

TEST_F(AgentTest, EmptyPushWritesNothing) {
    saver.PushPrefs();
    EXPECT_TRUE(PlayerPrefs::Store().values().empty());
}

}  // namespace
