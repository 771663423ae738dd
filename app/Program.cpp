#include "app/Program.h"

#include "platform/files.h"
#include "platform/log.h"

namespace {

constexpr const char* kProgramName = "quorin";
constexpr const char* kDataFolder = "data";

} // namespace

void IntroduceProgram()
{
    platform::log::SetProgram(kProgramName);
    platform::SetFileLayout(kProgramName, kDataFolder);
}
