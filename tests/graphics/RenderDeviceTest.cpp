/*
 * Drives RenderDevice through start-up, resize, loss, recovery and release, and checks what it
 * asks of Direct3D. Each test makes a window, usually runs Init, and forces failures with scoped
 * faults that end with their block, so nesting decides which calls fail when. Results are seen in
 * three ways: the ordered call log that StartRecording fills, the device's state read back, and
 * the notes that registered resources write when a device is lost or reset. Text sent to stderr is
 * captured around the step under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics/DeviceResource.h"
#include "graphics/RenderDevice.h"
#include "platform/d3d/FaultPoints.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/d3dx9.h"
#include "platform/faults.h"
#include "platform/kernel.h"
#include "platform/log.h"
#include "tests/support/GraphicsSupport.h"
#include "tests/support/LogLines.h"

namespace {

namespace faults = platform::d3d::faults;

class RenderDeviceTest : public graphicstest::GraphicsTest {
protected:
    void TearDown() override
    {
        // Recording is stopped before the base class tears down, because the recorder was given
        // the address of log, which dies with the fixture.
        platform::d3d::StopRecording();
        GraphicsTest::TearDown();
    }

    std::vector<std::string> Methods() const
    {
        std::vector<std::string> methods;
        for (const auto& call : log.Calls())
            methods.push_back(call.method);
        return methods;
    }

    platform::d3d::CallLog log;
};

// The references the module table holds for d3d9.dll (other tests may leave some).
int LoadCount()
{
    // Counting destroys the count, so it is rebuilt afterwards. This call adds one reference
    // itself: with 2 held, the loop frees 3, two loads put the original 2 back and 2 is returned.
    HMODULE module = LoadLibraryA("d3d9.dll");
    int count = 0;
    while (FreeLibrary(module))
        ++count;
    for (int i = 1; i < count; ++i)
        LoadLibraryA("d3d9.dll");
    return count - 1;
}

// Notes every notification in one shared list.
class NotedResource : public DeviceResource {
public:
    // The list is borrowed and must outlive the resource. Several resources share one, so the
    // notes also show the order in which they were called.
    NotedResource(const char* resourceName, std::vector<std::string>* notes) : name(resourceName), list(notes) {}
    bool OnLostDevice(RenderDevice*) override
    {
        list->push_back(name + " lost");
        return true;
    }
    bool OnResetDevice(RenderDevice*) override
    {
        list->push_back(name + " reset");
        return true;
    }

private:
    std::string name;
    std::vector<std::string>* list;
};

// The full sequence of default-state calls, in order, with enum values as raw numbers: the 5 for
// D3DRS_ALPHAFUNC is D3DCMP_GREATER and the light's leading 3 is D3DLIGHT_DIRECTIONAL. The bare
// SetTransform is a marker that ExpectDefaultStatesAt matches by prefix. Adding, removing or
// reordering a default state means changing this list, and the positions used below follow from
// its size.
const std::vector<std::string> kDefaultStateTexts = {
    "SetRenderState(D3DRS_ZENABLE, 1)",
    "SetRenderState(D3DRS_ZWRITEENABLE, 1)",
    "SetRenderState(D3DRS_ALPHAREF, 0)",
    "SetRenderState(D3DRS_ALPHAFUNC, 5)",
    "SetRenderState(D3DRS_AMBIENT, 0x00888888)",
    "SetRenderState(D3DRS_LIGHTING, 1)",
    "SetRenderState(D3DRS_CULLMODE, 3)",
    "SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, 1)",
    "SetRenderState(D3DRS_MULTISAMPLEMASK, 0x7FFFFFFF)",
    "SetTransform",
    "SetMaterial({1 1 1 1 0.1 0.1 0.1 1 1 1 1 1 0 0 0 0 10})",
    "SetRenderState(D3DRS_SPECULARMATERIALSOURCE, 0)",
    "SetLight(0, {3 1 1 1 0 1 1 1 0 0.5 0.5 0.5 0 0 0 0 0 -1 0 0 0 0 0 0 0 0})",
    "LightEnable(0, 1)",
    "SetTexture(0, null)",
    "SetTextureStageState(0, D3DTSS_COLOROP, 4)",
    "SetTextureStageState(0, D3DTSS_COLORARG1, 2)",
    "SetTextureStageState(0, D3DTSS_COLORARG2, 0)",
    "SetTextureStageState(0, D3DTSS_ALPHAOP, 1)",
    "SetTextureStageState(0, D3DTSS_ALPHAARG1, 2)",
    "SetSamplerState(0, D3DSAMP_MINFILTER, 2)",
    "SetSamplerState(0, D3DSAMP_MAGFILTER, 2)",
    "SetSamplerState(0, D3DSAMP_MIPFILTER, 2)",
};

// The texts from `first` on match the default states (the view matrix by method only).
void ExpectDefaultStatesAt(const std::vector<std::string>& texts, std::size_t first)
{
    // Guards the indexing below. A failed ASSERT leaves this helper and not the calling test, so a
    // caller that reads further checks the size again.
    ASSERT_GE(texts.size(), first + kDefaultStateTexts.size());
    for (std::size_t i = 0; i < kDefaultStateTexts.size(); ++i) {
        if (kDefaultStateTexts[i] == "SetTransform")
            EXPECT_EQ(texts[first + i].rfind("SetTransform(D3DTS_VIEW, ", 0), 0u) << texts[first + i];
        else
            EXPECT_EQ(texts[first + i], kDefaultStateTexts[i]);
    }
}

} // namespace

TEST_F(RenderDeviceTest, InitFallsBackOverTypesThenBehavioursAndAppliesTheDefaults)
{
    HWND hwnd = MakeWindow(640, 480);
    // Every HAL attempt fails while this lives, which forces the move to the next device type.
    platform::faults::Scoped noHardware(faults::CreateDeviceFault(D3DDEVTYPE_HAL));
    platform::d3d::StartRecording(&log);
    RenderDevice renderDevice;
    ASSERT_TRUE(renderDevice.Init(hwnd, 640, 480, false));

    const auto attempts = log.Find("CreateDevice");
    ASSERT_EQ(attempts.size(), 4u);
    // For each device type the behaviours are tried in this order, so three HAL failures come
    // before the first REF attempt.
    const DWORD behaviours[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    for (int i = 0; i < 3; ++i) {
        // ints follows the argument positions of CreateDevice: 1 is the device type and 3 the
        // behaviour flags.
        EXPECT_EQ(attempts[i]->ints[1], D3DDEVTYPE_HAL);
        EXPECT_EQ(attempts[i]->ints[3], behaviours[i]);
        EXPECT_TRUE(FAILED(attempts[i]->result));
    }
    EXPECT_EQ(attempts[3]->ints[1], D3DDEVTYPE_REF);
    EXPECT_EQ(attempts[3]->ints[3], D3DCREATE_HARDWARE_VERTEXPROCESSING);
    EXPECT_EQ(attempts[3]->result, D3D_OK);

    // Defaults, then the resize: reset, defaults again, surfaces, projection, viewport.
    const std::vector<std::string> texts = log.Texts();
    // The four CreateDevice calls take texts 0 to 3. With 23 default states, the first set fills 4
    // to 26, Reset is 27, the second set fills 28 to 50 and four calls remain.
    ExpectDefaultStatesAt(texts, 4);
    std::size_t at = 4 + kDefaultStateTexts.size();
    ASSERT_GT(texts.size(), at);
    EXPECT_EQ(texts[at], "Reset(640, 480)");
    // A Direct3D 9 reset returns device state to its defaults, so the whole set has to be applied
    // again.
    ExpectDefaultStatesAt(texts, at + 1);
    at += 1 + kDefaultStateTexts.size();
    const std::vector<std::string> tail(texts.begin() + static_cast<long>(at), texts.end());
    ASSERT_EQ(tail.size(), 4u);
    EXPECT_EQ(tail[0], "GetBackBuffer(0, 0, 0)");
    EXPECT_EQ(tail[1], "GetDepthStencilSurface()");
    EXPECT_EQ(tail[2].rfind("SetTransform(D3DTS_PROJECTION, ", 0), 0u);
    EXPECT_EQ(tail[3], "SetViewport({0 0 640 480 0 1})");
}

TEST_F(RenderDeviceTest, DefaultStatesReachTheDevice)
{
    HWND hwnd = MakeWindow(640, 480);
    RenderDevice renderDevice;
    ASSERT_TRUE(renderDevice.Init(hwnd, 640, 480, false));
    const platform::render::DrawState* state = platform::d3d::DeviceState(renderDevice.device);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->renderStates[D3DRS_ALPHAFUNC], D3DCMP_GREATER);
    EXPECT_EQ(state->renderStates[D3DRS_AMBIENT], 0x00888888u);
    EXPECT_EQ(state->stageStates[0][D3DTSS_COLORARG2], D3DTA_DIFFUSE);
    EXPECT_EQ(state->stageStates[0][D3DTSS_ALPHAOP], D3DTOP_DISABLE);
    EXPECT_EQ(state->samplerStates[0][D3DSAMP_MIPFILTER], D3DTEXF_LINEAR);
    EXPECT_TRUE(state->lightEnabled[0]);
    EXPECT_EQ(state->lights[0].Direction.y, -1.0f);
    EXPECT_EQ(state->material.Power, 10.0f);
    const D3DXVECTOR3 eye(0, 20, -60), at(0, 15, 0), up(0, 1, 0);
    D3DXMATRIX view;
    // The view is built from the same eye, target and up vector, so it can be compared exactly.
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(state->view.m[k / 4][k % 4], view.m[k / 4][k % 4]);
    EXPECT_NE(renderDevice.backBuffer, nullptr);
    EXPECT_NE(renderDevice.depthStencil, nullptr);
}

TEST_F(RenderDeviceTest, BackBufferProjectionAndViewportFollowTheClientArea)
{
    HWND hwnd = MakeWindow(320, 200);
    RenderDevice renderDevice;
    // Init is given 640 by 480, but the window's client area of 320 by 200 decides the final size.
    ASSERT_TRUE(renderDevice.Init(hwnd, 640, 480, false));
    EXPECT_EQ(renderDevice.presentParams.BackBufferWidth, 320u);
    EXPECT_EQ(renderDevice.presentParams.BackBufferHeight, 200u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(renderDevice.backBuffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 320u);
    EXPECT_EQ(desc.Height, 200u);
    D3DMATRIX projection{};
    renderDevice.device->GetTransform(D3DTS_PROJECTION, &projection);
    // For a perspective projection _22 is the cotangent of half the vertical angle, here 1 /
    // tan(22.5 degrees), about 2.414, and _11 is that divided by the aspect ratio, 320 / 200 =
    // 1.6.
    EXPECT_NEAR(projection._22 / projection._11, 320.0f / 200.0f, 1e-6f);
    EXPECT_NEAR(projection._22, 1.0f / std::tan(0.7853982f / 2), 1e-6f);
    D3DVIEWPORT9 viewport{};
    renderDevice.device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 320u);
    EXPECT_EQ(viewport.Height, 200u);
}

TEST_F(RenderDeviceTest, PresentParametersForFullScreenAndWindowed)
{
    HWND hwnd = MakeWindow(320, 200);
    RenderDevice fullScreen;
    // The windowed case below differs in swap effect, device window, Windowed flag and
    // presentation interval, so a change to how either mode is set up has to be checked against
    // both.
    ASSERT_TRUE(fullScreen.Init(hwnd, 640, 480, false));
    const D3DPRESENT_PARAMETERS& full = fullScreen.presentParams;
    EXPECT_EQ(full.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(full.BackBufferCount, 1u);
    EXPECT_EQ(full.SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_EQ(full.hDeviceWindow, hwnd);
    EXPECT_EQ(full.Windowed, FALSE);
    EXPECT_EQ(full.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(full.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    EXPECT_EQ(full.PresentationInterval, D3DPRESENT_INTERVAL_ONE);

    RenderDevice windowed;
    ASSERT_TRUE(windowed.Init(hwnd, 640, 480, true));
    const D3DPRESENT_PARAMETERS& window = windowed.presentParams;
    EXPECT_EQ(window.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(window.hDeviceWindow, nullptr);
    EXPECT_EQ(window.Windowed, TRUE);
    EXPECT_EQ(window.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    EXPECT_EQ(window.BackBufferWidth, 320u) << "the client area, after the resize";
}

TEST_F(RenderDeviceTest, InitFailsWhenTheModuleTheExportOrTheObjectIsMissing)
{
    HWND hwnd = MakeWindow(64, 48);
    // The points follow Init's order: load the module, find its entry function, create the
    // Direct3D object. A failure at a later point leaves the earlier acquisitions to undo.
    for (const std::string& point : {faults::kLoadD3d9, faults::kFindDirect3DCreate9, faults::kDirect3DCreate9}) {
        platform::faults::Scoped fault(point);
        RenderDevice renderDevice;
        EXPECT_FALSE(renderDevice.Init(hwnd, 64, 48, false)) << point;
        EXPECT_EQ(renderDevice.device, nullptr);
        renderDevice.ReleaseAll();
        renderDevice.ReleaseAll();
        EXPECT_EQ(renderDevice.d3dModule, nullptr);
        EXPECT_EQ(renderDevice.direct3d, nullptr);
    }
}

TEST_F(RenderDeviceTest, InitFailsAfterNineRefusalsAndReleasesCleanly)
{
    HWND hwnd = MakeWindow(64, 48);
    platform::faults::Scoped refuse(faults::kCreateDevice);
    platform::d3d::StartRecording(&log);
    const int loadsBefore = LoadCount();
    RenderDevice renderDevice;
    EXPECT_FALSE(renderDevice.Init(hwnd, 64, 48, false));
    // Three behaviours for each of three device types make nine attempts.
    EXPECT_EQ(log.Count("CreateDevice"), 9);
    EXPECT_EQ(renderDevice.device, nullptr);
    // A failed Init keeps the module and leaves it for ReleaseAll to free, which the load counts
    // before and after confirm.
    ASSERT_NE(renderDevice.d3dModule, nullptr);
    EXPECT_EQ(LoadCount(), loadsBefore + 1);
    renderDevice.ReleaseAll();
    EXPECT_EQ(renderDevice.d3dModule, nullptr);
    EXPECT_EQ(renderDevice.direct3d, nullptr);
    EXPECT_EQ(LoadCount(), loadsBefore) << "ReleaseAll freed the module";
}

TEST_F(RenderDeviceTest, AResetFailingDuringInitLeavesTheBackBufferNull)
{
    HWND hwnd = MakeWindow(64, 48);
    platform::faults::Scoped fault(faults::kReset, E_OUTOFMEMORY);
    RenderDevice renderDevice;
    testing::internal::CaptureStderr();
    // Init still succeeds when the reset in its resize step fails, so its result does not promise
    // surfaces; callers have to test backBuffer.
    EXPECT_TRUE(renderDevice.Init(hwnd, 64, 48, false));
    EXPECT_EQ(testsupport::WithoutTimeStamps(testing::internal::GetCapturedStderr()),
              "quorin: warning: debug output: E_OUTOFMEMORY\n");
    EXPECT_NE(renderDevice.device, nullptr);
    EXPECT_EQ(renderDevice.backBuffer, nullptr);
    EXPECT_EQ(renderDevice.depthStencil, nullptr);
}

TEST_F(RenderDeviceTest, FailedResetWritesTheTextOfItsCode)
{
    HWND hwnd = MakeWindow(64, 48);
    RenderDevice renderDevice;
    ASSERT_TRUE(renderDevice.Init(hwnd, 64, 48, false));
    // An empty text marks a code for which nothing is written, though ResetDevice still fails.
    // Each other text occurs once, because an immediate repeat is not written again, as
    // AFailedRecoveryLeavesTheSurfacesNullAndIsTriedAgain shows.
    const std::vector<std::pair<HRESULT, std::string>> cases = {
        {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
        {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_FAIL, ""},
        {D3DERR_NOTAVAILABLE, ""},
    };
    for (const auto& [code, text] : cases) {
        platform::faults::Scoped fault(faults::kReset, code);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(renderDevice.ResetDevice());
        const std::string written = testsupport::WithoutTimeStamps(testing::internal::GetCapturedStderr());
        EXPECT_EQ(written, text.empty() ? "" : "quorin: warning: debug output: " + text + "\n");
        EXPECT_EQ(renderDevice.backBuffer, nullptr);
        EXPECT_EQ(renderDevice.depthStencil, nullptr);
    }
    // With the fault gone, a device whose resets failed can be reset and gets its surfaces back.
    EXPECT_TRUE(renderDevice.ResetDevice());
    EXPECT_NE(renderDevice.backBuffer, nullptr);
}

TEST_F(RenderDeviceTest, LossIsRecoveredOnlyOnceTheDeviceCanBeReset)
{
    HWND hwnd = MakeWindow(64, 48);
    RenderDevice renderDevice;
    ASSERT_TRUE(renderDevice.Init(hwnd, 64, 48, false));
    std::vector<std::string> notes;
    // Declared after the device and the notes, so they are destroyed first, while both still
    // exist.
    NotedResource first("A", &notes), second("B", &notes);
    renderDevice.AddResource(&first);
    renderDevice.AddResource(&second);

    // Present reports the loss until the test ends; the inner scopes change what
    // TestCooperativeLevel answers.
    platform::faults::Scoped lost(faults::kPresent, D3DERR_DEVICELOST);
    {
        // While the device answers D3DERR_DEVICELOST it cannot be reset yet, so frames pass
        // without telling the resources.
        platform::faults::Scoped stillLost(faults::kTestCooperativeLevel, D3DERR_DEVICELOST);
        renderDevice.PresentAndRecover(hwnd);
        renderDevice.PresentAndRecover(hwnd);
    }
    EXPECT_TRUE(notes.empty());
    {
        platform::faults::Scoped resettable(faults::kTestCooperativeLevel, D3DERR_DEVICENOTRESET);
        renderDevice.PresentAndRecover(hwnd);
    }
    // One recovery resets the device twice, and each time both resources hear of the loss before
    // either hears of the reset.
    const std::vector<std::string> twice = {"A lost", "B lost", "A reset", "B reset",
                                            "A lost", "B lost", "A reset", "B reset"};
    EXPECT_EQ(notes, twice);
    EXPECT_NE(renderDevice.backBuffer, nullptr);
    renderDevice.ReleaseAll();
    EXPECT_EQ(renderDevice.resources.size(), 0);
}

// A resource leaves the list when it is destroyed, so a later reset calls
// only the living; one that outlives the device (the floating images live
// until process exit) has nothing left to leave.
TEST_F(RenderDeviceTest, ADestroyedResourceLeavesTheList)
{
    HWND hwnd = MakeWindow(64, 48);
    // Held by pointer so that the device can be destroyed before the resource registered with it.
    auto renderDevice = std::make_unique<RenderDevice>();
    ASSERT_TRUE(renderDevice->Init(hwnd, 64, 48, false));
    std::vector<std::string> notes;
    NotedResource outliving("A", &notes);
    renderDevice->AddResource(&outliving);
    {
        NotedResource shortLived("B", &notes);
        renderDevice->AddResource(&shortLived);
        EXPECT_EQ(renderDevice->resources.size(), 2);
    }
    EXPECT_EQ(renderDevice->resources.size(), 1);
    // A direct ResetDevice tells each resource once, unlike the two rounds of PresentAndRecover.
    EXPECT_TRUE(renderDevice->ResetDevice());
    EXPECT_EQ(notes, (std::vector<std::string>{"A lost", "A reset"}));
    // From here outliving lasts longer than its device; its destructor then runs with no list to
    // leave.
    renderDevice.reset();
}

TEST_F(RenderDeviceTest, PresentWithoutLossAndOtherCodesChangeNothing)
{
    HWND hwnd = MakeWindow(64, 48);
    RenderDevice renderDevice;
    ASSERT_TRUE(renderDevice.Init(hwnd, 64, 48, false));
    std::vector<std::string> notes;
    NotedResource resource("A", &notes);
    renderDevice.AddResource(&resource);
    // The device would allow a reset throughout, so what holds recovery back is that Present did
    // not return D3DERR_DEVICELOST.
    platform::faults::Scoped resettable(faults::kTestCooperativeLevel, D3DERR_DEVICENOTRESET);
    renderDevice.PresentAndRecover(hwnd);
    {
        platform::faults::Scoped otherFailure(faults::kPresent, D3DERR_DRIVERINTERNALERROR);
        renderDevice.PresentAndRecover(hwnd);
    }
    EXPECT_TRUE(notes.empty());
}

TEST_F(RenderDeviceTest, AFailedRecoveryLeavesTheSurfacesNullAndIsTriedAgain)
{
    HWND hwnd = MakeWindow(64, 48);
    RenderDevice renderDevice;
    ASSERT_TRUE(renderDevice.Init(hwnd, 64, 48, false));
    std::vector<std::string> notes;
    NotedResource resource("A", &notes);
    renderDevice.AddResource(&resource);
    platform::faults::Scoped lost(faults::kPresent, D3DERR_DEVICELOST);
    platform::faults::Scoped resettable(faults::kTestCooperativeLevel, D3DERR_DEVICENOTRESET);
    {
        // Narrower than the two faults above: when it ends, the loss remains but the reset can
        // succeed.
        platform::faults::Scoped failing(faults::kReset, D3DERR_DEVICELOST);
        testing::internal::CaptureStderr();
        renderDevice.PresentAndRecover(hwnd);
        // The reset failed twice with the same text: told once.
        EXPECT_EQ(testsupport::WithoutTimeStamps(testing::internal::GetCapturedStderr()),
                  "quorin: error: the render device was lost\n"
                  "quorin: warning: debug output: D3DERR_DEVICELOST\n");
    }
    EXPECT_EQ(renderDevice.backBuffer, nullptr);
    // Both resets are attempted, and each tells of the loss before it fails.
    EXPECT_EQ(notes, (std::vector<std::string>{"A lost", "A lost"})) << "no reset is reported after a failure";
    notes.clear();
    renderDevice.PresentAndRecover(hwnd);
    EXPECT_NE(renderDevice.backBuffer, nullptr);
    EXPECT_EQ(notes.size(), 4u);
}

TEST_F(RenderDeviceTest, ResetStopsWhenASurfaceCannotBeHad)
{
    HWND hwnd = MakeWindow(64, 48);
    RenderDevice renderDevice;
    ASSERT_TRUE(renderDevice.Init(hwnd, 64, 48, false));
    std::vector<std::string> notes;
    NotedResource resource("A", &notes);
    renderDevice.AddResource(&resource);
    // Reset itself succeeds here and a later step fails, so the resource hears of the loss but not
    // of a reset.
    for (const std::string& point : {faults::kGetBackBuffer, faults::kGetDepthStencilSurface}) {
        platform::faults::Scoped fault(point);
        notes.clear();
        EXPECT_FALSE(renderDevice.ResetDevice()) << point;
        EXPECT_EQ(notes, std::vector<std::string>{"A lost"});
    }
    EXPECT_EQ(renderDevice.depthStencil, nullptr);
}

// The operator hears of a loss once, however many frames it lasts, and of
// the reset that ends it.
TEST_F(RenderDeviceTest, ALossAndItsResetAreLoggedOnceEach)
{
    HWND hwnd = MakeWindow(64, 48);
    RenderDevice renderDevice;
    ASSERT_TRUE(renderDevice.Init(hwnd, 64, 48, false));
    platform::log::Configure(true, false);
    // Captured after Init, so start-up output does not enter the counts.
    testing::internal::CaptureStderr();
    {
        platform::faults::Scoped lost(faults::kPresent, D3DERR_DEVICELOST);
        {
            platform::faults::Scoped notYet(faults::kTestCooperativeLevel, D3DERR_DEVICELOST);
            for (int frame = 0; frame < 3; ++frame)
                renderDevice.PresentAndRecover(hwnd);
        }
        platform::faults::Scoped resettable(faults::kTestCooperativeLevel, D3DERR_DEVICENOTRESET);
        renderDevice.PresentAndRecover(hwnd);
    }
    // A frame after the faults have ended must add no line.
    renderDevice.PresentAndRecover(hwnd);
    const std::string log = testing::internal::GetCapturedStderr();
    const auto count = [&](const std::string& text) {
        std::size_t found = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count("quorin: error: the render device was lost\n"), 1u) << log;
    EXPECT_EQ(count("quorin: the render device was reset\n"), 1u) << log;
    // Two line ends in all mean that nothing else was written, even though one recovery resets the
    // device twice.
    EXPECT_EQ(count("\n"), 2u) << log;
}
