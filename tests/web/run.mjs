// The browser build in headless Chromium, as a person uses it on a phone: touches at 390x844
// and 844x390, sound through the page's audio worklet, settings on IndexedDB.
//   node tests/web/run.mjs            (after bash scripts/web.sh --build-only)
// Screenshots of every screen land in build/web/test-screens. Exit 0 when every check passes.
import {
    ProgramPage, anyComponent, assert, component, findObject, launchChromium, sceneIndex, shots, sleep, startServer,
} from "./harness.mjs";

const soakSeconds = Number(process.env.QDJ_WEB_SOAK || 20);
const results = [];
const figures = {};

async function check(name, fn) {
    const started = Date.now();
    try {
        await fn();
        results.push({ name, ok: true });
        console.log(`  ok    ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (error) {
        results.push({ name, ok: false });
        console.log(`  FAIL  ${name}: ${error.message}`);
        return false;
    }
    return true;
}

const activeObject = (state, suffix) =>
    state.objects.find((o) => o.path.endsWith(suffix) && o.activeInHierarchy);

// Fingers going round records, each at its `speed` in degrees per second (clockwise when
// positive) for `seconds` of wall time: each move goes where the finger is by the clock, so a
// slow or busy browser sees the same speed in fewer steps. With `watch`, its value is taken
// every few moves and all of them are returned.
async function circle(p, fingers, seconds, watch = null) {
    const start = Date.now();
    const from = fingers.map((f) => f.degrees);
    const seen = [];
    for (let step = 0; ; ++step) {
        const elapsed = Math.min(seconds, (Date.now() - start) / 1000);
        fingers.forEach((f, i) => { f.degrees = from[i] - f.speed * elapsed; });
        await p.touch("touchMove", fingers.map((f) => f.point()));
        if (elapsed >= seconds) return seen;
        if (watch && step % 4 === 3) seen.push(await watch());
        else await sleep(1000 / 60);
    }
}

function finger(p, state, deck, id, speed) {
    const panel = component(state, deck, "DiscPanel");
    const [cx, cy] = panel.discCenter;
    const r = 0.7 * panel.discRadius;
    return {
        id, speed, degrees: 90,
        point() {
            const rad = (this.degrees * Math.PI) / 180;
            return { ...p.toPage(state, cx + r * Math.cos(rad), cy + r * Math.sin(rad)), id: this.id };
        },
    };
}

async function playThrough(browser, address, width, height) {
    const size = `${width}x${height}`;
    const p = await ProgramPage.open(browser, address, width, height);
    let ok = true;
    const step = async (name, fn) => { if (ok) ok = await check(`${size} ${name}`, fn); };

    await step("loads and draws its first frame at the device's pixel ratio", async () => {
        const started = Date.now();
        await p.load();
        const page = await p.page.evaluate(() => ({
            canvas: [Module.canvas.width, Module.canvas.height],
            css: [innerWidth, innerHeight],
            times: Module.qdjTimes,
            scrollable: document.scrollingElement.scrollHeight > innerHeight,
        }));
        figures[`${size} first frame ms`] = Math.round(page.times.firstFrame);
        figures[`${size} load wall ms`] = Date.now() - started;
        assert(page.canvas[0] === Math.round(page.css[0] * p.dpr) && page.canvas[1] === Math.round(page.css[1] * p.dpr),
            `canvas ${page.canvas} for a ${page.css} page at ratio ${p.dpr}`);
        assert(!page.scrollable, "the page scrolls");
        const state = await p.state();
        assert(state.screen.width === page.canvas[0], `the program's screen ${state.screen.width} is not the canvas's`);
        assert(sceneIndex(state) === 0, `first start opens scene ${sceneIndex(state)}, not the consent screen`);
        await p.screenshot("consent");
    });

    await step("consent OK leads to the start screen, and that touch starts the sound", async () => {
        let state = await p.state();
        const okButton = activeObject(state, "/OkButton");
        assert(okButton, "no OK button on the consent screen");
        assert((await p.page.evaluate(() => Module.qdjAudio.context)) === null, "sound started before a touch");
        await p.tap(okButton.path);
        state = await p.waitForState((s) => sceneIndex(s) === 1, "the start screen");
        assert(state.prefs.PrivacyPolicyAccepted === 1, "the acceptance is not stored");
        await p.waitFor(() => Module.qdjAudio.context && Module.qdjAudio.context.state === "running" && Module.qdjAudio.node);
        await p.waitForState((s) => s.audioOutput && s.audioOutput.running, "the output to run");
        await sleep(1500);  // the cover fades out
        await p.screenshot("start");
    });

    await step("a link opens in a new tab, http and https only", async () => {
        await p.tap("Canvas/PrivacyButton");
        const opened = await p.waitFor(() => window.qdjOpened.length > 0 && window.qdjOpened);
        assert(/^https?:\/\//.test(opened[0][0]), `opened ${opened[0][0]}`);
        assert(opened[0][1] === "_blank" && /noopener/.test(opened[0][2]), `opened as ${opened[0].slice(1)}`);
    });

    await step("Play leads to the play screen", async () => {
        await p.tap("Canvas/PlayButton");
        await p.waitForState((s) => sceneIndex(s) === 2, "the play screen");
        await sleep(1500);
        await p.screenshot("play");
    });

    await step("a tap starts a deck and the output is not silent", async () => {
        await p.tap("Canvas/DiscLeft/PlayStop");
        await p.waitForState((s) => component(s, "Canvas/DiscLeft", "AudioSource").playing, "the left deck to play");
        await sleep(500);
        const peaks = [];
        for (let i = 0; i < 5; ++i) {
            await sleep(200);
            peaks.push((await p.state()).audioOutput.peak);
        }
        figures[`${size} output peak`] = Math.max(...peaks);
        assert(Math.max(...peaks) > 0.01, `the output is silent (peaks ${peaks})`);
    });

    await step("scratching with a finger: the deck's rate follows", async () => {
        const state = await p.state();
        const f = finger(p, state, "Canvas/DiscLeft", 1, 540);
        const rate = async () => component(await p.state(), "Canvas/DiscLeft", "AudioSource").pitch;
        await p.touch("touchStart", [f.point()]);
        await circle(p, [f], 0.4);
        const forwards = await circle(p, [f], 0.8, rate);
        const held = component(await p.state(), "Canvas/DiscLeft", "DiscPanel").touched;
        f.speed = -540;
        await circle(p, [f], 0.4);
        const backwards = await circle(p, [f], 0.8, rate);
        await p.touch("touchEnd", []);
        await sleep(300);
        const released = await rate();
        assert(held, "the record is not held under the finger");
        // Twice the record's own speed: a rate of about 2 while the finger moves.
        assert(Math.max(...forwards) > 1.2, `clockwise the deck plays at ${forwards}`);
        assert(Math.min(...backwards) < -1.2, `anticlockwise the deck plays at ${backwards}`);
        assert(Math.abs(released - 1) < 0.05, `released, the deck plays at ${released}`);
    });

    await step("two fingers hold both records at once", async () => {
        const state = await p.state();
        const a = finger(p, state, "Canvas/DiscLeft", 1, 270);
        const b = finger(p, state, "Canvas/DiscRight", 2, -270);
        await p.touch("touchStart", [a.point(), b.point()]);
        await circle(p, [a, b], 0.5);
        const s = await p.state();
        await p.touch("touchEnd", []);
        const left = component(s, "Canvas/DiscLeft", "DiscPanel");
        const right = component(s, "Canvas/DiscRight", "DiscPanel");
        assert(left.touched && right.touched, `touched: left ${left.touched}, right ${right.touched}`);
        assert(left.touchFinger !== right.touchFinger, "one finger holds both");
        assert(component(s, "Canvas/DiscRight", "AudioSource").pitch < 0, "the right record does not turn back");
        await sleep(300);
    });

    await step("both decks and a pad play", async () => {
        let s = await p.state();
        if (!component(s, "Canvas/DiscRight", "AudioSource").playing) await p.tap("Canvas/DiscRight/PlayStop");
        await p.tap("Canvas/Effects/Pad0");
        s = await p.waitForState((st) => component(st, "Canvas/DiscRight", "AudioSource").playing, "the right deck");
        const pad = findObject(s, "Canvas/Effects/Pad0");
        figures[`${size} pad`] = JSON.stringify(pad.components).slice(0, 200);
        await sleep(500);
        await p.screenshot("play-both");
    });

    await step(`${soakSeconds} s of play with both decks, a pad and scratching: underruns counted`, async () => {
        const before = (await p.state()).audioOutput;
        const until = Date.now() + soakSeconds * 1000;
        const state = await p.state();
        while (Date.now() < until) {
            const f = finger(p, state, "Canvas/DiscRight", 3, 360);
            await p.touch("touchStart", [f.point()]);
            await circle(p, [f], 0.5);
            f.speed = -360;
            await circle(p, [f], 0.5);
            await p.touch("touchEnd", []);
            await sleep(1000);
        }
        const after = (await p.state()).audioOutput;
        figures[`${size} underruns in ${soakSeconds} s`] = after.underruns - before.underruns;
        figures[`${size} queued ms`] = after.queuedMs;
        figures[`${size} output latency ms`] = after.outputLatencyMs;
        assert(Number.isInteger(after.underruns), "no underrun count in the dump");
        assert(after.framesPlayed - before.framesPlayed > 0.9 * 48000 * soakSeconds,
            `only ${after.framesPlayed - before.framesPlayed} frames played in ${soakSeconds} s`);
        assert(after.queuedMs <= 30, `${after.queuedMs} ms queued`);
    });

    await step("record 3 s: the MP3 decodes to 3 s of sound", async () => {
        await p.tap("Canvas/RecButton");
        let s = await p.state();
        const allow = activeObject(s, "/Allow");
        if (allow) {
            await p.screenshot("permission");
            await p.tap(allow.path);
        }
        s = await p.waitForState((st) => anyComponent(st, "RecordingUnit").IsRecording,
            "the recording to start").catch(async () => {
            await p.tap("Canvas/RecButton");
            return p.waitForState((st) => anyComponent(st, "RecordingUnit").IsRecording, "a recording");
        });
        await sleep(3000);
        await p.tap("Canvas/RecButton");
        await sleep(300);
        await p.screenshot("saving");
        s = await p.waitForState((st) => {
            const r = anyComponent(st, "RecordingUnit");
            return !r.IsRecording && !r.IsSaving && r.lastToast === "can_share";
        }, "the MP3", 60000);
        const decoded = await p.page.evaluate(async () => {
            const bytes = FS.readFile("/data/effect.mp3");
            const wavSeconds = (FS.stat("/data/effect.wav").size - 44) / 4 / 48000;
            const ctx = new OfflineAudioContext(2, 48000, 48000);
            const buffer = await ctx.decodeAudioData(bytes.slice().buffer);
            let sum = 0, n = 0;
            for (let c = 0; c < buffer.numberOfChannels; ++c) {
                const data = buffer.getChannelData(c);
                for (let i = 0; i < data.length; i += 7) { sum += data[i] * data[i]; ++n; }
            }
            return { seconds: buffer.duration, wavSeconds, rms: Math.sqrt(sum / n), bytes: bytes.length };
        });
        figures[`${size} mp3`] = decoded;
        // The WAV holds what was recorded between the taps (3 s and the taps' own time); the
        // MP3 holds the same, give or take the encoder's padding.
        assert(decoded.wavSeconds >= 3 && decoded.wavSeconds < 4.5, `the WAV holds ${decoded.wavSeconds} s`);
        assert(Math.abs(decoded.seconds - decoded.wavSeconds) < 0.1,
            `the MP3 lasts ${decoded.seconds} s, the WAV ${decoded.wavSeconds} s`);
        assert(decoded.rms > 0.01, `the MP3 is silent (rms ${decoded.rms})`);
        await sleep(2500);
        await p.screenshot("recorded");
    });

    await step("Escape and the back button are the back key", async () => {
        await p.page.keyboard.press("Escape");
        let s = await p.waitForState((st) => sceneIndex(st) === 1, "Escape to lead back to the start screen");
        await sleep(1500);
        await p.tap("Canvas/PlayButton");
        s = await p.waitForState((st) => sceneIndex(st) === 2, "the play screen again");
        await sleep(1500);
        await p.page.evaluate(() => history.back());
        s = await p.waitForState((st) => sceneIndex(st) === 1, "the back button to lead back to the start screen");
        assert(s.scenes.length, "no scene");
        assert(p.page.url().startsWith(p.address), `the page left for ${p.page.url()}`);
    });

    await step("settings reach IndexedDB within a second and survive a reload", async () => {
        await sleep(1500);
        const before = await p.state();
        const muted = before.prefs.MusicMuted === 1 ? 0 : 1;
        const flushes = await p.page.evaluate(() => Module.qdjStorage.flushes);
        await p.tap("Canvas/MusicButton");
        const changed = await p.waitForState((st) => JSON.stringify(st.prefs) !== JSON.stringify(before.prefs), "a setting to change");
        await p.waitFor((n) => Module.qdjStorage.flushes > n && !Module.qdjStorage.busy, 1000, flushes);
        await p.load();
        const after = await p.state();
        assert(sceneIndex(after) === 1, `after a reload the program opens scene ${sceneIndex(after)} (consent again?)`);
        for (const [key, value] of Object.entries(changed.prefs))
            assert(JSON.stringify(after.prefs[key]) === JSON.stringify(value), `${key}: ${after.prefs[key]} after the reload, ${value} before`);
        figures[`${size} prefs kept`] = Object.keys(changed.prefs).length;
        void muted;
    });

    await p.context.close();
    return ok;
}

async function unsupportedPageSaysSo(browser) {
    await check("without cross-origin isolation the page says SharedArrayBuffer is missing", async () => {
        const plain = await startServer(["--no-isolation"]);
        const context = await browser.createBrowserContext();
        try {
            const page = await context.newPage();
            await page.goto(plain.address, { waitUntil: "load" });
            await sleep(500);
            const seen = await page.evaluate(() => ({
                text: document.getElementById("status").textContent,
                started: typeof Module !== "undefined",
            }));
            assert(/SharedArrayBuffer/.test(seen.text), `the page says: ${seen.text}`);
            assert(!seen.started, "the program started anyway");
        } finally {
            await context.close();
            plain.stop();
        }
    });
}

const server = await startServer();
const { browser, close } = await launchChromium();
console.log(`web tests: ${server.address} in ${await browser.version()}`);
try {
    for (const [w, h] of [[390, 844], [844, 390]]) await playThrough(browser, server.address, w, h);
    await unsupportedPageSaysSo(browser);
} finally {
    await close();
    server.stop();
}
console.log("web figures:");
for (const [key, value] of Object.entries(figures)) console.log(`  ${key}: ${typeof value === "object" ? JSON.stringify(value) : value}`);
console.log(`screenshots: ${shots}`);
const failed = results.filter((r) => !r.ok).length;
console.log(`web tests: ${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
