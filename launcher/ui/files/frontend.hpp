#pragma once
#include "ui/files/file_tree.hpp"
#include "ui/files/static_files.hpp"

#include <memory>
#include <string>
#include <string_view>

// The script put into the cashier page: it calls /_alive every minute, so that the launcher
// in browser mode knows a page is still open. Failures (launcher gone) are ignored.
inline constexpr std::string_view heartbeatScript =
    "<script>setInterval(function(){fetch('/_alive',{cache:'no-store'}).catch(function(){})},"
    "60000)</script>";

// The page with the heartbeat script in front of its last "</body>", or at its end.
std::string withHeartbeat(std::string_view page);

// Where in `page` the heartbeat script goes, as withHeartbeat places it. Read from the end in
// pieces: a page of any size costs no more than one piece of memory.
std::uint64_t heartbeatPlace(const fileContent& page);

// Answers a request for the web app: a file of the tree, else the application page (single
// page app: every path that names no file gets the page), always with the two protective
// headers; the page itself with the heartbeat and without caching.
fileAnswer frontendAnswer(const fileTree& tree, fileRequest request);

// The tree the UI server serves: the folder named by $TORMO_WEB_DIR when set and not empty,
// else the web app carried inside the executable.
std::unique_ptr<fileTree> chooseWebTree();
