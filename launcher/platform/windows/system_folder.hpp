#pragma once
#include <string>

// The Windows system folder (C:\Windows\System32 for a 64-bit program), where the system's own
// programs live; only administrators can change what is in it.
std::wstring systemFolder();
