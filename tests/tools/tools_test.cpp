// kx as a user runs it: what it reads (only regular files of a sensible size), what it will not
// overwrite, how it names files and bad bytes in its messages, and its exit codes.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "script/writer.h"
#include "support/files.h"
#include "support/tool_run.h"

namespace {

using kx::testing::runKx;
using kx::testing::ToolResult;

// Starts the kx program in a temporary folder of its own and judges it by exit code and printed
// text. Each test writes its input files there, passes a command line with names relative to that
// folder, and looks for the message that names the file. The folder is created before every test
// and deleted with its contents afterwards, so tests cannot see each other's files.
class ToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place and returns the same buffer, so the pattern
        // has to be a modifiable string that lives until folder_ has copied it.
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-tools-test-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Runs kx in the test's folder; a run that takes 20 s counts as hanging.
    ToolResult kx(const std::string& arguments) { return runKx(arguments, folder_.string(), 20); }
    std::string file(const std::string& name) const { return (folder_ / name).string(); }
    void write(const std::string& name, const std::string& bytes) const { kx::testing::writeFile(file(name), bytes); }
    std::string read(const std::string& name) const { return kx::testing::readFile(file(name)); }

    std::filesystem::path folder_;
};

TEST_F(ToolsTest, AnythingButARegularFileOfSensibleSizeIsRefusedAtOnce) {
    ::mkdir(file("folder").c_str(), 0700);
    ::mkfifo(file("pipe").c_str(), 0600);
    {
        // The unnamed stream creates an empty file and closes it at the end of the statement, so
        // the resize works on a closed file. 65 << 20 is 68157440 bytes, one mebibyte above the
        // limit quoted in the message.
        std::ofstream(file("huge.pas"));
        std::filesystem::resize_file(file("huge.pas"), std::uintmax_t{65} << 20);  // sparse: nothing is written
    }
    const struct {
        const char* command;
        const char* message;
    } cases[] = {
        {"compile folder", "kx compile: folder: is a folder, not a script source file"},
        {"run folder", "kx run: folder: is a folder, not a script file"},
        {"run /dev/zero", "kx run: /dev/zero: is a device, not a script file"},
        {"compile /dev/urandom", "kx compile: /dev/urandom: is a device, not a script source file"},
        {"run pipe", "kx run: pipe: is a pipe, not a script file"},
        {"compile huge.pas", "kx compile: huge.pas: has 68157440 bytes, more than the 67108864 a script source"},
        {"pack --script /dev/zero -o out --package-only", "kx pack: /dev/zero: is a device, not a script file"},
        {"play folder", "kx play: folder: is a folder, not a script file"},
        {"inspect pipe", "kx inspect: pipe: not a regular file"},
    };
    // Opening a pipe that nobody writes to blocks, and /dev/zero never ends, so the kind of file
    // has to be checked before reading. A status of -1 stands for a run that was stopped for
    // taking too long.
    for (const auto& c : cases) {
        const ToolResult result = kx(c.command);
        EXPECT_NE(result.status, 0) << c.command;
        EXPECT_NE(result.status, -1) << c.command << ": hung";
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.command << ": " << result.output;
    }
}

// The same file is given once by its own name and once through a symbolic link, so comparing names
// is not enough. compile ends with 2 and pack with 1.
TEST_F(ToolsTest, AnOutputNeverReplacesItsInput) {
    const std::string source = "begin end.\n";
    write("x.pas", source);
    ToolResult result = kx("compile x.pas -o x.pas");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.output.find("x.pas: the output would overwrite its source"), std::string::npos) << result.output;
    ::symlink(file("x.pas").c_str(), file("link.pas").c_str());
    EXPECT_EQ(kx("compile x.pas -o link.pas").status, 2);
    write("a.wav", "sound");
    result = kx("pack --script x.pas --media a.wav --package-only -o a.wav");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("a.wav: the output would overwrite an input"), std::string::npos) << result.output;
    // The contents are read again because opening a file for output would already have emptied it,
    // whatever the exit code says.
    EXPECT_EQ(read("x.pas"), source);
    EXPECT_EQ(read("a.wav"), "sound");
}

TEST_F(ToolsTest, ACompileErrorEndsCompileRunPackAndPlayWithTheSameCode) {
    write("bad.pas", "begin\n  X := 1;\nend.\n");
    for (const char* command : {"compile bad.pas", "run bad.pas", "pack --script bad.pas --package-only -o out",
                                "play bad.pas"}) {
        const ToolResult result = kx(command);
        EXPECT_EQ(result.status, 2) << command;
        EXPECT_NE(result.output.find("bad.pas:2:3: error:"), std::string::npos) << command << ": " << result.output;
    }
}

// The loader's error comes with the file it is about; bytes a terminal cannot show are escaped.
TEST_F(ToolsTest, LoadErrorsNameTheFileAndEscapeTheirBytes) {
    write("short.kxs", "IFPSJUNK");
    ToolResult result = kx("run short.kxs");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.output.find("short.kxs: cannot load: Invalid Header"), std::string::npos) << result.output;

    kx::script::ScriptWriter writer(22);
    writer.addType(kx::script::BaseType::Pointer);
    kx::script::CodeWriter main;
    // A hex escape takes in every hex digit that follows, and N is not one, so the name starts
    // with exactly the two bytes FF and 80. Nothing provides an import of this name, so loading
    // fails and the name gets into the message.
    main.call(writer.addImport("\xFF\x80NOSUCH", kx::script::ScriptWriter::importDeclaration(false, {})));
    writer.setMainProc(writer.addProc(main.finish()));
    const kx::script::Bytes bytes = writer.build();
    // The string is built from iterators because the compiled bytes may contain zeros, which would
    // cut off a C string.
    write("import.kxs", std::string(bytes.begin(), bytes.end()));
    result = kx("run import.kxs");
    EXPECT_EQ(result.status, 2);
    // The backslashes are doubled in the literal: the output must hold the visible text \xFF\x80
    // and not the raw bytes.
    EXPECT_NE(result.output.find("import.kxs: cannot load: Cannot Import \\xFF\\x80NOSUCH"), std::string::npos)
        << result.output;
}

TEST_F(ToolsTest, VersionHelpAndTimeout) {
    ToolResult result = kx("--version");
    EXPECT_EQ(result.status, 0);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(result.output.rfind("kx ", 0), 0u) << result.output;
    for (const char* command : {"compile", "run", "pack", "inspect", "imports", "play"}) {
        result = kx(std::string(command) + " --help");
        EXPECT_EQ(result.status, 0) << command;
        EXPECT_NE(result.output.find(std::string("usage: kx ") + command), std::string::npos) << result.output;
    }
    write("loop.pas", "begin\n  while True do ;\nend.\n");
    // The endless loop has to be ended by kx itself after 0.2 seconds. That gives code 1, apart
    // from the 2 of compile and load errors, and well before the fixture's own limit of 20
    // seconds.
    result = kx("run --timeout 0.2 loop.pas");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("loop.pas: stopped after 0.2 seconds (--timeout)"), std::string::npos) << result.output;
}

}  // namespace
