/*
 * Copies the argc entries of argv unchanged, with no conversion of their encoding.
 */
#include "platform/program_arguments.hpp"

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}
