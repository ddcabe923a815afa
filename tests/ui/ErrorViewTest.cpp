/*
 * Runs actions through an error panel's TryCatch and checks what the panel then shows. The fixture
 * builds the panel by hand, with one text for each part of an error, and hides it, so a panel
 * found active was opened by the call under test. A throwing action must open the panel and fill
 * the texts without letting the error out, while a successful or absent action must leave it
 * closed and empty.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/ui/Text.h"
#include "ui/ErrorView.h"

namespace {

// Has no std::exception base and so no message: it is caught only if the handler accepts every
// type.
struct NotAnException {};

class ErrorViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::GameObject& root = engine::GameObject::Create("Errors");
        view = &root.AddComponent<ErrorView>();
        engine::GameObject& panel = root.CreateChild("Panel");
        // The panel is a child of the view's object, so hiding it leaves the view itself active
        // and able to be found by Instance.
        view->viewParent = &panel;
        view->errorType = &panel.CreateChild("Type").AddComponent<engine::Text>();
        view->errorSource = &panel.CreateChild("Source").AddComponent<engine::Text>();
        view->errorMessage = &panel.CreateChild("Message").AddComponent<engine::Text>();
        view->errorStackTrace = &panel.CreateChild("Trace").AddComponent<engine::Text>();
        panel.SetActive(false);
    }
    void TearDown() override { engine.scenes().UnloadAll(); }
    engine::Engine engine;
    ErrorView* view = nullptr;
};

TEST_F(ErrorViewTest, TryCatchShowsTheErrorAndReturnsNormally) {
    EXPECT_NO_THROW(view->TryCatch([] { throw std::out_of_range("index 7 of 3"); }));
    EXPECT_TRUE(view->viewParent->activeSelf());
    EXPECT_EQ(view->errorType->text, "std::out_of_range");
    EXPECT_EQ(view->errorMessage->text, "index 7 of 3");
    EXPECT_FALSE(view->errorSource->text.empty()) << "the module that defines the type";
    view->Hide();
    EXPECT_FALSE(view->viewParent->activeSelf());
}

TEST_F(ErrorViewTest, AnyErrorIsCaughtAndNamedByItsType) {
    view->TryCatch([] { throw NotAnException{}; });
    EXPECT_TRUE(view->viewParent->activeSelf());
    // Only part of the name is compared, because the type sits in an unnamed namespace and its
    // full name carries a prefix.
    EXPECT_NE(view->errorType->text.find("NotAnException"), std::string::npos) << view->errorType->text;
}

TEST_F(ErrorViewTest, AnActionThatSucceedsOrIsMissingLeavesThePanelAlone) {
    bool ran = false;
    view->TryCatch([&] { ran = true; });
    // An absent action has to be skipped, not called and then reported as an error of its own.
    view->TryCatch({});
    EXPECT_TRUE(ran);
    EXPECT_FALSE(view->viewParent->activeSelf());
    EXPECT_TRUE(view->errorMessage->text.empty());
}

TEST_F(ErrorViewTest, InstanceFindsTheActiveView) { EXPECT_EQ(ErrorView::Instance(), view); }

}  // namespace
