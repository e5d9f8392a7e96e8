/*
 * Stores named, typed items in segment files and turns objects into the bytes of such items.
 * Writing collects items in memory through a callback and then saves the file in one step; reading
 * loads and checks the whole file before the callback may ask for items. The object half uses the
 * same calls for both directions, so a reader must make them in the order the writer did. Class
 * thunks enter themselves in a registry guarded by a mutex. Bad stored data is thrown as an
 * exception, while misuse by the program is reported as an internal error.
 */
#include "serialarchive/serialarchive.h"

#include "noticeboard/noticeboard.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"

#include <climits>
#include <cstring>
#include <limits>
#include <mutex>
#include <memory>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

const GEN_ERROR_CATEGORY PDB_ERRC("PDB_ERRC");
// Uses the address of PDB_ERRC, which is defined just above and therefore constructed first.
const GEN_ERROR_CATEGORY PDB_INVALID_PATH_ERRC("PDB_INVALID_PATH_ERRC", &PDB_ERRC);

namespace
{
const char SEGMENT_MAGIC[] = "PDBSEG";
// Written into the header and compared on load, so a change here makes files saved before it
// unreadable.
constexpr int SEGMENT_FORMAT = 1;

[[noreturn]] void throw_error(const GEN_ERROR_CATEGORY &category, uint32_t id, const std::string &text)
{
    throw KORVANE_EXCEPTION(std::make_shared<GEN_ERROR>(category, id, text));
}

// A plain name: no separators, no line ends, no blanks (it is stored on a
// line of its own and splits at blanks).
bool is_item_name(const std::string &s)
{
    return !s.empty() && s.find_first_of("/ \t\r\n") == std::string::npos;
}
} // namespace

// ---------------------------------------------------------------- archive
FIO_PATH PDB_ARCHIVE::segment_filename(const std::string &kind, const std::string &segment_name) const
{
    // For an archive "out/top" and kind "db", segment "s1" gives "out/top.s1.db" and an empty
    // segment name gives "out/top.db".
    return FIO_PATH(m_name + (segment_name.empty() ? std::string() : "." + segment_name) + "." + kind);
}

// Touches no segment file. Writing only checks that the folder exists, and a missing file to read
// shows up later in load. When it throws, the mode and the open state stay as they were.
void PDB_ARCHIVE::open(MODE mode)
{
    if (mode == WRITE)
    {
        std::error_code ec;
        const fs::path folder = fs::path(m_name).parent_path();
        // An empty folder means the current directory and passes. With ec a file system error
        // counts as no folder instead of throwing an exception of another type.
        if (!folder.empty() && !fs::is_directory(folder, ec))
            throw_error(PDB_INVALID_PATH_ERRC, PDB_MSG_ID_INVALID_PATH,
                        "Cannot open archive file \"" + m_name + "\"");
    }
    m_mode = mode;
    m_open = true;
}

// ---------------------------------------------------------------- segment
PDB_BASE_SEGMENT::PDB_BASE_SEGMENT(const PDB_ARCHIVE &archive, std::string kind, std::string name, bool writing)
    : m_archive(archive), m_kind(std::move(kind)), m_name(std::move(name)), m_writing(writing)
{
}

FIO_PATH PDB_BASE_SEGMENT::filename(const std::string &segment_name) const
{
    return m_archive.segment_filename(m_kind, segment_name);
}

void PDB_BASE_SEGMENT::fail(const GEN_ERROR_CATEGORY &category, uint32_t id, const std::string &text) const
{
    throw_error(category, id, text);
}

// One entry for both directions: writing turns the object into bytes in m_items, reading looks the
// item up and builds the object from its bytes. The disk is not touched here; load and save do
// that.
void PDB_BASE_SEGMENT::ptr_void(const char *item, void *&object, const PDB_THUNK &thunk)
{
    const std::string file = filename(m_name).fullpath();
    // A null item becomes the empty name, which the check below refuses.
    const std::string name = item ? item : "";
    if (!is_item_name(name))
        fail(PDB_ERRC, PDB_MSG_ID_CORRUPT, "Archive file \"" + file + "\" is corrupt: bad item name");
    if (m_writing)
    {
        if (object == nullptr)
            fail(PDB_ERRC, PDB_MSG_ID_WRITE_FAILED, "Cannot write archive file \"" + file + "\"");
        std::string bytes;
        thunk.write(object, bytes);
        // A second item of the same name replaces the first.
        m_items[name] = {thunk.type_name, std::move(bytes)};
        return;
    }
    auto it = m_items.find(name);
    if (it == m_items.end())
        fail(PDB_ERRC, PDB_MSG_ID_CORRUPT, "Archive file \"" + file + "\" is corrupt: no item " + name);
    // Compared before the bytes are read, so thunk.read is not given the contents of another type.
    if (it->second.first != thunk.type_name)
        fail(PDB_ERRC, PDB_MSG_ID_CORRUPT,
             "Archive file \"" + file + "\" is corrupt: item " + name + " is not of type " + thunk.type_name);
    // On bad contents object has already been overwritten with null when the error is thrown.
    object = thunk.read(it->second.second);
    if (object == nullptr)
        fail(PDB_ERRC, PDB_MSG_ID_CORRUPT, "Archive file \"" + file + "\" is corrupt: bad contents of " + name);
}

