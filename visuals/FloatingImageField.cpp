/*
 * Runs a fixed pool of falling pictures: Init builds them, Spawn hands a new picture to the first
 * idle one, Update moves them and Draw blends them over the scene. An image goes idle by itself in
 * Move, so no slot has to be handed back here. Before Init and after Release the pool is null, and
 * Update, Spawn and Draw then do without it.
 */
#include "visuals/FloatingImageField.h"

#include <new>

namespace {

// Calls of Spawn that pass before one starts an image.
constexpr int kSpawnWait = 18;

void SetDrawingStates(IDirect3DDevice9* device)
{
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

// What the rest of the scene expects to find after the images.
void SetClosingStates(IDirect3DDevice9* device)
{
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}

} // namespace

FloatingImageField::FloatingImageField() : spawnCounter(0) {}

FloatingImageField::~FloatingImageField()
{
    Release();
}

bool FloatingImageField::Init(HDC dc, RenderDevice* renderDevice, int width, int height)
{
    images.reset(new (std::nothrow) FloatingImage[kFloatingImageCount]);
    if (!images)
        return false;
    for (int i = 0; i < kFloatingImageCount; ++i)
        if (!images[i].Init(dc, renderDevice, width, height))
            return false;
    return true;
}

void FloatingImageField::Update()
{
    if (!images)
        return;
    for (int i = 0; i < kFloatingImageCount; ++i)
        images[i].Move();
}

bool FloatingImageField::Spawn(IDirect3DDevice9* device, const BYTE* picture)
{
    // The counter rises before the test, so calls 1 to 18 return false and the 19th goes on.
    if (++spawnCounter <= kSpawnWait)
        return false;
    // The count restarts even when no image turns out to be free, so a refused picture costs
    // another full wait.
    spawnCounter = 0;
    if (!images)
        return false;
    // Start refuses while an image is still falling, so the lowest idle slot takes the picture.
    for (int i = 0; i < kFloatingImageCount; ++i)
        if (images[i].Start(device, picture))
            return true;
    return false;
}

void FloatingImageField::Draw(IDirect3DDevice9* device)
{
    SetDrawingStates(device);
    if (images)
        for (int i = 0; i < kFloatingImageCount; ++i)
            images[i].Draw(device);
    // Set even without a pool, so whatever is drawn next finds the same states either way.
    SetClosingStates(device);
}

void FloatingImageField::Release()
{
    images.reset();
}

FloatingImageField& TheFloatingImageField()
{
    static FloatingImageField field;
    return field;
}
