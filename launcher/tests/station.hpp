#pragma once
// The real tormo executable running in browser mode against a given POS server, as a test
// fixture: the browser it opens is a script that records the loopback URL.
#include "child_process.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class station {
  public:
    station(const std::string& baseUrl, std::vector<std::string> environment = {});
    ~station();
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    childProcess& process() { return *process_; }
    // A complete request with the right Host header and "Connection: close" (plus `headers`,
    // each ending in "\r\n").
    std::string request(const std::string& method, const std::string& target,
                        const std::string& headers = "") const;

  private:
    std::filesystem::path folder_;
    std::unique_ptr<childProcess> process_;
    int port_ = 0;
};
