/*
 * Implements an in-memory property bag and memory and file streams. The bag keeps owned variant
 * copies in insertion order, finds names by a linear, ASCII case-insensitive search, and converts
 * values on read. Both streams compute a seek position through SeekTarget. MemoryStream tracks its
 * own position over a byte vector, while FileStream uses the descriptor's offset and takes the
 * size from fstat. The creators get a component through CreateComponent as its interface and cast
 * it back to the class.
 */
#include "platform/component/persist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glim {
namespace {

// The cast pointer of a created component of class T held as interface Stream or PropertyBag.
template <class T, class I>
void AdoptCreated(void* raw, RefPtr<T>* out) {
  *out = RefPtr<T>::Adopt(static_cast<T*>(static_cast<I*>(raw)));
}

// The new position of a seek, or STG_E_INVALIDFUNCTION when it lies before the start or beyond
// what a 64-bit signed offset can hold.
HResult SeekTarget(uint64_t current, uint64_t end, int64_t offset, SeekOrigin origin, uint64_t* target) {
  uint64_t base = 0;
  switch (origin) {
    case SeekOrigin::Begin: base = 0; break;
    case SeekOrigin::Current: base = current; break;
    case SeekOrigin::End: base = end; break;
    // Catches origin values outside the enumeration, such as ones cast from a raw uint32_t.
    default: return STG_E_INVALIDFUNCTION;
  }
  constexpr uint64_t kMaxPosition = static_cast<uint64_t>(INT64_MAX);
  // A base above INT64_MAX cannot be turned into a signed offset, so it is refused.
  if (base > kMaxPosition) return STG_E_INVALIDFUNCTION;
  int64_t from = static_cast<int64_t>(base);
  // Both checks stay in range: from >= 0, so from + offset cannot overflow for a negative offset.
  if (offset < 0 ? from + offset < 0 : offset > INT64_MAX - from) return STG_E_INVALIDFUNCTION;
  *target = static_cast<uint64_t>(from + offset);
  return S_OK;
}

HResult OpenFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      // A missing file or path component both count as not found; unlisted errors become E_FAIL.
      return STG_E_FILENOTFOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return STG_E_ACCESSDENIED;
    default:
      return E_FAIL;
  }
}

}  // namespace

// ---- MemoryPropertyBag ----

HResult MemoryPropertyBag::Create(RefPtr<MemoryPropertyBag>* out) {
  void* raw = nullptr;
  HResult hr = CreateComponent<MemoryPropertyBag>(nullptr, PropertyBag::kIid, &raw);
  AdoptCreated<MemoryPropertyBag, PropertyBag>(raw, out);
  return hr;
}

MemoryPropertyBag::~MemoryPropertyBag() {
  // Each entry owns its value, so each one is cleared here.
  for (Entry& entry : entries_) VariantClear(&entry.value);
}

