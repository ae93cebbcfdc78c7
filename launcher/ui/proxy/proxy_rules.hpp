#pragma once
// The rules by which the reverse proxy re-addresses a request and filters headers, kept apart
// from the wire so that they can be checked case by case.
#include <string>
#include <string_view>
#include <vector>

// The path sent to the POS server: the target's path and the request's path joined with
// exactly one "/" between them, in their escaped forms (each side's form as sent, unless it
// is not a valid escaped form, in which case the decoded path is escaped afresh).
std::string joinPaths(std::string_view targetRaw, std::string_view targetDecoded,
                      std::string_view requestRaw, std::string_view requestDecoded);

// The target's query and the request's, joined with "&" only when both are non-empty.
std::string joinQueries(std::string_view targetQuery, std::string_view requestQuery);

// Whether a header is hop-by-hop: one of the fixed names, or named in `connectionTokens`
// (the tokens of the message's own "Connection" headers); never "Host". Case-insensitive.
bool isHopByHop(std::string_view name, const std::vector<std::string>& connectionTokens);

// The X-Forwarded-For value: the earlier values folded with ", " and the client's address last.
std::string forwardedFor(const std::vector<std::string>& earlier, std::string_view clientIp);

// Whether every byte of `text` is printable ASCII (a protocol name of an upgrade).
bool printableAscii(std::string_view text);
