#pragma once
#include <string>
#include <vector>

// The process's command line, program name first, in UTF-8. On Windows it is read from the
// UTF-16 command line, since the C runtime's argv holds only what the code page can spell.
std::vector<std::string> programArguments(int argc, char** argv);
