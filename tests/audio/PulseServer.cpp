/*
 * Runs a private PulseAudio daemon for tests, with everything it writes kept in one temporary
 * folder. Start writes the configuration, points the process environment at that folder and
 * launches the daemon, so the pactl and pulseaudio commands run later reach this server by
 * inheriting those variables. Each source is a named pipe that a test writes samples into, and it
 * can be unloaded and loaded again while the server runs. Stop undoes all of it, and has to kill
 * the daemon before it restores the environment.
 */
#include "tests/audio/PulseServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace audiotest {
namespace {

// Stands for a variable that did not exist, which differs from one set to an empty string: Stop
// unsets the first and restores the second.
const char* const kUnset = "\1";

// Returns what the command printed, or an empty string if it could not be launched. The exit
// status is not passed on, so callers judge by the text.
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

// Shared by the start-up configuration and LoadSource, so a source comes back with the same pipe
// and format. UnloadSource relies on the space after the name.
std::string PulseServer::SourceModuleArguments(const std::string& source) const
{
    return "source_name=" + source + " file=" + Fifo(source) + " format=s16le rate=48000 channels=1";
}

bool PulseServer::Start(std::string* error)
{
    char name[] = "/tmp/quorin-pulse-XXXXXX";
    if (!mkdtemp(name)) {
        *error = "cannot make a folder for the sound server";
        return false;
    }
    directory = name;
    // An XDG runtime directory must be accessible to its owner alone.
    mkdir((directory + "/run").c_str(), 0700);
    std::ofstream(directory + "/pa.conf") << "load-module module-native-protocol-unix\n"
                                          << "load-module module-null-sink sink_name=out\n"
                                          << "load-module module-pipe-source " << SourceModuleArguments("mic") << "\n"
                                          << "load-module module-pipe-source " << SourceModuleArguments("second")
                                          << "\n"
                                          << "set-default-source mic\nset-default-sink out\n";
    // A client whose server went away must not start one of its own.
    std::ofstream(directory + "/client.conf") << "autospawn = no\n";
    for (const auto& [variable, value] : {std::pair<std::string, std::string>{"XDG_RUNTIME_DIR", directory + "/run"},
                                          {"PULSE_CLIENTCONFIG", directory + "/client.conf"},
                                          {"SDL_AUDIODRIVER", "pulseaudio"}}) {
        // Read before setenv, which may invalidate the pointer.
        const char* previous = std::getenv(variable.c_str());
        savedEnvironment.emplace_back(variable, previous ? previous : kUnset);
        setenv(variable.c_str(), value.c_str(), 1);
    }
    // Its own settings folder too: the user running the tests may have no
    // home to write in.
    const std::string command = "XDG_CONFIG_HOME=" + directory + " pulseaudio -n -F " + directory + "/pa.conf --exit-idle-time=-1 --daemonize=yes " +
                                "--log-target=file:" + directory + "/pa.log";
    if (std::system(command.c_str()) == 0) {
        // Waits up to 5 s (100 times 50 ms) for the socket and both pipes.
        for (int i = 0; i < 100; ++i) {
            if (Exists(directory + "/run/pulse/native") && Exists(Fifo("mic")) && Exists(Fifo("second")))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    std::stringstream log;
    log << std::ifstream(directory + "/pa.log").rdbuf();
    *error = "the sound server did not start: " + log.str();
    return false;
}

void PulseServer::Stop()
{
    // An empty directory means nothing was started or Stop has already run, so a second call does
    // nothing.
    if (directory.empty())
        return;
    Run("pulseaudio --kill 2>/dev/null");
    // Gives the daemon up to 2 s to remove its pid file before its folder is deleted.
    for (int i = 0; i < 100 && Exists(directory + "/run/pulse/pid"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const auto& [variable, value] : savedEnvironment) {
        if (value == kUnset)
            unsetenv(variable.c_str());
        else
            setenv(variable.c_str(), value.c_str(), 1);
    }
    savedEnvironment.clear();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    directory.clear();
}

std::string PulseServer::Fifo(const std::string& source) const
{
    return directory + "/run/" + source + ".fifo";
}

std::string PulseServer::Pactl(const std::string& arguments) const
{
    return Run("pactl " + arguments + " 2>/dev/null");
}

// Finds the module by its arguments and takes the index before the first tab: "23", tab,
// "module-pipe-source" gives 23. The trailing space in the search keeps "mic" from matching
// "mic2".
bool PulseServer::UnloadSource(const std::string& source) const
{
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
    // pactl prints the new module's index, so "24" and a newline passes, while empty output counts
    // as failure.
    return !index.empty() && index.find_first_not_of("0123456789\n") == std::string::npos && Exists(Fifo(source));
}

} // namespace audiotest
