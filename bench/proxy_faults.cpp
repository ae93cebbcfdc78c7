// The proxy against a POS server that misbehaves, one fault after another on one station:
// what the page gets, how long it takes, whether the station hangs up on the POS server when
// the page has gone, the requests still counted in flight afterwards, and whether the station
// is still running. Prints a table.
//
//   build/release/proxy_faults
#include "station_child.hpp"
#include "station_faults.hpp"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using clock_ = std::chrono::steady_clock;

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed
// connection into an error return; without it SIGPIPE would end the whole bench. False means the
// connection failed, perhaps after some bytes had gone out.
bool writeAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads byte by byte so that nothing after the blank line is taken: a body, or the next request,
// stays in the socket for whoever reads next. The head returned includes its closing blank line,
// so an empty string can only mean that the connection ended first.
std::string readHead(int fd) {
    std::string head;
    char c;
    // The size test comes first because head.size() - 4 would wrap round to a huge offset while
    // fewer than four bytes are in.
    while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
        if (recv(fd, &c, 1, 0) != 1)
            return {};
        head.push_back(c);
    }
    return head;
}

// Waits until the other end hangs up (true) or `limit` passes (false), dropping what arrives.
bool hungUpWithin(int fd, std::chrono::milliseconds limit) {
    // The deadline is fixed once, so bytes that keep arriving cannot stretch the wait.
    const auto end = clock_::now() + limit;
    char scratch[65536];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_::now());
        pollfd ready{fd, POLLIN, 0};
        // The time left is tested before poll sees it, because poll takes a negative timeout as
        // "wait for ever".
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        // Zero is an orderly close and a negative result a reset or other error; both count as
        // hanging up.
        if (recv(fd, scratch, sizeof scratch, 0) <= 0)
            return true;
    }
}

