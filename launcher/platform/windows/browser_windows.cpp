#include "platform/browser.hpp"

#include <string>
#include <windows.h>

// rundll32 url.dll,FileProtocolHandler opens the URL with the user's default browser.
// The child is not waited for; its handles are closed at once so nothing is kept.
void openBrowser(const std::string& url) {
    std::wstring command = L"rundll32 url.dll,FileProtocolHandler ";
    int length =
        MultiByteToWideChar(CP_UTF8, 0, url.data(), static_cast<int>(url.size()), nullptr, 0);
    std::wstring wideUrl(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, url.data(), static_cast<int>(url.size()), wideUrl.data(),
                        length);
    command += wideUrl;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}
