// The pin-out file writer: construction, the file's layout and lines, the
// table's columns, the pin order and the migration voltage fix-up.
#include "rpt_pinout_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <condition_variable>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include <emmintrin.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include "atomutils/atomutils_report.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "cpupool/cpupool_ordered.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "partloader/partloader.h"
#include "poolalloc/poolalloc.h"
#include "pathkit/pathkit.h"
#include "releaseinfo/releaseinfo.h"
#include "reportstore/rdb_table.h"
#include "reportstore/rdb_text_copy.h"
#include "reportstore/rdb_text_rows.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_common.h"
#include "rpt_msg.h"
#include "rpt_table_utility.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// A row's cell texts: only the cells set are read, so the array is not
// cleared first.
union UNCLEARED_CELLS
{
    UNCLEARED_CELLS() {}
    std::string_view at[16];
};

// Device-database items the writer asks.
constexpr int s_pin_bool_bonded = 0;
constexpr int s_pin_bool_power = 4;
constexpr int s_pin_bool_vref = 16;
constexpr int s_pin_bool_package_only = 26;
constexpr int s_pin_string_name = 0;
constexpr int s_pin_string_type_name = 1;
constexpr int s_pin_string_usage = 10;
constexpr int s_pin_int_bank = 2;
constexpr int s_pin_int_list_banks = 3;
constexpr int s_pin_int_fixup_supply = 12;
constexpr int s_pin_int_supply = 11;
constexpr int s_pad_info_bool_vref_as_power = 2;
constexpr int s_pkg_bool_exposed_pad = 4;
constexpr int s_basic_bool_bus_hold = 15;
constexpr int s_basic_bool_weak_pull_up = 16;
// Power regions of the left and right transceiver sides.
constexpr int s_left_side_region = 25;
constexpr int s_right_side_region = 89;

// Widths of the file's fields: name, location, migration location,
// direction, I/O standard, voltage, I/O bank, user assignment, package delay.
constexpr int s_width_name = 28;
constexpr int s_width_location = 9;
constexpr int s_width_migration = 8;
constexpr int s_width_direction = 6;
constexpr int s_width_io_standard = 17;
constexpr int s_width_voltage = 7;
constexpr int s_width_io_bank = 9;
constexpr int s_width_assignment = 15;
constexpr int s_width_package_delay = 13;

const char *const s_reserved_mode_texts[] = {
    "RESERVED_INPUT", "GND*", "RESERVED", "RESERVED_INPUT_WITH_BUS_HOLD", "RESERVED_INPUT_WITH_WEAK_PULLUP", "RESERVED",
};

// The field left-justified and padded with blanks to its width, never cut.
void append_field(std::string &line, std::string_view value, int width)
{
    line += value;
    if (static_cast<int>(value.size()) < width)
        line.append(static_cast<size_t>(width) - value.size(), ' ');
}

// Copies a text of a few bytes (most cells and fields) without a call.
[[gnu::always_inline]] inline void copy_short(char *to, const char *from, size_t size)
{
    if (size > 16)
    {
        std::memcpy(to, from, size);
        return;
    }
    if (size >= 8)
    {
        uint64_t head;
        uint64_t tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
        return;
    }
    if (size >= 4)
    {
        uint32_t head;
        uint32_t tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + size - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
        return;
    }
    if (size != 0)
    {
        // One to three bytes: the first, middle and last, without a loop.
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// A value onto its field of a line whose blank is there already, the room
// written up to 16 bytes past the value's end (the next fields' bytes, laid
// after it, or room past the line): a value of 1 to 16 bytes whose 16 bytes
// from its start lie in one page, so that they may be read, is laid as one
// 16-byte store of them (copy_text_spilling) and one of the blank's 16
// bytes from the value's end (blank is the blank line at the field),
// without branches on its size.
[[gnu::always_inline]] inline void put_line_value(char *to, const char *blank, const char *value, size_t size)
{
    if (rdb_detail::copy_text_spilling(to, value, size)) [[likely]]
        std::memcpy(to + size, blank + size, 16);
}

// 'A' to 'Z' in lower case, other bytes as they are.
inline unsigned char lower_byte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// The order of two names' sort keys (gen_ilexcmp_key's: a name up to a NUL,
// 'A' to 'Z' lowered), as their texts compare, read from the names without
// making the keys (a key made is its own name).
int name_key_compare(std::string_view a, std::string_view b)
{
    a = a.substr(0, a.find('\0'));
    b = b.substr(0, b.find('\0'));
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
    {
        const unsigned char x = lower_byte(a[i]);
        const unsigned char y = lower_byte(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The file is handed to its stream in pieces of about this size.
constexpr size_t s_out_piece = size_t{1} << 20;
// Pins of one block of the first pass, in the order they are stored, at
// least; of blocks, at most (each run gathers its pins from every block, so
// their number stays the same at any size).
constexpr size_t s_pin_block_pins = 256;
constexpr size_t s_pin_blocks = 40;
// Pins of a run of name order, given out together, about: a few thousand
// of them keep the threads busy without a run's texts leaving the cache.
constexpr size_t s_run_pins = 128;

// One field of a pin line: what leads it, its text and its width.
struct FIELD
{
    std::string_view lead;
    std::string_view value;
    size_t width;
};

// The values of one row's cells.
struct CELL_VALUES
{
    static constexpr std::string_view none{};
    RDB_CELL_VALUE at[16] = {none, none, none, none, none, none, none, none,
                             none, none, none, none, none, none, none, none};
};

// Only names holding one of these can match the SDM/HPS expression; the
// check spares the expression for every other pin.
[[gnu::noinline]] bool has_sdm_or_hps_io(std::string_view name)
{
    // One look for "_IO", then at the three letters before it.
    for (size_t at = name.find("_IO", 3); at != std::string_view::npos; at = name.find("_IO", at + 1))
    {
        const std::string_view kind = name.substr(at - 3, 3);
        if (kind == "SDM" || kind == "HPS")
            return true;
    }
    return false;
}

// Inline: most names are too short to hold one, and are passed without a
// call.
[[gnu::always_inline]] inline bool may_be_sdm_or_hps_name(std::string_view name)
{
    return name.size() >= 6 && has_sdm_or_hps_io(name);
}

void append_name_field(std::string &line, std::string_view name, int width)
{
    if (!may_be_sdm_or_hps_name(name))
        return append_field(line, name, width);
    static const std::regex s_sdm_hps("(SDM|HPS)_IO[A|B]?_?\\d+");
    std::match_results<std::string_view::const_iterator> match;
    if (std::regex_search(name.begin(), name.end(), match, s_sdm_hps))
        return append_field(line, std::string_view(&*match[0].first, static_cast<size_t>(match[0].length())), width);
    append_field(line, name, width);
}

// "XCB<digits>L" is the left side, "XCB<digits>R" the right one.
char xcb_side(const std::string &name)
{
    size_t at = name.find("XCB");
    if (at == std::string::npos)
        return 0;
    at += 3;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9')
        ++at;
    return at < name.size() ? name[at] : 0;
}
} // namespace

// The descriptor of the file a libstdc++ file buffer has open (-1 when
// none): its protected file record, named through a class derived from it.
struct FILEBUF_DESCRIPTOR : std::filebuf
{
    static int of(std::filebuf *buffer)
    {
        return buffer->is_open() ? (buffer->*&FILEBUF_DESCRIPTOR::_M_file).fd() : -1;
    }
};

namespace
{
// Writes every part, in as few calls as the system allows; false when the
// file refuses some.
bool write_parts(int fd, std::vector<iovec> &parts)
{
    constexpr size_t s_most = IOV_MAX;
    for (size_t first = 0; first < parts.size();)
    {
        const size_t count = std::min(parts.size() - first, s_most);
        const ssize_t written = ::writev(fd, parts.data() + first, static_cast<int>(count));
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A short write: the rest of the part it stopped in, then on.
        size_t left = static_cast<size_t>(written);
        while (first < parts.size() && left >= parts[first].iov_len)
            left -= parts[first++].iov_len;
        if (first < parts.size())
        {
            parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
    return true;
}

// The pieces to the file in one call (a call a piece costs the file system
// its fixed work, and a page split between two calls, for every piece).
bool write_pieces(int fd, const std::vector<RPT_PINOUT_TEXT> &pieces, std::vector<iovec> &parts)
{
    parts.clear();
    for (const RPT_PINOUT_TEXT &piece : pieces)
        parts.push_back({const_cast<char *>(piece.data()), piece.size()});
    return write_parts(fd, parts);
}

// Room of vectors kept for the process: what a write makes again each time
// (its pieces' text, pad slots, runs' pin lists) takes the room of earlier
// writes, not fresh room whose pages fault in (the heap gives freed room of
// such sizes back to the system). At most most_vectors of most_bytes in all
// are kept; the rest is freed.
template <typename VEC, size_t most_bytes, size_t most_vectors> class KEPT_ROOM
{
public:
    static KEPT_ROOM &get()
    {
        // Never freed: threads may give room back until the process ends.
        static KEPT_ROOM *const s_kept = new KEPT_ROOM;
        return *s_kept;
    }
    // Kept room into vec, which has none, where some is kept.
    void take(VEC &vec)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_kept.empty())
            return;
        m_bytes -= bytes_of(m_kept.back());
        std::swap(vec, m_kept.back());
        m_kept.pop_back();
    }
    // Kept room into each of vecs that has none, as far as some is kept
    // (one lock for them all).
    void take(std::span<VEC *const> vecs)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (VEC *vec : vecs)
        {
            if (m_kept.empty())
                return;
            if (vec->capacity() != 0)
                continue;
            m_bytes -= bytes_of(m_kept.back());
            std::swap(*vec, m_kept.back());
            m_kept.pop_back();
        }
    }
    // Keeps the room of each of vecs as give(VEC &) does, under one lock.
    void give(std::span<VEC *const> vecs) noexcept
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (VEC *vec : vecs)
                keep(*vec);
        }
        for (VEC *vec : vecs)
            *vec = VEC();
    }
    // Keeps the room of the vectors (written, or not wanted), as much as
    // the bound allows; vecs is left empty.
    void give(std::vector<VEC> &vecs) noexcept
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (VEC &vec : vecs)
                keep(vec);
        }
        // The rest is freed outside the lock.
        vecs.clear();
    }
    void give(VEC &vec) noexcept
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            keep(vec);
        }
        vec = VEC();
    }

private:
    // The room for every kept vector is made once: keeping one never
    // allocates.
    KEPT_ROOM() { m_kept.reserve(most_vectors); }
    static size_t bytes_of(const VEC &vec) { return vec.capacity() * sizeof(typename VEC::value_type); }
    void keep(VEC &vec)
    {
        const size_t bytes = bytes_of(vec);
        if (bytes == 0 || m_kept.size() == most_vectors || m_bytes + bytes > most_bytes)
            return;
        vec.clear();
        m_bytes += bytes;
        m_kept.push_back(std::move(vec));
    }
    std::mutex m_mutex;
    std::vector<VEC> m_kept;
    size_t m_bytes = 0;
};
// The file's pieces: a run's lines go into the room of pieces already
// written (of this file or an earlier one; a file's runs outnumber the
// pieces in flight).
using KEPT_TEXTS = KEPT_ROOM<RPT_PINOUT_TEXT, size_t{8} << 20, 1024>;
// A write's slot for each pad's atom.
using KEPT_ATOM_SLOTS = KEPT_ROOM<std::vector<const CDB_ATOM_NODE *>, size_t{4} << 20, 4>;
// The netlist pins' names of a write, in room kept for the next.
struct KEPT_PIN_NAMES
{
    using KEPT = KEPT_ROOM<std::vector<const HDB_INSTANCE_NAME *>, size_t{4} << 20, 4>;
    KEPT_PIN_NAMES() { KEPT::get().take(names); }
    ~KEPT_PIN_NAMES() { KEPT::get().give(names); }
    KEPT_PIN_NAMES(const KEPT_PIN_NAMES &) = delete;
    KEPT_PIN_NAMES &operator=(const KEPT_PIN_NAMES &) = delete;
    std::vector<const HDB_INSTANCE_NAME *> names;
};

// A thread kept for the process that writes the pin-out files' pieces, one
// file at a time, while the writer makes the next ones (a new thread for
// every file costs its start on the caller's path). It is woken for a few
// large writes, not for every piece (each wake-up costs the caller a call
// into the kernel). The pieces it has not taken when the file ends are
// written by the caller: the thread is then neither woken nor waited for.
class KEPT_FILE_THREAD
{
public:
    // The process's thread; null when none could be started, or in a child
    // of the process that started it.
    static KEPT_FILE_THREAD *get()
    {
        static KEPT_FILE_THREAD *const s_kept = make();
        return s_forked.load(std::memory_order_relaxed) ? nullptr : s_kept;
    }
    // Takes the thread for the open file fd; false while another file has
    // it.
    bool take(int fd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd >= 0)
            return false;
        m_fd = fd;
        m_failed = false;
        return true;
    }
    // Takes the pieces to write (of bytes in all), leaving pieces empty.
    // Their room goes to the kept texts once they are written.
    void hand_over(std::vector<RPT_PINOUT_TEXT> &pieces, size_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending_bytes += bytes;
        if (m_pending.empty())
            std::swap(m_pending, pieces);
        else
        {
            for (RPT_PINOUT_TEXT &piece : pieces)
                m_pending.push_back(std::move(piece));
            pieces.clear();
        }
        if (m_waiting && m_pending_bytes >= s_wake_bytes)
            m_ready.notify_one();
    }
    // Returns once every piece is written, the ones the thread has not
    // taken by this one; false when a write failed. The thread is free for
    // the next file.
    bool finish()
    {
        std::vector<RPT_PINOUT_TEXT> rest;
        int fd = -1;
        bool written = true;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_finishing = true;
            m_done_writing.wait(lock, [this] { return !m_writing; });
            m_finishing = false;
            std::swap(rest, m_pending);
            m_pending_bytes = 0;
            fd = std::exchange(m_fd, -1);
            written = !m_failed;
        }
        std::vector<iovec> parts;
        written = write_pieces(fd, rest, parts) && written;
        KEPT_TEXTS::get().give(rest);
        return written;
    }

private:
    static KEPT_FILE_THREAD *make()
    {
        // Never freed: the thread waits on it until the process ends.
        auto *kept = new KEPT_FILE_THREAD;
        try
        {
            std::thread([kept] { kept->loop(); }).detach();
        }
        catch (const std::system_error &)
        {
            delete kept;
            return nullptr;
        }
        // A child of the process has no such thread.
        ::pthread_atfork(nullptr, nullptr, [] { s_forked.store(true, std::memory_order_relaxed); });
        return kept;
    }
    void loop()
    {
        std::vector<RPT_PINOUT_TEXT> taken;
        std::vector<iovec> parts;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            m_waiting = true;
            m_ready.wait(lock, [this] { return m_fd >= 0 && m_pending_bytes >= s_wake_bytes; });
            m_waiting = false;
            std::swap(taken, m_pending);
            m_pending_bytes = 0;
            m_writing = true;
            const int fd = m_fd;
            lock.unlock();
            const bool written = write_pieces(fd, taken, parts);
            KEPT_TEXTS::get().give(taken);
            lock.lock();
            m_writing = false;
            m_failed = m_failed || !written;
            if (m_finishing)
                m_done_writing.notify_one();
        }
    }
