#include "ui/proxy/late_start.hpp"

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <optional>

namespace asio = boost::asio;

namespace {

// Each tick starts what has waited since the tick before: between one and two ticks in all.
constexpr auto tick = std::chrono::milliseconds(10);

} // namespace

// The starts waiting on one I/O context, in two chains: those asked for since the last tick, and
// those asked for before it, which the next tick starts.
class lateStarts : public asio::execution_context::service {
  public:
    static asio::execution_context::id id; // NOLINT: the service registry's key
    explicit lateStarts(asio::execution_context& context) : service(context) {}

    void add(lateStart& start, const asio::any_io_executor& executor) {
        if (shutDown_)
            return;
        link(start, fresh_);
        if (ticking_)
            return;
        if (!timer_)
            timer_.emplace(executor);
        ticking_ = true;
        wait();
    }

    void remove(lateStart& start) {
        if (start.previous_)
            start.previous_->next_ = start.next_;
        else
            chains_[start.chain_] = start.next_;
        if (start.next_)
            start.next_->previous_ = start.previous_;
        start.list_ = nullptr;
        start.previous_ = start.next_ = nullptr;
    }

  private:
    void shutdown() override {
        // What still waits is destroyed with the tasks that own it, after this; it finds itself
        // unlinked and touches nothing here.
        shutDown_ = true;
        for (lateStart*& first : chains_)
            while (first)
                remove(*first);
        // The timer goes now, while the service its wait belongs to still exists.
        timer_.reset();
    }

    void link(lateStart& start, int chain) {
        start.list_ = this;
        start.chain_ = chain;
        start.previous_ = nullptr;
        start.next_ = chains_[chain];
        if (start.next_)
            start.next_->previous_ = &start;
        chains_[chain] = &start;
    }

    void wait() {
        timer_->expires_after(tick);
        timer_->async_wait([this](const boost::system::error_code& ec) {
            if (ec || shutDown_)
                return;
            onTick();
        });
    }

    void onTick() {
        const int due = 1 - fresh_;
        while (lateStart* start = chains_[due]) {
            remove(*start);
            start->startLate(); // may ask again: it joins the fresh chain
        }
        fresh_ = due; // the chain just emptied takes what comes next; the other is due next
        ticking_ = chains_[0] != nullptr || chains_[1] != nullptr;
        if (ticking_)
            wait();
    }

    lateStart* chains_[2] = {nullptr, nullptr};
    int fresh_ = 0;
    bool ticking_ = false;
    bool shutDown_ = false;
    std::optional<asio::steady_timer> timer_;
};

asio::execution_context::id lateStarts::id;

void lateStart::schedule(const asio::any_io_executor& executor) {
    if (list_)
        return;
    auto& context = asio::query(executor, asio::execution::context);
    asio::use_service<lateStarts>(context).add(*this, executor);
}

void lateStart::cancel() {
    if (list_)
        list_->remove(*this);
}
