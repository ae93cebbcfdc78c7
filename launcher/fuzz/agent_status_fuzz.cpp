// The appliance agent's status record, read from its first JSON value as soon as that value is
// complete: stopping there must give what reading the whole body would have given.
#include "agent_status.hpp"
#include "check.hpp"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte says where the body was cut by the network; the rest is the body.
    std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t cut = data[0] % (body.size() + 1);

    auto end = firstJsonValueEnd(body);
    if (end) {
        FUZZ_CHECK(*end <= body.size());
        FUZZ_CHECK(agentOpenUrl(body.substr(0, *end)) == agentOpenUrl(body));
    }
    // What the first bytes already showed, all of them show the same way.
    if (auto early = firstJsonValueEnd(body.substr(0, cut)))
        FUZZ_CHECK(end == early);
    return 0;
}
