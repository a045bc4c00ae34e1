/*
 * Sorts a requested location into a file path, a network location or a refusal. It also keeps
 * which download service the player uses: the installed one, or a standard one built on first use.
 */
#include "platform/download.h"

#include "platform/location.h"
#include "platform/standard_download.h"

namespace glim {
namespace {

DownloadTarget Refused(std::string error) { return {DownloadTarget::kRefused, {}, std::move(error)}; }

}  // namespace

DownloadTarget ResolveDownloadTarget(std::string_view location, std::string_view baseLocation) {
  if (location.empty()) return Refused("no location given");
  std::string absolute;
  if (IsAbsoluteLocation(location)) {
    absolute = location;
  } else if (baseLocation.empty()) {
    // A relative location with no base is taken as a filesystem path as it stands, without any
    // scheme check.
    return {DownloadTarget::kFile, std::string(location), {}};
  } else if (!ResolveLocation(baseLocation, location, &absolute)) {
    return Refused(LocationForMessages(location) + ": cannot be resolved against " +
                   LocationForMessages(baseLocation));
  }
  std::string scheme = LocationScheme(absolute);
  if (scheme == "http" || scheme == "https") return {DownloadTarget::kNetwork, absolute, {}};
  if (scheme == "file") {
    DownloadTarget target{DownloadTarget::kFile, {}, {}};
    std::string error;
    if (FileLocationToPath(absolute, &target.where, &error)) return target;
    return Refused(LocationForMessages(absolute) + ": " + error);
  }
  return Refused(LocationForMessages(absolute) + ": the scheme " + scheme + ": cannot be downloaded");
}

namespace {
DownloadService* gInstalledService = nullptr;
}  // namespace

DownloadService& CurrentDownloadService() {
  // Constructed on the first call and kept. An installed service is not owned here and replaces it
  // until nullptr is set again.
  static StandardDownloadService standard;
  return gInstalledService ? *gInstalledService : standard;
}

void SetDownloadService(DownloadService* service) { gInstalledService = service; }

}  // namespace glim
