#include "ui/proxy/page_watch.hpp"

#include "net/socket_peek.hpp"

#include <algorithm>
#include <chrono>

namespace {

// How often a page whose connection holds unread bytes is looked at for its end: soon at first,
// then less often. One system call per look, so a page that waits with its next request costs
// a few calls a second, never a spinning loop.
constexpr auto firstLook = std::chrono::milliseconds(20);
constexpr auto longestLookGap = std::chrono::milliseconds(250);

} // namespace

struct pageWatch {
    pageWatch(pageSocket& page, tcp::socket& upstream)
        : page(page), upstream(upstream), lookTimer(page.get_executor()) {}
    pageSocket& page;
    tcp::socket& upstream;
    asio::steady_timer lookTimer;
    std::chrono::milliseconds gap = firstLook;
    bool finished = false;
    bool pageGone = false;
    bool waiting = false;    // a wait for the page to become readable is under way
    bool looking = false;    // the look timer is set
    unsigned lookNumber = 0; // tells the timer's current wait from one cancelled before it
    char probe = 0;
};

namespace {

void markGone(pageWatch& watch) {
    watch.pageGone = true;
    watch.finished = true;
    boost::system::error_code ignored;
    watch.upstream.cancel(ignored);
    watch.upstream.shutdown(tcp::socket::shutdown_both, ignored);
    watch.lookTimer.cancel();
}

void lookLater(const std::shared_ptr<pageWatch>& watch) {
    if (watch->looking || watch->finished)
        return;
    watch->looking = true;
    const unsigned number = ++watch->lookNumber;
    watch->lookTimer.expires_after(watch->gap);
    watch->lookTimer.async_wait([watch, number](const boost::system::error_code& ec) {
        if (number != watch->lookNumber)
            return; // a wait cancelled before the one now under way
        watch->looking = false;
        if (watch->finished || ec)
            return;
        if (peerHungUp(watch->page)) {
            markGone(*watch);
            return;
        }
        watch->gap = std::min(watch->gap * 2, longestLookGap);
        lookLater(watch);
    });
}

// Called when the page's connection has something to read, looked at without taking it: its
// end (or an error) means the page went away; anything else (a next request) is left for later,
// and the end that may follow it is looked for now and then.
void onPageReadable(const std::shared_ptr<pageWatch>& watch, const boost::system::error_code& ec,
                    std::size_t n) {
    watch->waiting = false;
    if (watch->finished || ec == asio::error::operation_aborted)
        return;
    if (!ec && n > 0) {
        lookLater(watch);
        return;
    }
    markGone(*watch);
}

} // namespace

watchScope::watchScope(exchange& ex, tcp::socket& upstream)
    : watch_(std::make_shared<pageWatch>(ex.stream, upstream)) {}

void watchScope::arm() {
    if (watch_->waiting || watch_->finished)
        return;
    if (watch_->looking) {
        // From reading the body to waiting for the answer: a readable connection is news again.
        ++watch_->lookNumber;
        watch_->lookTimer.cancel();
        watch_->looking = false;
        watch_->gap = firstLook;
    }
    schedule(watch_->page.get_executor());
}

void watchScope::startLate() {
    if (watch_->waiting || watch_->finished || watch_->looking)
        return;
    watch_->waiting = true;
    // A read that peeks: it looks at once (the page may have gone before the watch began), then
    // waits on the reactor's standing registration, so arming costs one system call.
    watch_->page.async_receive(asio::buffer(&watch_->probe, 1), tcp::socket::message_peek,
                               [watch = watch_](const boost::system::error_code& ec,
                                                std::size_t n) { onPageReadable(watch, ec, n); });
}

void watchScope::armLooking() {
    lookLater(watch_);
}

void watchScope::disarm() {
    if (watch_->finished && !watch_->waiting && !watch_->looking && !scheduled())
        return;
    watch_->finished = true;
    cancel();
    boost::system::error_code ignored;
    if (watch_->waiting)
        watch_->page.cancel(ignored);
    if (watch_->looking) {
        // The wait ends soon by itself, and finds the watch finished; cancelling only frees it
        // early, so a failure to cancel is no failure of the exchange.
        try {
            watch_->lookTimer.cancel();
        } catch (...) {
        }
    }
}

watchScope::~watchScope() {
    disarm();
}

bool watchScope::pageGone() const {
    return watch_->pageGone;
}
