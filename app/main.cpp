// The entry point: the command line, the platform's runtime, then the App's
// start-up, message loop and teardown.
#include <cstdio>
#include <exception>
#include <new>

#include "app/App.h"
#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/com.h"
#include "platform/devices.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/startup.h"

namespace {

constexpr int kExitStartupFailed = 1;
constexpr int kExitBadCommandLine = 2;
constexpr int kExitOutputFailed = 3;

int ReportStartupFailure(const std::string& what)
{
    std::fprintf(stderr, "quorin: start-up failed: %s\n", what.c_str());
    return kExitStartupFailed;
}

void LogStart(const platform::RuntimeOptions& options)
{
    platform::log::Info("version %s starting, %d renderer threads", VersionNumber().c_str(), options.threads);
}

int LogEnd(int status)
{
    platform::log::Info(status == 0 ? "ended: the window closed (status 0)"
                                    : "ended: an output could not be written (status %d)",
                        status);
    return status;
}

// Runs the installation; true when start-up succeeded and the loop ran.
bool RunApp(std::string* failure)
{
    CoInitialize(nullptr);
    bool started = false;
    {
        App app;
        if (app.Init(nullptr, SW_SHOW)) {
            app.Run();
            started = true;
        } else {
            *failure = app.StartupFailure();
        }
    }
    // The apartment is left only after a loop that ran; a failed start-up
    // leaves it to process exit.
    if (started)
        CoUninitialize();
    return started;
}

int Run(int argc, char** argv)
{
    IntroduceProgram();
    const CommandLine line = ParseCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::ShowHelp:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case CommandLine::Action::ShowVersion:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "quorin: %s\n%s", line.error.c_str(), UsageText().c_str());
        return kExitBadCommandLine;
    case CommandLine::Action::ListDevices:
        platform::PrintDevices(stdout);
        return 0;
    case CommandLine::Action::Run:
        break;
    }
    platform::Options() = line.options;
    platform::log::Configure(!line.options.headless || line.options.verbose, line.options.quiet);
    LogStart(line.options);
    if (!platform::StartRuntime())
        return ReportStartupFailure(platform::LastFailure());
    std::string failure;
    const bool ran = RunApp(&failure);
    platform::StopRuntime();
    if (!ran)
        return ReportStartupFailure(failure);
    return LogEnd(platform::OutputFailed() ? kExitOutputFailed : 0);
}

} // namespace

// Whatever escapes (memory that cannot be had, above all) ends the program
// with one line and the status of a failed start-up, so that a supervisor
// starts it again, rather than with an abort.
int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return ReportStartupFailure("out of memory");
    } catch (const std::exception& error) {
        return ReportStartupFailure(error.what());
    }
}
