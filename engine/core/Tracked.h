#pragma once
// A field whose writes are counted. A system that reads the fields of many objects (physics, every
// collider's shape) reads them again only after one was written, instead of polling them all. Tag picks
// the counter. Assign the whole value: a write to one member of a vector field (`center.x = 1`) is not
// counted, and the compound assignments are deleted so they do not slip past it.
#include <cstdint>
#include <type_traits>

namespace engine {

template <typename Tag>
struct EditCounter {
    // Main thread only, like the objects that hold the fields.
    static inline uint64_t edits = 0;
};

template <typename T, typename Tag>
class TrackedValue {
public:
    using WrappedValue = T;
    TrackedValue() = default;
    TrackedValue(const T& v) : _v(v) {}  // NOLINT: a field initialiser reads like the plain value
    TrackedValue(const TrackedValue&) = default;
    TrackedValue& operator=(const T& v) {
        _v = v;
        ++EditCounter<Tag>::edits;
        return *this;
    }
    TrackedValue& operator=(const TrackedValue& o) { return *this = o._v; }
    operator const T&() const { return _v; }  // NOLINT
    const T& get() const { return _v; }

private:
    T _v{};
};

template <typename T, typename Tag>
class TrackedVector : public T {
public:
    using WrappedValue = T;
    TrackedVector() = default;
    TrackedVector(const T& v) : T(v) {}  // NOLINT
    TrackedVector(const TrackedVector&) = default;
    TrackedVector& operator=(const T& v) {
        T::operator=(v);
        ++EditCounter<Tag>::edits;
        return *this;
    }
    TrackedVector& operator=(const TrackedVector& o) { return *this = static_cast<const T&>(o); }
    template <typename U>
    TrackedVector& operator+=(const U&) = delete;
    template <typename U>
    TrackedVector& operator-=(const U&) = delete;
    template <typename U>
    TrackedVector& operator*=(const U&) = delete;
    template <typename U>
    TrackedVector& operator/=(const U&) = delete;
    const T& get() const { return *this; }
};

template <typename T, typename Tag>
using Tracked = std::conditional_t<std::is_class_v<T>, TrackedVector<T, Tag>, TrackedValue<T, Tag>>;

}  // namespace engine
