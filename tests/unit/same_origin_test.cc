#include "web/same_origin.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace orvel {
namespace {

// An upgrade goes from http to https on the same host, both at their default ports.
TEST(SameOrigin, OnlySameOriginAndHttpsUpgradeMatch) {
  const std::vector<std::tuple<std::string, std::string, bool>> rows{
      {"http://os.test/a", "http://os.test/b?c#d", true},
      {"http://os.test", "HTTP://OS.TEST:80/", true},
      {"https://os.test:443/", "https://os.test/", true},
      {"https://os.test:/", "https://os.test/", true},
      {"http://os.test:8080/", "http://os.test:8080/x:9/", true},
      {"http://[::1]:4767/", "http://[::1]:4767/x", true},
      {"http://[::1]/", "http://[::1]:80/", true},
      {"http://user:word@os.test/", "http://os.test/", true},
      {"http://user:word@os.test:81/", "http://os.test:81/", true},
      {"http://os.test/", "https://os.test/", true},
      {"http://os.test:80/", "https://os.test:443/x", true},
      {"http://Os.Test/", "https://oS.tesT/", true},
      {"http://AZ.test/", "http://az.test/", true},
      {"http://os.test?x:81", "http://os.test#x:82", true},

      {"http://os.test/", "http://os.test.other.test/", false},
      {"http://os.test/", "http://www.os.test/", false},
      {"http://os.test/", "http://os.test@other.test/", false},
      {"http://os.test/", "http://other.test?@os.test/", false},
      {"http://os.test/", "http://other.test#@os.test/", false},
      {"ftp://os.test/", "https://os.test/", false},
      {"https://os.test:80/", "https://os.test/", false},
      {"http://os.test/", "http://os.test:81/", false},
      {"http://os.test:8080/", "http://os.test/", false},
      {"http://[::1]/", "http://[::2]/", false},
      {"http://[::1]:80/", "http://[::1]:81/", false},
      {"https://os.test/", "http://os.test/", false},
      {"http://os.test:8080/", "https://os.test/", false},
      {"http://os.test/", "https://os.test:8443/", false},
      {"http://os.test:4767/", "https://os.test:4767/", false},
      {"http://os.test/", "https://other.test/", false},
  };
  for (const auto &[from, to, expected] : rows) {
    EXPECT_EQ(isSameOriginOrUpgrade(*Url::parse(from), *Url::parse(to)), expected)
        << from << " to " << to;
  }
}

}  // namespace
}  // namespace orvel
