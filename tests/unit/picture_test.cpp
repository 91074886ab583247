/*
 * Unit tests for the picture module: they decode BMP, JPEG and GIF data, mostly produced by the
 * module's own encoders or assembled here byte by byte, and compare the resulting RGB buffer pixel
 * by pixel against the source picture or an expected colour. The hand builders handBmp and makeGif
 * let the decoders face layouts the encoders do not produce, such as palettes, bit fields, frame
 * offsets and interlacing. Rejection cases run through errorOf and expect a specific vb::err code.
 * File tests cover loadPicture choosing the format by content, pictureComplete judging where each
 * format ends, and savePictureBmp replacing a file whole or leaving it untouched on failure, each
 * inside a TempFolder that is removed with everything in it.
 */
#include "platform/pictures/picture.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "picture_samples.h"
#include "platform/base/error.h"
#include "testkit/test_pictures.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<int, 3>;
using vb::Picture;

namespace {

// Creates a unique folder under the system temp directory on construction and deletes it
// recursively on destruction, so each test starts with an empty folder.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "vantry-picture-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place inside pattern, which is why its own
        // buffer is passed and then read back as the path.
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    // Counts only direct children; tests use it to detect a temporary file left beside the target.
    long entries() const { return std::distance(fs::directory_iterator(path), {}); }
};

void writeFile(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::ssize(b));
}
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

using samples::errorOf;

Rgb pixel(const Picture& p, int x, int y) {
    // Pixels are stored row-major, three bytes each; in a 6-wide picture, (2, 1) starts at byte (1
    // * 6 + 2) * 3 = 24.
    const std::uint8_t* px = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
    return {px[0], px[1], px[2]};
}

