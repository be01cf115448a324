#pragma once
// The one way a computation says it could not make its value: a Result holds
// either the value or the reason, in words a user can read. Status is the
// Result of an action that makes no value.
//
//   Result<Family> FamilyFrom(const MeasuredData& d);
//   if (auto f = FamilyFrom(d)) use(*f); else report(f.error());
#include <string>
#include <utility>
#include <variant>

namespace kx {

// The reason a Result carries; a separate type so that a Result<std::string>
// can still be made from either.
struct Failure {
  std::string why;
};

inline Failure Fail(std::string why) { return Failure{std::move(why)}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure f) : v_(std::in_place_index<1>, std::move(f.why)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The reason; empty when the value is there.
  const std::string& error() const {
    static const std::string none;
    return ok() ? none : std::get<1>(v_);
  }

 private:
  std::variant<T, std::string> v_;
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Failure f) : why_(std::move(f.why)), ok_(false) {}
  static Status Ok() { return Status(); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const { return why_; }

 private:
  std::string why_;
  bool ok_ = true;
};

}  // namespace kx
