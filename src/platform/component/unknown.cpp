#include "platform/component/unknown.h"

namespace glim {
namespace {

uint32_t liveObjects = 0;

}  // namespace

uint32_t LiveComponentObjects() { return liveObjects; }

ComponentObject::ComponentObject(Unknown* outer) : outer_(outer) { ++liveObjects; }

ComponentObject::~ComponentObject() { --liveObjects; }

void* ComponentObject::FindInAggregate(Unknown* inner, const Guid& iid) {
  void* found = nullptr;
  if (!inner || Failed(inner->QueryInterface(iid, &found)) || !found) return nullptr;
  // The inner object's query referenced this object (its controlling one); FindInterface takes
  // no reference, the caller's is taken again by the query that asked.
  ControllingUnknown()->Release();
  return found;
}

HResult ComponentObject::Inner::QueryInterface(const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == Unknown::kIid) {
    *out = static_cast<Unknown*>(this);
    AddRef();
    return S_OK;
  }
  *out = owner_->FindInterface(iid);
  if (!*out) return E_NOINTERFACE;
  // The reference the caller gets is one on the whole object: through the outer when aggregated.
  owner_->ControllingUnknown()->AddRef();
  return S_OK;
}

uint32_t ComponentObject::Inner::AddRef() { return ++owner_->references_; }

uint32_t ComponentObject::Inner::Release() {
  uint32_t left = --owner_->references_;
  if (left == 0) {
    // Held at 1 while destroying, so that anything the destructor does through the object's own
    // interfaces cannot destroy it a second time.
    owner_->references_ = 1;
    delete owner_;
  }
  return left;
}

}  // namespace glim
