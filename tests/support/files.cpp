/*
 * Moves whole files between disk and strings in binary mode, and builds each test's scratch folder
 * from the name of the running test.
 */
#include "support/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kx::testing {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Call it only while a test is running, since current_test_info() is null otherwise.
std::string testName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

std::string freshTestFolder(const std::string& area) {
    const std::string folder = std::string(KX_TEST_OUTPUT_DIR) + "/" + area + "/" + testName();
    // Clears what an earlier run left, so a test cannot pass on stale files.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace kx::testing
