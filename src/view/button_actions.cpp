// Pointer input over buttons (hover, the modal press loop, the hover timer) and the actions of
// buttons and frames.
#include "movie/button_definition.h"
#include "view/player_view.h"

namespace glim {

void PlayerView::RestartHoverTimer() {
  if (window_) window_->SetTimer(kHoverTimer, kHoverInterval);
}

void PlayerView::UpdateButtonHover(const SPoint& point) {
  PlacedObject* target = display.HitTestButtons(point);
  if (display.TrackButton(target, kButtonOver)) PaintNow();
  if (display.TrackedButton()) RestartHoverTimer();
}

bool PlayerView::TrackButtonPress(const SPoint& point) {
  PlacedObject* target = display.HitTestButtons(point);
  if (display.TrackButton(target, kButtonDown)) PaintNow();
  if (!display.TrackedButton()) return false;

  // The press loop: the button shows Down while the pointer is over it and Over while it is
  // not; the movie keeps playing through polled ticks, which advance only when a frame is due.
  SPoint last = point;
  while (PollInput(&last)) {
    PlacedObject* tracked = display.TrackedButton();
    PlacedObject* hit = display.HitTestButtons(last);
    if (display.TrackButton(tracked, hit == tracked ? kButtonDown : kButtonOver)) PaintNow();
    Tick(true);
  }
  if (display.TrackedState() == kButtonDown && display.TrackedButton())
    RunButtonActions(display.TrackedButton());
  UpdateButtonHover(last);
  if (display.TrackedButton()) RestartHoverTimer();
  return true;
}

bool PlayerView::PollInput(SPoint* point) {
  if (!window_) return false;
  PointerState state = window_->PollPointer();
  *point = state.position;
  return state.primaryDown;
}

void PlayerView::OnHoverTimer() {
  if (!display.TrackedButton()) {
    if (window_) window_->KillTimer(kHoverTimer);
    return;
  }
  if (!window_) return;
  SPoint p = window_->CursorPosition();
  SRect client = window_->ClientRect();
  // Inside, right and bottom edges included.
  if (p.x >= client.xmin && p.x <= client.xmax && p.y >= client.ymin && p.y <= client.ymax) return;
  if (display.TrackButton(nullptr, 0)) PaintNow();
}

void PlayerView::RunButtonAction(const Action& action) {
  switch (action.code) {
    case kActionNextFrame: GotoFrame(CurrentFrame() + 1); break;
    case kActionPreviousFrame: GotoFrame(CurrentFrame() - 1); break;
    case kActionPlay: StartPlay(); break;
    case kActionStop: StopPlay(); break;
    case kActionToggleQuality: ToggleHighQuality(); break;
    case kActionGotoFrame: GotoFrame(action.frame); break;
    case kActionGetUrl: OpenLocation(action); break;
    default: break;  // unknown codes are skipped
  }
}

bool PlayerView::OpenLocation(const Action& action) {
  uint32_t generation = movieGeneration_;
  if (host_) host_->GetURL(action.url, action.target);
  return generation == movieGeneration_;
}

void PlayerView::RunButtonActions(PlacedObject* object) {
  if (!object->character) return;
  // The list is read from the movie body. Seeks and replays keep the body in place, but a host
  // may load another movie while it handles a GetURL (a script answering a command): the body
  // is then gone and the rest of the list is dropped.
  uint32_t generation = movieGeneration_;
  ActionListReader actions(SkipButtonRecords(stream.ReaderAt(object->character->dataOffset)));
  for (Action action; generation == movieGeneration_ && actions.Next(&action);)
    RunButtonAction(action);
}

void PlayerView::ExecuteFrameActions() {
  enum PlayRequest { kNone, kPlay, kStop };
  ++actionDepth_;
  int32_t gotoTarget = -1;
  PlayRequest playRequest = kNone;

  FrameActionQueue& queue = stream.ActionQueue();
  for (int32_t i = 0; i < queue.count; ++i) {
    ActionListReader actions(stream.ReaderAt(queue.offsets[i]));
    for (Action action; actions.Next(&action);) {
      switch (action.code) {
        case kActionPlay: playRequest = kPlay; break;
        case kActionStop: playRequest = kStop; break;
        case kActionGotoFrame: gotoTarget = action.frame; break;
        case kActionGetUrl:
          if (!OpenLocation(action)) {  // another movie was loaded: its queue is not ours
            --actionDepth_;
            return;
          }
          break;
        default: break;  // frame moves and quality toggles are button-only
      }
    }
  }
  queue.Clear();

  if (gotoTarget >= 0 && gotoTarget != CurrentFrame()) {
    SeekActionTarget(gotoTarget);
    if (actionDepth_ < kMaxActionDepth) {
      ExecuteFrameActions();
    } else {
      queue.Clear();  // a fifth level of chained jumps is discarded
    }
  }
  if (playRequest == kPlay) StartPlay();
  if (playRequest == kStop) StopPlay();
  --actionDepth_;
}

}  // namespace glim
