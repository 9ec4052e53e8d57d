#include "web/navigation_policy.h"

#include "tests/unit/core_test.h"

namespace orvel {
namespace {

using enum NavigationTarget;

const NavigationDecision stays{NavigationPolicy::allow, NavigationConsequence::none};
const NavigationDecision isDropped{NavigationPolicy::cancel, NavigationConsequence::none};
const NavigationDecision goesOutside{NavigationPolicy::cancel, NavigationConsequence::open};
const NavigationDecision isDownloaded{NavigationPolicy::cancel, NavigationConsequence::download};

const std::string local = "http://127.0.0.1:4767/";
const std::string online = "https://os.test/app/";

struct Row {
  std::string baseURL;
  std::string url;
  NavigationTarget target;
  NavigationDecision decision;
};

std::vector<Row> pages() {
  return {
      {local, "http://127.0.0.1:4767/", mainFrame, stays},
      {local, "http://127.0.0.1:4767/", subFrame, stays},
      {local, "http://127.0.0.1:4767/", newWindow, stays},
      {local, "http://127.0.0.1:4767/index.html", mainFrame, stays},
      {local, "http://127.0.0.1:4767/index.html?dag=1#boven", mainFrame, stays},
      {local, "http://127.0.0.1:4767/?pad=/api/export", mainFrame, stays},
      {local, "http://127.0.0.1:4767/#/api/bestand/12", mainFrame, stays},
      {local, "http://127.0.0.1:4767//", mainFrame, stays},
      {local, "http://127.0.0.1:4767/a%20b", mainFrame, stays},
      {local, "http://127.0.0.1:4767/api/wie", mainFrame, stays},
      {local, "http://127.0.0.1:4767/api", mainFrame, stays},
      {online, "https://os.test/app/", mainFrame, stays},
      {online, "https://os.test/app/dag/1", subFrame, stays},
      {local, "about:blank", mainFrame, stays},
      {local, "about:blank", subFrame, stays},
      {local, "about:blank", newWindow, stays},
      {local, "about:srcdoc", subFrame, stays},
      {local, "about:blank#boven", mainFrame, stays},
      {"file:///srv/os/", "file:///srv/os/index.html", mainFrame, stays},
  };
}

std::vector<Row> otherSites() {
  return {
      {local, "https://example.test/", mainFrame, goesOutside},
      {local, "https://example.test/", subFrame, goesOutside},
      {local, "https://example.test/", newWindow, goesOutside},
      {local, "http://example.test/api/bestand/1", mainFrame, goesOutside},
      {local, "http://example.test/api/export", mainFrame, goesOutside},
      {local, "mailto:iemand@example.test", mainFrame, goesOutside},
      {local, "mailto:iemand@example.test?subject=Dag", subFrame, goesOutside},
      {local, "tel:+31201234567", mainFrame, goesOutside},
      {local, "tel:+31201234567", newWindow, goesOutside},
      // Almost the server's address.
      {local, "http://127.0.0.1:4767", mainFrame, goesOutside},
      {local, "http://127.0.0.1:4767?a=1", mainFrame, goesOutside},
      {local, "http://127.0.0.1:47670/", mainFrame, goesOutside},
      {local, "http://127.0.0.1/", mainFrame, goesOutside},
      {local, "http://127.0.0.1:4768/", mainFrame, goesOutside},
      {local, "https://127.0.0.1:4767/", mainFrame, goesOutside},
      {local, "http://localhost:4767/", mainFrame, goesOutside},
      {local, "http://127.0.0.1:4767.example.test/", mainFrame, isDropped},
      {local, "http://127.0.0.1.example.test:4767/", mainFrame, goesOutside},
      {local, "http://127.0.0.1:4767@example.test/", mainFrame, goesOutside},
      {local, "http://127.0.0.1:4767%2F@example.test/", mainFrame, goesOutside},
      {local, "http://iemand@127.0.0.1:4767/", mainFrame, goesOutside},
      {local, "http://iemand:geheim@127.0.0.1:4767/index.html", mainFrame, goesOutside},
      {online, "https://os.test/", mainFrame, goesOutside},
      {online, "https://os.test/app", mainFrame, goesOutside},
      {online, "https://os.test/apparaat/", mainFrame, goesOutside},
      {online, "https://os.test/App/", mainFrame, goesOutside},
      {online, "https://OS.test/app/", mainFrame, goesOutside},
      {online, "https://os.test.example.test/app/", mainFrame, goesOutside},
      {online, "https://os.test:443/app/", mainFrame, goesOutside},
      {online, "https://os.test/api/bestand/1", mainFrame, goesOutside},
      {online, "http://os.test/app/", mainFrame, goesOutside},
      {online, "http://127.0.0.1:4767/", mainFrame, goesOutside},
  };
}

std::vector<Row> otherSchemes() {
  return {
      {local, "data:text/html,dag", mainFrame, isDropped},
      {local, "data:text/html,dag", subFrame, isDropped},
      {local, "blob:http://127.0.0.1:4767/3f1c", mainFrame, isDropped},
      {local, "blob:http://127.0.0.1:4767/3f1c", newWindow, isDropped},
      {local, "file:///etc/passwd", mainFrame, isDropped},
      {local, "javascript:alert(1)", mainFrame, isDropped},
      {local, "ftp://example.test/", mainFrame, isDropped},
      {local, "sms:+31612345678", mainFrame, isDropped},
      {local, "HTTPS://example.test/", mainFrame, isDropped},
      {local, "Mailto:iemand@example.test", mainFrame, isDropped},
      {local, "TEL:+31201234567", mainFrame, isDropped},
      {local, "HTTP://127.0.0.1:4767/", mainFrame, isDropped},
      {local, "ABOUT:blank", mainFrame, isDropped},
      {local, "https+x://example.test/", mainFrame, isDropped},
      // Without a scheme.
      {local, "/index.html", mainFrame, isDropped},
      {local, "//example.test/", mainFrame, isDropped},
      {local, "index.html", newWindow, isDropped},
      {local, "/api/export", mainFrame, isDropped},
      {local, "?a=1", mainFrame, isDropped},
  };
}

std::vector<Row> exportsAndFiles() {
  return {
      {local, "http://127.0.0.1:4767/api/export", mainFrame, isDownloaded},
      {local, "http://127.0.0.1:4767/api/export", subFrame, isDownloaded},
      {local, "http://127.0.0.1:4767/api/export", newWindow, isDownloaded},
      {local, "http://127.0.0.1:4767/api/export?soort=csv", mainFrame, isDownloaded},
      {local, "http://127.0.0.1:4767/api/export#x", mainFrame, isDownloaded},
      // A "/" at the end is not part of the path.
      {local, "http://127.0.0.1:4767/api/export/", mainFrame, isDownloaded},
      {local, "http://127.0.0.1:4767/api/%65xport", mainFrame, isDownloaded},
      {local, "http://127.0.0.1:4767/api%2Fexport", mainFrame, isDownloaded},
      {local, "http://127.0.0.1:4767/api/export/1", mainFrame, stays},
      {local, "http://127.0.0.1:4767/api/exports", mainFrame, stays},
      {local, "http://127.0.0.1:4767/api/Export", mainFrame, stays},
      {local, "http://127.0.0.1:4767/API/export", mainFrame, stays},
      {local, "http://127.0.0.1:4767//api/export", mainFrame, stays},
      {local, "http://127.0.0.1:4767/app/api/export", mainFrame, stays},
      {local, "http://127.0.0.1:4767/api/bestand/12", mainFrame, isDownloaded},
      {local, "http://127.0.0.1:4767/api/bestand/12", newWindow, isDownloaded},
      {local, "http://127.0.0.1:4767/api/bestand/12", subFrame, stays},
      {local, "http://127.0.0.1:4767/api/bestand/map/12.pdf?x=1", mainFrame, isDownloaded},
      {local, "http://127.0.0.1:4767/api/bestand/map/12.pdf?x=1", subFrame, stays},
      {local, "http://127.0.0.1:4767/api/%62estand/12", mainFrame, isDownloaded},
      {local, "http://127.0.0.1:4767/api/bestand%2F12", mainFrame, isDownloaded},
      {local, "http://127.0.0.1:4767/api/bestand%2F12", subFrame, stays},
      {local, "http://127.0.0.1:4767/api/bestand//", mainFrame, stays},
      {local, "http://127.0.0.1:4767/api/bestand/", mainFrame, stays},
      {local, "http://127.0.0.1:4767/api/bestand", mainFrame, stays},
      {local, "http://127.0.0.1:4767/api/bestanden/12", mainFrame, stays},
      {local, "http://127.0.0.1:4767/api/Bestand/12", mainFrame, stays},
      {local, "http://127.0.0.1:4767/x/api/bestand/12", mainFrame, stays},
      // The paths count from the root of the host, not from the address.
      {online, "https://os.test/app/api/export", mainFrame, stays},
      {online, "https://os.test/app/api/bestand/12", mainFrame, stays},
      {"https://os.test/", "https://os.test/api/bestand/12", mainFrame, isDownloaded},
      {"https://os.test/api/", "https://os.test/api/export", mainFrame, isDownloaded},
      {local, "about:/api/export", mainFrame, isDownloaded},
      {local, "about:/api/bestand/12", subFrame, stays},
  };
}

class DecideNavigation : public testing::TestWithParam<Row> {};

TEST_P(DecideNavigation, followsTheTable) {
  const Row &row = GetParam();
  // What is no URL is a navigation without one.
  EXPECT_EQ(decideNavigation({Url::parse(row.url), row.target}, row.baseURL), row.decision)
      << row.url << " on " << row.baseURL << " for target " << static_cast<int>(row.target);
}

INSTANTIATE_TEST_SUITE_P(pages, DecideNavigation, testing::ValuesIn(pages()));
INSTANTIATE_TEST_SUITE_P(otherSites, DecideNavigation, testing::ValuesIn(otherSites()));
INSTANTIATE_TEST_SUITE_P(otherSchemes, DecideNavigation, testing::ValuesIn(otherSchemes()));
INSTANTIATE_TEST_SUITE_P(exportsAndFiles, DecideNavigation, testing::ValuesIn(exportsAndFiles()));

TEST(NavigationDecisions, dropWhatHasNoUrl) {
  for (const NavigationTarget target : {mainFrame, subFrame, newWindow}) {
    EXPECT_EQ(decideNavigation({std::nullopt, target}, local), isDropped);
  }
}

TEST(NavigationDecisions, letNoOtherHostBeginWithTheAddress) {
  // Whatever follows the "/" at its end belongs to the path.
  for (const std::string tail : {"@example.test/", ".example.test/", ":80@example.test", "//x/"}) {
    const auto url = Url::parse(local + tail);
    ASSERT_TRUE(url) << tail;
    EXPECT_EQ(url->host, "127.0.0.1") << tail;
    EXPECT_EQ(decideNavigation({url, mainFrame}, local), stays) << tail;
  }
}

TEST(DecideNewWindow, downloadsFromTheServerAndOpensAllElse) {
  using enum NavigationConsequence;
  const std::vector<std::pair<std::string, NavigationConsequence>> rows{
      {"http://127.0.0.1:4767/", download},
      {"http://127.0.0.1:4767/index.html", download},
      {"http://127.0.0.1:4767/api/bestand/12", download},
      {"http://127.0.0.1:4767", open},
      {"https://example.test/", open},
      {"about:blank", open},
      {"data:text/plain,dag", open},
      {"blob:http://127.0.0.1:4767/3f1c", open},
      {"file:///etc/passwd", open},
      {"sms:+31612345678", open},
      {"/index.html", open},
  };
  for (const auto &[url, consequence] : rows) {
    EXPECT_EQ(decideNewWindow(Url::parse(url), local), consequence) << url;
  }
  EXPECT_EQ(decideNewWindow(std::nullopt, local), none);
}

class Navigation : public CoreTest {
 protected:
  Navigation() { makeWebView(); }

