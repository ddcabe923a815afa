#!/usr/bin/python3
"""Test signals for the key shift and what to measure on a shifted render.

  key_shift_quality.py make DIR                      writes tone440, multitone, tone1k, clicks
  key_shift_quality.py measure KIND SEMITONES FILE   prints one line of figures

KIND is the signal's name (tone440, multitone, tone1k, clicks). Figures:
  tone:      THD+N (dB, 20 Hz-20 kHz, the fundamental +-5 Hz notched out), the pitch's worst
             deviation in cents over 50 ms windows and the share of windows more than 1 and
             2 cents off, the largest spur (dBc, > 10 Hz from the fundamental)
  multitone: the energy away from the shifted tones (dB of the total)
  clicks:    (over a quiet 220 Hz tone) clicks expected, events found, lost, doubled (a second peak within 8 ms at most
             20 dB under the first), and the loudest such echo (dB under its click)
"""
import sys
import wave

import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

RATE = 48000
SECONDS = 6.0
MULTITONE = np.geomspace(60.0, 9000.0, 31)
CLICK_SPACING = 0.1237  # s: not a multiple of any splice length
STEADY = (0.6, SECONDS - 0.4)  # the start (latency, priming) and the end (tails) left out


def write(path, x):
    pcm = np.round(np.clip(x, -1, 1) * 32767).astype('<i2')
    with wave.open(path, 'wb') as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(np.repeat(pcm[:, None], 2, axis=1).tobytes())


def read(path):
    with wave.open(path, 'rb') as w:
        n, ch, width, rate = w.getnframes(), w.getnchannels(), w.getsampwidth(), w.getframerate()
        data = w.readframes(n)
    if width == 2:
        x = np.frombuffer(data, '<i2').astype(np.float64) / 32768
    elif width == 4:
        x = np.frombuffer(data, '<i4').astype(np.float64) / 2 ** 31
    else:
        raise SystemExit(f'{path}: {width * 8}-bit samples')
    if rate != RATE:
        raise SystemExit(f'{path}: {rate} Hz')
    return x.reshape(-1, ch)[:, 0]


def click_times():
    t, out = 0.05, []
    while t + 0.01 < SECONDS:
        out.append(t)
        t += CLICK_SPACING
    return out


def make(folder):
    t = np.arange(int(SECONDS * RATE)) / RATE
    write(f'{folder}/tone440.wav', 0.5 * np.sin(2 * np.pi * 440 * t))
    write(f'{folder}/tone1k.wav', 0.5 * np.sin(2 * np.pi * 1000 * t))
    phases = np.random.default_rng(7).uniform(0, 2 * np.pi, len(MULTITONE))
    m = sum(np.sin(2 * np.pi * f * t + p) for f, p in zip(MULTITONE, phases))
    write(f'{folder}/multitone.wav', 0.7 * m / np.max(np.abs(m)))
    # Clicks: one cycle of 3 kHz under a Hann window, 1 ms long, over a quiet tone (-34 dBFS;
    # as music goes on between drum hits, so that the splices have something to match).
    c = 0.02 * np.sin(2 * np.pi * 220 * t)
    n = int(0.001 * RATE)
    burst = 0.8 * np.sin(2 * np.pi * 3000 * np.arange(n) / RATE) * np.hanning(n)
    for k in click_times():
        i = int(k * RATE)
        c[i:i + n] += burst
    write(f'{folder}/clicks.wav', c)


def steady(x):
    return x[int(STEADY[0] * RATE):min(len(x), int(STEADY[1] * RATE))]


def spectrum(x):
    s = np.abs(np.fft.rfft(x * np.blackman(len(x)))) ** 2
    return np.fft.rfftfreq(len(x), 1 / RATE), s


