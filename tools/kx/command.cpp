#include "command.h"

#include <vector>

namespace kx::tool {

std::vector<Command>& commandTable() {
    // A function-local table: commands register during static initialisation, in any order.
    static std::vector<Command> table;
    return table;
}

bool registerCommand(const Command& command) {
    commandTable().push_back(command);
    return true;
}

}  // namespace kx::tool
