/*
 * Checks how a tree of files becomes HTTP answers: the page that stands in for unknown paths,
 * content types, redirects, ranges, conditional requests and folder listings. Most tests build a
 * tree from the embedded table or over a temporary folder, send a request through get to
 * frontendAnswer, and compare status, headers and body. Requests for a subfolder's own index or
 * listing go straight to serveFromTree, because frontendAnswer gives the page for a path ending in
 * a slash. The heartbeat insertion, the name checks and the content sniffing are also tested
 * alone, without a tree.
 */
#include "net/http_date.hpp"
#include "ui/files/content_type.hpp"
#include "ui/files/frontend.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// Holds a single body end, so the tests can write out by hand where the heartbeat script lands.
const std::string page = "<html><body><div id=\"app\"></div></body></html>";
const std::string script = "console.log('cashier')";
// 60,000 bytes: "0123456789" over and over.
const std::string ledger = [] {
    // Byte n is the digit n % 10, so the content of a range follows from its offsets: 59998-59999
    // is "89".
    std::string text;
    for (int i = 0; i < 6000; ++i)
        text += "0123456789";
    return text;
}();

// Must stay below page, script and ledger: objects in one source file are initialized in order,
// and the table is built from them. Names have no leading slash, unlike request paths. The font
// and the image need explicit lengths because their bytes include NULs, where a plain literal
// would be cut: the font would shrink from 8 bytes to 4.
const embeddedFile files[] = {
    {"index.html", page},
    {"assets/index-DMCHwd_5.js", script},
    {"assets/index-C5nSDL7P.css", "body{}"},
    {"assets/Onest-latin-Cl_J6ReI.woff2", std::string_view("wOF2\0\1\0\0", 8)},
    {"assets/logo.png", std::string_view("\x89PNG\x0D\x0A\x1A\x0A\0\0", 10)},
    {"notes.txt", "0123456789"},
    {"ledger.txt", ledger},
};

// Sends one request through frontendAnswer. The header lookup compares names exactly, so a test
// must spell a header with the same case as the code that asks for it.
fileAnswer get(const fileTree& tree, std::string path,
               std::map<std::string, std::string> headers = {}, std::string method = "GET") {
    fileRequest request{std::move(method), std::move(path), "", [&headers](std::string_view name) {
                            // Captures the map by reference and hands out views into it, so the
                            // lookup is valid only until get returns.
                            auto it = headers.find(std::string(name));
                            // A header that was not given reads the same as one given with an
                            // empty value.
                            return it == headers.end() ? std::string_view{}
                                                       : std::string_view(it->second);
                        }};
    return frontendAnswer(tree, request);
}

std::string header(const fileAnswer& answer, std::string_view name) {
    return answer.get(name).value_or("<none>");
}

TEST(WithHeartbeat, GoesInFrontOfTheLastBodyEndOrAtTheEnd) {
    // Pins the script's length, the amount by which a served page outgrows its file.
    EXPECT_EQ(heartbeatScript.size(), 103u);
    // With two body ends the script goes before the second; the first stays untouched.
    EXPECT_EQ(withHeartbeat("<body>a</body>b</body>c"),
              "<body>a</body>b" + std::string(heartbeatScript) + "</body>c");
    EXPECT_EQ(withHeartbeat("<p>no end"), "<p>no end" + std::string(heartbeatScript));
    // The search is case-sensitive: an upper-case body end is not recognized, so the script is
    // appended.
    EXPECT_EQ(withHeartbeat("</BODY>"), "</BODY>" + std::string(heartbeatScript));
    EXPECT_EQ(withHeartbeat(""), std::string(heartbeatScript));
}

