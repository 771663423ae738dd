// --check: what a run would read, looked at without running the piece. Each
// settings line that is odd, each asset and folder, and one try of the image
// server, one line each on `out`; 0 when all is well, 1 otherwise.
#pragma once

#include <cstdio>

int RunCheck(std::FILE* out);
