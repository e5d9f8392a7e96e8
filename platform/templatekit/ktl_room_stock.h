#pragma once
// A stock of objects whose containers keep their room from one use to the
// next, up to a bound in bytes. A parse that fills hundreds of megabytes of
// fresh pages pays more for faulting them in and clearing them than for its
// parsing; the next parse can take the room the last one gave back.
//
// A kept object holds no values. The room its containers keep is poisoned
// for the address sanitizer until the object is taken again, so a read
// through a pointer kept from its last use is reported as a read of freed
// memory, however large the object.
//
// take() hands out an owner that gives the object back to the stock when it
// goes (reset, destroyed, or replaced by assignment); the stock must outlive
// its owners.
//
// The plain path: a stock bounded at 0 bytes keeps nothing, so every take
// makes a new object and every give-back frees it.
//
// T provides clear() (empties its containers and keeps their room) and
// for_each_room(F) (calls F(KTL_ROOM) for the heap room of each container).
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sanitizer/asan_interface.h>

struct KTL_ROOM
{
    const void *at = nullptr;
    size_t bytes = 0;
};

// The heap room of a string (none for a short one, kept inside the string
// itself), with its terminating byte.
inline KTL_ROOM ktl_room_of(const std::string &text)
{
    if (text.capacity() <= std::string().capacity())
        return {};
    return {text.data(), text.capacity() + 1};
}

template <class X>
KTL_ROOM ktl_room_of(const std::vector<X> &values)
{
    return {values.data(), values.capacity() * sizeof(X)};
}

template <class T>
class KTL_ROOM_STOCK
{
public:
    explicit KTL_ROOM_STOCK(size_t max_bytes) : m_max_bytes(max_bytes) {}
    ~KTL_ROOM_STOCK()
    {
        for (std::unique_ptr<T> &object : m_objects)
            poison(*object, false);
    }
    KTL_ROOM_STOCK(const KTL_ROOM_STOCK &) = delete;
    KTL_ROOM_STOCK &operator=(const KTL_ROOM_STOCK &) = delete;

    // The deleter of an owner: gives the object back to its stock.
    struct GIVE_BACK
    {
        KTL_ROOM_STOCK *stock = nullptr;
        void operator()(T *object) const { stock->give(std::unique_ptr<T>(object)); }
    };
    using OWNER = std::unique_ptr<T, GIVE_BACK>;

    // A kept object, or a new one when none is kept.
    OWNER take()
    {
        std::unique_ptr<T> object;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_objects.empty())
                return OWNER(new T(), GIVE_BACK{this});
            object = std::move(m_objects.back());
            m_objects.pop_back();
            m_bytes -= room_bytes(*object);
        }
        poison(*object, false);
        return OWNER(object.release(), GIVE_BACK{this});
    }

    // Keeps an object made elsewhere as if it had been taken: emptied, and
    // kept while it has room and the stock stays within its bound. A null
    // object is nothing to keep.
    void give(std::unique_ptr<T> object)
    {
        if (!object)
            return;
        object->clear();
        const size_t bytes = room_bytes(*object);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (bytes == 0 || m_bytes + bytes > m_max_bytes)
            return;
        poison(*object, true);
        m_bytes += bytes;
        m_objects.push_back(std::move(object));
    }

    size_t kept_bytes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bytes;
    }
    size_t kept_objects() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_objects.size();
    }

private:
    static size_t room_bytes(const T &object)
    {
        size_t bytes = 0;
        object.for_each_room([&bytes](KTL_ROOM room) { bytes += room.bytes; });
        return bytes;
    }
    static void poison(const T &object, bool on)
    {
        object.for_each_room([on](KTL_ROOM room) {
            if (on)
                ASAN_POISON_MEMORY_REGION(room.at, room.bytes);
            else
                ASAN_UNPOISON_MEMORY_REGION(room.at, room.bytes);
        });
    }

    const size_t m_max_bytes;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<T>> m_objects;
    size_t m_bytes = 0;
};
