/*
 * Drives an IDirect3DDevice9 through its public calls and checks default states, argument checks,
 * Reset, reference counts, device contexts, armed faults and call recording. The default tables
 * serve two helpers: ExpectDefaults compares a device with them, and ChangeEveryState writes each
 * entry's value plus one, so that a later comparison can tell a restored state from one that was
 * never touched. Tests release what they create by hand, and several check the count Release
 * returns. Order matters around Reset: a held back buffer or default pool texture has to be
 * released before it succeeds, while a managed texture may stay.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d/FaultPoints.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/d3d9.h"
#include "platform/faults.h"
#include "platform/kernel.h"
#include "tests/support/GraphicsSupport.h"

namespace {

using DeviceTest = graphicstest::GraphicsTest;

// Pairs a render state with the value a fresh device must report; the same entry also yields the
// changed value, value + 1.
struct StateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

// D3DZB_TRUE as the depth default goes with an automatic depth buffer in Direct3D 9. ResetParams
// asks for one, so the same table holds after Reset; with EnableAutoDepthStencil off the first
// entry would have to differ.
const StateValue kRenderStateDefaults[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE},           {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},       {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},      {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHABLENDENABLE, FALSE},       {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},      {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_LIGHTING, TRUE},                {D3DRS_AMBIENT, 0},
    {D3DRS_SPECULARENABLE, FALSE},         {D3DRS_NORMALIZENORMALS, FALSE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},       {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_FOGENABLE, FALSE},              {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_ALL},
};

// Like StateValue, but a texture stage state needs the stage number as well, since the default
// depends on it: COLOROP is MODULATE on stage 0 and DISABLE on stage 1.
struct StageValue {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
};

// Stage 0 is listed in detail because it alone is active by default. Stage 7 stands for the upper
// end of the range: stage 8 is refused in BadArgumentsAreRefused.
const StageValue kStageDefaults[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},    {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {0, D3DTSS_COLORARG2, D3DTA_CURRENT},    {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
    {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},    {0, D3DTSS_ALPHAARG2, D3DTA_CURRENT},
    {0, D3DTSS_TEXCOORDINDEX, 0},            {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},     {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    {7, D3DTSS_COLOROP, D3DTOP_DISABLE},
};

// Holds no sampler number, because both helpers apply these entries to sampler 0.
struct SamplerValue {
    D3DSAMPLERSTATETYPE type;
    DWORD value;
};

// A new entry here must still be accepted by SetSamplerState with one added to its value, because
// ChangeEveryState asserts D3D_OK for it.
const SamplerValue kSamplerDefaults[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP}, {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
    {D3DSAMP_MINFILTER, D3DTEXF_POINT},   {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
};

// Compares exactly, without a tolerance: 0 and 1 have exact float forms and a default matrix is
// set, not calculated. A NaN element makes the result false.
bool IsIdentity(const D3DMATRIX& m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m.m[i][j] != (i == j ? 1.0f : 0.0f))
                return false;
    return true;
}

// Works for any back buffer size, as the default viewport covers the whole buffer and the caller
// passes the expected width and height. A failed ASSERT inside leaves only this helper, not the
// test that called it.
void ExpectDefaults(IDirect3DDevice9* device, UINT width, UINT height)
{
    for (const StateValue& entry : kRenderStateDefaults) {
        // The start value matches no table entry, so a getter that returns D3D_OK without writing
        // its result fails the next comparison.
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(device->GetRenderState(entry.state, &value), D3D_OK);
        EXPECT_EQ(value, entry.value) << "render state " << entry.state;
    }
    for (const StageValue& entry : kStageDefaults) {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(device->GetTextureStageState(entry.stage, entry.type, &value), D3D_OK);
        EXPECT_EQ(value, entry.value) << "stage " << entry.stage << " state " << entry.type;
    }
    for (const SamplerValue& entry : kSamplerDefaults) {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(device->GetSamplerState(0, entry.type, &value), D3D_OK);
        EXPECT_EQ(value, entry.value) << "sampler state " << entry.type;
    }
    for (D3DTRANSFORMSTATETYPE type : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) {
        // Starts as all zeros, which is not the identity, so a GetTransform that writes nothing is
        // noticed.
        D3DMATRIX m{};
        EXPECT_EQ(device->GetTransform(type, &m), D3D_OK);
        EXPECT_TRUE(IsIdentity(m)) << "transform " << type;
    }
    // A non-null start value is needed here: with nullptr the check below would pass even if
    // GetTexture never wrote to it. The pointer is only compared, not followed. The FVF starts at
    // 1 for the same reason.
    IDirect3DBaseTexture9* texture = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    EXPECT_EQ(device->GetTexture(0, &texture), D3D_OK);
    EXPECT_EQ(texture, nullptr);
    DWORD fvf = 1;
    EXPECT_EQ(device->GetFVF(&fvf), D3D_OK);
    EXPECT_EQ(fvf, 0u);
    D3DVIEWPORT9 viewport{};
    EXPECT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, width);
    EXPECT_EQ(viewport.Height, height);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
    // Lights are checked in the draw state behind the device instead of through GetLightEnable, so
    // the loop covers the whole lightEnabled array whatever its length.
    const platform::render::DrawState* state = platform::d3d::DeviceState(device);
    ASSERT_NE(state, nullptr);
    for (BOOL enabled : state->lightEnabled)
        EXPECT_FALSE(enabled);
}

// Must stay a void function, because ASSERT macros return from it. The device takes the texture on
// stage 0, but the caller still owns its own reference and has to release it.
void ChangeEveryState(IDirect3DDevice9* device, IDirect3DTexture9* texture)
{
    // Adding one only makes the value different, not meaningful: D3DCMP_ALWAYS is 8 and becomes 9,
    // which is outside the enum. The setters therefore have to accept values they do not know.
    for (const StateValue& entry : kRenderStateDefaults)
        ASSERT_EQ(device->SetRenderState(entry.state, entry.value + 1), D3D_OK);
    for (const StageValue& entry : kStageDefaults)
        ASSERT_EQ(device->SetTextureStageState(entry.stage, entry.type, entry.value + 1), D3D_OK);
    for (const SamplerValue& entry : kSamplerDefaults)
        ASSERT_EQ(device->SetSamplerState(0, entry.type, entry.value + 1), D3D_OK);
    // Scales by 2 with _44 kept at 1, so each of the three transforms differs from the identity on
    // its diagonal.
    D3DMATRIX scaled{};
    scaled._11 = scaled._22 = scaled._33 = 2.0f;
    scaled._44 = 1.0f;
    for (D3DTRANSFORMSTATETYPE type : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
        ASSERT_EQ(device->SetTransform(type, &scaled), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    // 0x142 is position (0x002), diffuse colour (0x040) and one texture coordinate set (0x100),
    // the layout of Vertex142.
    ASSERT_EQ(device->SetFVF(0x142), D3D_OK);
    ASSERT_EQ(device->LightEnable(2, TRUE), D3D_OK);
    // In field order this is X, Y, width, height, MinZ and MaxZ. It reaches from 1 to 9 on both
    // axes, so the back buffer must be at least 9 by 9 or SetViewport refuses it.
    D3DVIEWPORT9 viewport{1, 1, 8, 8, 0.25f, 0.5f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
}

// The caller owns the returned reference. The default pool is managed because such a texture may
// be held across Reset; a D3DPOOL_DEFAULT one blocks it. EXPECT is used since ASSERT cannot return
// from a non-void function, so after a failed create the caller goes on with the pointer as it
// stands.
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, UINT width = 4, UINT height = 4, UINT levels = 1,
                               D3DPOOL pool = D3DPOOL_MANAGED)
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(width, height, levels, 0, D3DFMT_A8R8G8B8, pool, &texture, nullptr), D3D_OK);
    return texture;
}

// Fields not named here stay zero, so Windowed is FALSE unless the caller sets it. A size of 0 by
// 0 is meant for a windowed device, which then takes the size of its window.
D3DPRESENT_PARAMETERS ResetParams(UINT width, UINT height)
{
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_COPY;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    return params;
}

// Must match format 0x142 byte for byte: 12 bytes of position, 4 of colour and 8 of texture
// coordinates, 24 in all. The stride passed to a draw is sizeof(Vertex142), so an added field
// would get the draw refused.
struct Vertex142 {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

// Room for four vertices of the largest format.
const std::uint8_t kQuad[4 * 36] = {};

} // namespace

TEST_F(DeviceTest, D3d9ModuleExportsDirect3DCreate9ForThisSdkVersionOnly)
{
    HMODULE module = LoadLibraryA("D3D9.DLL");
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<Direct3DCreate9Function>(GetProcAddress(module, "Direct3DCreate9"));
    // The exported address has to be the linked function itself, so a program that loads the
    // module by name and one that links to it run the same code.
    ASSERT_EQ(create, &Direct3DCreate9);
    EXPECT_EQ(create(D3D_SDK_VERSION - 1), nullptr);
    IDirect3D9* direct3d = create(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    // Zero means the creating call handed out exactly one reference.
    EXPECT_EQ(direct3d->Release(), 0u);
    FreeLibrary(module);
}

TEST_F(DeviceTest, EveryStateHasItsDefaultBeforeAnyCallAndAfterReset)
{
    IDirect3DDevice9* device = MakeDevice(64, 48);
    ASSERT_NE(device, nullptr);
    ExpectDefaults(device, 64, 48);

    // Held until after Reset, which works only because MakeTexture defaults to the managed pool.
    IDirect3DTexture9* texture = MakeTexture(device);
    ChangeEveryState(device, texture);
    // The size differs from the first one on purpose of the viewport check: 32 by 16 is neither
    // the old 64 by 48 nor the 8 by 8 viewport set by ChangeEveryState, so only a viewport renewed
    // from these parameters passes.
    D3DPRESENT_PARAMETERS params = ResetParams(32, 16);
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    ExpectDefaults(device, 32, 16);
    texture->Release();
    EXPECT_EQ(device->Release(), 0u);
}

TEST_F(DeviceTest, StatesReadBackAsSet)
{
    IDirect3DDevice9* device = MakeDevice();
    IDirect3DTexture9* texture = MakeTexture(device);
    ChangeEveryState(device, texture);
    // Flags have to come back as stored and not as plain booleans: D3DRS_LIGHTING was set to TRUE
    // + 1, so it must read as 2.
    for (const StateValue& entry : kRenderStateDefaults) {
        DWORD value = 0;
        device->GetRenderState(entry.state, &value);
        EXPECT_EQ(value, entry.value + 1);
    }
    D3DMATRIX world{};
    device->GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(world._11, 2.0f);
    IDirect3DBaseTexture9* bound = nullptr;
    // GetTexture adds a reference to the texture it returns, hence the Release on bound in
    // addition to the one on texture.
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    bound->Release();

    // The braces fill Diffuse, Ambient, Specular and Emissive in that order, then Power.
    D3DMATERIAL9 material{{1, 0.5f, 0.25f, 1}, {0.1f, 0.1f, 0.1f, 1}, {}, {}, 10};
    ASSERT_EQ(device->SetMaterial(&material), D3D_OK);
    D3DMATERIAL9 readMaterial{};
    device->GetMaterial(&readMaterial);
    EXPECT_EQ(readMaterial.Diffuse.g, 0.5f);
    EXPECT_EQ(readMaterial.Power, 10.0f);

    // ChangeEveryState enabled light 2 only, so light 0 is still unset and the first GetLight must
    // fail. That call gets the prepared struct itself, so the direction check further down also
    // relies on a refused read leaving it unchanged.
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0, -1, 0};
    EXPECT_EQ(device->GetLight(0, &light), D3DERR_INVALIDCALL) << "a light never set has nothing to read";
    ASSERT_EQ(device->SetLight(0, &light), D3D_OK);
    ASSERT_EQ(device->LightEnable(0, TRUE), D3D_OK);
    D3DLIGHT9 readLight{};
    BOOL enabled = FALSE;
    ASSERT_EQ(device->GetLight(0, &readLight), D3D_OK);
    ASSERT_EQ(device->GetLightEnable(0, &enabled), D3D_OK);
    EXPECT_EQ(readLight.Direction.y, -1.0f);
    EXPECT_TRUE(enabled);

    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.X, 1u);
    EXPECT_EQ(viewport.MinZ, 0.25f);
    texture->Release();
    device->Release();
}

TEST_F(DeviceTest, BadArgumentsAreRefused)
{
    IDirect3DDevice9* device = MakeDevice(64, 48);
    // A second device is needed only as the owner of the foreign texture, which the first device
    // must not accept.
    IDirect3DDevice9* other = MakeDevice(8, 8);
    IDirect3DTexture9* foreign = MakeTexture(other);
    IDirect3DTexture9* texture = MakeTexture(device);
    D3DMATRIX matrix{};
    // Starts at 10 and is 60 wide, so it ends at 70 on a back buffer 64 wide. Its width alone
    // would fit, so the check has to include the offset.
    const D3DVIEWPORT9 tooWide{10, 0, 60, 48, 0, 1};
    const D3DVIEWPORT9 badDepth{0, 0, 64, 48, 0, 1.5f};
    const D3DRECT rect{0, 0, 1, 1};
    const RECT sourceRect{0, 0, 1, 1};
    IDirect3DTexture9* made = nullptr;
    D3DLOCKED_RECT locked{};
    // Returns the result of the wrapped call, not that of BeginScene or EndScene. The scene is
    // closed even when the call fails, so the next case starts outside a scene.
    auto inScene = [&](const std::function<HRESULT()>& call) {
        device->BeginScene();
        HRESULT result = call();
        device->EndScene();
        return result;
    };
    // The cases share one device and run in order, so each leaves no scene or lock open and draws
    // set their own format first. Worked limits: stride 28 is wrong for the 24 bytes of 0x142; a 4
    // by 4 texture has three levels (4, 2, 1), so four are too many; the outside rectangle ends at
    // column 5 of a level 4 wide. The second lock case unlocks before it returns, and the begin
    // inside a scene case relies on inScene to end the outer scene.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> cases = {
        {"unknown render state", [&] { return device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(1), 0); }},
        {"stage past the last", [&] { return device->SetTextureStageState(8, D3DTSS_COLOROP, 1); }},
        {"unknown stage state", [&] { return device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(99), 1); }},
        {"sampler past the last", [&] { return device->SetSamplerState(8, D3DSAMP_MINFILTER, 1); }},
        {"unknown transform", [&] { return device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(7), &matrix); }},
        {"null matrix", [&] { return device->SetTransform(D3DTS_WORLD, nullptr); }},
        {"viewport past the back buffer", [&] { return device->SetViewport(&tooWide); }},
        {"viewport depth past 1", [&] { return device->SetViewport(&badDepth); }},
        {"light past the last", [&] { return device->LightEnable(8, TRUE); }},
        {"texture of another device", [&] { return device->SetTexture(0, foreign); }},
        {"texture stage past the last", [&] { return device->SetTexture(8, texture); }},
        {"draw outside a scene", [&] { device->SetFVF(0x142); return device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kQuad, sizeof(Vertex142)); }},
        {"draw with an unknown format", [&] { device->SetFVF(0x002); return inScene([&] { return device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kQuad, 12); }); }},
        {"draw with the wrong stride", [&] { device->SetFVF(0x142); return inScene([&] { return device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kQuad, 28); }); }},
        {"draw of no primitives", [&] { device->SetFVF(0x142); return inScene([&] { return device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 0, kQuad, sizeof(Vertex142)); }); }},
        {"draw of no vertices", [&] { device->SetFVF(0x142); return inScene([&] { return device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, nullptr, sizeof(Vertex142)); }); }},
        {"draw of a list", [&] { device->SetFVF(0x142); return inScene([&] { return device->DrawPrimitiveUP(D3DPT_LINELIST, 1, kQuad, sizeof(Vertex142)); }); }},
        {"end without a scene", [&] { return device->EndScene(); }},
        {"begin inside a scene", [&] { return inScene([&] { return device->BeginScene(); }); }},
        {"clear of rectangles", [&] { return device->Clear(1, &rect, D3DCLEAR_TARGET, 0, 1, 0); }},
        {"clear of a stencil", [&] { return device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1, 0); }},
        {"clear to depth past 1", [&] { return device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 2, 0); }},
        {"second back buffer", [&] { IDirect3DSurface9* s = nullptr; return device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &s); }},
        {"present of a rectangle", [&] { return device->Present(&sourceRect, nullptr, nullptr, nullptr); }},
        {"texture of width 0", [&] { return device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made, nullptr); }},
        {"texture above 8192", [&] { return device->CreateTexture(8193, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made, nullptr); }},
        {"texture of a depth format", [&] { return device->CreateTexture(4, 4, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, &made, nullptr); }},
        {"more levels than the chain", [&] { return device->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made, nullptr); }},
        {"lock of a missing level", [&] { return texture->LockRect(1, &locked, nullptr, 0); }},
        {"lock outside the level", [&] { const RECT outside{2, 2, 5, 3}; return texture->LockRect(0, &locked, &outside, 0); }},
        {"unlock without a lock", [&] { return texture->UnlockRect(0); }},
        {"second lock", [&] { texture->LockRect(0, &locked, nullptr, 0); HRESULT r = texture->LockRect(0, &locked, nullptr, 0); texture->UnlockRect(0); return r; }},
    };
    // EXPECT lets the remaining cases run after a failure, and the name tells which one it was.
    for (const auto& [name, call] : cases)
        EXPECT_EQ(call(), D3DERR_INVALIDCALL) << name;
    // The refused CreateTexture cases share this pointer, so a non-null value means one of them
    // wrote a result despite its error.
    EXPECT_EQ(made, nullptr);

    // The counter-check to the refusals: with a matching format the same helper must succeed.
    // 0x144 is a transformed position of 16 bytes, colour of 4 and texture coordinates of 8, so
    // the stride is 28, and a fan of two triangles reads four vertices.
    device->SetFVF(0x144);
    const std::uint8_t screenQuad[4 * 28] = {};
    EXPECT_EQ(inScene([&] { return device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, screenQuad, 28); }), D3D_OK)
        << "a valid draw is accepted";
    foreign->Release();
    texture->Release();
    other->Release();
    device->Release();
}

TEST_F(DeviceTest, ResetRefusesWhileTheSurfacesOrDefaultPoolTexturesAreHeld)
{
    IDirect3DDevice9* device = MakeDevice();
    // The same parameters go to all three Reset calls, so the held references are the only thing
    // that can change the answer.
    D3DPRESENT_PARAMETERS params = ResetParams(64, 48);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    backBuffer->Release();
    IDirect3DTexture9* defaultPool = MakeTexture(device, 4, 4, 1, D3DPOOL_DEFAULT);
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    defaultPool->Release();
    EXPECT_EQ(device->Reset(&params), D3D_OK);
    device->Release();
}

TEST_F(DeviceTest, ManagedTexturesKeepTheirTexelsAcrossReset)
{
    IDirect3DDevice9* device = MakeDevice();
    // Level count 0 asks for the full chain: 4 by 2, 2 by 1 and 1 by 1, which makes three.
    IDirect3DTexture9* texture = MakeTexture(device, 4, 2, 0);
    EXPECT_EQ(texture->GetLevelCount(), 3u);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Index 5 is row 1, column 1 of a level 4 texels wide, as long as a row takes 16 bytes without
    // padding.
    static_cast<std::uint32_t*>(locked.pBits)[5] = 0x80112233u;
    texture->UnlockRect(0);
    // The texture is bound as well as held, so Reset has to drop the binding without losing the
    // texels.
    device->SetTexture(0, texture);
    D3DPRESENT_PARAMETERS params = ResetParams(64, 48);
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    const std::vector<std::uint32_t> texels = graphicstest::ReadLevel(texture, 0);
    ASSERT_EQ(texels.size(), 8u);
    EXPECT_EQ(texels[5], 0x80112233u);
    EXPECT_EQ(texels[0], 0u) << "a new A8R8G8B8 texture is transparent black";
    texture->Release();
    device->Release();
}

TEST_F(DeviceTest, TexturesAndSurfacesKeepTheirDeviceAlive)
{
    IDirect3DDevice9* device = MakeDevice();
    IDirect3DTexture9* texture = MakeTexture(device);
    IDirect3DSurface9* backBuffer = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    device->SetTexture(0, texture);
    // Returns 0 although the texture and back buffer still need the device: the count shown to
    // callers leaves out what its children hold.
    EXPECT_EQ(device->Release(), 0u);

    // The device is gone for its owner, but still there for its children.
    IDirect3DDevice9* parent = nullptr;
    // GetDevice hands out a new outside reference, so the count goes from 0 up to 1 again and
    // parent has to be released like any other.
    ASSERT_EQ(texture->GetDevice(&parent), D3D_OK);
    DWORD lighting = 0;
    EXPECT_EQ(parent->GetRenderState(D3DRS_LIGHTING, &lighting), D3D_OK);
    IDirect3DBaseTexture9* bound = nullptr;
    parent->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr) << "the last outside reference drops the bindings";
    parent->Release();
    // With parent released no outside reference is left, so the back buffer alone must keep enough
    // of the device alive to serve a device context.
    HDC dc = nullptr;
    EXPECT_EQ(backBuffer->GetDC(&dc), D3D_OK);
    EXPECT_EQ(backBuffer->ReleaseDC(dc), D3D_OK);
    EXPECT_EQ(backBuffer->Release(), 0u);
    // Zero also shows that the earlier SetTexture no longer counts as a reference to the texture.
    EXPECT_EQ(texture->Release(), 0u);
    // Nothing left: the leak checker of the sanitizer build holds us to it.
}

TEST_F(DeviceTest, SurfaceHandsOutOneDeviceContextAtATime)
{
    IDirect3DDevice9* device = MakeDevice();
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* depth = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    device->GetDepthStencilSurface(&depth);
    D3DSURFACE_DESC desc{};
    backBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    depth->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_D16);
    HDC dc = nullptr, second = nullptr;
    ASSERT_EQ(backBuffer->GetDC(&dc), D3D_OK);
    EXPECT_NE(dc, nullptr);
    EXPECT_EQ(backBuffer->GetDC(&second), D3DERR_INVALIDCALL);
    // Unlike the back buffer, the depth surface refuses even its first request.
    EXPECT_EQ(depth->GetDC(&second), D3DERR_INVALIDCALL);
    // No successful call handed out second, so releasing it must fail and must not end the loan of
    // dc, which the next line still returns.
    EXPECT_EQ(backBuffer->ReleaseDC(second), D3DERR_INVALIDCALL);
    EXPECT_EQ(backBuffer->ReleaseDC(dc), D3D_OK);
    backBuffer->Release();
    depth->Release();
    device->Release();
}

TEST_F(DeviceTest, FaultSwitchesAnswerTheArmedCode)
{
    IDirect3DDevice9* device = MakeDevice();
    IDirect3DTexture9* texture = MakeTexture(device);
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    D3DPRESENT_PARAMETERS params = ResetParams(64, 48);
    D3DLOCKED_RECT locked{};
    HDC dc = nullptr;
    namespace faults = platform::d3d::faults;
    // Pairs each fault point with a call whose arguments would otherwise be valid, so the armed
    // code is the only expected reason for failure.
    const std::vector<std::pair<std::string, std::function<HRESULT()>>> cases = {
        {faults::kPresent, [&] { return device->Present(nullptr, nullptr, nullptr, nullptr); }},
        {faults::kTestCooperativeLevel, [&] { return device->TestCooperativeLevel(); }},
        {faults::kBeginScene, [&] { return device->BeginScene(); }},
        {faults::kGetBackBuffer, [&] { return device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface); }},
        {faults::kGetDepthStencilSurface, [&] { return device->GetDepthStencilSurface(&surface); }},
        {faults::kSurfaceGetDC, [&] { return backBuffer->GetDC(&dc); }},
        {faults::kLockRect, [&] { return texture->LockRect(0, &locked, nullptr, D3DLOCK_DONOTWAIT); }},
    };
    for (const auto& [point, call] : cases) {
        // Armed for one pass of the loop only: the destructor disarms the point before the next
        // case, so faults do not pile up.
        platform::faults::Scoped fault(point, D3DERR_DEVICELOST);
        EXPECT_EQ(call(), D3DERR_DEVICELOST) << point;
    }
    // Calls that fail through a fault must not write their results; otherwise a caller would own a
    // surface or context it was told it did not get.
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(dc, nullptr);
    // Has to come before the Reset calls below: a held back buffer makes Reset answer
    // D3DERR_INVALIDCALL, which would hide both expected results.
    backBuffer->Release();
    {
        platform::faults::Scoped fault(faults::kReset, E_OUTOFMEMORY);
        EXPECT_EQ(device->Reset(&params), E_OUTOFMEMORY);
    }
    // The same call succeeds once the fault is out of scope, so the failed attempt left the device
    // usable.
    EXPECT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    texture->Release();
    device->Release();
}

TEST_F(DeviceTest, CreateDeviceFaultsNarrowToATypeOrACombination)
{
    HWND hwnd = MakeWindow(64, 48);
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS params = ResetParams(64, 48);
    namespace faults = platform::d3d::faults;
    // Releases a created device at once, so each attempt starts without one from the attempt
    // before, and only the result code is passed on.
    auto attempt = [&](D3DDEVTYPE type, DWORD behaviour) {
        IDirect3DDevice9* device = nullptr;
        HRESULT result = direct3d->CreateDevice(D3DADAPTER_DEFAULT, type, hwnd, behaviour, &params, &device);
        if (device)
            device->Release();
        return result;
    };
    {
        // Without a code of its own the fault answers D3DERR_NOTAVAILABLE. It is tied to the HAL
        // type, so REF with the same behaviour flags still succeeds.
        platform::faults::Scoped fault(faults::CreateDeviceFault(D3DDEVTYPE_HAL));
        EXPECT_EQ(attempt(D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING), D3DERR_NOTAVAILABLE);
        EXPECT_EQ(attempt(D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING), D3D_OK);
    }
    {
        // Narrowed further to a type together with its behaviour flags: SW with mixed processing
        // fails, SW with hardware processing does not.
        platform::faults::Scoped fault(faults::CreateDeviceFault(D3DDEVTYPE_SW, D3DCREATE_MIXED_VERTEXPROCESSING),
                                       D3DERR_INVALIDCALL);
        EXPECT_EQ(attempt(D3DDEVTYPE_SW, D3DCREATE_MIXED_VERTEXPROCESSING), D3DERR_INVALIDCALL);
        EXPECT_EQ(attempt(D3DDEVTYPE_SW, D3DCREATE_HARDWARE_VERTEXPROCESSING), D3D_OK);
    }
    {
        // The plain point is not tied to a type, so it also stops the REF type that the HAL fault
        // let through.
        platform::faults::Scoped fault(faults::kCreateDevice);
        EXPECT_EQ(attempt(D3DDEVTYPE_REF, D3DCREATE_HARDWARE_VERTEXPROCESSING), D3DERR_NOTAVAILABLE);
    }
    EXPECT_EQ(attempt(D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING),
              D3DERR_INVALIDCALL)
        << "one vertex processing mode at a time";
    {
        platform::faults::Scoped fault(faults::kDirect3DCreate9);
        EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    }
    direct3d->Release();
}

TEST_F(DeviceTest, WindowedDeviceTakesItsSizeFromTheWindow)
{
    HWND hwnd = MakeWindow(200, 100);
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    // Zero sizes and an unknown format leave the choice to CreateDevice, which writes what it
    // chose back into params; the checks below read it from there.
    D3DPRESENT_PARAMETERS params = ResetParams(0, 0);
    params.Windowed = TRUE;
    params.BackBufferFormat = D3DFMT_UNKNOWN;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &params, &device),
              D3D_OK);
    EXPECT_EQ(params.BackBufferWidth, 200u);
    EXPECT_EQ(params.BackBufferHeight, 100u);
    EXPECT_EQ(params.BackBufferFormat, D3DFMT_X8R8G8B8);
    device->Release();
    direct3d->Release();
}

TEST_F(DeviceTest, RecordingDeviceLogsEveryCallInOrderAndForwardsIt)
{
    // Declared before the device because it must outlive it: the device goes on writing here after
    // StopRecording.
    platform::d3d::CallLog log;
    platform::d3d::StartRecording(&log);
    IDirect3DDevice9* device = MakeDevice();
    {
        // Makes a second creation fail while recording is on, to show that refused calls are
        // logged together with their result.
        platform::faults::Scoped refuse(platform::d3d::faults::CreateDeviceFault(D3DDEVTYPE_HAL));
        IDirect3DDevice9* refused = MakeDevice();
        EXPECT_EQ(refused, nullptr);
    }
    // Stops recording for devices made later. The one already made keeps logging, which is why the
    // calls below still show up.
    platform::d3d::StopRecording();
    ASSERT_NE(device, nullptr);

    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    D3DMATRIX world{};
    world._11 = 3.0f;
    world._44 = 1.0f;
    device->SetTransform(D3DTS_WORLD, &world);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(0x142);
    const Vertex142 strip[3] = {{1, 2, 3, 0xFF00FF00u, 0, 0}, {4, 5, 6, 0, 1, 0}, {7, 8, 9, 0, 1, 1}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 1, strip, sizeof(Vertex142));
    device->EndScene();
    device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(1), 0);

    const std::vector<std::string> texts = log.Texts();
    // Two creations and the eight device calls above, so index 9 is the refused SetRenderState. A
    // successful call has no result in its text; a failed one ends in an arrow and the error name.
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[0], "CreateDevice(0, D3DDEVTYPE_HAL, object, 0x00000040)");
    EXPECT_EQ(texts[1], "CreateDevice(0, D3DDEVTYPE_HAL, object, 0x00000040) -> D3DERR_NOTAVAILABLE");
    EXPECT_EQ(texts[2], "SetRenderState(D3DRS_LIGHTING, 0)");
    EXPECT_EQ(texts[3], "SetTransform(D3DTS_WORLD, [3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1])");
    EXPECT_EQ(texts[4], "Clear(0, null, 3, 0xFF000000, 1, 0)");
    EXPECT_EQ(texts[9], "SetRenderState(1, 0) -> D3DERR_INVALIDCALL");

    // A strip of one triangle takes three vertices, so 3 * 24 = 72 bytes must have been copied
    // into the log entry.
    const auto draws = log.Find("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->ints[0], D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(draws[0]->ints[1], 1u);
    ASSERT_EQ(draws[0]->data.size(), sizeof strip);
    Vertex142 first{};
    // Copied out instead of cast, so the bytes need no particular alignment.
    std::memcpy(&first, draws[0]->data.data(), sizeof first);
    EXPECT_EQ(first.colour, 0xFF00FF00u);
    EXPECT_EQ(log.Find("SetTransform")[0]->floats[0], 3.0f);
    EXPECT_EQ(log.Count("CreateDevice"), 2);
    EXPECT_EQ(log.Calls()[9].result, D3DERR_INVALIDCALL);

    // States read back through the recording device and without it.
    DWORD lighting = TRUE;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, FALSE);
    // DeviceState has to see through the recording device to the state of the real one; the values
    // prove the calls were forwarded and not just logged.
    const platform::render::DrawState* state = platform::d3d::DeviceState(device);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->world._11, 3.0f);
    EXPECT_EQ(state->fvf, 0x142u);
    device->Release();
}
