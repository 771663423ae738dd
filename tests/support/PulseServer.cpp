/*
 * Runs a private PulseAudio server for sound tests and steers it through shell commands. Starting
 * it makes a folder, launches the server from a script, points this process's environment at it
 * and waits for the FIFO of the extra source. Stopping reverses this in an order that matters,
 * because the kill command finds the server through that same environment. Sources can be unloaded
 * and loaded in between, to imitate a microphone that goes away and comes back.
 */
#include "tests/support/PulseServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace audiotest {
namespace {

// Marks a variable that did not exist, as distinct from one set to an empty string.
const char* const kUnset = "\1";

// Returns standard output only. The exit status is dropped, and a command that cannot be started
// looks like one that printed nothing.
std::string Run(const std::string& command)
{
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

std::string EscapedForDoubleQuotes(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        // These four stay special to the shell inside double quotes. Escaping "$PULSE_WORK" leaves
        // it for the inner bash to expand, after the script has set it.
        if (c == '"' || c == '\\' || c == '$' || c == '`')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

bool Exists(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

} // namespace

bool PulseServer::Installed()
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/pulseaudio").c_str(), X_OK) == 0)
            return true;
    return false;
}

std::string PulseServer::SourceModuleArguments(const std::string& source) const
{
    // The space after the source name is also what UnloadSource searches for, so the name must not
    // become the last argument.
    return "source_name=" + source + " file=" + Fifo(source) + " format=s16le rate=48000 channels=1";
}

// The server is the one the system tests start (tests/system/lib/pulse.sh),
// with "second" added; its FIFO lies in a folder of ours, beside the
// server's own.
bool PulseServer::Start(std::string* error)
{
    char name[] = "/tmp/quorin-pulse-XXXXXX";
    if (!mkdtemp(name)) {
        *error = "cannot make a folder for the sound server";
        return false;
    }
    // Set before the script is built, since the FIFO path in the module arguments lies in this
    // folder. From here on Stop has something to clean up.
    directory = name;
    // Output of the start goes to standard error, so standard output carries just the server's
    // folder, and only if the start succeeded.
    const std::string script = std::string(". '") + QUORIN_SOURCE_DIR + "/tests/system/lib/pulse.sh' && " +
                               "start_pulse_server 'load-module module-pipe-source " +
                               SourceModuleArguments("second") + "' >&2 && echo \"$PULSE_WORK\"";
    std::string output = Run("bash -c \"" + EscapedForDoubleQuotes(script) + "\"");
    serverDirectory = output.substr(0, output.find('\n'));
    if (serverDirectory.empty()) {
        *error = "the sound server did not start (its log is above)";
        return false;
    }
    for (const auto& [variable, value] :
         {std::pair<std::string, std::string>{"XDG_RUNTIME_DIR", serverDirectory + "/run"},
          {"PULSE_CLIENTCONFIG", serverDirectory + "/client.conf"},
          {"SDL_AUDIODRIVER", "pulseaudio"}}) {
        // The old value is stored before setenv, which may invalidate the pointer getenv returned.
        const char* previous = std::getenv(variable.c_str());
        savedEnvironment.emplace_back(variable, previous ? previous : kUnset);
        setenv(variable.c_str(), value.c_str(), 1);
    }
    // Polls for about two seconds at most: 100 times 20 ms.
    for (int i = 0; i < 100 && !Exists(Fifo("second")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!Exists(Fifo("second"))) {
        *error = "the sound server has no source \"second\"";
        return false;
    }
    return true;
}

void PulseServer::Stop()
{
    // An empty name means never started or already stopped, so a repeated call does nothing.
    if (directory.empty())
        return;
    if (!serverDirectory.empty()) {
        // Must run while XDG_RUNTIME_DIR still names this server's folder; after the restore below
        // it would address the user's own server. The pid file disappearing shows that the server
        // has ended, and only then may its folder go.
        Run("pulseaudio --kill 2>/dev/null");
        for (int i = 0; i < 100 && Exists(serverDirectory + "/run/pulse/pid"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const auto& [variable, value] : savedEnvironment) {
        if (value == kUnset)
            unsetenv(variable.c_str());
        else
            setenv(variable.c_str(), value.c_str(), 1);
    }
    savedEnvironment.clear();
    // With an error code, a folder that cannot be removed does not throw.
    std::error_code ignored;
    std::filesystem::remove_all(serverDirectory, ignored);
    std::filesystem::remove_all(directory, ignored);
    serverDirectory.clear();
    directory.clear();
}

// "mic" is the source of the server itself.
std::string PulseServer::Fifo(const std::string& source) const
{
    return source == "mic" ? serverDirectory + "/run/mic.fifo" : directory + "/" + source + ".fifo";
}

std::string PulseServer::Pactl(const std::string& arguments) const
{
    return Run("pactl " + arguments + " 2>/dev/null");
}

bool PulseServer::UnloadSource(const std::string& source) const
{
    // Each line starts with the module's index and a tab, so "23", a tab and "module-pipe-source"
    // yield 23. The space after the name keeps "second" from matching "second2".
    std::stringstream modules(Pactl("list short modules"));
    for (std::string line; std::getline(modules, line);)
        if (line.find("source_name=" + source + " ") != std::string::npos)
            return std::system(("pactl unload-module " + line.substr(0, line.find('\t')) + " >/dev/null 2>&1").c_str()) == 0;
    return false;
}

bool PulseServer::LoadSource(const std::string& source) const
{
    const std::string index = Pactl("load-module module-pipe-source " + SourceModuleArguments(source));
    for (int i = 0; i < 100 && !Exists(Fifo(source)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // On success pactl prints the new module's index, such as "24" and a newline; anything but
    // digits and newlines counts as failure, as does a FIFO that never appeared.
    return !index.empty() && index.find_first_not_of("0123456789\n") == std::string::npos && Exists(Fifo(source));
}

} // namespace audiotest
