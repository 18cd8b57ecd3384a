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

    EventToken Subscribe(Callback callback) { return Add(std::move(callback), nullptr, {}); }

    template <typename T>
    EventToken Subscribe(T* object, void (T::*method)(Args...)) {
        return Add([object, method](Args... args) { (object->*method)(args...); }, object,
                   MemberKey(method));
    }

    void Unsubscribe(EventToken token) {
        Remove([token](const Listener& l) { return l.token == token; });
    }

    template <typename T>
    void Unsubscribe(T* object, void (T::*method)(Args...)) {
        auto key = MemberKey(method);
        // Only the first matching subscription goes, as with a delegate list.
        auto it = std::find_if(_listeners.begin(), _listeners.end(), [&](const Listener& l) {
            return l.object == object && l.member == key;
        });
        if (it != _listeners.end()) {
            _listeners.erase(it);
            ++_version;
        }
    }

    void Raise(Args... args) {
        if (_listeners.empty()) return;
        // Snapshot: copy the callbacks only when the list changed since the last snapshot.
        if (!_snapshot || _snapshotVersion != _version || _snapshot.use_count() > 1) {
            _snapshot = std::make_shared<std::vector<Callback>>();
            _snapshot->reserve(_listeners.size());
            for (auto& l : _listeners) _snapshot->push_back(l.callback);
            _snapshotVersion = _version;
        }
        auto snapshot = _snapshot;  // keeps it alive if a callback changes the list
        for (auto& cb : *snapshot) cb(args...);
    }

    void operator()(Args... args) { Raise(args...); }

    void Clear() {
        _listeners.clear();
        ++_version;
    }
    size_t Count() const { return _listeners.size(); }
    bool Empty() const { return _listeners.empty(); }

private:
    struct Listener {
        EventToken token;
        Callback callback;
        const void* object;
        std::vector<unsigned char> member;
    };

    template <typename M>
    static std::vector<unsigned char> MemberKey(M method) {
        std::vector<unsigned char> key(sizeof(M));
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }

    EventToken Add(Callback cb, const void* object, std::vector<unsigned char> member) {
        EventToken token = ++_nextToken;
        _listeners.push_back({token, std::move(cb), object, std::move(member)});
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
    std::shared_ptr<std::vector<Callback>> _snapshot;
    unsigned long _version = 0;
    unsigned long _snapshotVersion = ~0ul;
    EventToken _nextToken = 0;
};

}  // namespace engine