  NavigationPolicy decide(const std::string &url, NavigationTarget target = mainFrame) {
    return web().delegate.decidePolicy({Url::parse(url), target});
  }
};

TEST_F(Navigation, ofThePageItselfHasNoConsequence) {
  EXPECT_EQ(decide("http://127.0.0.1:4767/index.html"), NavigationPolicy::allow);
  EXPECT_THAT(fake.record.take(), IsEmpty());
}

TEST_F(Navigation, toAnotherSiteOpensItBeforeTheAnswer) {
  EXPECT_EQ(decide("https://example.test/a?b#c"), NavigationPolicy::cancel);
  EXPECT_THAT(fake.record.take(), ElementsAre("open https://example.test/a?b#c"));
}

TEST_F(Navigation, toAFileStartsItsDownloadBeforeTheAnswer) {
  EXPECT_EQ(decide("http://127.0.0.1:4767/api/bestand/12"), NavigationPolicy::cancel);
  EXPECT_THAT(fake.record.take(), ElementsAre("all cookies"));
}

TEST_F(Navigation, toAFileInAFrameHasNoConsequence) {
  EXPECT_EQ(decide("http://127.0.0.1:4767/api/bestand/12", subFrame), NavigationPolicy::allow);
  EXPECT_THAT(fake.record.take(), IsEmpty());
}

TEST_F(Navigation, thatIsDroppedHasNoConsequence) {
  EXPECT_EQ(decide("data:text/html,dag"), NavigationPolicy::cancel);
  EXPECT_EQ(web().delegate.decidePolicy({std::nullopt, mainFrame}), NavigationPolicy::cancel);
  EXPECT_THAT(fake.record.take(), IsEmpty());
}

TEST_F(Navigation, mayBeAskedAboutWithoutConsequence) {
  const WebViewDelegate &delegate = web().delegate;
  const auto file = Url::parse("http://127.0.0.1:4767/api/bestand/12");
  EXPECT_EQ(delegate.policyFor({file, mainFrame}), NavigationPolicy::cancel);
  EXPECT_EQ(delegate.policyFor({file, subFrame}), NavigationPolicy::allow);
  EXPECT_EQ(delegate.policyFor({Url::parse("https://example.test/"), mainFrame}),
            NavigationPolicy::cancel);
  EXPECT_THAT(fake.record.take(), IsEmpty());
}

TEST_F(Navigation, followsTheAddressAtOnce) {
  goOnline("https://os.test");
  EXPECT_EQ(decide("https://os.test/index.html"), NavigationPolicy::allow);
  EXPECT_EQ(decide("http://127.0.0.1:4767/"), NavigationPolicy::cancel);
  EXPECT_THAT(fake.record.take(), ElementsAre("open http://127.0.0.1:4767/"));
}

TEST_F(Navigation, intoAWindowOfItsOwnGoesOutsideOrIsDownloaded) {
  web().delegate.createWebView(Url::parse("https://example.test/"));
  web().delegate.createWebView(Url::parse("sms:+31612345678"));
  web().delegate.createWebView(std::nullopt);
  EXPECT_THAT(fake.record.take(),
              ElementsAre("open https://example.test/", "open sms:+31612345678"));
  web().delegate.createWebView(Url::parse("http://127.0.0.1:4767/index.html"));
  EXPECT_THAT(fake.record.take(), ElementsAre("all cookies"));
}

}  // namespace
}  // namespace orvel
