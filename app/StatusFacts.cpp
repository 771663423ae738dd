#include "app/StatusFacts.h"

#include <cstring>

#include "app/App.h"
#include "events/Event.h"
#include "events/EventManager.h"
#include "events/World.h"
#include "network/PeerLink.h"
#include "platform/log.h"
#include "tree/Tree.h"

namespace {

PieceState TreePieceState(TreeState state)
{
    switch (state) {
    case Waiting:
        return PieceState::Waiting;
    case Listening:
        return PieceState::Listening;
    case Growing:
        return PieceState::Growing;
    case Showing:
        return PieceState::Showing;
    case Dissolving:
        return PieceState::Dissolving;
    case Resting:
        return PieceState::Resting;
    }
    return PieceState::Waiting;
}

// The levels grow one after another along the first children: the level
// growing now is the deepest of them that has begun.
int GrowingLevel(const TreeNode& root)
{
    int level = 0;
    const TreeNode* node = &root;
    while (level + 1 < root.depthLimit && node->children && node->children[0].visibleEnd > 0) {
        node = &node->children[0];
        ++level;
    }
    return level;
}

PieceState EventPieceState(const App& app)
{
    const Event* event = TheEventManager().current;
    if (event && std::strcmp(event->name, "EventTitle") == 0)
        return PieceState::Title;
    if (event && std::strcmp(event->name, "EventFinish") == 0)
        return PieceState::Finishing;
    const Tree* tree = app.world ? app.world->tree.get() : nullptr;
    return tree ? TreePieceState(tree->state) : PieceState::Waiting;
}

} // namespace

// Closed, the frames run whatever has the focus: they are not paused.
FrameFacts GatherFrameFacts(const App& app, std::uint32_t frameClockMs, std::uint32_t periodMs)
{
    FrameFacts facts;
    facts.nowMs = platform::log::NowMs();
    facts.clockMs = frameClockMs;
    facts.periodMs = periodMs;
    const bool closed = !app.venueHours.Open();
    facts.drawn = app.running && (app.active || closed);
    facts.state = closed ? PieceState::Closed : EventPieceState(app);
    facts.opensAtMs = app.venueHours.OpensAtMs();
    facts.closesAtMs = app.venueHours.ClosesAtMs();
    const Tree* tree = app.world ? app.world->tree.get() : nullptr;
    if (facts.state == PieceState::Growing && tree && tree->root) {
        facts.replayLevel = GrowingLevel(*tree->root);
        facts.treeNodes = tree->GrowingNodeCount();
    }
    if (const PeerLink* link = app.peerLink.get()) {
        facts.linkConfigured = true;
        facts.linkUp = link->Registered();
        facts.linkSlot = link->myId;
        facts.picturesReceived = link->picturesReceived;
    }
    return facts;
}
