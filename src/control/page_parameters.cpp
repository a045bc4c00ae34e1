#include "control/page_parameters.h"

#include <algorithm>

#include "control/glimmora_control.h"
#include "platform/component/persist.h"
#include "platform/component/wide_string.h"

namespace glim {
namespace {

// A bag without values that writes down every name it is asked for.
class NameRecordingBag final : public Component<PropertyBag> {
 public:
  explicit NameRecordingBag(Unknown* outer, std::vector<std::string>* names)
      : Component(outer), names_(names) {}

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

}  // namespace glim
