/*
 * Serves scripted replies over loopback HTTP, with faults such as short bodies, stalls, slow
 * delivery and wrong lengths. A test fills a Reply through its chained setters and registers it
 * for a path; handle() then logs the request, picks the reply, settles the range and passes the
 * body to sendBody(), which writes it piece by piece. Workers and test share the routes, log and
 * counters under one mutex, and one condition variable announces new requests, stalls, releases
 * and shutdown. Waiting replies watch the stopping flag, so stop() can end them.
 */
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "base/path_rules.h"
#include "base/text.h"
#include "support/test_server.h"

namespace vdh::test {

Reply Reply::ok(std::string body) {
  Reply r;
  r.body = std::move(body);
  return r;
}

Reply Reply::file(std::string path) {
  Reply r;
  r.bodyFile = std::move(path);
  return r;
}

Reply Reply::withStatus(int code, std::string body) {
  Reply r;
  r.status = code;
  r.body = std::move(body);
  return r;
}

Reply Reply::redirect(std::string location, int code) {
  Reply r;
  r.status = code;
  r.location = std::move(location);
  return r;
}

Reply& Reply::ignoreRange() {
  honourRange = false;
  return *this;
}

Reply& Reply::header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

Reply& Reply::contentLength(uint64_t n) {
  announcedLength = n;
  return *this;
}

Reply& Reply::withoutLength() {
  noLength = true;
  return *this;
}

Reply& Reply::cutAfter(uint64_t n) {
  cutAt = n;
  return *this;
}

// Without a duration the stall lasts until release() or stop().
Reply& Reply::stallAt(uint64_t n, std::optional<milliseconds> d) {
  stallAtByte = n;
  stallLength = d;
  return *this;
}

// The pause comes before each piece but the first. With 4 bytes per drip, a 10-byte body goes out
// as 4, 4 and 2.
Reply& Reply::drip(size_t bytes, milliseconds every) {
  dripBytes = bytes;
  dripEvery = every;
  return *this;
}

Reply& Reply::delayHeaders(milliseconds d) {
  headerDelay = d;
  return *this;
}

namespace {

constexpr size_t kWriteChunk = 256 * 1024;
const char* const kContentType = "application/octet-stream";

LoggedRequest logEntry(const httplib::Request& req) {
  LoggedRequest e;
  e.method = req.method;
  e.path = req.path;
  e.target = req.target;
  e.range = req.get_header_value("Range");
  for (const auto& [k, v] : req.headers) e.headers.emplace_back(k, v);
  e.at = std::chrono::steady_clock::now();
  e.remotePort = req.remote_port;
  return e;
}

// The bytes of a reply's body, from memory or streamed from a file.
class BodySource {
 public:
  // The size is taken once, here, and the range and length sums rest on it. A file whose size
  // cannot be read counts as empty.
  explicit BodySource(const Reply& r) {
    if (r.bodyFile.empty()) {
      memory_ = std::make_shared<std::string>(r.body);
      size_ = memory_->size();
    } else {
      file_ = std::make_shared<std::ifstream>(r.bodyFile, std::ios::binary);
      std::error_code ec;
      size_ = std::filesystem::file_size(r.bodyFile, ec);
      if (ec) size_ = 0;
    }
  }
  uint64_t size() const { return size_; }
  // Reads n bytes at `offset` into buf; false when the file cannot be read.
  bool read(uint64_t offset, char* buf, size_t n) const {
    if (memory_) {
      std::copy_n(memory_->data() + offset, n, buf);
      return true;
    }
    file_->seekg(static_cast<std::streamoff>(offset));
    file_->read(buf, static_cast<std::streamsize>(n));
    return static_cast<size_t>(file_->gcount()) == n;
  }

