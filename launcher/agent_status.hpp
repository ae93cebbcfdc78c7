#pragma once
// The record that the Pendo appliance agent reports at its status endpoint.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The "openUrl" of the first app with slug "tormo" and a non-empty openUrl in the agent's
// status document, trailing slashes removed; empty when there is none or the document does not
// decode as the agent's record. Only the first JSON value of `body` is read.
std::string agentOpenUrl(std::string_view body);

// Where the first JSON value of `text` ends, once it can be told from the text so far: after
// the bracket that closes an object or array, the quote that closes a string, or the first
// character after a number or word. nullopt while more bytes could still belong to it. Only
// the structure is followed; whether the value is valid JSON is the parser's business.
std::optional<std::size_t> firstJsonValueEnd(std::string_view text);
