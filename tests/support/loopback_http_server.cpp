/*
 * Serves scripted HTTP/1.1 responses on the loopback interface for download tests. The constructor
 * binds a free port and starts an accepting thread that polls in short slices so that it notices
 * stopping_. Each accepted connection gets its own thread, which reads the request head, records
 * its target, looks up the route under mutex_ and sends the route's steps with their pauses. The
 * destructor sets stopping_, which ends the accept loop and any pause, and then joins all threads.
 * Every answer says Connection: close because the server closes the socket after one response.
 */
#include "support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace glim::testing {
namespace {

// This slice limits how long the accept loop takes to notice stopping_, and it is the step by
// which an idle request read is counted.
constexpr int kPollSliceMs = 5;

std::string Head(int status, const char* reason, const std::string& headers) {
  // Each header passed in carries its own CRLF; the empty line after Connection ends the head.
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + headers +
         "Connection: close\r\n\r\n";
}

std::string LengthHeader(size_t bytes) { return "Content-Length: " + std::to_string(bytes) + "\r\n"; }

// A socket bound to 127.0.0.1 on a free port.
int BoundLoopbackSocket(uint16_t* port) {
  // SOCK_CLOEXEC keeps the socket from being inherited by processes the test process starts.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port is left at 0, so the kernel picks a free one; getsockname then reads it back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

std::string LoopbackUrl(uint16_t port, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a send to a peer that has closed into an error, instead of a SIGPIPE that
    // would end the test process.
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// The request target of the request head read from `fd` ("" when none arrived).
std::string ReadRequestTarget(int fd) {
  std::string head;
  char buffer[1024];
  // Gives up after about 2000 ms of empty polls, or earlier when the peer closes or recv fails.
  for (int waited = 0; head.find("\r\n\r\n") == std::string::npos && waited < 2000;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kPollSliceMs) == 0) {
      waited += kPollSliceMs;
      continue;
    }
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<size_t>(n));
  }
  size_t start = head.find(' ');
  size_t end = start == std::string::npos ? start : head.find(' ', start + 1);
  // The target lies between the first and second spaces of the request line: "GET /a.bin HTTP/1.1"
  // gives "/a.bin".
  return end == std::string::npos ? std::string() : head.substr(start + 1, end - start - 1);
}

}  // namespace

ScriptedResponse BodyResponse(const std::string& body, size_t pieceBytes, int delayMs,
                              size_t sentBytes) {
  // The head goes out first with no delay and announces the full body length, even when fewer
  // bytes will be sent.
  ScriptedResponse response{{{0, Head(200, "OK", LengthHeader(body.size()))}}};
  size_t end = std::min(sentBytes, body.size());
  // A pieceBytes of 0 means one piece holding everything that is sent. For example, a 10-byte body
  // with piece 4 and sentBytes 7 sends bytes 0..4 at once and bytes 4..7 after delayMs.
  size_t piece = pieceBytes == 0 ? std::max<size_t>(end, 1) : pieceBytes;
  for (size_t at = 0; at < end; at += piece) {
    response.steps.push_back({at == 0 ? 0 : delayMs, body.substr(at, std::min(piece, end - at))});
  }
  return response;
}

ScriptedResponse AnnouncedLengthResponse(const std::string& body, size_t announcedBytes) {
  // The whole body goes in one step while the header claims announcedBytes, so the body can be
  // shorter or longer than announced.
  return {{{0, Head(200, "OK", LengthHeader(announcedBytes)) + body}}};
}

ScriptedResponse UnframedResponse(const std::string& body) { return {{{0, Head(200, "OK", "") + body}}}; }

ScriptedResponse RedirectResponse(int status, const std::string& location) {
  std::string body = "moved";
  return {{{0, Head(status, "Moved", "Location: " + location + "\r\n" + LengthHeader(body.size())) +
                   body}}};
}

ScriptedResponse StatusResponse(int status) {
  std::string body = "status page";
  return {{{0, Head(status, "Status", LengthHeader(body.size())) + body}}};
}

LoopbackHttpServer::LoopbackHttpServer() {
  listenFd_ = BoundLoopbackSocket(&port_);
  // The backlog is 16 pending connections. If listen fails, Listening reports false and no thread
  // is started.
  if (listenFd_ >= 0 && listen(listenFd_, 16) != 0) {
    close(listenFd_);
    listenFd_ = -1;
  }
  if (listenFd_ >= 0) acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Setting the flag before joining lets the accept loop and every PauseFor return within a slice.
  // connections_ is joined only after acceptor_, so no thread is added while it is iterated.
  stopping_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& connection : connections_) connection.join();
  if (listenFd_ >= 0) close(listenFd_);
}

void LoopbackHttpServer::Route(const std::string& path, ScriptedResponse response) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(response);
}

std::string LoopbackHttpServer::Url(const std::string& path) const { return LoopbackUrl(port_, path); }

std::vector<std::string> LoopbackHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // Timeouts and poll errors both retry, so stopping_ is checked again after each slice.
    if (poll(&p, 1, kPollSliceMs) <= 0) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) connections_.emplace_back([this, fd] { Serve(fd); });
  }
}

void LoopbackHttpServer::Serve(int fd) {
  std::string target = ReadRequestTarget(fd);
  // The default answer for unrouted targets, including "" when no request head arrived.
  ScriptedResponse response = StatusResponse(404);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(target);
    // The response is copied out under the lock, so the pauses and sends below run without holding
    // it.
    if (auto route = routes_.find(target); route != routes_.end()) response = route->second;
  }
  for (const ScriptedResponse::Step& step : response.steps) {
    // A stop or a failed send ends the script early; the socket is closed either way.
    if (!PauseFor(step.delayMs) || !SendAll(fd, step.bytes)) break;
  }
  close(fd);
}

bool LoopbackHttpServer::PauseFor(int delayMs) const {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
  // Sleeps in 1 ms steps so that destruction cuts a long delay short; a delay of 0 or less returns
  // at once.
  while (std::chrono::steady_clock::now() < until) {
    if (stopping_) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return !stopping_;
}

// If binding fails, fd_ is -1 and port_ stays 0, so Url names port 0.
RefusingPort::RefusingPort() { fd_ = BoundLoopbackSocket(&port_); }

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) close(fd_);
}

std::string RefusingPort::Url(const std::string& path) const { return LoopbackUrl(port_, path); }

}  // namespace glim::testing
