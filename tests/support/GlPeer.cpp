/*
 * Replays a recorded Direct3D 9 frame through OpenGL without a window. Init opens a software
 * OpenGL context, builds a framebuffer, a shader program that imitates the fixed-function stage
 * and the textures, then has DrawList turn the recorded calls into draws that carry their full
 * state. Draw issues those draws, comparing each with the one before to skip settings that already
 * hold, and Pixels reads the result. Both need an Init that returned true, and work on the context
 * Init made current, so they belong on the same thread while it stays current.
 */
#include "tests/support/GlPeer.h"

// Must come before glcorearb.h, which declares the OpenGL functions themselves only when this is
// defined; without it there are just function pointer types.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/matrix.h"
#include "platform/d3d/DefaultStates.h"
#include "platform/render/stages.h"

namespace rendertest {

namespace {

using platform::d3d::RecordedCall;
using platform::render::BlendFactor;
using platform::render::Compare;
using platform::render::CullMode;
using platform::render::RasterState;

// Positions in screen space are moved by half a pixel: the back buffer's
// pixel centres lie on whole coordinates, OpenGL's half-way between them.
// Depth goes from 0..w to OpenGL's -w..w.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 diffuse;
layout(location = 2) in vec2 texCoord;
uniform mat4 worldViewProjection;
uniform bool screenSpace;
uniform vec2 size;
out vec4 colour;
out vec2 uv;
void main() {
    vec4 clip;
    if (screenSpace) {
        float w = 1.0 / position.w;
        clip = vec4(((position.x + 0.5) / size.x * 2.0 - 1.0) * w, (1.0 - (position.y + 0.5) / size.y * 2.0) * w,
                    (position.z * 2.0 - 1.0) * w, w);
    } else {
        clip = worldViewProjection * vec4(position.xyz, 1.0);
        clip.x += clip.w / size.x;
        clip.y -= clip.w / size.y;
        clip.z = clip.z * 2.0 - clip.w;
    }
    gl_Position = clip;
    colour = diffuse;
    uv = texCoord;
}
)";

// Texture stage 0: operations 0 disable, 1 select argument 1, 2 select
// argument 2, 3 modulate; arguments 0 diffuse, 1 texture.
const char* kFragmentShader = R"(#version 330 core
in vec4 colour;
in vec2 uv;
uniform sampler2D image;
uniform bool textured;
uniform ivec3 colourStage;
uniform ivec3 alphaStage;
out vec4 result;
vec4 argument(int a, vec4 texel) { return a == 1 ? texel : colour; }
vec4 operation(ivec3 stage, vec4 texel) {
    if (stage.x == 1) return argument(stage.y, texel);
    if (stage.x == 2) return argument(stage.z, texel);
    if (stage.x == 3) return argument(stage.y, texel) * argument(stage.z, texel);
    return colour;
}
void main() {
    vec4 texel = textured ? texture(image, uv) : vec4(1.0);
    if (colourStage.x == 0) {
        result = colour;
        return;
    }
    result = vec4(operation(colourStage, texel).rgb, operation(alphaStage, texel).a);
}
)";

// One draw with a snapshot of the state in force when it was recorded, so that Draw can issue it
// without looking back at earlier calls.
struct GlDraw {
    RasterState state;
    int texture; // index into the frame's textures; -1: none
    platform::render::VertexLayout layout;
    float matrix[16];
    GLenum mode;
    GLsizei count;
    // Points into the frame's list of calls; the vertex bytes are read from there on each Draw.
    const RecordedCall* call;
};

