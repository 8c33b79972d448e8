// kx font: a bitmap font for FONTLOAD, rendered from an installed outline font: a PNG picture of
// the 256 glyphs of the ANSI code page and its 4,096-byte metrics file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "command.h"
#include "host/font_atlas.h"
#include "host/font_metrics.h"
#include "scene/font_face.h"

namespace {

using kx::host::AtlasColor;
using kx::host::AtlasOptions;

constexpr const char* kUsage =
    "usage: kx font [OPTIONS] -o BASE\n"
    "  writes BASE.png (the glyph picture) and BASE.fnt (its metrics) for FONTLOAD\n"
    "  --face NAME        face name, or the path of a font file (default: sans-serif)\n"
    "  --bold, --italic   the bold or italic face of the family\n"
    "  --size PX          em height in pixels (default 32)\n"
    "  --picture WxH      picture size (default: the smallest power of two that fits)\n"
    "  --padding PX       background pixels between glyphs (default 1)\n"
    "  --color RRGGBB     glyph colour (default FFFFFF)\n"
    "  --background RRGGBB  background colour (default 000000)\n"
    "  --mono             no antialiasing: every pixel is glyph or background colour\n";

// Only base has no usable default: it stays empty until -o is read, which is how parseArguments
// notices that the option is missing. The font request starts as sans-serif, so --face may be left
// out.
struct FontCommand {
    kx::scene::FontRequest request{"sans-serif"};
    AtlasOptions atlas;
    std::string base;
};

// Reads a whole decimal number from 0 to 1000000. The text is copied first because strtol needs a
// terminated string, and parsePictureSize passes a piece cut from the middle of an argument. "32"
// gives 32, while "32px" stops at the p and is refused.
int parseNumber(std::string_view text, std::string_view option) {
    char* end = nullptr;
    const std::string copy(text);
    const long value = std::strtol(copy.c_str(), &end, 10);
    // The empty test is needed because strtol on an empty string also leaves end at the terminator
    // and answers 0. The upper limit keeps the cast to int lossless and also catches input that
    // strtol has clamped to the largest long.
    if (copy.empty() || *end != '\0' || value < 0 || value > 1000000)
        throw std::invalid_argument(std::string(option) + " needs a whole number, not '" + copy + "'");
    return static_cast<int>(value);
}

// Takes six characters without a leading #, two for each of red, green and blue.
AtlasColor parseColor(std::string_view text, std::string_view option) {
    const std::string copy(text);
    char* end = nullptr;
    const unsigned long value = std::strtoul(copy.c_str(), &end, 16);
    if (copy.size() != 6 || *end != '\0')
        throw std::invalid_argument(std::string(option) + " needs a colour RRGGBB in hexadecimal, not '" + copy + "'");
    // The cast keeps the low eight bits of each shifted value. For FF8000 the shift by 16 leaves
    // FF (255), the shift by 8 leaves FF80, cut to 80 (128), and the unshifted value is cut to 00.
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
}

// Splits at the first x, so "256x128" sets width 256 and height 128. In "1x2x3" the second part is
// "2x3", which parseNumber refuses.
void parsePictureSize(std::string_view text, AtlasOptions& atlas) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) throw std::invalid_argument("--picture needs WIDTHxHEIGHT, for example 256x256");
    atlas.width = parseNumber(text.substr(0, x), "--picture");
    atlas.height = parseNumber(text.substr(x + 1), "--picture");
    // parseNumber lets 0 through, since that is a valid --padding, so a picture without area has
    // to be refused here.
    if (atlas.width == 0 || atlas.height == 0) throw std::invalid_argument("--picture needs a size above 0");
}

FontCommand parseArguments(int argc, char** argv) {
    FontCommand command;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Takes the next argument and moves i past it, so the loop doesn't read the value as an
        // option. It runs only in the branches of options that need a value, and it takes whatever
        // comes next: "--face --bold" asks for a family named --bold.
        const auto value = [&]() -> std::string_view {
            if (i + 1 >= argc) throw std::invalid_argument(std::string(option) + " needs a value");
            return argv[++i];
        };
        // option was bound before value() moves i, so the messages of parseNumber and parseColor
        // still name the option and not its value. An option given twice keeps the last value.
        if (option == "--face") command.request.family = value();
        else if (option == "--bold") command.request.weight = 700;
        else if (option == "--italic") command.request.italic = true;
        else if (option == "--size") command.atlas.pixelSize = parseNumber(value(), option);
        else if (option == "--picture") parsePictureSize(value(), command.atlas);
        else if (option == "--padding") command.atlas.padding = parseNumber(value(), option);
        else if (option == "--color") command.atlas.foreground = parseColor(value(), option);
        else if (option == "--background") command.atlas.background = parseColor(value(), option);
        else if (option == "--mono") command.atlas.antialias = false;
        else if (option == "-o" || option == "--output") command.base = value();
        else throw std::invalid_argument("unknown option '" + std::string(option) + "'");
    }
    // Checked after the loop because the options may come in any order.
    if (command.base.empty()) throw std::invalid_argument("-o BASE is missing");
    return command;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One test at the end covers every step: a stream that failed to open or to write stays in the
    // failed state. The flush has to come first, as an error may show only when the buffered bytes
    // are handed over.
    return static_cast<bool>(out.flush());
}

// Builds the atlas in memory before either file is touched, so a face that fails to open or glyphs
// that fail to render leave existing files alone. The picture is written first; if the metrics
// then fail, the new picture stays on disk.
int makeFont(const FontCommand& command) {
    const auto font = kx::scene::openFontFace(command.request);
    const kx::host::FontAtlas atlas = kx::host::buildFontAtlas(*font, command.atlas);
    const std::string picture = command.base + ".png";
    const std::string metrics = command.base + ".fnt";
    if (!kx::host::writeAtlasPicture(atlas, picture)) throw std::runtime_error("cannot write " + picture);
    if (!writeFile(metrics, kx::host::writeFontMetrics(atlas.glyphs))) throw std::runtime_error("cannot write " + metrics);
    std::printf("face: %s\npicture: %s (%d x %d)\nmetrics: %s\nline height: %d pixels\n", font->path().c_str(),
                picture.c_str(), atlas.width, atlas.height, metrics.c_str(), atlas.lineHeight);
    return 0;
}

// The two try blocks keep the exit codes apart: 2 with the usage text for a bad command line, 1
// for a failure while the font is made. An invalid_argument thrown inside makeFont therefore ends
// in the second handler and prints no usage.
int run(int argc, char** argv) {
    FontCommand command;
    try {
        command = parseArguments(argc, argv);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "kx font: %s\n%s", error.what(), kUsage);
        return 2;
    }
    try {
        return makeFont(command);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kx font: %s\n", error.what());
        return 1;
    }
}

}  // namespace

KX_COMMAND(font, "kx font [--face NAME] [--size PX] [--picture WxH] [--mono] ... -o BASE",
           "a bitmap font picture (BASE.png) and its metrics (BASE.fnt) from an installed font", run);
