/*
 * Builds small scripts instruction by instruction and runs the player on them in a child process.
 * ScriptBuilder collects the main procedure in one code writer, while event procedures bring their
 * own, and build() closes the script and returns its bytes. PlayerProcess prepares a folder,
 * writes a package where one is given, and forks the player with its output sent to files there.
 * Tests then poll the log for lines, or wait for the exit status before they read the results. A
 * player still running when its object goes away is killed.
 */
#include "player_fixture.h"

#include "package/package_writer.h"
#include "support/display.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <sstream>
#include <thread>

namespace kx::host::testing {

using kx::testing::readFile;
using script::BaseType;

// Types are registered first because globals, constants and procedure declarations refer to them
// by the numbers returned here.
ScriptBuilder::ScriptBuilder() {
    tString = writer_.addType(BaseType::String);
    tS32 = writer_.addType(BaseType::S32);
    tBool = writer_.addType(BaseType::U8, "BOOLEAN");
    tDouble = writer_.addType(BaseType::Double);
    tU16 = writer_.addType(BaseType::U16);
    tU8 = writer_.addType(BaseType::U8);
    tChar = writer_.addType(BaseType::Char);
    tSingle = writer_.addType(BaseType::Single);
    tU32 = writer_.addType(BaseType::U32);
    tObject = writer_.addClassType("TOBJECT");
    writelnProc_ = import("WRITELN", false, {false});
}

uint32_t ScriptBuilder::import(const std::string& name, bool hasResult, std::vector<bool> byRef) {
    return writer_.addImport(name, script::ScriptWriter::importDeclaration(hasResult, byRef));
}

uint32_t ScriptBuilder::global(uint32_t type, std::optional<std::string> exportName) {
    return writer_.addVariable(type, std::move(exportName));
}

// Arguments are pushed last to first, so the first declared one ends on top of the stack. The
// caller removes them after the call, one pop for each.
void ScriptBuilder::call(uint32_t proc, const std::vector<CodeOperand>& args) {
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg)
        code_.push(*arg);
    code_.call(proc);
    for (size_t i = 0; i < args.size(); ++i)
        code_.pop();
}

void ScriptBuilder::callInto(uint32_t proc, uint32_t result, const std::vector<CodeOperand>& args) {
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg)
        code_.push(*arg);
    // The result's variable goes on last, above the arguments, so the function can write straight
    // into the global.
    code_.pushVar(CodeOperand::global(result));
    code_.call(proc);
    // Runs once more than there are arguments, for the result variable: two arguments need three
    // pops.
    for (size_t i = 0; i <= args.size(); ++i)
        code_.pop();
}

uint32_t ScriptBuilder::procedure(const std::string& name,
                                  const std::vector<std::pair<bool, uint32_t>>& params,
                                  script::CodeWriter& body) {
    // The caller's body must not end with its own Ret; it is added here, and finish() then takes
    // the code.
    body.ret();
    std::string exported = name;  // export names are stored in upper case, as the compiler writes them
    for (char& c : exported)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return writer_.addProc(body.finish(), exported, script::ScriptWriter::exportDeclaration(-1, params));
}

void ScriptBuilder::writeln(script::CodeWriter& body, const std::string& line) {
    body.push(text(line));
    body.call(writelnProc_);
    body.pop();
}

// Jumps over the WRITELN when the flag is false. The test happens while the script runs, not while
// it is built.
void ScriptBuilder::writelnIf(script::CodeWriter& body, uint32_t flag, const std::string& line) {
    auto skip = body.newLabel();
    body.condNotGoto(skip, CodeOperand::global(flag));
    writeln(body, line);
    body.bind(skip);
}

// Call this last: it ends the main code, so instructions added afterwards would not be part of the
// script.
std::string ScriptBuilder::build() {
    code_.ret();
    writer_.setMainProc(writer_.addProc(code_.finish()));
    return bytesOf(writer_.build());
}

