// The back-key stack: one entry per release, in stack order, and only live, enabled entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "ui/EscapeBehaviour.h"

using Reaction = EscapeBehaviour::EscapeReaction;

namespace {

// Each test builds a stack with Add, sends releases with Back and compares the names in fired,
// which shows both which entries answered and in what order.
class EscapeTest : public ::testing::Test {
protected:
    // An enabled component that logs its name when its Custom reaction fires.
    EscapeBehaviour& Add(const std::string& name, Reaction reaction = Reaction::Custom, engine::Scene* scene = nullptr) {
        engine::GameObject& object = (scene ? scene : engine.scenes().activeScene())->CreateObject(name);
        // A component joins the stack when it is enabled, and one whose reaction is None stays
        // out. The object is therefore inactive until reaction and listener are set, and
        // SetActive(true) below makes it join.
        object.SetActive(false);
        auto& escape = object.AddComponent<EscapeBehaviour>();
        escape.escapeReaction = reaction;
        // The name is copied into the listener, which is called long after Add has returned.
        escape.escapeCustomEvent.Add([this, name] { fired.push_back(name); });
        object.SetActive(true);
        return escape;
    }
    void Back() {
        // Feeding the release only records it; the frame that follows delivers it to the stack.
        engine.input().FeedBackKeyReleased();
        engine.RunFrames(1);
    }

    engine::Engine engine;
    std::vector<std::string> fired;
};

TEST_F(EscapeTest, PressesPopTheNewestEntryFirst) {
    Add("Screen");
    Add("PopupA");
    Add("PopupB");
    engine.RunFrames(1);
    for (int i = 0; i < 4; ++i) Back();  // the fourth finds the stack empty
    EXPECT_EQ(fired, (std::vector<std::string>{"PopupB", "PopupA", "Screen"}));
    EXPECT_EQ(EscapeBehaviour::EscapeStackSize(), 0);
}

// All five components see the same release in the same frame, yet just the newest, E4, may react,
// which leaves 4 of the 5 entries.
TEST_F(EscapeTest, OneReleaseIsOneEntryHoweverManyComponentsListen) {
    for (int i = 0; i < 5; ++i) Add("E" + std::to_string(i));
    engine.RunFrames(1);
    Back();
    EXPECT_EQ(fired, std::vector<std::string>{"E4"});
    EXPECT_EQ(EscapeBehaviour::EscapeStackSize(), 4);
    engine.RunFrames(3);  // no release, nothing happens
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(EscapeTest, AClosedPopupLeavesNoEntryBehind) {
    Add("Screen");
    EscapeBehaviour& popup = Add("Popup");
    // Deactivating must take the entry off the stack. If it stayed, the next release would be
    // spent on the closed popup and never reach Screen.
    popup.gameObject().SetActive(false);  // closed with its own button
    Back();
    EXPECT_EQ(fired, std::vector<std::string>{"Screen"});
}

// Both quit entries lie above Screen, so the release reaches Screen only if disabling and
// destroying removed them.
TEST_F(EscapeTest, DisabledOrDestroyedQuitEntriesNeverQuit) {
    Add("Screen");
    EscapeBehaviour& disabled = Add("Disabled", Reaction::Quit);
    disabled.setEnabled(false);
    EscapeBehaviour& destroyed = Add("Destroyed", Reaction::Quit);
    engine::Destroy(destroyed.gameObject());
    engine.RunFrames(1);
    Back();
    EXPECT_FALSE(engine.quitRequested());
    EXPECT_EQ(fired, std::vector<std::string>{"Screen"});

    // The counterpart to the check above: a live Quit entry does request the quit, so the earlier
    // false came from the removed entries.
    Add("Quitter", Reaction::Quit);
    Back();
    EXPECT_TRUE(engine.quitRequested());
}

TEST_F(EscapeTest, AComponentIsOnTheStackOnceAndRejoinsOnTop) {
    EscapeBehaviour& screen = Add("Screen");
    Add("Popup");
    for (int i = 0; i < 50; ++i) {
        // Each round removes Screen and puts it back on top. After 50 rounds there are still 2
        // entries, and Screen now answers before Popup although it was added first.
        screen.setEnabled(false);
        screen.setEnabled(true);
    }
    EXPECT_EQ(EscapeBehaviour::EscapeStackSize(), 2);
    EXPECT_TRUE(screen.IsOnEscapeStack());
    Back();
    Back();
    Back();
    EXPECT_EQ(fired, (std::vector<std::string>{"Screen", "Popup"}));
}

TEST_F(EscapeTest, ReactionsAreReadWhenPopped) {
    Add("Screen");
    EscapeBehaviour& popup = Add("Popup");
    // The entry stays on the stack with its new reaction: the first release removes it without any
    // effect, and only the second reaches Screen.
    popup.escapeReaction = Reaction::None;  // changed after it joined
    Back();
    EXPECT_TRUE(fired.empty());
    Back();
    EXPECT_EQ(fired, std::vector<std::string>{"Screen"});
    // A component without a reaction never joins.
    Add("Silent", Reaction::None);
    EXPECT_EQ(EscapeBehaviour::EscapeStackSize(), 0);
}

TEST_F(EscapeTest, EscapeHandleActsAsTheBackKeyOnAnyInstance) {
    // The results are checked right after each call with no frame in between, so EscapeHandle must
    // act at once, unlike a fed key release.
    EscapeBehaviour& screen = Add("Screen");
    Add("Popup");
    screen.EscapeHandle();  // called on the lower one: still the top entry answers
    EXPECT_EQ(fired, std::vector<std::string>{"Popup"});
    screen.EscapeHandle();
    screen.EscapeHandle();  // empty stack: nothing
    EXPECT_EQ(fired, (std::vector<std::string>{"Popup", "Screen"}));
}

TEST_F(EscapeTest, ACustomReactionMayCloseItselfAndOpenAnother) {
    EscapeBehaviour& screen = Add("Screen");
    EscapeBehaviour& popup = Add("Popup");
    EscapeBehaviour* second = nullptr;
    // This listener is added after the one that logs the name, and it changes the stack while
    // Popup's own entry is being handled. Popup leaves and Second joins above Screen, so the size
    // is 2 again and the next release goes to Second.
    popup.escapeCustomEvent.Add([&] {
        popup.gameObject().SetActive(false);
        second = &Add("Second");
    });
    Back();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsOnEscapeStack());
    EXPECT_TRUE(screen.IsOnEscapeStack());
    EXPECT_EQ(EscapeBehaviour::EscapeStackSize(), 2);
    Back();
    EXPECT_EQ(fired.back(), "Second");
}

TEST_F(EscapeTest, EntriesOfAnUnloadedSceneAreGone) {
    // The builder passes its own scene to Add, so the object is created in the scene being loaded
    // and not in whichever one is active at that time.
    engine.scenes().SetBuildList({{"Menu", [this](engine::Scene& scene) { Add("Menu", Reaction::Quit, &scene); }, {}},
                                  {"Play", [](engine::Scene&) {}, {}}});
    engine.scenes().LoadScene(0);
    EXPECT_EQ(EscapeBehaviour::EscapeStackSize(), 1);
    engine.scenes().LoadScene(1);
    // The entry has to be gone as soon as the load returns, before any frame runs; a leftover Quit
    // entry would make the next release end the game.
    EXPECT_EQ(EscapeBehaviour::EscapeStackSize(), 0);
    Back();
    EXPECT_FALSE(engine.quitRequested());
}

}  // namespace
