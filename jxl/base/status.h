// Result codes of the JPEG XL side: 0 is success, every failure our own code produces is 1.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace jxl {

enum class StatusCode : int32_t {
  kOk = 0,
  kGenericError = 1,
};

// Carries no message: the function that fails prints its own reason where it should.
class [[nodiscard]] Status {
 public:
  constexpr Status(StatusCode code) : code_(code) {}  // NOLINT: implicit by design
  // true is success, false the generic failure.
  constexpr Status(bool ok) : code_(ok ? StatusCode::kOk : StatusCode::kGenericError) {}  // NOLINT

  static constexpr Status OK() { return Status(StatusCode::kOk); }

  constexpr bool ok() const { return code_ == StatusCode::kOk; }
  constexpr explicit operator bool() const { return ok(); }
  constexpr StatusCode code() const { return code_; }

 private:
  StatusCode code_;
};

inline constexpr Status OkStatus() { return Status::OK(); }

// A value of T, or a failure code; the value is constructed only on success.
template <typename T>
class [[nodiscard]] StatusOr {
  static_assert(!std::is_convertible_v<StatusCode, T>, "ambiguous StatusOr");

 public:
  StatusOr(const Status& status) : code_(status.code()) {  // NOLINT
    // A success without a value would leave nothing to hand out.
    if (code_ == StatusCode::kOk) code_ = StatusCode::kGenericError;
  }
  StatusOr(StatusCode code) : StatusOr(Status(code)) {}  // NOLINT
  StatusOr(T&& value) : code_(StatusCode::kOk) { new (&storage_.value) T(std::move(value)); }  // NOLINT

  StatusOr(StatusOr&& other) noexcept : code_(other.code_) {
    if (ok()) new (&storage_.value) T(std::move(other.storage_.value));
  }
  StatusOr& operator=(StatusOr&& other) noexcept {
    if (this == &other) return *this;
    if (ok()) storage_.value.~T();
    code_ = other.code_;
    if (ok()) new (&storage_.value) T(std::move(other.storage_.value));
    return *this;
  }
  StatusOr(const StatusOr&) = delete;
  StatusOr& operator=(const StatusOr&) = delete;

  ~StatusOr() {
    if (ok()) storage_.value.~T();
  }

  bool ok() const { return code_ == StatusCode::kOk; }
  Status status() const { return Status(code_); }

  // Only valid when ok().
  T& value_() & { return storage_.value; }
  const T& value_() const& { return storage_.value; }
  T&& value_() && { return std::move(storage_.value); }

 private:
  union Storage {
    Storage() {}
    ~Storage() {}
    T value;
  } storage_;
  StatusCode code_;
};

}  // namespace jxl

// Returns the failure of `expr` (a Status, or anything convertible to one) from the caller.
#define JXL_RETURN_IF_ERROR(expr)                        \
  do {                                                   \
    const ::jxl::Status jxl_status_tmp_ = (expr);        \
    if (!jxl_status_tmp_.ok()) return jxl_status_tmp_;   \
  } while (0)

// The silent generic failure: readers and writers print nothing when they fail.
#define JXL_FAILURE(...) ::jxl::Status(::jxl::StatusCode::kGenericError)

#define JXL_STATUS_CONCAT_INNER_(a, b) a##b
#define JXL_STATUS_CONCAT_(a, b) JXL_STATUS_CONCAT_INNER_(a, b)

// `lhs = value of statusor`, or return its failure from the caller.
#define JXL_ASSIGN_OR_RETURN(lhs, statusor) \
  JXL_ASSIGN_OR_RETURN_IMPL_(JXL_STATUS_CONCAT_(jxl_statusor_tmp_, __LINE__), lhs, statusor)
#define JXL_ASSIGN_OR_RETURN_IMPL_(tmp, lhs, statusor) \
  auto tmp = (statusor);                               \
  if (!tmp.ok()) return tmp.status();                  \
  lhs = std::move(tmp).value_();