public:
    // The thread is handed pieces, and woken, for this many bytes at least.
    static constexpr size_t s_wake_bytes = size_t{1} << 16;

private:
    static inline std::atomic<bool> s_forked{false};
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_done_writing;
    // The file's descriptor while a file has the thread, else -1.
    int m_fd = -1;
    bool m_failed = false;
    // Pieces to write, in order.
    std::vector<RPT_PINOUT_TEXT> m_pending;
    size_t m_pending_bytes = 0;
    bool m_waiting = false;
    bool m_writing = false;
    bool m_finishing = false;
};
} // namespace

// Hands pieces of the file to the kept file thread, in order, while the
// caller makes the next ones. Where the thread would have no core of its
// own (the runs' threads take every one the process may use, up to a few),
// or it is busy with another file, the caller writes them itself, in large
// batches cut at page ends: the thread would only take turns with the runs,
// and each of its wake-ups and its calls for every 64 KiB handed over cost
// more than a few large writes of the caller's (a call a piece costs the
// file system its fixed work, and a page split between two calls more).
class RPT_PINOUT_PIECE_WRITER
{
public:
    explicit RPT_PINOUT_PIECE_WRITER(std::ostream &out) : m_out(out) {}
    ~RPT_PINOUT_PIECE_WRITER() { finish(); }
    RPT_PINOUT_PIECE_WRITER(const RPT_PINOUT_PIECE_WRITER &) = delete;
    RPT_PINOUT_PIECE_WRITER &operator=(const RPT_PINOUT_PIECE_WRITER &) = delete;

    // The caller writes the pieces itself where the process may run this
    // many threads or fewer (2 and 4 measured: the caller's own writes were
    // the faster there).
    static constexpr size_t s_most_threads_writing_alone = 4;
    // The caller's batches: written once this many bytes are held, up to
    // the last page end.
    static constexpr size_t s_own_batch_bytes = size_t{512} << 10;
    static constexpr size_t s_end_batch_bytes = size_t{64} << 10;

    // Takes the text to write, leaving text empty (with room, maybe). The
    // thread is handed the pieces a few at a time, not each (each hand-over
    // takes its lock).
    void write(RPT_PINOUT_TEXT &text)
    {
        if (text.empty())
            return;
        if (!m_started)
            start();
        if (m_kept == nullptr && m_fd < 0)
        {
            m_out.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
            return;
        }
        m_batch_bytes += text.size();
        m_batch.push_back(std::move(text));
        text = RPT_PINOUT_TEXT();
        if (m_kept != nullptr)
        {
            if (m_batch_bytes >= KEPT_FILE_THREAD::s_wake_bytes)
            {
                m_kept->hand_over(m_batch, m_batch_bytes);
                m_batch_bytes = 0;
            }
        }
        else if (batch_due())
            write_own(false);
    }
    // Where the runs stand as the caller hands a run's text on: how many are
    // handed on, and how many no thread has taken yet.
    void runs_left(size_t put, size_t untaken)
    {
        m_runs_put = put;
        m_runs_untaken = untaken;
    }
    // The same for a text made as a string (the file's head): copied once.
    void write(std::string &text)
    {
        if (text.empty())
            return;
        RPT_PINOUT_TEXT piece(text.begin(), text.end());
        text.clear();
        write(piece);
    }
    // Returns once every piece is written; the stream is the caller's again.
    void finish()
    {
        if (m_fd >= 0)
        {
            write_own(true);
            m_fd = -1;
            return;
        }
        KEPT_FILE_THREAD *kept = std::exchange(m_kept, nullptr);
        if (kept == nullptr)
            return;
        kept->hand_over(m_batch, m_batch_bytes);
        m_batch_bytes = 0;
        if (!kept->finish())
            m_out.setstate(std::ios_base::badbit);
    }

private:
    void start()
    {
        // The thread, or the caller, writes to the file's descriptor: the
        // stream holds nothing back from it.
        m_started = true;
        m_out.flush();
        auto *file_buffer = dynamic_cast<std::filebuf *>(m_out.rdbuf());
        const int fd = m_out && file_buffer ? FILEBUF_DESCRIPTOR::of(file_buffer) : -1;
        if (fd < 0)
            return;
        KEPT_FILE_THREAD *kept = cpu_thread_limit() > s_most_threads_writing_alone ? KEPT_FILE_THREAD::get() : nullptr;
        if (kept != nullptr && kept->take(fd))
        {
            m_kept = kept;
            return;
        }
        m_fd = fd;
        // Where the stream has written before, the batches' ends are pages'
        // ends still (a position unknown only costs split pages).
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        m_offset = at > 0 ? static_cast<size_t>(at) : 0;
    }
    // The caller's batch is due at s_own_batch_bytes, and also, near the
    // runs' end, once it holds as many bytes as the runs no thread has taken
    // yet are likely to make (at least s_end_batch_bytes): written while the
    // helpers still have runs, it leaves less to write once they have none
    // (a 512 KiB batch fell there at 10,000 pins, and the helpers waited
    // through it).
    bool batch_due() const
    {
        const size_t held = m_batch_bytes - m_cut;
        if (held >= s_own_batch_bytes)
            return true;
        return held >= s_end_batch_bytes && m_runs_put != 0 &&
               held >= (m_offset + held) / m_runs_put * m_runs_untaken;
    }
    // The held pieces written, from m_cut bytes into the first: all of them,
    // or up to the last page end (the piece cut there held, its written
    // bytes skipped). Written pieces' room goes to the kept texts. After a
    // failed write nothing more is written.
    void write_own(bool all)
    {
        constexpr size_t s_page = 4096;
        size_t bytes = m_batch_bytes - m_cut;
        if (!all)
            bytes -= (m_offset + bytes) % s_page;
        m_parts.clear();
        size_t whole = 0;
        size_t cut = m_cut;
        for (size_t left = bytes; left > 0; ++whole)
        {
            RPT_PINOUT_TEXT &piece = m_batch[whole];
            const size_t take = std::min(left, piece.size() - cut);
            m_parts.push_back({piece.data() + cut, take});
            left -= take;
            if (cut + take < piece.size())
            {
                cut += take;
                break;
            }
            cut = 0;
        }
        if (!m_failed && !write_parts(m_fd, m_parts))
        {
            m_failed = true;
            m_out.setstate(std::ios_base::badbit);
        }
        m_offset += bytes;
        m_cut = cut;
        std::vector<RPT_PINOUT_TEXT> written;
        written.reserve(whole);
        for (size_t i = 0; i < whole; ++i)
        {
            m_batch_bytes -= m_batch[i].size();
            written.push_back(std::move(m_batch[i]));
        }
        m_batch.erase(m_batch.begin(), m_batch.begin() + static_cast<ptrdiff_t>(whole));
        KEPT_TEXTS::get().give(written);
    }
    std::ostream &m_out;
    bool m_started = false;
    KEPT_FILE_THREAD *m_kept = nullptr;
    // The file's descriptor while the caller writes the pieces itself.
    int m_fd = -1;
    // The file's size so far (as written by the caller), the bytes of the
    // first held piece already written, and whether a write failed.
    size_t m_offset = 0;
    size_t m_cut = 0;
    bool m_failed = false;
    std::vector<iovec> m_parts;
    // See runs_left.
    size_t m_runs_put = 0;
    size_t m_runs_untaken = 0;
    // Pieces not yet handed over or written.
    std::vector<RPT_PINOUT_TEXT> m_batch;
    size_t m_batch_bytes = 0;
};

bool rpt_pinout_is_left_side(const std::string &type_name)
{
    return rpt_contains(type_name, "_L") || rpt_contains(type_name, "_BL") || rpt_contains(type_name, "_TL") ||
           xcb_side(type_name) == 'L';
}

bool rpt_pinout_is_right_side(const std::string &type_name)
{
    return rpt_contains(type_name, "_R") || rpt_contains(type_name, "_BR") || rpt_contains(type_name, "_TR") ||
           xcb_side(type_name) == 'R';
}

bool rpt_pinout_is_transceiver_supply_net(std::string_view net)
{
    // Where "VCCE" starts one of the kinds, a word byte must follow it.
    auto word_byte = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    for (size_t at = net.find("VCCE"); at != std::string_view::npos; at = net.find("VCCE", at + 1))
    {
        const std::string_view rest = net.substr(at + 4);
        const size_t kind = rest.starts_with("HT") ? 2 : rest.starts_with("R") || rest.starts_with("T") ? 1 : 0;
        if (kind != 0 && rest.size() > kind && word_byte(rest[kind]))
            return true;
    }
    return false;
}

bool rpt_iterm_is_connected(const CDB_ATOM_ITERM *iterm) { return iterm != nullptr && iterm->is_connected(); }

std::string RPT_PINOUT_WRITER::pinout_file_path(const CMP_FACADE *facade)
{
    // The extension goes after the whole revision name ("rev.v2" gives
    // "rev.v2.pin"). A name that names no file in the folder is refused when
    // the file is opened; its path still shows in the warning.
    const std::string &revision = facade->get_revision_name();
    const std::string extension = FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_EXTENSION_TYPE_PIN_OUT);
    const std::string name = fio_revision_file_name(revision, extension.substr(1));
    FIO_PATH folder(gen_get_project_output_directory());
    folder.become_absolute();
    return (folder / (name.empty() ? revision + extension : name)).become_simplified().fullpath();
}

RPT_PINOUT_WRITER::RPT_PINOUT_WRITER(RPT_COLLECTOR *collector, RPT_DEVICE_INFO *device_info, CMP_FACADE *facade)
    : m_collector(collector), m_facade(facade)
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    RPT_ASSERT(device != NULL);
    m_device = device;
    m_basic_info = device->get_basic_info();
    m_pad_info = device->get_pad_info();
    m_pkg_info = device->get_pkg_info();
    RPT_ASSERT(m_pkg_info != NULL && m_pad_info != NULL && m_basic_info != NULL);

    m_base_device_family = m_facade->get_base_family_enum();
    m_user_device_family = m_basic_info->get_family_enum();
    RPT_ASSERT(m_base_device_family != DEV_FAMILY_INVALID && m_user_device_family != DEV_FAMILY_INVALID);

    m_device_info = device_info;
    m_cut_io = CUT_ATOM_IO::create_util(nullptr, m_base_device_family, 0);
    RPT_ASSERT(m_cut_io != NULL);

    RPT_ASSERT(m_facade->get_action_pt_instance() != NULL);
    m_action_pt_instance = m_facade->get_action_pt_instance();
    CDB_DB_ENTRIES *db_entries = CDB_CMP_ENTRY::get_db_entries(m_action_pt_instance);
    RPT_ASSERT(db_entries != NULL);
    m_cdb_chip = db_entries->get_chip_db_entry();
    m_atom_netlist = m_cdb_chip != nullptr ? m_cdb_chip->get_atom_netlist() : nullptr;
    RPT_ASSERT(m_cdb_chip != NULL && m_atom_netlist != NULL);

    m_has_migration = m_collector->is_migration_pin_id_reported() && m_collector->migration_targets_share_pin_frame();
    // Whether a bonded pad has a location type is found by write's pass
    // over the pins.
    m_has_termination = m_user_device_family == 70 || m_user_device_family == 11;
    m_has_bus_hold =
        m_basic_info->is_valid_bool_enum(s_basic_bool_bus_hold) && m_basic_info->get_bool_data(s_basic_bool_bus_hold);
    m_has_weak_pull_up = m_basic_info->is_valid_bool_enum(s_basic_bool_weak_pull_up) &&
                         m_basic_info->get_bool_data(s_basic_bool_weak_pull_up);
    const int mode = reserve_mode();
    if (mode < 0 || mode > 5)
        RPT_INTERNAL_ERROR("Unknown programming mode");
    m_reserved_pin_text = s_reserved_mode_texts[mode];

    m_table = rdb_create_table(RDB_ALL_PACKAGE_PIN_TABLE_NAME);
    m_path = pinout_file_path(m_facade);
    if (m_device_info != nullptr)
        m_pinout_flags = m_device_info->pinout_column_switches;
}

RPT_PINOUT_WRITER::~RPT_PINOUT_WRITER()
{
    CUT_ATOM_IO::destroy_util(m_cut_io);
    m_voltage_fixed_pins.clear();
    // A file that write did not complete never replaces the old one.
    m_stream.discard();
    // Only a write that failed half-way still holds its table.
    delete m_table;
    KEPT_ATOM_SLOTS::get().give(m_atom_by_pad);
}

int RPT_PINOUT_WRITER::reserve_mode() const { return static_cast<int>(m_cdb_chip->get_unused_pins_reserved_mode()); }

const CDB_ATOM_NODE *RPT_PINOUT_WRITER::atom_on_pad(int pad_id) const
{
    return pad_id >= 0 && static_cast<size_t>(pad_id) < m_atom_by_pad.size() ? m_atom_by_pad[static_cast<size_t>(pad_id)]
                                                                              : nullptr;
}

// The file is written under a temporary name and renamed into place when
// complete; a revision name that is no plain file name writes nothing. The
// file is opened beside the pins' first pass (off the caller's path), so
// why it could not be is answered rather than posted (null when open).
const char *RPT_PINOUT_WRITER::open_file()
{
    if (!fio_is_plain_file_name(m_facade->get_revision_name()))
        return "File name is not a plain file name...";
    m_stream.open_replacing(m_path);
    return m_stream ? nullptr : "File might already exist & be write-protected...";
}

void RPT_PINOUT_WRITER::report_unopened_file(const char *reason) const
{
    rpt_debug_printf(2, "***** %s *****", ("Can't open pinout file " + m_path + " for writing.").c_str());
    rpt_debug_printf(2, "***** %s", reason);
}

void RPT_PINOUT_WRITER::report_unwritten_file()
{
    std::unique_ptr<MSG_W> warning(new_WRPT_PINOUT_FILE_NOT_WRITTEN(m_path));
    warning->post();
}

