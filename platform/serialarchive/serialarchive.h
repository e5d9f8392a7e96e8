#pragma once
// Stand-in of the suite's serialisation archive. An archive is a name
// ("<folder>/<base>"); each of its segments is one file next to it,
// "<name>.<kind>" for the unnamed segment of a kind and
// "<name>.<segment>.<kind>" for a named one. A segment holds named items,
// each the bytes of one object written through the object type's thunk.
//
// Errors are thrown as KORVANE_EXCEPTION with an error of the category
// PDB_ERRC; a segment file that is missing, or a folder that cannot take
// one, has the more specific PDB_INVALID_PATH_ERRC.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <new>
#include <vector>

#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"

extern const GEN_ERROR_CATEGORY PDB_ERRC;
extern const GEN_ERROR_CATEGORY PDB_INVALID_PATH_ERRC;

// Message ids of the archive's errors.
constexpr uint32_t PDB_MSG_ID_INVALID_PATH = 24101; // "Cannot open archive file \"%s\""
constexpr uint32_t PDB_MSG_ID_CORRUPT = 24102;      // "Archive file \"%s\" is corrupt: %s"
constexpr uint32_t PDB_MSG_ID_WRITE_FAILED = 24103; // "Cannot write archive file \"%s\""
// The largest segment file read (4 GiB); a larger one is refused as corrupt.
constexpr uint64_t PDB_SEGMENT_MAX_BYTES = uint64_t(4) << 30;

// How one object type is written into a segment and read back.
struct PDB_THUNK
{
    const char *type_name;
    void (*write)(const void *object, std::string &out);
    // A new object made from the bytes; null when they do not form one.
    void *(*read)(const std::string &in);
};

class PDB_ARCHIVE;

class PDB_BASE_SEGMENT
{
public:
    PDB_BASE_SEGMENT(const PDB_ARCHIVE &archive, std::string kind, std::string name, bool writing);

    // The file of the segment of this segment's kind with the given name.
    FIO_PATH filename(const std::string &segment_name) const;
    const std::string &kind() const { return m_kind; }
    bool is_writing() const { return m_writing; }

    // The pointer operation. Writing stores *object (not null) under the
    // item name; reading makes a new object from the item, which the caller
    // then owns. A missing item or bytes of another type throw.
    template <typename T>
    void ptr(const char *item, T *&object, const PDB_THUNK &thunk)
    {
        void *p = object;
        ptr_void(item, p, thunk);
        object = static_cast<T *>(p);
    }
    void ptr_void(const char *item, void *&object, const PDB_THUNK &thunk);

    // The segment's file; both throw on failure. save writes through a
    // unique temporary file beside it (fio_write_file_replacing), so a failed
    // save leaves an older file intact and nothing planted at a temporary
    // name is written through. load reads a regular file of at most
    // PDB_SEGMENT_MAX_BYTES (a folder, FIFO or device is refused at once).
    void load();
    void save() const;

private:
    [[noreturn]] void fail(const GEN_ERROR_CATEGORY &category, uint32_t id, const std::string &text) const;

    const PDB_ARCHIVE &m_archive;
    std::string m_kind;
    std::string m_name;
    bool m_writing;
    // Item name to (type name, bytes).
    std::map<std::string, std::pair<std::string, std::string>> m_items;
};

// The segment kind of the chip and constraint databases.
class PDB_CDB_SEG_BASE
{
public:
    static const char *extension() { return "cdb"; }
};

class PDB_ARCHIVE
{
public:
    enum MODE : int
    {
        READ = 0,
        WRITE = 1,
    };
    explicit PDB_ARCHIVE(std::string name) : m_name(std::move(name)) {}
    const std::string &name() const { return m_name; }
    FIO_PATH segment_filename(const std::string &kind, const std::string &segment_name) const;

    // Writing needs the archive's folder to exist (PDB_INVALID_PATH_ERRC).
    void open(MODE mode);
    void close() { m_open = false; }
    bool is_open() const { return m_open; }
    MODE mode() const { return m_mode; }

private:
    std::string m_name;
    MODE m_mode = READ;
    bool m_open = false;
};

using PDB_SEGMENT_CALLBACK = std::function<void(PDB_BASE_SEGMENT &)>;

// Writes one segment of an archive open for writing: the callback puts its
// items, then the file is written. The version and item limit are recorded
// for the format only; compression 0 stores the bytes as they are (the only
// type this stand-in knows; others are refused).
void pdb_write_ptr(PDB_ARCHIVE &archive, const std::string &kind, const std::string &segment_name,
                   const PDB_SEGMENT_CALLBACK &callback, int version, int limit, int compression);
