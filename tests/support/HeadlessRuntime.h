// A fixture that gives each test a fresh headless runtime on the simulated
// clock, in a scratch current directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

class HeadlessRuntime : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `content` to `relativePath` under the scratch directory,
    // creating its folders.
    void WriteFile(const std::string& relativePath, const std::string& content);
    const std::string& ScratchDirectory() const { return scratch; }
    // Copies the default assets (data/ of the source tree), which the App
    // needs to start, into the scratch directory, leaving out one file if named.
    void CopyDefaultAssets(const std::string& without = "");
    // Windowed sound without a window: the headless backend with the SDL
    // backend's microphone and speakers, until the runtime stops.
    static void UseSdlSoundDevices();

private:
    std::string scratch;
    std::string previousDirectory;
};

} // namespace testsupport
