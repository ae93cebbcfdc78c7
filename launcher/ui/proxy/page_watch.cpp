#include "ui/proxy/page_watch.hpp"

struct pageWatch {
    bool finished = false;
    bool pageGone = false;
    char probe = 0;
    tcp::socket* upstreamSocket = nullptr;
};

namespace {

// Called when the page's connection has something to read, looked at without taking it: its
// end (or an error) means the page went away; anything else (a next request) is left for later.
void onPageReadable(const std::shared_ptr<pageWatch>& watch, const boost::system::error_code& ec,
                    std::size_t n) {
    if (watch->finished || ec == asio::error::operation_aborted)
        return;
    if (!ec && n > 0)
        return;
    watch->pageGone = true;
    boost::system::error_code ignored;
    watch->upstreamSocket->cancel(ignored);
    watch->upstreamSocket->shutdown(tcp::socket::shutdown_both, ignored);
}

} // namespace

watchScope::watchScope(exchange& ex, tcp::socket& upstream) : page_(ex.stream) {
    watch_ = std::make_shared<pageWatch>();
    watch_->upstreamSocket = &upstream;
}

void watchScope::arm() {
    if (armed_)
        return;
    armed_ = true;
    // A read that peeks: it looks at once (the page may have gone before the watch began), then
    // waits on the reactor's standing registration, so arming costs one system call.
    page_.async_receive(asio::buffer(&watch_->probe, 1), tcp::socket::message_peek,
                        [watch = watch_](const boost::system::error_code& ec, std::size_t n) {
                            onPageReadable(watch, ec, n);
                        });
}

void watchScope::disarm() {
    watch_->finished = true;
    if (armed_) {
        armed_ = false;
        boost::system::error_code ignored;
        page_.cancel(ignored);
    }
}

watchScope::~watchScope() {
    disarm();
}

bool watchScope::pageGone() const {
    return watch_->pageGone;
}
