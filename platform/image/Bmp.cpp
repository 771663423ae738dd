// Windows bitmaps: the core and info headers and their later versions;
// 1, 4 and 8 bits through a palette, 16, 24 and 32 bits direct, with the
// default or explicit channel masks; 4 and 8 bits run-length compressed.
#include <bit>
#include <cstdint>
#include <new>
#include <string>

#include "platform/image/Image.h"

namespace platform::image {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMaxHeaderSize = 124;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;

// Reads little-endian fields, refusing any read past the end.
class Reader {
public:
    // Keeps only a pointer to the caller's bytes, so they must outlive the reader.
    Reader(const std::uint8_t* data, std::size_t size) : bytes(data), length(size) {}

    // Compares by subtraction because offset + count could wrap round. With 10 bytes, offset 8 and
    // count 4, 4 is more than the 2 left and the answer is false.
    bool Has(std::size_t offset, std::size_t count) const { return offset <= length && count <= length - offset; }

    // Checks nothing itself, like the other accessors below: the caller must have asked Has about
    // the range first.
    std::uint32_t U16(std::size_t offset) const { return bytes[offset] | (bytes[offset + 1] << 8); }

    std::uint32_t U32(std::size_t offset) const
    {
        // Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24
        // would not fit a signed int.
        return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
    }

    std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    const std::uint8_t* At(std::size_t offset) const { return bytes + offset; }

private:
    const std::uint8_t* bytes;
    std::size_t length;
};

// One channel of a direct-colour pixel: its mask and how to widen it to 8 bits.
struct Channel {
    // Zero means that the pixel format lacks this channel; shift and maximum then stay unused.
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0;

    // Splits the mask into its lowest bit position and its largest value: 0x7C00 gives shift 10
    // and maximum 31. An absent channel is accepted here, and false means the mask has a gap.
    bool Set(std::uint32_t channelMask)
    {
        mask = channelMask;
        if (mask == 0)
            return true;
        shift = std::countr_zero(mask);
        // Nonzero from here on, so Expand can divide by it.
        maximum = mask >> shift;
        // Only runs of bits make sense as a channel.
        return (maximum & (maximum + 1)) == 0;
    }

