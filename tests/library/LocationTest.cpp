// Naming a library: a file path, or a postgresql:// URL taken apart the way
// libpq reads it; a password never shows in a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/Location.h"
#include "support/ResultChecks.h"

namespace kx::library {
namespace {

using test::Refused;

TEST(Location, FilePathsAreSQLiteFiles) {
  std::string error;
  for (const std::string where :
       {"library.sqlite", "/var/lib/kathrix/shop.db", "postgresql.db", "C:\\tubes.db"}) {
    const auto loc = ParseLocation(where);
    ASSERT_TRUE(loc) << where << ": " << loc.error();
    EXPECT_FALSE(loc->postgres) << where;
    EXPECT_EQ(loc->file, where);
  }
  EXPECT_TRUE(Refused(ParseLocation(""), error));
}

TEST(Location, UrlsAreTakenApart) {
  struct Case {
    std::string url;
    std::string host, user, password, database;
    int port;
    std::vector<std::pair<std::string, std::string>> options;
  };
  const Case cases[] = {
      {"postgresql://shop.local/tubes", "shop.local", "", "", "tubes", 0, {}},
      {"postgres://kx:pa%40ss%3Aw@10.0.0.5:5433/lib", "10.0.0.5", "kx", "pa@ss:w", "lib", 5433, {}},
      {"PostgreSQL://[::1]:6000/lib?sslmode=require&application_name=bench%203",
       "::1",
       "",
       "",
       "lib",
       6000,
       {{"sslmode", "require"}, {"application_name", "bench 3"}}},
      {"postgresql://me@/db?host=/tmp/sock&port=7000", "/tmp/sock", "me", "", "db", 7000, {}},
      {"postgresql:///db?user=u&password=p&dbname=other", "", "u", "p", "other", 0, {}},
  };
  for (const Case& c : cases) {
    const auto loc = ParseLocation(c.url);
    ASSERT_TRUE(loc) << c.url << ": " << loc.error();
    EXPECT_TRUE(loc->postgres);
    EXPECT_EQ(loc->server.host, c.host) << c.url;
    EXPECT_EQ(loc->server.user, c.user) << c.url;
    EXPECT_EQ(loc->server.password, c.password) << c.url;
    EXPECT_EQ(loc->server.database, c.database) << c.url;
    EXPECT_EQ(loc->server.port, c.port) << c.url;
    EXPECT_EQ(loc->server.options, c.options) << c.url;
  }
}

TEST(Location, BadUrlsAreRefusedWithTheReason) {
  const std::pair<std::string, std::string> cases[] = {
      {"postgresql://h:0/db", "port"},
      {"postgresql://h:70000/db", "port"},
      {"postgresql://h:54x/db", "port"},
      {"postgresql://h/db?port=", "port"},
      {"postgresql://h/d%zzb", "hexadecimal"},
      {"postgresql://[::1/db", "]"},
      {"postgresql://h/db?frobnicate=1", "does not pass on"},
      {"postgresql://h/db?options=-c%20a%3D1%3Bb", "semicolon"},
      // A password with an unencoded / or ? would leave its tail for a host,
      // a database or an option, which messages then showed.
      {"postgresql://kx:pw/SECRET@host/db", "encoded"},
      {"postgresql://kx:pw?SECRET@host/db", "encoded"},
      {"postgresql://kx:pw?SECRET=x@host/db", "port"},
      {"postgresql://kx:SECRET/db", "port"},
  };
  for (const auto& [url, why] : cases) {
    std::string error;
    EXPECT_TRUE(Refused(ParseLocation(url), error)) << url;
    EXPECT_NE(error.find(why), std::string::npos) << url << ": " << error;
    EXPECT_EQ(error.find("SECRET"), std::string::npos) << url << ": " << error;
    EXPECT_EQ(MaskedLocation(url).find("SECRET"), std::string::npos) << MaskedLocation(url);
  }
}

TEST(Location, PasswordsAreMaskedInNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"postgresql://kx:secret@host/db", "postgresql://***@host/db"},
      {"postgresql://kx:se@cr:et@host:5432/db?sslmode=require",
       "postgresql://***@host:5432/db?sslmode=require"},
      {"postgresql://kx:se/cr?et@host/db", "postgresql://***@host/db"},
      {"postgresql://kx@host/db?password=secret&sslmode=require",
       "postgresql://***@host/db?password=***&sslmode=require"},
      {"postgresql://host/db?sslmode=require&password=secret",
       "postgresql://host/db?sslmode=require&password=***"},
      {"postgresql://kx@host/db", "postgresql://***@host/db"},
      {"postgresql://host/db", "postgresql://host/db"},
      {"/home/me/my:secret@file.db", "/home/me/my:secret@file.db"},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(MaskedLocation(url), shown);
}

TEST(Location, PasswordsInProgramArgumentsAreOverwrittenInPlace) {
  struct Case {
    std::string argument, after;
    bool hidden;
  };
  const Case cases[] = {
      {"postgresql://kx:secret@host/db", "postgresql://kx:******@host/db", true},
      {"postgresql://kx:se/c?t@host/db?password=pw2", "postgresql://kx:******@host/db?password=***", true},
      {"postgresql://kx@host/db", "postgresql://kx@host/db", false},
      {"shop:secret@x.sqlite", "shop:secret@x.sqlite", false},
  };
  for (const Case& c : cases) {
    std::vector<char> buffer(c.argument.begin(), c.argument.end());
    buffer.push_back('\0');
    EXPECT_EQ(HidePasswordInPlace(buffer.data()), c.hidden) << c.argument;
    EXPECT_EQ(std::string(buffer.data()), c.after);
    EXPECT_EQ(buffer.size(), c.argument.size() + 1);
  }
}

}  // namespace
}  // namespace kx::library
