/*
 * Gives each test a freshly started headless runtime and a temporary directory of its own as the
 * current one, then undoes both. Set-up remembers the old directory before it moves, and tear-down
 * uses that record to go back before it deletes the scratch tree. The file helpers resolve their
 * targets against the scratch path, so they belong after set-up.
 */
#include "tests/support/HeadlessRuntime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/App.h"
#include "platform/backend/Backend.h"
#include "platform/com.h"
#include "platform/runtime.h"
#include "platform/startup.h"

namespace testsupport {

void HeadlessRuntime::SetUp()
{
    platform::ResetRuntime();
    ResetFrameClock();
    platform::Options().headless = true;
    ASSERT_TRUE(platform::StartRuntime());
    // The apartment the entry point opens before the App exists.
    CoInitialize(nullptr);
    // mkdtemp writes the chosen name over the six X in place, so this must be a writable array,
    // and it holds the real path afterwards.
    char pattern[] = "/tmp/quorin-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch = pattern;
    previousDirectory = std::filesystem::current_path().string();
    std::filesystem::current_path(scratch);
    // A test run from a folder without data/ must never reach the user's
    // own settings or state.
    setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (scratch + "/state").c_str(), 1);
}

void HeadlessRuntime::TearDown()
{
    CoUninitialize();
    platform::ResetRuntime();
    ResetFrameClock();
    // googletest runs TearDown even after a failed assertion in SetUp, so either path may still be
    // empty here.
    if (!previousDirectory.empty())
        std::filesystem::current_path(previousDirectory);
    if (!scratch.empty())
        std::filesystem::remove_all(scratch);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
}

void HeadlessRuntime::WriteFile(const std::string& relativePath, const std::string& content)
{
    const std::filesystem::path path = std::filesystem::path(scratch) / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

void HeadlessRuntime::CopyDefaultAssets(const std::string& without)
{
    namespace fs = std::filesystem;
    const fs::path target = fs::path(scratch) / "data";
    fs::create_directories(target);
    // The default empty name equals no entry, so every file is copied.
    for (const auto& entry : fs::directory_iterator(fs::path(QUORIN_SOURCE_DIR) / "data"))
        if (entry.path().filename() != without)
            fs::copy_file(entry.path(), target / entry.path().filename(), fs::copy_options::overwrite_existing);
}

void HeadlessRuntime::UseSdlSoundDevices()
{
    platform::Options().headless = false;
    // Static because UseBackend is handed its address; the table has to outlive this call.
    static const platform::Backend withSdlSound = [] {
        platform::Backend table = platform::HeadlessBackend();
        table.OpenMicrophone = platform::SdlBackend().OpenMicrophone;
        table.OpenSpeakers = platform::SdlBackend().OpenSpeakers;
        return table;
    }();
    platform::UseBackend(&withSdlSound);
}

} // namespace testsupport
