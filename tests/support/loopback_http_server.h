// LoopbackHttpServer: a small HTTP server on 127.0.0.1 (a free port) for download tests, with
// scripted answers: a body delivered slowly in pieces, a connection cut after some bytes, a wrong
// Content-Length, a redirect, an error status.
//
// Usage: construct (it listens at once), Route paths to ScriptedResponses, point the client at
// Url(path), and afterwards look at Requests(). Each connection is served on a thread of its own
// and closed after its one response; paths without a route answer 404. Destroying the server
// stops every pause at once and joins its threads. Route and Requests may be called from any
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace glim::testing {

// An answer as the bytes that go out: each step waits `delayMs`, then sends its bytes; after the
// last step the connection closes.
struct ScriptedResponse {
  struct Step {
    int delayMs = 0;
    std::string bytes;
  };
  std::vector<Step> steps;
};

// 200 with a Content-Length of the whole body, sent in pieces of `pieceBytes` (the first at
// once, the others `delayMs` apart); with `sentBytes` below the body's size only that many body
// bytes go out before the connection closes.
ScriptedResponse BodyResponse(const std::string& body, size_t pieceBytes = 0, int delayMs = 0,
                              size_t sentBytes = SIZE_MAX);
// 200 announcing `announcedBytes` as the Content-Length and sending the whole body.
ScriptedResponse AnnouncedLengthResponse(const std::string& body, size_t announcedBytes);
// 200 without a Content-Length: the end of the connection ends the body.
ScriptedResponse UnframedResponse(const std::string& body);
// A redirect (301, 302, 303, 307 or 308) to `location`, with a small body of its own.
ScriptedResponse RedirectResponse(int status, const std::string& location);
// Any status with a small body.
ScriptedResponse StatusResponse(int status);

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // False when no listening socket could be made.
  bool Listening() const { return listenFd_ >= 0; }
  void Route(const std::string& path, ScriptedResponse response);
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string Url(const std::string& path) const;
  // The request targets received so far, in order of arrival.
  std::vector<std::string> Requests() const;

 private:
  void AcceptLoop();
  void Serve(int fd);
  bool PauseFor(int delayMs) const;  // false when the server stops meanwhile

  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, ScriptedResponse> routes_;
  std::vector<std::string> requests_;
  std::vector<std::thread> connections_;  // touched by the accepting thread and the destructor
  std::thread acceptor_;
};

// A port on 127.0.0.1 that is bound but not listening, so connecting to it is refused; kept for
// the object's life so that no one else takes it.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::string Url(const std::string& path) const;

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace glim::testing
