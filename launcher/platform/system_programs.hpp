#pragma once
#include <string>

// Windows PowerShell, which checks the bootstrapper's signature. On Windows it is named by its
// absolute path inside the system folder, so that no powershell.exe earlier on the search path
// (the working folder, a folder the user can write) can answer for it. Other systems have no
// Windows PowerShell: the bare name is looked up on the search path there.
std::string powerShellProgram();
