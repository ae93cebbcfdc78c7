#pragma once
// Faults of the station's own making rather than the POS server's, for the fault run: a web
// folder with a large file and FIFOs, heads that never end, more connections than descriptors.
#include "station_child.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The web folder the station serves in the fault run (TORMO_WEB_DIR, set while it lives): a
// 20 MB file, the page as a FIFO and a script as a FIFO. Made before the station is started.
class faultWebFolder {
  public:
    faultWebFolder();
    ~faultWebFolder();
    faultWebFolder(const faultWebFolder&) = delete;
    faultWebFolder& operator=(const faultWebFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct stationFaultRow {
    std::string pageGot;
    double milliseconds = 0;
};

struct stationFault {
    std::string name;
    std::function<stationFaultRow(stationChild&, const faultWebFolder&)> run;
};

std::vector<stationFault> stationFaults();

// Lowers this process's soft limit on open files to Linux's default of 1,024, which a station
// started from a desktop session has: the station forked afterwards starts with it too.
void startWithTheDefaultFileLimit();