namespace
{
// A number threads wait on: its waiters spin a while first (the waits here
// are short: for a piece or a run of pins, or the caller's part between
// them), then sleep until it changes; a change wakes them only when some
// sleep (the call into the kernel is most of a change's cost otherwise).
class WAIT_WORD
{
public:
    uint32_t load() const { return m_value.load(std::memory_order_acquire); }
    void store(uint32_t value)
    {
        m_value.store(value, std::memory_order_seq_cst);
        if (m_sleepers.load(std::memory_order_seq_cst) != 0)
            m_value.notify_all();
    }
    // Adds one and answers the number before.
    uint32_t add()
    {
        const uint32_t before = m_value.fetch_add(1, std::memory_order_seq_cst);
        if (m_sleepers.load(std::memory_order_seq_cst) != 0)
            m_value.notify_all();
        return before;
    }
    // Waits until done(value); answers the value.
    template <typename DONE> uint32_t wait_for(DONE done) const
    {
        constexpr int s_spins = 4096;
        for (int spin = 0; spin < s_spins; ++spin)
        {
            const uint32_t value = load();
            if (done(value))
                return value;
            __builtin_ia32_pause();
        }
        // A change made after the count is seen by the load below, or
        // wakes this thread.
        m_sleepers.fetch_add(1, std::memory_order_seq_cst);
        uint32_t value = m_value.load(std::memory_order_seq_cst);
        while (!done(value))
        {
            m_value.wait(value, std::memory_order_seq_cst);
            value = m_value.load(std::memory_order_seq_cst);
        }
        m_sleepers.fetch_sub(1, std::memory_order_relaxed);
        return value;
    }

private:
    std::atomic<uint32_t> m_value{0};
    mutable std::atomic<uint32_t> m_sleepers{0};
};

// The pins' first pass (pieces, side by side) and then their runs of name
// order (worked on side by side, handed on in order by this thread), with
// helpers taken once for both: sleeping worker threads are woken once a
// write, and a helper done with the pass waits for the runs while this
// thread joins what the pass found. A run's slot (run % SLOTS) is free once
// the run before it there is handed on; with this many slots a helper waits
// for one only when a run's turn is far behind.
class PINOUT_PHASES
{
public:
    static constexpr uint32_t SLOTS = 128;

    // Pieces from gated on are started once open_gate is called and the
    // first ones are done. Before any piece, the sample pieces (which may
    // not throw).
    PINOUT_PHASES(size_t samples, size_t pieces, size_t gated, size_t first)
        : m_samples(samples), m_pieces(pieces), m_gated(gated), m_first(first)
    {
    }
    void open_gate() { m_gate.store(1); }

    // This thread's part of the sample pieces, then a wait for the helpers'
    // last ones.
    template <typename SAMPLE> void samples(const SAMPLE &sample)
    {
        do_samples(sample);
        m_samples_done.wait_for([this](uint32_t done) { return done == m_samples; });
    }
    // A helper's part: sample pieces and pieces of the pass while there are
    // any, then runs.
    template <typename SAMPLE, typename PIECE, typename RUN>
    void help(const SAMPLE &sample, const PIECE &piece, const RUN &run)
    {
        do_samples(sample);
        do_pieces(piece);
        if (m_phase.wait_for([](uint32_t phase) { return phase != PASS; }) != RUNS)
            return;
        for (;;)
        {
            uint32_t mine = 0;
            const uint32_t next = m_next_run.load(std::memory_order_relaxed);
            if (next >= m_runs)
                return;
            if (claim(mine))
                work(run, mine);
            else
                m_put.wait_for([next](uint32_t put) { return put == s_put_ended || next < put + SLOTS; });
        }
    }
    // This thread's pass: pieces while there are any, then a wait for the
    // helpers' last ones; rethrows the first exception of a piece (no piece
    // is started after it).
    template <typename PIECE> void pass(const PIECE &piece)
    {
        do_pieces(piece);
        m_pieces_done.wait_for([this](uint32_t done) { return done == m_pieces; });
        if (m_piece_error)
            std::rethrow_exception(m_piece_error);
    }
    // The helpers start on the runs (this many).
    void start_runs(uint32_t runs)
    {
        m_runs = runs;
        m_phase.store(RUNS);
    }
    // This thread's part of the runs: each run handed on (put(slot)) in
    // order; while a run's turn has not come, other runs worked on. A run's
    // exception is rethrown at its turn.
    template <typename RUN, typename PUT> void give_out(const RUN &run, PUT &&put)
    {
        const uint32_t runs = m_runs;
        for (uint32_t turn = 0; turn < runs; ++turn)
        {
            SLOT &slot = m_slots[turn % SLOTS];
            while (slot.done.load() != turn + 1)
            {
                uint32_t mine = 0;
                if (claim(mine))
                    work(run, mine);
                else
                    slot.done.wait_for([turn](uint32_t done) { return done == turn + 1; });
            }
            if (slot.error)
                std::rethrow_exception(slot.error);
            put(turn % SLOTS);
            m_put.store(turn + 1);
        }
    }
    // The runs no thread has taken yet.
    uint32_t runs_untaken() const { return m_runs - std::min(m_next_run.load(std::memory_order_relaxed), m_runs); }
    // No piece or run is taken after this; helpers waiting return.
    void end()
    {
        m_piece_failed.store(true, std::memory_order_relaxed);
        m_next_run.store(s_no_run, std::memory_order_relaxed);
        m_gate.store(1);
        m_phase.store(ENDED);
        m_put.store(s_put_ended);
    }

private:
    enum : uint32_t
    {
        PASS,
        RUNS,
        ENDED
    };
    static constexpr uint32_t s_no_run = UINT32_MAX;
    static constexpr uint32_t s_put_ended = UINT32_MAX;
    struct alignas(64) SLOT
    {
        std::exception_ptr error;
        // The number of the run worked on last, plus one; 0 before the first.
        WAIT_WORD done;
    };

    template <typename SAMPLE> void do_samples(const SAMPLE &sample)
    {
        static_assert(noexcept(sample(size_t{0})));
        for (size_t i = m_next_sample.fetch_add(1, std::memory_order_relaxed); i < m_samples;
             i = m_next_sample.fetch_add(1, std::memory_order_relaxed))
        {
            sample(i);
            m_samples_done.add();
        }
    }
    template <typename PIECE> void do_pieces(const PIECE &piece)
    {
        for (size_t i = m_next_piece.fetch_add(1, std::memory_order_relaxed); i < m_pieces;
             i = m_next_piece.fetch_add(1, std::memory_order_relaxed))
        {
            if (i >= m_gated)
            {
                m_gate.wait_for([](uint32_t open) { return open != 0; });
                m_first_done.wait_for([this](uint32_t done) { return done == m_first; });
            }
            if (!m_piece_failed.load(std::memory_order_relaxed))
            {
                try
                {
                    piece(i);
                }
                catch (...)
                {
                    if (!m_piece_failed.exchange(true, std::memory_order_relaxed))
                        m_piece_error = std::current_exception();
                }
            }
            if (i < m_first)
                m_first_done.add();
            m_pieces_done.add();
        }
    }
    // Takes the next run if there is one and its slot is free.
    bool claim(uint32_t &run)
    {
        const uint32_t put = m_put.load();
        uint32_t next = m_next_run.load(std::memory_order_relaxed);
        while (next < m_runs && put != s_put_ended && next < put + SLOTS)
        {
            if (m_next_run.compare_exchange_weak(next, next + 1, std::memory_order_relaxed))
            {
                run = next;
                return true;
            }
        }
        return false;
    }
    template <typename RUN> void work(const RUN &run, uint32_t number)
    {
        SLOT &slot = m_slots[number % SLOTS];
        slot.error = nullptr;
        try
        {
            run(number, number % SLOTS);
        }
        catch (...)
        {
            slot.error = std::current_exception();
        }
        slot.done.store(number + 1);
    }

    const size_t m_samples;
    const size_t m_pieces;
    const size_t m_gated;
    const size_t m_first;
    uint32_t m_runs = 0;
    std::exception_ptr m_piece_error;
    SLOT m_slots[SLOTS];
    alignas(64) std::atomic<size_t> m_next_sample{0};
    alignas(64) WAIT_WORD m_samples_done;
    alignas(64) std::atomic<size_t> m_next_piece{0};
    alignas(64) WAIT_WORD m_pieces_done;
    alignas(64) WAIT_WORD m_gate;
    alignas(64) WAIT_WORD m_first_done;
    std::atomic<bool> m_piece_failed{false};
    alignas(64) WAIT_WORD m_phase;
    alignas(64) std::atomic<uint32_t> m_next_run{0};
    alignas(64) WAIT_WORD m_put;
};
} // namespace

namespace
{
// The most cells a pin-out row has (see put_cells).
constexpr size_t s_most_row_cells = 16;
} // namespace

// The runs of name order given out: a run's pins gathered from every block
// and sorted, then each pin's line and rows made as the row builders go, its
// debug lines and fault kept (by any thread); the run's events, rows and
// lines handed on (by the caller), in name order.
class RPT_PINOUT_WRITER::EMIT_RUNS
{
public:
    EMIT_RUNS(RPT_PINOUT_WRITER &writer, const std::span<std::string_view> &keys) : m_writer(writer), m_keys(keys) {}
    // The slots' room of lines (written by the caller, or of runs not
    // handed on) is kept for the next runs.
    ~EMIT_RUNS()
    {
        SORT_ROOM *rooms[2 * PINOUT_PHASES::SLOTS];
        size_t count = 0;
        for (EMIT_SLOT &slot : m_slots)
        {
            if (slot.text.capacity() != 0)
                KEPT_TEXTS::get().give(slot.text);
            for (SORT_ROOM *room : {&slot.pins, &slot.merged})
                if (room->capacity() != 0)
                    rooms[count++] = room;
        }
        KEPT_PINS::get().give(std::span<SORT_ROOM *const>(rooms, count));
    }
    EMIT_RUNS(const EMIT_RUNS &) = delete;
    EMIT_RUNS &operator=(const EMIT_RUNS &) = delete;
    // Before the first run, by the caller: the slots' rows are measured as
    // the table's.
    void start()
    {
        m_vref_as_power = m_writer.m_pad_info->is_valid_bool_enum(s_pad_info_bool_vref_as_power) &&
                          m_writer.m_pad_info->get_bool_data(s_pad_info_bool_vref_as_power);
        const RPT_PINOUT_WRITER &w = m_writer;
        // The cells of every row (see put_cells).
        const size_t columns = 8 + size_t{w.m_has_migration} + w.m_has_location_type + w.m_has_termination +
                               w.m_has_bus_hold + w.m_has_weak_pull_up + w.m_has_package_delay;
        for (EMIT_SLOT &slot : m_slots)
        {
            slot.rows.emplace(*m_writer.m_table);
            slot.columns = columns;
        }
        // Each used slot's room for the pins and rows of its largest run,
        // made here: made by the runs' threads, it was a few allocations a
        // run, whose sizes varied with the runs each thread took, and their
        // heaps grew page by page for several writes.
        const uint32_t runs = static_cast<uint32_t>(w.m_splitters.size() + 1);
        size_t most_pins[PINOUT_PHASES::SLOTS] = {};
        for (uint32_t run = 0; run < runs; ++run)
        {
            size_t pins = 0;
            for (const PIN_BLOCK &block : w.m_pin_blocks)
                pins += block.run_begin[run + 1] - block.run_begin[run];
            size_t &most = most_pins[run % PINOUT_PHASES::SLOTS];
            most = std::max(most, pins);
        }
        SORT_ROOM *rooms[2 * PINOUT_PHASES::SLOTS];
        size_t count = 0;
        for (uint32_t s = 0; s < PINOUT_PHASES::SLOTS; ++s)
            if (most_pins[s] != 0)
                for (SORT_ROOM *room : {&m_slots[s].pins, &m_slots[s].merged})
                    rooms[count++] = room;
        KEPT_PINS::get().take(std::span<SORT_ROOM *const>(rooms, count));
        for (uint32_t s = 0; s < PINOUT_PHASES::SLOTS; ++s)
        {
            if (most_pins[s] == 0)
                continue;
            EMIT_SLOT &slot = m_slots[s];
            slot.pins.reserve(most_pins[s]);
            slot.merged.reserve(most_pins[s]);
            slot.rows->reserve(most_pins[s], s_most_row_cells);
        }
    }
    void work(uint32_t run, uint32_t slot);
    void put(uint32_t slot, RPT_PINOUT_PIECE_WRITER &pieces);
    // The slots' pin lists (each a run's or two a write).
    using KEPT_PINS = KEPT_ROOM<SORT_ROOM, size_t{2} << 20, 2 * PINOUT_PHASES::SLOTS>;

private:
    RPT_PINOUT_WRITER &m_writer;
    const std::span<std::string_view> &m_keys;
    bool m_vref_as_power = false;
    EMIT_SLOT m_slots[PINOUT_PHASES::SLOTS];
};

namespace
{
// Rows a stage holds, of at most this many cells; room for the texts the
// rows held themselves, at first.
constexpr size_t s_stage_rows = 64;
constexpr size_t s_stage_cells = s_most_row_cells;
constexpr size_t s_stage_own_bytes = 4096;
} // namespace

struct RPT_PINOUT_WRITER::ROW_STAGE
{
    // The staged rows' cells, one row after another: the first used of
    // room for s_stage_rows rows.
    std::vector<std::string_view> texts = std::vector<std::string_view>(s_stage_rows * s_stage_cells);
    size_t used = 0;
    // The texts of their own that the staged rows held, copied: the first
    // own_used bytes.
    RPT_PINOUT_TEXT own = RPT_PINOUT_TEXT(s_stage_own_bytes);
    size_t own_used = 0;
};

