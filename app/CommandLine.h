// The command line: options for previews, tests and scripts. No option means
// the installation as it is meant to run.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime.h"

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, ListDevices, Check, MicCheck, Error };
    Action action = Action::Run;
    std::string error; // what was wrong, when action is Error
    platform::RuntimeOptions options;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
std::string UsageText();
// One line for a bad command line: the usage's first line and where the rest is.
std::string UsageLine();
// Every option the parser takes, as written on the command line.
std::vector<std::string> OptionNames();
std::string VersionNumber();
std::string VersionText();