def tone(x, f0):
    y = steady(x)
    f, s = spectrum(y)
    band = (f >= 20) & (f <= 20000)
    near = np.abs(f - f0) <= 5
    thdn = 10 * np.log10(s[band & ~near].sum() / s[band].sum())
    width = max(1, int(round(2 / (f[1] - f[0]))))
    summed = np.convolve(s, np.ones(width), 'same')
    spur = 10 * np.log10(summed[band & (np.abs(f - f0) > 10)].max() / s[near].sum())
    # Pitch over 50 ms windows: the analytic signal (of the whole render, so that the circular
    # transform's ends fall outside the part judged) mixed down by f0, its phase fitted by a line.
    n = len(x)
    h = np.zeros(n)
    h[0] = 1
    h[1:(n + 1) // 2] = 2
    if n % 2 == 0:
        h[n // 2] = 1
    z = steady(np.fft.ifft(np.fft.fft(x) * h))
    z = z * np.exp(-2j * np.pi * f0 * np.arange(len(z)) / RATE)
    ph = np.unwrap(np.angle(z))
    n = len(z)
    win, hop = int(0.05 * RATE), int(0.01 * RATE)
    tt = np.arange(win) / RATE
    cents = []
    for a in range(0, n - win, hop):
        slope = np.polyfit(tt, ph[a:a + win], 1)[0]
        cents.append(1200 * np.log2((f0 + slope / (2 * np.pi)) / f0))
    cents = np.abs(np.array(cents))
    return (f'THD+N {thdn:6.1f} dB  pitch worst {cents.max():5.2f} c  >1c {100 * np.mean(cents > 1):3.0f} %  '
            f'>2c {100 * np.mean(cents > 2):3.0f} %  spur {spur:6.1f} dBc')


def multitone(x, factor):
    f, s = spectrum(steady(x))
    band = (f >= 20) & (f <= 20000)
    keep = np.zeros_like(f, dtype=bool)
    for ft in MULTITONE * factor:
        keep |= np.abs(f - ft) <= max(3.0, 0.002 * ft)
    return f'off-tone {10 * np.log10(s[band & ~keep].sum() / s[band].sum()):6.1f} dB'


def clicks(x):
    k = int(0.0005 * RATE)
    env = np.convolve(np.abs(x), np.ones(k) / k, 'same')
    r = int(0.001 * RATE)
    local = sliding_window_view(np.pad(env, r), 2 * r + 1).max(axis=1)
    ref = np.percentile(env, 99.7)  # the clicks fill about 1 % of the time
    peaks = np.nonzero((env == local) & (env > 0.1 * ref))[0]
    events = []  # one click's peaks: within 8 ms of its first
    for p in peaks:
        if events and p - events[-1][0] <= int(0.008 * RATE):
            events[-1].append(p)
        else:
            events.append([p])
    a, b = STEADY[0] * RATE, STEADY[1] * RATE
    events = [e for e in events if a <= e[0] < b]
    expected = int(round((b - a) / RATE / CLICK_SPACING))
    doubled, echo = 0, []
    for e in events:
        levels = env[e]
        others = levels[(levels < levels.max()) & (levels > 0.1 * levels.max())]
        if len(others):
            doubled += 1
            echo.append(20 * np.log10(others.max() / levels.max()))
    lost = max(0, expected - len(events))
    pre = f'{max(echo):5.1f} dB' if echo else '    -   '
    return (f'clicks {expected:3d}  found {len(events):3d}  lost {100 * lost / expected:3.0f} %  '
            f'doubled {100 * doubled / expected:3.0f} %  echo {pre}')


def main():
    if len(sys.argv) == 3 and sys.argv[1] == 'make':
        make(sys.argv[2])
        return
    if len(sys.argv) != 5 or sys.argv[1] != 'measure':
        raise SystemExit(__doc__)
    kind, semis, path = sys.argv[2], float(sys.argv[3]), sys.argv[4]
    factor = 2 ** (semis / 12)
    x = read(path)
    if kind == 'tone440':
        print(tone(x, 440 * factor))
    elif kind == 'tone1k':
        print(tone(x, 1000 * factor))
    elif kind == 'multitone':
        print(multitone(x, factor))
    elif kind == 'clicks':
        print(clicks(x))
    else:
        raise SystemExit(f'unknown signal {kind}')


if __name__ == '__main__':
    main()
