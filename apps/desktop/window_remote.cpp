/*
 * Gives a remote its view of a PlayerWindow. Each control call first asks the host for its
 * control; without one, queries give fixed answers (false, -1, 0 or empty) and commands do
 * nothing. Window-level calls go straight to the Qt window. Opening is gated by RemoteMayOpen,
 * which checks the location before the window sees it.
 */
#include "window_remote.h"

#include <QApplication>

#include "control/member_table.h"
#include "platform/location.h"

namespace desktop {

bool RemoteMayOpen(const std::string& location, std::string* error) {
  if (location.empty()) {
    *error = "no location given";
    return false;
  }
  if (!glim::IsAbsoluteLocation(location)) {
    // A location without a scheme passes only when it starts with '/': "/home/a/m.glm" opens,
    // while "m.glm" is refused as relative.
    if (location.front() == '/') return true;
    *error = location + ": a relative path; give an absolute path or a file:, http: or https: location";
    return false;
  }
  std::string scheme = glim::LocationScheme(location);
  for (const char* openable : kOpenableSchemes) {
    if (scheme == openable) return true;
  }
  *error = glim::LocationForMessages(location) + ": the player opens file:, http: and https: locations only";
  return false;
}

glim::Dispatch* WindowRemote::Automation() { return window_->Host().Control(); }

bool WindowRemote::Busy() { return window_->Player()->InModalLoop(); }

bool WindowRemote::Playing() { return window_->Host().Control() && window_->Host().Playing(); }

void WindowRemote::Play() {
  // A remote's call has nowhere to show a failure; the methods fail only on a control gone wrong.
  if (glim::IGlimmora* control = window_->Host().Control()) (void)glim::CallMethod(control, glim::kDispIdPlay);
}

void WindowRemote::Pause() {
  // Pause calls the control's Stop method.
  if (glim::IGlimmora* control = window_->Host().Control()) (void)glim::CallMethod(control, glim::kDispIdStop);
}

bool WindowRemote::Loop() {
  bool loop = false;  // stays false when there is no control to ask
  if (glim::IGlimmora* control = window_->Host().Control()) (void)glim::GetBool(control, glim::kDispIdLoop, &loop);
  return loop;
}

void WindowRemote::SetLoop(bool loop) {
  if (glim::IGlimmora* control = window_->Host().Control()) {
    (void)glim::PutProperty(control, glim::kDispIdLoop, glim::VariantFromBool(loop));
  }
}

int32_t WindowRemote::Frame() { return window_->Host().Control() ? window_->Host().FrameNum() : -1; }

void WindowRemote::GotoFrame(int32_t frame) {
  if (glim::IGlimmora* control = window_->Host().Control()) {
    (void)glim::PutProperty(control, glim::kDispIdFrameNum, glim::VariantFromI4(frame));
  }
}

int32_t WindowRemote::TotalFrames() {
  int32_t frames = 0;
  // A failed host call gives 0, not a partial count.
  if (!window_->Host().Control() || window_->Host().TotalFrames(&frames) != glim::S_OK) return 0;
  return frames;
}

// The automation interface has no frame rate: the host reads it from its control's stream.
glim::Fixed WindowRemote::FrameRate() { return window_->Host().FrameRate(); }

std::string WindowRemote::Location() { return window_->Host().Control() ? window_->Host().Movie() : std::string(); }

QString WindowRemote::Title() { return window_->windowTitle(); }

bool WindowRemote::Open(const std::string& location, std::string* error) {
  if (!RemoteMayOpen(location, error)) return false;
  window_->Open(location);
  return true;
}

bool WindowRemote::FullScreen() { return window_->isFullScreen(); }

void WindowRemote::SetFullScreen(bool on) {
  // Called only on a change, so asking for the current state does nothing.
  if (on != window_->isFullScreen()) window_->SetFullScreen(on);
}

void WindowRemote::Raise() {
  // Only the minimized flag is cleared, so a maximized or full-screen window keeps that state
  // before it is shown, raised and activated.
  window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void WindowRemote::Quit() { window_->close(); }

bool WindowRemote::SaveFrame(const QString& path, std::string* error) { return window_->ExportFrame(path, error); }

}  // namespace desktop