RDB_TABLE_OBJECT *RPT_PINOUT_WRITER::write()
{
    m_reserve_mode = reserve_mode();
    m_to_file = m_facade->get_suppress_pin_file() == 0;
    if (!m_to_file && FIO_FILE_SYSTEM::exists(FIO_PATH(m_path)) && !FIO_FILE_SYSTEM::remove(FIO_PATH(m_path)))
    {
        rpt_debug_printf(2, "***** %s *****", ("Can't remove pinout file " + m_path).c_str());
        rpt_debug_printf(2, "***** File might be write-protected...");
    }

    const int pin_count = m_pkg_info->get_number_of_pins();
    const size_t pins = static_cast<size_t>(std::max(pin_count, 0));
    take_pin_blocks(m_pin_blocks);
    m_block_pins = std::max(s_pin_block_pins, (pins + s_pin_blocks - 1) / s_pin_blocks);
    m_pin_blocks.resize((pins + m_block_pins - 1) / m_block_pins);
    const int banks = m_pad_info->is_valid_int_enum(4) ? m_pad_info->get_int_data(4) : 0;
    const size_t bank_count = static_cast<size_t>(std::max(banks, 0));
    constexpr size_t s_pad_block = 1024;
    m_pad_count = static_cast<size_t>(std::max(m_pad_info->get_number_of_pads(), 0));
    // Each pad's bits are written by the pass before they are read: their
    // room is not cleared first.
    m_pad_bits.reset(new PAD_BITS[std::max<size_t>(m_pad_count, 1)]);
    m_pad_legend.reset(new uint8_t[std::max<size_t>(m_pad_count, 1)]);
    m_pad_id_texts.reset(new PAD_ID_TEXT[std::max<size_t>(m_pad_count, 1)]);
    const size_t pad_blocks = (m_pad_count + s_pad_block - 1) / s_pad_block;
    // The room the pass's pieces fill is made here, on this thread: what a
    // helper allocates and this thread frees is lost to the helper's heap,
    // which grows a page at a time (a mapping change that stops every
    // thread) a few writes later.
    std::vector<std::vector<char>> pad_block_banks(m_to_file ? pad_blocks : 0, std::vector<char>(2 * bank_count));
    // The file's texts: their room is made whole in the first write (about
    // twice a line's 110 bytes a pin: room of a power of two, a quarter
    // more than a run needs, and pieces in flight), not a chunk at a time
    // in later writes, as the blocks given back settle on their sizes.
    constexpr size_t s_text_bytes_per_pin = 256;
    if (m_to_file)
        rpt_pinout_text_reserve(pins * s_text_bytes_per_pin);
    m_bank_table.reserve(bank_count);
    m_vccio_table.reserve(bank_count);
    m_voltage_table.reserve(s_voltage_table);
    KEPT_PIN_NAMES pin_names;
    std::atomic<bool> package_delay{false};
    const char *unopened = nullptr;
    // The pins' sort keys by pin id, in the room kept for the records.
    std::span<std::string_view> keys;
    SPLITTER_INDEX splitter_index;

    // The pins' pass, side by side, in pieces: the ones that need no sort
    // keys first (the netlist's pins by pad; the pads in blocks of the order
    // stored: their bits by pad id and, for the legend, their banks of
    // transceiver pads and of VCCIO3V pads; the file opened; the tables of
    // banks and voltages), which the helpers start on while this thread
    // chooses the splitters of name order; then, once the netlist's pins
    // and the pads' blocks are done too, whether a netlist pin asks for the
    // package delay, and the pins in blocks of the order they are stored
    // (their sort keys, runs of name order, their one pad's copy, what the
    // legend and the columns need of the bonded pads, and the supply pins of
    // the transceiver side scan's type when it is made).
    const size_t piece_netlist = 0;
    const size_t first_pad_piece = piece_netlist + 1;
    const size_t piece_open = first_pad_piece + pad_blocks;
    const size_t piece_numbers = piece_open + 1;
    const size_t piece_package_delay = piece_numbers + 1;
    const size_t free_pieces = piece_package_delay;
    const size_t pin_pieces = piece_package_delay + 1;
    auto pass_piece = [&](size_t index) {
        if (index >= pin_pieces)
            return scan_pin_block(index - pin_pieces, keys, splitter_index);
        if (index == piece_netlist)
            return find_netlist_pins(pin_names.names);
        if (index == piece_package_delay)
            return find_package_delay(pin_names.names, package_delay);
        if (index == piece_open)
        {
            if (m_to_file)
                unopened = open_file();
            return;
        }
        if (index == piece_numbers)
            return make_number_tables();
        const size_t block = index - first_pad_piece;
        const size_t first = block * s_pad_block;
        const size_t last = std::min(m_pad_count, first + s_pad_block);
        // The ids' texts: the block's first made by to_chars, each next one
        // the one before counted up by one in place (to_chars a pad cost
        // several times as much).
        PAD_ID_TEXT id{};
        id.size = static_cast<uint8_t>(std::to_chars(std::begin(id.text), std::end(id.text), first).ptr - id.text);
        // The pads lie one after another, their items (the bank) elsewhere:
        // those are hinted a few pads ahead.
        constexpr size_t s_items_ahead = 4;
        for (size_t i = first; i < std::min(last, first + s_items_ahead); ++i)
            m_pad_info->get_pad(static_cast<int>(i))->prefetch_items();
        for (size_t i = first; i < last; ++i)
        {
            if (i + s_items_ahead < last)
                m_pad_info->get_pad(static_cast<int>(i + s_items_ahead))->prefetch_items();
            const DEV_PAD &pad = *m_pad_info->get_pad(static_cast<int>(i));
            m_pad_bits[i] = pad_bits(&pad);
            m_pad_legend[i] = pad_legend_bits(pad);
            if (i != first)
            {
                size_t at = id.size;
                while (at > 0 && id.text[at - 1] == '9')
                    id.text[--at] = '0';
                if (at > 0)
                    ++id.text[at - 1];
                else
                {
                    // All nines: a 1 before as many zeros (an id below the
                    // pad count, an int, has room).
                    std::memmove(id.text + 1, id.text, id.size);
                    id.text[0] = '1';
                    ++id.size;
                }
            }
            m_pad_id_texts[i] = id;
        }
        if (!m_to_file)
            return;
        // Two marks a bank: a transceiver pad, a VCCIO3V pad.
        std::vector<char> &marks = pad_block_banks[block];
        marks.assign(2 * bank_count, 0);
        for (size_t i = first; i < last; ++i)
        {
            const PAD_BITS &bits = m_pad_bits[i];
            if (!((bits.valid_ints >> 2) & 1u) || bits.bank < 0 || bits.bank >= banks)
                continue;
            const size_t bank = static_cast<size_t>(bits.bank);
            // Booleans 74 and 75 on (a value is never on without its valid
            // bit).
            if ((bits.bools[1] >> (74 - 64)) & 3u)
                marks[2 * bank] = 1;
            else if (m_pad_info->get_pad(static_cast<int>(i))->is_valid_bool_enum(169))
                marks[2 * bank + 1] = 1;
        }
    };

    // The pass, then (once the legend and the columns are known) the runs,
    // with helpers taken once for both, before this thread's part of the
    // pass (their wake-up is long beside it); the file's pieces handed on
    // as the runs are, in name order.
    const size_t pass_pieces = pin_pieces + m_pin_blocks.size();
    const size_t runs = std::max<size_t>(pins / s_run_pins, 1);
    const size_t sample_pieces = size_splitter_samples(pins);
    auto sample_piece = [this](size_t piece) noexcept { read_splitter_samples(piece); };
    PINOUT_PHASES phases(sample_pieces, pass_pieces, free_pieces, first_pad_piece + pad_blocks);
    RPT_PINOUT_PIECE_WRITER pieces(m_stream);
    EMIT_RUNS emit(*this, keys);
    std::exception_ptr error;
    cpu_run_beside_helpers(
        cpu_helper_threads(std::max(pass_pieces, runs)),
        [&] {
            phases.help(sample_piece, pass_piece, [&](uint32_t run, uint32_t slot) { emit.work(run, slot); });
        },
        [&]() noexcept {
            try
            {
                // What the pins' blocks need: each key is written by the
                // pass before it is read, each record too (their room is
                // not cleared first), and the splitters.
                m_pin_data.reset(take_pin_room(pins));
                m_pin_pads = reinterpret_cast<PIN_PAD *>(m_pin_data.get() + pins);
                m_pin_records = pins;
                keys = std::span<std::string_view>(reinterpret_cast<std::string_view *>(m_pin_pads + pins), pins);
                phases.samples(sample_piece);
                choose_splitters();
                splitter_index.make(m_splitter_prefixes);
                phases.open_gate();
                phases.pass(pass_piece);
                join_pass(unopened, package_delay.load(), bank_count, pad_block_banks, keys);
                emit.start();
                phases.start_runs(static_cast<uint32_t>(m_splitters.size() + 1));
                write_head();
                if (m_to_file)
                    pieces.write(m_out);
                uint32_t put = 0;
                phases.give_out([&](uint32_t run, uint32_t slot) { emit.work(run, slot); },
                                [&](uint32_t slot) {
                                    pieces.runs_left(++put, phases.runs_untaken());
                                    emit.put(slot, pieces);
                                });
            }
            catch (...)
            {
                error = std::current_exception();
            }
            phases.end();
        });
    if (error)
        std::rethrow_exception(error);
    pieces.finish();
    keep_pin_blocks(m_pin_blocks);
    m_pin_pads = nullptr;
    m_pin_records = 0;
    m_pin_data.reset();

    if (m_pkg_info->is_valid_bool_enum(s_pkg_bool_exposed_pad) && m_pkg_info->get_bool_data(s_pkg_bool_exposed_pad))
        write_pin_row("", "GND", "EPAD", "", "", "", "", "", "", "--", "", "--", "--", "--", "", m_to_file);

    if (m_to_file)
    {
        m_stream.write(m_out.data(), static_cast<std::streamsize>(m_out.size()));
        m_out.clear();
    }
    if (m_to_file && !m_stream.commit())
    {
        rpt_debug_printf(2, "***** %s *****", ("Can't write pinout file " + m_path).c_str());
        report_unwritten_file();
    }
    return std::exchange(m_table, nullptr);
}

// The first pin atom on each pad, and the pins' names (for
// find_package_delay).
void RPT_PINOUT_WRITER::find_netlist_pins(std::vector<const HDB_INSTANCE_NAME *> &pin_names)
{
    if (m_atom_by_pad.capacity() == 0)
        KEPT_ATOM_SLOTS::get().take(m_atom_by_pad);
    m_atom_by_pad.assign(static_cast<size_t>(std::max(m_pad_info->get_number_of_pads(), 0)), nullptr);
    pin_names.clear();
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        RPT_ASSERT(atom != NULL);
        if (!atom->is_pin())
            continue;
        const int pad_id = m_pad_info->get_pad_id_by_global_id(atom->get_location_index());
        // The first atom on a pad keeps it.
        if (pad_id >= 0 && static_cast<size_t>(pad_id) < m_atom_by_pad.size() &&
            m_atom_by_pad[static_cast<size_t>(pad_id)] == nullptr)
            m_atom_by_pad[static_cast<size_t>(pad_id)] = atom;
        // A pin of a text netlist may have no instance name, and so no
        // assignment.
        if (const HDB_INSTANCE_NAME *iname = atom->get_instance_name())
            pin_names.push_back(iname);
    }

    // Asked once, and only when some pad has a design pin that it concerns.
    if (std::any_of(m_atom_by_pad.begin(), m_atom_by_pad.end(), [](const CDB_ATOM_NODE *a) { return a != nullptr; }))
        m_add_pin_prefixes = cfg_is_on("rpt_add_pin_prefixes", false);
}

// Whether some pin asks for the package delay (its pins' names asked once
// all are found).
void RPT_PINOUT_WRITER::find_package_delay(const std::vector<const HDB_INSTANCE_NAME *> &pin_names,
                                           std::atomic<bool> &package_delay) const
{
    for (const HDB_INSTANCE_NAME *name : pin_names)
    {
        const HDB_OPTION *option = HDB_DERIVED_OPTION<1, 0>::get_single_option(name, RPT_PACKAGE_DELAY_OPTION, true);
        if (option != nullptr && option->get_bool_value())
        {
            package_delay.store(true, std::memory_order_relaxed);
            return;
        }
    }
}

// What the pins' pass found, joined: the legend's and the columns' findings,
// the transceiver side scan and the migration voltages; then the lines'
// layout and the table's header row.
void RPT_PINOUT_WRITER::join_pass(const char *unopened, bool package_delay, size_t bank_count,
                                  const std::vector<std::vector<char>> &pad_block_banks,
                                  std::span<const std::string_view> keys)
{
    if (unopened != nullptr)
        report_unopened_file(unopened);
    m_has_package_delay = package_delay;
    m_bonded_banks.assign(bank_count, false);
    m_transceiver_banks.assign(bank_count, false);
    m_vccio3v_banks.assign(bank_count, false);
    for (const std::vector<char> &marks : pad_block_banks)
    {
        for (size_t bank = 0; bank < bank_count; ++bank)
        {
            if (marks[2 * bank])
                m_transceiver_banks[bank] = true;
            if (marks[2 * bank + 1])
                m_vccio3v_banks[bank] = true;
        }
    }
    for (const PIN_BLOCK &block : m_pin_blocks)
    {
        m_has_location_type = m_has_location_type || block.has_location_type;
        m_transceiver_gnd_pads = m_transceiver_gnd_pads || block.transceiver_gnd_pads;
        for (size_t bank = 0; bank < block.bonded_banks.size(); ++bank)
        {
            if (block.bonded_banks[bank])
                m_bonded_banks[bank] = true;
        }
    }
    // The transceiver side scan reads only the supply pins of its type, in
    // name order: a stable sort of those pins alone by their keys keeps the
    // order they have among all pins.
    if (m_pinout_flags.rref_usage)
    {
        std::vector<std::pair<std::string, int>> supply_pins;
        for (const PIN_BLOCK &block : m_pin_blocks)
        {
            for (int pin : block.side_supplies)
                supply_pins.emplace_back(std::string(keys[static_cast<size_t>(pin)]), pin);
        }
        std::stable_sort(supply_pins.begin(), supply_pins.end(),
                         [](const auto &a, const auto &b) { return name_key_compare(a.first, b.first) < 0; });
        scan_powered_sides(supply_pins);
    }
    fix_migration_voltages();
    make_line_layout();

    // A row a pin (one a pad of pins of several), the header and the exposed
    // pad's: the table's list of rows is made once, in room kept for it.
    // The header's line is the head's last (see write_head).
    m_table->reserve_rows(keys.size() + 2);
    write_pin_row(RDB_PIN_PAD_ID, RDB_PIN_NAME_USAGE, RDB_PIN_LOCATION, RDB_PIN_MIGRATION_LOCATION, RDB_PIN_DIRECTION,
                  RDB_PIN_IO_STANDARD, RDB_PIN_VOLTAGE, RDB_PIN_IO_BANK, RDB_PIN_USER_ASSIGNMENT,
                  RDB_PIN_LOCATION_TYPE, RDB_TERMINATION, RDB_PIN_BUS_HOLD, RDB_PIN_WEAK_PULL_UP,
                  RDB_PIN_PACKAGE_DELAY, "", m_to_file);
}

// The file's head: the legend, the chip's lines, then the table's header
// line (made by join_pass) and its rule. The runs read none of it: it is
// made while the helpers start on them.
void RPT_PINOUT_WRITER::write_head()
{
    if (!m_to_file)
        return;
    const bool migration_targets = m_collector->is_migration_pin_id_reported();
    std::string migration_list;
    if (migration_targets)
    {
        for (const std::string &device : m_collector->get_targeted_migration_devices())
            migration_list += (migration_list.empty() ? "" : ", ") + device;
    }
    std::string header = std::move(m_out);
    m_out = std::string();
    m_out.reserve(16384);
    const std::string version_line = ver_get_lumeta_product_name() + " " + ver_get_full_version(true) + "\n";
    write_legend();
    const std::string chip_line = "CHIP  \"" + m_action_pt_instance->get_name() + "\"  ASSIGNED TO AN: " +
                                  m_cdb_chip->get_device_name() + "\n\n";
    m_out += version_line;
    m_out += chip_line;
    if (migration_targets)
        m_out += "Device Migration List: \"" + migration_list + "\"\n";
    m_out += header;
    const int dashes = m_has_migration ? (m_has_package_delay ? 157 : 141) : (m_has_package_delay ? 125 : 109);
    m_out.append(static_cast<size_t>(dashes), '-');
    m_out += '\n';
}