 private:
  std::shared_ptr<std::string> memory_;
  std::shared_ptr<std::ifstream> file_;
  uint64_t size_ = 0;
};

struct Window {
  uint64_t start = 0;
  uint64_t length = 0;
};

// "bytes=N-" or "bytes=N-M"; anything else (several ranges, suffix ranges) is
// treated as no range at all.
std::optional<std::pair<uint64_t, std::optional<uint64_t>>> parseRange(const std::string& h) {
  const std::string prefix = "bytes=";
  if (h.rfind(prefix, 0) != 0 || h.find(',') != std::string::npos) return std::nullopt;
  auto bounds = h.substr(prefix.size());
  auto dash = bounds.find('-');
  // A dash at position 0 is a suffix range such as "bytes=-5". By contrast "bytes=5-" gives 5 with
  // no end, and "bytes=5-9" gives 5 and 9, both inclusive.
  if (dash == std::string::npos || dash == 0) return std::nullopt;
  try {
    uint64_t first = std::stoull(bounds.substr(0, dash));
    auto rest = bounds.substr(dash + 1);
    if (rest.empty()) return std::make_pair(first, std::optional<uint64_t>());
    uint64_t last = std::stoull(rest);
    if (last < first) return std::nullopt;
    return std::make_pair(first, std::optional<uint64_t>(last));
  } catch (...) {
    // stoull throws on text that is not a number or does not fit, and such a header counts as no
    // range.
    return std::nullopt;
  }
}

// cpp-httplib listens with a backlog of 5, so a burst of parallel connects
// overflows it and the kernel drops connection attempts for a second; tests that
// run many requests at once would then see connect time-outs that no real
// server causes. Listening again on the same socket widens the queue.
void widenBacklog(int port) {
  // The library does not hand out its socket here, so the descriptors are searched for a listening
  // IPv4 socket on this port. 0 to 2 are the standard streams.
  for (int fd = 3; fd < 1024; ++fd) {
    int listening = 0;
    socklen_t len = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) continue;
    sockaddr_in addr{};
    len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
        addr.sin_family == AF_INET && ntohs(addr.sin_port) == port) {
      listen(fd, 128);
      return;
    }
  }
}

void replaceHeader(httplib::Response& res, const std::string& name, const std::string& value) {
  // set_header() adds to a multimap, so without the erase a header set earlier would be sent
  // twice.
  res.headers.erase(name);
  res.set_header(name, value);
}

}  // namespace

struct TestServer::State {
  httplib::Server svr;
  std::thread thread;
  int port = 0;

  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::map<std::string, std::vector<Reply>> routes;
  std::map<std::string, size_t> answered;
  std::vector<LoggedRequest> log;
  uint64_t releases = 0;
  int stalled = 0;
  bool stopping = false;
  std::atomic<uint64_t> sent{0};

  // Sleeps for `d` unless the server stops first; false when it stopped.
  bool pause(milliseconds d) {
    std::unique_lock lock(mu);
    return !cv.wait_for(lock, d, [this] { return stopping; });
  }

  // Blocks the worker until release(), stop() or the time limit, and returns false only when the
  // server is stopping. Comparing with the release count seen on entry means a release() made
  // before the stall began does not end it.
  bool stall(const std::optional<milliseconds>& d) {
    std::unique_lock lock(mu);
    uint64_t seen = releases;
    ++stalled;
    // Wakes waitForStalls(), which watches the stalled count just raised.
    cv.notify_all();
    auto over = [&] { return stopping || releases != seen; };
    if (d) {
      cv.wait_for(lock, *d, over);
    } else {
      cv.wait(lock, over);
    }
    --stalled;
    return !stopping;
  }

  bool isStopping() {
    std::lock_guard lock(mu);
    return stopping;
  }

  std::optional<Reply> nextReply(const httplib::Request& req) {
    std::lock_guard lock(mu);
    // Logged before the route is looked up, so requests that end in 404 count as hits too.
    log.push_back(logEntry(req));
    cv.notify_all();
    auto it = routes.find(req.path);
    if (it == routes.end() || it->second.empty()) return std::nullopt;
    size_t k = answered[req.path]++;
    // The last reply repeats once the list is used up: with three replies, requests get 0, 1, 2, 2
    // and so on. The result is a copy, so a later serve() cannot change a reply already under way.
    return it->second[std::min(k, it->second.size() - 1)];
  }

  void handle(const httplib::Request& req, httplib::Response& res);
  void sendBody(const Reply& r, std::shared_ptr<BodySource> src, Window w, httplib::Response& res);
};