// File: "PDBSEG 1 <kind> <count>\n", then per item
// "<name> <type> <length>\n<bytes>\n".
void PDB_BASE_SEGMENT::save() const
{
    const std::string file = filename(m_name).fullpath();
    std::ostringstream out;
    out << SEGMENT_MAGIC << ' ' << SEGMENT_FORMAT << ' ' << m_kind << ' ' << m_items.size() << '\n';
    // The map is sorted by name, so the order of the writing calls does not change the file. An
    // item "top" of type "7" with the bytes "abc" becomes "top 7 3", a line end, "abc" and a line
    // end that the length does not count.
    for (const auto &[name, item] : m_items)
        out << name << ' ' << item.first << ' ' << item.second.size() << '\n' << item.second << '\n';
    if (!fio_write_file_replacing(FIO_PATH(file), out.str()))
    {
        std::error_code ec;
        // Looks at the folder only after the failure, to tell a missing folder from a write that
        // failed in an existing one.
        fail(fs::is_directory(fs::path(file).parent_path(), ec) ? PDB_ERRC : PDB_INVALID_PATH_ERRC,
             PDB_MSG_ID_WRITE_FAILED, "Cannot write archive file \"" + file + "\"");
    }
}

// Parses into a local map and hands it over at the end, so a file that fails a check leaves
// m_items unchanged.
void PDB_BASE_SEGMENT::load()
{
    const std::string file = filename(m_name).fullpath();
    // Throws through fail, so the lines after each call can rely on the check having passed.
    auto corrupt = [&](const std::string &why) {
        fail(PDB_ERRC, PDB_MSG_ID_CORRUPT, "Archive file \"" + file + "\" is corrupt: " + why);
    };
    // Read whole as an outside file: a regular file within the bound.
    FIO_INPUT_FILE input;
    std::string contents;
    if (!input.open(file, PDB_SEGMENT_MAX_BYTES))
        fail(PDB_INVALID_PATH_ERRC, PDB_MSG_ID_INVALID_PATH, "Cannot open archive file \"" + file + "\"");
    // A file over the bound is reported as corrupt; other read failures fall through to the next
    // check and count as a file that cannot be opened.
    if (!input.read_all(contents) && input.status() == FIO_INPUT_FILE::TOO_LARGE)
        corrupt("larger than " + std::to_string(PDB_SEGMENT_MAX_BYTES) + " bytes");
    if (input.status() != FIO_INPUT_FILE::OK)
        fail(PDB_INVALID_PATH_ERRC, PDB_MSG_ID_INVALID_PATH, "Cannot open archive file \"" + file + "\"");
    std::istringstream in(contents);
    std::string line;
    if (!std::getline(in, line))
        corrupt("empty file");
    std::istringstream head(line);
    std::string magic, kind;
    int format = 0;
    long long count = -1;
    if (!(head >> magic >> format >> kind >> count) || magic != SEGMENT_MAGIC || count < 0)
        corrupt("bad header");
    // Tested before the kind and the items, whose layout is known for this format only.
    if (format != SEGMENT_FORMAT)
        corrupt("format " + std::to_string(format) + " is not known");
    if (kind != m_kind)
        corrupt("segment of kind " + kind + " where " + m_kind + " was expected");
    std::map<std::string, std::pair<std::string, std::string>> items;
    for (long long i = 0; i < count; ++i)
    {
        if (!std::getline(in, line))
            corrupt("truncated");
        std::istringstream item_line(line);
        std::string name, type;
        long long length = -1;
        std::string rest;
        // Exactly three words are accepted; a fourth one, read into rest, makes the line bad.
        if (!(item_line >> name >> type >> length) || length < 0 || (item_line >> rest))
            corrupt("bad item line");
        // A length beyond the end of the file is refused before anything
        // is allocated for it.
        const std::streamoff at = in.tellg();
        in.seekg(0, std::ios::end);
        const std::streamoff end = in.tellg();
        in.seekg(at);
        // With the contents starting at 40 in a file of 46 bytes, a length of 10 exceeds the 6
        // that are left. A negative position means that the stream had already failed.
        if (at < 0 || length > end - at)
            corrupt("truncated");
        std::string bytes(static_cast<size_t>(length), '\0');
        in.read(bytes.data(), length);
        // The line end after the bytes confirms the length: if it is wrong, another character most
        // likely stands there.
        if (in.gcount() != length || in.get() != '\n')
            corrupt("truncated");
        items[name] = {type, std::move(bytes)};
    }
    // The count in the header must cover the whole file, so leftover bytes are an error too.
    if (in.peek() != std::char_traits<char>::eof())
        corrupt("data after the last item");
    m_items = std::move(items);
}

