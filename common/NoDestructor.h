#pragma once
// A library-wide object that is built on first use and never destroyed. The library's data module and
// session may still be alive when the process exits; destroying them then would touch the table engine's
// own registries after those are gone. Every post is committed when it returns, so nothing is lost.

#include <new>
#include <utility>

namespace corvel {

template <typename T> class NoDestructor {
public:
    template <typename... Args> explicit NoDestructor(Args&&... args) {
        ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

} // namespace corvel
