// What the browser tests share: the server, Debian's Chromium driven by puppeteer-core, the
// program's state (Module.qdjState) and touches in the program's own coordinates.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

export const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
export const bin = process.env.QDJ_WEB_BIN || path.join(root, "build/web/bin");
export const shots = process.env.QDJ_WEB_SHOTS || path.join(root, "build/web/test-screens");

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The page's server on a free port; resolves to its address.
export async function startServer(extra = []) {
    const server = spawn("python3", [path.join(root, "scripts/web-serve.py"), bin, "--port", "0", ...extra], {
        stdio: ["ignore", "pipe", "inherit"],
    });
    const address = await new Promise((resolve, reject) => {
        let text = "";
        server.stdout.on("data", (chunk) => {
            text += chunk;
            const match = text.match(/http:\/\/[\d.]+:\d+\//);
            if (match) resolve(match[0]);
        });
        server.on("exit", (code) => reject(new Error(`the server ended (${code})`)));
    });
    return { address, stop: () => server.kill() };
}

export async function launchChromium() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "qdj-chromium-"));
    const args = [
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-background-timer-throttling",
        "--disable-renderer-backgrounding",
        `--user-data-dir=${profile}`,
    ];
    // Chromium's sandbox cannot start as root; anyone else keeps it.
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    const browser = await puppeteer.launch({
        executablePath: process.env.QDJ_CHROMIUM || "/usr/bin/chromium",
        headless: false,  // the switch is in args, as written above
        args,
        protocolTimeout: 120000,
    });
    const close = async () => {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
    };
    return { browser, close };
}

// One page of the program at a phone's size, with touch.
export class ProgramPage {
    constructor(page, width, height, dpr) {
        this.page = page;
        this.width = width;
        this.height = height;
        this.dpr = dpr;
        this.cdp = null;
        this.opened = [];
    }

    static async open(browser, address, width, height, dpr = 2) {
        const context = await browser.createBrowserContext();
        const page = await context.newPage();
        const p = new ProgramPage(page, width, height, dpr);
        p.context = context;
        page.on("console", (message) => {
            if (process.env.QDJ_WEB_VERBOSE || (message.type() === "error" && !/Failed to load resource/.test(message.text())))
                console.log(`    [page ${message.type()}] ${message.text()}`);
        });
        page.on("pageerror", (error) => console.log(`    [page error] ${error.message}`));
        page.on("response", (response) => {
            if (response.status() >= 400) console.log(`    [page] ${response.status()} for ${response.url()}`);
        });
        // Links would leave for the internet: the test records them instead.
        await page.evaluateOnNewDocument(() => {
            window.qdjOpened = [];
            window.open = (...args) => { window.qdjOpened.push(args); return null; };
        });
        await page.setViewport({ width, height, deviceScaleFactor: dpr, isMobile: true, hasTouch: true });
        p.cdp = await page.createCDPSession();
        p.address = address;
        return p;
    }

    async load() {
        await this.page.goto(this.address, { waitUntil: "load" });
        await this.waitFor(() => window.Module && Module.qdjTimes && Module.qdjTimes.firstFrame !== undefined, 120000);
    }

    // Waits until fn (run in the page) is truthy; returns its value.
    async waitFor(fn, timeout = 15000, arg = undefined) {
        const handle = await this.page.waitForFunction(fn, { timeout, polling: 50 }, arg);
        return handle.jsonValue();
    }

    state() {
        return this.page.evaluate(() => Module.qdjState());
    }

    // Waits until the state passes `check` (a function of the state, in Node).
    async waitForState(check, what, timeout = 15000) {
        const until = Date.now() + timeout;
        let last;
        while (Date.now() < until) {
            last = await this.state();
            if (check(last)) return last;
            await sleep(50);
        }
        throw new Error(`timed out waiting for ${what}`);
    }

    // Program pixels (origin bottom-left, y up) to the page's CSS pixels.
    toPage(state, x, y) {
        return { x: x / this.dpr, y: (state.screen.height - y) / this.dpr };
    }

    centre(state, objectPath) {
        const o = findObject(state, objectPath);
        if (!o.rect) throw new Error(`${objectPath} has no rect`);
        return this.toPage(state, o.rect.x + o.rect.w / 2, o.rect.y + o.rect.h / 2);
    }

    async touch(type, points) {
        await this.cdp.send("Input.dispatchTouchEvent", {
            type,
            touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 4, radiusY: 4, force: 1 })),
        });
    }

    // A finger's tap on an object: down, a frame or two, up.
    async tap(objectPath) {
        const state = await this.state();
        const at = this.centre(state, objectPath);
        await this.touch("touchStart", [{ ...at, id: 1 }]);
        await sleep(50);
        await this.touch("touchEnd", []);
        await sleep(50);
    }

    async screenshot(name) {
        fs.mkdirSync(shots, { recursive: true });
        const file = path.join(shots, `${name}-${this.width}x${this.height}.png`);
        await this.page.screenshot({ path: file });
        return file;
    }
}

export function findObject(state, objectPath) {
    const o = state.objects.find((entry) => entry.path === objectPath);
    if (!o) throw new Error(`no object ${objectPath}`);
    return o;
}

export function component(state, objectPath, type) {
    const c = findObject(state, objectPath).components[type];
    if (!c) throw new Error(`${objectPath} has no ${type}`);
    return c;
}

// The first object's component of that type, wherever it is.
export function anyComponent(state, type) {
    const o = state.objects.find((entry) => entry.components[type]);
    if (!o) throw new Error(`no ${type} in the program`);
    return o.components[type];
}

export function sceneIndex(state) {
    return state.scenes.length ? state.scenes[state.scenes.length - 1].index : -1;
}

export function assert(condition, message) {
    if (!condition) throw new Error(message);
}