double meanError(const Picture& a, const Picture& b) {
    double sum = 0;
    // The bytes promote to int before subtraction, so a negative difference survives to be made
    // absolute; both pictures must have the same size.
    for (std::size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
    return sum / static_cast<double>(a.rgb.size());
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    // Little-endian, as BMP stores its fields: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A bitmap written by hand, so that the reader is not checked against our writer alone.
// `rows` are the stored rows, unpadded, in file order.
Bytes handBmp(int width, int height, int bits, const Bytes& palette, std::vector<Bytes> rows,
              std::uint32_t compression = 0, const std::vector<std::uint32_t>& masks = {}) {
    // 54 bytes cover the 14-byte file header and the 40-byte info header; bit-field masks follow
    // directly after them.
    Bytes b(54 + 4 * masks.size());
    // Byte 14 is the info header size, 26 the plane count, 28 the bits per pixel.
    b[0] = 'B', b[1] = 'M', b[14] = 40, b[26] = 1, b[28] = static_cast<std::uint8_t>(bits);
    put32(b, 18, static_cast<std::uint32_t>(width));
    put32(b, 22, static_cast<std::uint32_t>(height));
    put32(b, 30, compression);
    // Colours used, derived from the palette at 4 bytes per entry.
    put32(b, 46, static_cast<std::uint32_t>(palette.size() / 4));
    for (std::size_t i = 0; i < masks.size(); ++i) put32(b, 54 + 4 * i, masks[i]);
    b.insert(b.end(), palette.begin(), palette.end());
    // The pixel data offset is only known once the palette is in, so it is written after it.
    put32(b, 10, static_cast<std::uint32_t>(b.size()));
    for (Bytes& row : rows) {
        // Each stored row is padded with zeros to a multiple of 4 bytes, so 3 bytes become 4 and 5
        // become 8.
        row.resize((row.size() + 3) / 4 * 4);
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

}  // namespace

TEST(PictureBmp, WriterRoundTripsWithEveryRowPadding) {
    for (int width : {1, 2, 3, 4, 13}) {
        const Picture p = vb::makeTestPicture(width, 7);
        const Bytes file = vb::encodeBmp24(p);
        // Each row of 3 * width bytes is padded to 4: width 13 gives 39, padded to 40, so 54 + 7 *
        // 40 = 334 bytes.
        ASSERT_EQ(file.size(), 54 + (width * 3 + 3) / 4 * 4 * 7u) << width;
        EXPECT_EQ(vb::decodePicture(file).rgb, p.rgb) << width;
    }
    // Bottom-up, blue first: the first stored pixel is the bottom-left one.
    const Picture p = vb::makeTestPicture(2, 2);
    const Bytes file = vb::encodeBmp24(p);
    // Bytes 54 to 56 are the first stored pixel in blue, green, red order, compared with the
    // bottom-left pixel (0, 1) of the 2 x 2 picture.
    EXPECT_EQ((Rgb{file[56], file[55], file[54]}), pixel(p, 0, 1));
    // Byte 25 is the high byte of the little-endian height, whose top bit would mark a negative,
    // top-down height.
    EXPECT_LT(file[25], 0x80) << "height must be positive";
}

TEST(PictureBmp, TopDownGivesSamePicture) {
    const Picture p = vb::makeTestPicture(5, 4);
    const Bytes file = vb::encodeBmp24(p);
    // Width 5 needs 15 bytes per row, padded to 16; the header is copied and the four rows
    // appended in reverse order.
    Bytes flipped(file.begin(), file.begin() + 54);
    for (int row = 3; row >= 0; --row)
        flipped.insert(flipped.end(), file.begin() + 54 + row * 16, file.begin() + 70 + row * 16);
    // A negative height tells the reader the rows are stored top-down.
    put32(flipped, 22, static_cast<std::uint32_t>(-4));
    EXPECT_EQ(vb::decodePicture(flipped).rgb, p.rgb);
}

TEST(PictureBmp, PaletteAndChannelLayouts) {
    const Bytes palette = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue (stored B, G, R, 0)
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0};
    const struct {
        Bytes file;
        std::vector<Rgb> firstRow;
    } rows[] = {
        {handBmp(10, 1, 1, palette, {{0b10000000, 0b01000000}}), {blue, red}},  // high bit leftmost
        {handBmp(3, 1, 4, palette, {{0x01, 0x10}}), {red, blue, blue}},
        {handBmp(2, 1, 8, palette, {{1, 7}}), {blue, black}},  // index past the palette
        {handBmp(2, 1, 16, {}, {{0x00, 0x7C, 0xFF, 0x7F}}), {red, {255, 255, 255}}},  // 5-5-5
        {handBmp(2, 1, 16, {}, {{0xE0, 0x07, 0x1F, 0x00}}, 3, {0xF800, 0x07E0, 0x001F}), {green, blue}},
        {handBmp(1, 1, 32, {}, {{10, 20, 30, 99}}), {{30, 20, 10}}},
        {handBmp(1, 1, 32, {}, {{10, 20, 30, 99}}, 3, {0xFF, 0xFF00, 0xFF0000}), {{10, 20, 30}}},
    };
    // Worked case for 4 bits: pixel 0 is the high nibble of 0x01, index 0, red; pixel 1 its low
    // nibble, index 1, blue; pixel 2 the high nibble of 0x10, blue. In the 5-5-5 case the
    // little-endian word 0x7C00 sets all five red bits, which must come out as 255.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Picture p = vb::decodePicture(rows[i].file);
        for (std::size_t x = 0; x < rows[i].firstRow.size(); ++x)
            EXPECT_EQ(pixel(p, static_cast<int>(x), 0), rows[i].firstRow[x]) << "case " << i << " x " << x;
    }
}

TEST(PictureBmp, RejectsWhatItCannotLoad) {
    // Four palette entries put the pixel data at 70, but the file is cut to 60 bytes, inside the
    // palette.
    Bytes shortPalette = handBmp(1, 1, 8, Bytes(16, 0), {{0}});
    shortPalette.resize(60);
    Bytes offsetPastEnd = handBmp(1, 1, 24, {}, {{1, 2, 3}});
    // Points the pixel data past the end of a file that is only 54 + 4 = 58 bytes long.
    put32(offsetPastEnd, 10, 1000);
    const std::pair<const char*, Bytes> rows[] = {
        {"RLE8 on 4 bits", handBmp(2, 1, 4, Bytes(8, 0), {{0, 0}}, 1)},
        {"RLE coded top-down", handBmp(2, -1, 8, Bytes(8, 0), {{0, 0}}, 1)},
        {"bit fields on 24 bits", handBmp(1, 1, 24, {}, {{0, 0, 0}}, 3, {1, 2, 4})},
        {"2 bits per pixel", handBmp(4, 1, 2, Bytes(8, 0), {{0}})},
        {"zero width", handBmp(0, 1, 24, {}, {})},
        {"wider than 32768", handBmp(32769, 1, 24, {}, {})},
        {"over 200 megapixels", handBmp(20000, 20000, 24, {}, {})},
        {"most negative height", handBmp(1, INT32_MIN, 24, {}, {})},
        {"headers cut short", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0}},
        {"palette cut short", shortPalette},
        {"pixel offset past the end", offsetPastEnd},
    };
    // Each case must fail with InvalidPicture in particular, not with any error; the label names
    // the failing case.
    for (const auto& row : rows)
        EXPECT_EQ(errorOf([&] { vb::decodePicture(row.second); }), vb::err::InvalidPicture) << row.first;
}

