#pragma once
// The launcher's loopback UI server (and its proxy) in a child process of its own, so that
// a benchmark can read its memory and descriptors apart from the load it puts on it, and ask
// it for its activity record. Start it before the benchmark starts any thread: the child is
// forked.
#include <string>
#include <sys/types.h>

class stationChild {
  public:
    explicit stationChild(const std::string& baseUrl);
    ~stationChild(); // ends the child
    stationChild(const stationChild&) = delete;
    stationChild& operator=(const stationChild&) = delete;

    int port() const { return port_; }
    bool alive() const;
    int inflight();            // the child's uiActivity.inflight; -1 when it no longer answers
    long residentKiB() const;  // VmRSS
    int openFiles() const;     // entries of /proc/PID/fd
    double cpuSeconds() const; // user and system time used so far

  private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    int port_ = 0;
};

// Lets this process (and the child forked after it) hold as many descriptors as allowed.
void raiseOpenFileLimit();
