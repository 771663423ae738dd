// Helpers of the sound tests: WAV files made to order, reading WAV files
// back, and a window that hands capture blocks to the test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/Window.h"
#include "platform/multimedia.h"

namespace audiotest {

// A PCM WAV file with a 16-byte format chunk; `samples` are interleaved and
// written as 8-bit (offset by 128, from the high byte) or 16-bit.
inline std::string PcmWav(int rate, int channels, int bits, const std::vector<std::int16_t>& samples)
{
    std::string data;
    for (std::int16_t s : samples) {
        if (bits == 8) {
            data.push_back(static_cast<char>((s >> 8) + 128));
        } else {
            data.push_back(static_cast<char>(s & 0xFF));
            data.push_back(static_cast<char>((s >> 8) & 0xFF));
        }
    }
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    const int align = channels * bits / 8;
    return "RIFF" + u32(36 + static_cast<std::uint32_t>(data.size())) + "WAVE" + "fmt " + u32(16) + u16(1) +
           u16(static_cast<std::uint16_t>(channels)) + u32(static_cast<std::uint32_t>(rate)) +
           u32(static_cast<std::uint32_t>(rate * align)) + u16(static_cast<std::uint16_t>(align)) +
           u16(static_cast<std::uint16_t>(bits)) + "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
}

inline std::string ReadAll(const std::string& path)
{
    std::string content;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            content.append(buffer, got);
        std::fclose(file);
    }
    return content;
}

inline std::uint32_t U32At(const std::string& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + 1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + 2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + 3])) << 24);
}

inline std::int16_t S16At(const std::string& bytes, std::size_t offset)
{
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[offset]) |
                                     (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

// The samples of a 16-bit WAV file with a 44-byte header, interleaved.
inline std::vector<std::int16_t> Samples16(const std::string& file)
{
    std::vector<std::int16_t> samples;
    for (std::size_t at = 44; at + 1 < file.size(); at += 2)
        samples.push_back(S16At(file, at));
    return samples;
}

// A window that gives every MM_WIM_DATA to `onBlock`.
class CaptureWindow : public Window {
public:
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == MM_WIM_DATA && onBlock)
            onBlock(reinterpret_cast<HWAVEIN>(wParam), reinterpret_cast<WAVEHDR*>(lParam));
        return Window::WindowProc(window, message, wParam, lParam);
    }

    std::function<void(HWAVEIN, WAVEHDR*)> onBlock;
};

// Runs the message loop until the clock in use has reached `until` and
// everything due by then is dispatched.
inline void PumpUntil(std::uint32_t until)
{
    MSG msg;
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        else if (static_cast<std::int32_t>(timeGetTime() - until) >= 0)
            return;
    }
}

} // namespace audiotest
