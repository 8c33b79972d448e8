/*
 * Collects errors and warnings in the order they are reported and turns them into text.
 * errorCount_ counts the real errors apart from the closing notice, and once it reaches kMaxErrors
 * further errors are dropped.
 */
#include "compiler/diagnostics.h"

namespace kx::compiler {

void Diagnostics::error(SourcePos pos, std::string message) {
    if (tooMany()) return;
    list_.push_back({Severity::Error, pos, std::move(message)});
    ++errorCount_;
    // The last error counted says that the compiler stops here.
    if (tooMany()) list_.push_back({Severity::Error, pos, "too many errors"});
}

void Diagnostics::warning(SourcePos pos, std::string message) {
    list_.push_back({Severity::Warning, pos, std::move(message)});
}

void Diagnostics::truncate(std::size_t count) {
    while (list_.size() > count) {
        // The closing notice was never counted, so removing it leaves errorCount_ alone: 50 errors
        // make 51 entries, and truncating those to 0 brings the count back to 0.
        if (list_.back().severity == Severity::Error && list_.back().message != "too many errors") --errorCount_;
        list_.pop_back();
    }
}

std::string Diagnostics::format(const Diagnostic& d) const {
    const char* kind = d.severity == Severity::Error ? "error" : "warning";
    return fileName_ + ":" + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col) + ": " + kind +
           ": " + d.message;
}

std::string Diagnostics::formatAll() const {
    std::string out;
    for (const Diagnostic& d : list_)
        out += format(d) + "\n";
    return out;
}

}  // namespace kx::compiler
