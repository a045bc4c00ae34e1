/*
 * Learns the names a page may pass as parameters by making a control and loading it from a bag
 * that holds no values but records each name it is asked for, then drops empty names and those
 * starting with '_'. The warnings look each given name up among the member table's bag names and
 * aliases, in any case. They then either note that a later parameter of the same name replaces it,
 * or let InterpretBagText say how the load reads its value.
 */
#include "control/page_parameters.h"

#include <algorithm>

#include "base/ascii.h"
#include "control/glimmora_control.h"
#include "control/member_table.h"
#include "platform/component/persist.h"
#include "platform/component/wide_string.h"

namespace glim {
namespace {

// A bag without values that writes down every name it is asked for.
class NameRecordingBag final : public Component<PropertyBag> {
 public:
  explicit NameRecordingBag(Unknown* outer, std::vector<std::string>* names)
      : Component(outer), names_(names) {}

  // Answering E_INVALIDARG for every name means the load finds nothing and keeps its defaults, so
  // it goes on to ask for each name it reads. Each name is recorded once, in the order first
  // asked.
  HResult Read(const char16_t* name, Variant* value) override {
    if (!name || !value) return E_POINTER;
    VariantInit(value);
    std::string text = TerminatedToUtf8(name);
    if (std::find(names_->begin(), names_->end(), text) == names_->end()) names_->push_back(text);
    return E_INVALIDARG;  // no such value
  }
  HResult Write(const char16_t*, const Variant*) override { return S_OK; }

 private:
  std::vector<std::string>* names_;
};

// The row whose bag value is called `name` (or whose alias is), in any case; nullptr if none.
const MemberRow* BagRowNamed(const std::string& name) {
  for (const MemberRow& row : MemberRows()) {
    for (const char16_t* bagName : {row.bag.name, row.bag.alias}) {
      if (bagName && EqualsIgnoringAsciiCase(name, TerminatedToUtf8(bagName))) return &row;
    }
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> PageParameterNames() {
  std::vector<std::string> names;
  void* raw = nullptr;
  if (Failed(CreateGlimmoraControl(nullptr, PersistPropertyBag::kIid, &raw))) return {};
  RefPtr<PersistPropertyBag> control = RefPtr<PersistPropertyBag>::Adopt(static_cast<PersistPropertyBag*>(raw));
  raw = nullptr;
  if (Failed(CreateComponent<NameRecordingBag>(nullptr, PropertyBag::kIid, &raw, &names))) return {};
  RefPtr<PropertyBag> bag = RefPtr<PropertyBag>::Adopt(static_cast<PropertyBag*>(raw));
  (void)control->Load(bag.Get());
  std::erase_if(names, [](const std::string& name) { return name.empty() || name[0] == '_'; });
  return names;
}

std::vector<std::string> PageParameterWarnings(const std::vector<std::pair<std::string, std::string>>& params) {
  std::vector<std::string> warnings;
  for (size_t i = 0; i < params.size(); ++i) {
    const auto& [name, value] = params[i];
    const MemberRow* row = BagRowNamed(name);
    if (!row) continue;
    bool replaced = false;
    // A parameter is judged only at its last occurrence: an earlier one with a later duplicate
    // (compared ignoring case) gets the repetition warning instead. For example, Loop=1 then
    // loop=0 warns about Loop=1, and loop=0 is checked as usual.
    for (size_t later = i + 1; later < params.size(); ++later)
      replaced = replaced || EqualsIgnoringAsciiCase(params[later].first, name);
    if (replaced) {
      warnings.push_back(name + "=" + value + " is given again later; the player reads only the last value");
      continue;
    }
    BagTextReading reading = InterpretBagText(*row, value);
    if (reading.exact) continue;
    warnings.push_back(name + "=" + value + " " + reading.problem + "; the player " +
                       (reading.ignored ? "ignores it and keeps its default" : "reads it as " + reading.reading));
  }
  return warnings;
}

}  // namespace glim
