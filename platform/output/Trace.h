// The frame trace (--trace-frame N FILE): every call made to the Direct3D 9
// device while frame N runs, with its arguments and vertex data, as text.
// A debugging aid for anyone chasing a wrong picture: diff the traces of two
// runs, or read the states in force at the draw that goes wrong.
//
// Format: plain text, one item per line, '\n' line ends.
//
//   # quorin trace of frame N
//   K CALL
//   K.I FIELDS
//   # end of frame N: C calls
//
// K counts the frame's calls from 0. CALL is the method with its arguments:
// states, transforms and primitive types by the platform's names, other
// values as numbers, objects as "object" or "null", structures member by
// member ("SetRenderState(D3DRS_CULLMODE, 2)", "SetTransform(D3DTS_WORLD,
// [1 0 0 0 ...])"), and " -> CODE" appended when the call failed. After each
// accepted DrawPrimitiveUP come its vertices, one line each, I counting from
// 0, with the fields of the vertex format set by the last SetFVF, in memory
// order, each a keyword and its values:
//
//   xyz X Y Z | xyzrhw X Y Z RHW     position
//   normal X Y Z                     when the format has a normal
//   diffuse 0xAARRGGBB               when it has a diffuse colour
//   tex U V                          when it has a texture-coordinate pair
//
// Floating-point values have 9 significant digits, enough to read back the
// exact value. Frames are numbered from 0 as the dumps are.
#pragma once

namespace platform::render {

// Starts tracing when the options ask for it: opens the file and makes the
// devices created from now on report their calls. A file that cannot be
// opened or written is an output failure: the run goes on and ends with
// status 3.
void StartTrace();
// Closes the file; safe to repeat.
void StopTrace();

} // namespace platform::render
