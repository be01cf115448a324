#pragma once
// Where a tube library lives: an SQLite file named by its path, or a
// PostgreSQL database named by a postgresql:// URL
// (postgresql://user:password@host:port/database?sslmode=require, host may
// also be given as ?host=/socket/dir).

#include <string>
#include <utility>
#include <vector>

#include "app/Result.h"

namespace kx::library {

struct PostgresTarget {
  std::string host;  // a name, an address or a socket directory; empty: libpq's default
  int port = 0;      // 0: libpq's default
  std::string user, password, database;
  // Further libpq connection options from the URL's query (sslmode, ...).
  std::vector<std::pair<std::string, std::string>> options;
};

struct Location {
  bool postgres = false;
  std::string file;  // SQLite
  PostgresTarget server;
};

bool IsPostgresUrl(const std::string& where);
// The reason when a URL cannot be understood.
Result<Location> ParseLocation(const std::string& where);
// The name for messages: a URL's user part (user name and password) and a
// password option are replaced by "***".
std::string MaskedLocation(const std::string& where);
// Overwrites the password of a URL held in `text` (a program argument, as
// the process listing shows it) with asterisks, in place; true when there was
// one. The text keeps its length.
bool HidePasswordInPlace(char* text);

}  // namespace kx::library
