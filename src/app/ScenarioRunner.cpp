/*
 * Plays a parsed scenario against a running host, one command after another. Run passes the
 * commands to execute, which picks the action by name: feed input, advance frames, check state or
 * write a file. A failed command throws, and Run prints the script's file and line and stops
 * there. Commands that only feed or queue something, such as touch and slider, run no frames
 * themselves, so a later command has to advance the host. Fingers held by touch are remembered
 * between commands, so that tap and drag can pick a free one.
 */
#include "app/ScenarioRunner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/AppHost.h"
#include "app/PlatformBridge.h"
#include "app/StateDump.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/PlayerPrefs.h"

using json = DumpJson;

namespace {

constexpr int kDefaultDragFrames = 10;

bool nearlyEqual(const json& got, const json& want) {
    if (got.is_number() && want.is_number()) {
        const double a = got.get<double>(), b = want.get<double>();
        // The tolerance grows with the wanted value but never falls below 0.0001: a wanted 200
        // accepts a difference of 0.02, a wanted 0.5 accepts 0.0001.
        return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::fabs(b));
    }
    if (got.is_array() && want.is_array()) {
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (!nearlyEqual(got[i], want[i])) return false;
        return true;
    }
    if (got.is_object() && want.is_object()) {
        // With equal sizes, finding each wanted key in got proves that got has no extra keys.
        if (got.size() != want.size()) return false;
        for (auto it = want.begin(); it != want.end(); ++it)
            if (!got.contains(it.key()) || !nearlyEqual(got[it.key()], it.value())) return false;
        return true;
    }
    // Reached for strings, booleans, null and values of different kinds, which must match exactly.
    return got == want;
}

