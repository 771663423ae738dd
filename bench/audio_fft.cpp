// The voice analysis's 4096-point forward transform beside two established
// libraries, measured in one run on the same input.
#include <benchmark/benchmark.h>

#include <fftw3.h>
#include <kiss_fft.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/Fft.h"

namespace {

constexpr int kPoints = 4096;

std::vector<float> TestSignal()
{
    std::vector<float> data(2 * kPoints);
    for (int j = 0; j < kPoints; ++j) {
        data[2 * j] = static_cast<float>(std::sin(0.01 * j) * 8000.0 + std::cos(0.37 * j) * 2000.0);
        data[2 * j + 1] = 0.0f;
    }
    return data;
}

void FftForward4096(benchmark::State& state)
{
    Fft fft;
    fft.Init(kPoints, true, true);
    const std::vector<float> input = TestSignal();
    std::vector<float> data = input;
    // The transform works in place, so each run starts from a fresh copy
    // (a 32 KB copy, a small part of the time measured).
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), data.begin());
        fft.Transform(data.data());
        benchmark::DoNotOptimize(data.data());
    }
}

// In place like ours, so that both runs include the same fresh copy of the
// input.
void FftwForward4096(benchmark::State& state)
{
    fftwf_complex* data = fftwf_alloc_complex(kPoints);
    fftwf_plan plan = fftwf_plan_dft_1d(kPoints, data, data, FFTW_FORWARD, FFTW_MEASURE);
    const std::vector<float> input = TestSignal();
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), reinterpret_cast<float*>(data));
        fftwf_execute(plan);
        benchmark::DoNotOptimize(data);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}

// KissFFT works out of place; its input is never changed, so it needs no copy.
void KissFftForward4096(benchmark::State& state)
{
    kiss_fft_cfg config = kiss_fft_alloc(kPoints, 0, nullptr, nullptr);
    const std::vector<float> input = TestSignal();
    std::vector<kiss_fft_cpx> in(kPoints), out(kPoints);
    for (int j = 0; j < kPoints; ++j)
        in[j] = kiss_fft_cpx{input[2 * j], input[2 * j + 1]};
    for (auto _ : state) {
        kiss_fft(config, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    kiss_fft_free(config);
}

} // namespace

BENCHMARK(FftForward4096);
BENCHMARK(FftwForward4096);
BENCHMARK(KissFftForward4096);
