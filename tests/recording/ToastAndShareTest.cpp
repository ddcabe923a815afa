// Toasts (queued, each with its own text, above everything) and the share service (one
// instance, requests recorded at the end of the frame, images saved safely, files copied into
// the music folder under names that never collide).
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ads/AdsFixture.h"
#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ToastOverlay.h"
#include "recording/Share.h"
#include "recording/ToastMessage.h"

namespace fs = std::filesystem;

namespace {

// Toast tests drive the ToastMessage component and look at what the ToastOverlay it feeds is
// showing and holding back, while share tests drive the Share component and read what ShareSheet
// recorded. Both run inside the services fixture, which supplies the engine, the scene and a data
// folder, and time moves on through its frame and seconds helpers. A request and its result are
// therefore separated by a frame: a test asks, steps the engine, then checks. Toast state belongs
// to the overlay and outlives a scene, whereas a ToastMessage made on demand goes with its scene.
class ToastTest : public test::ServicesTest {
protected:
    engine::ToastOverlay& overlay() {
        auto* o = engine::ToastOverlay::Find();
        EXPECT_NE(o, nullptr);
        return *o;
    }
    bool toastShown() { return find("ToastOverlay/Toast")->activeSelf(); }
};

TEST_F(ToastTest, TwoToastsAskedInOneFrameBothShowOneAfterTheOther) {
    std::string text = "first";
    ToastMessage::Show(text);
    text = "second";  // the caller's string changes; the first toast keeps its own copy
    ToastMessage::Show(text);
    frame();
    EXPECT_TRUE(toastShown());
    EXPECT_EQ(overlay().current(), "first");
    // The text on show has left the queue, so two requests leave one waiting. The component's own
    // toastString follows the latest request instead, which is why it already reads "second".
    ASSERT_EQ(overlay().queued().size(), 1u);
    EXPECT_EQ(overlay().queued().front(), "second");
    EXPECT_EQ(ToastMessage::Instance().toastString(), "second");

    // The steps straddle the change-over: 0.1 s before the first toast's end it still shows, and
    // 0.1 s after it the second has taken its place. One more full kSeconds then reaches 2 x
    // kSeconds + 0.1, past the end of the second.
    seconds(engine::ToastOverlay::kSeconds - 0.1);
    EXPECT_EQ(overlay().current(), "first");
    seconds(0.2);
    EXPECT_EQ(overlay().current(), "second");
    EXPECT_TRUE(overlay().queued().empty());
    seconds(engine::ToastOverlay::kSeconds);
    EXPECT_FALSE(toastShown());
    EXPECT_EQ(overlay().current(), "");
}

TEST_F(ToastTest, ToastsRunInRealTimeAndDrawAboveEveryCanvas) {
    // At scale 0 scaled time stands still, so a toast timed by it would still be up after the wait
    // below.
    engine.clock().setTimeScale(0);  // a paused game
    ToastMessage::Show("saved");
    seconds(engine::ToastOverlay::kSeconds + 0.1);
    EXPECT_FALSE(toastShown());
    auto* canvas = find("ToastOverlay")->GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_GT(canvas->sortingOrder, 30000);
}

TEST_F(ToastTest, TheComponentIsMadeOnDemandAndGoesWithItsScene) {
    EXPECT_EQ(find(ToastMessage::AUTO_NAME), nullptr);
    ToastMessage::Show("one");
    engine::GameObject* made = find(ToastMessage::AUTO_NAME);
    ASSERT_NE(made, nullptr);
    // A Ref turns false once its component is destroyed, which a plain pointer could not show
    // after the scene load.
    engine::Ref<ToastMessage> first(made->GetComponent<ToastMessage>());
    engine.scenes().LoadScene(1);
    frame();
    EXPECT_FALSE(first) << "the made component belongs to the scene";
    ToastMessage::Show("two");
    ASSERT_NE(find(ToastMessage::AUTO_NAME), nullptr);
    EXPECT_NE(&ToastMessage::Instance(), first.getOrNull());
    // The system toast itself outlives the scene: both texts still come.
    EXPECT_EQ(overlay().current(), "one");
    // Just one frame has passed since "one" was asked for, so it is still on show and "two" has to
    // wait behind it.
    ASSERT_EQ(overlay().queued().size(), 1u);
}

TEST_F(ToastTest, AComponentInTheSceneIsUsed) {
    // The object's name differs from AUTO_NAME on purpose: the component must be found by its
    // type, with no second one made beside it.
    auto& placed = scene().CreateObject("Toasts").AddComponent<ToastMessage>();
    frame();
    ToastMessage::Show("hello");
    EXPECT_EQ(&ToastMessage::Instance(), &placed);
    EXPECT_EQ(find(ToastMessage::AUTO_NAME), nullptr);
}

class ShareTest : public test::ServicesTest {
protected:
    // Runs one frame after adding the component, so it is already part of the running scene when a
    // test makes its request.
    Share& makeShare() {
        auto& share = scene().CreateObject("Share").AddComponent<Share>();
        frame();
        return share;
    }
    // Reads in binary so the bytes compare exactly. A file that cannot be opened gives an empty
    // string, which then fails the comparison in the test.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // can be read at once. Existing content is replaced.
    static void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

TEST_F(ShareTest, TheFirstServiceStaysAndALaterOneRemovesItself) {
    Share& first = makeShare();
    EXPECT_EQ(Share::Instance(), &first);
    engine.scenes().LoadScene(1);
    frame();
    // Held through a Ref because this component is expected to be destroyed during the next two
    // frames, while the first, made before the scene load, stays the instance.
    engine::Ref<Share> second(&scene().CreateObject("Share").AddComponent<Share>());
    frames(2);
    EXPECT_FALSE(second);
    EXPECT_EQ(Share::Instance(), &first) << "kept across the scene load";
}

TEST_F(ShareTest, AnAudioShareIsRecordedAtTheEndOfTheFrameWithItsExactText) {
    Share& share = makeShare();
    const std::string file = dataFolder + "/mix.mp3";
    write(file, "ID3");
    engine::LogCapture log;
    share.OnShareTextWithAudio("Listen! #quorvixplay https://quorvix.example/dj", file);
    EXPECT_TRUE(engine::ShareSheet::Requests().empty()) << "not before the end of the frame";
    frame();
    ASSERT_EQ(engine::ShareSheet::Requests().size(), 1u);
    const engine::ShareRecord& r = engine::ShareSheet::Requests()[0];
    EXPECT_EQ(r.text, "Listen! #quorvixplay https://quorvix.example/dj");
    EXPECT_EQ(r.files, std::vector<std::string>{file});
    EXPECT_TRUE(r.savedTo.empty()) << "headless: only recorded";
    EXPECT_TRUE(log.contains("Share with audio"));
}

TEST_F(ShareTest, AMissingFileIsDroppedAndTheTextSharedAlone) {
    Share& share = makeShare();
    engine::LogCapture log;
    // The file was not created, so the request must still go out with an empty file list, and the
    // log must name the full path that was dropped.
    share.OnShareTextWithAudio("text", dataFolder + "/gone.mp3");
    frame();
    ASSERT_EQ(engine::ShareSheet::Requests().size(), 1u);
    EXPECT_TRUE(engine::ShareSheet::Requests()[0].files.empty());
    EXPECT_TRUE(log.contains("Share: no file " + dataFolder + "/gone.mp3"));
}

TEST_F(ShareTest, AnImageIsSavedWholeOverAnOlderOneAndShared) {
    Share& share = makeShare();
    write(dataFolder + "/cover.png", "old");
    engine::PixelBuffer image;
    image.width = 4;
    image.height = 2;
    // Eight pixels for 4 x 2: the buffer has to hold width x height entries.
    image.pixels.assign(8, engine::Rgba8{255, 0, 0, 255});
    share.OnShareTextWithImage("look", image, "cover");
    frame();
    ASSERT_EQ(engine::ShareSheet::Requests().size(), 1u);
    EXPECT_EQ(engine::ShareSheet::Requests()[0].files, std::vector<std::string>{dataFolder + "/cover.png"});
    // A PNG file begins with a non-ASCII byte followed by the letters PNG, hence the offset of 1.
    // The older content would give "ld" here.
    EXPECT_EQ(read(dataFolder + "/cover.png").substr(1, 3), "PNG");
    for (auto& entry : fs::directory_iterator(dataFolder))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << "no temporary file left";
}

TEST_F(ShareTest, AnImageNameThatCouldLeaveTheDataFolderIsRefused) {
    Share& share = makeShare();
    engine::PixelBuffer image;
    image.width = image.height = 1;
    image.pixels.assign(1, engine::Rgba8{});
    // The names cover parent folders, both kinds of slash, an empty name and two dots inside a
    // word; "a..b" is refused although it holds no separator. The log capture is new for each
    // name, so an earlier refusal cannot satisfy a later check.
    for (const char* name : {"../x", "a/b", "..", "", "sub\\x", "a..b"}) {
        engine::LogCapture log;
        share.OnShareTextWithImage("t", image, name);
        frame();
        EXPECT_TRUE(log.contains("Share: refused the image name")) << name;
    }
    EXPECT_TRUE(engine::ShareSheet::Requests().empty());
    // An ordinary name with an underscore and digits passes, so the check does not simply refuse
    // everything.
    EXPECT_TRUE(Share::IsSafeFileName("mix_2026"));
}

TEST_F(ShareTest, InAWindowTheFileGoesToTheMusicFolderAndTheTextToTheClipboard) {
    const std::string home = dataFolder + "/home";
    fs::create_directories(home + "/.config");
    // A comment line and a $HOME reference, both usual in this file, must be coped with: the
    // expected folder is home + "/Tunes".
    write(home + "/.config/user-dirs.dirs", "# comment\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
    const char* oldHome = std::getenv("HOME");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string savedHome = oldHome ? oldHome : "";
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    setenv("HOME", home.c_str(), 1);
    // With this variable unset, the configuration is looked for under $HOME/.config, where the
    // test has put its file.
    unsetenv("XDG_CONFIG_HOME");
    const std::string music = engine::ShareSheet::MusicFolder();
    setenv("HOME", savedHome.c_str(), 1);
    if (oldConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    EXPECT_EQ(music, home + "/Tunes");

    // HOME is redirected a second time for the share itself. It has to stay so until frame() has
    // run, because the request is carried out at the end of the frame and looks up the music
    // folder then.
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    std::string clipboard;
    engine::ShareSheet::SetWindowMode([&](const std::string& t) {
        clipboard = t;
        return true;
    });
    Share& share = makeShare();
    const std::string file = dataFolder + "/effect.mp3";
    write(file, "mp3 bytes");
    share.OnShareTextWithAudio("the share text", file);
    frame();
    // Restored ahead of the ASSERT lines, which would leave the test early and pass the changed
    // environment on to later tests.
    setenv("HOME", savedHome.c_str(), 1);
    if (oldConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    ASSERT_EQ(engine::ShareSheet::Requests().size(), 1u);
    const engine::ShareRecord& r = engine::ShareSheet::Requests()[0];
    ASSERT_EQ(r.savedTo.size(), 1u);
    EXPECT_EQ(fs::path(r.savedTo[0]).parent_path().string(), home + "/Tunes");
    EXPECT_EQ(read(r.savedTo[0]), "mp3 bytes");
    EXPECT_EQ(clipboard, "the share text");
    EXPECT_NE(engine::ToastOverlay::Find(), nullptr);
    // The toast shortens the home folder to ~ and names the copy as it was saved, so the expected
    // text takes the file name from savedTo.
    EXPECT_EQ(engine::ToastOverlay::Find()->current(),
              "Saved to ~/Tunes/" + fs::path(r.savedTo[0]).filename().string() +
                  "\nThe share text is on the clipboard.");
}

TEST_F(ShareTest, CopiesNeverReplaceAFileAndLeaveNoTemporaryFile) {
    const std::string folder = dataFolder + "/music";
    const std::string file = dataFolder + "/effect.mp3";
    write(file, "new");
    // One fixed time for the three copies, so they ask for the same name and have to be told apart
    // by suffix: X.mp3, X-2.mp3, X-3.mp3. The music folder does not exist yet, so the first copy
    // also has to create it.
    const auto when = std::chrono::system_clock::now();
    std::string error;
    const std::string a = engine::ShareSheet::CopyIntoFolder(file, folder, when, "quorvix-dj", error);
    const std::string b = engine::ShareSheet::CopyIntoFolder(file, folder, when, "quorvix-dj", error);
    const std::string c = engine::ShareSheet::CopyIntoFolder(file, folder, when, "quorvix-dj", error);
    ASSERT_FALSE(a.empty()) << error;
    EXPECT_EQ(fs::path(b).filename().string(), fs::path(a).stem().string() + "-2.mp3");
    EXPECT_EQ(fs::path(c).filename().string(), fs::path(a).stem().string() + "-3.mp3");
    int files = 0;
    for (auto& entry : fs::directory_iterator(folder)) {
        ++files;
        // Searching backwards from position 0 matches a leading dot alone, so this finds hidden
        // temporary files without tripping over the dot before the extension.
        EXPECT_EQ(entry.path().filename().string().rfind(".", 0), std::string::npos) << entry.path();
    }
    EXPECT_EQ(files, 3);

    // A failed copy is reported by an empty path, with the reason left in error.
    EXPECT_TRUE(engine::ShareSheet::CopyIntoFolder(dataFolder + "/none.mp3", folder, when, "q", error).empty());
    EXPECT_NE(error.find("cannot copy"), std::string::npos);
}

}  // namespace
