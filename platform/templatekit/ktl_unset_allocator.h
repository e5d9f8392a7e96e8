#pragma once
// An allocator that leaves items made without arguments unset where
// std::allocator sets them to zero: a list sized as room and then written
// item by item in place is not cleared first. Every item must be written
// before it is read.
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <typename T> struct KTL_UNSET_ALLOCATOR : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = KTL_UNSET_ALLOCATOR<U>;
    };
    KTL_UNSET_ALLOCATOR() = default;
    template <typename U> KTL_UNSET_ALLOCATOR(const KTL_UNSET_ALLOCATOR<U> &) noexcept {}
    template <typename U> void construct(U *at) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(at)) U;
    }
    template <typename U, typename... ARGS> void construct(U *at, ARGS &&...args)
    {
        ::new (static_cast<void *>(at)) U(std::forward<ARGS>(args)...);
    }
};