TEST(PictureBmp, CutInPixelDataLeavesMissingRowsBlack) {
    const Picture p = vb::makeTestPicture(6, 5);
    Bytes file = vb::encodeBmp24(p);
    // Six pixels take 18 bytes per row, padded to 20, so 54 + 40 + 7 keeps rows y = 4 and 3 whole
    // and 7 bytes of y = 2; that partial row must come out black too.
    file.resize(54 + 2 * 20 + 7);  // the two bottom rows and part of the third
    const Picture back = vb::decodePicture(file);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(pixel(back, x, y), y >= 3 ? pixel(p, x, y) : Rgb{}) << x << y;
}

TEST(PictureJpeg, DecodesCloseToOriginal) {
    const Picture p = vb::makeTestPicture(67, 45);  // not a multiple of the 16-pixel blocks
    const Picture back = vb::decodePicture(vb::encodeJpeg(p, 95));
    ASSERT_EQ(back.width, 67);
    ASSERT_EQ(back.height, 45);
    EXPECT_LT(meanError(p, back), 4.0);  // a channel mix-up or shifted rows is far above
}

TEST(PictureJpeg, UnusualSamplingLayoutLoads) {
    // Luminance sampled 3 x 1: legal, but the codec's header call has no name for it.
    Bytes file = vb::encodeJpeg(vb::makeTestPicture(48, 16));
    std::size_t sof = 2;
    while (file[sof + 1] != 0xC0) sof += 2 + (file[sof + 2] << 8 | file[sof + 3]);
    // Byte 11 follows marker 2, length 2, precision 1, height 2, width 2, component count 1 and
    // component id 1; 0x22 means 2 x 2 and is replaced with 3 x 1.
    ASSERT_EQ(file[sof + 11], 0x22);  // first component's sampling factors
    file[sof + 11] = 0x31;
    EXPECT_EQ(vb::decodePicture(file).width, 48);
}

TEST(PictureJpeg, CutAfterHeadersLoadsCutInHeadersFails) {
    const Bytes file = vb::encodeJpeg(vb::makeTestPicture(64, 64));
    // Half the file still holds all headers, so the height comes from them though pixel data is
    // missing; 20 bytes stop inside the headers.
    EXPECT_EQ(vb::decodePicture(Bytes(file.begin(), file.begin() + file.size() / 2)).height, 64);
    EXPECT_EQ(errorOf([&] { vb::decodePicture(Bytes(file.begin(), file.begin() + 20)); }),
              vb::err::InvalidPicture);
}

