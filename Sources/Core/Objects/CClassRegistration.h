#pragma once

// Typed registration of a class's attribute setters and event handlers: each entry names
// one member function, and the entry function the class record stores is made from the
// member function's type. One entry function exists per member function, path and error
// choice, so registering a class twice stores the same pointers.
//
//   CClassRegistration<CIntervalTimer, kPath> r(info);
//   r.setter<&CIntervalTimer::attrInterval>("interval");
//   r.handler<&CIntervalTimer::onUpdateTimer>("update-timer");
//
// Setters take the value as `CAttrValue&`, `const CAttrValue&`, `CAttrValue*`, or not at
// all; event handlers take nothing, or the data as `CAttrMap&` / `const CAttrMap&` (an
// event sent without data gives them an empty map). Either may return `CError*` or
// nothing.

#include <type_traits>

#include "CClassInfo.h"
#include "CError.h"
#include "CObject.h"

namespace zun {

// What an entry adds to the error its member function returns.
enum class CRegErrors : uint8_t {
  kLocated,       // a location line naming the class's path
  kLocatedNamed,  // a location line naming the class's path and the object's full name
  kPassed,        // nothing: the error is returned as it is
};

// The path of a registration whose entries all pass errors on as they are.
inline constexpr const char* kUnlocatedPath = "";

template <class C, const char* const& Path, CRegErrors Errors = CRegErrors::kLocated>
class CClassRegistration {
public:
  explicit CClassRegistration(CClassInfo* info) : m_info(info) {}

  template <auto Method, CRegErrors E = Errors>
  void setter(const char* name) {
    m_info->addSetter(name, &setterEntry<Method, E>);
  }
  template <auto Method, CRegErrors E = Errors>
  void handler(const char* name) {
    m_info->addHandler(name, &handlerEntry<Method, E>);
  }
  template <auto Method, CRegErrors E = Errors>
  void dataHandler(const char* name) {
    m_info->addDataHandler(name, &dataHandlerEntry<Method, E>);
  }

private:
  template <CRegErrors E>
  static CError* located(CObject* o, CError* e) {
    if (!e || E == CRegErrors::kPassed) return e;
    return ZUN_LOCATION(Path, e, E == CRegErrors::kLocatedNamed ? o->getFullName() : CString::empty());
  }

  // Calls the member function; one returning nothing has no error.
  template <auto Method, class... Args>
  static CError* call(C* self, Args&&... args) {
    if constexpr (std::is_void_v<std::invoke_result_t<decltype(Method), C*, Args...>>) {
      (self->*Method)(static_cast<Args&&>(args)...);
      return nullptr;
    } else {
      return (self->*Method)(static_cast<Args&&>(args)...);
    }
  }

  template <auto Method, CRegErrors E>
  static CError* setterEntry(CObject* o, CAttrValue* v) {
    using M = decltype(Method);
    auto* self = static_cast<C*>(o);
    if constexpr (std::is_invocable_v<M, C*, CAttrValue&>)
      return located<E>(o, call<Method>(self, *v));
    else if constexpr (std::is_invocable_v<M, C*, CAttrValue*>)
      return located<E>(o, call<Method>(self, v));
    else {
      static_assert(std::is_invocable_v<M, C*>, "a setter takes a CAttrValue (by reference or pointer) or nothing");
      return located<E>(o, call<Method>(self));
    }
  }

  template <auto Method, CRegErrors E>
  static CError* handlerEntry(CObject* o) {
    static_assert(std::is_invocable_v<decltype(Method), C*>, "an event handler without data takes nothing");
    return located<E>(o, call<Method>(static_cast<C*>(o)));
  }

  template <auto Method, CRegErrors E>
  static CError* dataHandlerEntry(CObject* o, CAttrMap* data) {
    static_assert(std::is_invocable_v<decltype(Method), C*, CAttrMap&>,
                  "an event handler with data takes a CAttrMap by reference");
    auto* self = static_cast<C*>(o);
    if (!data) {
      CAttrMap none;
      return located<E>(o, call<Method>(self, none));
    }
    return located<E>(o, call<Method>(self, *data));
  }

  CClassInfo* m_info;
};

}  // namespace zun