namespace
{
// A pin's internal error while its run is given out: kept, and reported
// when the pin's turn in name order comes.
struct PIN_FAULT
{
    const char *text;
    const char *file;
    int line;
};

template <typename ENTRY>
bool name_before(const ENTRY &a, std::string_view a_key, const ENTRY &b, std::string_view b_key)
{
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix;
    const int order = name_key_compare(a_key, b_key);
    return order != 0 ? order < 0 : a.pin < b.pin;
}

// Sorts items that mostly come in a few ascending stretches (a run gathers
// each block's share of its pins in the order stored, and pins stored about
// in name order give shares that follow one another): the stretches are
// merged, a pair at a time through merged (whose room is swapped in), with
// far fewer compares than a sort; items of many stretches are sorted.
// less is a strict total order, so both give the same order.
template <typename ITEMS, typename LESS> void sort_stretches(ITEMS &items, ITEMS &merged, const LESS &less)
{
    constexpr size_t s_most_stretches = 8;
    size_t starts[s_most_stretches];
    size_t count = 1;
    starts[0] = 0;
    for (size_t i = 1; i < items.size(); ++i)
    {
        if (!less(items[i], items[i - 1]))
            continue;
        if (count == s_most_stretches)
            return std::sort(items.begin(), items.end(), less);
        starts[count++] = i;
    }
    const auto at = [&items](size_t i) { return items.begin() + static_cast<ptrdiff_t>(i); };
    while (count > 1)
    {
        merged.resize(items.size());
        size_t pairs = 0;
        for (size_t k = 0; k < count; k += 2)
        {
            const size_t from = starts[k];
            const size_t middle = k + 1 < count ? starts[k + 1] : items.size();
            const size_t to = k + 2 < count ? starts[k + 2] : items.size();
            std::merge(at(from), at(middle), at(middle), at(to), merged.begin() + static_cast<ptrdiff_t>(from), less);
            starts[pairs++] = from;
        }
        items.swap(merged);
        count = pairs;
    }
}
} // namespace

[[gnu::tls_model("initial-exec")]] thread_local RPT_PINOUT_WRITER::EMIT_SLOT *RPT_PINOUT_WRITER::s_slot = nullptr;
const std::string_view RPT_PINOUT_WRITER::s_none = RDB_NONE;
const std::string_view RPT_PINOUT_WRITER::s_no = RDB_NO;
const std::string_view RPT_PINOUT_WRITER::s_yes = RDB_YES;
const std::string_view RPT_PINOUT_WRITER::s_row_io = RDB_ROW_IO;
const std::string_view RPT_PINOUT_WRITER::s_column_io = RDB_COLUMN_IO;
const std::string_view RPT_PINOUT_WRITER::s_weak_pull_up = RDB_WEAK_PULL_UP;

void RPT_PINOUT_WRITER::pin_fault(const char *text, const char *file, int line) const
{
    if (s_slot != nullptr)
        throw PIN_FAULT{text, file, line};
    MSG_INTERNAL_ERROR::report(text, "RPT", file, line);
}

void RPT_PINOUT_WRITER::pin_debug(unsigned level, const char *format, ...) const
{
    va_list args;
    va_start(args, format);
    if (EMIT_SLOT *slot = s_slot)
        slot->events.push_back({level, mem_vsprintf(format, args), nullptr, 0, nullptr});
    else
        msg_local_vdebug("RPT", static_cast<MSG_D_LEVEL>(level), format, args);
    va_end(args);
}

uint8_t RPT_PINOUT_WRITER::pad_legend_bits(const DEV_PAD &pad)
{
    // Every boolean asked is below 128: read from the pad's masks.
    const DEV_ITEM_SET::MASK &valid = pad.valid_bool_mask();
    const DEV_ITEM_SET::MASK &on = pad.bool_value_mask();
    auto has = [](const DEV_ITEM_SET::MASK &mask, int item) { return ((mask[item >> 6] >> (item & 63)) & 1u) != 0; };
    uint8_t bits = 0;
    // Any of booleans 1 to 4 valid: a location type.
    if ((valid[0] & 0x1e) != 0)
        bits |= PAD_LOCATION_TYPE;
    if (has(on, 0) && has(on, 7))
        bits |= PAD_BONDED_USER;
    if (has(on, 0) && has(valid, 63) && !has(on, 63) && has(valid, 54) && !has(on, 54) && (has(on, 74) || has(on, 75)))
        bits |= PAD_TRANSCEIVER_GND;
    return bits;
}

void RPT_PINOUT_WRITER::scan_bonded_pad(int pad_id, PIN_BLOCK &block) const
{
    if (pad_id < 0 || static_cast<size_t>(pad_id) >= m_pad_count)
        return;
    const uint8_t bits = m_pad_legend[static_cast<size_t>(pad_id)];
    const PAD_BITS &pad = m_pad_bits[static_cast<size_t>(pad_id)];
    if (bits & PAD_LOCATION_TYPE)
        block.has_location_type = true;
    // A bank is bonded where a bonded user pad of this pin sits (the rule
    // of CUT_ATOM_IO::find_io_banks_bonded).
    if ((bits & PAD_BONDED_USER) && ((pad.valid_ints >> DEV_PAD::INT_IO_BANK) & 1u) && pad.bank >= 0 &&
        static_cast<size_t>(pad.bank) < block.bonded_banks.size())
        block.bonded_banks[static_cast<size_t>(pad.bank)] = true;
    if (bits & PAD_TRANSCEIVER_GND)
        block.transceiver_gnd_pads = true;
}

namespace
{
// The text a pin's sort key is made of (gen_ilexcmp_key's key is the name
// up to a NUL, see name_key_compare).
inline const std::string &sort_key_source(const DEV_PKG_INFO *pkg, int pin)
{
    static const std::string s_no_name = "Unable to get pin name from dev";
    const DEV_ITEM_SET *items = pkg->get_pin_items(pin);
    const std::string *name = items != nullptr ? items->find_string_data(s_pin_string_name) : nullptr;
    return name != nullptr ? *name : s_no_name;
}

} // namespace

namespace
{
// Eight bytes of a text from at, the bytes past its size as zeros; readable
// is how many bytes from text may be read (8 at least, size at least).
inline uint64_t text_word(const char *text, size_t at, size_t size, size_t readable)
{
    uint64_t word;
    if (at + 8 <= readable)
        std::memcpy(&word, text + at, 8);
    else
    {
        std::memcpy(&word, text + readable - 8, 8);
        word >>= 8 * (at + 8 - readable);
    }
    if (size - at < 8)
        word &= (uint64_t{1} << (8 * (size - at))) - 1;
    return word;
}

// The word's bytes 'A' to 'Z' in lower case, the others as they are.
inline uint64_t lower_word(uint64_t word)
{
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t high = 0x8080808080808080u;
    const uint64_t low = word & ~high;
    const uint64_t from_a = low + (0x80 - 'A') * ones;
    const uint64_t past_z = low + (0x80 - 'Z' - 1) * ones;
    return word | ((from_a & ~past_z & ~word & high) >> 2);
}

// The first eight bytes of the name's sort key as one number, the first
// byte the most significant (zero-padded: a key has no NUL, so a shorter
// one still orders first), without the key written: the name's bytes read
// from a text of which readable bytes may be read (a string's capacity and
// its NUL).
inline uint64_t name_key_prefix(std::string_view name, size_t readable)
{
    if (std::endian::native != std::endian::little || readable < 8 || readable < name.size())
    {
        uint64_t prefix = 0;
        for (size_t i = 0; i < std::min<size_t>(8, name.size()) && name[i] != '\0'; ++i)
            prefix |= uint64_t{lower_byte(name[i])} << (56 - 8 * i);
        return prefix;
    }
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t high = 0x8080808080808080u;
    // The bytes past the name read as zeros, and so do those from its
    // first NUL on (found exactly: a false mark lies only above a true one).
    const uint64_t word = text_word(name.data(), 0, name.size(), readable);
    uint64_t head = lower_word(word);
    const uint64_t zeros = (word - ones) & ~word & high;
    if (zeros != 0)
    {
        const unsigned at = static_cast<unsigned>(__builtin_ctzll(zeros)) / 8;
        head &= at == 0 ? 0 : (uint64_t{1} << (8 * at)) - 1;
    }
    return __builtin_bswap64(head);
}

} // namespace

namespace
{
// A cache line (64 bytes, aligned) to its room past the caches.
inline void stream_line(void *to_line, const void *from_line)
{
    const __m128i *from = static_cast<const __m128i *>(from_line);
    __m128i *to = static_cast<__m128i *>(to_line);
    _mm_stream_si128(to, _mm_load_si128(from));
    _mm_stream_si128(to + 1, _mm_load_si128(from + 1));
    _mm_stream_si128(to + 2, _mm_load_si128(from + 2));
    _mm_stream_si128(to + 3, _mm_load_si128(from + 3));
}
} // namespace

const RPT_PINOUT_WRITER::PIN_PAD *RPT_PINOUT_WRITER::pin_pad_of(const PIN_DATA &pin) const
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(&pin);
    const uintptr_t records = reinterpret_cast<uintptr_t>(m_pin_data.get());
    if (pin.one_pad < 0 || m_pin_pads == nullptr || at < records || at >= records + m_pin_records * sizeof(PIN_DATA))
        return nullptr;
    return m_pin_pads + (at - records) / sizeof(PIN_DATA);
}

void RPT_PINOUT_WRITER::SPLITTER_INDEX::make(const std::vector<uint64_t> &prefixes)
{
    for (size_t b = 0, k = 0; b < of_byte.size(); ++b)
    {
        while (k < prefixes.size() && (prefixes[k] >> 56) < b)
            ++k;
        of_byte[b] = static_cast<uint32_t>(k);
    }
    // A row for each first byte of s_pair_splitters splitters or more (a
    // search of two steps or more saved for each of its pins; its row costs
    // a few hundred stores).
    constexpr size_t s_pair_splitters = 4;
    pair_row.fill(s_no_row);
    uint16_t rows = 0;
    for (size_t b = 0; b < pair_row.size(); ++b)
    {
        if (of_byte[b + 1] - of_byte[b] >= s_pair_splitters)
            pair_row[b] = rows++;
    }
    // (Sized once: grown row by row it was a dozen allocations a write.)
    of_pair.resize(size_t{rows} * 257);
    for (size_t b = 0; b < pair_row.size(); ++b)
    {
        if (pair_row[b] == s_no_row)
            continue;
        uint32_t *const row = of_pair.data() + size_t{pair_row[b]} * 257;
        const size_t end = of_byte[b + 1];
        for (size_t second = 0, k = of_byte[b]; second < 257; ++second)
        {
            while (k < end && ((prefixes[k] >> 48) & 0xff) < second)
                ++k;
            row[second] = static_cast<uint32_t>(k);
        }
    }
}

[[gnu::always_inline]] inline size_t RPT_PINOUT_WRITER::SPLITTER_INDEX::first_not_before(const uint64_t *prefixes,
                                                                                          uint64_t prefix) const
{
    const size_t first_byte = prefix >> 56;
    const uint32_t *range = of_byte.data() + first_byte;
    if (const uint16_t row = pair_row[first_byte]; row != s_no_row)
        range = of_pair.data() + size_t{row} * 257 + ((prefix >> 48) & 0xff);
    // A search without a branch on the compares (which go either way about
    // as often): halves the range to one splitter, then steps past it if it
    // is before the prefix.
    const uint64_t *at = prefixes + range[0];
    size_t n = range[1] - range[0];
    if (n == 0)
        return range[0];
    while (n > 1)
    {
        const size_t half = n / 2;
        // (A mask, not a choice: GCC makes a choice a branch.)
        at += half & (size_t{0} - static_cast<size_t>(at[half - 1] < prefix));
        n -= half;
    }
    return static_cast<size_t>(at - prefixes) + (*at < prefix ? 1 : 0);
}