// "Slider.value", "rect.x", "Image.color.3", "activeInHierarchy" in an object's dump entry.
const json* lookUp(const json& entry, const std::string& field) {
    const json* node = &entry;
    size_t start = 0;
    bool first = true;
    // The bound includes the end, so a trailing dot gives an empty last part. "rect." then looks
    // for a key named "" and fails instead of quietly returning the whole rect.
    while (start <= field.size()) {
        const size_t dot = field.find('.', start);
        const std::string part = field.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Only the first part may fall back to the components. "Slider.value" is not a key of the
        // entry itself, so the walk starts in components, finds Slider there and then value. The
        // entry must have that key, since reading a const json does not create it.
        if (first && !entry.contains(part)) node = &entry["components"];
        first = false;
        if (node->is_object()) {
            auto it = node->find(part);
            if (it == node->end()) return nullptr;
            node = &*it;
        } else if (node->is_array()) {
            char* end = nullptr;
            const long index = std::strtol(part.c_str(), &end, 10);
            // An index must be a complete, non-negative number inside the array: "Image.color.3"
            // takes the fourth element, while "3x", "-1" or an empty part finds nothing.
            if (part.empty() || *end || index < 0 || static_cast<size_t>(index) >= node->size()) return nullptr;
            node = &(*node)[static_cast<size_t>(index)];
        } else {
            // A number, string or other plain value has nothing below it, so a longer path fails.
            return nullptr;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return node;
}

}  // namespace

ScenarioRunner::ScenarioRunner(AppHost& host, std::string fileName) : host_(host), fileName_(std::move(fileName)) {
    // Slider moves happen where a drag would happen: in the next frame's input phase.
    inputHook_ = host_.engine().AddFrameHook(engine::FramePhase::Input, [this] {
        // The queue is taken over and emptied before the moves are applied, so a move is made once
        // and not again in the next frame.
        auto moves = std::move(pendingSliders_);
        pendingSliders_.clear();
        for (auto& [object, value] : moves) {
            std::string ignored;
            // The object may have gone since the command was read; its move is then dropped.
            if (auto* o = object.getOrNull()) SetSliderValue(*o, value, ignored);
        }
    });
}

// The hook captures this, so it must not stay registered in the engine after the runner is gone.
ScenarioRunner::~ScenarioRunner() { host_.engine().RemoveFrameHook(inputHook_); }

int ScenarioRunner::Run(const ScenarioScript& script) {
    for (const ScenarioCommand& command : script.commands()) {
        try {
            execute(command);
        } catch (const ScenarioError& e) {
            std::fprintf(stderr, "%s:%d: %s\n", fileName_.c_str(), e.line(), e.what());
            return kScenarioFailed;
        } catch (const std::exception& e) {
            // Other exceptions carry no script line, so the line and name come from the command
            // being run.
            std::fprintf(stderr, "%s:%d: %s failed: %s\n", fileName_.c_str(), command.line, command.name.c_str(),
                         e.what());
            return kScenarioFailed;
        }
        // Quitting ends the scenario as passed, and the commands after it are not run.
        if (quit_ || host_.quitRequested()) break;
    }
    return kScenarioPassed;
}

void ScenarioRunner::runFrames(int frames) { host_.RunFrames(frames); }

engine::GameObject& ScenarioRunner::resolve(const std::string& path, int line) {
    // Searches the scenes in the order the engine lists them; if two hold the same path, the first
    // one wins.
    for (engine::Scene* scene : host_.engine().scenes().loadedScenes())
        if (engine::GameObject* object = scene->Find(path)) return *object;
    throw ScenarioError(line, "no object at '" + path + "'");
}

engine::Vector2 ScenarioRunner::centreOf(engine::GameObject& object, const std::string& path, int line) {
    const auto rect = ObjectScreenRect(object);
    if (!rect) throw ScenarioError(line, "'" + path + "' has no rect to touch");
    // A box at x 100 with width 50 gives 125.
    return {rect->x + rect->width / 2, rect->y + rect->height / 2};
}

// Gives the lowest id not held by a touch command: with 0 and 1 down it is 2, with only 1 down it
// is 0. This keeps a tap or drag from disturbing a held finger.
int ScenarioRunner::freeFinger() const {
    int id = 0;
    while (std::find(fingersDown_.begin(), fingersDown_.end(), id) != fingersDown_.end()) ++id;
    return id;
}

void ScenarioRunner::execute(const ScenarioCommand& c) {
    // Arguments are read by position without checking how many there are, so a command must arrive
    // here with its full set.
    const auto& a = c.args;
    engine::Engine& engine = host_.engine();
    if (c.name == "frames") {
        runFrames(ScenarioScript::ParseInt(a[0], c.line, "frame count"));
    } else if (c.name == "wait") {
        const double seconds = ScenarioScript::ParseFloat(a[0], c.line, "seconds");
        // Rounds to the nearest whole frame: with a step of 1/60, 0.5 seconds is 30 frames and
        // 0.001 seconds is none.
        runFrames(static_cast<int>(std::lround(seconds / host_.fixedStep())));  // checked range: see Parse
    } else if (c.name == "tap") {
        tap(c);
    } else if (c.name == "touch") {
        touch(c);
    } else if (c.name == "drag") {
        drag(c);
    } else if (c.name == "slider") {
        slider(c);
    } else if (c.name == "key") {
        if (a[0] == "back")
            engine.input().FeedBackKeyReleased();
        else
            engine.input().FeedKeyPressed(a[0]);
    } else if (c.name == "resize") {
        // As a window's resize event: the new size holds from the next frame on.
        engine.setScreenSize(ScenarioScript::ParseInt(a[0], c.line, "width"),
                             ScenarioScript::ParseInt(a[1], c.line, "height"));
    } else if (c.name == "dump") {
        writeDump(c);
    } else if (c.name == "screenshot") {
        screenshot(c);
    } else if (c.name == "expect") {
        // The object has to be found even when it is expected to be inactive; a missing one fails
        // the command.
        const engine::GameObject& object = resolve(a[0], c.line);
        const bool wantActive = a[1] == "active";
        if (object.activeInHierarchy() != wantActive)
            throw ScenarioError(c.line, "expected '" + a[0] + "' to be " + a[1] + ", but it is " +
                                            (wantActive ? "inactive" : "active"));
    } else if (c.name == "expect-log") {
        // Lines as printed ("error: ..."), so that "expect-no-log error:" catches any error.
        const auto lines = engine::Log::PrintedLines();
        // Looks at the lines printed up to now and does not wait, so frames that should cause the
        // line must be run first.
        if (std::none_of(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(c.text()) != std::string::npos; }))
            throw ScenarioError(c.line, "no log line so far contains '" + c.text() + "'");
    } else if (c.name == "expect-no-log") {
        for (const std::string& line : engine::Log::PrintedLines())
            if (line.find(c.text()) != std::string::npos)
                throw ScenarioError(c.line, "a log line contains '" + c.text() + "': " + line);
    } else if (c.name == "expect-value") {
        expectValue(c);
    } else if (c.name == "expect-scene") {
        // The argument may be a scene's name or its build index written as a number, and any
        // loaded scene will do, not just the active one.
        for (engine::Scene* scene : engine.scenes().loadedScenes())
            if (scene->name() == a[0] || std::to_string(scene->buildIndex()) == a[0]) return;
        throw ScenarioError(c.line, "no loaded scene is '" + a[0] + "' (active: '" +
                                        engine.scenes().activeScene()->name() + "')");
    } else if (c.name == "set-pref") {
        setPref(c);
    } else if (c.name == "log") {
        engine::Log::Debug(c.text());
    } else if (c.name == "quit") {
        // Takes effect in Run, which tests the flag once this command returns.
        quit_ = true;
    } else {
        throw ScenarioError(c.line, "unknown command '" + c.name + "'");
    }
}

