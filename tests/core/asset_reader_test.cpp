/*
 * Checks how files are found by script-style names or through a packaged-file callback, and when a
 * read is refused. Each test works in its own temporary folder, filled before it and deleted after
 * it. Failures show as nullopt, with read also filling an error text.
 */
#include "core/asset_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kx::core {
namespace {

namespace fs = std::filesystem;

class AssetReading : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("kx_assets_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted run may have left, since its TearDown would not have run.
        fs::remove_all(folder);
        fs::create_directories(folder / "Textures");
        // The temporary stream closes at the end of this statement, so the four bytes are written
        // out before a test reads them.
        std::ofstream(folder / "Textures" / "Wood.BMP") << "wood";
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(AssetReading, ScriptNamesFindFilesWhateverTheirCaseAndSeparators) {
    const AssetReader reader;
    const std::string name = folder.string() + "\\textures\\wood.bmp";
    EXPECT_EQ(reader.locate(name), (folder / "Textures" / "Wood.BMP").string());
    std::string error;
    EXPECT_EQ(reader.read(name, error), "wood");
}

TEST_F(AssetReading, PackagedFilesAreUsedWhenNoFileOnDiskHasTheName) {
    std::ofstream(folder / "extracted.wav") << "riff";
    std::string asked;
    // An empty path from the callback means it has no such file, which locate reports as nullopt.
    const AssetReader reader([&](std::string_view name) {
        asked = name;
        return name == "Boom.wav" ? (folder / "extracted.wav").string() : std::string();
    });
    std::string error;
    EXPECT_EQ(reader.read("Boom.wav", error), "riff");
    EXPECT_EQ(asked, "Boom.wav");
    EXPECT_EQ(reader.locate("other.wav"), std::nullopt);
}

TEST_F(AssetReading, RefusesWhatIsNotASensibleFile) {
    const AssetReader reader;
    struct Case {
        std::string name;
        std::uint64_t maxBytes;
        std::string message;
    };
    // Wood.BMP holds four bytes, one over its limit of 3. A folder and a device count as not
    // found, like a missing name.
    const Case cases[] = {
        {(folder / "none.bmp").string(), AssetReader::kDefaultMaxBytes, "cannot find"},
        {(folder / "Textures").string(), AssetReader::kDefaultMaxBytes, "cannot find"},
        {"/dev/zero", AssetReader::kDefaultMaxBytes, "cannot find"},
        {"", AssetReader::kDefaultMaxBytes, "cannot find"},
        {(folder / "Textures" / "Wood.BMP").string(), 3, "too large"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(reader.read(c.name, error, c.maxBytes), std::nullopt) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
}  // namespace kx::core
