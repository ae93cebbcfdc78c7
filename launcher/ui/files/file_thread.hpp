#pragma once
// A thread of its own for what may wait on a disk: opening, reading and listing the files of a
// web folder. The server's thread waits only on sockets, so a slow disk, a large file or a
// folder on the network delays file answers alone, never /_alive, the proxy or event streams.
//
// Asio reads files without a thread only through io_uring on Linux, which containers and older
// kernels often forbid; a thread for blocking file calls is what libuv and nginx's thread pools
// do too.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <type_traits>

class fileThread {
  public:
    fileThread() = default;
    fileThread(const fileThread&) = delete;
    fileThread& operator=(const fileThread&) = delete;
    ~fileThread() { pool_.join(); } // a job under way ends first

    // Runs `job` (a call returning a default-constructible value) on the file thread; the task
    // awaiting it goes on on its own executor. What the job refers to must stay untouched
    // meanwhile: the awaiting task's own frame is.
    template <class Job> boost::asio::awaitable<std::invoke_result_t<Job&>> run(Job job) {
        using value = std::invoke_result_t<Job&>;
        auto [failure, outcome] = co_await boost::asio::co_spawn(
            pool_, [&job]() -> boost::asio::awaitable<value> { co_return job(); },
            boost::asio::as_tuple(boost::asio::use_awaitable));
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(outcome);
    }

  private:
    boost::asio::thread_pool pool_{1};
};
