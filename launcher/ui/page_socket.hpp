#pragma once
// The page's connection to the loopback UI server. Its executor is the server's own event
// loop's, not a type-erased one: the socket is 40 bytes in place of 88, and a wait on it (an idle
// keep-alive connection's) needs no copy of an executor to keep the loop busy, which is what
// most of the page's connections are most of the time.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

using pageSocket =
    boost::asio::basic_stream_socket<boost::asio::ip::tcp, boost::asio::io_context::executor_type>;
