/*
 * Keeps the log, the staged failures, the delayed work and the count of live objects. Delayed work
 * sits in a map keyed by timer id; when WM_TIMER reaches the message-only window, its entry is
 * taken out and run, so queued work waits until that window's thread dispatches messages. Callers
 * raise and lower the object count, which is logged at process detach.
 */
#include "standin_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace standin {

namespace {

const ULONGLONG loadedAt = GetTickCount64();
LONG liveObjects = 0;

std::string failList() {
    const char* value = std::getenv("TORMO_STANDIN_FAIL");
    // Commas at both ends let a search for ",step," match whole entries: "ab,c" becomes ",ab,c,",
    // where "c" is found but "a" is not.
    return value != nullptr ? "," + std::string(value) + "," : ",,";
}

// One message-only window per process carries the queued work; each piece waits on a timer of
// its own.
std::map<UINT_PTR, std::function<void()>>& queued() {
    static std::map<UINT_PTR, std::function<void()>> work;
    return work;
}

LRESULT CALLBACK queueProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        // A Windows timer repeats until killed; killing it first makes the work run once.
        KillTimer(window, wParam);
        auto found = queued().find(wParam);
        if (found != queued().end()) {
            // Taken out of the map before the call, since the work may itself call later() or pump
            // messages and so change the map.
            auto work = std::move(found->second);
            queued().erase(found);
            work();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND queueWindow() {
    static HWND window = [] {
        WNDCLASSW kind{};
        kind.lpfnWndProc = queueProcedure;
        kind.hInstance = GetModuleHandleW(nullptr);
        kind.lpszClassName = L"TormoStandInQueue";
        RegisterClassW(&kind);
        return CreateWindowExW(0, kind.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               kind.hInstance, nullptr);
    }();
    return window;
}

} // namespace

void log(std::string_view text) {
    static std::mutex writing;
    const char* file = std::getenv("TORMO_STANDIN_LOG");
    if (file == nullptr)
        return;
    const std::lock_guard lock(writing);
    if (FILE* out = std::fopen(file, "ab")) {
        std::fprintf(out, "%llu %.*s\n", GetTickCount64() - loadedAt, static_cast<int>(text.size()),
                     text.data());
        std::fclose(out);
    }
}

bool told(std::string_view step) {
    return failList().find("," + std::string(step) + ",") != std::string::npos;
}

std::string toldValue(std::string_view name) {
    const std::string list = failList();
    const std::string key = "," + std::string(name) + "=";
    auto at = list.find(key);
    if (at == std::string::npos)
        return {};
    at += key.size();
    // In ",process-failed=render," the name "process-failed" leaves `at` on the "r", and the next
    // comma ends the value "render". The trailing comma from failList() ends the last entry too.
    return list.substr(at, list.find(',', at) - at);
}

void later(std::function<void()> work, UINT delayMilliseconds) {
    static UINT_PTR next = 100;
    const UINT_PTR id = ++next;
    queued()[id] = std::move(work);
    SetTimer(queueWindow(), id, delayMilliseconds, nullptr);
}

std::string utf8(const wchar_t* text) {
    if (text == nullptr)
        return "(null)";
    // A length of -1 counts the terminating zero as well, so the string is one shorter than
    // `bytes`.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(bytes > 0 ? bytes - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    return out;
}

void objectMade() {
    InterlockedIncrement(&liveObjects);
}

void objectGone() {
    InterlockedDecrement(&liveObjects);
}

} // namespace standin

// The count of live objects, at the end of the process (a clean end only: ExitProcess skips
// nothing here, but a test reads it only after a window was closed).
// NOLINTNEXTLINE(readability-identifier-naming): the name Windows calls
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) {
        char line[64];
        std::snprintf(line, sizeof line, "detach live=%ld", standin::liveObjects);
        standin::log(line);
    }
    return TRUE;
}