TEST(Frontend, ThePageForTheRootForIndexAndForEveryPathThatNamesNoFile) {
    auto tree = embeddedTree(files);
    const std::string expected =
        "<html><body><div id=\"app\"></div>" + std::string(heartbeatScript) + "</body></html>";
    // "/assets/" and "/notes.txt/" exist apart from their final slash, which makes them invalid
    // tree names, so they get the page too. A missing script also answers 200 with the page, not
    // 404.
    for (const char* path : {"/", "/index.html", "/tables/12", "/assets/", "/healthz/",
                             "/assets/missing.js", "/notes.txt/"}) {
        fileAnswer answer = get(*tree, path);
        EXPECT_EQ(answer.status, 200) << path;
        EXPECT_EQ(answer.body(), expected) << path;
        EXPECT_EQ(header(answer, "Content-Type"), "text/html; charset=utf-8") << path;
        // The page may be stored but has to be revalidated before use; plain files carry no such
        // header, as the next test checks.
        EXPECT_EQ(header(answer, "Cache-Control"), "no-cache") << path;
        EXPECT_EQ(header(answer, "X-Frame-Options"), "DENY") << path;
        EXPECT_EQ(header(answer, "X-Content-Type-Options"), "nosniff") << path;
        // The length must count the inserted script, or a client would cut the page short.
        EXPECT_EQ(header(answer, "Content-Length"), std::to_string(expected.size())) << path;
    }
}

TEST(Frontend, FilesWithTheirTypesAndTheProtectiveHeaders) {
    auto tree = embeddedTree(files);
    struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"/assets/index-DMCHwd_5.js", "text/javascript; charset=utf-8"},
        {"/assets/index-C5nSDL7P.css", "text/css; charset=utf-8"},
        {"/assets/Onest-latin-Cl_J6ReI.woff2", "font/woff2"},
        {"/assets/logo.png", "image/png"},
        {"/notes.txt", "text/plain; charset=utf-8"},
    };
    for (const auto& c : cases) {
        fileAnswer answer = get(*tree, c.path);
        EXPECT_EQ(answer.status, 200) << c.path;
        EXPECT_EQ(header(answer, "Content-Type"), c.type) << c.path;
        EXPECT_EQ(header(answer, "X-Frame-Options"), "DENY") << c.path;
        EXPECT_EQ(header(answer, "X-Content-Type-Options"), "nosniff") << c.path;
        // Caching rules are set for the page alone.
        EXPECT_EQ(header(answer, "Cache-Control"), "<none>") << c.path;
        EXPECT_EQ(header(answer, "Last-Modified"), "<none>") << c.path; // embedded: no times
    }
    // A file other than the page arrives unchanged, without the heartbeat.
    EXPECT_EQ(get(*tree, "/assets/index-DMCHwd_5.js").body(), script);
}

TEST(Frontend, AFolderIsRedirectedToItsPathWithASlash) {
    auto tree = embeddedTree(files);
    fileAnswer answer = get(*tree, "/assets");
    EXPECT_EQ(answer.status, 301);
    // The target is relative: a browser at "/assets" resolves it to "/assets/", which then answers
    // with the page.
    EXPECT_EQ(header(answer, "Location"), "assets/");
    EXPECT_EQ(header(answer, "X-Frame-Options"), "DENY");
}

