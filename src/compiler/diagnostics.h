// Diagnostics of one compilation: errors and warnings with their source position, printed
// in the one shape "file:line:col: error: message".
#pragma once

#include <string>
#include <vector>

namespace kx::compiler {

struct SourcePos {
    int line = 0;
    int col = 0;
};

enum class Severity { Warning, Error };

struct Diagnostic {
    Severity severity = Severity::Error;
    SourcePos pos;
    std::string message;
};

class Diagnostics {
  public:
    explicit Diagnostics(std::string fileName) : fileName_(std::move(fileName)) {}

    void error(SourcePos pos, std::string message);
    void warning(SourcePos pos, std::string message);

    bool hasErrors() const { return errorCount_ > 0; }
    int errorCount() const { return errorCount_; }
    const std::vector<Diagnostic>& all() const { return list_; }
    const std::string& fileName() const { return fileName_; }

    // Forgets the diagnostics after the first `count` (code translated again reports them again).
    void truncate(std::size_t count);

    // One diagnostic as "file:line:col: error: message".
    std::string format(const Diagnostic& d) const;
    // Every diagnostic, one per line.
    std::string formatAll() const;

    // Past this many errors the compiler stops; later errors are mostly echoes of earlier ones.
    static constexpr int kMaxErrors = 50;
    bool tooMany() const { return errorCount_ >= kMaxErrors; }

  private:
    std::string fileName_;
    std::vector<Diagnostic> list_;
    int errorCount_ = 0;
};

}  // namespace kx::compiler
