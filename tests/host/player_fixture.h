// Runs the real kxplayer on packages built in the test: small compiled scripts assembled with the
// engine's writer, packed into a package file, played in a child process on the test display.
#pragma once

#include "package/package_writer.h"
#include "script/writer.h"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::host::testing {

using script::CodeOperand;

// Assembles a script whose main procedure calls host functions. Cells are globals.
class ScriptBuilder {
  public:
    ScriptBuilder();

    script::ScriptWriter& writer() { return writer_; }
    script::CodeWriter& code() { return code_; }

    uint32_t tString = 0, tS32 = 0, tBool = 0, tDouble = 0, tU16 = 0, tU8 = 0, tChar = 0, tSingle = 0,
             tU32 = 0, tObject = 0;

    uint32_t import(const std::string& name, bool hasResult, std::vector<bool> byRef = {});
    uint32_t global(uint32_t type, std::optional<std::string> exportName = std::nullopt);

    // A procedure call; arguments in declaration order.
    void call(uint32_t proc, const std::vector<CodeOperand>& args = {});
    // A function call whose result goes to the global `result`.
    void callInto(uint32_t proc, uint32_t result, const std::vector<CodeOperand>& args = {});

    CodeOperand text(const std::string& s) const { return CodeOperand::constantString(tString, s); }
    CodeOperand s32(std::int32_t v) const { return CodeOperand::constant(tS32, v); }
    CodeOperand u8(std::uint8_t v) const { return CodeOperand::constant(tU8, v); }
    CodeOperand real(double v) const { return CodeOperand::constantDouble(tDouble, v); }

    // WRITELN(line) in `body`, an event procedure's code, or in the main procedure's.
    void writeln(script::CodeWriter& body, const std::string& line);
    void writeln(const std::string& line) { writeln(code_, line); }
    // The same when the Boolean global `flag` is true.
    void writelnIf(script::CodeWriter& body, uint32_t flag, const std::string& line);
    void writelnIf(uint32_t flag, const std::string& line) { writelnIf(code_, flag, line); }

    // An exported procedure with its own code (an event procedure); `params` are (by reference,
    // type) pairs in declaration order.
    uint32_t procedure(const std::string& name, const std::vector<std::pair<bool, uint32_t>>& params,
                       script::CodeWriter& body);

    // The main procedure's code is finished with Ret and made the main procedure.
    std::string build();
    // Without a main procedure.
    std::string buildWithoutMain();

  private:
    script::ScriptWriter writer_;
    script::CodeWriter code_;
    uint32_t writelnProc_ = 0;
};

// A built script as the package stores it.
std::string bytesOf(const script::Bytes& bytes);

// Arguments that start with it name a file in the player's test folder.
inline constexpr std::string_view kFolderPlaceholder = "{folder}";

// An executable to run instead of the built kxplayer.
struct Program {
    std::string path;
};

class PlayerProcess {
  public:
    // Writes the package into a fresh folder named after the running test and starts kxplayer
    // with --package and `arguments`.
    PlayerProcess(const std::string& script, std::vector<std::string> arguments);
    // The same for a package of those contents.
    PlayerProcess(const package::PackageContents& contents, std::vector<std::string> arguments);
    // kxplayer with exactly these arguments.
    explicit PlayerProcess(std::vector<std::string> arguments);
    // Another program (a player with a package appended) with these arguments.
    PlayerProcess(const Program& program, std::vector<std::string> arguments);
    ~PlayerProcess();

    // Exit status, or -1 after the time limit (the player is then killed).
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Whether the log file got a line equal to `line` within the limit.
    bool waitForLogLine(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(10));

    std::vector<std::string> logLines() const;  // without their line ends
    std::string logText() const;
    std::string errorText() const;
    std::string outputText() const;
    const std::string& folder() const { return folder_; }
    // The window caption: the package's base name.
    const std::string& title() const { return title_; }

  private:
    void prepareFolder();
    void start(std::vector<std::string> arguments);

    std::string program_;
    std::string folder_;
    std::string title_;
    std::string logPath_;
    std::string errorPath_;
    std::string outputPath_;
    pid_t pid_ = -1;
};

}  // namespace kx::host::testing