TEST(Frontend, ByteRanges) {
    auto tree = embeddedTree(files);
    // The file has 10 bytes. An end past the file is clipped (5-100 becomes 5-9), while a start
    // past it gives 416 with the size. A reversed range or another unit is malformed: 416 without
    // Content-Range. Asking for 0-9 twice makes 20 bytes, more than the file, so it is sent whole;
    // 5-6,0-1,2-4 makes only 7, and the parts are merged even though they come out of order. An
    // empty part is dropped if another part remains.
    struct {
        const char* range;
        int status;
        const char* contentRange;
        const char* body;
    } cases[] = {
        {"bytes=0-3", 206, "bytes 0-3/10", "0123"},
        {"bytes=7-", 206, "bytes 7-9/10", "789"},
        {"bytes=-2", 206, "bytes 8-9/10", "89"},
        {"bytes=5-100", 206, "bytes 5-9/10", "56789"},
        {"bytes=10-", 416, "bytes */10", nullptr},
        {"bytes=3-1", 416, "<none>", nullptr},
        {"pages=1-2", 416, "<none>", nullptr},
        {"bytes=0-9,0-9", 200, "<none>", "0123456789"}, // more than the file: sent whole
        {"bytes=-0", 416, "bytes */10", nullptr},       // the last 0 bytes: nothing to send
        {"bytes=-0,2-3", 206, "bytes 2-3/10", "23"},
        {"bytes=1-3,2-4", 206, "bytes 1-4/10", "1234"},        // overlapping parts become one
        {"bytes=5-6,0-1,2-4", 206, "bytes 0-6/10", "0123456"}, // and so do adjacent ones
    };
    for (const auto& c : cases) {
        fileAnswer answer = get(*tree, "/notes.txt", {{"Range", c.range}});
        EXPECT_EQ(answer.status, c.status) << c.range;
        EXPECT_EQ(header(answer, "Content-Range"), c.contentRange) << c.range;
        // The 416 rows leave the body unchecked here; the error texts are compared in a later
        // test.
        if (c.body) {
            EXPECT_EQ(answer.body(), c.body) << c.range;
        }
    }
    // Two bytes from each end of the file lie too far apart to be merged, so this has to come back
    // in several parts.
    fileAnswer multi = get(*tree, "/ledger.txt", {{"Range", "bytes=0-1,59998-"}});
    ASSERT_EQ(multi.status, 206);
    std::string type = header(multi, "Content-Type");
    ASSERT_EQ(type.rfind("multipart/byteranges; boundary=", 0), 0u);
    // The boundary is the server's choice, so the expected body is built from the one it
    // announced. The first '=' is the right one because the prefix was checked just above.
    std::string boundary = type.substr(type.find('=') + 1);
    // Each part repeats the file's own type and gives its own Content-Range. The closing boundary
    // is marked by two extra dashes.
    EXPECT_EQ(multi.body(), "--" + boundary +
                                "\r\nContent-Range: bytes 0-1/60000\r\nContent-Type: text/plain; "
                                "charset=utf-8\r\n\r\n01\r\n--" +
                                boundary +
                                "\r\nContent-Range: bytes 59998-59999/60000\r\nContent-Type: "
                                "text/plain; charset=utf-8\r\n\r\n89\r\n--" +
                                boundary + "--\r\n");
    // The length covers the part headings and boundaries, not just the four bytes asked for.
    EXPECT_EQ(header(multi, "Content-Length"), std::to_string(multi.body().size()));
}

TEST(Frontend, ManySmallRangesNeverCostMuchMoreThanTheFile) {
    auto tree = embeddedTree(files);
    // The two heading lines of a part take over 60 bytes, so 15,000 separate parts would send more
    // than 900,000 bytes for a 60,000-byte file. Each row asks for fewer bytes than the file
    // holds, so adding up the ranges alone would not stop it. The last offsets, 59900 and 59850,
    // still lie inside the file.
    struct {
        const char* name;
        int count;
        int step; // bytes from one single-byte range to the next
    } cases[] = {
        {"the same byte again and again", 15000, 0},
        {"every other byte", 15000, 2},
        {"a byte every 100", 600, 100},
        {"a byte every 150", 400, 150},
    };
    for (const auto& c : cases) {
        std::string ranges = "bytes=";
        // A step of 2 gives "bytes=0-0,2-2,4-4" and so on.
        for (int i = 0; i < c.count; ++i)
            ranges +=
                (i ? "," : "") + std::to_string(i * c.step) + "-" + std::to_string(i * c.step);
        fileAnswer answer = get(*tree, "/ledger.txt", {{"Range", ranges}});
        EXPECT_EQ(answer.status, 206) << c.name;
        // The 200 spare bytes leave room for a few headings but not for one per range.
        EXPECT_LE(answer.body().size(), ledger.size() + 200) << c.name;
    }
}

