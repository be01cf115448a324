#include "library/Location.h"

#include <array>
#include <cctype>
#include <string_view>

namespace kx::library {
namespace {

constexpr std::array<std::string_view, 2> kSchemes = {"postgresql://", "postgres://"};

// The libpq options a URL may carry beside host, port, user and password.
constexpr std::array<std::string_view, 8> kOptions = {
    "sslmode",          "sslrootcert",          "sslcert", "sslkey", "connect_timeout",
    "application_name", "target_session_attrs", "options"};

std::size_t SchemeLength(const std::string& where) {
  for (auto s : kSchemes) {
    if (where.size() >= s.size()) {
      bool same = true;
      for (std::size_t i = 0; i < s.size(); ++i)
        same = same && std::tolower(static_cast<unsigned char>(where[i])) == s[i];
      if (same) return s.size();
    }
  }
  return 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Status Decode(std::string_view in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    const int hi = i + 2 < in.size() ? HexDigit(in[i + 1]) : -1;
    const int lo = i + 2 < in.size() ? HexDigit(in[i + 2]) : -1;
    if (hi < 0 || lo < 0) return Fail("a % in the URL is not followed by two hexadecimal digits");
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return Status::Ok();
}

Result<int> ParsePort(const std::string& text) {
  // The text itself is not shown: in a URL with an unencoded character in
  // its password, what is taken for the port may be a piece of the password.
  const auto refuse = [] { return Fail("the port in the URL is not a number from 1 to 65535"); };
  if (text.empty() || text.size() > 5) return refuse();
  int p = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return refuse();
    p = p * 10 + (c - '0');
  }
  if (p < 1 || p > 65535) return refuse();
  return p;
}

}  // namespace

bool IsPostgresUrl(const std::string& where) { return SchemeLength(where) > 0; }

Result<Location> ParseLocation(const std::string& where) {
  Location loc;
  Status st;  // of the last part decoded
  const std::size_t scheme = SchemeLength(where);
  if (scheme == 0) {
    if (where.empty()) return Fail("no library file was named");
    loc.file = where;
    return loc;
  }
  loc.postgres = true;
  std::string_view rest(where);
  rest.remove_prefix(scheme);
  std::string_view query;
  if (const auto q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  std::string_view authority = rest, path;
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
    authority = rest.substr(0, slash);
    path = rest.substr(slash + 1);
  }
  // A user name or password holding an unencoded / or ? ends the authority
  // early, as libpq reads it too, and the rest would be taken for a host or a
  // database; refused without naming any part of it.
  if (authority.find('@') == std::string_view::npos) {
    const std::string_view all = std::string_view(where).substr(scheme);
    const auto at = all.find('@');
    if (at != std::string_view::npos && all.substr(0, at).find('=') == std::string_view::npos) {
      return Fail(
          "the user name or password in the URL holds a character that must be written encoded (/ as %2F, ? "
          "as %3F, @ as %40, # as %23); better, give the password in PGPASSWORD or ~/.pgpass");
    }
  }
  PostgresTarget& t = loc.server;
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
    const auto colon = userinfo.find(':');
    if (!(st = Decode(userinfo.substr(0, colon), t.user))) return Fail(st.error());
    if (colon != std::string_view::npos && !(st = Decode(userinfo.substr(colon + 1), t.password)))
      return Fail(st.error());
  }
  std::string_view hostPart = authority, portPart;
  if (!authority.empty() && authority.front() == '[') {  // [::1]:5432
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return Fail("an IPv6 address in the URL lacks its closing ]");
    hostPart = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return Fail("unexpected text after the IPv6 address");
      portPart = after.substr(1);
    }
  } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    hostPart = authority.substr(0, colon);
    portPart = authority.substr(colon + 1);
  }
  if (!(st = Decode(hostPart, t.host))) return Fail(st.error());
  if (!portPart.empty()) {
    const auto port = ParsePort(std::string(portPart));
    if (!port) return Fail(port.error());
    t.port = *port;
  }
  if (!(st = Decode(path, t.database))) return Fail(st.error());
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    std::string key, value;
    if (!(st = Decode(pair.substr(0, eq), key))) return Fail(st.error());
    if (eq != std::string_view::npos && !(st = Decode(pair.substr(eq + 1), value))) return Fail(st.error());
    if (key == "host") {
      t.host = value;
    } else if (key == "port") {
      const auto port = ParsePort(value);
      if (!port) return Fail(port.error());
      t.port = *port;
    } else if (key == "user") {
      t.user = value;
    } else if (key == "password") {
      t.password = value;
    } else if (key == "dbname") {
      t.database = value;
    } else {
      bool known = false;
      for (auto k : kOptions) known = known || key == k;
      // The name is not shown: it may be a piece of a password.
      if (!known)
        return Fail(
            "the URL holds an option this program does not pass on (it takes host, port, user, password, "
            "dbname, sslmode, sslrootcert, sslcert, sslkey, connect_timeout, application_name, "
            "target_session_attrs and options)");
      // The driver takes its options as one text split at semicolons.
      if (value.find(';') != std::string::npos)
        return Fail("the value of the URL option \"" + key + "\" holds a semicolon");
      t.options.emplace_back(key, value);
    }
  }
  return loc;
}