// Reads one segment and lets the callback take its items.
void pdb_read_ptr(PDB_ARCHIVE &archive, const std::string &kind, const std::string &segment_name,
                  const PDB_SEGMENT_CALLBACK &callback);

// ---------------------------------------------------------------- objects
// Objects with a registered class: a class thunk names the class by its id
// and module, and streams an object through a PDB_SEGMENT in both
// directions with the object's own serialize. Stream form (inside the item
// bytes of one pointer): the class id (32 bits), then the object's streamed
// parts in order: a member's name (32-bit length and bytes), counts (32
// bits), texts (32-bit length and bytes) and blocks of 64-bit values, all
// little-endian.
class PDB_SEGMENT;
class PDB_CLASS_THUNK_BASE;
class KSYM;

// Streams a symbol (interner) into or out of an object stream: the null
// symbol, a name space, or a name with its name space, by their names, so
// that reading interns the same symbol again in another process.
PDB_SEGMENT &operator<<(PDB_SEGMENT &segment, KSYM &sym);
// The fewest bytes one streamed symbol takes (for count checks).
constexpr size_t KSYM_MIN_STREAM_BYTES = 4;

// The largest count a collection may announce is one below this.
constexpr uint32_t PDB_MAX_COLLECTION_SIZE = 1073741823u;

struct PDB_VIRTUAL_THUNK_INFO
{
    const PDB_CLASS_THUNK_BASE *thunk = nullptr;
};

class PDB_OBJECT_BASE
{
public:
    virtual ~PDB_OBJECT_BASE() = default;
};

class PDB_VIRTUAL_OBJECT_BASE : public PDB_OBJECT_BASE
{
public:
    virtual void serialize(PDB_SEGMENT &segment) = 0;
    virtual const PDB_VIRTUAL_THUNK_INFO &pdb_thunk_info() const = 0;
    virtual const void *pdb_this_ptr() const = 0;
};

class PDB_VIRTUAL_OBJECT : public PDB_VIRTUAL_OBJECT_BASE
{
};

// The segment kind of the device databases.
class PDB_DDB_SEG_BASE
{
public:
    static const char *extension() { return "ddb"; }
};

// One object's stream, writing into bytes or reading from them. A read
// past the end, a name other than the one announced, a class id other than
// the thunk's or a count that cannot fit the bytes left throws
// KORVANE_EXCEPTION (PDB_ERRC); nothing is allocated for such a count.
// Writing a collection above the limits is an internal error.
class PDB_SEGMENT
{
public:
    // Writing: appends to out.
    explicit PDB_SEGMENT(std::string *out) : m_out(out) {}
    // Reading: from the bytes (which must outlive the segment).
    explicit PDB_SEGMENT(const std::string &in) : m_in(&in) {}
    virtual ~PDB_SEGMENT() = default;
    PDB_SEGMENT(const PDB_SEGMENT &) = delete;
    PDB_SEGMENT &operator=(const PDB_SEGMENT &) = delete;

    bool is_reading() const { return m_in != nullptr; }
    bool is_writing() const { return m_out != nullptr; }
    size_t bytes_left() const { return m_in != nullptr ? m_in->size() - m_at : 0; }

    void begin_object(const PDB_CLASS_THUNK_BASE &thunk);
    void end_object() {}
    // Announces the next member (or element) by name.
    void member(const char *name);
    // A collection's element count; reading checks it against the limit and
    // against the bytes left at min_element_bytes per element.
    void count(uint64_t &n, size_t min_element_bytes);
    void begin_collection() { ++m_depth; }
    void end_collection() { --m_depth; }
    void text(std::string &value);
    void u32(uint32_t &value);
    // The whole list as one block (its size is set by the count before).
    void u64_block(std::vector<uint64_t> &values);

    [[noreturn]] void corrupt(const std::string &why) const;

private:
    void put(const void *bytes, size_t size);
    void take(void *bytes, size_t size);

    std::string *m_out = nullptr;
    const std::string *m_in = nullptr;
    size_t m_at = 0;
    int m_depth = 0;
};

// A segment of the kind of B: what a class streams itself through.
template <typename B> class PDB_SEGMENT_TEMPLATE : public PDB_SEGMENT
{
public:
    using PDB_SEGMENT::PDB_SEGMENT;
};

