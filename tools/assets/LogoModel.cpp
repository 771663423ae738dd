/*
 * Builds a coin-shaped mesh in memory and prints it as a text-format DirectX .x file. Two caps and
 * a rim are appended to one vertex list and one face list, and the writer walks those lists
 * several times for positions, materials, normals and texture coordinates. The sections refer to
 * each other by index alone, so the order of vertices, faces and materials must stay the same
 * throughout. With 48 segments the model has 196 vertices and 144 faces.
 */
#include "LogoModel.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kSegments = 48;
constexpr float kRadius = 1.0f;
constexpr float kHalfDepth = 0.12f;
constexpr float kPi = 3.14159265f;

// Filled by position in braces, so reordering the fields would silently mix up coordinates,
// normals and texture coordinates.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

struct Face {
    std::vector<int> corners;
    // Index into the materials in the order they are written: 0 the picture, 1 the plain metal.
    int material;
};

struct Model {
    std::vector<Vertex> vertices;
    std::vector<Face> faces;
};

// A flat cap facing +z or -z; the face wears the picture, the back is plain.
void AddCap(Model& m, float z, bool front)
{
    // Indices are relative to what the model already holds, so parts can be added one after
    // another.
    const int centre = static_cast<int>(m.vertices.size());
    const float nz = front ? -1.0f : 1.0f;
    m.vertices.push_back({0, 0, z, 0, 0, nz, 0.5f, 0.5f});
    for (int i = 0; i < kSegments; ++i) {
        const float a = 2.0f * kPi * i / kSegments;
        const float x = kRadius * std::cos(a);
        const float y = kRadius * std::sin(a);
        // Maps the circle into the unit square of the picture, with v growing downward: the top
        // point (0, 1) gets (0.5, 0). This fits only while kRadius is 1.
        m.vertices.push_back({x, y, z, 0, 0, nz, 0.5f + 0.5f * x, 0.5f - 0.5f * y});
    }
    for (int i = 0; i < kSegments; ++i) {
        const int a = centre + 1 + i;
        // The modulo closes the fan: the last triangle returns to the first rim point.
        const int b = centre + 1 + (i + 1) % kSegments;
        // Clockwise seen from the side the cap faces (left-handed, front at -z).
        if (front)
            m.faces.push_back({{centre, b, a}, 0});
        else
            m.faces.push_back({{centre, a, b}, 1});
    }
}

// The rim has vertices of its own because its normals point outward, while those of the caps point
// along z; sharing them would shade the edge as if it were rounded.
void AddRim(Model& m)
{
    const int first = static_cast<int>(m.vertices.size());
    // One column more than there are segments: the last repeats the first position with u = 1
    // instead of 0, so the texture does not run backwards across the seam.
    for (int i = 0; i <= kSegments; ++i) {
        const float a = 2.0f * kPi * i / kSegments;
        const float c = std::cos(a);
        const float s = std::sin(a);
        const float u = static_cast<float>(i) / kSegments;
        m.vertices.push_back({kRadius * c, kRadius * s, -kHalfDepth, c, s, 0, u, 0});
        m.vertices.push_back({kRadius * c, kRadius * s, kHalfDepth, c, s, 0, u, 1});
    }
    for (int i = 0; i < kSegments; ++i) {
        const int a = first + 2 * i;
        // Goes round the quad's outline, a + 3 before a + 2; in numerical order the edges would
        // cross. The first quad is 98, 99, 101, 100.
        m.faces.push_back({{a, a + 1, a + 3, a + 2}, 1});
    }
}

Model Medallion()
{
    Model m;
    AddCap(m, -kHalfDepth, true);
    AddCap(m, kHalfDepth, false);
    AddRim(m);
    return m;
}

// The arrays arrive as plain pointers, so the caller must supply four colour and three specular
// values. The fields are positional in the format, and a null texture leaves out the file name
// block.
void WriteMaterial(std::FILE* f, const char* name, const float colour[4], float power, const float specular[3],
                   const char* texture)
{
    std::fprintf(f, "  Material %s {\n", name);
    std::fprintf(f, "   %.6f;%.6f;%.6f;%.6f;;\n", colour[0], colour[1], colour[2], colour[3]);
    std::fprintf(f, "   %.6f;\n", power);
    std::fprintf(f, "   %.6f;%.6f;%.6f;;\n", specular[0], specular[1], specular[2]);
    std::fprintf(f, "   0.000000;0.000000;0.000000;;\n");
    if (texture)
        std::fprintf(f, "   TextureFilename {\n    \"%s\";\n   }\n", texture);
    std::fprintf(f, "  }\n");
}

