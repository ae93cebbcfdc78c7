#pragma once
// Why a call to the POS server failed, and at which step: every step of the proxy hands one of
// these back instead of acting on the failure itself, so that one place decides whether the call
// goes again, becomes a 502 or cuts a stream, and the log line says what the branch's IT person
// needs (what happened, while doing what, to which address), as nginx's error log does.
#include <boost/system/error_code.hpp>
#include <string>
#include <string_view>
#include <utility>

enum class failReason {
    refused,     // nothing listens at the address
    timedOut,    // the address did not answer within the limit
    reset,       // the POS server reset the connection
    closed,      // the POS server closed the connection before its answer was complete
    badAnswer,   // what came back is no HTTP answer (or not the one that was asked for)
    tooLarge,    // the answer's head is beyond what we accept
    unresolved,  // the POS server's name gives no address
    unreachable, // no route to the address
    tlsRefused,  // the TLS handshake failed (certificate, protocol)
    notPassedOn, // the request itself cannot go to the POS server (CONNECT, a bad upgrade)
    other,
};

enum class failStep { connecting, tlsHandshake, sending, readingAnswer, relaying };

struct upstreamFailure {
    upstreamFailure() = default;
    upstreamFailure(failReason reason, failStep step, std::string address = {})
        : reason(reason), step(step), address(std::move(address)) {}

    failReason reason = failReason::other;
    failStep step = failStep::connecting;
    std::string address; // "host:port" of the POS server as it was tried
    // For a failure while reading the answer: no byte of an answer had arrived.
    bool nothingRead = false;
    // The page's own connection failed, not the POS server's.
    bool pageSide = false;
};

// The reason an error of the network or of the answer's parser stands for.
failReason reasonOf(const boost::system::error_code& ec);

// Whether an error means the other side closed or reset the connection.
bool isConnectionLoss(const boost::system::error_code& ec);

// "timed out while connecting to 192.168.1.10:8250"
std::string describe(const upstreamFailure& failure);

std::string_view reasonText(failReason reason);
