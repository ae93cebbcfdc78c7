/*
 * Asks Windows for its system folder and builds the full path of PowerShell from it, so PATH plays
 * no part.
 */
#include "platform/system_programs.hpp"
#include "platform/windows/system_folder.hpp"
#include "platform/windows/utf16.hpp"

#include <windows.h>

std::wstring systemFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    // When the buffer is too small, the returned length counts the terminating zero; on success it
    // does not.
    if (length > folder.size()) {
        folder.resize(length);
        length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    folder.resize(length);
    return folder;
}

std::string powerShellProgram() {
    return narrow(systemFolder() + L"\\WindowsPowerShell\\v1.0\\powershell.exe");
}
