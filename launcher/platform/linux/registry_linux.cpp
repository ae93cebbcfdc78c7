#include "platform/registry.hpp"

namespace {

// Linux has no registry; every look-up finds nothing.
class emptyRegistry final : public registryReader {
  public:
    std::optional<std::string> readString(registryRoot, const std::string&,
                                          const std::string&) override {
        return std::nullopt;
    }
};

} // namespace

registryReader& systemRegistry() {
    static emptyRegistry registry;
    return registry;
}