// The frame's draws with the states each is made with, as the device keeps them.
std::vector<GlDraw> DrawList(const RecordedFrame& frame)
{
    // Starts from the device's defaults, so a state the frame never sets still has its value.
    platform::render::DrawState state{};
    platform::d3d::SetDefaultStates(state);
    int texture = -1;
    std::vector<GlDraw> draws;
    for (const RecordedCall& call : frame.calls) {
        const std::vector<std::uint64_t>& i = call.ints;
        if (FAILED(call.result))
            continue;
        if (call.method == "SetRenderState") {
            state.renderStates[i[0]] = static_cast<DWORD>(i[1]);
        } else if (call.method == "SetTextureStageState") {
            state.stageStates[i[0]][i[1]] = static_cast<DWORD>(i[2]);
        } else if (call.method == "SetSamplerState") {
            state.samplerStates[i[0]][i[1]] = static_cast<DWORD>(i[2]);
        } else if (call.method == "SetTransform" && call.floats.size() == 16) {
            D3DMATRIX* slot = i[0] == D3DTS_WORLD ? &state.world : i[0] == D3DTS_VIEW ? &state.view : &state.projection;
            std::memcpy(slot, call.floats.data(), sizeof *slot);
        } else if (call.method == "SetFVF") {
            state.fvf = static_cast<DWORD>(i[0]);
        } else if (call.method == "SetTexture" && i[0] == 0) {
            // A null texture handle unbinds, which becomes -1; otherwise the handle becomes a
            // position in the frame's textures. Only stage 0 is followed, the one stage the
            // fragment shader has.
            texture = i[1] ? frame.TextureIndex(i[1]) : -1;
        } else if (call.method == "DrawPrimitiveUP") {
            GlDraw d{};
            // A format the device does not draw was not drawn there either.
            if (!platform::render::DecodeVertexFormat(state.fvf, static_cast<int>(i[3]), d.layout))
                continue;
            d.state = platform::render::CompileState(state);
            d.texture = texture;
            // Vertices are row vectors, so the factors stand in the order they apply: world first,
            // then view, then projection.
            float viewProjection[16];
            platform::MultiplyMatrices(&state.view.m[0][0], &state.projection.m[0][0], viewProjection);
            platform::MultiplyMatrices(&state.world.m[0][0], viewProjection, d.matrix);
            d.mode = i[0] == D3DPT_TRIANGLEFAN ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP;
            // A fan or strip of n triangles has n + 2 vertices: a rectangle of 2 triangles is
            // drawn with 4.
            d.count = static_cast<GLsizei>(i[1] + 2);
            d.call = &call;
            draws.push_back(d);
        }
    }
    return draws;
}

GLenum BlendFrom(BlendFactor f)
{
    switch (f) {
    case BlendFactor::Zero:
        return GL_ZERO;
    case BlendFactor::One:
        return GL_ONE;
    case BlendFactor::SrcAlpha:
        return GL_SRC_ALPHA;
    case BlendFactor::InvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    }
    return GL_ONE;
}

GLenum CompareFrom(Compare c)
{
    switch (c) {
    case Compare::Never:
        return GL_NEVER;
    case Compare::Less:
        return GL_LESS;
    case Compare::Equal:
        return GL_EQUAL;
    case Compare::LessEqual:
        return GL_LEQUAL;
    case Compare::Greater:
        return GL_GREATER;
    case Compare::NotEqual:
        return GL_NOTEQUAL;
    case Compare::GreaterEqual:
        return GL_GEQUAL;
    case Compare::Always:
        return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

// The log is written only on failure, so Init can compile both shaders into one string and test it
// once. The shader name is returned either way and belongs to the caller.
GLuint Compile(GLenum kind, const char* source, std::string& log)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetShaderInfoLog(shader, sizeof text, nullptr, text);
        log = text;
    }
    return shader;
}

} // namespace