// Gives each test a folder to serve, root, and a sibling folder, outside, whose file must not be
// reachable. There is no index.html at first; tests that need the page write one.
class WebFolder : public testing::Test {
  protected:
    void SetUp() override {
        // The random number and the test's name keep runs at the same time out of each other's
        // folders.
        root = std::filesystem::temp_directory_path() /
               ("tormo-web-" + std::to_string(std::random_device{}()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "assets");
        write("assets/app.js", script);
        write("assets/a <b>&.txt", "x");
        // The name begins with the full text of root, so a check that merely compared path
        // prefixes would take this folder for a part of root.
        outside = root.string() + "-outside";
        std::filesystem::create_directories(outside);
        std::ofstream(outside / "secret.txt") << "secret";
    }
    void TearDown() override {
        // Removes symbolic links themselves and not their targets, which matters for the tests
        // that put links in root.
        std::filesystem::remove_all(root);
        std::filesystem::remove_all(outside);
    }
    // Replaces a file that exists. Binary mode keeps the bytes as given, so lengths agree on each
    // platform. The parent folder has to exist already, since a stream creates none.
    void write(const std::string& name, const std::string& content) {
        std::ofstream(root / name, std::ios::binary) << content;
    }
    std::filesystem::path root, outside;
};

TEST_F(WebFolder, WithoutAnIndexThePageFallsToAListingOfTheFolder) {
    auto tree = folderTree(root);
    // The second path names nothing, so it gets the page, and with no index the page is the
    // listing of root.
    for (const char* path : {"/", "/tables/12"}) {
        fileAnswer answer = get(*tree, path);
        EXPECT_EQ(answer.status, 200) << path;
        EXPECT_EQ(header(answer, "Content-Type"), "text/html; charset=utf-8");
        EXPECT_EQ(header(answer, "X-Frame-Options"), "DENY");
        // Subfolders are listed with a final slash in both link and text, so following the link
        // needs no redirect.
        EXPECT_NE(answer.body().find("<a href=\"assets/\">assets/</a>"), std::string::npos)
            << answer.body();
    }
    fileAnswer inner = get(*tree, "/assets/", {}, "GET");
    // "assets/" is not a valid name: the page (here: the listing of the root) answers.
    EXPECT_NE(inner.body().find("assets/"), std::string::npos);
    EXPECT_EQ(get(*tree, "/assets/app.js").body(), script);
}

TEST_F(WebFolder, ListingEscapesNames) {
    std::filesystem::create_directories(root / "sub");
    // A name that merely begins with index.html does not count as the index; otherwise no listing
    // would appear.
    write("sub/index.html.bak", "");
#ifdef _WIN32
    // Windows file names cannot hold < or >.
    write("sub/a 'b'&.txt", "");
    // The same name is escaped in two ways: percent-encoded in the link target, and as HTML
    // entities in the visible text.
    const std::string link = "<a href=\"a%20%27b%27&.txt\">a &#39;b&#39;&amp;.txt</a>";
#else
    write("sub/a <b>&.txt", "");
    const std::string link = "<a href=\"a%20%3Cb%3E&.txt\">a &lt;b&gt;&amp;.txt</a>";
#endif
    auto tree = folderTree(root);
    // Asked of serveFromTree directly, since frontendAnswer would list root for this path instead
    // of the subfolder.
    fileRequest request{"GET", "/sub/", "", [](std::string_view) { return std::string_view{}; }};
    fileAnswer answer = serveFromTree(*tree, request);
    EXPECT_NE(answer.body().find(link), std::string::npos) << answer.body();
}

TEST_F(WebFolder, ShortFilesAndRangesSurviveTheAnswerBeingPassedOn) {
    // A short body lives inside the answer's own string: copies and moves must bring it along.
    write("short.js", "run()");
    auto tree = folderTree(root);
    fileAnswer answer = get(*tree, "/short.js");
    EXPECT_EQ(answer.body(), "run()");
    fileAnswer copy = answer;
    fileAnswer moved = std::move(answer);
    // Overwrites the source, so a copy or a moved answer that still pointed into it would show
    // wrong bytes below.
    answer = fileAnswer{};
    EXPECT_EQ(copy.body(), "run()");
    EXPECT_EQ(moved.body(), "run()");
    fileAnswer range = get(*tree, "/short.js", {{"Range", "bytes=1-3"}});
    fileAnswer rangeMoved = std::move(range);
    EXPECT_EQ(rangeMoved.status, 206);
    // Offsets 1 to 3 of "run()" are "un(".
    EXPECT_EQ(rangeMoved.body(), "un(");
}

TEST_F(WebFolder, EditsShowOnTheNextRequestAndThePageGetsTheHeartbeat) {
    // The tree is made before the index exists, so nothing it found at that moment may be kept.
    auto tree = folderTree(root);
    write("index.html", "<body>one</body>");
    EXPECT_EQ(get(*tree, "/").body(), "<body>one" + std::string(heartbeatScript) + "</body>");
    // Same length as the first version and written right after it, so an answer remembered by size
    // or by a coarse file time would be out of date.
    write("index.html", "<body>two</body>");
    EXPECT_EQ(get(*tree, "/x/y").body(), "<body>two" + std::string(heartbeatScript) + "</body>");
}

TEST_F(WebFolder, AnswersKeepTheirBytesWhenCopiedOrMoved) {
    write("tiny.txt", "tiny file");
    auto tree = folderTree(root);
    // The epoch lies before the file's modification time, so requiring the file to be unmodified
    // since then fails with 412.
    const std::string old = formatHttpDate(0);
    // The rows cover bodies that come from the file and short texts made for errors. In 0-1,5- the
    // ranges are three bytes apart; the gap is sent along, so the single part is the whole text.
    struct {
        std::map<std::string, std::string> headers;
        int status;
        std::string body;
    } cases[] = {
        {{}, 200, "tiny file"},
        {{{"Range", "bytes=5-"}}, 206, "file"},
        {{{"Range", "bytes=0-1,5-"}}, 206, "tiny file"}, // coalesced into one part
        {{{"Range", "rows=1"}}, 416, "invalid range\n"},
        {{{"Range", "bytes=99-"}}, 416, "invalid range: failed to overlap\n"},
        {{{"If-Unmodified-Since", old}}, 412, "Precondition Failed\n"},
    };
    for (const auto& c : cases) {
        fileAnswer answer = get(*tree, "/tiny.txt", c.headers);
        EXPECT_EQ(answer.status, c.status);
        fileAnswer copy = answer;
        fileAnswer moved = std::move(answer);
        EXPECT_EQ(copy.body(), c.body);
        EXPECT_EQ(moved.body(), c.body);
        // Assigns into an object that was just moved from, which has to become fully usable again.
        answer = copy; // and back again
        EXPECT_EQ(answer.body(), c.body);
    }
}

TEST_F(WebFolder, ConditionalRequestsByModificationTime) {
    auto tree = folderTree(root);
    // Two days back, so that a date one minute after the modification is still in the past.
    std::filesystem::last_write_time(root / "assets/app.js",
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::hours(48));
    fileAnswer first = get(*tree, "/assets/app.js");
    // The header holds whole seconds while file times can be finer. Sent back unchanged it has to
    // count as current, so the comparison cannot use the fraction.
    std::string lastModified = header(first, "Last-Modified");
    ASSERT_NE(lastModified, "<none>");
    auto modified = parseHttpDate(lastModified);
    ASSERT_TRUE(modified);
    // An unreadable date is ignored and the file is sent in full. If-Range decides whether the
    // range applies: with a matching date the answer is 206, with an older one the range is
    // dropped and the whole file comes with 200.
    struct {
        std::map<std::string, std::string> headers;
        int status;
    } cases[] = {
        {{{"If-Modified-Since", lastModified}}, 304},
        {{{"If-Modified-Since", formatHttpDate(*modified + 60)}}, 304},
        {{{"If-Modified-Since", formatHttpDate(*modified - 60)}}, 200},
        {{{"If-Modified-Since", "not a date"}}, 200},
        {{{"If-Unmodified-Since", formatHttpDate(*modified - 60)}}, 412},
        {{{"If-Unmodified-Since", lastModified}}, 200},
        {{{"Range", "bytes=0-6"}, {"If-Range", lastModified}}, 206},
        {{{"Range", "bytes=0-6"}, {"If-Range", formatHttpDate(*modified - 60)}}, 200},
    };
    for (const auto& c : cases) {
        fileAnswer answer = get(*tree, "/assets/app.js", c.headers);
        // The map is sorted by name, so for the two If-Range rows the label is the date and not
        // the range.
        EXPECT_EQ(answer.status, c.status) << c.headers.begin()->second;
        if (c.status == 304) {
            EXPECT_TRUE(answer.body().empty());
            EXPECT_EQ(header(answer, "Content-Length"), "<none>");
        }
    }
}

TEST_F(WebFolder, NoPathLeavesTheFolderButSymlinksInsideAreFollowed) {
    write("index.html", "<body>page</body>");
    // Windows lets only some accounts make symbolic links.
    std::error_code linkError;
    // The error code form does not throw. A failure only skips the link checks at the end; the
    // path checks still run.
    std::filesystem::create_symlink(root / "assets/app.js", root / "linked.js", linkError);
    auto tree = folderTree(root);
    const std::string thePage = "<body>page" + std::string(heartbeatScript) + "</body>";
    // What the server hands over is the decoded, cleaned path; these are the forms that a
    // traversal attempt can still take at this point.
    for (const std::string& path : std::vector<std::string>{
             "/../" + outside.filename().string() + "/secret.txt",
             "/..\\" + outside.filename().string() + "\\secret.txt", "/assets\\..\\..\\etc\\passwd",
             std::string("/secret.txt\0.js", 15), std::string("/assets/app.js\0", 15),
             "//etc/passwd", "/assets/../../" + outside.filename().string() + "/secret.txt"}) {
        // The two paths with a NUL are built with their length, 15. Without it the second would
        // end at "/assets/app.js", a real file, and would not get the page.
        fileAnswer answer = get(*tree, path);
        EXPECT_EQ(answer.body(), thePage) << path;
        EXPECT_EQ(answer.body().find("secret"), std::string::npos);
    }
    if (linkError)
        return;
    // The link's own name is not in the assets folder, yet it serves the bytes of the file there.
    EXPECT_EQ(get(*tree, "/linked.js").body(), script);
    EXPECT_EQ(header(get(*tree, "/linked.js"), "Content-Type"), "text/javascript; charset=utf-8");
}

TEST_F(WebFolder, TheHeartbeatFindsTheLastBodyEndOfALargePageWhereverItLies) {
    auto tree = folderTree(root);
    // More than three blocks of 64 KiB (196,608 bytes), so a backward search needs several reads
    // before it reaches the start.
    const std::string filler(200000, 'p');
    // In the seam row, "dy>" and 65,533 filler bytes make exactly 65,536, so the last block starts
    // in the middle of the body end. The row with two body ends has the later one far from the
    // end, and the search must stop there.
    struct {
        const char* name;
        std::string page;
    } cases[] = {
        {"near the end", "<body>" + filler + "</body></html>"},
        {"far from the end", "<body>x</body>" + filler},
        // "</body>" across the seam of the last 64 KiB, where a backward search reads in pieces
        {"across a seam", "<body>" + filler + "</bo" + "dy>" + std::string(65536 - 3, 't')},
        {"twice", "</body>" + filler + "</body>" + filler},
        {"nowhere", filler},
    };
    for (const auto& c : cases) {
        write("index.html", c.page);
        fileAnswer answer = get(*tree, "/");
        // Compared inside EXPECT_TRUE so that a failure does not print pages of 200,000 bytes or
        // more. The expected text comes from withHeartbeat, whose placement is checked by hand in
        // the first test.
        EXPECT_TRUE(answer.body() == withHeartbeat(c.page)) << c.name;
        EXPECT_EQ(header(answer, "Content-Length"),
                  std::to_string(c.page.size() + heartbeatScript.size()))
            << c.name;
    }
}

#ifndef _WIN32
TEST_F(WebFolder, OnlyRegularFilesAreServedAndNoneIsWaitedFor) {
    // With an index present, the 404 answers below show that the page did not step in.
    write("index.html", "<body>page</body>");
    ASSERT_EQ(mkfifo((root / "pipe.js").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", root / "zero.bin");
    std::filesystem::create_directories(root / "sub");
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a plain
    // open of this index would hang the test.
    ASSERT_EQ(mkfifo((root / "sub" / "index.html").c_str(), 0600), 0);
    auto tree = folderTree(root);
    // Named, so no page in their place; but no file either (reading them would wait for a writer
    // or never end).
    for (const char* path : {"/pipe.js", "/zero.bin"}) {
        fileAnswer answer = get(*tree, path);
        EXPECT_EQ(answer.status, 404) << path;
        EXPECT_EQ(answer.body(), "404 page not found\n") << path;
    }
    // A folder whose index is a FIFO: no index to serve, and none waited for.
    fileRequest folder{"GET", "/sub/", "", [](std::string_view) { return std::string_view{}; }};
    // The folder is not listed either. Through get this path would be answered with the page, and
    // the FIFO would not be tried.
    EXPECT_EQ(serveFromTree(*tree, folder).status, 404);
    EXPECT_EQ(get(*tree, "/").status, 200);
}
#endif

TEST(ValidTreeName, ElementsMustBeRealNames) {
    // A lone "." is accepted, but as an element of a longer name, as in "./a", it is refused
    // below.
    for (const char* name : {"index.html", "assets/a.js", ".", "a/b/c", ".hidden"})
        EXPECT_TRUE(validTreeName(name)) << name;
    // Empty elements, from a leading, trailing or doubled slash, are refused, and so are
    // backslashes on each platform. The length 3 keeps the NUL in the last name, which would
    // otherwise be the valid "a".
    for (const std::string& name :
         std::vector<std::string>{"", "/", "/a", "a/", "a//b", "./a", "a/./b", "..", "a/../b",
                                  "a\\b", "\\", std::string("a\0b", 3)})
        EXPECT_FALSE(validTreeName(name)) << name;
}

TEST(PlainWindowsName, OnlyNamesThatReachFilesOfTheFolder) {
    // Near misses of device names: a longer word, a hyphen after "nul", two digits after COM, or
    // no digit at all.
    for (const char* name : {"index.html", "assets/a.js", "console.js", "nul-free/x.txt",
                             "COM10.txt", "assets/com.js", "a.b.c"})
        EXPECT_TRUE(plainWindowsName(name)) << name;
    // A colon selects a drive or a stream, and Windows drops a final dot or space, so such a name
    // would reach a different file. Device names count in either case, with an extension, and
    // inside a folder.
    for (const char* name : {"C:", "C:/Windows/win.ini", "app.js::$DATA", "assets/app.js:x",
                             "index.html.", "index.html ", "assets./a.js", "con", "CON", "nul.txt",
                             "assets/aux", "com1", "LPT9.js", "prn ", "conin$"})
        EXPECT_FALSE(plainWindowsName(name)) << name;
}

TEST(SniffContentType, CommonKinds) {
    // Only the content decides. Leading spaces before the doctype are skipped, JSON counts as
    // plain text, and so does empty content. The length 3 matters: without it the string would end
    // at its first NUL and be empty, which expects a different type.
    struct {
        std::string content;
        const char* type;
    } cases[] = {
        {"  <!DOCTYPE html><p>", "text/html; charset=utf-8"},
        {"<?xml version=\"1.0\"?><svg/>", "text/xml; charset=utf-8"},
        {"{\"a\":1}", "text/plain; charset=utf-8"},
        {std::string("GIF89a..."), "image/gif"},
        {std::string("\x00\x01\x02", 3), "application/octet-stream"},
        {"", "text/plain; charset=utf-8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sniffContentType(c.content), c.type) << c.content;
}

} // namespace
