// Downloads: how the control gets a movie's bytes while the movie already plays.
//
// A DownloadService begins one DownloadBinding per location. The binding reports to a
// DownloadSink (the control): progress, "data available" notifications, and at the end one stop
// report. On a data notification the sink pulls the bytes itself through a DownloadStream, piece
// by piece, until the stream says that nothing more is there for now, that the data has ended, or
// that the download failed.
//
// Threads and timing: the player has one thread. Every callback arrives on the thread that calls
// DownloadService::Pump, inside that call: never from another thread, never from within Begin,
// never from within Abort. The host's loop calls Pump regularly (between timer ticks).
//
// Order of callbacks of one binding, each round of a Pump:
//   OnProgress(received, total)           when more bytes have arrived
//   OnDataAvailable(stream, first)        when bytes wait to be read, and once more at the end
//                                         if the sink has not yet read to the end
//   OnStop(ok, message)                   once, when the download has ended; nothing follows
// Data the sink leaves unread is offered again at the next round while the download goes on.
//
// Lifetimes: a binding may be kept after its service is gone (it has then ended, silently). The
// sink must stay valid until OnStop, or until the binding
// is aborted or destroyed. The stream given to OnDataAvailable is valid only during that call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace glim {

// What a pull from a DownloadStream gave.
enum class PullResult {
  kData,     // count > 0 bytes were read, and more may be read at once
  kPending,  // nothing more for now (count may still be > 0); more comes with a later notification
  kEnd,      // the data has ended (count may still be > 0); nothing more will come
  kFailed,   // the download failed; count is 0. Bytes read before the failure stay valid.
};

class DownloadStream {
 public:
  virtual ~DownloadStream() = default;
  // Reads up to `capacity` bytes into `buffer` and sets `count` to the number read.
  virtual PullResult Read(uint8_t* buffer, uint32_t capacity, uint32_t* count) = 0;
};

class DownloadSink {
 public:
  virtual ~DownloadSink() = default;
  // Bytes wait in `stream`; `firstNotification` is true on the binding's first notification.
  virtual void OnDataAvailable(DownloadStream& stream, bool firstNotification) = 0;
  // `progress` bytes of `progressMax` have arrived; progressMax is 0 when the total is unknown.
  // Totals above 32 bits are scaled down together with the progress.
  virtual void OnProgress(uint32_t progress, uint32_t progressMax) = 0;
  // The download has ended: ok when every byte arrived, else `message` names the location and
  // what went wrong (passwords left out).
  virtual void OnStop(bool ok, const std::string& message) = 0;
};

// One running download. Destroying it aborts it.
class DownloadBinding {
 public:
  virtual ~DownloadBinding() = default;
  // Ends the download at once: from this call on no callback of this binding reaches its sink,
  // not even one already due in the Pump that is running. Callable at any time on the player's
  // thread, from inside the binding's own callbacks too; a second call does nothing.
  virtual void Abort() = 0;
};

class DownloadService {
 public:
  virtual ~DownloadService() = default;
  // Starts downloading `location` for `sink`. A relative location is resolved against
  // `baseLocation` (the container's document location, a location or a filesystem path); with
  // no base, a location without a scheme is a filesystem path taken as it is. Returns nullptr
  // with `error` set when the location cannot be downloaded by this service at all (an
  // unsupported scheme, a file: location of another host); every other failure (a missing file,
  // a network error) ends the binding through OnStop at a later Pump.
  virtual std::unique_ptr<DownloadBinding> Begin(std::string_view location,
                                                 std::string_view baseLocation, DownloadSink* sink,
                                                 std::string* error) = 0;
  // Delivers everything that is due: bytes whose time has come on `clockNowMs` (the player's
  // millisecond clock, masked to 31 bits, which may be simulated), and bytes that have arrived
  // over the network, waiting at most `realWaitMs` of real time for network activity when
  // nothing is due at once. Returns true while any binding is still running.
  virtual bool Pump(uint32_t clockNowMs, int32_t realWaitMs) = 0;
};

// Where a location leads once resolved.
struct DownloadTarget {
  enum Kind { kFile, kNetwork, kRefused };
  Kind kind = kRefused;
  std::string where;  // kFile: the path; kNetwork: the http: or https: location
  std::string error;  // kRefused: why
};

// Resolves `location` against `baseLocation` as DownloadService::Begin describes and sorts it by
// scheme: paths and file: locations are files, http: and https: are network downloads, anything
// else is refused.
DownloadTarget ResolveDownloadTarget(std::string_view location, std::string_view baseLocation);

// The download service the player uses: the host's (installed with PlatformServices,
// platform_services.h), or the standard one (files, http: and https:).
DownloadService& CurrentDownloadService();
void SetDownloadService(DownloadService* service);  // not owned; nullptr: the standard one again

}  // namespace glim