namespace {

// One frame on an 8-colour global table, written through the library so that frame placement,
// transparency and interlacing can be chosen. Rows are given in stored order.
Bytes makeGif(int screenW, int screenH, std::vector<Rgb> colours, int left, int top, int width,
              bool interlace, int transparent, std::vector<Bytes> rows) {
    Bytes out;
    int error = 0;
    // Output goes through the callback, which appends each chunk to the vector passed as user
    // data.
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* d, int n) {
            static_cast<Bytes*>(g->UserData)->insert(static_cast<Bytes*>(g->UserData)->end(), d, d + n);
            return n;
        },
        &error);
    // Selects GIF89, which the graphics control extension written below needs.
    EGifSetGifVersion(gif, true);
    // Missing colours are filled with value-initialized entries, which are black.
    colours.resize(8);
    GifColorType table[8];
    for (int i = 0; i < 8; ++i)
        table[i] = {GifByteType(colours[i][0]), GifByteType(colours[i][1]), GifByteType(colours[i][2])};
    ColorMapObject* map = GifMakeMapObject(8, table);
    // Colour resolution 3 matches the 8-entry table; background index 0 is the first colour.
    EGifPutScreenDesc(gif, screenW, screenH, 3, 0, map);
    if (transparent >= 0) {
        // Packed flags 1 switch transparency on with no delay; the last byte is the transparent
        // index.
        const GifByteType control[4] = {1, 0, 0, GifByteType(transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, left, top, width, static_cast<int>(rows.size()), interlace, nullptr);
    for (Bytes& row : rows) EGifPutLine(gif, row.data(), width);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

}  // namespace

TEST(PictureGif, DecodesOwnEncodingWithinColourCubeSteps) {
    const Picture p = vb::makeTestPicture(40, 30);
    const Picture back = vb::decodePicture(vb::encodeGif(p));
    ASSERT_EQ(back.width, 40);
    ASSERT_EQ(back.height, 30);
    // ASSERT stops at the first channel beyond 26, so one bad pixel reports once instead of for
    // the whole buffer.
    for (std::size_t i = 0; i < p.rgb.size(); ++i) ASSERT_LE(std::abs(p.rgb[i] - back.rgb[i]), 26) << i;
}

TEST(PictureGif, FirstFrameOnScreenWithBackgroundTransparencyAndClipping) {
    // A 3 x 3 frame at (4, 2) on a 6 x 4 screen: its right column and bottom row are cut off.
    const Picture p = vb::decodePicture(
        makeGif(6, 4, {kBlue, kRed, kGreen}, 4, 2, 3, false, 2, {{1, 2, 1}, {2, 1, 1}, {1, 1, 1}}));
    // Only frame columns 4 and 5 and rows 2 and 3 are on screen: stored row 0 gives red at (4, 2)
    // and transparent index 2 at (5, 2); row 1 gives transparent at (4, 3) and red at (5, 3); row
    // 2 falls below the screen.
    ASSERT_EQ(p.width, 6);
    ASSERT_EQ(p.height, 4);
    EXPECT_EQ(pixel(p, 0, 0), kBlue);  // background colour outside the frame
    EXPECT_EQ(pixel(p, 4, 2), kRed);
    EXPECT_EQ(pixel(p, 5, 2), kBlue);  // transparent
    EXPECT_EQ(pixel(p, 4, 3), kBlue);
    EXPECT_EQ(pixel(p, 5, 3), kRed);
}

TEST(PictureGif, InterlacedRowsLandInPlace) {
    // Stored: pass 1 rows 0 and 8, pass 2 row 4, pass 3 rows 2 and 6, pass 4 the odd rows; the
    // colour names the pass, and none is the background's.
    const Picture p = vb::decodePicture(makeGif(1, 10, {{}, kRed, kGreen, kBlue, kWhite}, 0, 0, 1, true, -1,
                                                {{1}, {1}, {2}, {3}, {3}, {4}, {4}, {4}, {4}, {4}}));
    // Index 0, black, is the background, so a row left unfilled would show black and fail.
    const Rgb byPass[] = {{}, kRed, kGreen, kBlue, kWhite};
    // Pass number of each output row: pass 1 takes every 8th row from 0, pass 2 every 8th from 4,
    // pass 3 every 4th from 2, pass 4 the odd rows.
    const int pass[10] = {1, 4, 3, 4, 2, 4, 3, 4, 1, 4};
    for (int y = 0; y < 10; ++y) EXPECT_EQ(pixel(p, 0, y), byPass[pass[y]]) << y;
}

TEST(PictureGif, DamagedFiles) {
    const Bytes file = vb::encodeGif(vb::makeTestPicture(50, 50));
    // Half the file keeps the screen and frame headers, so it loads with its full height.
    EXPECT_EQ(vb::decodePicture(Bytes(file.begin(), file.begin() + file.size() / 2)).height, 50);
    // The signature and screen descriptor take 13 bytes, so the 9-byte cut stops inside the
    // descriptor.
    const Bytes rows[] = {
        Bytes(file.begin(), file.begin() + 9),                           // screen descriptor cut
        {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'},        // no frame
        {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x9C, 1, 0, 0, 0, 0, ';'},  // 40000 wide
    };
    for (const Bytes& bad : rows)
        EXPECT_EQ(errorOf([&] { vb::decodePicture(bad); }), vb::err::InvalidPicture);
}

TEST(PictureFile, LoadDecidesByContent) {
    TempFolder dir;
    // A JPEG under a .bmp name must load, so the name's extension plays no part.
    writeFile(dir / "photo.bmp", vb::encodeJpeg(vb::makeTestPicture(30, 20)));
    EXPECT_EQ(vb::loadPicture(dir / "photo.bmp").width, 30);
    writeFile(dir / "notes.jpg", {'h', 'i', '\n'});
    writeFile(dir / "empty.gif", {});
    for (const char* name : {"notes.jpg", "empty.gif"})
        EXPECT_EQ(errorOf([&] { vb::loadPicture(dir / name); }), vb::err::InvalidPicture) << name;
    EXPECT_EQ(errorOf([&] { vb::loadPicture(dir / "missing.jpg"); }), vb::err::FileNotFound);
    // Passing the folder itself must give an access error rather than not-found.
    EXPECT_EQ(errorOf([&] { vb::loadPicture(dir.path.string()); }), vb::err::PathFileAccess);
}

// A file cut anywhere before the end its format gives it is not complete, though it may load;
// bytes after that end leave it complete.
TEST(PictureFile, CompleteOnlyUpToTheEndItsFormatGives) {
    const Picture p = vb::makeTestPicture(6, 5);  // bitmap rows of 18 bytes, padded to 20
    // A 2-wide frame on a 6 x 4 screen; transparent index 0 makes it carry a graphics control
    // extension.
    Bytes withExtension = makeGif(6, 4, {kBlue, kRed}, 0, 0, 2, false, 0, {{1, 1}, {0, 1}});
    const struct {
        const char* kind;
        Bytes file;
        std::size_t slack;  // bytes at the end that may go missing: the last row's padding
    } rows[] = {
        {"bmp", vb::encodeBmp24(p), 2},
        {"rle8 bmp", samples::rleBmp(samples::indexedPattern(31, 9, 20), 8), 0},
        {"os2 bmp", samples::os2Bmp24(p), 2},
        {"jpeg", vb::encodeJpeg(vb::makeTestPicture(40, 30)), 0},
        {"progressive jpeg", samples::solidJpeg(40, 30, true), 0},
        {"gif", vb::encodeGif(p), 0},
        {"gif with an extension", withExtension, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kind);
        const std::span<const std::uint8_t> file(r.file);
        EXPECT_TRUE(vb::pictureComplete(file));
        // Every prefix is tried: those shorter than size minus slack must be incomplete, the rest
        // complete; for the 24-bit bitmap the last 2 bytes are the final row's padding.
        for (std::size_t cut = 0; cut < file.size(); ++cut)
            ASSERT_EQ(vb::pictureComplete(file.first(cut)), cut >= file.size() - r.slack) << "cut at " << cut;
        Bytes longer = r.file;
        // The extra bytes hold a JPEG end marker and a GIF trailer, which must not disturb the end
        // check.
        longer.insert(longer.end(), {0, 0xFF, 0xD9, ';', 7});
        EXPECT_TRUE(vb::pictureComplete(longer));
    }
    // A JPEG's thumbnail, with its own end marker, inside a segment: the file cut just after it.
    Bytes thumbnail = vb::encodeJpeg(vb::makeTestPicture(8, 8));
    Bytes outer = vb::encodeJpeg(vb::makeTestPicture(40, 30));
    // The segment length counts its own two length bytes but not the marker.
    const std::size_t length = thumbnail.size() + 2;
    Bytes app1 = {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length)};
    app1.insert(app1.end(), thumbnail.begin(), thumbnail.end());
    // The APP1 segment goes right after the outer file's start marker, at offset 2.
    outer.insert(outer.begin() + 2, app1.begin(), app1.end());
    EXPECT_TRUE(vb::pictureComplete(outer));
    // The cut keeps the start marker, the whole APP1 segment with the thumbnail's end marker, and
    // 4 more bytes; that inner end marker must not count as the file's end.
    EXPECT_FALSE(vb::pictureComplete(std::span<const std::uint8_t>(outer).first(2 + app1.size() + 4)));
    // What is not a picture is never complete.
    EXPECT_FALSE(vb::pictureComplete(Bytes{'<', 'h', 't', 'm', 'l', '>', 0xFF, 0xD9}));
}

TEST(PictureFile, SaveReplacesWholeFile) {
    TempFolder dir;
    // The old content is 5000 bytes, longer than the new 54 + 100 * 17 = 1754, so a save that only
    // overwrote in place would leave a tail behind.
    writeFile(dir / "vantry.bmp", Bytes(5000, 'x'));
    const Picture p = vb::makeTestPicture(33, 17);
    vb::savePictureBmp(p, dir / "vantry.bmp");
    EXPECT_EQ(readFile(dir / "vantry.bmp"), vb::encodeBmp24(p));
    EXPECT_EQ(dir.entries(), 1) << "temporary file left";
}

TEST(PictureFile, FailedSaveLeavesTargetAndFolderAsTheyWere) {
    TempFolder dir;
    const std::string target = dir / "vantry.bmp";
    const Bytes old(300, 'o');
    writeFile(target, old);
    fs::create_directory(dir / "folder");
    const Picture p = vb::makeTestPicture(100, 100);

    // An empty picture is refused before anything is written.
    EXPECT_EQ(errorOf([&] { vb::savePictureBmp(Picture{}, target); }), vb::err::InvalidPicture);
    // Root may write anywhere, so the failures come from paths no one can write.
    EXPECT_NE(errorOf([&] { vb::savePictureBmp(p, target + "/inside.bmp"); }), 0);
    // The target is a folder, so it cannot be replaced by a file.
    EXPECT_NE(errorOf([&] { vb::savePictureBmp(p, dir / "folder"); }), 0);

    // A file size limit makes the write fail halfway, as a full disk would.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Ignoring SIGXFSZ makes an over-limit write fail with an error instead of ending the test
    // process.
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 4096 bytes is far below the 54 + 300 * 100 = 30054 bytes of the 100 x 100 bitmap.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The limit and the handler are restored right after this call, before the checks below.
    const int halfway = errorOf([&] { vb::savePictureBmp(p, target); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(halfway, vb::err::DiskFull);

    // The old 300 bytes must survive, and only the file and the folder may remain in the
    // directory.
    EXPECT_EQ(readFile(target), old);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(dir.entries(), 2) << "temporary file left";
}
