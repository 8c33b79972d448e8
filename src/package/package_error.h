// The one error type of the package container: a malformed package, a corrupt compressed section or a
// file that cannot be read. Its message is complete and ready for standard error or a message box.
#pragma once

#include <stdexcept>
#include <string>

namespace kx::package {

class PackageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace kx::package
