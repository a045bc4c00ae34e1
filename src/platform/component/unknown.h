// Reference counting, interface queries by id, and aggregation.
//
// Every interface of the runtime is a class with pure virtual functions that derives, singly,
// from Unknown and names its id as `static constexpr Guid kIid` (an interface that extends
// another, other than Unknown, also names it as `using ParentInterface = ...`).
//
// Rules, as the component model has them:
// - QueryInterface(iid, out) stores a pointer to the interface class of that id in *out, takes a
//   reference for the caller and returns S_OK; or stores nullptr and returns E_NOINTERFACE.
// - AddRef and Release count the references of the whole object; the last Release destroys it.
//   Their results are the new count, for diagnostics only.
// - An aggregated object is created with the controlling outer object: the outer holds the
//   inner object's non-delegating Unknown, and every other interface of the inner object
//   forwards QueryInterface, AddRef and Release to the outer, so that the pair looks like one
//   object to its clients.
//
// Objects run on one thread: the counts are plain integers.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "platform/component/guid.h"
#include "platform/component/result.h"

namespace glim {

class Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{00000000-0000-0000-C000-000000000046}");

  virtual HResult QueryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  // Objects are destroyed by their last Release, never deleted from outside.
  virtual ~Unknown() = default;
};

// True when an interface class answers `iid`: its own id or that of an interface it extends.
template <class I>
constexpr bool InterfaceAnswers(const Guid& iid) {
  if (iid == I::kIid) return true;
  if constexpr (requires { typename I::ParentInterface; }) {
    return InterfaceAnswers<typename I::ParentInterface>(iid);
  }
  return false;
}

// Holds one reference to an interface; releases it when reset or destroyed.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}  // NOLINT: a null reference converts implicitly
  // Takes a new reference on `p`.
  explicit RefPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  // Takes over a reference the caller already holds (a creation or query result).
  static RefPtr Adopt(T* p) {
    RefPtr r;
    r.p_ = p;
    return r;
  }
  RefPtr(const RefPtr& other) : RefPtr(other.p_) {}
  RefPtr(RefPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  RefPtr& operator=(RefPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~RefPtr() { Reset(); }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // Hands the reference to the caller.
  T* Detach() { return std::exchange(p_, nullptr); }
  // For out parameters that hand over a reference: releases the old one first.
  T** Put() {
    Reset();
    return &p_;
  }

 private:
  T* p_ = nullptr;
};

// Queries `from` for interface class T.
template <class T, class From>
HResult Query(From* from, RefPtr<T>* out) {
  void* raw = nullptr;
  HResult hr = from ? from->QueryInterface(T::kIid, &raw) : E_POINTER;
  *out = RefPtr<T>::Adopt(static_cast<T*>(raw));
  return hr;
}

// Objects of the module that are alive (every ComponentObject counts); the module can unload
// when this is 0 and nothing holds a lock on it.
uint32_t LiveComponentObjects();

// The base of the runtime's objects: the reference count, the non-delegating Unknown that an
// aggregating outer object holds, and the module's live-object count.
// Usage: derive through Component<Interfaces...> below, create with CreateComponent.
class ComponentObject {
 public:
  ComponentObject(const ComponentObject&) = delete;
  ComponentObject& operator=(const ComponentObject&) = delete;

  // The object's identity: the outer object when aggregated, else its own Unknown. Give this
  // (not an interface of the inner object) to anyone who must see the whole object.
  Unknown* ControllingUnknown() { return outer_ ? outer_ : &inner_; }
  // The Unknown that owns the object's reference count, held by the creator (or the outer).
  Unknown* NonDelegatingUnknown() { return &inner_; }

 protected:
  // `outer`: the controlling object when aggregated, else nullptr. Not referenced: the outer
  // owns the inner object, never the reverse.
  explicit ComponentObject(Unknown* outer);
  virtual ~ComponentObject();

  // The object's pointer to the interface class of `iid` (as void*), or nullptr; no reference
  // is taken (the base takes the caller's). Unknown itself is answered by the base.
  virtual void* FindInterface(const Guid& iid) = 0;

  // For an object that aggregates another: the interface `iid` of the inner object (held by its
  // non-delegating Unknown `inner`), or nullptr, for FindInterface to return.
  void* FindInAggregate(Unknown* inner, const Guid& iid);

 private:
  class Inner final : public Unknown {
   public:
    explicit Inner(ComponentObject* owner) : owner_(owner) {}
    HResult QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

   private:
    ComponentObject* owner_;
  };

  Inner inner_{this};
  Unknown* outer_;
  uint32_t references_ = 0;
};

// An object implementing `Interfaces`: their Unknown functions go to the controlling Unknown,
// and queries for their ids (and the ids they extend) are answered.
template <class... Interfaces>
class Component : public ComponentObject, public Interfaces... {
 public:
  HResult QueryInterface(const Guid& iid, void** out) override {
    return ControllingUnknown()->QueryInterface(iid, out);
  }
  uint32_t AddRef() override { return ControllingUnknown()->AddRef(); }
  uint32_t Release() override { return ControllingUnknown()->Release(); }

 protected:
  explicit Component(Unknown* outer) : ComponentObject(outer) {}

  void* FindInterface(const Guid& iid) override {
    void* found = nullptr;
    ((found = found ? found : Match<Interfaces>(iid)), ...);
    return found;
  }

 private:
  template <class I>
  void* Match(const Guid& iid) {
    return InterfaceAnswers<I>(iid) ? static_cast<I*>(this) : nullptr;
  }
};

// Creates an object of class T (constructed as T(outer, args...)) and queries it for `iid`.
// With an outer object only Unknown may be asked for (the outer must get the non-delegating
// one), else CLASS_E_NOAGGREGATION. E_OUTOFMEMORY when the object cannot be allocated; on any
// failure *out is nullptr and nothing stays alive.
template <class T, class... Args>
HResult CreateComponent(Unknown* outer, const Guid& iid, void** out, Args&&... args) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer && iid != Unknown::kIid) return CLASS_E_NOAGGREGATION;
  T* object = new (std::nothrow) T(outer, std::forward<Args>(args)...);
  if (!object) return E_OUTOFMEMORY;
  Unknown* inner = object->NonDelegatingUnknown();
  inner->AddRef();
  HResult hr = inner->QueryInterface(iid, out);
  inner->Release();  // destroys the object when the query failed
  return hr;
}

// Creates a stand-alone object of class T and holds it by interface class I.
template <class I, class T, class... Args>
HResult CreateComponent(RefPtr<I>* out, Args&&... args) {
  void* raw = nullptr;
  HResult hr = CreateComponent<T>(nullptr, I::kIid, &raw, std::forward<Args>(args)...);
  *out = RefPtr<I>::Adopt(static_cast<I*>(raw));
  return hr;
}

}  // namespace glim
