// Lets a member function serve a plain C callback table whose first argument is an opaque pointer.
#pragma once

#include <utility>

namespace jxl {
namespace detail {

template <typename Method>
struct MethodToCCallbackHelper;

template <class C, typename R, typename... Args>
struct MethodToCCallbackHelper<R (C::*)(Args...)> {
  template <R (C::*kMethod)(Args...)>
  static R Call(void* opaque, Args... args) {
    return (static_cast<C*>(opaque)->*kMethod)(std::forward<Args>(args)...);
  }
};

template <class C, typename R, typename... Args>
struct MethodToCCallbackHelper<R (C::*)(Args...) const> {
  template <R (C::*kMethod)(Args...) const>
  static R Call(void* opaque, Args... args) {
    return (static_cast<const C*>(opaque)->*kMethod)(std::forward<Args>(args)...);
  }
};

}  // namespace detail
}  // namespace jxl

// A plain function pointer that calls `method` on the object passed as the opaque first argument.
#define METHOD_TO_C_CALLBACK(method) \
  ::jxl::detail::MethodToCCallbackHelper<decltype(method)>::template Call<method>