    // Scales the channel to 0..255 with rounding. In five bits, 16 becomes (16 * 255 + 15) / 31 =
    // 132, and 31 becomes exactly 255. A channel without a mask yields `absent`.
    std::uint32_t Expand(std::uint32_t pixel, std::uint32_t absent) const
    {
        if (mask == 0)
            return absent;
        // 64 bits, because a wide mask can give a value whose product with 255 overflows 32.
        std::uint64_t value = (pixel & mask) >> shift;
        return static_cast<std::uint32_t>((value * 255 + maximum / 2) / maximum);
    }
};

// What ReadHeader gathers for the decoding steps. They rely on its checks, so the fields mean
// nothing until it has returned an empty string.
struct Header {
    std::uint32_t pixelOffset = 0;
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    // Positive once ReadHeader is done; the sign in the file ends up in topDown. 64 bits let even
    // the lowest 32-bit value be negated.
    std::int64_t height = 0;
    bool topDown = false;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kRgb;
    // For 1, 4 and 8 bits, the number of colours in the file's table, with a stored 0 already
    // replaced by the full count.
    std::uint32_t paletteEntries = 0;
    std::uint32_t paletteEntrySize = 4;
    // Filled by ReadMasks for 16 and 32 bits only; at other depths the masks stay 0.
    Channel red, green, blue, alpha;
};

// Sets the four channels from the file or from the defaults for the depth. Red, green and blue
// must each have a mask, while alpha may be missing, which makes every pixel opaque.
bool ReadMasks(const Reader& reader, Header& header)
{
    std::uint32_t r = 0, g = 0, b = 0, a = 0;
    if (header.compression == kBitFields) {
        // The masks follow a 40-byte header, or are part of a longer one.
        std::size_t at = kFileHeaderSize + kInfoHeaderSize;
        if (!reader.Has(at, 12))
            return false;
        r = reader.U32(at);
        g = reader.U32(at + 4);
        b = reader.U32(at + 8);
        // The alpha mask ends at byte 54 + 16 = 70, which is where a 56-byte header starting at
        // byte 14 ends. With a shorter header those bytes belong to something else.
        if (header.headerSize >= 56 && reader.Has(at + 12, 4))
            a = reader.U32(at + 12);
    } else if (header.bitCount == 16) {
        r = 0x7C00, g = 0x03E0, b = 0x001F;
    } else {
        r = 0x00FF0000, g = 0x0000FF00, b = 0x000000FF;
    }
    // A 16-bit pixel has no bits above the lower 16, so a mask reaching there could never match
    // anything.
    if (header.bitCount == 16 && ((r | g | b | a) >> 16) != 0)
        return false;
    return header.red.Set(r) && header.green.Set(g) && header.blue.Set(b) && header.alpha.Set(a) && r && g && b;
}

// Looks at the compression alone, which is enough after ReadHeader has matched it to the bit
// depth.
bool IsRunLength(const Header& header)
{
    return header.compression == kRle8 || header.compression == kRle4;
}

// The reason the header is refused, or an empty string when it is usable.
std::string ReadHeader(const Reader& reader, Header& header)
{
    // The 4 bytes beyond the file header hold the size of the next header, which decides the
    // layout of all that follows.
    if (!reader.Has(0, kFileHeaderSize + 4) || reader.U16(0) != ('B' | ('M' << 8)))
        return "not a bitmap, or cut in its file header";
    header.pixelOffset = reader.U32(10);
    header.headerSize = reader.U32(kFileHeaderSize);
    const std::size_t at = kFileHeaderSize;
    // The core header has 16-bit unsigned sides, so its rows are always bottom up, and it has no
    // compression or palette count: those keep their defaults.
    if (header.headerSize == kCoreHeaderSize) {
        if (!reader.Has(at, kCoreHeaderSize) || reader.U16(at + 8) != 1)
            return "bitmap core header cut or not of one plane";
        header.width = reader.U16(at + 4);
        header.height = reader.U16(at + 6);
        header.bitCount = reader.U16(at + 10);
        header.paletteEntrySize = 3;
    } else {
        if (header.headerSize < kInfoHeaderSize || header.headerSize > kMaxHeaderSize ||
            !reader.Has(at, header.headerSize) || reader.U16(at + 12) != 1)
            return "bitmap header of " + std::to_string(header.headerSize) + " bytes unknown, cut or not of one plane";
        header.width = reader.I32(at + 4);
        header.height = reader.I32(at + 8);
        header.bitCount = reader.U16(at + 14);
        header.compression = reader.U32(at + 16);
        header.paletteEntries = reader.U32(at + 32);
    }
    // A negative height marks rows stored top first.
    if (header.height < 0) {
        header.topDown = true;
        header.height = -header.height;
    }
    // Bounding both sides here keeps the later products of width, height and bytes a pixel small.
    if (header.width <= 0 || header.height <= 0 || header.width > kMaxImageSide || header.height > kMaxImageSide)
        return "bitmap of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
               " pixels is empty or too large";
    const std::string unsupported = "bitmap of " + std::to_string(header.bitCount) + " bits a pixel with compression " +
                                    std::to_string(header.compression) + " cannot be read";
    switch (header.bitCount) {
    case 1:
    case 4:
    case 8: {
        const bool runLength = (header.bitCount == 8 && header.compression == kRle8) ||
                               (header.bitCount == 4 && header.compression == kRle4);
        // Run-length rows always go bottom up.
        if ((header.compression != kRgb && !runLength) || (runLength && header.topDown))
            return unsupported;
        // Zero stands for a full table: 16 colours at 4 bits, 256 at 8.
        if (header.paletteEntries == 0)
            header.paletteEntries = 1u << header.bitCount;
        return header.paletteEntries <= (1u << header.bitCount) ? "" : "bitmap palette larger than its bits allow";
    }
    case 16:
    case 32:
        if (header.compression != kRgb && header.compression != kBitFields)
            return unsupported;
        return ReadMasks(reader, header) ? "" : "bitmap channel masks missing or invalid";
    // Needs no masks, as DecodePixel puts the three bytes together itself.
    case 24:
        return header.compression == kRgb ? "" : unsupported;
    default:
        return unsupported;
    }
}

// Looks up an index in the table right behind the header, whose entries are stored blue, green,
// red. A fourth byte, where there is one, is ignored and the colour is opaque. DecodeBmp must have
// checked that the whole table lies within the file.
std::uint32_t PaletteColour(const Reader& reader, const Header& header, std::uint32_t index)
{
    // An index past the palette reads as black rather than past the table.
    if (index >= header.paletteEntries)
        return 0xFF000000u;
    const std::uint8_t* entry =
        reader.At(kFileHeaderSize + header.headerSize + static_cast<std::size_t>(index) * header.paletteEntrySize);
    return 0xFF000000u | (entry[2] << 16) | (entry[1] << 8) | entry[0];
}

// Alpha falls back to 255 when the format has none, so such pixels come out opaque.
std::uint32_t DirectColour(const Header& header, std::uint32_t pixel)
{
    return (header.alpha.Expand(pixel, 255) << 24) | (header.red.Expand(pixel, 0) << 16) |
           (header.green.Expand(pixel, 0) << 8) | header.blue.Expand(pixel, 0);
}

// Reads pixel x of an uncompressed row; `row` must point at a full stride of bytes.
std::uint32_t DecodePixel(const Reader& reader, const Header& header, const std::uint8_t* row, std::int64_t x)
{
    switch (header.bitCount) {
    case 1:
    case 4:
    case 8: {
        std::int64_t bit = x * header.bitCount;
        std::uint32_t byte = row[bit / 8];
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte 1,
        // shift 8 - 4 - 4 = 0, so the low half.
        std::uint32_t index = (byte >> (8 - header.bitCount - bit % 8)) & ((1u << header.bitCount) - 1);
        return PaletteColour(reader, header, index);
    }
    case 16:
        return DirectColour(header, row[x * 2] | (row[x * 2 + 1] << 8));
    case 24:
        return 0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
    default: {
        const std::uint8_t* p = row + x * 4;
        return DirectColour(header, static_cast<std::uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16) |
                                        (static_cast<std::uint32_t>(p[3]) << 24));
    }
    }
}

