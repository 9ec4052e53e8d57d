#include "web/navigation_policy.h"

#include "tests/unit/core_test.h"

namespace orvel {
namespace {

using enum NavigationTarget;

const NavigationDecision isAllowed{NavigationPolicy::allow, NavigationConsequence::none};
const NavigationDecision isDropped{NavigationPolicy::cancel, NavigationConsequence::none};
const NavigationDecision opensExternally{NavigationPolicy::cancel, NavigationConsequence::open};
const NavigationDecision isDownloaded{NavigationPolicy::cancel, NavigationConsequence::download};

const std::vector<NavigationTarget> everyTarget{mainFrame, subFrame, newWindow};

// Server addresses. The application downloads /api/export and, except in sub-frames, paths below
// /api/bestand/.
const std::string local = "http://127.0.0.1:4767/";
const std::string online = "https://os.test/app/";

/// A text that Url::parse rejects, for a navigation without a URL.
const std::string noUrl;

/// Expects the same decision for each URL and target.
void expectDecision(const NavigationDecision &decision, const std::string &baseURL,
                    const std::vector<NavigationTarget> &targets,
                    const std::vector<std::string> &urls) {
  for (const std::string &url : urls) {
    for (const NavigationTarget target : targets) {
      EXPECT_EQ(decideNavigation({Url::parse(url), target}, baseURL), decision)
          << url << " on " << baseURL << " for target " << static_cast<int>(target);
    }
  }
}

/// Returns the URLs of paths on the local server.
std::vector<std::string> onLocalServer(const std::vector<std::string> &paths) {
  std::vector<std::string> urls;
  for (const std::string &path : paths) urls.push_back("http://127.0.0.1:4767" + path);
  return urls;
}

/// The first call of a download, which reads the cookies for the request.
const std::string downloadStart = "all cookies";

class NavigationDecisions : public CoreTest {
 protected:
  NavigationDecisions() { createWebView(); }

