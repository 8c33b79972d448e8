// A font face found by name and opened with FreeType: the one place that asks fontconfig for a
// font file and the one owner of FreeType handles. 3D text builds its outlines from it and
// `kx font` renders bitmap fonts from it.
//
// A face name with a slash in it is the path of a font file, opened as it is (and never replaced
// by another face when it is missing), so callers and tests can pin a font and never depend on
// what fontconfig happens to choose.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace kx::scene {

struct FontRequest {
    std::string family;    // face name or font file path
    std::int32_t weight = 0;  // 100 (thin) to 900 (black), 400 normal, 700 bold; 0 the face's default
    bool italic = false;
};

struct FontFile {
    std::string path;
    std::int32_t index = 0;  // face index inside a collection file
};

// The file fontconfig chooses for the request (its best match, which may be another family when
// none has the name), or the named file itself; nullopt when nothing can be found or the named
// file does not exist.
std::optional<FontFile> findFontFile(const FontRequest& request);

class FontFace {
  public:
    // Throws std::runtime_error naming the file when FreeType cannot open it.
    explicit FontFace(const FontFile& file);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FT_Face face() const { return face_; }
    const std::string& path() const { return path_; }
    // Whether the face itself is bold or italic; otherwise a caller may synthesise the style.
    bool isBold() const;
    bool isItalic() const;
    // The glyph index of a byte of the ANSI code page (Windows-1252); 0 when the face has none.
    std::uint32_t glyphIndexOfByte(std::uint8_t byte) const;

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    std::string path_;
};

// Opens the face for the request; throws std::runtime_error when none is found or opened.
std::unique_ptr<FontFace> openFontFace(const FontRequest& request);

// The Unicode character of a byte of the ANSI code page (Windows-1252). Bytes that the code page
// leaves undefined map to themselves.
char32_t ansiToUnicode(std::uint8_t byte);

}  // namespace kx::scene
