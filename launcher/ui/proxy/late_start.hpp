#pragma once
// Work that matters only for the calls that last: watching the page for its going, watching a
// connection that waits in the pool. It starts 10 to 20 ms after it is asked for, driven by one
// timer of the I/O context ticking while anything waits, so that a quick call, over before then,
// pays for it neither a system call nor a timer of its own.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/execution_context.hpp>

class lateStarts;

// One piece of such work, linked into its context's list while it waits to start. Only the
// thread that runs the context touches it.
class lateStart {
  public:
    lateStart() = default;
    lateStart(const lateStart&) = delete;
    lateStart& operator=(const lateStart&) = delete;

    // Has startLate() called 10 to 20 ms from now on the context of `executor`, unless cancelled
    // before. Asking again while it waits changes nothing.
    void schedule(const boost::asio::any_io_executor& executor);
    void cancel();
    bool scheduled() const { return list_ != nullptr; }

  protected:
    ~lateStart() { cancel(); }
    virtual void startLate() = 0;

  private:
    friend class lateStarts;
    lateStarts* list_ = nullptr;
    lateStart* previous_ = nullptr;
    lateStart* next_ = nullptr;
    int chain_ = 0; // which of the list's two chains holds it
};
