// The entry point: the command line, the platform's runtime, then the App's
// start-up, message loop and teardown.
#include <cstdio>
#include <exception>
#include <new>

#include "app/App.h"
#include "app/Check.h"
#include "app/CommandLine.h"
#include "app/MicCheck.h"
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
    platform::log::Failure("start-up failed: %s", what.c_str());
    return kExitStartupFailed;
}

// Once the loop has run, what ends the program is no start-up failure; the
// status stays 1 so that a supervisor starts it again.
int ReportRunFailure(const std::string& what)
{
    platform::log::Failure("stopped while running: %s", what.c_str());
    return kExitStartupFailed;
}

bool loopStarted = false;

int ReportFailure(const std::string& what)
{
    return loopStarted ? ReportRunFailure(what) : ReportStartupFailure(what);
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
            loopStarted = true;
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
        platform::log::Failure("%s; %s", line.error.c_str(), UsageLine().c_str());
        return kExitBadCommandLine;
    case CommandLine::Action::ListDevices:
        platform::PrintDevices(stdout);
        return 0;
    case CommandLine::Action::Check:
    case CommandLine::Action::MicCheck:
        platform::Options() = line.options;
        platform::log::Configure(true, line.options.quiet);
        return line.action == CommandLine::Action::Check ? RunCheck(stdout) : RunMicCheck(stdout);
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
// with one line and status 1, so that a supervisor starts it again, rather
// than with an abort.
int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return ReportFailure("out of memory");
    } catch (const std::exception& error) {
        return ReportFailure(error.what());
    }
}
