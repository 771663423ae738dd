// The X model reader: the shipped logo, the format's features the reader
// honours, and files that must be refused without harm.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/d3dx/MeshXFile.h"

namespace {

using platform::xfile::Model;
using platform::xfile::Parse;

// Reads in binary mode so that no byte is changed. A file that cannot be opened gives an empty
// string, which then shows up as a failed Parse.
std::string ReadSourceFile(const char* relative)
{
    std::ifstream in(std::string(QUORIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sixteen bytes of header and a newline: the magic, the version with the text form, and the float
// size in bits.
const char* const kHeader = "xof 0303txt 0032\n";

// One quad and one triangle with two materials, the second shared by name.
const char* const kTwoMaterials = R"(
template Unused { <3D82AB43-62DA-11CF-AB39-0020AF71E433> DWORD n; }
Material Shared { 0.0;0.0;1.0;1.0;; 8.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
Frame Moved {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,30,1;; }
  Mesh Quad {
    5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;2;2;;
    2; 4;0,1,2,3;, 3;2,3,4;;
    MeshMaterialList {
      2; 2; 0,1;;
      Material { 1.0;0.0;0.0;0.5;; 12.0; 1.0;1.0;1.0;; 0.1;0.2;0.3;; TextureFilename { "bark.bmp"; } }
      { Shared }
    }
    MeshTextureCoords { 5; 0;0;, 1;0;, 1;1;, 0;1;, 0.5;0.5;; }
  }
}
)";

TEST(XFile, ReadsTheShippedLogo)
{
    Model m;
    std::string error;
    ASSERT_TRUE(Parse(ReadSourceFile("data/logo.x"), m, error)) << error;
    EXPECT_EQ(m.vertices.size(), 196u);
    // The caps have 48 triangles each and the rim has 48 quads of two triangles, so 192 triangles
    // and 576 indices.
    EXPECT_EQ(m.indices.size(), 3u * (48u + 48u + 2u * 48u));  // two caps and a rim of quads
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_EQ(m.materials[0].textureFile, "logo.bmp");
    EXPECT_EQ(m.materials[1].textureFile, "");
    EXPECT_TRUE(m.hasNormals);
    EXPECT_TRUE(m.hasTexCoords);
    // Face materials index the materials array, so with two materials only 0 and 1 are valid.
    for (uint32_t material : m.faceMaterials)
        EXPECT_LT(material, 2u);
}

TEST(XFile, TriangulatesPlacesAndResolvesMaterials)
{
    Model m;
    std::string error;
    ASSERT_TRUE(Parse(std::string(kHeader) + kTwoMaterials, m, error)) << error;
    ASSERT_EQ(m.vertices.size(), 5u);
    // The frame's translation moves every vertex.
    EXPECT_FLOAT_EQ(m.vertices[2].position[0], 11.0f);
    // The matrix keeps its translation in the fourth row, (10, 20, 30). Vertex 2 at (1, 1, 0)
    // therefore ends up at (11, 21, 30).
    EXPECT_FLOAT_EQ(m.vertices[2].position[1], 21.0f);
    EXPECT_FLOAT_EQ(m.vertices[2].position[2], 30.0f);
    // The quad becomes a fan of two triangles, the triangle stays one.
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 2, 3, 4}));
    // Materials are held per triangle, not per face of the file: the quad's entry is repeated for
    // both halves, so 0, 1 becomes 0, 0, 1.
    EXPECT_EQ(m.faceMaterials, (std::vector<uint32_t>{0, 0, 1}));
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_FLOAT_EQ(m.materials[0].diffuse[3], 0.5f);
    EXPECT_FLOAT_EQ(m.materials[0].power, 12.0f);
    // A material lists four diffuse values, the power, three specular and three emissive values,
    // so 0.3 is the last emissive one.
    EXPECT_FLOAT_EQ(m.materials[0].emissive[2], 0.3f);
    EXPECT_EQ(m.materials[0].textureFile, "bark.bmp");
    // The second material is a reference by name to Shared, declared outside the mesh; its blue of
    // 1.0 shows that the reference was followed.
    EXPECT_FLOAT_EQ(m.materials[1].diffuse[2], 1.0f);
    EXPECT_FALSE(m.hasNormals);
    EXPECT_TRUE(m.hasTexCoords);
    EXPECT_FLOAT_EQ(m.vertices[4].uv[0], 0.5f);
}

