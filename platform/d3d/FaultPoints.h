// The fault switches of Direct3D 9 and the utility library (see
// platform/faults.h). Arm a point with the HRESULT the call should answer;
// where a call answers no code, any code makes it fail.
#pragma once

#include <string>

#include "platform/d3d9.h"

namespace platform::d3d::faults {

// The module and its export missing (the kernel's own switches).
inline const std::string kLoadD3d9 = "kernel.LoadLibraryA:d3d9.dll";
inline const std::string kFindDirect3DCreate9 = "kernel.GetProcAddress:Direct3DCreate9";

// Direct3DCreate9 answers null.
inline const std::string kDirect3DCreate9 = "d3d9.Direct3DCreate9";

// CreateDevice refuses every combination; CreateDeviceFault narrows it to one
// device type ("d3d9.CreateDevice:HAL") or one type and behaviour
// ("d3d9.CreateDevice:HAL:HARDWARE"). Types HAL, REF, SW; behaviours
// HARDWARE, MIXED, SOFTWARE.
inline const std::string kCreateDevice = "d3d9.CreateDevice";
std::string CreateDeviceFault(D3DDEVTYPE type);
std::string CreateDeviceFault(D3DDEVTYPE type, DWORD behaviourFlags);

// Device calls answering the armed code instead of succeeding.
inline const std::string kReset = "d3d9.Reset";
inline const std::string kPresent = "d3d9.Present";
inline const std::string kTestCooperativeLevel = "d3d9.TestCooperativeLevel";
inline const std::string kBeginScene = "d3d9.BeginScene";
inline const std::string kGetBackBuffer = "d3d9.GetBackBuffer";
inline const std::string kGetDepthStencilSurface = "d3d9.GetDepthStencilSurface";
inline const std::string kSurfaceGetDC = "d3d9.Surface.GetDC";
inline const std::string kLockRect = "d3d9.Texture.LockRect";

// S_OK when `point` is not armed; otherwise the armed code, or `fallback`
// when the code armed is not a failure (the switches' default code is 1).
HRESULT InjectedFailure(const std::string& point, HRESULT fallback = D3DERR_INVALIDCALL);

// The utility library.
inline const std::string kCreateTexture = "d3dx9.D3DXCreateTexture";
inline const std::string kCreateTextureFromFile = "d3dx9.D3DXCreateTextureFromFileExA";
inline const std::string kCreateSprite = "d3dx9.D3DXCreateSprite";

} // namespace platform::d3d::faults
