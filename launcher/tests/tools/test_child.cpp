// A child program for the Windows platform suite. What it does depends on the name it was
// started under and on its arguments:
//   powershell.exe          stands in for Windows PowerShell: writes its own path and arguments to
//                           TORMO_FAKE_RECORD, if set, then exits with the number in the file
//                           fake-exit.txt beside it (0 without that file);
//   MicrosoftEdgeWebview2Setup.exe
//                           stands in for the runtime's bootstrapper: registers a runtime version
//                           for the current user, then exits 0;
//   otherwise "exit N", "sleep MS", "args FILE ARG...", or "family PIDFILE" (starts a
//   grandchild that sleeps, writes its process id to PIDFILE, then sleeps itself).
#include "platform/program_arguments.hpp"
#include "platform/windows/utf16.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <windows.h>

namespace {

std::string lowerFileName(const std::string& path) {
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::string variable(const wchar_t* name) {
    wchar_t value[1024];
    DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length == 0 || length >= 1024 ? "" : narrow(std::wstring_view(value, length));
}

void writeLines(const std::string& file, const std::vector<std::string>& lines) {
    std::ofstream out(std::filesystem::path(widen(file)), std::ios::binary);
    for (const auto& line : lines)
        out << line << '\n';
}

int fakePowerShell(const std::vector<std::string>& arguments) {
    wchar_t self[MAX_PATH];
    const std::wstring path(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    if (auto record = variable(L"TORMO_FAKE_RECORD"); !record.empty()) {
        std::vector<std::string> lines{narrow(path)};
        lines.insert(lines.end(), arguments.begin() + 1, arguments.end());
        writeLines(record, lines);
    }
    std::ifstream exitFile(std::filesystem::path(path).parent_path() / L"fake-exit.txt");
    int code = 0;
    exitFile >> code;
    return code;
}

int fakeBootstrapper() {
    const std::wstring version = L"120.0.2210.91";
    return RegSetKeyValueW(HKEY_CURRENT_USER,
                           L"Software\\Microsoft\\EdgeUpdate\\Clients\\"
                           L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
                           L"pv", REG_SZ, version.c_str(),
                           static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t))) ==
                   ERROR_SUCCESS
               ? 0
               : 5;
}

int family(const std::string& self, const std::string& pidFile) {
    std::wstring line = L"\"" + widen(self) + L"\" sleep 60000";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION grandchild{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &grandchild))
        return 6;
    CloseHandle(grandchild.hThread);
    CloseHandle(grandchild.hProcess);
    writeLines(pidFile, {std::to_string(grandchild.dwProcessId)});
    Sleep(60000);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = programArguments(argc, argv);
    const std::string name = lowerFileName(arguments.at(0));
    if (name == "powershell.exe")
        return fakePowerShell(arguments);
    if (name == "microsoftedgewebview2setup.exe")
        return fakeBootstrapper();
    const std::string what = arguments.size() > 1 ? arguments[1] : "";
    if (what == "exit" && arguments.size() > 2)
        return std::atoi(arguments[2].c_str());
    if (what == "sleep" && arguments.size() > 2) {
        Sleep(static_cast<DWORD>(std::atoi(arguments[2].c_str())));
        return 0;
    }
    if (what == "args" && arguments.size() > 2) {
        writeLines(arguments[2], std::vector<std::string>(arguments.begin() + 3, arguments.end()));
        return 0;
    }
    if (what == "family" && arguments.size() > 2)
        return family(arguments[0], arguments[2]);
    return 64;
}
