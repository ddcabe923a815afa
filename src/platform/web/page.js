// The page side of the browser build, run before the program (emcc --pre-js): the canvas, the
// data folder on IndexedDB, the audio context and its worklet, the back button, and the
// numbers the tests read (Module.qdjTimes).
// The program's threads load this file too: there is no page in a worker.
var Module = typeof Module !== "undefined" ? Module : {};
if (typeof document !== "undefined") (function () {
    const status = document.getElementById("status");
    const say = (text) => { if (status) { status.textContent = text; status.hidden = !text; } };
    const times = { start: performance.now() };
    Module.qdjTimes = times;
    Module.canvas = document.getElementById("canvas");
    Module.arguments = Module.arguments || [];
    Module.setStatus = (text) => say(text ? text.replace(/\(([\d.]+)\/([\d.]+)\)/, (m, a, b) =>
        "(" + Math.round(100 * a / Math.max(1, b)) + " %)") : "");
    Module.printErr = (text) => console.warn(text);
    Module.onAbort = (what) => say("Quorvix DJ stopped with an error: " + what + ". Reload the page to start again.");
    Module.qdjFirstFrame = () => { times.firstFrame = performance.now() - times.start; say(""); };

    // ---- the data folder: IndexedDB behind /data, read in before the program starts ----
    const storage = { busy: false, pending: false, flushes: 0, errors: 0, lastError: "" };
    storage.flush = () => {
        if (storage.busy) return 0;
        storage.busy = true;
        FS.syncfs(false, (error) => {
            storage.busy = false;
            if (error) { storage.errors++; storage.lastError = String(error); console.warn("storage:", error); }
            else storage.flushes++;
        });
        return 1;
    };
    Module.qdjStorage = storage;
    Module.preRun = Module.preRun || [];
    Module.preRun.push(() => {
        FS.mkdir("/data");
        FS.mount(IDBFS, {}, "/data");
        addRunDependency("qdj-data");
        FS.syncfs(true, (error) => {
            if (error) console.warn("storage: cannot read the saved data:", error);
            removeRunDependency("qdj-data");
        });
    });
    // A closing tab takes the latest changes along (the write-back is asynchronous: best effort).
    window.addEventListener("pagehide", () => storage.flush());

    // ---- sound: the engine's ring, read by an AudioWorklet once a touch allows sound ----
    const audio = { context: null, node: null, ring: 0, frames: 0, rate: 48000, state: "waiting for a touch" };
    Module.qdjAudio = audio;
    const header = () => new Int32Array(HEAPU8.buffer, audio.ring, 8);
    const publish = () => {
        const ctx = audio.context;
        const running = ctx && audio.node && ctx.state === "running" ? 1 : 0;
        audio.state = ctx ? ctx.state : "waiting for a touch";
        const h = header();
        if (ctx) Atomics.store(h, 6, Math.round(1e6 * ((ctx.baseLatency || 0) + (ctx.outputLatency || 0))));
        Atomics.store(h, 3, running);
    };
    const start = () => {
        if (!audio.ring) return;
        if (audio.context) { if (audio.context.state !== "running") audio.context.resume(); return; }
        const ctx = new AudioContext({ sampleRate: audio.rate, latencyHint: "interactive" });
        audio.context = ctx;
        ctx.onstatechange = publish;
        ctx.resume();
        ctx.audioWorklet.addModule("ring-worklet.js").then(() => {
            const node = new AudioWorkletNode(ctx, "qdj-ring-reader", {
                numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
                processorOptions: { memory: HEAPU8.buffer, ring: audio.ring, frames: audio.frames },
            });
            node.port.onmessage = (event) => {
                if (event.data === "sound" && times.firstSound === undefined)
                    times.firstSound = performance.now() - times.start;
            };
            node.connect(ctx.destination);
            audio.node = node;
            publish();
        }).catch((error) => say("No sound: the audio worklet did not load (" + error + ")."));
    };
    audio.attach = (ring, frames, rate) => { audio.ring = ring; audio.frames = frames; audio.rate = rate; };
    // Browsers allow sound only after a gesture: the first touch, click or key starts it.
    for (const type of ["pointerdown", "touchend", "keydown"])
        window.addEventListener(type, start, { capture: true });
    document.addEventListener("visibilitychange", () => { if (audio.context) publish(); });

    // ---- the back button is the back key; the page never leaves by it ----
    history.replaceState({ qdj: "root" }, "");
    history.pushState({ qdj: "play" }, "");
    window.addEventListener("popstate", () => {
        history.pushState({ qdj: "play" }, "");
        if (Module._qdj_back) Module._qdj_back();
    });

    // ---- no page scroll, pinch zoom or context menu while playing ----
    const stop = (event) => event.preventDefault();
    for (const type of ["touchmove", "gesturestart", "contextmenu"])
        document.addEventListener(type, stop, { passive: false });
    document.addEventListener("wheel", (event) => { if (event.ctrlKey) event.preventDefault(); }, { passive: false });

    // The program's state for tests and for a look in the console.
    Module.qdjState = () => JSON.parse(UTF8ToString(Module._qdj_state()));
    Module.qdjEnded = () => say("Quorvix DJ has ended. Reload the page to play again.");
})();