void TestServer::State::handle(const httplib::Request& req, httplib::Response& res) {
  // The range rules are the reply's to decide, not the library's.
  const_cast<httplib::Request&>(req).ranges.clear();
  auto reply = nextReply(req);
  if (!reply) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  const Reply& r = *reply;
  if (r.headerDelay.count() > 0 && !pause(r.headerDelay)) return;

  res.status = r.status;
  if (!r.location.empty()) res.set_header("Location", r.location);
  auto src = std::make_shared<BodySource>(r);
  Window w{0, src->size()};
  auto range = req.get_header_value("Range");
  // Only a 200 reply is turned into a partial one; redirects and error replies ignore the Range
  // header.
  if (r.status == 200 && r.honourRange && !range.empty()) {
    if (auto asked = parseRange(range)) {
      auto [first, last] = *asked;
      // This also covers an empty body, for which every start is out of reach.
      if (first >= src->size()) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(src->size()));
        w = {0, 0};
      } else {
        // The asked end is inclusive and `end` is exclusive. For a 10-byte body, "bytes=4-99"
        // gives end 10, a window of 6 bytes from 4, and the header "bytes 4-9/10".
        uint64_t end = last ? std::min(*last + 1, src->size()) : src->size();
        res.status = 206;
        w = {first, end - first};
        res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                            std::to_string(end - 1) + "/" +
                                            std::to_string(src->size()));
      }
    }
  }
  Reply shaped = r;
  for (const auto& [name, value] : r.headers) {
    if (equalFold(name, "Content-Length")) {
      // A Content-Length header becomes the announced length, because the library writes that
      // header itself from the length sendBody() gives it. It overrides an earlier
      // contentLength().
      shaped.announcedLength = std::stoull(value);
    } else {
      replaceHeader(res, name, value);
    }
  }
  sendBody(shaped, src, w, res);
}

void TestServer::State::sendBody(const Reply& r, std::shared_ptr<BodySource> src, Window w,
                                 httplib::Response& res) {
  uint64_t announced = r.announcedLength.value_or(w.length);
  if (!r.noLength && announced == 0) {
    res.set_content("", kContentType);
    return;
  }
  // Held by shared pointer because the library calls the provider repeatedly, after sendBody() has
  // returned, and copies of the step must go on from the same position.
  struct Progress {
    uint64_t sent = 0;
    bool stalledOnce = false;
    std::vector<char> buf = std::vector<char>(kWriteChunk);
  };
  auto p = std::make_shared<Progress>();
  // Never more than the window holds or the header announces: a 100-byte window announced as 60
  // sends 60, and announced as 150 sends 100 and then ends early.
  uint64_t available = r.noLength ? w.length : std::min(w.length, announced);
  // One step: writes the next piece; false closes the connection.
  auto step = [this, r, src, w, p, available](httplib::DataSink& sink) -> int {
    // The result is 1 after a write, 0 when all available bytes are out and -1 to break off. The
    // cut is tested first, so a cut exactly at the end of the body still breaks off.
    if (r.cutAt && p->sent >= *r.cutAt) return -1;
    if (p->sent >= available) return 0;
    if (r.stallAtByte && !p->stalledOnce && p->sent >= *r.stallAtByte) {
      // Set before waiting, so that the body goes on after the stall instead of stalling again at
      // the same byte.
      p->stalledOnce = true;
      if (!stall(r.stallLength)) return -1;
    }
    if (r.dripBytes > 0 && p->sent > 0 && !pause(r.dripEvery)) return -1;
    uint64_t n = std::min<uint64_t>(kWriteChunk, available - p->sent);
    if (r.dripBytes > 0) n = std::min<uint64_t>(n, r.dripBytes);
    if (r.cutAt) n = std::min(n, *r.cutAt - p->sent);
    // Shortens the piece so that the stall falls on the exact byte: with a stall at 10 and drips
    // of 4, the pieces are 4, 4 and 2, then it waits.
    if (r.stallAtByte && !p->stalledOnce && p->sent < *r.stallAtByte) {
      n = std::min(n, *r.stallAtByte - p->sent);
    }
    if (!src->read(w.start + p->sent, p->buf.data(), n)) return -1;
    if (isStopping() || !sink.write(p->buf.data(), n)) return -1;
    p->sent += n;
    sent += n;
    return 1;
  };
  if (r.noLength) {
    res.set_content_provider(kContentType, [step](size_t, httplib::DataSink& sink) {
      int s = step(sink);
      // With no announced length the library cannot tell where the body ends, so done() has to say
      // it. A cut returns false without it.
      if (s == 0) sink.done();
      return s >= 0;
    });
  } else {
    // A body shorter than announced ends by closing the connection.
    res.set_content_provider(
        announced, kContentType,
        [step](size_t, size_t, httplib::DataSink& sink) { return step(sink) > 0; });
  }
}

