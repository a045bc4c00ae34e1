// Persistence: property bags (named values, the parameters a page writes) and streams (bytes,
// a saved document), with memory and file implementations, and the persistence interfaces an
// object offers its container.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component/unknown.h"
#include "platform/component/variant.h"

namespace glim {

// ---- Property bags ----

class PropertyBag : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{55272A00-42CB-11CE-8135-00AA004BB851}");

  // Reads the value called `name` into `value`. On entry value->type is the type wanted (Empty:
  // the value as stored), and the value is converted to it; *value is overwritten without being
  // freed. E_INVALIDARG when the bag has no such name, a conversion's error when it does not
  // convert (the variant is then empty).
  virtual HResult Read(const char16_t* name, Variant* value) = 0;
  // Stores a copy of `value` under `name`, replacing a value of the same name.
  virtual HResult Write(const char16_t* name, const Variant* value) = 0;
};

// A property bag in memory. Names are matched without regard to the case of ASCII letters, as a
// page's parameters are; the values keep the order in which their names were first written.
// Usage: Create, Write (or let an object save into it), Read or walk Count/NameAt/ValueAt.
class MemoryPropertyBag final : public Component<PropertyBag> {
 public:
  static HResult Create(RefPtr<MemoryPropertyBag>* out);

  explicit MemoryPropertyBag(Unknown* outer) : Component(outer) {}
  ~MemoryPropertyBag() override;

  HResult Read(const char16_t* name, Variant* value) override;
  HResult Write(const char16_t* name, const Variant* value) override;

  size_t Count() const { return entries_.size(); }
  const std::u16string& NameAt(size_t i) const { return entries_[i].name; }
  const Variant& ValueAt(size_t i) const { return entries_[i].value; }

 private:
  struct Entry {
    std::u16string name;
    Variant value;  // owned
  };
  Entry* Find(std::u16string_view name);

  std::vector<Entry> entries_;
};

// ---- Streams ----

enum class SeekOrigin : uint32_t { Begin = 0, Current = 1, End = 2 };

// Bytes read and written at a position.
//
// Read results, which a reader of a download relies on:
//   S_OK       all `count` bytes were read
//   S_FALSE    the data ended: fewer bytes (possibly none) were read, and no more will come
//   E_PENDING  fewer bytes (possibly none) were read; more will come later (a stream still being
//              downloaded). The bytes read are valid.
//   other failures: nothing usable was read.
class Stream : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{0000000C-0000-0000-C000-000000000046}");

  // `read` (may be null) receives the number of bytes read.
  virtual HResult Read(void* buffer, uint32_t count, uint32_t* read) = 0;
  // S_OK when all bytes were written; `written` (may be null) receives how many were.
  virtual HResult Write(const void* buffer, uint32_t count, uint32_t* written) = 0;
  // Moves the position; `position` (may be null) receives the new one. A position before the
  // start is STG_E_INVALIDFUNCTION; one beyond the end is allowed (a write there fills the gap
  // with zero bytes).
  virtual HResult Seek(int64_t offset, SeekOrigin origin, uint64_t* position) = 0;
};

// Reads exactly `count` bytes: S_OK when all arrived; the stream's failure when it failed;
// STG_E_READFAULT when the data ended (or paused) short of `count`, so that a truncated record
// is never taken for a whole one.
HResult ReadExact(Stream* stream, void* buffer, uint32_t count);

// A stream over bytes in memory, growable up to kMaxBytes (beyond it a write is
// STG_E_MEDIUMFULL and writes nothing). Reads end with S_FALSE at the end of the data.
// Usage: Create (empty, or with initial bytes at position 0), then Read/Write/Seek; Bytes()
// shows everything written.
class MemoryStream final : public Component<Stream> {
 public:
  static constexpr uint64_t kMaxBytes = uint64_t{1} << 30;

  static HResult Create(RefPtr<MemoryStream>* out, std::vector<uint8_t> bytes = {});

  MemoryStream(Unknown* outer, std::vector<uint8_t> bytes) : Component(outer), bytes_(std::move(bytes)) {}

  HResult Read(void* buffer, uint32_t count, uint32_t* read) override;
  HResult Write(const void* buffer, uint32_t count, uint32_t* written) override;
  HResult Seek(int64_t offset, SeekOrigin origin, uint64_t* position) override;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
};

enum class FileMode { Read, CreateWrite };

// A stream over a file: FileMode::Read opens an existing file, FileMode::CreateWrite creates
// or truncates one. Open fails with STG_E_FILENOTFOUND (no such file), STG_E_ACCESSDENIED (not
// permitted, or a directory), or E_FAIL; a failed read is STG_E_READFAULT, a failed write
// STG_E_WRITEFAULT (STG_E_MEDIUMFULL when the disk is full). The file is closed when the last
// reference goes.
class FileStream final : public Component<Stream> {
 public:
  static HResult Open(const std::string& path, FileMode mode, RefPtr<FileStream>* out);

  FileStream(Unknown* outer, int descriptor) : Component(outer), descriptor_(descriptor) {}
  ~FileStream() override;

  HResult Read(void* buffer, uint32_t count, uint32_t* read) override;
  HResult Write(const void* buffer, uint32_t count, uint32_t* written) override;
  HResult Seek(int64_t offset, SeekOrigin origin, uint64_t* position) override;

 private:
  int descriptor_;
};

// ---- What an object offers its container ----

// Saving to and loading from a property bag. Load and Save take the bag for the call only.
class PersistPropertyBag : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{37D84F60-42CB-11CE-8135-00AA004BB851}");

  virtual HResult InitNew() = 0;
  virtual HResult Load(PropertyBag* bag) = 0;
  virtual HResult Save(PropertyBag* bag, bool clearDirty, bool saveAllProperties) = 0;
};

// Saving to and loading from a stream, from its current position.
class PersistStreamInit : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{7FD52380-4E07-101B-AE2D-08002B2EC713}");

  // S_OK when the object changed since it was last saved, else S_FALSE.
  virtual HResult IsDirty() = 0;
  virtual HResult InitNew() = 0;
  virtual HResult Load(Stream* stream) = 0;
  virtual HResult Save(Stream* stream, bool clearDirty) = 0;
};

}  // namespace glim
