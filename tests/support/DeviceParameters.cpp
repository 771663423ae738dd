/*
 * Fills in Direct3D 9 present parameters for a given size and window, starting from zeroes so that
 * unset fields have a defined value.
 */
#include "tests/support/DeviceParameters.h"

namespace testsupport {

D3DPRESENT_PARAMETERS BackBufferParameters(int width, int height, HWND window)
{
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = static_cast<UINT>(width);
    params.BackBufferHeight = static_cast<UINT>(height);
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    // Direct3D 9 allows this swap effect with a single back buffer only.
    params.SwapEffect = D3DSWAPEFFECT_COPY;
    params.hDeviceWindow = window;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    params.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    return params;
}

} // namespace testsupport
