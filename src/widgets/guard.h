#pragma once
// The one exception boundary of the program. Every slot and event handler runs
// inside `guarded`: a refusal (`erro`) reaches the user in the error box with
// the rule's own message, a store or other failure as a plain Portuguese
// message, and nothing ever escapes into Qt's event loop (an exception there
// ends the process).
#include <QObject>
#include <concepts>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace zim {

class AppSession;
class Prompter;

// The session whose prompter hears what the boundary catches; the main window
// installs its own while it lives. With none, messages go to standard error.
void installGuardSession(AppSession* session);

// Runs `action`; whatever it throws is shown through `prompter`. Returns true
// when the action ended normally.
bool guarded(Prompter& prompter, const std::function<void()>& action) noexcept;
// The same through the installed session's prompter.
bool guarded(const std::function<void()>& action) noexcept;

// A slot wrapped in the boundary. Callable with as many of the signal's
// arguments as the wrapped slot takes, so Qt drops the rest as it does for
// plain slots.
template <typename Fn>
struct GuardedSlot {
    Fn fn;
    template <typename... Args>
        requires std::invocable<Fn&, Args...>
    void operator()(Args&&... args) {
        guarded([&] { std::invoke(fn, std::forward<Args>(args)...); });
    }
};

template <typename Receiver, typename Method>
struct MemberSlot {
    Receiver* receiver;
    Method method;
    template <typename... Args>
        requires std::invocable<Method, Receiver*, Args...>
    void operator()(Args&&... args) const {
        std::invoke(method, receiver, std::forward<Args>(args)...);
    }
};

// `QObject::connect` with the slot (a callable or a member function of
// `context`) inside the boundary; the connection ends with `context`.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, Receiver* context, Slot slot) {
    if constexpr (std::is_member_function_pointer_v<Slot>)
        return QObject::connect(sender, signal, context,
                                GuardedSlot<MemberSlot<Receiver, Slot>>{MemberSlot<Receiver, Slot>{context, slot}});
    else
        return QObject::connect(sender, signal, context, GuardedSlot<Slot>{std::move(slot)});
}

}  // namespace zim
