#include "ui/proxy/page_watch.hpp"

#include "ui/socket_peek.hpp"

struct pageWatch {
    bool finished = false;
    bool pageGone = false;
    tcp::socket* upstreamSocket = nullptr;
};

namespace {

void armPageWatch(tcp::socket& page, std::shared_ptr<pageWatch> watch);

// Called when the page's connection may have something to read: its end (or an error) means
// the page went away; a wake-up with nothing to read waits again; anything else (a next
// request) is left for later.
void onPageReadable(tcp::socket& page, std::shared_ptr<pageWatch> watch,
                    const boost::system::error_code& ec) {
    if (watch->finished || ec)
        return;
    switch (peekSocket(page)) {
    case socketInput::nothing:
        armPageWatch(page, std::move(watch));
        break;
    case socketInput::closed: {
        watch->pageGone = true;
        boost::system::error_code ignored;
        watch->upstreamSocket->cancel(ignored);
        watch->upstreamSocket->shutdown(tcp::socket::shutdown_both, ignored);
        break;
    }
    case socketInput::data:
        break;
    }
}

void armPageWatch(tcp::socket& page, std::shared_ptr<pageWatch> watch) {
    page.async_wait(tcp::socket::wait_read,
                    [watch = std::move(watch), &page](const boost::system::error_code& ec) {
                        onPageReadable(page, watch, ec);
                    });
}

} // namespace

watchScope::watchScope(exchange& ex, tcp::socket& upstream) : page_(ex.stream.socket()) {
    watch_ = std::make_shared<pageWatch>();
    watch_->upstreamSocket = &upstream;
}

void watchScope::arm() {
    if (armed_)
        return;
    armed_ = true;
    // Look first: the page may have gone before the watch began, and that news (an edge
    // of the reactor) would not come again.
    onPageReadable(page_, watch_, {});
}

watchScope::~watchScope() {
    watch_->finished = true;
    if (armed_) {
        boost::system::error_code ignored;
        page_.cancel(ignored);
    }
}

bool watchScope::pageGone() const {
    return watch_->pageGone;
}
