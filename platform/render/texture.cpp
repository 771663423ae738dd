// Texturing outside the per-pixel path: whether a state reads its texture at all.
#include "platform/render/texture.h"

namespace platform::render {

namespace {

bool UsesTexture(StageOp op, StageArg arg1, StageArg arg2)
{
    switch (op) {
    case StageOp::Disable:
        return false;
    case StageOp::SelectArg1:
        return arg1 == StageArg::Texture;
    case StageOp::SelectArg2:
        return arg2 == StageArg::Texture;
    case StageOp::Modulate:
        return arg1 == StageArg::Texture || arg2 == StageArg::Texture;
    }
    return false;
}

} // namespace

bool ReadsTexture(const RasterState& state)
{
    if (state.colorOp == StageOp::Disable)
        return false;
    return UsesTexture(state.colorOp, state.colorArg1, state.colorArg2) ||
           UsesTexture(state.alphaOp, state.alphaArg1, state.alphaArg2);
}

} // namespace platform::render