void RPT_PINOUT_WRITER::scan_pin_block(size_t index, std::span<std::string_view> keys,
                                       const SPLITTER_INDEX &splitter_index)
{
    PIN_BLOCK &block = m_pin_blocks[index];
    const size_t first = index * m_block_pins;
    const size_t last = std::min(keys.size(), first + m_block_pins);
    const size_t count = last - first;
    const int banks = m_pad_info->is_valid_int_enum(4) ? m_pad_info->get_int_data(4) : 0;
    // The block may be one kept from an earlier write: every finding starts
    // afresh.
    block.bonded_banks.assign(static_cast<size_t>(std::max(banks, 0)), 0);
    block.has_location_type = false;
    block.transceiver_gnd_pads = false;
    block.side_supplies.clear();
    const int side_supply = m_pinout_flags.rref_usage ? powered_side_supply() : -2;
    const size_t runs = m_splitters.size() + 1;
    // What the loop reads of this writer and the device, in locals: the
    // texts' copies store bytes, which as far as the compiler knows may
    // change any of it (each was read again at every pin, the pin count of
    // the device's getters three times).
    const DEV_PKG_INFO *const pkg = m_pkg_info;
    const bool has_migration = m_has_migration;
    const size_t pad_count = m_pad_count;
    const SORT_ENTRY *const splitters = m_splitters.data();
    const size_t splitter_count = m_splitters.size();
    const std::string *const splitter_keys = m_splitter_keys.data();
    const uint64_t *const splitter_prefixes = m_splitter_prefixes.data();
    // Each pin's run and key prefix; where its key ends in the block's key
    // text, and where its texts start in the block's pin text (the views
    // are made once the texts have stopped growing). The records are made
    // in the room of the block's pins in the order stored, then put in run
    // order.
    // Kept by the thread for its next block (fresh room would fault its
    // pages in at every write).
    struct PIN_SCAN_SCRATCH
    {
        std::vector<PIN_DATA> records;
        std::vector<PIN_PAD> pads;
        std::vector<uint32_t> run_of;
        std::vector<uint64_t> prefixes;
        std::vector<uint32_t> text_at;
    };
    thread_local PIN_SCAN_SCRATCH t_scratch;
    PIN_SCAN_SCRATCH &scratch = t_scratch;
    // (And one record more: the last pin's texts may spill into it.) Room
    // for the largest block, whichever block the thread takes first: grown
    // by a later, larger block, its heap grew in a later write.
    const auto room_for = [most = std::max(count, m_block_pins) + 1](auto &items, size_t size) {
        items.reserve(most);
        items.resize(size);
    };
    room_for(scratch.records, count + 1);
    room_for(scratch.pads, count);
    room_for(scratch.run_of, count);
    room_for(scratch.prefixes, count);
    room_for(scratch.text_at, count);
    // The thread's room is reached once, not at every use.
    PIN_DATA *const made = scratch.records.data();
    PIN_PAD *const pads_made = scratch.pads.data();
    PIN_PAD *const pin_pads = m_pin_pads + first;
    const PAD_BITS *const pads_bits = m_pad_bits.get();
    const PAD_ID_TEXT *const pad_id_texts = m_pad_id_texts.get();
    const CDB_ATOM_NODE *const *const atoms = m_atom_by_pad.data();
    const size_t atom_slots = m_atom_by_pad.size();
    uint32_t *const run_of = scratch.run_of.data();
    uint64_t *const prefixes = scratch.prefixes.data();
    uint32_t *const text_at = scratch.text_at.data();
    PIN_DATA *const records = m_pin_data.get() + first;
    // Texts that do not fit their records (few).
    auto &pin_text = block.pin_text;
    size_t pin_text_used = 0;
    constexpr uint32_t s_text_inline = UINT32_MAX;
    block.run_begin.assign(runs + 1, 0);
    static const DEV_ITEM_SET s_no_items;
    static const std::string s_no_name = "Unable to get pin name from dev";
    // The pins' records lie one after another, their items and pads
    // elsewhere: those are hinted a few pins ahead.
    constexpr int s_items_ahead = 4;
    for (size_t p = first; p < std::min(last, first + s_items_ahead); ++p)
        pkg->prefetch_pin(static_cast<int>(p), false);
    for (size_t p = first; p < last; ++p)
    {
        const int pin = static_cast<int>(p);
        if (p + s_items_ahead < last)
            pkg->prefetch_pin(pin + s_items_ahead, false);
        // Everything asked of the pin's record before any store.
        const DEV_ITEM_SET *found = pkg->get_pin_items(pin);
        const DEV_ITEM_SET &items = found != nullptr ? *found : s_no_items;
        const std::vector<int> &pad_ids = pkg->get_list_of_pad_ids(pin);
        const bool bank_list = pkg->is_valid_pin_int_list_enum(pin, s_pin_int_list_banks);
        // The pin's record: what the rows read of it and its one pad.
        PIN_DATA &data = made[p - first];
        data.bools = static_cast<uint32_t>(items.bool_value_mask()[0]);
        data.valid_ints = static_cast<uint16_t>(items.valid_int_mask()[0]);
        data.valid_strings = static_cast<uint16_t>(items.valid_string_mask()[0]);
        const std::string *location = items.find_string_data(s_pin_string_name);
        const std::string *migration =
            has_migration ? items.find_string_data(DEV_PKG_INFO::STRING_MIGRATION_PIN_ID) : nullptr;
        const std::string *type_name = items.find_string_data(s_pin_string_type_name);
        if (type_name == nullptr)
            type_name = items.find_string_data(s_pin_string_usage);
        const uint32_t sizes[3] = {location != nullptr ? static_cast<uint32_t>(location->size()) : 0,
                                   migration != nullptr ? static_cast<uint32_t>(migration->size()) : 0,
                                   type_name != nullptr ? static_cast<uint32_t>(type_name->size()) : 0};
        const size_t texts_size = size_t{sizes[0]} + sizes[1] + sizes[2];
        char *to = data.inline_text;
        if (texts_size <= PIN_DATA::s_inline_text)
        {
            text_at[p - first] = s_text_inline;
            for (int k = 0; k < 3; ++k)
                data.sizes[k] = static_cast<uint16_t>(sizes[k]);
        }
        else
        {
            const size_t text_size = sizeof sizes + texts_size;
            // (With 16 bytes more: the last text may spill into them.)
            if (pin_text.size() - pin_text_used < text_size + 16)
                pin_text.resize(std::max(2 * pin_text.size(), pin_text_used + text_size + 16));
            text_at[p - first] = static_cast<uint32_t>(pin_text_used);
            to = pin_text.data() + pin_text_used;
            std::memcpy(to, sizes, sizeof sizes);
            to += sizeof sizes;
            pin_text_used += text_size;
        }
        // Each text may spill 16 bytes past its end: into the next texts
        // (copied after it), the record's text pointer and the next
        // record's first fields (set after it), or room kept for it.
        if (location != nullptr)
            rdb_detail::copy_text_spilling(to, location->data(), sizes[0]);
        to += sizes[0];
        if (migration != nullptr)
            rdb_detail::copy_text_spilling(to, migration->data(), sizes[1]);
        to += sizes[1];
        if (type_name != nullptr)
            rdb_detail::copy_text_spilling(to, type_name->data(), sizes[2]);
        const int *bank = items.find_int_data(s_pin_int_bank);
        data.bank = bank != nullptr ? *bank : 0;
        const int *supply = items.find_int_data(s_pin_int_supply);
        data.supply = supply != nullptr ? *supply : 0;
        data.bank_list = bank == nullptr && bank_list;
        data.pads = static_cast<uint8_t>(std::min<size_t>(pad_ids.size(), 2));
        data.one_pad = pad_ids.size() == 1 && pad_ids[0] >= 0 && static_cast<size_t>(pad_ids[0]) < pad_count
                           ? pad_ids[0]
                           : -1;
        if (data.one_pad >= 0)
        {
            const size_t pad = static_cast<size_t>(data.one_pad);
            PIN_PAD &copy = pads_made[p - first];
            copy.bits = pads_bits[pad];
            copy.atom = pad < atom_slots ? atoms[pad] : nullptr;
            copy.id = pad_id_texts[pad];
        }
        if (data.get_bool<s_pin_bool_bonded>())
        {
            for (int pad_id : pad_ids)
                scan_bonded_pad(pad_id, block);
        }
        if (side_supply != -2 && data.get_bool<s_pin_bool_power>() && (supply != nullptr ? *supply : -1) == side_supply)
            block.side_supplies.push_back(pin);
        // The pin's key is its name, read as a sort key where one is asked
        // (where prefixes tie): the lowered key is not written.
        const std::string &name_text = location != nullptr ? *location : s_no_name;
        const std::string_view key = name_text;
        ::new (static_cast<void *>(&keys[p])) std::string_view(key);
        // A string's bytes up to its capacity and its NUL may be read.
        SORT_ENTRY entry{name_key_prefix(key, name_text.capacity() + 1), pin, 0};
        prefixes[p - first] = entry.prefix;
        // The first splitter after the pin: by the prefixes alone (among
        // the splitters of the prefix's first byte), then by the whole keys
        // among splitters of the pin's prefix.
        size_t low = splitter_index.first_not_before(splitter_prefixes, entry.prefix);
        if (low < splitter_count && splitter_prefixes[low] == entry.prefix) [[unlikely]]
        {
            while (low < splitter_count && splitters[low].prefix == entry.prefix &&
                   !name_before(entry, key, splitters[low], splitter_keys[low]))
                ++low;
        }
        run_of[p - first] = static_cast<uint32_t>(low);
        ++block.run_begin[low + 1];
    }
    for (size_t r = 0; r < runs; ++r)
        block.run_begin[r + 1] += block.run_begin[r];
    // The records and the sort entries in run order, the pins of a run in
    // the order stored.
    block.by_run.resize(count);
    std::vector<uint32_t> at(block.run_begin.begin(), block.run_begin.end() - 1);
    for (size_t i = 0; i < count; ++i)
    {
        const size_t p = first + i;
        const uint32_t k = at[run_of[i]]++;
        block.by_run[k] = SORT_ENTRY{prefixes[i], static_cast<int>(p), static_cast<uint32_t>(first + k)};
        PIN_DATA &record = made[i];
        record.text = text_at[i] == s_text_inline ? nullptr : pin_text.data() + text_at[i];
        // The record's line, and its pad's copy, are written whole, past the
        // caches: their room was last read by other threads' runs, whose
        // copies a plain store would first have to take over.
        stream_line(&records[k], &record);
        if (record.one_pad >= 0)
            stream_line(&pin_pads[k], &pads_made[i]);
    }
    // The streamed records are seen by the threads that read them once this
    // block is counted done.
    _mm_sfence();
}

struct RPT_PINOUT_WRITER::KEPT_PIN_BLOCKS
{
    std::mutex mutex;
    std::vector<PIN_BLOCK> blocks;
};

RPT_PINOUT_WRITER::KEPT_PIN_BLOCKS &RPT_PINOUT_WRITER::kept_pin_blocks()
{
    // Never freed: a writer may keep its blocks while the process ends.
    static KEPT_PIN_BLOCKS *const s_kept = new KEPT_PIN_BLOCKS;
    return *s_kept;
}

void RPT_PINOUT_WRITER::take_pin_blocks(std::vector<PIN_BLOCK> &blocks)
{
    KEPT_PIN_BLOCKS &kept = kept_pin_blocks();
    std::lock_guard<std::mutex> lock(kept.mutex);
    std::swap(blocks, kept.blocks);
}

void RPT_PINOUT_WRITER::keep_pin_blocks(std::vector<PIN_BLOCK> &blocks) noexcept
{
    {
        KEPT_PIN_BLOCKS &kept = kept_pin_blocks();
        std::lock_guard<std::mutex> lock(kept.mutex);
        // Another writer's blocks, kept meanwhile, stay.
        if (kept.blocks.empty())
            std::swap(blocks, kept.blocks);
    }
    blocks.clear();
}

namespace
{
// Room for the pins' records kept for the process, used by one writer at a
// time: made once (fresh room faults its pages in at every write), in huge
// pages where the system gives them (the records are read in name order,
// which would miss the TLB at nearly every pin).
struct KEPT_PIN_ROOM
{
    std::mutex mutex;
    void *data = nullptr;
    size_t bytes = 0;
    bool taken = false;
};

KEPT_PIN_ROOM &kept_pin_room()
{
    // Never freed: a writer may give the room back while the process ends.
    static KEPT_PIN_ROOM *const s_room = new KEPT_PIN_ROOM;
    return *s_room;
}

constexpr size_t s_huge_page = size_t{1} << 21;
} // namespace

RPT_PINOUT_WRITER::PIN_DATA *RPT_PINOUT_WRITER::take_pin_room(size_t pins)
{
    // The records, their pads' copies, then the pins' sort keys.
    static_assert(sizeof(PIN_DATA) == sizeof(PIN_PAD) && sizeof(PIN_DATA) % alignof(std::string_view) == 0);
    const size_t bytes = std::max<size_t>(pins, 1) * (sizeof(PIN_DATA) + sizeof(PIN_PAD) + sizeof(std::string_view));
    KEPT_PIN_ROOM &room = kept_pin_room();
    {
        std::lock_guard<std::mutex> lock(room.mutex);
        if (!room.taken && room.bytes < bytes)
        {
            const size_t size = (bytes + s_huge_page - 1) / s_huge_page * s_huge_page;
            if (void *data = std::aligned_alloc(s_huge_page, size))
            {
                std::free(room.data);
                // Huge pages throughout: the first touch of a small page
                // costs about 15 microseconds on the machines measured
                // (the first write at 10,000 pins faulted 200 of them in
                // for its 0.8 MB of records and keys, some 3 ms), a huge
                // page's about 0.2 ms, though it clears more than is used.
                ::madvise(data, size, MADV_HUGEPAGE);
                room.data = data;
                room.bytes = size;
            }
        }
        if (!room.taken && room.bytes >= bytes)
        {
            room.taken = true;
            return static_cast<PIN_DATA *>(room.data);
        }
    }
    return new PIN_DATA[(bytes + sizeof(PIN_DATA) - 1) / sizeof(PIN_DATA)];
}

void RPT_PINOUT_WRITER::PIN_ROOM_RELEASE::operator()(PIN_DATA *data) const
{
    KEPT_PIN_ROOM &room = kept_pin_room();
    {
        std::lock_guard<std::mutex> lock(room.mutex);
        if (room.taken && data == room.data)
        {
            room.taken = false;
            return;
        }
    }
    delete[] data;
}

namespace
{
// Samples a piece of the splitters' sample reads.
constexpr size_t s_samples_a_piece = 64;
} // namespace

size_t RPT_PINOUT_WRITER::size_splitter_samples(size_t pin_count)
{
    m_sample_pins = pin_count;
    const size_t runs = pin_count / s_run_pins;
    // A few pins a run; no splitters for fewer than two runs.
    const size_t samples = runs < 2 ? 0 : runs * 4;
    m_samples.resize(samples);
    m_sample_names.resize(samples);
    return (samples + s_samples_a_piece - 1) / s_samples_a_piece;
}

void RPT_PINOUT_WRITER::read_splitter_samples(size_t piece)
{
    // A sample's record is the index of its name; its key is its name (see
    // name_key_compare).
    const size_t samples = m_samples.size();
    const size_t first = piece * s_samples_a_piece;
    const size_t last = std::min(samples, first + s_samples_a_piece);
    const size_t pin_count = m_sample_pins;
    auto sample_pin = [pin_count, samples](size_t i) { return static_cast<int>(i * pin_count / samples); };
    // The samples lie far apart: each one's record is hinted eight samples
    // ahead, then what it points at four ahead.
    constexpr size_t s_record_ahead = 8;
    constexpr size_t s_items_ahead = 4;
    for (size_t i = first; i < std::min(last, first + s_record_ahead); ++i)
        m_pkg_info->prefetch_pin(sample_pin(i), true);
    for (size_t i = first; i < std::min(last, first + s_items_ahead); ++i)
        m_pkg_info->prefetch_pin(sample_pin(i), false);
    for (size_t i = first; i < last; ++i)
    {
        if (i + s_record_ahead < last)
            m_pkg_info->prefetch_pin(sample_pin(i + s_record_ahead), true);
        if (i + s_items_ahead < last)
            m_pkg_info->prefetch_pin(sample_pin(i + s_items_ahead), false);
        const int pin = sample_pin(i);
        const std::string &name = sort_key_source(m_pkg_info, pin);
        m_sample_names[i] = name;
        // A string's bytes up to its capacity and its NUL may be read.
        m_samples[i] = SORT_ENTRY{name_key_prefix(name, name.capacity() + 1), pin, static_cast<uint32_t>(i)};
    }
}

void RPT_PINOUT_WRITER::choose_splitters()
{
    m_splitters.clear();
    m_splitter_keys.clear();
    m_splitter_prefixes.clear();
    const size_t samples = m_samples.size();
    if (samples == 0)
        return;
    const size_t runs = samples / 4;
    const std::vector<std::string_view> &names = m_sample_names;
    auto key = [&names](const SORT_ENTRY &entry) { return names[entry.record]; };
    std::sort(m_samples.begin(), m_samples.end(), [&](const SORT_ENTRY &a, const SORT_ENTRY &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return name_before(a, key(a), b, key(b));
    });
    m_splitters.reserve(runs - 1);
    m_splitter_prefixes.reserve(runs - 1);
    m_splitter_keys.reserve(runs - 1);
    for (size_t r = 1; r < runs; ++r)
    {
        const SORT_ENTRY &splitter = m_samples[r * samples / runs];
        m_splitters.push_back(splitter);
        m_splitter_prefixes.push_back(splitter.prefix);
        m_splitter_keys.emplace_back(key(splitter));
    }
}

namespace
{
// Where the caller writes the file itself beside the runs' threads (see
// RPT_PINOUT_PIECE_WRITER), a run's lines are written into the thread's own
// room and moved to the run's room past the caches at its end: the run's
// room was last read by the caller's writes or written by another thread,
// and each of its lines written in place waited on another core (about
// 250 ns a line between the two cores measured) to give it over.
bool stage_lines()
{
    const size_t threads = cpu_thread_limit();
    return threads >= 2 && threads <= RPT_PINOUT_PIECE_WRITER::s_most_threads_writing_alone;
}

// The thread's room for a run's lines; between runs, the room of the last
// run's slot, for the next run's lines to be moved into.
RPT_PINOUT_TEXT &thread_lines()
{
    thread_local RPT_PINOUT_TEXT t_lines;
    return t_lines;
}

// The bytes to their room past the caches: whole 16-byte steps streamed,
// the ends stored; seen by other threads once the run is counted done.
void stream_bytes(char *to, const char *from, size_t size)
{
    size_t at = std::min(size, (16 - (reinterpret_cast<uintptr_t>(to) & 15)) & 15);
    std::memcpy(to, from, at);
    for (; at + 16 <= size; at += 16)
        _mm_stream_si128(reinterpret_cast<__m128i *>(to + at),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + at)));
    std::memcpy(to + at, from + at, size - at);
    _mm_sfence();
}
} // namespace