std::string MaskedLocation(const std::string& where) {
  const std::size_t scheme = SchemeLength(where);
  if (scheme == 0) return where;
  std::string out = where;
  // The whole user part, up to the last @: a user name is no one's business
  // in a message either, and a password may hold an unencoded / ? or @.
  if (const std::size_t at = out.rfind('@'); at != std::string::npos && at >= scheme) {
    out.replace(scheme, at - scheme, "***");
  } else {
    // No @: what follows a colon is a port when it is digits; anything else
    // may be a password that lost its user name and @.
    const std::size_t end = std::min(out.find('/', scheme), out.find('?', scheme));
    const std::string_view authority = std::string_view(out).substr(scheme, end - scheme);
    const std::size_t colon = authority.rfind(':');
    if (!authority.empty() && authority.front() != '[' && colon != std::string_view::npos &&
        authority.substr(colon + 1).find_first_not_of("0123456789") != std::string_view::npos)
      out.replace(scheme + colon + 1, authority.size() - colon - 1, "***");
  }
  // A password among the options.
  for (std::size_t q = out.find('?'); q != std::string::npos; q = out.find('&', q + 1)) {
    const std::size_t key = q + 1;
    if (out.compare(key, 9, "password=") == 0) {
      const std::size_t value = key + 9;
      const std::size_t stop = out.find('&', value);
      out.replace(value, (stop == std::string::npos ? out.size() : stop) - value, "***");
    }
  }
  return out;
}

bool HidePasswordInPlace(char* text) {
  if (text == nullptr) return false;
  const std::string where(text);
  const std::size_t scheme = SchemeLength(where);
  if (scheme == 0) return false;
  bool hidden = false;
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) text[i] = '*';
    hidden = hidden || to > from;
  };
  // user:PASSWORD@ (the last @, as MaskedLocation reads it)
  std::size_t options = scheme;
  if (const std::size_t at = where.rfind('@'); at != std::string::npos && at >= scheme) {
    const std::size_t colon = where.find(':', scheme);
    if (colon != std::string::npos && colon < at) blank(colon + 1, at);
    options = at;
  }
  for (std::size_t q = where.find('?', options); q != std::string::npos; q = where.find('&', q + 1)) {
    if (where.compare(q + 1, 9, "password=") == 0) {
      const std::size_t value = q + 10;
      const std::size_t stop = where.find('&', value);
      blank(value, stop == std::string::npos ? where.size() : stop);
    }
  }
  return hidden;
}

}  // namespace kx::library
