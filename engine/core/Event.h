#pragma once
// A list of callbacks of one signature. Raising iterates a snapshot, so a listener added or removed
// during a raise does not change that raise. Listeners are identified by a token, or by the object and
// member function they were subscribed with.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using EventToken = unsigned long long;

template <typename... Args>
class Event {
public:
    using Callback = std::function<void(Args...)>;

    EventToken Subscribe(Callback callback) {
        Call call;
        call.invoke = &InvokeCallback;
        call.callback = std::move(callback);
        return Add(std::move(call));
    }

    // Kept as the object and the member's bytes, called through a small trampoline: a player state that
    // subscribes on enter and unsubscribes on exit must not touch the heap allocator each time.
    template <typename T>
    EventToken Subscribe(T* object, void (T::*method)(Args...)) {
        Call call;
        call.invoke = &InvokeMember<T>;
        call.object = object;
        call.member = MemberKey(method);
        return Add(std::move(call));
    }

    void Unsubscribe(EventToken token) {
        Remove([token](const Listener& l) { return l.token == token; });
    }

    template <typename T>
    void Unsubscribe(T* object, void (T::*method)(Args...)) {
        auto key = MemberKey(method);
        const void* identity = object;
        // Only the first matching subscription goes, as with a delegate list.
        auto it = std::find_if(_listeners.begin(), _listeners.end(), [&](const Listener& l) {
            return l.call.object == identity && l.call.member == key;
        });
        if (it != _listeners.end()) {
            _listeners.erase(it);
            ++_version;
        }
    }

    void Raise(Args... args) {
        if (_listeners.empty()) return;
        // Snapshot: rebuilt only when the list changed since the last one, in place unless a raise in
        // progress still iterates it.
        if (!_snapshot || _snapshotVersion != _version || _snapshot.use_count() > 1) {
            if (!_snapshot || _snapshot.use_count() > 1) _snapshot = std::make_shared<std::vector<Call>>();
            _snapshot->clear();
            _snapshot->reserve(_listeners.size());
            for (auto& l : _listeners) _snapshot->push_back(l.call);
            _snapshotVersion = _version;
        }
        auto snapshot = _snapshot;  // keeps it alive if a callback changes the list
        for (auto& call : *snapshot) call.invoke(call, args...);
    }

    void operator()(Args... args) { Raise(args...); }

    void Clear() {
        _listeners.clear();
        ++_version;
    }
    size_t Count() const { return _listeners.size(); }
    bool Empty() const { return _listeners.empty(); }

private:
    // A member function pointer's bytes; wide enough for every ABI we build for.
    struct Member {
        unsigned char bytes[4 * sizeof(void*)] = {};
        unsigned char size = 0;
        bool operator==(const Member& o) const {
            return size == o.size && std::memcmp(bytes, o.bytes, size) == 0;
        }
    };

    struct Call {
        void (*invoke)(const Call&, Args...) = nullptr;
        void* object = nullptr;  // a member subscription's object, also its identity
        Member member;
        Callback callback;  // a plain callback
    };

    struct Listener {
        EventToken token;
        Call call;
    };

    static void InvokeCallback(const Call& c, Args... args) { c.callback(args...); }

    template <typename T>
    static void InvokeMember(const Call& c, Args... args) {
        void (T::*method)(Args...);
        std::memcpy(&method, c.member.bytes, sizeof method);
        (static_cast<T*>(c.object)->*method)(args...);
    }

    template <typename M>
    static Member MemberKey(M method) {
        static_assert(sizeof(M) <= sizeof(Member::bytes), "member function pointer wider than expected");
        Member key;
        std::memcpy(key.bytes, &method, sizeof(M));
        key.size = static_cast<unsigned char>(sizeof(M));
        return key;
    }

    EventToken Add(Call call) {
        EventToken token = ++_nextToken;
        _listeners.push_back({token, std::move(call)});
        ++_version;
        return token;
    }

    template <typename Pred>
    void Remove(Pred pred) {
        auto before = _listeners.size();
        std::erase_if(_listeners, pred);
        if (_listeners.size() != before) ++_version;
    }

    std::vector<Listener> _listeners;
    std::shared_ptr<std::vector<Call>> _snapshot;
    unsigned long _version = 0;
    unsigned long _snapshotVersion = ~0ul;
    EventToken _nextToken = 0;
};

}  // namespace engine
