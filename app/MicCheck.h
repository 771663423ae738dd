// --mic-check: a live level meter of the chosen microphone on the terminal,
// one line per 50 ms block with its peak in dBFS against the level a voice
// must pass to start a tree, until Ctrl-C (or SIGTERM). 0 when the
// microphone opened, 1 when it did not.
#pragma once

#include <cstdio>

int RunMicCheck(std::FILE* out);
