/*
 * Computes a Hann-windowed real FFT with kiss_fftr and scales the magnitudes so that a full-scale
 * sine centred on a bin reads 1.0. The window and the scale are computed once, in the constructor.
 */
#include "fft_analyzer.h"

#include <kiss_fftr.h>

#include <cmath>
#include <numbers>

void FftAnalyzer::Free::operator()(kiss_fftr_state* p) const
{
    kiss_fftr_free(p);
}

FftAnalyzer::FftAnalyzer() : m_fft(kiss_fftr_alloc(kSpectrumWindow, 0, nullptr, nullptr))
{
    // For this periodic window of 1024 points the sum is 512, so the scale is 2/512, and a sine of
    // amplitude 1 reads 1 × 512 / 2 × 2 / 512 = 1.
    double sum = 0;
    for (int i = 0; i < kSpectrumWindow; ++i) {
        m_window[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kSpectrumWindow));
        sum += m_window[i];
    }
    // A sine of amplitude A lands A * sum(window) / 2 in its bin.
    m_scale = float(2.0 / sum);
}

FftAnalyzer::~FftAnalyzer() = default;

Spectrum FftAnalyzer::analyze(std::span<const float, kSpectrumWindow> samples)
{
    std::array<kiss_fft_scalar, kSpectrumWindow> windowed;
    for (int i = 0; i < kSpectrumWindow; ++i)
        windowed[i] = samples[i] * m_window[i];
    std::array<kiss_fft_cpx, kSpectrumWindow / 2 + 1> bins;
    kiss_fftr(m_fft.get(), windowed.data(), bins.data());
    Spectrum out;
    for (int k = 0; k < kSpectrumBins; ++k)
        out[k] = std::hypot(bins[k].r, bins[k].i) * m_scale;
    return out;
}
