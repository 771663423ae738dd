// A private PulseAudio server for the tests of the real sound path, started
// by the tests themselves as the window tests start Xvfb: a null sink "out"
// (its monitor records what was played) and two pipe sources, "mic" (the
// default) and "second", fed through FIFOs. It takes the environment that
// SDL's pulseaudio driver reads for as long as it runs.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace audiotest {

class PulseServer {
public:
    // Whether pulseaudio can be run here at all.
    static bool Installed();

    ~PulseServer() { Stop(); }
    // False with `error` (with the server's log) when it did not come up.
    bool Start(std::string* error);
    void Stop();
    // The FIFO that feeds the pipe source `source`.
    std::string Fifo(const std::string& source) const;
    // Runs pactl against this server; its standard output (what it warns
    // of, such as a home it cannot write in, is left out).
    std::string Pactl(const std::string& arguments) const;
    // Unloads, or loads again, the module of the pipe source `source`.
    bool UnloadSource(const std::string& source) const;
    bool LoadSource(const std::string& source) const;

private:
    std::string SourceModuleArguments(const std::string& source) const;

    std::string directory;       // ours: the FIFOs of the sources added
    std::string serverDirectory; // the server's: its runtime folder and settings
    std::vector<std::pair<std::string, std::string>> savedEnvironment; // name, value ("\1": unset)
};

} // namespace audiotest