// The registration of a class: id, module, size and the callbacks that
// make, stream and destroy its objects. Registered while it lives; a second
// thunk of one id is an internal error.
class PDB_CLASS_THUNK_BASE
{
public:
    struct CALLBACKS
    {
        void *(*allocate)();                       // zero-filled storage for one object
        void *(*allocate_array)(size_t count);     // constructed objects, the count stored in front
        void (*free_array)(void *array);           // destroys and frees what allocate_array made
        void (*construct)(void *storage);          // default construction in place
        void (*destroy)(void *object);             // destruction without freeing
        void (*serialize)(void *object, PDB_SEGMENT &segment);
        const PDB_VIRTUAL_THUNK_INFO &(*thunk_info)(const void *object);
        const void *(*this_ptr)(const void *object);
    };
    PDB_CLASS_THUNK_BASE(uint32_t class_id, const char *module, const char *type_name, size_t size,
                         const CALLBACKS &callbacks, PDB_THUNK pointer_thunk);
    virtual ~PDB_CLASS_THUNK_BASE();
    PDB_CLASS_THUNK_BASE(const PDB_CLASS_THUNK_BASE &) = delete;
    PDB_CLASS_THUNK_BASE &operator=(const PDB_CLASS_THUNK_BASE &) = delete;

    uint32_t class_id() const { return m_class_id; }
    const std::string &module() const { return m_module; }
    const std::string &type_name() const { return m_type_name; }
    size_t object_size() const { return m_size; }
    const CALLBACKS &callbacks() const { return m_callbacks; }
    const PDB_VIRTUAL_THUNK_INFO &info() const { return m_info; }
    // How PDB_BASE_SEGMENT::ptr writes and reads a pointer of the class (the
    // item's type is the class id).
    const PDB_THUNK &pointer_thunk() const { return m_pointer_thunk; }

private:
    uint32_t m_class_id;
    std::string m_module;
    std::string m_type_name;
    std::string m_id_text;
    size_t m_size;
    CALLBACKS m_callbacks;
    PDB_VIRTUAL_THUNK_INFO m_info;
    PDB_THUNK m_pointer_thunk;
};

// The registered thunk of a class id; null when none.
const PDB_CLASS_THUNK_BASE *pdb_find_class_thunk(uint32_t class_id);

template <typename T, typename B = PDB_DDB_SEG_BASE> class PDB_CLASS_THUNK : public PDB_CLASS_THUNK_BASE
{
public:
    PDB_CLASS_THUNK(uint32_t class_id, const char *module, const char *type_name)
        : PDB_CLASS_THUNK_BASE(class_id, module, type_name, sizeof(T), make_callbacks(),
                               PDB_THUNK{nullptr, &write_pointer, &read_pointer})
    {
    }

private:
    static CALLBACKS make_callbacks()
    {
        CALLBACKS c{};
        c.allocate = []() -> void * {
            void *p = ::operator new(sizeof(T));
            std::memset(p, 0, sizeof(T));
            return p;
        };
        c.allocate_array = [](size_t count) -> void * {
            // The count sits in front of the objects, so the array frees
            // itself without being told its size.
            constexpr size_t head = alignof(T) > sizeof(size_t) ? alignof(T) : sizeof(size_t);
            char *raw = static_cast<char *>(::operator new(head + count * sizeof(T)));
            *reinterpret_cast<size_t *>(raw) = count;
            T *objects = reinterpret_cast<T *>(raw + head);
            for (size_t i = 0; i < count; ++i)
                new (objects + i) T();
            return objects;
        };
        c.free_array = [](void *array) {
            if (array == nullptr)
                return;
            constexpr size_t head = alignof(T) > sizeof(size_t) ? alignof(T) : sizeof(size_t);
            char *raw = static_cast<char *>(array) - head;
            const size_t count = *reinterpret_cast<size_t *>(raw);
            for (size_t i = count; i > 0; --i)
                static_cast<T *>(array)[i - 1].~T();
            ::operator delete(raw);
        };
        c.construct = [](void *storage) { new (storage) T(); };
        c.destroy = [](void *object) { static_cast<T *>(object)->~T(); };
        c.serialize = [](void *object, PDB_SEGMENT &segment) { static_cast<T *>(object)->serialize(segment); };
        c.thunk_info = [](const void *object) -> const PDB_VIRTUAL_THUNK_INFO & {
            return static_cast<const T *>(object)->pdb_thunk_info();
        };
        c.this_ptr = [](const void *object) -> const void * { return static_cast<const T *>(object)->pdb_this_ptr(); };
        return c;
    }
    static void write_pointer(const void *object, std::string &out)
    {
        PDB_SEGMENT_TEMPLATE<B> segment(&out);
        const_cast<T *>(static_cast<const T *>(object))->serialize(segment);
    }
    // Null for bytes that do not form one whole object.
    static void *read_pointer(const std::string &in)
    {
        T *object = new T();
        try
        {
            PDB_SEGMENT_TEMPLATE<B> segment(in);
            object->serialize(segment);
            if (segment.bytes_left() != 0)
                segment.corrupt("data after the object");
        }
        catch (const KORVANE_EXCEPTION &)
        {
            delete object;
            return nullptr;
        }
        return object;
    }
};
