#pragma once
#include <string>
#include <vector>

// The two command-line options of the launcher.
struct options {
    std::string url;       // base URL of the POS server; empty lets resolveURL choose
    bool windowed = false; // an ordinary framed window instead of full screen
};

// What the command line asks for.
struct parsedCommandLine {
    enum class outcome { run, help, bad };
    outcome result = outcome::run;
    options values;
    std::string error; // why the command line was refused (outcome::bad only)
};

// Parses the arguments after the program name. Each option takes one or two leading dashes;
// `url` takes its value after "=" or as the next argument; `windowed` is set bare or as
// "=true"/"=false". Parsing stops at the first argument that is not an option, and after "--".
parsedCommandLine parseOptions(const std::vector<std::string>& args);

// The usage listing: the program name, then each option with its type, default and help text.
std::string usageText(const std::string& programName);
