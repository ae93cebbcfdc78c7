#include "platform/process.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/utf16.hpp"

#include <algorithm>
#include <windows.h>

namespace {

std::string lastErrorText(const std::string& what) {
    return what + ": Win32 error " + std::to_string(GetLastError());
}

class win32ProcessRunner final : public processRunner {
  public:
    processOutcome runHidden(const std::string& program, const std::vector<std::string>& args,
                             deadline until) override {
        std::wstring line = widen(windowsCommandLine(program, args));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION child{};
        processOutcome outcome;
        // No application name: the first word of the line is looked up through the search path.
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                            nullptr, nullptr, &startup, &child)) {
            outcome.error = lastErrorText("exec: \"" + program + "\"");
            return outcome;
        }
        CloseHandle(child.hThread);
        outcome.started = true;

        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        auto wait = static_cast<DWORD>(std::clamp<long long>(left.count(), 0, INFINITE - 1));
        if (WaitForSingleObject(child.hProcess, wait) != WAIT_OBJECT_0) {
            TerminateProcess(child.hProcess, 1);
            WaitForSingleObject(child.hProcess, INFINITE);
            outcome.killed = true;
            outcome.error = "exit status 1: killed after the time limit";
        } else {
            DWORD code = 0;
            GetExitCodeProcess(child.hProcess, &code);
            outcome.exitCode = static_cast<int>(code);
        }
        CloseHandle(child.hProcess);
        return outcome;
    }
};

} // namespace

processRunner& systemProcessRunner() {
    static win32ProcessRunner runner;
    return runner;
}