void RPT_PINOUT_WRITER::EMIT_RUNS::work(uint32_t run, uint32_t slot)
{
    m_writer.emit_run(run, m_slots[slot], m_keys, m_vref_as_power);
}

void RPT_PINOUT_WRITER::EMIT_RUNS::put(uint32_t slot, RPT_PINOUT_PIECE_WRITER &pieces)
{
    m_writer.put_run(m_slots[slot], pieces);
}

// A run's pins from every block, sorted, then each pin's line and rows made
// as the row builders go; its debug lines and fault kept.
void RPT_PINOUT_WRITER::emit_run(uint32_t run, EMIT_SLOT &slot, std::span<const std::string_view> keys,
                                 bool vref_as_power)
{
    slot.text.clear();
    slot.rows->clear();
    slot.events.clear();
    slot.pins.clear();
    // Room for the run's pins made once (a slot serves a run or two a
    // write, and would grow a few times for each).
    size_t run_pins = 0;
    for (const PIN_BLOCK &block : m_pin_blocks)
        run_pins += block.run_begin[run + 1] - block.run_begin[run];
    if (slot.pins.capacity() == 0)
        EMIT_RUNS::KEPT_PINS::get().take(slot.pins);
    slot.pins.reserve(run_pins);
    for (const PIN_BLOCK &block : m_pin_blocks)
        slot.pins.insert(slot.pins.end(), block.by_run.begin() + block.run_begin[run],
                         block.by_run.begin() + block.run_begin[run + 1]);
    // The keys (far apart in their room) are read only where the prefixes
    // tie: the compiler read them for every compare before. The merges'
    // room is the slot's, made by the caller with the pins' (a thread's
    // own grew with the runs it took, its heap a page at a time).
    sort_stretches(slot.pins, slot.merged, [&keys](const SORT_ENTRY &a, const SORT_ENTRY &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return name_before(a, keys[static_cast<size_t>(a.pin)], b, keys[static_cast<size_t>(b.pin)]);
    });
    // The lines are written into the text's room in place (see
    // put_run_row): it is sized up front (not cleared) and cut to the lines
    // at the end.
    slot.text_used = 0;
    const bool staged = m_to_file && stage_lines();
    if (m_to_file)
    {
        // Kept room is used whole; fresh room has a quarter more than a
        // run needs, so that it serves the somewhat larger runs of later
        // writes too (kept room too small for a run is made again). Staged,
        // the lines go to the thread's room, the slot's to the thread.
        if (staged)
            std::swap(slot.text, thread_lines());
        else if (slot.text.capacity() == 0)
            KEPT_TEXTS::get().take(slot.text);
        const size_t room = slot.pins.size() * 128;
        if (slot.text.capacity() < room)
        {
            slot.text.clear();
            slot.text.reserve(rpt_pinout_text_room(room + room / 4));
        }
        slot.text.resize(slot.text.capacity());
    }
    // Rows staged by a run that failed are not made.
    slot.stage = &thread_row_stage();
    slot.stage->used = 0;
    slot.stage->own_used = 0;
    s_slot = &slot;
    // Name order is not the order the pins are stored in: each pin's
    // record and its one pad's copy are fetched a few pins ahead, then its
    // texts, then its one pad's atom.
    const size_t count = slot.pins.size();
    const PIN_DATA *const records = m_pin_data.get();
    const PIN_PAD *const pin_pads = m_pin_pads;
    const SORT_ENTRY *const order = slot.pins.data();
    // Always inline: GCC takes a function made of hints alone for one
    // without effect and drops its calls.
    auto prefetch_record = [records, pin_pads](uint32_t record) __attribute__((always_inline)) {
        __builtin_prefetch(records + record);
        __builtin_prefetch(pin_pads + record);
    };
    auto prefetch_texts = [](const PIN_DATA &data) __attribute__((always_inline)) {
        if (data.text != nullptr)
            __builtin_prefetch(data.text);
    };
    auto prefetch_atom = [records, pin_pads](uint32_t record) __attribute__((always_inline)) {
        if (records[record].one_pad >= 0)
        {
            if (const CDB_ATOM_NODE *atom = pin_pads[record].atom)
                __builtin_prefetch(atom);
        }
    };
    constexpr size_t s_record_ahead = 8;
    constexpr size_t s_text_ahead = 4;
    constexpr size_t s_atom_ahead = 2;
    for (size_t k = 0; k < std::min(count, s_record_ahead); ++k)
        prefetch_record(order[k].record);
    for (size_t k = 0; k < std::min(count, s_text_ahead); ++k)
        prefetch_texts(records[order[k].record]);
    for (size_t k = 0; k < std::min(count, s_atom_ahead); ++k)
        prefetch_atom(order[k].record);
    for (size_t k = 0; k < count; ++k)
    {
        if (k + s_record_ahead < count)
            prefetch_record(order[k + s_record_ahead].record);
        if (k + s_text_ahead < count)
            prefetch_texts(records[order[k + s_text_ahead].record]);
        if (k + s_atom_ahead < count)
            prefetch_atom(order[k + s_atom_ahead].record);
        const int pin = slot.pins[k].pin;
        slot.pin = pin;
        const PIN_DATA &data = records[slot.pins[k].record];
        try
        {
            if (data.get_bool<s_pin_bool_bonded>())
                collect_used_pins(data, pin, m_to_file);
            else if (data.get_bool<s_pin_bool_power>() || (vref_as_power && data.get_bool<s_pin_bool_vref>()) ||
                     data.get_bool<s_pin_bool_package_only>())
                collect_package_only_pins(data, pin, m_to_file);
            else
                collect_unused_pins(data, pin, m_to_file);
        }
        catch (const PIN_FAULT &fault)
        {
            slot.events.push_back({0, fault.text, fault.file, fault.line, nullptr});
        }
        catch (...)
        {
            slot.events.push_back({0, std::string(), nullptr, 0, std::current_exception()});
        }
    }
    s_slot = nullptr;
    slot.pin = -1;
    make_staged_rows(slot);
    slot.stage = nullptr;
    if (staged)
    {
        // The lines moved to the room the slot had (or kept room), the
        // thread's room back to the thread.
        RPT_PINOUT_TEXT &room = thread_lines();
        if (room.capacity() == 0)
            KEPT_TEXTS::get().take(room);
        const size_t used = slot.text_used;
        room.clear();
        if (room.capacity() < used)
            room.reserve(rpt_pinout_text_room(used + used / 4));
        room.resize(used);
        stream_bytes(room.data(), slot.text.data(), used);
        std::swap(slot.text, room);
        return;
    }
    slot.text.resize(slot.text_used);
}

// In name order: the run's pins' events, its rows (a fault ends the write,
// and a debug line does not read the table), its lines.
void RPT_PINOUT_WRITER::put_run(EMIT_SLOT &slot, RPT_PINOUT_PIECE_WRITER &pieces)
{
    for (const PIN_EVENT &event : slot.events)
    {
        if (event.error)
            std::rethrow_exception(event.error);
        if (event.file != nullptr)
            MSG_INTERNAL_ERROR::report(event.text.c_str(), "RPT", event.file, event.line);
        rpt_debug_printf(event.level, "%s", event.text.c_str());
    }
    m_table->add_value_rows(*slot.rows);
    if (m_to_file)
        pieces.write(slot.text);
}

[[gnu::always_inline]] inline void RPT_PINOUT_WRITER::append_line(std::string &out,
                                                                  const std::string_view (&values)[9]) const
{
    // Most lines have every value within its field: the blank line with its
    // leads, then the values copied onto it. The fields are checked and
    // copied one by one (a loop over the used ones costs more than the
    // copies); only the migration location and the package delay may be
    // left out.
    const LINE_LAYOUT &layout = m_line_layout;
    const bool migration = layout.used[2];
    const bool package_delay = layout.used[8];
    constexpr size_t s_widths[9] = {s_width_name,    s_width_location, s_width_migration,
                                    s_width_direction, s_width_io_standard, s_width_voltage,
                                    s_width_io_bank, s_width_assignment, s_width_package_delay};
    bool fits = (values[0].size() <= s_widths[0]) & (values[1].size() <= s_widths[1]) &
                (values[3].size() <= s_widths[3]) & (values[4].size() <= s_widths[4]) &
                (values[5].size() <= s_widths[5]) & (values[6].size() <= s_widths[6]) &
                (values[7].size() <= s_widths[7]);
    if (migration)
        fits &= values[2].size() <= s_widths[2];
    if (package_delay)
        fits &= values[8].size() <= s_widths[8];
    if (fits)
    {
        const size_t at = out.size();
        out.append(layout.blank);
        char *p = out.data() + at;
        const size_t *offset = layout.offset;
        copy_short(p + offset[0], values[0].data(), values[0].size());
        copy_short(p + offset[1], values[1].data(), values[1].size());
        if (migration)
            copy_short(p + offset[2], values[2].data(), values[2].size());
        copy_short(p + offset[3], values[3].data(), values[3].size());
        copy_short(p + offset[4], values[4].data(), values[4].size());
        copy_short(p + offset[5], values[5].data(), values[5].size());
        copy_short(p + offset[6], values[6].data(), values[6].size());
        copy_short(p + offset[7], values[7].data(), values[7].size());
        if (package_delay)
            copy_short(p + offset[8], values[8].data(), values[8].size());
        return;
    }
    // The line's length is known before it is written: the buffer grows
    // once and the fields are copied into place.
    const FIELD fields[] = {
        {"", values[0], s_width_name},
        {" : ", values[1], s_width_location},
        {" (      ", values[2], s_width_migration},
        {" : ", values[3], s_width_direction},
        {" : ", values[4], s_width_io_standard},
        {" : ", values[5], s_width_voltage},
        {" : ", values[6], s_width_io_bank},
        {" : ", values[7], s_width_assignment},
        {" : ", values[8], s_width_package_delay},
    };
    auto used = [this](size_t index) { return (index != 2 || m_has_migration) && (index != 8 || m_has_package_delay); };
    size_t length = 1;
    for (size_t index = 0; index < std::size(fields); ++index)
    {
        if (used(index))
            length += fields[index].lead.size() + std::max(fields[index].value.size(), fields[index].width) +
                      (index == 2 ? 7 : 0);
    }
    // The line starts as blanks: only the leads and the values are copied
    // onto it, and the padding is already there.
    size_t at = out.size();
    out.resize(at + length, ' ');
    char *p = out.data() + at;
    for (size_t index = 0; index < std::size(fields); ++index)
    {
        if (!used(index))
            continue;
        const FIELD &f = fields[index];
        // Each lead is blanks around one mark.
        if (!f.lead.empty())
            p[1] = f.lead[1];
        p += f.lead.size();
        copy_short(p, f.value.data(), f.value.size());
        p += std::max(f.value.size(), f.width);
        if (index == 2)
        {
            p[6] = ')';
            p += 7;
        }
    }
    *p = '\n';
}

void RPT_PINOUT_WRITER::make_line_layout()
{
    // A line of empty values, and where each value starts in it.
    LINE_LAYOUT &layout = m_line_layout;
    layout.blank.clear();
    layout.used_count = 0;
    const size_t widths[] = {s_width_name,      s_width_location, s_width_migration, s_width_direction,
                             s_width_io_standard, s_width_voltage,  s_width_io_bank,   s_width_assignment,
                             s_width_package_delay};
    const char *const leads[] = {"", " : ", " (      ", " : ", " : ", " : ", " : ", " : ", " : "};
    for (size_t index = 0; index < std::size(widths); ++index)
    {
        const bool used = (index != 2 || m_has_migration) && (index != 8 || m_has_package_delay);
        layout.used[index] = used;
        layout.width[index] = widths[index];
        if (!used)
            continue;
        layout.used_index[layout.used_count++] = static_cast<uint8_t>(index);
        layout.blank += leads[index];
        layout.offset[index] = layout.blank.size();
        layout.blank.append(widths[index], ' ');
        if (index == 2)
            layout.blank += "      )";
    }
    layout.blank += '\n';
    static_assert(LINE_LAYOUT::s_padded % 16 == 0);
    std::memset(layout.padded, ' ', sizeof layout.padded);
    std::memcpy(layout.padded, layout.blank.data(), std::min(layout.blank.size(), sizeof layout.padded));
}

void RPT_PINOUT_WRITER::write_pin_row(std::string_view pad_id, std::string_view name, std::string_view location,
                                      std::string_view migration_location, std::string_view direction,
                                      std::string_view io_standard, std::string_view voltage, std::string_view io_bank,
                                      std::string_view user_assignment, std::string_view location_type,
                                      std::string_view termination, std::string_view bus_hold,
                                      std::string_view weak_pull_up, std::string_view package_delay,
                                      std::string_view prefix, bool to_file)
{
    ROW row;
    row.pad_id = pad_id;
    row.name = name;
    row.location = location;
    row.migration_location = migration_location;
    row.direction = direction;
    row.io_standard = io_standard;
    row.voltage = voltage;
    row.io_bank = io_bank;
    row.user_assignment = user_assignment;
    row.location_type = location_type;
    row.termination = termination;
    row.bus_hold = bus_hold;
    row.weak_pull_up = weak_pull_up;
    row.package_delay = package_delay;
    row.prefix = prefix;
    put_row(row, to_file);
}

[[gnu::always_inline]] inline void RPT_PINOUT_WRITER::put_row(const ROW &row, bool to_file)
{
    // The cells' own fields are read by put_cells.
    const std::string_view name = row.name, location = row.location, migration_location = row.migration_location,
                           direction = row.direction, io_standard = row.io_standard, voltage = row.voltage,
                           io_bank = row.io_bank, user_assignment = row.user_assignment,
                           package_delay = row.package_delay, prefix = row.prefix;
    if (nc_row_shows_power(row)) [[unlikely]]
        check_nc_row(row);
    // While a run is given out its lines and rows are its own.
    EMIT_SLOT *const slot = s_slot;
    if (to_file)
    {
        std::string &out = m_out;
        std::string_view values[9] = {name,      location,    migration_location,
                                      direction, io_standard, voltage,
                                      io_bank == s_none ? std::string_view() : io_bank,
                                      user_assignment, package_delay};
        if (slot != nullptr)
            put_other_run_line(*slot, values);
        else if (may_be_sdm_or_hps_name(name)) [[unlikely]]
            append_sdm_line(out, values);
        else
            append_line(out, values);
        if (slot == nullptr && m_out.size() >= s_out_piece)
        {
            m_stream.write(m_out.data(), static_cast<std::streamsize>(m_out.size()));
            m_out.clear();
        }
    }

    // The cells' texts; the name carries the prefix.
    if (!prefix.empty()) [[unlikely]]
        return put_prefixed_cells(row, slot);
    put_cells(row, name, slot);
}

void RPT_PINOUT_WRITER::put_prefixed_cells(const ROW &row, EMIT_SLOT *slot)
{
    std::string prefixed;
    prefixed.reserve(row.prefix.size() + row.name.size());
    prefixed.append(row.prefix).append(row.name);
    put_cells(row, prefixed, slot);
}

void RPT_PINOUT_WRITER::append_sdm_line(std::string &out, std::string_view (&values)[9]) const
{
    std::string name;
    append_name_field(name, values[0], 0);
    values[0] = name;
    append_line(out, values);
}