// Owns the display, the context and the OpenGL objects made in it. The glDelete calls ignore the
// name 0, so objects Init never got to need no test of their own.
struct GlPeer::Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    int width = 0, height = 0;
    GLuint framebuffer = 0, colour = 0, depth = 0;
    GLuint program = 0, vertexArray = 0, buffer = 0;
    GLint matrixAt = -1, screenSpaceAt = -1, sizeAt = -1, texturedAt = -1, colourStageAt = -1, alphaStageAt = -1;
    std::vector<GLuint> textures;
    std::vector<GlDraw> draws;
    std::size_t vertexBytes = 0;

    // Objects go first, while their context is still current; then the context is released and
    // destroyed and its display closed.
    ~Context()
    {
        if (context != EGL_NO_CONTEXT) {
            if (!textures.empty())
                glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
            glDeleteBuffers(1, &buffer);
            glDeleteVertexArrays(1, &vertexArray);
            glDeleteProgram(program);
            glDeleteFramebuffers(1, &framebuffer);
            glDeleteRenderbuffers(1, &colour);
            glDeleteRenderbuffers(1, &depth);
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
        // The next peer's display reads LP_NUM_THREADS again.
        if (display != EGL_NO_DISPLAY)
            eglTerminate(display);
    }
};

// Defined here, where Context is complete: the unique_ptr needs its destructor, which the header
// cannot supply.
GlPeer::GlPeer() = default;
GlPeer::~GlPeer() = default;