MemoryPropertyBag::Entry* MemoryPropertyBag::Find(std::u16string_view name) {
  for (Entry& entry : entries_) {
    // Write replaces on a case-insensitive match, so at most one entry matches any name.
    if (EqualsIgnoringAsciiCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

HResult MemoryPropertyBag::Read(const char16_t* name, Variant* value) {
  if (!name || !value) return E_POINTER;
  // The wanted type must be read before VariantInit resets it; for example, wanted String converts
  // a stored number to text.
  VarType wanted = value->type;
  VariantInit(value);
  const Entry* entry = Find(name);
  // The variant is left empty when the name is missing.
  if (!entry) return E_INVALIDARG;
  if (wanted == VarType::Empty) return VariantCopy(value, entry->value);
  return VariantChangeType(value, entry->value, wanted);
}

HResult MemoryPropertyBag::Write(const char16_t* name, const Variant* value) {
  if (!name || !value) return E_POINTER;
  Variant copy;
  // The copy is made first, so a failed copy leaves the bag unchanged.
  HResult hr = VariantCopy(&copy, *value);
  if (Failed(hr)) return hr;
  if (Entry* entry = Find(name)) {
    VariantClear(&entry->value);
    // The first-written spelling is kept: writing "Width" and then "WIDTH" replaces the value, but
    // the name stays "Width".
    entry->value = copy;
  } else {
    entries_.push_back({std::u16string(name), copy});
  }
  return S_OK;
}

// ---- Streams ----

HResult ReadExact(Stream* stream, void* buffer, uint32_t count) {
  uint32_t read = 0;
  HResult hr = stream->Read(buffer, count, &read);
  // S_FALSE and E_PENDING fall through to the count test, so a short read from either becomes
  // STG_E_READFAULT, while a full pending read is S_OK.
  if (Failed(hr) && hr != E_PENDING) return hr;
  return read == count ? S_OK : STG_E_READFAULT;
}

HResult MemoryStream::Create(RefPtr<MemoryStream>* out, std::vector<uint8_t> bytes) {
  void* raw = nullptr;
  HResult hr = CreateComponent<MemoryStream>(nullptr, Stream::kIid, &raw, std::move(bytes));
  AdoptCreated<MemoryStream, Stream>(raw, out);
  return hr;
}

HResult MemoryStream::Read(void* buffer, uint32_t count, uint32_t* read) {
  if (read) *read = 0;
  if (!buffer && count > 0) return E_POINTER;
  // After a seek past the end, nothing is available, and the read is S_FALSE with zero bytes.
  uint64_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  // Example: 10 bytes at position 8 with count 5 gives n = 2 and S_FALSE.
  uint32_t n = available < count ? static_cast<uint32_t>(available) : count;
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  if (read) *read = n;
  return n == count ? S_OK : S_FALSE;
}

HResult MemoryStream::Write(const void* buffer, uint32_t count, uint32_t* written) {
  if (written) *written = 0;
  if (!buffer && count > 0) return E_POINTER;
  // Written as a subtraction so position_ + count cannot overflow; a position 2 bytes short of
  // kMaxBytes with count 4 gives STG_E_MEDIUMFULL and writes nothing.
  if (position_ > kMaxBytes || count > kMaxBytes - position_) return STG_E_MEDIUMFULL;
  size_t end = static_cast<size_t>(position_ + count);
  if (end > bytes_.size()) bytes_.resize(end);  // a gap left by a seek fills with zero bytes
  if (count > 0) std::memcpy(bytes_.data() + position_, buffer, count);
  position_ = end;
  if (written) *written = count;
  return S_OK;
}

HResult MemoryStream::Seek(int64_t offset, SeekOrigin origin, uint64_t* position) {
  uint64_t target = 0;
  // The end is the current data size, including any zero-filled gap.
  HResult hr = SeekTarget(position_, bytes_.size(), offset, origin, &target);
  if (Failed(hr)) return hr;
  position_ = target;
  if (position) *position = target;
  return S_OK;
}

HResult FileStream::Open(const std::string& path, FileMode mode, RefPtr<FileStream>* out) {
  *out = nullptr;
  // Write mode creates or truncates, so existing content is lost on open.
  int flags = mode == FileMode::Read ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
  // The 0666 mode applies only to a created file and is reduced by the process umask.
  int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (descriptor < 0) return OpenFailure(errno);
  struct stat status {};
  // A read-only open of a directory can succeed, so fstat rejects directories here as access
  // denied.
  if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return STG_E_ACCESSDENIED;
  }
  void* raw = nullptr;
  HResult hr = CreateComponent<FileStream>(nullptr, Stream::kIid, &raw, descriptor);
  // No stream holds the descriptor on this path, so it is closed here.
  if (Failed(hr)) {
    ::close(descriptor);
    return hr;
  }
  AdoptCreated<FileStream, Stream>(raw, out);
  return S_OK;
}

// The stream owns its descriptor and closes it when the last reference goes.
FileStream::~FileStream() { ::close(descriptor_); }

HResult FileStream::Read(void* buffer, uint32_t count, uint32_t* read) {
  if (read) *read = 0;
  if (!buffer && count > 0) return E_POINTER;
  uint32_t done = 0;
  // Loops over short reads; EINTR retries, and a zero read (end of file) stops with S_FALSE.
  while (done < count) {
    ssize_t n = ::read(descriptor_, static_cast<uint8_t*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // On this failure *read stays 0, even if some bytes were already copied.
    if (n < 0) return STG_E_READFAULT;
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  if (read) *read = done;
  return done == count ? S_OK : S_FALSE;
}

HResult FileStream::Write(const void* buffer, uint32_t count, uint32_t* written) {
  if (written) *written = 0;
  if (!buffer && count > 0) return E_POINTER;
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::write(descriptor_, static_cast<const uint8_t*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A failing write reports how many bytes did reach the file.
      if (written) *written = done;
      return errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    }
    done += static_cast<uint32_t>(n);
  }
  if (written) *written = done;
  return S_OK;
}

HResult FileStream::Seek(int64_t offset, SeekOrigin origin, uint64_t* position) {
  // The position comes from the descriptor's offset, and the end comes from fstat's size.
  off_t current = ::lseek(descriptor_, 0, SEEK_CUR);
  struct stat status {};
  if (current < 0 || ::fstat(descriptor_, &status) != 0) return STG_E_INVALIDFUNCTION;
  uint64_t target = 0;
  HResult hr = SeekTarget(static_cast<uint64_t>(current), static_cast<uint64_t>(status.st_size), offset,
                          origin, &target);
  if (Failed(hr)) return hr;
  // The target is applied as an absolute offset.
  if (::lseek(descriptor_, static_cast<off_t>(target), SEEK_SET) < 0) return STG_E_INVALIDFUNCTION;
  if (position) *position = target;
  return S_OK;
}

}  // namespace glim
