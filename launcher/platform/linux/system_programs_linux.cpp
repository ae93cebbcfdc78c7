/*
 * Gives a bare program name, leaving its location to a search-path lookup.
 */
#include "platform/system_programs.hpp"

std::string powerShellProgram() {
    return "powershell";
}
