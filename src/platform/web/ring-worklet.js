// The page's audio output: reads the engine's ring (WebAudioDevice.cpp) in the program's
// shared memory, 128 frames a quantum, and never waits. A short ring plays silence for what is
// missing and counts an underrun (once the ring has had sound at all).
//
// Header words (32-bit): 0 write, 1 read, 2 underruns, 3 running (the page's), 4 peak (a
// float), 5 frames played, 6 latency (microseconds, the page's); samples from byte 32.
class RingReader extends AudioWorkletProcessor {
    constructor(options) {
        super();
        const { memory, ring, frames } = options.processorOptions;
        this.header = new Int32Array(memory, ring, 8);
        this.peakView = new Float32Array(memory, ring + 16, 1);
        this.samples = new Float32Array(memory, ring + 32, frames * 2);
        this.mask = frames - 1;
        this.primed = false;
        this.heard = false;
    }

    process(inputs, outputs) {
        const out = outputs[0];
        const left = out[0];
        const right = out.length > 1 ? out[1] : null;
        const n = left.length;
        const h = this.header;
        const write = Atomics.load(h, 0);
        let read = Atomics.load(h, 1);
        const available = (write - read) | 0;
        const take = Math.max(0, Math.min(available, n));
        let peak = this.peakView[0];
        for (let i = 0; i < take; ++i) {
            const at = ((read + i) & this.mask) * 2;
            const l = this.samples[at];
            const r = this.samples[at + 1];
            left[i] = l;
            if (right) right[i] = r;
            const m = Math.max(Math.abs(l), Math.abs(r));
            if (m > peak) peak = m;
        }
        for (let i = take; i < n; ++i) {
            left[i] = 0;
            if (right) right[i] = 0;
        }
        this.peakView[0] = peak;
        if (!this.heard && peak > 1e-4) {
            this.heard = true;
            this.port.postMessage("sound");  // the page notes the time of the first sound
        }
        if (take > 0) {
            Atomics.store(h, 1, (read + take) | 0);
            Atomics.add(h, 5, take);
            Atomics.notify(h, 1);
        }
        if (take < n && this.primed) Atomics.add(h, 2, 1);
        if (take === n) this.primed = true;
        return true;
    }
}

registerProcessor("qdj-ring-reader", RingReader);
