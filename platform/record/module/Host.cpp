/*
 * Holds the module's one pointer to its host, which it does not own, and forwards log lines,
 * output failures and fault checks to it; while the pointer is null they do nothing or answer
 * false.
 */
#include "platform/record/module/Host.h"

#include <cstdarg>
#include <cstdio>

namespace platform::record {
namespace {

const Host* host = nullptr;

} // namespace

void UseHost(const Host* given)
{
    host = given;
}

void Info(const char* format, ...)
{
    if (!host)
        return;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 511 characters.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    host->Info(text);
}

void TellOutputFailure(const std::string& file, const std::string& reason)
{
    if (host)
        host->OutputFailure(file.c_str(), reason.c_str());
}

bool FaultActive(const char* point, long* code)
{
    return host && host->FaultActive(point, code);
}

} // namespace platform::record
