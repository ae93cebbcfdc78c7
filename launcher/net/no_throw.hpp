#pragma once
// The completion token of every await on Asio and Beast in the launcher: the operation hands
// its error back with its result, as a tuple (`auto [ec, n] = co_await ...`), and never throws
// it. A failed read or write is a normal outcome here (a page that went away, a POS server that
// closed), and an exception leaving a connection's task would end more than that connection.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

inline constexpr auto noThrow = boost::asio::as_tuple(boost::asio::use_awaitable);
