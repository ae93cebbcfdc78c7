#include "platform/process.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/utf16.hpp"

#include <algorithm>
#include <windows.h>

namespace {

std::string lastErrorText(const std::string& what) {
    return what + ": Win32 error " + std::to_string(GetLastError());
}

// Closes a handle on every way out.
struct ownedHandle {
    HANDLE handle = nullptr;
    ~ownedHandle() {
        if (handle != nullptr)
            CloseHandle(handle);
    }
};

class win32ProcessRunner final : public processRunner {
  public:
    result<int> runHidden(const std::string& program, const std::vector<std::string>& args,
                          deadline until) override {
        std::wstring line = widen(windowsCommandLine(program, args));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION child{};
        // The child and everything it starts run in a job of their own, so that a child killed at
        // the deadline takes its own children with it (an installer's helpers, say).
        ownedHandle job{CreateJobObjectW(nullptr, nullptr)};
        // No application name: a program without a folder is looked up through the search path.
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                            CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                            &child))
            return errString{lastErrorText("exec: \"" + program + "\"")};
        ownedHandle process{child.hProcess};
        ownedHandle thread{child.hThread};
        const bool inJob =
            job.handle != nullptr && AssignProcessToJobObject(job.handle, process.handle);
        ResumeThread(thread.handle);

        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        auto wait = static_cast<DWORD>(std::clamp<long long>(left.count(), 0, INFINITE - 1));
        if (WaitForSingleObject(process.handle, wait) != WAIT_OBJECT_0) {
            if (!inJob || !TerminateJobObject(job.handle, 1))
                TerminateProcess(process.handle, 1);
            WaitForSingleObject(process.handle, INFINITE);
            return errString{"exit status 1: killed after the time limit"};
        }
        DWORD code = 0;
        GetExitCodeProcess(process.handle, &code);
        return static_cast<int>(code);
    }
};

} // namespace

processRunner& systemProcessRunner() {
    static win32ProcessRunner runner;
    return runner;
}