// Run-length rows, bottom up: a count and an index repeated (two indices
// alternating at 4 bits), or an escape: end of row, end of picture, a jump
// right and up, or a literal run padded to whole 16-bit words. Pixels the
// data never reaches stay black; runs past the right edge are clipped.
class RunLengthDecoder {
public:
    // `pixels` must already hold width * height entries filled with black, since skipped pixels
    // are not written.
    RunLengthDecoder(const Reader& reader, const Header& header, std::uint32_t* pixels)
        : reader(reader), header(header), pixels(pixels), width(static_cast<std::size_t>(header.width)),
          height(static_cast<std::size_t>(header.height))
    {
    }

    // The reason the data is refused, or an empty string.
    std::string Run(std::size_t at, std::size_t end)
    {
        while (row < height) {
            if (at + 2 > end)
                return "run-length bitmap data ends before its last row";
            const std::uint32_t count = *reader.At(at);
            const std::uint32_t value = *reader.At(at + 1);
            at += 2;
            if (count > 0) {
                // At 4 bits the halves of the byte alternate, high first: count 5 with value 0x12
                // gives 1, 2, 1, 2, 1.
                for (std::uint32_t i = 0; i < count; ++i)
                    Put(header.bitCount == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F));
            } else if (value == 0) {
                NextRow();
            } else if (value == 1) {
                return "";
            } else if (value == 2) {
                if (at + 2 > end)
                    return "run-length bitmap jump cut short";
                // The jump may land outside the picture: Put drops what falls there, and a row
                // past the top ends the loop.
                column += *reader.At(at);
                row += *reader.At(at + 1);
                at += 2;
            } else {
                // Five 4-bit pixels take 3 bytes and are padded to 4; the padding must be skipped
                // or the next pair would be read out of step.
                const std::size_t bytes = header.bitCount == 8 ? value : (value + 1) / 2;
                const std::size_t padded = (bytes + 1) / 2 * 2;
                if (at + padded > end)
                    return "run-length bitmap literal run cut short";
                for (std::uint32_t i = 0; i < value; ++i) {
                    const std::uint32_t byte = *reader.At(at + (header.bitCount == 8 ? i : i / 2));
                    Put(header.bitCount == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0x0F));
                }
                at += padded;
            }
        }
        return "";
    }