template <typename Item, typename Print>
void WriteList(std::FILE* f, const std::vector<Item>& items, Print print)
{
    for (size_t i = 0; i < items.size(); ++i) {
        std::fputs("  ", f);
        print(items[i]);
        // Adds a comma between items and a semicolon after the last, on top of whatever the item
        // printed itself: a position ends in ";," and the final one in ";;".
        std::fputs(i + 1 < items.size() ? ",\n" : ";\n", f);
    }
}

} // namespace

bool WriteLogoModel(const std::string& path, const std::string& faceTexture)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    std::FILE* f = file.get();
    const Model m = Medallion();
    std::fputs("xof 0303txt 0032\n\n", f);
    std::fputs("// The installation's logo: a medallion bearing the emblem.\n\n", f);
    std::fputs("Frame Logo {\n FrameTransformMatrix {\n", f);
    std::fputs("  1.000000,0.000000,0.000000,0.000000,\n  0.000000,1.000000,0.000000,0.000000,\n", f);
    std::fputs("  0.000000,0.000000,1.000000,0.000000,\n  0.000000,0.000000,0.000000,1.000000;;\n }\n\n", f);
    std::fputs("Mesh Medallion {\n", f);
    std::fprintf(f, " %zu;\n", m.vertices.size());
    WriteList(f, m.vertices, [f](const Vertex& v) { std::fprintf(f, "%.6f;%.6f;%.6f;", v.x, v.y, v.z); });
    std::fprintf(f, " %zu;\n", m.faces.size());
    WriteList(f, m.faces, [f](const Face& face) {
        // The corner count comes first, as triangles and quads share the list: the first front
        // triangle prints as 3;0,2,1; and a rim quad starts with 4.
        std::fprintf(f, "%zu;", face.corners.size());
        for (size_t i = 0; i < face.corners.size(); ++i)
            std::fprintf(f, i + 1 < face.corners.size() ? "%d," : "%d;", face.corners[i]);
    });
    // The 2 must match the number of WriteMaterial calls below.
    std::fputs("\n MeshMaterialList {\n  2;\n", f);
    std::fprintf(f, "  %zu;\n", m.faces.size());
    WriteList(f, m.faces, [f](const Face& face) { std::fprintf(f, "%d", face.material); });
    const float faceColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float rimColour[4] = {0.72f, 0.54f, 0.20f, 1.0f};
    const float shine[3] = {1.0f, 0.93f, 0.78f};
    // Written first, so this is material 0, the one the front cap uses.
    WriteMaterial(f, "Face", faceColour, 24.0f, shine, faceTexture.c_str());
    WriteMaterial(f, "Rim", rimColour, 48.0f, shine, nullptr);
    std::fputs(" }\n\n MeshNormals {\n", f);
    std::fprintf(f, "  %zu;\n", m.vertices.size());
    WriteList(f, m.vertices, [f](const Vertex& v) { std::fprintf(f, "%.6f;%.6f;%.6f;", v.nx, v.ny, v.nz); });
    std::fprintf(f, "  %zu;\n", m.faces.size());
    // Normals are stored one per vertex in the same order, so the faces repeat their position
    // indices here.
    WriteList(f, m.faces, [f](const Face& face) {
        std::fprintf(f, "%zu;", face.corners.size());
        for (size_t i = 0; i < face.corners.size(); ++i)
            std::fprintf(f, i + 1 < face.corners.size() ? "%d," : "%d;", face.corners[i]);
    });
    std::fputs(" }\n\n MeshTextureCoords {\n", f);
    std::fprintf(f, "  %zu;\n", m.vertices.size());
    WriteList(f, m.vertices, [f](const Vertex& v) { std::fprintf(f, "%.6f;%.6f;", v.u, v.v); });
    // Closes the texture coordinates, the mesh and the enclosing frame.
    std::fputs(" }\n}\n}\n", f);
    return std::ferror(f) == 0;
}