  NavigationPolicy decide(const std::string &url, NavigationTarget target = mainFrame) {
    return web().delegate.decidePolicy({Url::parse(url), target});
  }
};

TEST_F(NavigationDecisions, PagesOfServerAndAboutPagesAreAllowed) {
  expectDecision(isAllowed, local, everyTarget,
                 onLocalServer({"/", "/index.html", "/index.html?day=1#top", "/?path=/api/export",
                                "/#/api/bestand/12", "//", "/a%20b", "/api/wie", "/api"}));
  // The address ends in "/", so text after it is part of the path and not of the host.
  expectDecision(
      isAllowed, local, everyTarget,
      onLocalServer({"/@example.test/", "/.example.test/", "/:80@example.test", "///x/"}));
  expectDecision(isAllowed, online, everyTarget, {"https://os.test/app/", online + "day/1"});
  expectDecision(isAllowed, local, everyTarget, {"about:blank", "about:srcdoc", "about:blank#top"});
  // decideNavigation() does not check the scheme of the server address.
  expectDecision(isAllowed, "file:///srv/os/", everyTarget, {"file:///srv/os/index.html"});
}

TEST_F(NavigationDecisions, OtherSitesOpenExternally) {
  expectDecision(opensExternally, local, everyTarget,
                 {"https://example.test/", "http://example.test/api/bestand/1",
                  "http://example.test/api/export", "mailto:someone@example.test",
                  "mailto:someone@example.test?subject=Hello", "tel:+31201234567"});
}

TEST_F(NavigationDecisions, AddressesSimilarToServerOpenExternally) {
  // A URL is on the server only when it begins with the address, character for character.
  expectDecision(
      opensExternally, local, everyTarget,
      {"http://127.0.0.1:4767", "http://127.0.0.1:4767?a=1", "http://127.0.0.1:47670/",
       "http://127.0.0.1/", "http://127.0.0.1:4768/", "https://127.0.0.1:4767/",
       "http://localhost:4767/", "http://127.0.0.1.example.test:4767/",
       "http://127.0.0.1:4767@example.test/", "http://127.0.0.1:4767%2F@example.test/",
       "http://someone@127.0.0.1:4767/", "http://someone:secret@127.0.0.1:4767/index.html"});
  // Not a URL, because a port has only digits.
  expectDecision(isDropped, local, everyTarget, {"http://127.0.0.1:4767.example.test/"});
  expectDecision(
      opensExternally, online, everyTarget,
      {"https://os.test/", "https://os.test/app", "https://os.test/appliance/",
       "https://os.test/App/", "https://OS.test/app/", "https://os.test.example.test/app/",
       "https://os.test:443/app/", "https://os.test/api/bestand/1", "http://os.test/app/", local});
}

TEST_F(NavigationDecisions, OtherSchemesAndRelativeReferencesAndMissingUrlsAreDropped) {
  expectDecision(isDropped, local, everyTarget,
                 {"data:text/html,hello", "blob:http://127.0.0.1:4767/3f1c", "file:///etc/passwd",
                  "javascript:alert(1)", "ftp://example.test/", "sms:+31612345678",
                  "https+x://example.test/"});
  // Schemes are compared as written.
  expectDecision(isDropped, local, everyTarget,
                 {"HTTPS://example.test/", "Mailto:someone@example.test", "TEL:+31201234567",
                  "HTTP://127.0.0.1:4767/", "ABOUT:blank"});
  expectDecision(isDropped, local, everyTarget,
                 {"/index.html", "//example.test/", "index.html", "/api/export", "?a=1", noUrl});
}

TEST_F(NavigationDecisions, ExportsAreDownloaded) {
  // Url::path has no trailing "/" and no percent-encoding.
  expectDecision(isDownloaded, local, everyTarget,
                 onLocalServer({"/api/export", "/api/export?type=csv", "/api/export#x",
                                "/api/export/", "/api/%65xport", "/api%2Fexport"}));
  expectDecision(isAllowed, local, everyTarget,
                 onLocalServer({"/api/export/1", "/api/exports", "/api/Export", "/API/export",
                                "//api/export", "/app/api/export"}));
  // The path decides for about: URLs too.
  expectDecision(isDownloaded, local, everyTarget, {"about:/api/export"});
}

TEST_F(NavigationDecisions, FilesAreDownloadedUnlessInSubframe) {
  const auto files = onLocalServer({"/api/bestand/12", "/api/bestand/folder/12.pdf?x=1",
                                    "/api/%62estand/12", "/api/bestand%2F12"});
  expectDecision(isDownloaded, local, {mainFrame, newWindow}, files);
  expectDecision(isAllowed, local, {subFrame}, files);
  expectDecision(isAllowed, local, everyTarget,
                 onLocalServer({"/api/bestand//", "/api/bestand/", "/api/bestand",
                                "/api/bestanden/12", "/api/Bestand/12", "/x/api/bestand/12"}));
  expectDecision(isAllowed, local, {subFrame}, {"about:/api/bestand/12"});
}

TEST_F(NavigationDecisions, DownloadPathsBeginAtRootOfHost) {
  expectDecision(isAllowed, online, everyTarget,
                 {online + "api/export", online + "api/bestand/12"});
  expectDecision(isDownloaded, "https://os.test/", {mainFrame}, {"https://os.test/api/bestand/12"});
  expectDecision(isDownloaded, "https://os.test/api/", {mainFrame}, {"https://os.test/api/export"});
}

TEST_F(NavigationDecisions, NewWindowDownloadsFromServerAndOpensOtherUrls) {
  using enum NavigationConsequence;
  const std::vector<std::pair<std::string, NavigationConsequence>> rows{
      {"http://127.0.0.1:4767/", download},
      {"http://127.0.0.1:4767/index.html", download},
      {"http://127.0.0.1:4767/api/bestand/12", download},
      {"http://127.0.0.1:4767", open},
      {"http://127.0.0.1:4768/", open},
      {"https://example.test/", open},
      {"about:blank", open},
      {"data:text/plain,hello", open},
      {"blob:http://127.0.0.1:4767/3f1c", open},
      {"file:///etc/passwd", open},
      {"sms:+31612345678", open},
      {"/index.html", open},
  };
  for (const auto &[url, consequence] : rows) {
    EXPECT_EQ(decideNewWindow(*Url::parse(url), local), consequence) << url;
  }
}

TEST_F(NavigationDecisions, DownloadNeedsUserGesture) {
  using enum NavigationConsequence;
  const std::vector<std::pair<std::string, NavigationConsequence>> rows{
      {"http://127.0.0.1:4767/index.html", download},
      {"http://127.0.0.1:4767/api/bestand/12", download},
      {"https://example.test/", open},
      {"sms:+31612345678", open},
  };
  for (const auto &[url, consequence] : rows) {
    EXPECT_EQ(decideDownload(*Url::parse(url), /*hasUserGesture=*/true, local), consequence) << url;
    EXPECT_EQ(decideDownload(*Url::parse(url), /*hasUserGesture=*/false, local), none) << url;
    web().delegate.startDownload(Url::parse(url), /*hasUserGesture=*/false);
  }
  web().delegate.startDownload(std::nullopt, /*hasUserGesture=*/true);
  EXPECT_THAT(fake.record.take(), IsEmpty());
  web().delegate.startDownload(Url::parse("http://127.0.0.1:4767/index.html"),
                               /*hasUserGesture=*/true);
  web().delegate.startDownload(Url::parse("https://example.test/"), /*hasUserGesture=*/true);
  EXPECT_THAT(fake.record.take(), ElementsAre(downloadStart, "open https://example.test/"));
}

TEST_F(NavigationDecisions, ConsequenceStartsBeforeDecisionReturns) {
  EXPECT_EQ(decide("https://example.test/a?b#c"), NavigationPolicy::cancel);
  EXPECT_THAT(fake.record.take(), ElementsAre("open https://example.test/a?b#c"));
  EXPECT_EQ(decide("http://127.0.0.1:4767/api/bestand/12"), NavigationPolicy::cancel);
  EXPECT_THAT(fake.record.take(), ElementsAre(downloadStart));
}

TEST_F(NavigationDecisions, AllowedOrDroppedNavigationHasNoConsequence) {
  EXPECT_EQ(decide("http://127.0.0.1:4767/index.html"), NavigationPolicy::allow);
  EXPECT_EQ(decide("http://127.0.0.1:4767/api/bestand/12", subFrame), NavigationPolicy::allow);
  EXPECT_EQ(decide("data:text/html,hello"), NavigationPolicy::cancel);
  EXPECT_EQ(web().delegate.decidePolicy({std::nullopt, mainFrame}), NavigationPolicy::cancel);
  EXPECT_THAT(fake.record.take(), IsEmpty());
}

TEST_F(NavigationDecisions, AskingForPolicyHasNoConsequence) {
  const WebViewDelegate &delegate = web().delegate;
  const auto file = Url::parse("http://127.0.0.1:4767/api/bestand/12");
  EXPECT_EQ(delegate.policyFor({file, mainFrame}), NavigationPolicy::cancel);
  EXPECT_EQ(delegate.policyFor({file, subFrame}), NavigationPolicy::allow);
  EXPECT_EQ(delegate.policyFor({Url::parse("https://example.test/"), mainFrame}),
            NavigationPolicy::cancel);
  EXPECT_THAT(fake.record.take(), IsEmpty());
}

TEST_F(NavigationDecisions, ChangedAddressAppliesAtOnce) {
  storeAddress("https://os.test");
  EXPECT_EQ(decide("https://os.test/index.html"), NavigationPolicy::allow);
  EXPECT_EQ(decide("http://127.0.0.1:4767/"), NavigationPolicy::cancel);
  EXPECT_THAT(fake.record.take(), ElementsAre("open http://127.0.0.1:4767/"));
}

TEST_F(NavigationDecisions, NewWindowRequestOpensOrDownloadsUrlAtOnce) {
  web().delegate.createWebView(Url::parse("https://example.test/"));
  web().delegate.createWebView(Url::parse("sms:+31612345678"));
  web().delegate.createWebView(std::nullopt);
  EXPECT_THAT(fake.record.take(),
              ElementsAre("open https://example.test/", "open sms:+31612345678"));
  web().delegate.createWebView(Url::parse("http://127.0.0.1:4767/index.html"));
  EXPECT_THAT(fake.record.take(), ElementsAre(downloadStart));
  // Stores https://os.test/, which the URLs below begin with.
  storeOnlineAddress();
  web().delegate.createWebView(Url::parse("https://os.test/index.html"));
  web().delegate.createWebView(Url::parse("http://127.0.0.1:4767/index.html"));
  EXPECT_THAT(fake.record.take(),
              ElementsAre(downloadStart, "open http://127.0.0.1:4767/index.html"));
}

}  // namespace
}  // namespace orvel
