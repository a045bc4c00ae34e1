#include "platform/component/site.h"

namespace glim {
namespace {

// The five parts of a reference; `has...` tells an empty part from a missing one.
struct Reference {
  std::string_view scheme;  // without its ':'
  bool hasAuthority = false;
  std::string_view authority;  // without its "//"
  std::string_view path;
  bool hasQuery = false;
  std::string_view query;  // without its '?'
  bool hasFragment = false;
  std::string_view fragment;  // without its '#'
};

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsSchemeChar(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Length of the scheme at the start of `text` (before its ':'), 0 when there is none.
size_t SchemeLength(std::string_view text) {
  if (text.empty() || !IsAsciiLetter(text[0])) return 0;
  size_t i = 1;
  while (i < text.size() && IsSchemeChar(text[i])) ++i;
  return i < text.size() && text[i] == ':' ? i : 0;
}

Reference Split(std::string_view text) {
  Reference r;
  if (size_t scheme = SchemeLength(text)) {
    r.scheme = text.substr(0, scheme);
    text.remove_prefix(scheme + 1);
  }
  if (size_t hash = text.find('#'); hash != std::string_view::npos) {
    r.hasFragment = true;
    r.fragment = text.substr(hash + 1);
    text = text.substr(0, hash);
  }
  if (size_t question = text.find('?'); question != std::string_view::npos) {
    r.hasQuery = true;
    r.query = text.substr(question + 1);
    text = text.substr(0, question);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    size_t slash = text.find('/');
    r.hasAuthority = true;
    r.authority = text.substr(0, slash);
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
  }
  r.path = text;
  return r;
}

// Removes "." and ".." segments (RFC 3986, 5.2.4).
std::string RemoveDotSegments(std::string_view input) {
  std::string output;
  auto dropLastSegment = [&output] {
    size_t slash = output.rfind('/');
    output.resize(slash == std::string::npos ? 0 : slash);
  };
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      input.remove_prefix(3);
      dropLastSegment();
    } else if (input == "/..") {
      input = "/";
      dropLastSegment();
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      size_t next = input.find('/', input[0] == '/' ? 1 : 0);
      output.append(input.substr(0, next));
      input = next == std::string_view::npos ? std::string_view() : input.substr(next);
    }
  }
  return output;
}

// A relative path placed in the base's directory (RFC 3986, 5.2.3).
std::string MergePaths(const Reference& base, std::string_view path) {
  if (base.hasAuthority && base.path.empty()) return "/" + std::string(path);
  size_t slash = base.path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(base.path.substr(0, slash + 1)) + std::string(path);
}

std::string Compose(std::string_view scheme, bool hasAuthority, std::string_view authority,
                    std::string_view path, bool hasQuery, std::string_view query, const Reference& ref) {
  std::string out;
  if (!scheme.empty()) out.append(scheme).push_back(':');
  if (hasAuthority) out.append("//").append(authority);
  out.append(path);
  if (hasQuery) out.append("?").append(query);
  if (ref.hasFragment) out.append("#").append(ref.fragment);
  return out;
}

}  // namespace

std::string ResolveLocation(std::string_view baseText, std::string_view location) {
  if (baseText.empty() || SchemeLength(location) > 0) return std::string(location);
  Reference base = Split(baseText);
  Reference ref = Split(location);
  if (ref.hasAuthority) {
    return Compose(base.scheme, true, ref.authority, RemoveDotSegments(ref.path), ref.hasQuery,
                   ref.query, ref);
  }
  if (ref.path.empty()) {
    bool hasQuery = ref.hasQuery || base.hasQuery;
    return Compose(base.scheme, base.hasAuthority, base.authority, base.path, hasQuery,
                   ref.hasQuery ? ref.query : base.query, ref);
  }
  std::string path = ref.path[0] == '/' ? std::string(ref.path) : MergePaths(base, ref.path);
  return Compose(base.scheme, base.hasAuthority, base.authority, RemoveDotSegments(path),
                 ref.hasQuery, ref.query, ref);
}

// ---- HostSite ----

HResult HostSite::Create(std::string baseLocation, RefPtr<HostSite>* out) {
  void* raw = nullptr;
  HResult hr = CreateComponent<HostSite>(nullptr, ClientSite::kIid, &raw, std::move(baseLocation));
  *out = RefPtr<HostSite>::Adopt(static_cast<HostSite*>(static_cast<ClientSite*>(raw)));
  return hr;
}

HResult HostSite::QueryService(const Guid& service, const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (service != BindHost::kIid && service != HyperlinkFrame::kIid && service != InPlaceFrame::kIid &&
      service != HostObserver::kIid) {
    return E_NOINTERFACE;
  }
  return QueryInterface(iid, out);
}

HResult HostSite::ResolveLocation(const char16_t* location, Bstr* resolved) {
  if (!resolved) return E_POINTER;
  std::u16string_view text = TerminatedView(location);
  std::string absolute = glim::ResolveLocation(baseLocation_, StringToUtf8(text.data(), static_cast<uint32_t>(text.size())));
  *resolved = Utf8ToString(absolute);
  return *resolved ? S_OK : E_OUTOFMEMORY;
}

HResult HostSite::Navigate(const char16_t* location, const char16_t* target) {
  return navigate_ ? navigate_(location, target) : E_NOTIMPL;
}

HResult HostSite::EnableModeless(bool enable) {
  modelessEnabled_ = enable;
  if (modeless_) modeless_(enable);
  return S_OK;
}

}  // namespace glim