void ScenarioRunner::tap(const ScenarioCommand& c) {
    // The point is worked out once, so the release lands where the press did even if the object
    // moves in between.
    const engine::Vector2 at = centreOf(resolve(c.args[0], c.line), c.args[0], c.line);
    const int finger = freeFinger();
    engine::Input& input = host_.engine().input();
    input.Feed({engine::PointerEvent::Kind::Down, finger, at});
    // Press and release get a frame each, so the interface sees the finger down for a frame before
    // it lifts. A tap therefore costs two frames.
    runFrames(1);
    input.Feed({engine::PointerEvent::Kind::Up, finger, at});
    runFrames(1);
}

void ScenarioRunner::touch(const ScenarioCommand& c) {
    const std::string& phase = c.args[0];
    const int finger = ScenarioScript::ParseInt(c.args[1], c.line, "finger id");
    const bool held = std::find(fingersDown_.begin(), fingersDown_.end(), finger) != fingersDown_.end();
    engine::PointerEvent event;
    event.fingerId = finger;
    if (phase == "down" || phase == "move") {
        event.position = {ScenarioScript::ParseFloat(c.args[2], c.line, "x"),
                          ScenarioScript::ParseFloat(c.args[3], c.line, "y")};
    }
    if (phase == "down") {
        // The held checks keep the script's touches consistent: a finger goes down once, and move,
        // up and cancel need it down.
        if (held) throw ScenarioError(c.line, "finger " + c.args[1] + " is already down");
        event.kind = engine::PointerEvent::Kind::Down;
        fingersDown_.push_back(finger);
    } else {
        if (!held) throw ScenarioError(c.line, "finger " + c.args[1] + " is not down");
        event.kind = phase == "move" ? engine::PointerEvent::Kind::Move
                     : phase == "up" ? engine::PointerEvent::Kind::Up
                                     : engine::PointerEvent::Kind::Cancel;
        // A move keeps the finger held; up and cancel free its id for later touches, taps and
        // drags.
        if (phase != "move") std::erase(fingersDown_, finger);
    }
    host_.engine().input().Feed(event);
}

