#include "platform/browser.hpp"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

// xdg-open picks the desktop's default browser and honours $BROWSER. It may keep running as
// long as the browser does, so we do not wait for it; to leave no zombie behind, a short-lived
// middle child starts it and exits at once, we reap the middle child, and xdg-open is adopted
// by init. Only fork, setsid, execvp and _exit run between fork and exec, as a threaded
// process requires.
void openBrowser(const std::string& url) {
    char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t middle = fork();
    if (middle < 0)
        return;
    if (middle == 0) {
        if (fork() == 0) {
            setsid();
            execvp(argv[0], argv);
            _exit(127);
        }
        _exit(0);
    }
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
}