[[gnu::always_inline]] inline void RPT_PINOUT_WRITER::put_cells(const ROW &row, std::string_view shown_name,
                                                                EMIT_SLOT *slot)
{
    const std::string_view pad_id = row.pad_id, location = row.location, migration_location = row.migration_location,
                           direction = row.direction, io_standard = row.io_standard, voltage = row.voltage,
                           io_bank = row.io_bank, user_assignment = row.user_assignment,
                           location_type = row.location_type, termination = row.termination,
                           bus_hold = row.bus_hold, weak_pull_up = row.weak_pull_up,
                           package_delay = row.package_delay;
    UNCLEARED_CELLS cells;
    std::string_view *const texts = cells.at;
    size_t count = 0;
    texts[count++] = location;
    texts[count++] = pad_id;
    if (m_has_migration)
        texts[count++] = migration_location;
    texts[count++] = io_bank;
    texts[count++] = shown_name;
    texts[count++] = direction;
    texts[count++] = io_standard;
    texts[count++] = voltage;
    if (m_has_location_type)
        texts[count++] = location_type;
    if (m_has_termination)
        texts[count++] = termination;
    texts[count++] = user_assignment;
    if (m_has_bus_hold)
        texts[count++] = bus_hold;
    if (m_has_weak_pull_up)
        texts[count++] = weak_pull_up;
    if (m_has_package_delay)
        texts[count++] = package_delay;
    if (slot != nullptr)
    {
        // After the rows staged before it.
        make_staged_rows(*slot);
        slot->rows->add_texts(std::span<const std::string_view>(texts, count));
        return;
    }
    CELL_VALUES values;
    for (size_t i = 0; i < count; ++i)
        values.at[i] = texts[i];
    m_table->add_value_row(std::span<const RDB_CELL_VALUE>(values.at, count));
}

void RPT_PINOUT_WRITER::check_nc_row(const ROW &row)
{
    if (cfg_is_on("rpt_disable_nc_pin_checking", false))
        return;
    auto length = [](std::string_view text) { return static_cast<int>(text.size()); };
    pin_debug(2, "Pin:%.*s is %.*s and has direction:%.*s iostd:%.*s voltage:%.*s iobank:%.*s", length(row.location),
              row.location.data(), length(row.name), row.name.data(), length(row.direction), row.direction.data(),
              length(row.io_standard), row.io_standard.data(), length(row.voltage), row.voltage.data(),
              length(row.io_bank), row.io_bank.data());
    pin_debug(2, "NC pins are to be left unconnected on the board so we should not report any power "
                 "information for them.");
    pin_fault("NC pin reporting problem found.", __FILE__, __LINE__);
}


RPT_PINOUT_WRITER::ROW_STAGE &RPT_PINOUT_WRITER::thread_row_stage()
{
    // Kept by the thread for its next runs and writes.
    thread_local ROW_STAGE t_stage;
    return t_stage;
}

void RPT_PINOUT_WRITER::make_staged_rows(EMIT_SLOT &slot)
{
    ROW_STAGE &stage = *slot.stage;
    const size_t used = std::exchange(stage.used, 0);
    stage.own_used = 0;
    if (used != 0)
        slot.rows->add_text_rows(std::span<const std::string_view>(stage.texts.data(), used), slot.columns);
}

std::vector<std::unique_ptr<RPT_PINOUT_WRITER::ROW_TEXTS>> &RPT_PINOUT_WRITER::thread_row_texts()
{
    thread_local std::vector<std::unique_ptr<ROW_TEXTS>> t_kept;
    return t_kept;
}

RPT_PINOUT_WRITER::ROW_TEXTS *RPT_PINOUT_WRITER::take_row_texts()
{
    std::vector<std::unique_ptr<ROW_TEXTS>> &kept = thread_row_texts();
    if (kept.empty())
        return new ROW_TEXTS;
    ROW_TEXTS *texts = kept.back().release();
    kept.pop_back();
    return texts;
}

void RPT_PINOUT_WRITER::keep_row_texts(ROW_TEXTS *texts) noexcept
{
    std::unique_ptr<ROW_TEXTS> owned(texts);
    for (std::string *text : {&texts->name, &texts->io_standard, &texts->voltage, &texts->io_bank,
                              &texts->package_delay})
        text->clear();
    try
    {
        thread_row_texts().push_back(std::move(owned));
    }
    catch (...)
    {
        // Not kept: freed.
    }
}

std::string_view *RPT_PINOUT_WRITER::keep_own_texts(const ROW &row, EMIT_SLOT &slot, std::string_view *cells,
                                                   size_t count)
{
    // The row's own texts that hold anything: its pad id's digits, then
    // those it made.
    std::string_view owns[6] = {std::string_view(row.pad_id_digits, sizeof row.pad_id_digits)};
    size_t own_count = 1;
    if (const ROW_TEXTS *texts = row.own_texts)
    {
        for (const std::string *text : {&texts->name, &texts->io_standard, &texts->voltage, &texts->io_bank,
                                        &texts->package_delay})
        {
            if (!text->empty())
                owns[own_count++] = *text;
        }
    }
    // The cells that lie in them (each looked for once), and their bytes.
    uint32_t own_cells = 0;
    size_t bytes = 0;
    static_assert(s_stage_cells <= 32, "a row's cells are marked in 32 bits");
    for (size_t i = 0; i < count; ++i)
    {
        if (cells[i].empty())
            continue;
        const auto at = reinterpret_cast<uintptr_t>(cells[i].data());
        for (size_t k = 0; k < own_count; ++k)
        {
            const auto from = reinterpret_cast<uintptr_t>(owns[k].data());
            if (at >= from && at < from + owns[k].size())
            {
                own_cells |= uint32_t{1} << i;
                bytes += cells[i].size();
                break;
            }
        }
    }
    ROW_STAGE &stage = *slot.stage;
    if (stage.own.size() - stage.own_used < bytes)
    {
        // The rows before this one are made (their own texts are then no
        // longer read), and its cells moved to the stage's start.
        make_staged_rows(slot);
        std::copy(cells, cells + count, stage.texts.data());
        cells = stage.texts.data();
        if (stage.own.size() < bytes)
            stage.own.resize(std::max(bytes, 2 * stage.own.size()));
    }
    for (; own_cells != 0; own_cells &= own_cells - 1)
    {
        const size_t i = static_cast<size_t>(std::countr_zero(own_cells));
        char *to = stage.own.data() + stage.own_used;
        std::memcpy(to, cells[i].data(), cells[i].size());
        stage.own_used += cells[i].size();
        cells[i] = std::string_view(to, cells[i].size());
    }
    return cells;
}

void RPT_PINOUT_WRITER::write_row(const ROW &row, bool to_file)
{
    EMIT_SLOT *const slot = s_slot;
    if (slot != nullptr && row.prefix.empty()) [[likely]]
        return put_run_row(row, to_file, *slot);
    put_row(row, to_file);
}

[[gnu::always_inline]] inline char *RPT_PINOUT_WRITER::line_room(EMIT_SLOT &slot, size_t bytes)
{
    if (slot.text.size() - slot.text_used < bytes) [[unlikely]]
        grow_line_room(slot, bytes);
    return slot.text.data() + slot.text_used;
}

void RPT_PINOUT_WRITER::grow_line_room(EMIT_SLOT &slot, size_t bytes)
{
    slot.text.resize(std::max(std::max(slot.text.capacity(), 2 * slot.text.size()), slot.text_used + bytes));
}

void RPT_PINOUT_WRITER::put_other_run_line(EMIT_SLOT &slot, std::string_view (&values)[9]) const
{
    std::string line;
    if (may_be_sdm_or_hps_name(values[0]))
        append_sdm_line(line, values);
    else
        append_line(line, values);
    std::memcpy(line_room(slot, line.size()), line.data(), line.size());
    slot.text_used += line.size();
}

// The cells are read from the row once, into the table's order; the line's
// values are the cells' (the bank's "none" left out) and go straight into
// the run's room: the blank line in 16-byte steps, then the values onto it.
[[gnu::always_inline]] inline void RPT_PINOUT_WRITER::put_run_row(const ROW &row, bool to_file, EMIT_SLOT &slot)
{
    if (nc_row_shows_power(row)) [[unlikely]]
        check_nc_row(row);
    ROW_STAGE &stage = *slot.stage;
    if (stage.texts.size() - stage.used < s_stage_cells) [[unlikely]]
        make_staged_rows(slot);
    std::string_view *cells = stage.texts.data() + stage.used;
    size_t count = 0;
    cells[count++] = row.location;
    cells[count++] = row.pad_id;
    if (m_has_migration)
        cells[count++] = row.migration_location;
    cells[count++] = row.io_bank;
    cells[count++] = row.name;
    cells[count++] = row.direction;
    cells[count++] = row.io_standard;
    cells[count++] = row.voltage;
    if (m_has_location_type)
        cells[count++] = row.location_type;
    if (m_has_termination)
        cells[count++] = row.termination;
    cells[count++] = row.user_assignment;
    if (m_has_bus_hold)
        cells[count++] = row.bus_hold;
    if (m_has_weak_pull_up)
        cells[count++] = row.weak_pull_up;
    if (m_has_package_delay)
        cells[count++] = row.package_delay;
    if (may_hold_own_texts(row)) [[unlikely]]
        cells = keep_own_texts(row, slot, cells, count);
    if (to_file)
    {
        const LINE_LAYOUT &layout = m_line_layout;
        const bool migration = layout.used[2];
        const bool package_delay = layout.used[8];
        const std::string_view name = row.name, location = row.location, direction = row.direction,
                               io_standard = row.io_standard, voltage = row.voltage,
                               user_assignment = row.user_assignment;
        const std::string_view io_bank = row.io_bank == s_none ? std::string_view() : row.io_bank;
        bool fits = (name.size() <= s_width_name) & (location.size() <= s_width_location) &
                    (direction.size() <= s_width_direction) & (io_standard.size() <= s_width_io_standard) &
                    (voltage.size() <= s_width_voltage) & (io_bank.size() <= s_width_io_bank) &
                    (user_assignment.size() <= s_width_assignment);
        if (migration)
            fits &= row.migration_location.size() <= s_width_migration;
        if (package_delay)
            fits &= row.package_delay.size() <= s_width_package_delay;
        const size_t length = layout.blank.size();
        // (A value's steps may pass the line's end by 15 bytes.)
        if (fits && length + 16 <= LINE_LAYOUT::s_padded && !may_be_sdm_or_hps_name(name)) [[likely]]
        {
            // The blank is copied in whole 16-byte steps, eight for the usual
            // line (room for the last steps' spill is asked too); then the
            // values in the order of their fields, each laid onto it.
            char *const p = line_room(slot, LINE_LAYOUT::s_padded);
            const char *const blank = layout.padded;
#pragma GCC unroll 8
            for (size_t at = 0; at < 128; at += 16)
                std::memcpy(p + at, blank + at, 16);
            if (length > 128) [[unlikely]]
                std::memcpy(p + 128, blank + 128, LINE_LAYOUT::s_padded - 128);
            const size_t *offset = layout.offset;
            auto put = [p, blank, offset](size_t field, std::string_view value) __attribute__((always_inline)) {
                put_line_value(p + offset[field], blank + offset[field], value.data(), value.size());
            };
            put(0, name);
            put(1, location);
            if (migration)
                put(2, row.migration_location);
            put(3, direction);
            put(4, io_standard);
            put(5, voltage);
            put(6, io_bank);
            put(7, user_assignment);
            if (package_delay)
                put(8, row.package_delay);
            slot.text_used += length;
        }
        else
        {
            std::string_view values[9] = {name,    location, row.migration_location, direction, io_standard,
                                          voltage, io_bank,  user_assignment,         row.package_delay};
            put_other_run_line(slot, values);
        }
    }
    // The row is staged once its line is written.
    stage.used = static_cast<size_t>(cells + count - stage.texts.data());
}

int RPT_PINOUT_WRITER::current_migration_part_index() const
{
    const DEV_MIGRATION_INFO *migration = m_device->get_migration_info();
    for (int j = 0; migration != nullptr && j < migration->get_number_of_migratable_parts(); ++j)
    {
        if (is_current_part_index(j))
            return j;
    }
    return -1;
}

bool RPT_PINOUT_WRITER::is_current_part_index(int j) const
{
    const DEV_MIGRATION_INFO *migration = m_device->get_migration_info();
    return migration != nullptr && migration->get_part_enum_of(j) == m_basic_info->get_part_enum();
}

// Pins of another part's transceiver supply nets that this package lacks
// read 0 V unless their side's power region gives a voltage.
void RPT_PINOUT_WRITER::fix_migration_voltages()
{
    const DEV_MIGRATION_INFO *migration = m_device->get_migration_info();
    if (migration == nullptr || migration->get_number_of_migratable_parts() < 1)
        return;
    std::unordered_set<std::string> own_nets;
    for (const std::string &net : m_pkg_info->get_list_of_pkg_net_names())
        own_nets.insert(net);
    int original_mig_part_id = -1;
    for (int i = 0; i < migration->get_number_of_migratable_parts(); ++i)
    {
        if (is_current_part_index(i))
        {
            original_mig_part_id = i;
            continue;
        }
        const DEV_PKG_INFO *other = migration->get_pkg_info_of(i);
        if (other == nullptr)
            continue;
        for (const std::string &net : other->get_list_of_pkg_net_names())
        {
            if (own_nets.count(net) != 0 || !rpt_pinout_is_transceiver_supply_net(net))
                continue;
            for (const std::string &pin_name : other->get_pkg_net_vec_string_data(net, 0))
            {
                const int own_pin = m_pkg_info->get_pin_id_by_string(pin_name);
                if (own_pin == DEV_ILLEGAL_PIN_ID)
                    continue; // no pin of this package to give a voltage
                int voltage = 1;
                const int supply = other->get_pin_int_data(other->get_pin_id_by_string(pin_name), s_pin_int_fixup_supply);
                const std::string type_name = m_pkg_info->is_valid_pin_string_enum(own_pin, s_pin_string_type_name)
                                                  ? m_pkg_info->get_pin_string_data(own_pin, s_pin_string_type_name)
                                                  : std::string();
                if (!m_side_powered[0] && rpt_pinout_is_left_side(type_name))
                {
                    const int mv = m_cdb_chip->get_power_region_voltage(supply, s_left_side_region, 0);
                    if (mv != -1)
                        voltage = DEV_VOLTAGE_INFO::voltage_mv_to_enum(mv);
                }
                if (!m_side_powered[1] && rpt_pinout_is_right_side(type_name))
                {
                    const int mv = m_cdb_chip->get_power_region_voltage(supply, s_right_side_region, 0);
                    if (mv != -1)
                        voltage = DEV_VOLTAGE_INFO::voltage_mv_to_enum(mv);
                }
                m_voltage_fixed_pins.insert(own_pin);
                m_cdb_chip->set_voltage_at_pin(own_pin, voltage);
            }
        }
    }
    RPT_ASSERT(original_mig_part_id != DEV_ILLEGAL_MIG_PART_ID);
}