// ---------------------------------------------------------------- entries
void pdb_write_ptr(PDB_ARCHIVE &archive, const std::string &kind, const std::string &segment_name,
                   const PDB_SEGMENT_CALLBACK &callback, int, int, int compression)
{
    const std::string file = archive.segment_filename(kind, segment_name).fullpath();
    // The archive must be open for writing, and 0 is the only compression accepted. The two
    // unnamed int parameters have no effect.
    if (!archive.is_open() || archive.mode() != PDB_ARCHIVE::WRITE || compression != 0)
        throw_error(PDB_ERRC, PDB_MSG_ID_WRITE_FAILED, "Cannot write archive file \"" + file + "\"");
    PDB_BASE_SEGMENT segment(archive, kind, segment_name, true);
    // If the callback throws, save is not reached and a file from an earlier write stays as it
    // was.
    callback(segment);
    segment.save();
}

void pdb_read_ptr(PDB_ARCHIVE &archive, const std::string &kind, const std::string &segment_name,
                  const PDB_SEGMENT_CALLBACK &callback)
{
    const std::string file = archive.segment_filename(kind, segment_name).fullpath();
    if (!archive.is_open() || archive.mode() != PDB_ARCHIVE::READ)
        throw_error(PDB_INVALID_PATH_ERRC, PDB_MSG_ID_INVALID_PATH, "Cannot open archive file \"" + file + "\"");
    PDB_BASE_SEGMENT segment(archive, kind, segment_name, false);
    // Loaded completely before the callback runs, so the callback sees only a segment whose layout
    // passed the checks.
    segment.load();
    callback(segment);
}

// ---------------------------------------------------------------- objects
namespace
{
// Created on first use, so a static thunk in another source can register whatever the order of
// initialisation. As that first use is within a thunk's constructor at the latest, the mutex also
// outlives static thunks.
std::mutex &class_mutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

// Holds plain pointers without owning them; each thunk takes its entry out when destroyed. Use it
// only with class_mutex held.
std::map<uint32_t, const PDB_CLASS_THUNK_BASE *> &class_registry()
{
    static std::map<uint32_t, const PDB_CLASS_THUNK_BASE *> s_registry;
    return s_registry;
}
} // namespace

PDB_CLASS_THUNK_BASE::PDB_CLASS_THUNK_BASE(uint32_t class_id, const char *module, const char *type_name, size_t size,
                                           const CALLBACKS &callbacks, PDB_THUNK pointer_thunk)
    : m_class_id(class_id), m_module(module != nullptr ? module : ""), m_type_name(type_name != nullptr ? type_name : ""),
      m_id_text(std::to_string(class_id)), m_size(size), m_callbacks(callbacks), m_pointer_thunk(pointer_thunk)
{
    m_info.thunk = this;
    // The stored item's type is the class id, so a pointer of another class
    // is refused by the archive before its bytes are read.
    m_pointer_thunk.type_name = m_id_text.c_str();
    std::lock_guard<std::mutex> lock(class_mutex());
    // emplace keeps the thunk that came first; the second one is reported and does not enter the
    // registry.
    if (!class_registry().emplace(class_id, this).second)
        MSG_INTERNAL_ERROR::report("class id registered twice", "PDB", __FILE__, __LINE__);
}

PDB_CLASS_THUNK_BASE::~PDB_CLASS_THUNK_BASE()
{
    std::lock_guard<std::mutex> lock(class_mutex());
    auto it = class_registry().find(m_class_id);
    // A thunk whose id was already taken is not the one in the registry and must not remove the
    // other's entry.
    if (it != class_registry().end() && it->second == this)
        class_registry().erase(it);
}

// Null for an unknown id. The lock covers the lookup only, so the caller must make sure that the
// thunk lives on while the pointer is used.
const PDB_CLASS_THUNK_BASE *pdb_find_class_thunk(uint32_t class_id)
{
    std::lock_guard<std::mutex> lock(class_mutex());
    auto it = class_registry().find(class_id);
    return it == class_registry().end() ? nullptr : it->second;
}

void PDB_SEGMENT::corrupt(const std::string &why) const
{
    throw_error(PDB_ERRC, PDB_MSG_ID_CORRUPT, "Archive object is corrupt: " + why);
}