bool GlPeer::Init(int threads, const RecordedFrame& frame, int width, int height)
{
    // A repeated Init tears the old display down before the environment changes, so that the new
    // one is set up under the new thread count.
    gl.reset();
    auto fail = [&](const std::string& why) {
        failure = why;
        gl.reset();
        return false;
    };
    // Mesa reads these when the display is initialised, so they have to be in place before
    // eglInitialize. They change the environment of the whole process and overwrite earlier
    // values.
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return fail("no eglGetPlatformDisplayEXT");
    // From here on gl holds what is created, so fail can release it at any step.
    gl = std::make_unique<Context>();
    Context& c = *gl;
    c.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (c.display == EGL_NO_DISPLAY || !eglInitialize(c.display, &major, &minor))
        return fail("no surfaceless EGL display");
    // EGL starts out bound to OpenGL ES; without this call the context below would be asked of the
    // wrong API.
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail("EGL offers no OpenGL");
    // The surface type has to be named: left out, it defaults to window surfaces, and no window
    // exists here.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(c.display, configAttributes, &config, 1, &configs) || configs < 1)
        return fail("no EGL configuration for OpenGL");
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    c.context = eglCreateContext(c.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (c.context == EGL_NO_CONTEXT)
        return fail("no OpenGL 3.3 core context");
    if (!eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context))
        return fail("cannot use the context");
    // The environment only asks for llvmpipe. The name can be read now that a context is current,
    // and another renderer is refused.
    if (RendererName().find("llvmpipe") == std::string::npos)
        return fail("the renderer is " + RendererName());

    c.width = width;
    c.height = height;
    glGenRenderbuffers(1, &c.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, c.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &c.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, c.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glGenFramebuffers(1, &c.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, c.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c.colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return fail("incomplete framebuffer");
    // A context made current without a surface starts with an empty viewport, so nothing would be
    // drawn without this.
    glViewport(0, 0, width, height);

    std::string log;
    GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader, log);
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader, log);
    if (!log.empty())
        return fail("shader: " + log);
    c.program = glCreateProgram();
    glAttachShader(c.program, vertex);
    glAttachShader(c.program, fragment);
    glLinkProgram(c.program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(c.program, GL_LINK_STATUS, &linked);
    if (!linked)
        return fail("the shaders do not link");
    glUseProgram(c.program);
    c.matrixAt = glGetUniformLocation(c.program, "worldViewProjection");
    c.screenSpaceAt = glGetUniformLocation(c.program, "screenSpace");
    c.sizeAt = glGetUniformLocation(c.program, "size");
    c.texturedAt = glGetUniformLocation(c.program, "textured");
    c.colourStageAt = glGetUniformLocation(c.program, "colourStage");
    c.alphaStageAt = glGetUniformLocation(c.program, "alphaStage");
    glUniform2f(c.sizeAt, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(glGetUniformLocation(c.program, "image"), 0);
    // The core profile has no default vertex array; without one bound, attribute set-up and draws
    // are errors.
    glGenVertexArrays(1, &c.vertexArray);
    glBindVertexArray(c.vertexArray);
    glGenBuffers(1, &c.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, c.buffer);

    // Every level of every texture, once.
    for (const RecordedTexture& t : frame.textures) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        GLsizei w = static_cast<GLsizei>(t.width), h = static_cast<GLsizei>(t.height);
        for (std::size_t level = 0; level < t.levels.size(); ++level) {
            // A 32-bit 0xAARRGGBB texel lies in memory as blue, green, red, alpha, hence GL_BGRA.
            // Four bytes a texel also keep any row width within the default row alignment of 4.
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         t.levels[level].data());
            // Sizes halve down to 1 and stay there: 256 x 64 gets to 4 x 1 at level 6, then 2 x 1.
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        // Ends the chain at the last level given. By default OpenGL expects levels down to 1 x 1,
        // and a shorter chain would make the texture incomplete under a mipmap filter. One level
        // gives 0.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(t.levels.size()) - 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Same order as the frame's textures, so GlDraw's index serves here as well.
        c.textures.push_back(name);
    }
    c.draws = DrawList(frame);
    // Room for the data plus one stride per draw, because Draw may skip up to stride - 1 bytes to
    // align its start.
    for (const GlDraw& d : c.draws)
        c.vertexBytes += d.call->data.size() + static_cast<std::size_t>(d.call->ints[3]);
    if (glGetError() != GL_NO_ERROR)
        return fail("OpenGL refused the set-up");
    return true;
}

std::string GlPeer::RendererName() const
{
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

void GlPeer::Draw(std::uint32_t clearColour)
{
    Context& c = *gl;
    glBindFramebuffer(GL_FRAMEBUFFER, c.framebuffer);
    // glClear obeys the depth mask, and the last draw of an earlier frame may have left it off.
    glDepthMask(GL_TRUE);
    // Red, green and blue come from the low three bytes, the top one is ignored: 0x00336699 clears
    // to 0.2, 0.4, 0.6.
    glClearColor(static_cast<float>((clearColour >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((clearColour >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(clearColour & 0xFF) / 255.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // This frame's vertices, each draw's own after the last one's, on a whole
    // number of its vertices so that a draw starts at a vertex index.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.vertexBytes), nullptr, GL_STREAM_DRAW);
    std::size_t at = 0;
    // With no draw before it, the first one sets everything, so nothing is assumed about what an
    // earlier Draw left.
    const GlDraw* last = nullptr;
    for (const GlDraw& d : c.draws) {
        const RasterState& s = d.state;
        const bool first = last == nullptr;
        const RasterState& was = first ? s : last->state;
        if (first || s.depthTest != was.depthTest || s.depthWrite != was.depthWrite ||
            s.depthCompare != was.depthCompare) {
            // Function and mask are set only with the test on. That is enough: with the test off
            // OpenGL writes no depth, and turning it on again is a change that brings both up to
            // date.
            if (s.depthTest) {
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(CompareFrom(s.depthCompare));
                glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
            } else {
                glDisable(GL_DEPTH_TEST);
            }
        }
        if (first || s.blend != was.blend || s.srcBlend != was.srcBlend || s.dstBlend != was.dstBlend) {
            if (s.blend)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            // Set even while blending is off, so that the previous draw's factors are those OpenGL
            // holds when the next comparison is made.
            glBlendFunc(BlendFrom(s.srcBlend), BlendFrom(s.dstBlend));
        }
        // The picture is the back buffer's way up, so clockwise is as it looks.
        if (first || s.cull != was.cull) {
            if (s.cull == CullMode::None) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                // The faces to drop must count as back faces, so the front is the opposite
                // winding: culling clockwise makes counter-clockwise the front.
                glFrontFace(s.cull == CullMode::Clockwise ? GL_CCW : GL_CW);
            }
        }
        if (first || s.colorOp != was.colorOp || s.colorArg1 != was.colorArg1 || s.colorArg2 != was.colorArg2 ||
            s.alphaOp != was.alphaOp || s.alphaArg1 != was.alphaArg1 || s.alphaArg2 != was.alphaArg2) {
            // The enumerators are passed as plain numbers and must agree with the operation and
            // argument numbers in the fragment shader.
            glUniform3i(c.colourStageAt, static_cast<int>(s.colorOp), static_cast<int>(s.colorArg1),
                        static_cast<int>(s.colorArg2));
            glUniform3i(c.alphaStageAt, static_cast<int>(s.alphaOp), static_cast<int>(s.alphaArg1),
                        static_cast<int>(s.alphaArg2));
        }
        if (first || d.texture != last->texture || s.addressU != was.addressU || s.addressV != was.addressV ||
            s.mipmapping != was.mipmapping) {
            glUniform1i(c.texturedAt, d.texture >= 0 ? 1 : 0);
            if (d.texture >= 0) {
                glBindTexture(GL_TEXTURE_2D, c.textures[d.texture]);
                auto wrap = [](platform::render::Addressing a) {
                    return a == platform::render::Addressing::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
                };
                // Wrapping and filtering belong to the texture object, not to the unit, so they
                // are set again whenever another texture is bound.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(s.addressU));
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(s.addressV));
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                s.mipmapping ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
            }
        }
        const platform::render::VertexLayout& layout = d.layout;
        if (first || !(layout == last->layout)) {
            glUniform1i(c.screenSpaceAt, layout.pretransformed ? 1 : 0);
            glEnableVertexAttribArray(0);
            // Offsets count from the start of the buffer; the first vertex index in glDrawArrays
            // picks out the draw's part, so a layout shared with the previous draw needs no new
            // pointers.
            glVertexAttribPointer(0, layout.pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE, layout.stride, nullptr);
            if (layout.diffuseOffset >= 0) {
                glEnableVertexAttribArray(1);
                glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, layout.stride,
                                      reinterpret_cast<const void*>(static_cast<std::size_t>(layout.diffuseOffset)));
            } else {
                glDisableVertexAttribArray(1);
                glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);
            }
            if (layout.texCoordOffset >= 0) {
                glEnableVertexAttribArray(2);
                glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, layout.stride,
                                      reinterpret_cast<const void*>(static_cast<std::size_t>(layout.texCoordOffset)));
            } else {
                glDisableVertexAttribArray(2);
                glVertexAttrib2f(2, 0.0f, 0.0f);
            }
        }
        // Rows of a row-vector matrix, read by OpenGL as columns, make the transpose that the
        // shader's matrix * vector needs, so no transposing is asked for. Pretransformed draws do
        // not use it.
        if (!layout.pretransformed)
            glUniformMatrix4fv(c.matrixAt, 1, GL_FALSE, d.matrix);
        const std::size_t stride = static_cast<std::size_t>(layout.stride);
        // Rounds up to a whole number of vertices: after 50 bytes, a stride of 20 starts at byte
        // 60, which is vertex 3.
        at = (at + stride - 1) / stride * stride;
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(d.call->data.size()),
                        d.call->data.data());
        glDrawArrays(d.mode, static_cast<GLint>(at / stride), d.count);
        at += d.call->data.size();
        last = &d;
    }
    glFinish();
}

std::vector<std::uint32_t> GlPeer::Pixels() const
{
    const Context& c = *gl;
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(c.width) * c.height);
    glBindFramebuffer(GL_FRAMEBUFFER, c.framebuffer);
    glReadPixels(0, 0, c.width, c.height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    // OpenGL's rows start at the bottom.
    std::vector<std::uint32_t> pixels(rows.size());
    for (int y = 0; y < c.height; ++y)
        std::memcpy(&pixels[static_cast<std::size_t>(y) * c.width],
                    &rows[static_cast<std::size_t>(c.height - 1 - y) * c.width], c.width * 4u);
    // Blending may leave other alpha values in the framebuffer; the top byte is forced to 255, as
    // in the pictures ReadPng gives.
    for (std::uint32_t& p : pixels)
        p |= 0xFF000000u;
    return pixels;
}

} // namespace rendertest
