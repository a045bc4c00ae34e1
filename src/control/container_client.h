// ContainerClient: what a host hears from the player control it embeds, in one interface, in
// UTF-8. ControlContainer (control_container.h) turns the control's events, its site's calls
// and its property-change notifications into these calls; a host implements the ones it shows
// and leaves the rest to the defaults (nothing happens; OpenLocation answers E_NOTIMPL).
//
// Thread: every call runs on the control's one thread (the host's GUI or main thread), from
// inside a call the host made into the control or its window (a property put, a message, a
// download pump, an event-loop delivery), never from another thread and never after the
// container's Close. Lifetime: the client is not owned; it must outlive the embedding (until
// ControlContainer::Close or its destructor). A call may re-enter the control (read its
// properties, call its methods); it must not Close or destroy the container it is told by.
// Texts are references valid for the call only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/component/result.h"

namespace glim {

// Why a movie cannot be shown, or not whole.
enum class MovieProblemKind : int32_t {
  kNotAMovie,       // the data does not start with a movie's header
  kCutShort,        // the data ended before the movie's last frame (or before its header)
  kTooLarge,        // the header announces more than the player holds (kMaxBodyBytes)
  kDownloadFailed,  // the transfer failed (or could not start) before every byte arrived
};

struct MovieProblem {
  MovieProblemKind kind = MovieProblemKind::kNotAMovie;
  std::string location;         // the movie's location as downloaded
  std::string message;          // one sentence for people, without the location
  int32_t framesArrived = 0;    // frames whose every byte arrived
  int32_t framesAnnounced = 0;  // the header's frame count; 0 before the header is in
  int64_t byteOffset = 0;       // file offset where the data ended (bytes that arrived)
};

// The kind as a name for logs and scripts: "notAMovie", "cutShort", "tooLarge", "downloadFailed".
const char* MovieProblemName(MovieProblemKind kind);

class ContainerClient {
 public:
  virtual ~ContainerClient() = default;

  // ---- The control's events ----
  // The ready state was set (1, 3 or 4), also to the value it had.
  virtual void ReadyStateChanged(int32_t state) { (void)state; }
  // The movie's download progressed: 0..100 of the announced length (0 while unknown).
  virtual void Progress(int32_t percent) { (void)percent; }
  // The movie asked for "GMCommand:<command>" with <args> as its target.
  virtual void Command(const std::string& command, const std::string& args) { (void)command, (void)args; }

  // ---- What the player does beyond its events ----
  // The frame shown changed (a tick, a seek, an action).
  virtual void FrameChanged(int32_t frame) { (void)frame; }
  // Playback started or stopped (by a method, the menu, an action or the movie's end).
  virtual void PlayStateChanged(bool playing) { (void)playing; }
  // An allowed location the movie asks to open in `target` ("" its own frame, "_top", a name):
  // the control has checked it (http:, https:, mailto:, or relative resolving to http(s)).
  virtual HResult OpenLocation(const std::string& location, const std::string& target) {
    (void)location, (void)target;
    return E_NOTIMPL;
  }
  // A location the movie asked to open was refused, and why.
  virtual void LocationRefused(const std::string& location, const std::string& reason) {
    (void)location, (void)reason;
  }
  // The movie's download ended: ok when every byte arrived, else why not. A location whose
  // download cannot even start is told here too.
  virtual void DownloadEnded(const std::string& location, bool ok, const std::string& message) {
    (void)location, (void)ok, (void)message;
  }
  // false while the player shows something modal (its menu): hold back the host's own modeless
  // user interface; true afterwards.
  virtual void ModelessChanged(bool enable) { (void)enable; }
  // The movie cannot be shown, or not whole: told once per problem and movie.
  virtual void MovieProblemFound(const MovieProblem& problem) { (void)problem; }
};

}  // namespace glim
