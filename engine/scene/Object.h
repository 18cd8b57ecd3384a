#pragma once
// Base of everything the scene owns. Each object carries a shared life record; references (Ref<T>) hold
// that record and read as empty once the object has been destroyed, so a stale reference is detected,
// never dereferenced.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class Object;

struct ObjectLife {
    Object* object = nullptr;  // null once destroyed
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint64_t GetInstanceID() const { return _id; }
    const std::shared_ptr<ObjectLife>& Life() const { return _life; }
    // Grows whenever any object is destroyed. Objects live on the main thread, as the scene does.
    static uint64_t DestroyedCount() { return s_destroyed; }

private:
    static inline uint64_t s_destroyed = 0;
    std::shared_ptr<ObjectLife> _life;
    uint64_t _id;
};

// A reference that knows when its target is gone. T may be any class that an Object is (or implements).
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    template <typename U,
              typename = std::enable_if_t<std::is_convertible_v<U*, T*> && std::is_base_of_v<Object, U>>>
    Ref(U* p) {
        if (p) {
            _ptr = p;
            _life = p->Life();
        }
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : _ptr(other.GetUnchecked()), _life(other.LifeRecord()) {}

    // For interfaces that are not Objects themselves: the owner's life decides.
    static Ref FromOwner(const Object* owner, T* p) {
        Ref r;
        if (owner && p) {
            r._ptr = p;
            r._life = owner->Life();
        }
        return r;
    }

    T* Get() const {
        // While no object has been destroyed since the target was last seen alive, it still is; this
        // spares a hot loop a read of the life record, usually a cache line of its own.
        if (_aliveAt == Object::DestroyedCount()) return _ptr;
        if (!_life || !_life->object) return nullptr;
        _aliveAt = Object::DestroyedCount();
        return _ptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    template <typename U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() {
        _ptr = nullptr;
        _life.reset();
        _aliveAt = kUnchecked;
    }

    T* GetUnchecked() const { return _ptr; }
    const std::shared_ptr<ObjectLife>& LifeRecord() const { return _life; }
    // The Object the reference is tied to (null when empty or destroyed).
    Object* Owner() const { return _life ? _life->object : nullptr; }

private:
    static constexpr uint64_t kUnchecked = ~uint64_t{0};
    T* _ptr = nullptr;
    std::shared_ptr<ObjectLife> _life;
    mutable uint64_t _aliveAt = kUnchecked;  // the destroyed count when the target was last seen alive
};

}  // namespace engine
