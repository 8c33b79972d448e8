/*
 * Turns a request for a face into an open FreeType face. openFontFace gets a file from
 * findFontFile, which either takes the name as a path or asks fontconfig, and constructs the
 * FontFace that owns the library and face handles. A failed search travels up as nullopt and
 * becomes an exception in openFontFace, while a failure to open throws from the constructor.
 */
#include "scene/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <filesystem>
#include <stdexcept>

namespace kx::scene {
namespace {

// Windows-1252 bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> kAnsiHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Face names never hold a slash; a name that does is a file path, found or not.
bool isFontFilePath(const std::string& name) {
    return name.find('/') != std::string::npos;
}

bool isRegularFile(const std::string& path) {
    // The overload with an error code returns false instead of throwing when the path cannot be
    // examined.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Builds the fontconfig pattern, lets fontconfig substitute defaults and returns its best match.
std::optional<FontFile> matchWithFontconfig(const FontRequest& request) {
    if (FcInit() == FcFalse) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return std::nullopt;
    const std::string family = request.family.empty() ? std::string("sans-serif") : request.family;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Converts from the OpenType scale to fontconfig's own, where 400 becomes 80 and 700 becomes
    // 200. Weight 0 adds nothing and leaves the choice to the substitutions below.
    if (request.weight > 0) FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(request.weight));
    if (request.italic) FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have run: the first applies the configured rules,
    // the second fills in what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return std::nullopt;
    std::optional<FontFile> file;
    FcChar8* path = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // The path belongs to the match, so it has to be copied into the FontFile before the match
        // is destroyed.
        file = FontFile{reinterpret_cast<const char*>(path), index};
    }
    FcPatternDestroy(match);
    return file;
}

}  // namespace

char32_t ansiToUnicode(std::uint8_t byte) {
    // Byte 0x80 reads entry 0, the euro sign 0x20AC; 0xE9 lies outside the table and passes
    // through unchanged.
    if (byte >= 0x80 && byte <= 0x9F) return kAnsiHighControls[byte - 0x80];
    return byte;
}

std::optional<FontFile> findFontFile(const FontRequest& request) {
    if (isFontFilePath(request.family)) {
        if (!isRegularFile(request.family)) return std::nullopt;
        return FontFile{request.family, 0};
    }
    return matchWithFontconfig(request);
}

FontFace::FontFace(const FontFile& file) : path_(file.path) {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType cannot start");
    // A constructor that throws gets no destructor call, so each failure from here on must release
    // what was acquired before it.
    if (FT_New_Face(library_, file.path.c_str(), file.index, &face_) != 0) {
        FT_Done_FreeType(library_);
        throw std::runtime_error("cannot open the font file " + file.path);
    }
    if (!FT_IS_SCALABLE(face_)) {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
        throw std::runtime_error("the font file " + file.path + " has no outlines");
    }
}

FontFace::~FontFace() {
    // The face goes first: FT_Done_FreeType also destroys the faces still open in its library, so
    // the reverse order would release this one twice.
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
}

bool FontFace::isBold() const { return (face_->style_flags & FT_STYLE_FLAG_BOLD) != 0; }
bool FontFace::isItalic() const { return (face_->style_flags & FT_STYLE_FLAG_ITALIC) != 0; }

std::uint32_t FontFace::glyphIndexOfByte(std::uint8_t byte) const {
    // FreeType selects a Unicode charmap on opening when the face has one, hence the conversion
    // before the lookup.
    return FT_Get_Char_Index(face_, ansiToUnicode(byte));
}

std::unique_ptr<FontFace> openFontFace(const FontRequest& request) {
    const std::optional<FontFile> file = findFontFile(request);
    if (!file && isFontFilePath(request.family)) throw std::runtime_error("the font file " + request.family + " does not exist");
    if (!file) throw std::runtime_error("no font file found for the face \"" + request.family + "\"");
    return std::make_unique<FontFace>(*file);
}

}  // namespace kx::scene
