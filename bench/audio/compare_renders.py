#!/usr/bin/env python3
"""Compares renders of the same music: for every NAME_ref.wav in a folder, NAME_test.wav and
NAME_control.wav against it. Per render and in sum: level (dB), the long-term spectrum per
third-octave band (bands within 30 dB of the loudest; quieter ones are masked), short-term
spectra (46 ms frames, after aligning the two by cross-correlation within 12.5 ms; bands 60 dB
under a frame's loudest ignored), clicks (second differences over 8x their local RMS), the
largest sample-to-sample step, and onsets (spectral-flux peaks). Needs numpy."""
import glob
import os
import sys
import wave

import numpy as np

RATE = 48000
BANDS = [(c / 2 ** (1 / 6), c * 2 ** (1 / 6)) for c in 1000.0 * 2.0 ** (np.arange(-15, 13) / 3.0)]


def load(path):
    with wave.open(path) as w:
        x = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(np.float64) / 32768.0
        return x.reshape(-1, w.getnchannels()).mean(axis=1)


def band_energies(power, freqs):
    return np.array([power[(freqs >= lo) & (freqs < hi)].sum() + 1e-20 for lo, hi in BANDS])


def long_term(x, n=4096):
    win = np.hanning(n)
    psd = np.mean([np.abs(np.fft.rfft(win * x[i:i + n])) ** 2 for i in range(0, len(x) - n, n // 2)], axis=0)
    return band_energies(psd, np.fft.rfftfreq(n, 1 / RATE))


def lag_of(ref, test, most=600):
    m = min(len(ref), len(test), 4 * RATE)
    n = 1 << int(np.ceil(np.log2(2 * m)))
    c = np.fft.irfft(np.fft.rfft(ref[:m], n) * np.conj(np.fft.rfft(test[:m], n)), n)
    k = int(np.argmax(np.concatenate([c[:most], c[-most:]])))
    return k if k < most else k - 2 * most


def short_term(ref, test, n=2048):
    lag = lag_of(ref, test)
    test = np.concatenate([np.zeros(lag), test]) if lag > 0 else test[-lag:]
    m = min(len(ref), len(test))
    win, freqs = np.hanning(n), np.fft.rfftfreq(n, 1 / RATE)
    diffs = []
    for i in range(0, m - n, n // 2):
        er = band_energies(np.abs(np.fft.rfft(win * ref[i:i + n])) ** 2, freqs)
        et = band_energies(np.abs(np.fft.rfft(win * test[i:i + n])) ** 2, freqs)
        floor = er.max() * 1e-6
        keep = (er > floor) | (et > floor)
        if keep.any():
            diffs.append(np.abs(10 * np.log10((et[keep] + floor) / (er[keep] + floor))).mean())
    return float(np.mean(diffs)), float(np.percentile(diffs, 99))


def clicks(x, k=480):
    d2 = np.abs(np.diff(x, 2))
    local = np.sqrt(np.convolve(d2 ** 2, np.ones(k) / k, mode='same')) + 1e-6
    return int(np.sum(d2 > 8 * local)), float(np.abs(np.diff(x)).max())


def onsets(x, n=1024):
    win = np.hanning(n)
    mags = np.array([np.abs(np.fft.rfft(win * x[i:i + n])) for i in range(0, len(x) - n, n // 2)])
    flux = np.maximum(0, np.diff(np.log1p(100 * mags), axis=0)).sum(axis=1)
    peaks = (flux[1:-1] > flux[:-2]) & (flux[1:-1] >= flux[2:]) & (flux[1:-1] > np.median(flux) + 2 * flux.std())
    return int(peaks.sum())


def rms_db(x):
    return 20 * np.log10(np.sqrt(np.mean(x ** 2)) + 1e-12)


def main(folder):
    rows = {'test': [], 'control': []}
    print('%-24s %-7s %7s %7s %7s %7s %7s %s' % ('render', 'kind', 'dLev', 'maxBand', 'meanBnd', 'stMean', 'stP99',
                                                   'clicks ref/x  step ref/x  onsets ref/x'))
    for ref_path in sorted(glob.glob(os.path.join(folder, '*_ref.wav'))):
        stem = ref_path[:-len('_ref.wav')]
        ref = load(ref_path)
        ref_bands, (ref_clicks, ref_step), ref_onsets = long_term(ref), clicks(ref), onsets(ref)
        keep = ref_bands > ref_bands.max() * 1e-3
        for kind in rows:
            x = load(stem + '_' + kind + '.wav')
            band = np.abs(10 * np.log10(long_term(x)[keep] / ref_bands[keep]))
            st_mean, st_p99 = short_term(ref, x)
            x_clicks, x_step = clicks(x)
            row = (rms_db(x) - rms_db(ref), band.max(), band.mean(), st_mean, st_p99, ref_clicks, x_clicks,
                   ref_step, x_step, ref_onsets, onsets(x))
            rows[kind].append(row)
            print('%-24s %-7s %+7.2f %7.2f %7.2f %7.2f %7.2f %4d/%-4d %.3f/%.3f %4d/%-4d' %
                  ((os.path.basename(stem), kind) + row))
    for kind, found in rows.items():
        a = np.array(found)
        print('%s: level within %.2f dB; bands within %.2f dB (mean %.2f); short-term %.2f dB (p99 up to %.2f); '
              'clicks %d (reference %d); largest step x%.2f at most; onsets %d (reference %d)' %
              (kind, np.abs(a[:, 0]).max(), a[:, 1].max(), a[:, 2].mean(), a[:, 3].mean(), a[:, 4].max(),
               a[:, 6].sum(), a[:, 5].sum(), (a[:, 8] / a[:, 7]).max(), a[:, 10].sum(), a[:, 9].sum()))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else '.')
