// The container's site: the services an object finds through it, relative locations resolved
// against the document's location among them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component_helpers.h"
#include "platform/component/site.h"

namespace glim {
namespace {

TEST(SiteTest, AnObjectFindsTheHostsServicesThroughItsSite) {
  // No component objects may be live before the host is made.
  ASSERT_EQ(LiveComponentObjects(), 0u);
  RefPtr<HostSite> host;
  // The host's location is the base that relative locations resolve against.
  ASSERT_EQ(HostSite::Create("http://example.org/movies/page.html", &host), S_OK);
  std::vector<std::string> navigations;
  host->SetNavigateHandler([&](const char16_t* location, const char16_t* target) {
    navigations.push_back(TerminatedToUtf8(location) + " -> " + TerminatedToUtf8(target));
    return S_OK;
  });
  std::vector<bool> modeless;
  host->SetModelessHandler([&](bool enable) { modeless.push_back(enable); });

  // The object sees only its site.
  RefPtr<ClientSite> site;
  // From here on the test works only through the client site.
  ASSERT_EQ(Query(host.Get(), &site), S_OK);

  RefPtr<BindHost> bindHost;
  ASSERT_EQ(FindSiteService(site.Get(), &bindHost), S_OK);
  Bstr resolved = nullptr;
  ASSERT_EQ(bindHost->ResolveLocation(u"../clip.glm", &resolved), S_OK);
  EXPECT_EQ(StringToUtf8(resolved), "http://example.org/clip.glm");
  FreeString(resolved);

  RefPtr<HyperlinkFrame> frame;
  ASSERT_EQ(FindSiteService(site.Get(), &frame), S_OK);
  // Navigate hands location and target to the host's handler and returns its result.
  EXPECT_EQ(frame->Navigate(u"http://example.org/next.html", u"_top"), S_OK);
  EXPECT_EQ(navigations, (std::vector<std::string>{"http://example.org/next.html -> _top"}));

  RefPtr<InPlaceFrame> inPlace;
  ASSERT_EQ(FindSiteService(site.Get(), &inPlace), S_OK);
  // Each EnableModeless call reaches the handler and sets ModelessEnabled.
  inPlace->EnableModeless(false);
  EXPECT_FALSE(host->ModelessEnabled());
  inPlace->EnableModeless(true);
  EXPECT_EQ(modeless, (std::vector<bool>{false, true}));

  RefPtr<BindHost> none;
  // A null site yields E_NOINTERFACE.
  EXPECT_EQ(FindSiteService(static_cast<Unknown*>(nullptr), &none), E_NOINTERFACE);
}

}  // namespace
}  // namespace glim