// Lingering switched on with a time of zero makes the later close() drop unsent data and send a
// reset instead of an orderly end. The descriptor stays open here; closing it is left to its
// owner.
void resetOnClose(int fd) {
    linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

// Builds a complete 200 answer with the length taken from `body`, so "{}" gets Content-Length: 2.
// `extra` goes right before the blank line and must therefore be whole header lines, each ending
// in \r\n.
std::string answer(const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

// A POS server whose behaviour the running scenario sets; a thread per connection.
class faultyServer {
  public:
    // Answers one request; true keeps the connection for another one.
    using behaviour = std::function<bool(int fd, const std::string& head)>;
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. The
    // socket listens from here on, so the port can be given to the station, and early connections
    // queue, before start() runs any thread.
    faultyServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 64);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~faultyServer() {
        // Shutting the listening socket down wakes the accept() that the acceptor thread is
        // blocked in; its error return ends the loop.
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        // The acceptor is joined before the workers because it is the thread that appends to
        // workers_. It is not joinable if start() was never called, as when main leaves early
        // because the station did not start.
        if (acceptor_.joinable())
            acceptor_.join();
        for (auto& worker : workers_)
            worker.join();
    }
    int port() const { return port_; }
    // One thread accepts and gives each connection a worker. The worker reads a request head, runs
    // the current behaviour on it, and goes round again until the behaviour returns false or the
    // other end closes. Bodies are not read here: a behaviour that leaves one unread and returns
    // true would have it taken for the next head.
    void start() {
        acceptor_ = std::thread([this] {
            for (int connection; (connection = accept(fd_, nullptr, nullptr)) >= 0;) {
                workers_.emplace_back([this, connection] {
                    for (std::string head = readHead(connection); !head.empty();
                         head = readHead(connection)) {
                        behaviour act;
                        {
                            // The behaviour is copied under the lock but run outside it. It may
                            // block for seconds, and set() must not have to wait for that.
                            std::lock_guard lock(mutex_);
                            act = act_;
                        }
                        if (!act || !act(connection, head))
                            break;
                    }
                    // The worker owns the descriptor and closes it here, so a behaviour may shut
                    // it down or arm a reset but must not close it.
                    close(connection);
                });
            }
        });
    }
    // Takes effect from the next request head, on connections already open too. A behaviour that
    // is running goes on with its own copy.
    void set(behaviour act) {
        std::lock_guard lock(mutex_);
        act_ = std::move(act);
    }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    // Appended to by the acceptor thread alone and walked by the destructor only after that thread
    // has been joined, so it needs no lock.
    std::vector<std::thread> workers_;
    // Guards act_, which the scenario's thread writes and the workers read.
    std::mutex mutex_;
    behaviour act_;
};

// Opens a connection over loopback and hands the descriptor to the caller, who must close it. On
// failure the socket is closed here and -1 returned.
int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// What a page read from one connection within `limit`, and whether the station closed it.
struct pageRead {
    std::string bytes;
    // Set on an orderly end and on a receive error alike; stays false when reading stopped at the
    // marker or at the time limit.
    bool closed = false;
};

// Reading stops at whichever comes first: `until` seen, `limit` passed, or the connection closed.
// With an empty `until` only the last two apply, so a connection kept open costs the full limit.
// The marker is looked for in everything read so far, so it is found even when split over two
// reads.
pageRead readFor(int fd, std::chrono::milliseconds limit, const std::string& until = "") {
    pageRead got;
    const auto end = clock_::now() + limit;
    char buffer[65536];
    while (until.empty() || got.bytes.find(until) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            break;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            got.closed = true;
            break;
        }
        got.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

std::string statusOf(const std::string& bytes) {
    if (bytes.empty())
        return "nothing";
    return bytes.substr(9, bytes.find("\r\n") - 9);
}

// One line of the printed table, filled in by a scenario; main adds the calls in flight and
// whether the station is alive.
struct row {
    std::string scenario;
    std::string pageGot;
    double milliseconds = 0;
    // The dash stays for scenarios that do not watch whether the station hangs up on the POS
    // server.
    std::string posHungUpOn = "-";
};

// A named fault. Its run function installs its own behaviour on the shared server before it
// connects as the page, so no scenario depends on what the one before it left set.
struct scenario {
    std::string name;
    std::function<row(faultyServer&, int stationPort)> run;
};

// A GET without a body. `extra` must be whole header lines ending in \r\n. Unless it says
// "Connection: close", HTTP/1.1 keeps the connection open, which the scenarios with two requests
// on one connection rely on.
std::string request(int port, const std::string& target, const std::string& extra = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
           extra + "\r\n";
}

// The station under test, for the scenarios that watch its calls in flight.
stationChild* theStation = nullptr;

// Writes upload bytes until nobody takes more for a second: every buffer on the way is full.
void sendUntilStuck(int fd) {
    const std::string piece(65536, 'u');
    for (;;) {
        // MSG_DONTWAIT makes a full buffer show as EAGAIN instead of blocking, so that the poll
        // below can measure how long it stays full.
        ssize_t n = send(fd, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            continue;
        pollfd ready{fd, POLLOUT, 0};
        // An error other than a full buffer ends the loop at once, for instance a reset. Otherwise
        // poll allows one second for room to appear: if it does, sending goes on, and if not, the
        // path counts as stuck.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || poll(&ready, 1, 1000) <= 0)
            return;
    }
}

double sinceMs(clock_::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_::now() - start).count();
}

// Announces 1 GiB (1024 * 1024 * 1024 bytes), so the body is still unfinished when the buffers
// fill up. Neither Host nor the blank line is included; each user appends both.
const std::string hugeUpload = "POST /api/upload HTTP/1.1\r\nContent-Length: 1073741824\r\n";

// The POS server stops reading after the head (and its 101 to an upgrade); the page fills every
// buffer on the way and goes with a reset. Does the station end the call by itself, while the
// POS server still reads nothing?
row stuckUpload(faultyServer& pos, int port, bool upgrade) {
    // Three flags tie the page's side to the worker thread: headRead says that the POS server has
    // stopped reading, mayRead lets it read again, and hungUp goes from -1 (not known yet) to 0 or
    // 1.
    std::atomic<bool> headRead{false};
    std::atomic<bool> mayRead{false};
    std::atomic<int> hungUp{-1};
    pos.set([&](int fd, const std::string&) {
        if (upgrade)
            writeAll(fd, "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n"
                         "Upgrade: websocket\r\n\r\n");
        headRead = true;
        // While this loop holds the worker, nothing is taken from the socket, which is what lets
        // the buffers fill back to the page.
        while (!mayRead)
            std::this_thread::sleep_for(5ms);
        // Reading resumes only here. The upload bytes queued so far are thrown away until the end
        // of the connection, or the lack of one, shows.
        hungUp = hungUpWithin(fd, 10s) ? 1 : 0;
        return false;
    });
    int page = connectTo(port);
    writeAll(page, (upgrade ? std::string("GET /api/live HTTP/1.1\r\nConnection: Upgrade\r\n"
                                          "Upgrade: websocket\r\n")
                            : hugeUpload) +
                       "Host: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    // The 101 has to reach the page first, so that the bytes sent next travel through an
    // established tunnel.
    if (upgrade)
        readFor(page, 5s, "\r\n\r\n");
    while (!headRead)
        std::this_thread::sleep_for(5ms);
    sendUntilStuck(page);
    // With an orderly close the end of the connection would queue behind the unsent bytes and not
    // get past the full buffers; a reset does not wait for them.
    resetOnClose(page);
    close(page);
    const auto pageLeft = clock_::now();
    bool ended = false;
    // The assignment inside the condition keeps the last reading, so `ended` is true only if the
    // count reached zero within the 5 s, while the POS server was still reading nothing.
    while (!(ended = theStation->inflight() == 0) && clock_::now() - pageLeft < 5s)
        std::this_thread::sleep_for(5ms);
    row result;
    result.milliseconds = sinceMs(pageLeft);
    mayRead = true; // from here the POS server reads again, and sees whether it was hung up on
    // The worker writes to this function's locals, so they must live until it has stored its
    // verdict.
    while (hungUp < 0)
        std::this_thread::sleep_for(5ms);
    result.pageGot = "stuck, then reset the connection";
    // Both are needed for a yes: the call ended while the POS server was not reading, and the POS
    // server then found its connection closed.
    result.posHungUpOn = ended && hungUp == 1 ? "yes" : "NO";
    return result;
}

// A call that the page abandons after a second while the POS server holds it.
row abandonedCall(faultyServer& pos, int port, const std::string& headAndPart) {
    std::atomic<int> hungUp{-1};
    clock_::time_point pageLeft;
    pos.set([&](int fd, const std::string&) {
        // An empty string stands for a POS server that takes the request and says nothing at all.
        if (!headAndPart.empty())
            writeAll(fd, headAndPart);
        // These 5 s start when the request arrives, and the page leaves about 1 s later, so the
        // station has roughly 4 s to hang up after that.
        hungUp = hungUpWithin(fd, 5s) ? 1 : 0;
        return false;
    });
    int page = connectTo(port);
    writeAll(page, request(port, "/api/floor"));
    // No marker is given, so this waits the whole second unless the station closes the connection
    // earlier.
    pageRead got = readFor(page, 1s);
    pageLeft = clock_::now();
    close(page);
    while (hungUp < 0)
        std::this_thread::sleep_for(5ms);
    row result;
    result.pageGot = (got.bytes.empty() ? "nothing" : statusOf(got.bytes) + ", body unfinished") +
                     "; gave up after 1 s";
    result.milliseconds =
        std::chrono::duration<double, std::milli>(clock_::now() - pageLeft).count();
    result.posHungUpOn = hungUp == 1 ? "yes" : "NO";
    return result;
}

// One call answered by `act`; reports the status and whether the answer came whole.
row oneCall(faultyServer& pos, int port, faultyServer::behaviour act, const std::string& until) {
    // Installed before the page connects, so the request cannot meet the previous scenario's
    // behaviour.
    pos.set(std::move(act));
    auto started = clock_::now();
    int page = connectTo(port);
    writeAll(page, request(port, "/api/floor", "Connection: close\r\n"));
    pageRead got = readFor(page, 5s, until);
    // The marker or the limit stopped the first read, so up to 2 s more are spent to learn whether
    // the station closes. The bytes of both reads are joined, and `closed` comes from the second.
    // A station that never answers or closes thus costs 5 + 2 = 7 s, all of it in the reported
    // time.
    if (!got.closed)
        got = [&] {
            pageRead rest = readFor(page, 2s);
            rest.bytes = got.bytes + rest.bytes;
            return rest;
        }();
    close(page);
    row result;
    // Whether the answer is whole is judged by the marker alone, not by Content-Length, so callers
    // choose one that a broken answer does not contain.
    bool whole = !until.empty() && got.bytes.find(until) != std::string::npos;
    result.pageGot = statusOf(got.bytes) + (whole ? "" : (got.closed ? ", then cut" : ", waiting"));
    result.milliseconds =
        std::chrono::duration<double, std::milli>(clock_::now() - started).count();
    return result;
}

// A chunked body's bytes, its framing undone (extensions and trailers are not expected here).
std::string dechunked(const std::string& framed) {
    std::string body;
    // For "5\r\nabcde\r\n0\r\n\r\n" the first line ends at 1 and gives size 5, so the data starts
    // at 3 and the next size line at 1 + 2 + 5 + 2 = 10. There the size is 0 and "abcde" is
    // returned.
    for (std::size_t at = 0;;) {
        std::size_t lineEnd = framed.find("\r\n", at);
        if (lineEnd == std::string::npos)
            return body;
        char* digitsEnd = nullptr;
        std::size_t size = std::strtoul(framed.c_str() + at, &digitsEnd, 16);
        // Size zero is the closing chunk. A line without hex digits ends the loop as well, so
        // broken framing gives what was decoded up to there.
        if (size == 0 || digitsEnd == framed.c_str() + at)
            return body;
        // substr stops at the end of the input, so a chunk that was cut short adds what there is;
        // the next search then starts past the end and finishes the loop.
        body += framed.substr(lineEnd + 2, size);
        at = lineEnd + 2 + size + 2;
    }
}

// What a page is told of an answer's framing: its status and the Transfer-Encoding it got; a
// body that still holds the POS server's chunk framing is named.
row framedCall(faultyServer& pos, int port, const std::string& answerBytes) {
    // The answer is captured by value, so the behaviour left installed on the server does not
    // point into this call's argument.
    pos.set([answerBytes](int fd, const std::string&) {
        writeAll(fd, answerBytes);
        return false;
    });
    auto started = clock_::now();
    int page = connectTo(port);
    writeAll(page, request(port, "/api/floor", "Connection: close\r\n"));
    // Without a marker this reads until the station closes, as "Connection: close" asks it to, or
    // for 5 s.
    pageRead got = readFor(page, 5s);
    close(page);
    row result;
    result.milliseconds =
        std::chrono::duration<double, std::milli>(clock_::now() - started).count();
    result.pageGot = statusOf(got.bytes);
    const std::string::size_type headEnd = got.bytes.find("\r\n\r\n");
    const std::string head = got.bytes.substr(0, headEnd);
    const std::string::size_type coding = head.find("Transfer-Encoding: ");
    // 19 is the length of "Transfer-Encoding: ", so the value runs from there to the end of that
    // line. The search is case-sensitive.
    if (coding != std::string::npos)
        result.pageGot +=
            ", TE: " + head.substr(coding + 19, head.find("\r\n", coding) - coding - 19);
    std::string body = headEnd == std::string::npos ? "" : got.bytes.substr(headEnd + 4);
    // The station's own chunking is undone first, so any framing found in the body below was
    // passed on from the POS server as if it were content.
    if (head.find("chunked") != std::string::npos)
        body = dechunked(body);
    if (body.find("\r\n0\r\n") != std::string::npos)
        result.pageGot += ", chunk framing as body";
    return result;
}

// A request whose Content-Length no body can have: what the page got, and whether the POS
// server was asked at all.
row impossibleLength(faultyServer& pos, int port) {
    std::atomic<bool> asked{false};
    pos.set([&asked](int fd, const std::string&) {
        asked = true;
        writeAll(fd, answer("{}", "Connection: close\r\n"));
        return false;
    });
    auto started = clock_::now();
    int page = connectTo(port);
    // The length is 2^64 - 1, the largest value 64 bits can hold, while the body really sent is
    // the two bytes "{}".
    writeAll(page, "POST /api/orders HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                       "\r\nContent-Length: 18446744073709551615\r\nConnection: close\r\n\r\n{}");
    pageRead got = readFor(page, 5s, "\r\n\r\n");
    close(page);
    row result;
    result.milliseconds =
        std::chrono::duration<double, std::milli>(clock_::now() - started).count();
    result.pageGot = statusOf(got.bytes) + (asked ? ", passed on to the POS server" : "");
    return result;
}

// A burst of calls at once, each on a connection of its own that the station keeps idle; then
// the POS server ends every one of them. Reports how many the station hung up on, and when.
row closedIdleConnections(faultyServer& pos, int port, int burst) {
    // Guards `arrived` and `closedAt`. The two counters after it are atomic because this function
    // polls `ended` without the lock.
    std::mutex mutex;
    std::condition_variable arrival;
    int arrived = 0;
    std::atomic<int> hungUp{0};
    std::atomic<int> ended{0};
    clock_::time_point closedAt;
    pos.set([&](int fd, const std::string&) {
        {
            std::unique_lock lock(mutex);
            ++arrived;
            arrival.notify_all();
            // No call is answered until all of the burst have arrived, so the station cannot serve
            // two of them over one connection and must hold `burst` connections at once. The 10 s
            // limit frees the workers if some never come.
            arrival.wait_for(lock, 10s, [&] { return arrived >= burst; });
            // Each worker passing here sets the time again, so the clock runs from the last one
            // released.
            if (arrived == burst)
                closedAt = clock_::now();
        }
        writeAll(fd, answer("{}"));
        // Only the sending side is shut: the station sees the end of the connection, while the POS
        // server can still see the station's own close.
        shutdown(fd, SHUT_WR); // the POS server's own idle limit, or its restart
        if (hungUpWithin(fd, 5s))
            ++hungUp;
        ++ended;
        return false;
    });
    std::vector<std::thread> pages;
    pages.reserve(static_cast<std::size_t>(burst));
    for (int i = 0; i < burst; ++i)
        pages.emplace_back([port] {
            int page = connectTo(port);
            writeAll(page, request(port, "/api/floor", "Connection: close\r\n"));
            readFor(page, 10s, "{}");
            close(page);
        });
    for (auto& page : pages)
        page.join();
    // The workers use this function's locals, so it stays until each of them has counted itself
    // out.
    while (ended < burst)
        std::this_thread::sleep_for(5ms);
    row result;
    result.pageGot =
        std::to_string(burst) + " answered; idle ones hung up on: " + std::to_string(hungUp.load());
    result.milliseconds =
        std::chrono::duration<double, std::milli>(clock_::now() - closedAt).count();
    result.posHungUpOn = hungUp == burst ? "yes" : "NO";
    return result;
}

std::vector<scenario> scenarios() {
    // The lambdas below take copies of this string, because they run from main after this function
    // has returned.
    const std::string hugeValue(70000, 'h');
    return {
        {"hangs before answering",
         [](faultyServer& pos, int port) { return abandonedCall(pos, port, ""); }},
        {"hangs in the middle of the body",
         [](faultyServer& pos, int port) {
             return abandonedCall(pos, port,
                                  "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"partial\":");
         }},
        {"dies in the middle of the body",
         [](faultyServer& pos, int port) {
             return oneCall(
                 pos, port,
                 [](int fd, const std::string&) {
                     // The head promises 100 bytes and 11 follow. None of them is the "}" that the
                     // page looks for, so this part cannot pass for a whole answer.
                     writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"partial\":");
                     // Leaves the station time to read these bytes, since a reset can discard data
                     // that the receiver has not read yet.
                     std::this_thread::sleep_for(50ms);
                     resetOnClose(fd);
                     return false;
                 },
                 "}");
         }},
        {"answers garbage",
         [](faultyServer& pos, int port) {
             // The marker is nowhere in what the POS server sends, so finding it means the station
             // made an answer of its own. The next two scenarios use it the same way.
             return oneCall(
                 pos, port,
                 [](int fd, const std::string&) {
                     writeAll(fd, "HELLO THERE\r\n\r\n");
                     return false;
                 },
                 "javob bermadi\"}");
         }},
        {"closes without a word",
         [](faultyServer& pos, int port) {
             return oneCall(
                 pos, port, [](int, const std::string&) { return false; }, "javob bermadi\"}");
         }},
        {"a 70 KB header",
         [hugeValue](faultyServer& pos, int port) {
             return oneCall(
                 pos, port,
                 [hugeValue](int fd, const std::string&) {
                     writeAll(fd, answer("{}", "X-Huge: " + hugeValue + "\r\n"));
                     return false;
                 },
                 "javob bermadi\"}");
         }},
        {"a 70 KB trailer",
         [hugeValue](faultyServer& pos, int port) {
             return oneCall(
                 pos, port,
                 [hugeValue](int fd, const std::string&) {
                     // The page waits for "0\r\n\r\n", which is not among these bytes, since the
                     // trailer follows the zero line directly. A match thus means the station
                     // closed the body without passing the trailer on.
                     writeAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                  "2\r\n{}\r\n0\r\nX-Huge: " +
                                      hugeValue + "\r\n\r\n");
                     return false;
                 },
                 "0\r\n\r\n");
         }},
        {"bytes after its answer",
         [](faultyServer& pos, int port) {
             pos.set([](int fd, const std::string& head) {
                 // Skips the four characters of "GET " and runs to the next space: in "GET
                 // /api/one HTTP/1.1" that space is at 12, and 12 - 4 = 8 characters give
                 // "/api/one".
                 std::string path = head.substr(4, head.find(' ', 4) - 4);
                 // For /api/one a second, unasked answer goes out in the same write. The
                 // connection is then kept open, so those extra bytes lie in wait for whichever
                 // request uses it next.
                 return writeAll(fd,
                                 answer("{\"path\":\"" + path + "\"}") +
                                     (path == "/api/one" ? answer("{\"path\":\"ghost\"}") : ""));
             });
             auto started = clock_::now();
             int page = connectTo(port);
             writeAll(page, request(port, "/api/one"));
             pageRead first = readFor(page, 5s, "\"}");
             writeAll(page, request(port, "/api/two"));
             pageRead second = readFor(page, 5s, "\"}");
             close(page);
             row result;
             bool own = second.bytes.find("/api/two") != std::string::npos;
             result.pageGot = statusOf(first.bytes) + " and " + statusOf(second.bytes) +
                              (own ? ", each its own answer" : ", the SECOND GOT ANOTHER'S");
             result.milliseconds =
                 std::chrono::duration<double, std::milli>(clock_::now() - started).count();
             return result;
         }},
        {"401 at once to a 10 MiB upload",
         [](faultyServer& pos, int port) {
             pos.set([](int fd, const std::string&) {
                 writeAll(fd, "HTTP/1.1 401 Unauthorized\r\nContent-Length: 21\r\n"
                              "Connection: close\r\n\r\n{\"message\":\"expired\"}");
                 return false;
             });
             auto started = clock_::now();
             int page = connectTo(port);
             std::string upload(10u << 20, 'u');
             writeAll(page, "POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nContent-Length: " + std::to_string(upload.size()) +
                                "\r\n\r\n");
             // The upload needs its own thread: writeAll blocks once the buffers are full, and the
             // page has to read its answer at the same time.
             std::thread writer([&] { writeAll(page, upload); });
             pageRead got = readFor(page, 5s, "expired\"}");
             // Frees the writer if it is still blocked in send. The descriptor is closed only
             // after the join, so the writer cannot end up using a number that has been given out
             // again.
             shutdown(page, SHUT_RDWR);
             writer.join();
             close(page);
             row result;
             result.pageGot = statusOf(got.bytes);
             result.milliseconds =
                 std::chrono::duration<double, std::milli>(clock_::now() - started).count();
             return result;
         }},
        {"413 at once, stays open (upload)",
         [](faultyServer& pos, int port) {
             // The POS server refuses the upload after its head and keeps the connection open,
             // reading nothing more until the page has its answer (or 5 s have passed).
             std::atomic<bool> mayRead{false};
             pos.set([&](int fd, const std::string&) {
                 writeAll(fd, "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 19\r\n\r\n"
                              "{\"message\":\"large\"}");
                 while (!mayRead)
                     std::this_thread::sleep_for(5ms);
                 hungUpWithin(fd, 10s);
                 return false;
             });
             auto started = clock_::now();
             int page = connectTo(port);
             writeAll(page, hugeUpload + "Host: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
             // sendUntilStuck gives up by itself after a second without room, so this writer needs
             // no shutdown to end it.
             std::thread writer([&] { sendUntilStuck(page); });
             pageRead got = readFor(page, 5s, "large\"}");
             row result;
             // Taken before the writer is joined, so its wait for a full buffer does not count as
             // the page's waiting time.
             result.milliseconds = sinceMs(started);
             bool whole = got.bytes.find("large\"}") != std::string::npos;
             result.pageGot = statusOf(got.bytes) + (whole ? "" : ", waiting");
             mayRead = true;
             writer.join();
             close(page);
             return result;
         }},
        {"stops reading an upload; page goes",
         [](faultyServer& pos, int port) { return stuckUpload(pos, port, false); }},
        {"stops reading a tunnel; page goes",
         [](faultyServer& pos, int port) { return stuckUpload(pos, port, true); }},
        {"holds a call; next request waits",
         [](faultyServer& pos, int port) {
             // The page's next request waits on its connection for a second while the POS server
             // holds the call; then the page goes. The station's processor time in that second
             // shows whether the waiting bytes make it spin.
             std::atomic<bool> headRead{false};
             std::atomic<int> hungUp{-1};
             pos.set([&](int fd, const std::string& head) {
                 // The space after the path makes this match that target exactly; rfind from
                 // position 0 tests the start of the head and nothing else.
                 if (head.rfind("GET /api/floor ", 0) != 0)
                     return writeAll(fd, answer("{}")); // the next request, once its turn came
                 headRead = true;
                 hungUp = hungUpWithin(fd, 5s) ? 1 : 0;
                 return false;
             });
             int page = connectTo(port);
             writeAll(page, request(port, "/api/floor"));
             // Makes sure the POS server already holds the first call when the second request is
             // sent.
             while (!headRead)
                 std::this_thread::sleep_for(5ms);
             writeAll(page, request(port, "/api/next"));
             const double cpuBefore = theStation->cpuSeconds();
             std::this_thread::sleep_for(1s);
             // Processor seconds used during the pause, in milliseconds. A thread spinning for the
             // whole second would show about 1000, a station that merely waits close to 0.
             const double cpuMs = (theStation->cpuSeconds() - cpuBefore) * 1000;
             close(page);
             const auto pageLeft = clock_::now();
             while (hungUp < 0)
                 std::this_thread::sleep_for(5ms);
             row result;
             result.milliseconds = sinceMs(pageLeft);
             char text[96];
             std::snprintf(text, sizeof text, "nothing; station CPU %.0f ms in that 1 s", cpuMs);
             result.pageGot = text;
             result.posHungUpOn = hungUp == 1 ? "yes" : "NO";
             return result;
         }},
        {"answers status 000",
         [](faultyServer& pos, int port) {
             return framedCall(pos, port, "HTTP/1.1 000 Nothing\r\nContent-Length: 2\r\n\r\n{}");
         }},
        {"a status line without a reason",
         [](faultyServer& pos, int port) {
             return framedCall(pos, port, "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\n{}");
         }},
        {"Transfer-Encoding: gzip, chunked",
         [](faultyServer& pos, int port) {
             return framedCall(pos, port,
                               "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
                               "5\r\nabcde\r\n0\r\n\r\n");
         }},
        {"Transfer-Encoding: chunked, gzip",
         [](faultyServer& pos, int port) {
             // Chunked is not the last coding here, so in HTTP terms the chunk framing does not
             // mark the end of the body; the close of the connection does.
             return framedCall(pos, port,
                               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n"
                               "5\r\nabcde\r\n0\r\n\r\n");
         }},
        {"(page) Content-Length 2^64-1",
         [](faultyServer& pos, int port) { return impossibleLength(pos, port); }},
        {"closes 64 idle connections",
         [](faultyServer& pos, int port) { return closedIdleConnections(pos, port, 64); }},
    };
}

} // namespace

int main() {
    faultWebFolder webFolder;
    // Must come before the station is started, because the station keeps the file limit it starts
    // with.
    startWithTheDefaultFileLimit();
    // Built before the station, which needs its port, and so destroyed after it: the station is
    // gone by the time the destructor joins the workers.
    faultyServer pos;
    stationChild station("http://127.0.0.1:" + std::to_string(pos.port()));
    theStation = &station;
    if (station.port() == 0) {
        std::fprintf(stderr, "proxy_faults: the station did not start\n");
        return 1;
    }
    pos.start();
    std::printf("%-34s %-48s %9s %10s %9s %6s\n", "the POS server", "the page got", "ms",
                "hung up on", "in flight", "alive");
    for (const scenario& s : scenarios()) {
        row r = s.run(pos, station.port());
        // Gives the station a moment to finish its clean-up before the calls in flight are read
        // for the table.
        std::this_thread::sleep_for(300ms);
        std::printf("%-34s %-48s %9.0f %10s %9d %6s\n", s.name.c_str(), r.pageGot.c_str(),
                    r.milliseconds, r.posHungUpOn.c_str(), station.inflight(),
                    station.alive() ? "yes" : "NO");
    }
    raiseOpenFileLimit(); // for the page's connections; the station keeps the limit it started with
    for (const stationFault& f : stationFaults()) {
        stationFaultRow r = f.run(station, webFolder);
        std::this_thread::sleep_for(300ms);
        std::printf("%-34s %-48s %9.0f %10s %9d %6s\n", f.name.c_str(), r.pageGot.c_str(),
                    r.milliseconds, "-", station.inflight(), station.alive() ? "yes" : "NO");
    }
    std::printf("\nms: until the page had all it got; for a call the page gave up on, from its "
                "leaving until the station hung up on the POS server.\n");
    // The exit code says only that the bench ran through; a fault the station handled badly shows
    // in the table.
    return 0;
}
