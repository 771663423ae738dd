#include "visuals/Logo.h"

namespace {

// Position, normal and one texture pair: 32 bytes a vertex.
constexpr DWORD kLogoFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

} // namespace

Logo::Logo() = default;

Logo::~Logo() = default;

bool Logo::Init(IDirect3DDevice9* target)
{
    picture.LoadFromFile(target, "data\\logo.bmp");
    if (!Load(target, "data\\logo.x"))
        return false;
    ConvertFvf(kLogoFvf);
    return true;
}

// No frame draws the logo; these draw it for whoever wants it on screen.
void Logo::Render(IDirect3DDevice9* target, const Matrix4& parent)
{
    target->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(&parent));
    Draw(target);
}

void Logo::Draw(IDirect3DDevice9* target)
{
    DrawSubsets(target);
}
