#pragma once
#include <optional>
#include <string>

enum class registryRoot { localMachine, currentUser };

// Read-only access to string values of the system registry. Systems without a registry
// answer that nothing is there.
class registryReader {
  public:
    virtual ~registryReader() = default;
    // The string value `name` of the key `root`\`keyPath`, or nothing when the key cannot be
    // opened for reading values or the value is missing or not a string.
    virtual std::optional<std::string> readString(registryRoot root, const std::string& keyPath,
                                                  const std::string& name) = 0;
};

registryReader& systemRegistry();