TestServer::TestServer() : state_(std::make_shared<State>()) {
  auto* s = state_.get();
  // A stalled or dripping reply occupies its worker the whole time, so this is how many replies
  // can be in progress at once.
  s->svr.new_task_queue = [] { return new httplib::ThreadPool(32); };
  s->svr.set_tcp_nodelay(true);
  s->svr.set_keep_alive_max_count(1);
  s->svr.set_keep_alive_timeout(1);
  s->svr.Get(".*",
             [s](const httplib::Request& req, httplib::Response& res) { s->handle(req, res); });
  // Binding comes first because widenBacklog() searches by port and needs the socket to be
  // listening already.
  s->port = s->svr.bind_to_any_port("127.0.0.1");
  widenBacklog(s->port);
  s->thread = std::thread([s] { s->svr.listen_after_bind(); });
  while (!s->svr.is_running()) std::this_thread::sleep_for(milliseconds(1));
}

TestServer::~TestServer() {
  stop();
}

void TestServer::stop() {
  auto* s = state_.get();
  {
    std::lock_guard lock(s->mu);
    // Makes a second call return at once, so a test may stop the server itself before the
    // destructor does.
    if (s->stopping) return;
    s->stopping = true;
  }
  // Stalled workers must wake before the join, since the server thread ends only after its workers
  // have finished.
  s->cv.notify_all();
  s->svr.stop();
  if (s->thread.joinable()) s->thread.join();
}

int TestServer::port() const {
  return state_->port;
}

std::string TestServer::origin() const {
  return "http://127.0.0.1:" + std::to_string(port());
}

std::string TestServer::url(const std::string& path) const {
  return origin() + path;
}

void TestServer::serve(const std::string& path, std::vector<Reply> replies) {
  std::lock_guard lock(state_->mu);
  state_->routes[path] = std::move(replies);
  // Registering a path again starts its list from the first reply.
  state_->answered[path] = 0;
}

void TestServer::serve(const std::string& path, Reply reply) {
  serve(path, std::vector<Reply>{std::move(reply)});
}

void TestServer::redirectChain(const std::string& path, int hops, const std::string& target) {
  // For "/a" and 3 hops, /a leads to /a/1, that to /a/2, and that to the target. A target starting
  // with "/" is taken as a path on this server.
  auto hop = [&](int i) { return i == 0 ? path : path + "/" + std::to_string(i); };
  for (int i = 0; i < hops; ++i) {
    std::string to = i + 1 < hops ? url(hop(i + 1)) : target;
    if (!to.empty() && to[0] == '/') to = url(to);
    serve(hop(i), Reply::redirect(to));
  }
}

void TestServer::release() {
  {
    std::lock_guard lock(state_->mu);
    // Ends all stalls in progress at once; one that starts later needs another release().
    ++state_->releases;
  }
  state_->cv.notify_all();
}

void TestServer::keepAlive(bool on) {
  state_->svr.set_keep_alive_max_count(on ? 100 : 1);
}

std::vector<LoggedRequest> TestServer::requests(const std::string& path) const {
  std::lock_guard lock(state_->mu);
  std::vector<LoggedRequest> out;
  for (const auto& e : state_->log) {
    if (path.empty() || e.path == path) out.push_back(e);
  }
  return out;
}

int TestServer::hits(const std::string& path) const {
  return static_cast<int>(requests(path).size());
}

bool TestServer::waitForHits(const std::string& path, int n, milliseconds limit) const {
  std::unique_lock lock(state_->mu);
  return state_->cv.wait_for(lock, limit, [&] {
    // The path is compared exactly, so an empty one does not stand for all paths as it does in
    // requests().
    return std::count_if(state_->log.begin(), state_->log.end(),
                         [&](const LoggedRequest& e) { return e.path == path; }) >= n;
  });
}

bool TestServer::waitForStalls(int n, milliseconds limit) const {
  std::unique_lock lock(state_->mu);
  // Counts stalls in progress now, not those already over.
  return state_->cv.wait_for(lock, limit, [&] { return state_->stalled >= n; });
}

uint64_t TestServer::bytesSent() const {
  // Counts body bytes the sink accepted, which the client may not have read yet.
  return state_->sent.load();
}

}  // namespace vdh::test