private:
    // Writes one pixel and moves right. The column advances even when the pixel is clipped, so a
    // long run never wraps into the next row.
    void Put(std::uint32_t index)
    {
        if (column < width && row < height)
            pixels[(height - 1 - row) * width + column] = PaletteColour(reader, header, index);
        ++column;
    }

    void NextRow()
    {
        column = 0;
        ++row;
    }

    // Borrowed from DecodeBmp, like the pixels, so the decoder must not outlive them.
    const Reader& reader;
    const Header& header;
    std::uint32_t* pixels;
    std::size_t width, height;
    // Position in file order, where row 0 is the bottom of the picture; Put flips it.
    std::size_t column = 0, row = 0;
};

} // namespace

// Makes every check on header, palette, pixel range and budget before allocating, then fills the
// pixels either through RunLengthDecoder or row by row. The size and alpha flag of `out` are set
// only on success.
bool DecodeBmp(const std::uint8_t* data, std::size_t size, Image* out, Notes* notes, const Budget* budget)
{
    if (!data || !out)
        return Refuse(notes, "no data");
    Reader reader(data, size);
    Header header;
    if (const std::string why = ReadHeader(reader, header); !why.empty())
        return Refuse(notes, why);
    const std::size_t paletteBytes = static_cast<std::size_t>(header.paletteEntries) * header.paletteEntrySize;
    // This check is what lets PaletteColour read entries without testing each one.
    if (header.bitCount <= 8 && !reader.Has(kFileHeaderSize + header.headerSize, paletteBytes))
        return Refuse(notes, "bitmap palette past the end of the file");
    // Rows are padded to 4 bytes: 3 pixels of 24 bits need 9 bytes and take (72 + 31) / 32 * 4 =
    // 12.
    const std::size_t stride = (static_cast<std::size_t>(header.width) * header.bitCount + 31) / 32 * 4;
    const std::size_t height = static_cast<std::size_t>(header.height);
    const bool runLength = IsRunLength(header);
    // Run-length data must at least hold its end mark; plain rows all of their bytes.
    if (!reader.Has(header.pixelOffset, runLength ? 2 : stride * height))
        return Refuse(notes, "bitmap pixels past the end of the file");
    const std::size_t width = static_cast<std::size_t>(header.width);
    if (const std::uint64_t bytes = static_cast<std::uint64_t>(width) * height * 4; !FitsMemory(budget, bytes))
        return RefuseOverMemory(notes, "bitmap", width, height, bytes, *budget);
    try {
        // Run-length data may skip pixels, so these start as opaque black; plain rows overwrite
        // every pixel.
        out->pixels.assign(width * height, runLength ? 0xFF000000u : 0);
    } catch (const std::bad_alloc&) {
        return Refuse(notes, "out of memory");
    }
    if (runLength) {
        RunLengthDecoder decoder(reader, header, out->pixels.data());
        if (const std::string why = decoder.Run(header.pixelOffset, size); !why.empty()) {
            out->pixels.clear();
            return Refuse(notes, why);
        }
    } else {
        for (std::size_t y = 0; y < height; ++y) {
            // The output has its top row first. With 3 bottom-up rows, y = 0 reads file row 2.
            std::size_t fileRow = header.topDown ? y : height - 1 - y;
            const std::uint8_t* row = reader.At(header.pixelOffset + fileRow * stride);
            std::uint32_t* target = &out->pixels[y * width];
            for (std::size_t x = 0; x < width; ++x)
                target[x] = DecodePixel(reader, header, row, static_cast<std::int64_t>(x));
        }
    }
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    // True only when the file gave an alpha mask; the fourth byte of a plain 32-bit pixel does not
    // count.
    out->hasAlpha = header.alpha.mask != 0;
    return true;
}

} // namespace platform::image
