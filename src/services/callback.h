// The callback types every subsystem passes around.
#pragma once

#include <any>
#include <vector>

#include "services/delegate.h"

namespace services {
using CallBack0 = Delegate<void()>;
template <class... T>
struct CallBackOf {
    using type = Delegate<void(T...)>;
};
// CallBack<>, CallBack<T>, ... CallBack<T, T1, T2, T3>.
template <class... T>
using CallBack = typename CallBackOf<T...>::type;

using ApplicationVoidCallback = Delegate<void()>;
using ChangeDelegate = Delegate<void()>;
// Arguments of the event hubs: an array of objects.
using EventArgs = std::vector<std::any>;
using EventHandle = Delegate<void(const EventArgs&)>;
template <class T>
using EventHandleOf = Delegate<void(const T&, const EventArgs&)>;
}  // namespace services

namespace Common {
template <class... T>
using CallBack = ::services::CallBack<T...>;
template <class... T>
using CallbackBool = Delegate<bool(T...)>;
template <class... T>
using CallbackObj = Delegate<std::any(T...)>;
using EventCallBack = Delegate<void(const services::EventArgs&)>;
}  // namespace Common