void PDB_SEGMENT::put(const void *bytes, size_t size) { m_out->append(static_cast<const char *>(bytes), size); }

void PDB_SEGMENT::take(void *bytes, size_t size)
{
    // Checked before copying, so a failed read neither touches the target nor moves the position.
    if (size > bytes_left())
        corrupt("truncated");
    std::memcpy(bytes, m_in->data() + m_at, size);
    m_at += size;
}

// Lowest byte first, whatever the machine's own order: 258 is stored as the bytes 2, 1, 0, 0.
void PDB_SEGMENT::u32(uint32_t &value)
{
    unsigned char b[4];
    if (is_writing())
    {
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<unsigned char>(value >> (8 * i));
        put(b, 4);
        return;
    }
    take(b, 4);
    value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(b[i]) << (8 * i);
}

// Writing stores the class id; reading replaces id with the stored one and compares it, so an
// object of another class is refused before its members are read.
void PDB_SEGMENT::begin_object(const PDB_CLASS_THUNK_BASE &thunk)
{
    uint32_t id = thunk.class_id();
    u32(id);
    if (is_reading() && id != thunk.class_id())
        corrupt("class id " + std::to_string(id) + " where " + std::to_string(thunk.class_id()) + " was expected");
}

// A 32-bit length followed by the bytes, with no end mark, so zero bytes inside the text survive.
// "abc" takes 7 bytes.
void PDB_SEGMENT::text(std::string &value)
{
    if (is_writing())
    {
        if (value.size() >= static_cast<unsigned int>(std::numeric_limits<int>::max()))
            MSG_INTERNAL_ERROR::report("str.size() < static_cast<unsigned int>((STL_NUMERIC_LIMITS(int)::max)())",
                                       "PDB", __FILE__, __LINE__);
        uint32_t size = static_cast<uint32_t>(value.size());
        u32(size);
        put(value.data(), value.size());
        return;
    }
    uint32_t size = 0;
    u32(size);
    // Tested before assign, so a false length causes no allocation and no read past the end.
    if (size >= static_cast<unsigned int>(std::numeric_limits<int>::max()) || size > bytes_left())
        corrupt("text longer than the bytes left");
    value.assign(m_in->data() + m_at, size);
    m_at += size;
}

// Stores the member's name as a tag in front of its value. Reading compares it, so a renamed or
// reordered member fails by name instead of being read as something else. The tag "width" costs 9
// bytes.
void PDB_SEGMENT::member(const char *name)
{
    std::string announced = name;
    if (is_writing())
    {
        text(announced);
        return;
    }
    std::string stored;
    text(stored);
    if (stored != announced)
        corrupt("member " + stored + " where " + announced + " was expected");
}

// Stores a collection's size in 32 bits. When reading, n changes only after both checks have
// passed. min_element_bytes is the least space one element takes in the archive; 0 turns the
// second check off.
void PDB_SEGMENT::count(uint64_t &n, size_t min_element_bytes)
{
    if (is_writing())
    {
        if (n > UINT_MAX)
            MSG_INTERNAL_ERROR::report("stsize <= UINT_MAX", "PDB", __FILE__, __LINE__);
        if (n >= PDB_MAX_COLLECTION_SIZE)
            MSG_INTERNAL_ERROR::report("size < PDB_MAX_COLLECTION_SIZE", "PDB", __FILE__, __LINE__);
        uint32_t v = static_cast<uint32_t>(n);
        u32(v);
        return;
    }
    uint32_t v = 0;
    u32(v);
    if (v >= PDB_MAX_COLLECTION_SIZE)
        corrupt("count " + std::to_string(v) + " above the limit");
    // Stops a false count before the caller makes room for it: with 40 bytes left and at least 8
    // per element, 6 is refused. Dividing avoids the overflow that multiplying could bring.
    if (min_element_bytes != 0 && v > bytes_left() / min_element_bytes)
        corrupt("count " + std::to_string(v) + " above the bytes left");
    n = v;
}

// Stores the values alone, 8 bytes each with the lowest first, and no count. The reader must
// therefore size the vector beforehand, for example from count; an empty one moves no bytes.
void PDB_SEGMENT::u64_block(std::vector<uint64_t> &values)
{
    for (uint64_t &value : values)
    {
        unsigned char b[8];
        if (is_writing())
        {
            for (int i = 0; i < 8; ++i)
                b[i] = static_cast<unsigned char>(value >> (8 * i));
            put(b, 8);
            continue;
        }
        // Throws when the bytes run out, and by then the values before this one have already been
        // replaced.
        take(b, 8);
        value = 0;
        for (int i = 0; i < 8; ++i)
            value |= static_cast<uint64_t>(b[i]) << (8 * i);
    }
}