void ScenarioRunner::drag(const ScenarioCommand& c) {
    const engine::Vector2 from = centreOf(resolve(c.args[0], c.line), c.args[0], c.line);
    const float dx = ScenarioScript::ParseFloat(c.args[1], c.line, "dx");
    const float dy = ScenarioScript::ParseFloat(c.args[2], c.line, "dy");
    const int steps = c.args.size() > 3 ? ScenarioScript::ParseInt(c.args[3], c.line, "frame count") : kDefaultDragFrames;
    const int finger = freeFinger();
    engine::Input& input = host_.engine().input();
    input.Feed({engine::PointerEvent::Kind::Down, finger, from});
    runFrames(1);
    engine::Vector2 at = from;
    // With dx 100 and 10 steps, x advances by 10 per frame, and the last step has t equal to 1, so
    // the full distance is covered. The default drag takes 12 frames: press, ten moves and
    // release.
    for (int i = 1; i <= steps && !host_.quitRequested(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        at = {from.x + dx * t, from.y + dy * t};
        input.Feed({engine::PointerEvent::Kind::Move, finger, at});
        runFrames(1);
    }
    // Lifts at the last point reached, which is short of the target when a quit request stopped
    // the loop early.
    input.Feed({engine::PointerEvent::Kind::Up, finger, at});
    runFrames(1);
}

void ScenarioRunner::slider(const ScenarioCommand& c) {
    engine::GameObject& object = resolve(c.args[0], c.line);
    const float value = ScenarioScript::ParseFloat(c.args[1], c.line, "slider value");
    // Checked now, applied in the next frame: a path without a slider fails on its own line.
    std::string error;
    if (!HasSlider(object, error)) throw ScenarioError(c.line, error);
    // Held as a Ref because the object may be destroyed before the frame that applies the move.
    pendingSliders_.emplace_back(engine::Ref<engine::GameObject>(object), value);
}

void ScenarioRunner::expectValue(const ScenarioCommand& c) {
    const std::string& path = c.args[0];
    const std::string& field = c.args[1];
    // Kept in a local because lookUp returns a pointer into it, which is used until the end of
    // this method.
    const json entry = DumpObject(resolve(path, c.line));
    const std::string& text = c.rest[2];
    // The last argument makes bad JSON come back as a discarded value instead of an exception.
    json want = json::parse(text, nullptr, false);
    // So true is a boolean and 1 a number, while Play, or a quoted "1", is compared as a string.
    if (want.is_discarded() || c.quoted[2]) want = text;  // not JSON (or quoted): a string
    const json* got = lookUp(entry, field);
    if (!got) throw ScenarioError(c.line, "'" + path + "' has no value " + field);
    if (!nearlyEqual(*got, want))
        throw ScenarioError(c.line, path + " " + field + ": expected " + want.dump(-1, ' ', false, json::error_handler_t::replace) + ", got " +
                                        got->dump(-1, ' ', false, json::error_handler_t::replace));
}

void ScenarioRunner::setPref(const ScenarioCommand& c) {
    const std::string& key = c.args[0];
    const std::string& value = c.args[1];
    // Quotes force a string. Without them the value is tried as a 32-bit integer, then as a float,
    // then kept as text: 3 is stored as an int, 3.5 as a float, and 3000000000, too large for an
    // int, as a float.
    if (!c.quoted[1]) {
        char* end = nullptr;
        errno = 0;
        const long i = std::strtol(value.c_str(), &end, 10);
        if (!value.empty() && !*end && errno == 0 && i >= INT32_MIN && i <= INT32_MAX) {
            engine::PlayerPrefs::SetInt(key, static_cast<int32_t>(i));
            return;
        }
        const float f = std::strtof(value.c_str(), &end);
        // Words such as nan and inf, and numbers too large for a float such as 1e50, are not
        // finite and end up as strings.
        if (!value.empty() && !*end && std::isfinite(f)) {
            engine::PlayerPrefs::SetFloat(key, f);
            return;
        }
    }
    engine::PlayerPrefs::SetString(key, value);
}

void ScenarioRunner::writeDump(const ScenarioCommand& c) {
    const std::string& file = c.text();
    // Stored settings and names may hold bytes that are not UTF-8: they are written as U+FFFD
    // rather than failing the whole dump. The text is complete before the file is touched.
    const std::string text = DumpState(host_.engine()).dump(2, ' ', false, json::error_handler_t::replace) + '\n';
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test because buffered text may reach the disk only now, and a failed
    // write, like a failed open, then shows in the stream's state.
    out.close();
    if (!out) throw ScenarioError(c.line, "cannot write the dump " + file);
}

void ScenarioRunner::screenshot(const ScenarioCommand& c) {
    std::string error;
    // The host supplies the reason; the script line is added here.
    if (!host_.SaveScreenshot(c.text(), error)) throw ScenarioError(c.line, error);
}
