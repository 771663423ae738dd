// The App as the entry point runs it, headless on the simulated clock, with a
// voice file standing in for the visitor; the tree's tests drive it frame by
// frame. Its device is the plain software one (recording every call would
// allocate).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/App.h"
#include "tests/support/HeadlessRuntime.h"
#include "tree/Tree.h"

namespace treetest {

class VisitorRun : public testsupport::HeadlessRuntime {
protected:
    void SetUp() override;
    void TearDown() override;

    bool StartApp();
    // One frame, 51 ms after the last: the messages due first (capture blocks
    // among them), then the App's frame. Answers what the frame allocated.
    std::size_t RunFrame();

    // The voice starts 3 s into the run, after the title, as by default.
    void UseVoice(const std::string& path);
    void UseVoice(const std::vector<std::int16_t>& samples);
    void UseDemoVoice();

    Tree& TheTree();
    // Shows the largest tree there is (a 66-ring trunk, four branches per
    // node, all levels grown) for `frames` frames, then empties it again.
    void ShowFullTree(int frames);

    App app;
    std::uint32_t now = 1000;
};

} // namespace treetest
