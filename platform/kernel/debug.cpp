#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/kernel.h"

void OutputDebugStringA(const char* text)
{
    if (!text)
        return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer)
{
    char path[4096];
    if (!getcwd(path, sizeof path))
        return 0;
    const DWORD length = static_cast<DWORD>(std::strlen(path));
    // As the platform answers: the needed size with the terminator when the
    // buffer is too small, else the length written without it.
    if (!buffer || bufferLength <= length)
        return length + 1;
    std::memcpy(buffer, path, length + 1);
    return length;
}
