// Who the program is to the platform layer, which knows no program of its
// own: the name its log lines and its per-user folders carry, and the folder
// of its data. Told once, before anything else runs.
#pragma once

void IntroduceProgram();