TEST(XFile, ShortMaterialListRepeatsItsLastEntryAndNoListGivesOneMaterial)
{
    // Two faces but only one entry in the material list: the second face has to take over entry 0.
    const std::string shortList = std::string(kHeader) +
        "Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;;\n"
        " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }";
    Model m;
    std::string error;
    ASSERT_TRUE(Parse(shortList, m, error)) << error;
    EXPECT_EQ(m.faceMaterials, (std::vector<uint32_t>{0, 0}));

    const std::string noList = std::string(kHeader) + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; }";
    // Parses into the model that was just filled. The exact sizes below also show that the earlier
    // faces and materials were replaced, not added to.
    ASSERT_TRUE(Parse(noList, m, error)) << error;
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.faceMaterials, (std::vector<uint32_t>{0}));
}

TEST(XFile, RefusesBadFiles)
{
    // A valid mesh, so the cases built on it can fail only because of what surrounds it: the
    // header or the size of the file.
    const std::string mesh = "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; }";
    const struct {
        const char* what;
        // Each text departs from a valid file in one respect. The count 4000000000 still fits in
        // 32 bits, so it has to be refused for its size, not as a number that cannot be read.
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"short header", "xof 0303"},
        {"wrong magic", "xif 0303txt 0032\n" + mesh},
        {"text body under a binary header", "xof 0303bin 0032\n" + mesh},
        {"compressed text", "xof 0303tzip0032\n" + mesh},
        {"compressed binary", "xof 0303bzip0032\n" + mesh},
        {"no mesh", std::string(kHeader) + "Frame { }"},
        {"absurd vertex count", std::string(kHeader) + "Mesh { 4000000000; 0;0;0;; 1; 3;0,0,0;; }"},
        {"vertex count beyond the data", std::string(kHeader) + "Mesh { 300; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; }"},
        {"absurd face count", std::string(kHeader) + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 99999999; 3;0,1,2;; }"},
        {"absurd corner count", std::string(kHeader) + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 70000;0,1,2;; }"},
        {"negative count", std::string(kHeader) + "Mesh { -3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; }"},
        {"fractional count", std::string(kHeader) + "Mesh { 2.5; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; }"},
        {"index out of range", std::string(kHeader) + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,3;; }"},
        {"degenerate face", std::string(kHeader) + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 2;0,1;; }"},
        {"material index out of range",
         std::string(kHeader) + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;;"
                                " MeshMaterialList { 1; 1; 5;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
        {"materials missing",
         std::string(kHeader) + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; MeshMaterialList { 3; 1; 0;; } }"},
        {"unknown material reference",
         std::string(kHeader) + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Nowhere } } }"},
        {"texture coordinates short",
         std::string(kHeader) + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 3; 0;0;; } }"},
        {"normal index out of range",
         std::string(kHeader) + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }"},
        {"bad number", std::string(kHeader) + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1e999;0;; 1; 3;0,1,2;; }"},
        {"unterminated string", std::string(kHeader) + "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"a; } }"},
        {"unterminated object", std::string(kHeader) + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;;"},
        {"stray character", std::string(kHeader) + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; @ }"},
        {"deep nesting", std::string(kHeader) + [] {
             // Each Frame opens inside the one before, 100000 deep and never closed. A reader that
             // recursed without a limit would run out of stack here.
             std::string s;
             for (int i = 0; i < 100000; ++i)
                 s += "Frame {";
             return s;
         }()},
        {"too large", std::string(kHeader) + mesh + std::string(platform::xfile::kMaxFileBytes, ' ')},
    };
    for (const auto& c : cases) {
        Model m;
        std::string error;
        EXPECT_FALSE(Parse(c.bytes, m, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // Several cases go wrong only after good vertices have been read, for instance in the
        // texture coordinates. None of that geometry may be left in the model.
        EXPECT_TRUE(m.vertices.empty() && m.indices.empty()) << c.what;
    }
}

// Writes the binary form token by token.
class BinaryX {
public:
    // The fixed part is 12 characters long, so the float size always sits at offset 12, where
    // Floats looks for it.
    explicit BinaryX(const char* floatBits = "0032") { bytes = std::string("xof 0303bin ") + floatBits; }
    // Codes and numbers are copied as the machine stores them, which fits the format's
    // little-endian order only on a little-endian machine.
    BinaryX& Code(uint16_t code) { return Raw(&code, 2); }
    // A name is its code, a 32-bit length and the characters without a terminator: "Mesh" takes 2
    // + 4 + 4 = 10 bytes.
    BinaryX& Name(const std::string& name) { return Code(1).Count(name.size()).Raw(name.data(), name.size()); }
    // Built like a name under another code, but followed by a separate closing code that the
    // length does not count.
    BinaryX& String(const std::string& text) { return Code(2).Count(text.size()).Raw(text.data(), text.size()).Code(20); }
    BinaryX& Open() { return Code(10); }
    BinaryX& Close() { return Code(11); }
    // A list has one code and one count for all its values, then four bytes for each value.
    BinaryX& Ints(std::initializer_list<uint32_t> values)
    {
        Code(6).Count(values.size());
        for (uint32_t v : values)
            Raw(&v, 4);
        return *this;
    }
    BinaryX& Floats(std::initializer_list<double> values)
    {
        Code(7).Count(values.size());
        for (double v : values) {
            // The header decides the width, so one call serves both forms: nine values take 36
            // bytes under "0032" and 72 under "0064".
            if (bytes.compare(12, 4, "0064") == 0) {
                Raw(&v, 8);
            } else {
                const float f = static_cast<float>(v);
                Raw(&f, 4);
            }
        }
        return *this;
    }
    // Public and independent of the data that follows, so the bad-file cases can announce more
    // than they deliver.
    BinaryX& Count(size_t n)
    {
        const uint32_t count = static_cast<uint32_t>(n);
        return Raw(&count, 4);
    }
    // The other writers all end up here. Returning the object is what lets the calls be chained.
    BinaryX& Raw(const void* data, size_t size)
    {
        bytes.append(static_cast<const char*>(data), size);
        return *this;
    }

    std::string bytes;
};

// The binary spelling of a triangle with one textured material.
std::string BinaryTriangle(const char* floatBits)
{
    BinaryX x(floatBits);
    // This first block is also named Mesh but holds only declarations. The reader has to pass over
    // it and take its geometry from the Mesh named Tri below.
    x.Code(31).Name("Mesh").Open().Code(5).Raw("0123456789abcdef", 16).Code(41).Name("n").Code(20)
        .Code(52).Code(41).Name("faces").Code(14).Name("n").Code(15).Code(20).Close();
    // Lists do not follow the fields: the last one holds the face count 1, the corner count 3 and
    // the corners 0, 1, 2, so the reader has to take values singly.
    x.Name("Mesh").Name("Tri").Open().Ints({3}).Floats({0, 0, 0, 1, 0, 0, 1, 2.5, 0}).Ints({1, 3, 0, 1, 2});
    x.Name("MeshMaterialList").Open().Ints({1, 1, 0});
    // Eleven floats in one list: four diffuse, the power 8, three specular and three emissive.
    x.Name("Material").Open().Floats({1, 0.5, 0.25, 1, 8, 0, 0, 0, 0, 0, 0});
    x.Name("TextureFilename").Open().String("bark.bmp").Close();
    // The first Close ends the material and the second its list; the mesh itself stays open for
    // the texture coordinates.
    x.Close().Close();
    x.Name("MeshTextureCoords").Open().Ints({3}).Floats({0, 0, 1, 0, 1, 1}).Close();
    x.Close();
    return x.bytes;
}

TEST(XFile, ReadsTheBinaryFormWithEitherFloatSize)
{
    for (const char* bits : {"0032", "0064"}) {
        Model m;
        std::string error;
        ASSERT_TRUE(Parse(BinaryTriangle(bits), m, error)) << bits << ": " << error;
        ASSERT_EQ(m.vertices.size(), 3u);
        // 2.5 is exact in both widths, so a wrong value here means that the floats were read at
        // the wrong size or offset.
        EXPECT_FLOAT_EQ(m.vertices[2].position[1], 2.5f);
        EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
        ASSERT_EQ(m.materials.size(), 1u);
        EXPECT_FLOAT_EQ(m.materials[0].diffuse[2], 0.25f);
        EXPECT_FLOAT_EQ(m.materials[0].power, 8.0f);
        EXPECT_EQ(m.materials[0].textureFile, "bark.bmp");
        EXPECT_TRUE(m.hasTexCoords);
        EXPECT_FLOAT_EQ(m.vertices[2].uv[1], 1.0f);
    }
}

TEST(XFile, RefusesBadBinaryFiles)
{
    const std::string whole = BinaryTriangle("0032");
    // Starts where the 16-byte header ends and stops at size - 3, so each cut damages at least the
    // last two Close codes. Cuts inside a code, a count or a value are all included.
    for (size_t cut = 16; cut + 2 < whole.size(); ++cut) {
        Model m;
        std::string error;
        EXPECT_FALSE(Parse(std::string_view(whole).substr(0, cut), m, error)) << "cut at " << cut;
    }
    const struct {
        const char* what;
        // The list claims 0x40000000 values; times four bytes that is 2^32, which wraps to 0 in
        // 32-bit arithmetic and would pass a careless length check. The name's length of
        // 0xFFFFFFFF tests the same kind of sum.
        std::string bytes;
    } cases[] = {
        {"float size", "xof 0303bin 0016"},
        {"list longer than the file", BinaryX().Name("Mesh").Open().Code(6).Count(0x40000000).Count(3).bytes},
        {"name longer than the file", BinaryX().Code(1).Count(0xFFFFFFFF).bytes},
        {"unknown token", BinaryX().Name("Mesh").Open().Code(99).bytes},
        {"cut token code", BinaryX().Raw("\x01", 1).bytes},
        {"infinite float", [] {
             BinaryX x;
             x.Name("Mesh").Open().Ints({3});
             // The bit pattern of positive infinity as a 32-bit float. It stands where the first
             // vertex coordinate belongs.
             const uint32_t infinity = 0x7F800000u;
             x.Code(7).Count(1).Raw(&infinity, 4);
             return x.bytes;
         }()},
    };
    for (const auto& c : cases) {
        Model m;
        std::string error;
        EXPECT_FALSE(Parse(c.bytes, m, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(XFile, TemplatesWithArraysAreSkipped)
{
    // The template uses the name Mesh, array members with bracketed sizes, and an open [...] list.
    // The real mesh after it must still be the one that is read.
    const std::string text = std::string(kHeader) +
        "template Mesh {\n <3D82AB44-62DA-11CF-AB39-0020AF71E433>\n DWORD nVertices;\n"
        " array Vector vertices[nVertices];\n DWORD nFaces;\n array MeshFace faces[nFaces];\n [...]\n}\n"
        "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; }";
    Model m;
    std::string error;
    ASSERT_TRUE(Parse(text, m, error)) << error;
    EXPECT_EQ(m.vertices.size(), 3u);
    EXPECT_FALSE(Parse(std::string(kHeader) + "Mesh { 3; [0;0;0;], 1;0;0;, 1;1;0;; 1; 3;0,1,2;; }", m, error))
        << "brackets belong to templates only";
}

// Whatever a damaged file holds, a model that comes out is whole: every index
// names a vertex and every face a material.
TEST(XFile, DamagedFilesGiveAnErrorOrAConsistentModel)
{
    const std::string originals[] = {ReadSourceFile("data/logo.x"), BinaryTriangle("0032")};
    // A fixed seed makes the damage the same on each run, so a failure can be repeated.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after very few steps, the lowest simply
        // alternating, so they are dropped.
        return state >> 8;
    };
    int parsed = 0;
    for (const std::string& original : originals) {
        for (int round = 0; round < 400; ++round) {
            std::string bytes = original;
            // One to four bytes are overwritten. Positions start at 16 to keep the header whole;
            // otherwise many rounds would end at the header check and never reach the body.
            for (int hits = 1 + next() % 4; hits > 0; --hits)
                bytes[16 + next() % (bytes.size() - 16)] = static_cast<char>(next());
            Model m;
            std::string error;
            if (!Parse(bytes, m, error)) {
                // A refusal is a fair outcome, but it has to come with a message.
                EXPECT_FALSE(error.empty());
                continue;
            }
            ++parsed;
            for (uint32_t index : m.indices)
                ASSERT_LT(index, m.vertices.size());
            // One material for each triangle, hence three indices for each entry.
            ASSERT_EQ(m.faceMaterials.size() * 3, m.indices.size());
            for (uint32_t material : m.faceMaterials)
                ASSERT_LT(material, m.materials.size());
        }
    }
    // Without this the test would also pass if each damaged file were refused and the checks on
    // the model never ran.
    EXPECT_GT(parsed, 0) << "some damage (inside a number, say) leaves a usable model";
}

TEST(XFile, EveryTruncationOfTheLogoIsRefused)
{
    const std::string logo = ReadSourceFile("data/logo.x");
    // Makes sure the logo was really read; with an empty file the search for the last brace would
    // find nothing.
    ASSERT_GT(logo.size(), 1000u);
    // The last closing brace is what completes the file; every shorter cut lacks it.
    const size_t lastBrace = logo.rfind('}');
    // A step of 37 bytes keeps the run short, and the cuts still fall at varied places within the
    // tokens.
    for (size_t cut = 0; cut < lastBrace; cut += 37) {
        Model m;
        std::string error;
        EXPECT_FALSE(Parse(std::string_view(logo).substr(0, cut), m, error)) << "cut at " << cut;
    }
}

} // namespace