// The same code goes into an exported helper and no main procedure is named, which the engine must
// refuse to load.
std::string ScriptBuilder::buildWithoutMain() {
    code_.ret();
    writer_.addProc(code_.finish(), "HELPER", "-1");
    return bytesOf(writer_.build());
}

std::string bytesOf(const script::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

void PlayerProcess::prepareFolder() {
    const std::string name = kx::testing::testName();
    folder_ = kx::testing::freshTestFolder("player");
    title_ = name;
    // The log is expected beside the package under its base name, so this path only fits players
    // that run the package written by this class.
    logPath_ = folder_ + "/" + name + ".log";
    errorPath_ = folder_ + "/stderr.txt";
    outputPath_ = folder_ + "/stdout.txt";
}

PlayerProcess::PlayerProcess(const std::string& script, std::vector<std::string> arguments)
    : PlayerProcess(package::PackageContents{script, {}, {}, {}}, std::move(arguments)) {}

PlayerProcess::PlayerProcess(const package::PackageContents& contents, std::vector<std::string> arguments) {
    prepareFolder();
    std::string package = folder_ + "/" + title_ + ".kxp";
    kx::testing::writeFile(package, package::buildPackage(contents, 0));
    // The package option goes in front, so the test's own arguments follow in their given order.
    arguments.insert(arguments.begin(), {"--package", package});
    start(std::move(arguments));
}

PlayerProcess::PlayerProcess(std::vector<std::string> arguments) {
    prepareFolder();
    start(std::move(arguments));
}

PlayerProcess::PlayerProcess(const Program& program, std::vector<std::string> arguments) : program_(program.path) {
    prepareFolder();
    start(std::move(arguments));
}

void PlayerProcess::start(std::vector<std::string> arguments) {
    std::vector<std::string> argv{program_.empty() ? std::string(KX_BINARY_DIR) + "/bin/kxplayer" : program_};
    for (std::string& argument : arguments) {
        // Only a placeholder at the very start is replaced: {folder}/frame.png becomes a path in
        // this test's folder.
        if (argument.starts_with(kFolderPlaceholder)) argument.replace(0, kFolderPlaceholder.size(), folder_);
        argv.push_back(argument);
    }
    // Comes before the fork, because the child takes over the environment as it is at that moment.
    kx::testing::ensureDisplay();
    pid_ = fork();
    if (pid_ == 0) {
        // The child leaves with _exit, so it neither runs the test program's exit handlers nor
        // flushes its copied buffers.
        if (std::freopen(errorPath_.c_str(), "w", stderr) == nullptr) _exit(126);
        if (std::freopen(outputPath_.c_str(), "w", stdout) == nullptr) _exit(126);
        std::vector<char*> raw;
        // These pointers refer to the strings in argv, which stay alive and unchanged until execv
        // replaces the process.
        for (std::string& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        // Reached only when execv fails, for example because the program does not exist.
        _exit(127);
    }
}

PlayerProcess::~PlayerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // Collects the killed child, which would otherwise remain as a zombie.
        waitpid(pid_, nullptr, 0);
    }
}

int PlayerProcess::wait(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Forgetting the process keeps the destructor from signalling a number the system may
            // have given to another one. A second wait() returns -1.
            pid_ = -1;
            // A death by signal is reported as shells do it: signal 11 gives 139, so it cannot
            // pass for a normal 0, 1 or 2.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

bool PlayerProcess::waitForLogLine(const std::string& line, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The log is read at least once, even with a limit of zero. The whole file is read again each
    // time, so a line written before the call is found too.
    do {
        for (const std::string& got : logLines()) {
            if (got == line) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::string PlayerProcess::logText() const {
    return readFile(logPath_);
}

std::vector<std::string> PlayerProcess::logLines() const {
    std::vector<std::string> lines;
    std::istringstream text(logText());
    for (std::string line; std::getline(text, line);) {
        // The log ends its lines with CR LF and getline removes only the LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string PlayerProcess::errorText() const {
    return readFile(errorPath_);
}

std::string PlayerProcess::outputText() const {
    return readFile(outputPath_);
}

}  // namespace kx::host::testing
