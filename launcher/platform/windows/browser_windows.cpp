#include "platform/browser.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/system_folder.hpp"
#include "platform/windows/utf16.hpp"

#include <windows.h>

// rundll32 url.dll,FileProtocolHandler opens the URL with the user's default browser. rundll32 is
// started from the system folder by its full path, never found through the search path. The child
// is not waited for; its handles are closed at once so nothing is kept.
void openBrowser(const std::string& url) {
    const std::wstring program = systemFolder() + L"\\rundll32.exe";
    std::wstring command =
        widen(windowsCommandLine(narrow(program), {"url.dll,FileProtocolHandler", url}));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}
