#pragma once
#include <string>
#include <vector>

// Builds a Windows command line that the C runtime's argument parser splits back into
// exactly `program` and `args`: arguments with blanks or quotes are quoted, and the
// backslashes before a quote are doubled.
std::string windowsCommandLine(const std::string& program, const std::vector<std::string>& args);
