/*
 * Reads action lists from JSON into ActionSpec values and writes them as action codes. ReadActions
 * takes bare names for the five actions without arguments and objects for gotoFrame and getURL,
 * checking only their form; frame numbers and labels are resolved later by WriteActions against a
 * FrameIndex, which throws SourceError at the action's pointer. kActionNames maps source names to
 * kinds in both directions.
 */
#include "glmc/actions.h"

#include <array>
#include <utility>

namespace glmc {
namespace {

// Both the name lookup in ReadActions and ActionName scan this table, and its names feed the
// did-you-mean suggestions.
constexpr std::array<std::pair<const char*, ActionKind>, 7> kActionNames = {{
    {"play", ActionKind::Play},
    {"stop", ActionKind::Stop},
    {"nextFrame", ActionKind::NextFrame},
    {"previousFrame", ActionKind::PreviousFrame},
    {"toggleQuality", ActionKind::ToggleQuality},
    {"gotoFrame", ActionKind::GotoFrame},
    {"getURL", ActionKind::GetUrl},
}};

// URL and target are stored as zero-terminated strings in one data block of at most 65535
// bytes.
constexpr size_t kMaxUrlData = 0xFFFF;

std::vector<std::string> AllNames() {
  std::vector<std::string> names;
  for (const auto& [name, kind] : kActionNames) names.push_back(name);
  return names;
}

// Never returns: it throws, suggesting the closest of the seven names or, when none is close,
// listing all of them.
[[noreturn]] void UnknownAction(const std::string& name, const Pointer& where) {
  std::string message = "unknown action '" + name + "'";
  if (std::optional<std::string> near = ClosestName(name, AllNames()))
    message += " (did you mean '" + *near + "'?)";
  else
    message +=
        "; expected play, stop, nextFrame, previousFrame, toggleQuality, gotoFrame or getURL";
  throw SourceError(where, message);
}

std::string ReadUrlString(const Json& value, const Pointer& where) {
  std::string text = ReadString(value, where);
  // Refused because each string is stored zero-terminated, so a zero inside would cut it short.
  if (text.find('\0') != std::string::npos)
    throw SourceError(where, "the text must not contain a zero character");
  return text;
}

ActionSpec ReadObjectAction(const Json& value, const Pointer& where) {
  ObjectReader object(value, where);
  // Checked first, so an object holding both keys is refused instead of silently taking gotoFrame.
  if (object.Has("gotoFrame") && object.Has("getURL"))
    throw SourceError(where, "one action per object: split gotoFrame and getURL");
  ActionSpec action;
  action.where = where;
  if (const Json* goTo = object.Find("gotoFrame")) {
    action.kind = ActionKind::GotoFrame;
    Pointer at = object.At("gotoFrame");
    // A string is a label and leaves frame at -1; any other value must be an integer from 0 to
    // 65535.
    if (goTo->is_string())
      action.label = goTo->get<std::string>();
    else
      action.frame = ReadInteger(*goTo, at, 0, 0xFFFF);
    // Later errors for this action, such as an unknown label, point at the gotoFrame value rather
    // than at the object.
    action.where = at;
  } else if (const Json* url = object.Find("getURL")) {
    action.kind = ActionKind::GetUrl;
    action.url = ReadUrlString(*url, object.At("getURL"));
    if (const Json* target = object.Find("target"))
      action.target = ReadUrlString(*target, object.At("target"));
    // The 2 counts the two terminators: a 65533-byte URL with an empty target just fits.
    if (action.url.size() + action.target.size() + 2 > kMaxUrlData)
      throw SourceError(object.At("getURL"),
                        "the URL and target are too long (65533 bytes together)");
  } else {
    // Neither known key is present: the first key is reported as the unknown action, with a
    // pointer to that key.
    auto first = value.items().begin();
    if (first == value.items().end())
      throw SourceError(where, "an empty action; expected for example {\"gotoFrame\": 0}");
    UnknownAction(first.key(), where / first.key());
  }
  object.Finish();
  return action;
}

}  // namespace

const char* ActionName(ActionKind kind) {
  for (const auto& [name, k] : kActionNames)
    if (k == kind) return name;
  return "?";
}

std::vector<ActionSpec> ReadActions(const Json& value, const Pointer& where) {
  const Json& list = ReadArray(value, where);
  std::vector<ActionSpec> actions;
  for (size_t i = 0; i < list.size(); ++i) {
    Pointer at = where / i;
    if (list[i].is_string()) {
      std::string name = list[i].get<std::string>();
      ActionSpec action;
      action.where = at;
      bool found = false;
      for (const auto& [known, kind] : kActionNames) {
        // gotoFrame and getURL are skipped here so that found stays false for them; the check
        // below then explains that they need an object.
        if (name == known && kind != ActionKind::GotoFrame && kind != ActionKind::GetUrl) {
          action.kind = kind;
          found = true;
        }
      }
      if (name == "gotoFrame" || name == "getURL")
        throw SourceError(at, "'" + name + "' needs an object, for example {\"" + name + "\": " +
                                  (name == "gotoFrame" ? "0}" : "\"http://example.com\"}"));
      if (!found) UnknownAction(name, at);
      actions.push_back(action);
    } else if (list[i].is_object()) {
      actions.push_back(ReadObjectAction(list[i], at));
    } else {
      throw SourceError(at, "expected an action name or object");
    }
  }
  return actions;
}

void WriteActions(const std::vector<ActionSpec>& actions, const FrameIndex& frames,
                  glim::ActionListWriter* out) {
  for (const ActionSpec& action : actions) {
    switch (action.kind) {
      case ActionKind::Play: out->Play(); break;
      case ActionKind::Stop: out->Stop(); break;
      case ActionKind::NextFrame: out->NextFrame(); break;
      case ActionKind::PreviousFrame: out->PreviousFrame(); break;
      case ActionKind::ToggleQuality: out->ToggleQuality(); break;
      case ActionKind::GotoFrame: {
        size_t frame;
        // frame stays -1 whenever a label was given, so the frame < 0 test sends even an empty
        // label to the lookup.
        if (!action.label.empty() || action.frame < 0) {
          auto it = frames.labels.find(action.label);
          if (it == frames.labels.end()) {
            std::vector<std::string> labels;
            // The candidates for the suggestion are every label of the timeline.
            for (const auto& [label, index] : frames.labels) labels.push_back(label);
            std::string message = "no frame is labelled '" + action.label + "'";
            if (std::optional<std::string> near = ClosestName(action.label, labels))
              message += " (did you mean '" + *near + "'?)";
            throw SourceError(action.where, message);
          }
          frame = it->second;
        } else {
          frame = static_cast<size_t>(action.frame);
          if (frame >= frames.frameCount)
            throw SourceError(action.where, "frame " + std::to_string(frame) +
                                                " is past the last frame (" +
                                                std::to_string(frames.frameCount - 1) + ")");
        }
        out->GotoFrame(static_cast<uint32_t>(frame));
        break;
      }
      case ActionKind::GetUrl: out->GetUrl(action.url, action.target); break;
    }
  }
  // The end code follows every list, an empty one included.
  out->End();
}

}  // namespace glmc
