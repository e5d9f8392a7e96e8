// The on-disk project database service and the default-service slot.
//
// A stored state is a folder (see KDB_SERVICE in the header) with "state.hdr":
//   KDBSTATE <format version>
//   flags <internal> <validity> <compatible> <imported> <reuse> [<emptied>]
//     (the emptied field only when set)
//   predecessor <path string or "-">
//   sdc_preserved 1   (only when the state keeps its constraint files)
//   model <name> <type> <trait> <bak> <file name> <size> <crc>   (one line per model)
//   end
// <size> is the model file's length in bytes and <crc> its CRC-32 (zlib), in
// decimal; a load that finds another length or checksum answers CORRUPT.
// Headers written before these two fields existed end the line after the
// file name and are read without the check.
// Model files carry a generation number at the front of their names, so a save writes new
// files beside the old ones and only the final rename of "state.hdr" switches
// the state over; until then the previous state stays whole. Every file is
// synced before it is renamed and the folder after, so a save survives a
// crash of the machine as well as a kill of the process.
#include "modelstore/modelstore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "modelstore/kdb_container.h"
#include "modelstore/kdb_fd_read.h"
#include "modelstore/kdb_fd_write.h"
#include "modelstore/kdb_locks.h"
#include "modelstore/kdb_read_only.h"
#include "modelstore/kdb_save_hooks.h"
#include "modelstore/kdb_state_files.h"
#include "modelstore/kdb_state_parts.h"
#include "modelstore/kdb_work_folders.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"

namespace fs = std::filesystem;

namespace
{
constexpr int STATE_FORMAT_VERSION = 1;
constexpr size_t MAX_HEADER_BYTES = size_t{64} << 20;
const char HEADER_FILE[] = "state.hdr";
const char TEMP_MARK[] = ".kdbtmp";

bool is_plain_character(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '+' || c == '@';
}

// A path component usable as a file name.
bool is_plain_name(std::string_view s)
{
    if (s.empty() || s == "." || s == ".." || s.size() > 255)
    {
        return false;
    }
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return is_plain_character(c); });
}

// A stored size or checksum: decimal digits that fit 64 bits.
bool is_decimal(std::string_view s)
{
    return !s.empty() && s.size() < 20 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool is_number(const std::string &s)
{
    return !s.empty() && s.size() < 10 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Flushes a file's or a folder's contents to the disk; a link at a file's
// name is not followed.
bool sync_path(const std::string &path, bool folder)
{
    const int fd = ::open(path.c_str(), (folder ? (O_RDONLY | O_DIRECTORY) : (O_RDONLY | O_NOFOLLOW)) | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Length and CRC-32 of a file's contents: read back at once and summed by
// the store's own fold (the widest the CPU has), not by zlib's byte table
// over a stream's chunks; the same sum.
bool file_size_and_crc(const std::string &file, uint64_t &size, uint32_t &crc)
{
    KDB_FILE_BYTES bytes;
    if (kdb_read_file_bytes(file, bytes) != KDB_FILE_READ::OK)
    {
        return false;
    }
    size = bytes.view().size();
    crc = kdb_crc32(bytes.view());
    return true;
}

// Test hook of the save: the step at which the process ends, 0 for none.
// Saves of several states may run at once (a commit saves its partitions
// beside each other): the counts are atomic.
std::atomic<int> g_save_kill_step{0};
// Counts down the state saves until the one set to fail (0: none).
std::atomic<int> g_fail_state_save{0};
std::atomic<int> g_state_saves{0};
std::atomic<int> g_last_save_steps{0};
// Steps of every save of the process, and the total at which it ends (0: none).
std::atomic<long> g_total_save_steps{0};
std::atomic<long> g_kill_at_total_step{0};

// One file-system step of a save or a restore, counted over the process.
// When a hook names this step the process ends here at once, without
// unwinding, as a kill would end it.
void count_process_step()
{
    const long total = ++g_total_save_steps;
    const long kill_at = g_kill_at_total_step;
    if (kill_at > 0 && total == kill_at)
        ::_exit(0);
}

struct HEADER_RENAME_HOOK
{
    std::mutex mutex;
    std::function<void(const KDB_PATH &)> hook;
};

HEADER_RENAME_HOOK &header_rename_hook()
{
    static HEADER_RENAME_HOOK s_hook;
    return s_hook;
}

void run_header_rename_hook(const KDB_PATH &path)
{
    std::function<void(const KDB_PATH &)> hook;
    {
        HEADER_RENAME_HOOK &h = header_rename_hook();
        const std::lock_guard<std::mutex> lock(h.mutex);
        hook = h.hook;
    }
    if (hook)
        hook(path);
}

// One file-system step of a save, counted within the save too.
void save_step(int &step)
{
    ++step;
    g_last_save_steps = step;
    if (g_save_kill_step > 0 && step == g_save_kill_step)
        ::_exit(0);
    count_process_step();
}
} // namespace

void kdb_count_restore_step()
{
    count_process_step();
}

void kdb_count_move_step()
{
    count_process_step();
}

namespace
{
// A regular file only (a folder, FIFO or device is refused at once), up to
// the largest file the store takes.
bool read_whole_file(const std::string &file, std::string &out)
{
    return fio_read_input_file(file, KDB_MAX_FILE_BYTES, out);
}

// A small file's bytes (a state header), read to its end by plain reads: a
// file stream's buffers and locale cost more than such a read itself.
bool read_small_file(const std::string &file, std::string &out)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    out.clear();
    size_t size = 0;
    bool ok = true;
    for (;;)
    {
        // A header lists models: one this large is no header.
        if (size > MAX_HEADER_BYTES)
        {
            ok = false;
            break;
        }
        if (out.size() - size < 512)
        {
            out.resize(std::max<size_t>(out.size() * 2, 1024));
        }
        const ssize_t n = ::read(fd, out.data() + size, out.size() - size);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            ok = n == 0;
            break;
        }
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(size);
    return ok;
}

// Writes bytes to a file (never through a link at its name), every write
// and the close checked; when fail_after is non-negative only that many
// bytes are written and the write answers failure.
bool write_bytes_to(const std::string &file, const std::string &bytes, long fail_after)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        return false;
    }
    const size_t n = fail_after >= 0 ? std::min(bytes.size(), static_cast<size_t>(fail_after)) : bytes.size();
    return kdb_write_and_close(fd, bytes.substr(0, n)) && fail_after < 0;
}

// Digits no other save of this or another process is likely to pick; the
// exclusive creation settles a clash.
std::string unique_digits()
{
    static std::atomic<uint64_t> s_counter{0};
    static const uint64_t s_seed = [] {
        std::random_device device;
        return (uint64_t{device()} << 32) ^ device();
    }();
    const uint64_t value = (s_seed + s_counter.fetch_add(1)) * 0x9E3779B97F4A7C15ull;
    return std::to_string(value % 1000000000ull);
}
} // namespace

struct KDB_STORED_HEADER
{
    int version = 0;
    bool internal = false;
    int validity = 0;
    bool compatible = false;
    bool imported = false;
    bool reuse = false;
    bool emptied = false;
    bool sdc_preserved = false;
    KDB_PATH predecessor;
    struct MODEL
    {
        std::string name, type, file;
        int trait = 0;
        bool bak = false;
        bool checked = false; // size and crc were stored
        uint64_t size = 0;
        uint32_t crc = 0;
    };
    std::vector<MODEL> models;
};

namespace
{
// The flags a stored header carries over to the state that is read from it.
void apply_stored_header(KDB_BASIC_STATE &state, const KDB_STORED_HEADER &h)
{
    state.set_internal(h.internal);
    state.set_validity(h.validity);
    state.set_compatible(h.compatible);
    state.set_imported(h.imported);
    state.set_reuse(h.reuse);
    state.set_emptied(h.emptied);
    state.set_sdc_preserved(h.sdc_preserved);
    state.set_predecessor(h.predecessor);
}

// The model headers a stored header lists, for the state at state_path.
std::vector<KDB_MODEL_HEADER> listed_model_headers(const KDB_PATH &state_path, const KDB_STORED_HEADER &h)
{
    std::vector<KDB_MODEL_HEADER> out;
    out.reserve(h.models.size());
    for (const auto &m : h.models)
    {
        KDB_MODEL_HEADER mh;
        mh.set_type(m.type);
        mh.set_trait(m.trait);
        mh.set_bak(m.bak);
        KDB_PATH mp = state_path;
        mp.set_model_name(m.name);
        mh.set_path(mp);
        out.push_back(mh);
    }
    return out;
}

// A cursor over one header line that reads words and integers as an
// std::istream in the classic locale reads them with >> (the format was
// first read that way): white space is skipped before each, a word runs to
// the next white space, an integer is an optional sign and decimal digits
// that fit the type. Once a read fails, every later read fails too.
class HEADER_LINE
{
public:
    explicit HEADER_LINE(std::string_view line) : m_line(line) {}

    bool word(std::string_view &out)
    {
        if (!start())
        {
            return false;
        }
        const size_t from = m_at;
        while (m_at < m_line.size() && !is_space(m_line[m_at]))
        {
            ++m_at;
        }
        out = m_line.substr(from, m_at - from);
        return true;
    }
    bool word(std::string &out)
    {
        std::string_view text;
        if (!word(text))
        {
            return false;
        }
        out.assign(text.data(), text.size());
        return true;
    }
    bool number(int &out)
    {
        if (!start())
        {
            return false;
        }
        const bool negative = m_line[m_at] == '-';
        if (negative || m_line[m_at] == '+')
        {
            ++m_at;
        }
        // Every digit is taken, also past the point where the value no
        // longer fits.
        const size_t from = m_at;
        const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
        uint64_t value = 0;
        bool fits = true;
        for (; m_at < m_line.size() && m_line[m_at] >= '0' && m_line[m_at] <= '9'; ++m_at)
        {
            value = value * 10 + static_cast<uint64_t>(m_line[m_at] - '0');
            fits = fits && value <= limit;
            value = fits ? value : 0;
        }
        if (m_at == from || !fits)
        {
            m_failed = true;
            return false;
        }
        out = negative ? static_cast<int>(-static_cast<int64_t>(value)) : static_cast<int>(value);
        return true;
    }

private:
    static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    // Skips the white space before a read; false when the read fails.
    bool start()
    {
        while (!m_failed && m_at < m_line.size() && is_space(m_line[m_at]))
        {
            ++m_at;
        }
        m_failed = m_failed || m_at == m_line.size();
        return !m_failed;
    }

    std::string_view m_line;
    size_t m_at = 0;
    bool m_failed = false;
};

// The value of a stored size or checksum (is_decimal: it fits 64 bits).
uint64_t decimal_value(std::string_view digits)
{
    uint64_t value = 0;
    for (char c : digits)
    {
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

bool parse_header(std::string_view text, KDB_STORED_HEADER &h, std::error_code &ec)
{
    bool ended = false;
    int n = 0;
    // Lines as std::getline gives them: a last line without its newline
    // counts, the empty rest after a final newline does not.
    size_t at = 0;
    while (at < text.size())
    {
        const size_t newline = text.find('\n', at);
        const size_t end = newline == std::string_view::npos ? text.size() : newline;
        HEADER_LINE ls(text.substr(at, end - at));
        at = newline == std::string_view::npos ? text.size() : newline + 1;
        std::string_view key;
        ls.word(key);
        if (n++ == 0)
        {
            if (key != "KDBSTATE" || !ls.number(h.version))
            {
                ec = KDB_ERRC::CORRUPT;
                return false;
            }
            if (h.version != STATE_FORMAT_VERSION)
            {
                ec = KDB_ERRC::INCOMPATIBLE;
                return false;
            }
            continue;
        }
        if (key == "flags")
        {
            int i, c, im, r;
            if (!ls.number(i) || !ls.number(h.validity) || !ls.number(c) || !ls.number(im) || !ls.number(r))
            {
                break;
            }
            h.internal = i != 0;
            h.compatible = c != 0;
            h.imported = im != 0;
            h.reuse = r != 0;
            int e = 0;
            h.emptied = ls.number(e) && e != 0;
        }
        else if (key == "sdc_preserved")
        {
            int on = 0;
            if (!ls.number(on))
            {
                break;
            }
            h.sdc_preserved = on != 0;
        }
        else if (key == "predecessor")
        {
            std::string_view p;
            if (!ls.word(p))
            {
                break;
            }
            h.predecessor = p == "-" ? KDB_PATH() : KDB_PATH(std::string(p));
        }
        else if (key == "model")
        {
            KDB_STORED_HEADER::MODEL m;
            int bak;
            if (!ls.word(m.name) || !ls.word(m.type) || !ls.number(m.trait) || !ls.number(bak) || !ls.word(m.file) ||
                !is_plain_name(m.name) || !is_plain_name(m.file))
            {
                break;
            }
            m.bak = bak != 0;
            std::string_view size_text, crc_text;
            if (ls.word(size_text))
            {
                if (!ls.word(crc_text) || !is_decimal(size_text) || !is_decimal(crc_text))
                {
                    break;
                }
                m.checked = true;
                m.size = decimal_value(size_text);
                const uint64_t crc = decimal_value(crc_text);
                if (crc > 0xffffffffULL)
                {
                    break;
                }
                m.crc = static_cast<uint32_t>(crc);
            }
            h.models.push_back(std::move(m));
        }
        else if (key == "end")
        {
            ended = true;
            break;
        }
        else
        {
            break;
        }
    }
    if (!ended)
    {
        ec = KDB_ERRC::CORRUPT;
        return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------- service
KDB_SERVICE::KDB_SERVICE(std::string name, std::string folder, bool owner)
    : m_name(std::move(name)), m_folder(std::move(folder)), m_owner(owner)
{
}

KDB_SERVICE::~KDB_SERVICE() = default;

KDB_VLNV KDB_SERVICE::get_vlnv(const std::string &name) const
{
    return KDB_VLNV(DEFAULT_VENDOR, m_default_library, name, DEFAULT_VERSION);
}

std::string KDB_SERVICE::state_folder(const KDB_PATH &path) const
{
    // Components that are not empty and hold no separator join as
    // fs::path's /= joins them: a separator before each unless the folder
    // so far is empty or ends in one. Others take its own rules.
    bool plain = true;
    size_t bytes = m_folder.size();
    for (int i = KDB_PATH::VENDOR; i <= KDB_PATH::ITERATION; ++i)
    {
        const std::string &part = path.get(static_cast<KDB_PATH::NAMESPACE>(i));
        plain = plain && !part.empty() && part.find('/') == std::string::npos;
        bytes += part.size() + 1;
    }
    if (plain)
    {
        std::string out;
        out.reserve(bytes);
        out = m_folder;
        for (int i = KDB_PATH::VENDOR; i <= KDB_PATH::ITERATION; ++i)
        {
            if (!out.empty() && out.back() != '/')
            {
                out += '/';
            }
            out += path.get(static_cast<KDB_PATH::NAMESPACE>(i));
        }
        return out;
    }
    fs::path p(m_folder);
    for (int i = KDB_PATH::VENDOR; i <= KDB_PATH::ITERATION; ++i)
    {
        p /= path.get(static_cast<KDB_PATH::NAMESPACE>(i));
    }
    return p.string();
}

namespace
{
bool components_valid(const KDB_PATH &path, int upto)
{
    for (int i = KDB_PATH::VENDOR; i <= upto; ++i)
    {
        if (!is_plain_name(path.get(static_cast<KDB_PATH::NAMESPACE>(i))))
        {
            return false;
        }
    }
    return true;
}

// Stored iterations of the path's snapshot, ascending. Listed by opendir,
// not fs::directory_iterator: the same entries, with two system calls fewer
// (a snapshot is listed for every state a load reads).
std::vector<int> stored_iterations(const std::string &snapshot_folder)
{
    std::vector<int> out;
    DIR *dir = ::opendir(snapshot_folder.c_str());
    if (dir == nullptr)
    {
        return out;
    }
    const bool join = !snapshot_folder.empty() && snapshot_folder.back() != '/';
    std::string header;
    while (const dirent *entry = ::readdir(dir))
    {
        const std::string n = entry->d_name;
        if (!is_number(n))
        {
            continue;
        }
        header.assign(snapshot_folder);
        if (join)
        {
            header += '/';
        }
        header.append(n).append("/").append(HEADER_FILE);
        struct stat st
        {
        };
        if (::stat(header.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        {
            out.push_back(std::stoi(n));
        }
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

KDB_PATH KDB_SERVICE::complete_path(const KDB_PATH &path, int mode) const
{
    KDB_PATH out = path;
    if (out.get(KDB_PATH::VENDOR).empty())
    {
        out.set(KDB_PATH::VENDOR, DEFAULT_VENDOR);
    }
    if (out.get(KDB_PATH::LIBRARY).empty())
    {
        out.set(KDB_PATH::LIBRARY, m_default_library);
    }
    if (out.get(KDB_PATH::VERSION).empty())
    {
        out.set(KDB_PATH::VERSION, DEFAULT_VERSION);
    }
    if (mode >= 5 && !out.get_snapshot().empty() && out.get_iteration().empty())
    {
        std::vector<int> its;
        if (components_valid(out, KDB_PATH::SNAPSHOT))
        {
            KDB_PATH probe = out;
            probe.set_iteration("x");
            its = stored_iterations(fs::path(state_folder(probe)).parent_path().string());
        }
        out.set_iteration(its.empty() ? "1" : std::to_string(its.back()));
    }
    return out;
}

std::string KDB_SERVICE::get_next_iteration(const KDB_PATH &path) const
{
    KDB_PATH probe = complete_path(path, 3);
    if (!components_valid(probe, KDB_PATH::SNAPSHOT))
    {
        return "1";
    }
    probe.set_iteration("x");
    std::vector<int> its = stored_iterations(fs::path(state_folder(probe)).parent_path().string());
    return std::to_string(its.empty() ? 1 : its.back() + 1);
}

namespace
{
bool read_stored_header(const KDB_SERVICE &svc, const KDB_PATH &path, KDB_STORED_HEADER &out, std::error_code &ec)
{
    if (!path.is_path_complete() || !components_valid(path, KDB_PATH::ITERATION))
    {
        ec = KDB_ERRC::INVALID_PATH;
        return false;
    }
    // The folder ends in its plain iteration name: one separator joins.
    const std::string file = svc.state_folder(path) + '/' + HEADER_FILE;
    struct stat st
    {
    };
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        ec = KDB_ERRC::NOT_FOUND;
        return false;
    }
    std::string text;
    if (!read_small_file(file, text))
    {
        ec = KDB_ERRC::IO_ERROR;
        return false;
    }
    return parse_header(text, out, ec);
}
} // namespace

bool KDB_SERVICE::read_header_file(const KDB_PATH &path, KDB_STORED_HEADER &out, std::error_code &ec) const
{
    return read_stored_header(*this, path, out, ec);
}

bool KDB_SERVICE::state_exists(const KDB_PATH &path) const
{
    if (!path.is_path_complete() || !components_valid(path, KDB_PATH::ITERATION))
    {
        return false;
    }
    std::error_code ec;
    return fs::is_regular_file(fs::path(state_folder(path)) / HEADER_FILE, ec);
}

bool KDB_SERVICE::read_state_header(KDB_BASIC_STATE &state, const KDB_PATH &path, std::error_code *ec) const
{
    KDB_STORED_HEADER h;
    std::error_code e;
    if (!read_header_file(path, h, e))
    {
        if (ec != nullptr)
        {
            *ec = e;
        }
        state.set_last_error(e);
        return false;
    }
    apply_stored_header(state, h);
    return true;
}

std::vector<KDB_MODEL_HEADER> KDB_SERVICE::list_model_headers(const KDB_PATH &path) const
{
    std::vector<KDB_MODEL_HEADER> out;
    KDB_STORED_HEADER h;
    std::error_code ec;
    KDB_PATH state_path = path;
    state_path.set_model_name("");
    if (!read_header_file(state_path, h, ec))
    {
        return out;
    }
    return listed_model_headers(state_path, h);
}

std::vector<KDB_PATH> KDB_SERVICE::list_states(const KDB_PATH &path) const
{
    // A state's folder lies six levels below the database folder (vendor to
    // iteration) and holds its header. A folder the path names otherwise is
    // not entered, nor one of the database's own that the path leaves open:
    // an import's work in progress is never listed as content.
    constexpr int state_levels = KDB_PATH::ITERATION + 1;
    std::vector<KDB_PATH> out;
    KDB_PATH found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(fs::path(m_folder), ec), end; !ec && it != end; it.increment(ec))
    {
        const int level = it.depth();
        const std::string name = it->path().filename().string();
        if (level < state_levels)
        {
            const auto which = static_cast<KDB_PATH::NAMESPACE>(level);
            const std::string &named = path.get(which);
            if (named.empty() ? kdb_is_own_folder(level, name) : name != named)
            {
                it.disable_recursion_pending();
                continue;
            }
            found.set(which, name);
            continue;
        }
        it.disable_recursion_pending();
        if (name == HEADER_FILE)
        {
            out.push_back(found);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool KDB_SERVICE::model_exists(const KDB_PATH &model_path) const
{
    for (const KDB_MODEL_HEADER &h : list_model_headers(model_path))
    {
        if (h.get_path().get_model_name() == model_path.get_model_name())
        {
            return true;
        }
    }
    return false;
}

namespace
{
// The file a stored model is kept in.
std::string stored_model_file(const KDB_SERVICE &svc, const KDB_PATH &state_path, const KDB_STORED_HEADER::MODEL &m)
{
    return (fs::path(svc.state_folder(state_path)) / m.file).string();
}

// Reads one listed model file: through the type's handler, which hands the
// model the loader's context (may be null), or kept opaque. A file stored
// without a check (an older store) is read by the handler's own file read,
// without the context.
KDB_MODEL *read_stored_model(const KDB_SERVICE &svc, const KDB_PATH &state_path, const KDB_STORED_HEADER::MODEL &m,
                             std::error_code &ec, KDB_READ_CONTEXT *context)
{
    fs::path file = stored_model_file(svc, state_path, m);
    KDB_PATH mp = state_path;
    mp.set_model_name(m.name);
    // A listed file that is not a regular one is a damaged state. A checked
    // file's read tells that itself.
    std::error_code fec;
    if (!m.checked && !fs::is_regular_file(file, fec))
    {
        ec = KDB_ERRC::CORRUPT;
        return nullptr;
    }
    KDB_MODEL *model = nullptr;
    KDB_MODEL_HANDLER *h = svc.get_handler(m.type);
    if (m.checked)
    {
        // The file is read once: a flipped bit or a cut file is refused
        // before any handler sees the bytes, which the handler then reads.
        KDB_FILE_BYTES bytes;
        switch (kdb_read_file_bytes(file.string(), bytes, &m.size, true))
        {
        case KDB_FILE_READ::OK:
            break;
        case KDB_FILE_READ::SIZE_DIFFERS:
        case KDB_FILE_READ::NOT_REGULAR:
            ec = KDB_ERRC::CORRUPT;
            return nullptr;
        case KDB_FILE_READ::IO_ERROR:
            ec = KDB_ERRC::IO_ERROR;
            return nullptr;
        }
        if (kdb_crc32(bytes.view()) != m.crc)
        {
            ec = KDB_ERRC::CORRUPT;
            return nullptr;
        }
        if (h != nullptr)
        {
            model = h->read_model_from_bytes(mp, KDB_FILE(file.string()), bytes.view(), context);
        }
        else
        {
            auto *opaque = new KDB_OPAQUE_MODEL(m.type);
            opaque->read_bytes_view(bytes.view(), nullptr);
            model = opaque;
        }
    }
    else if (h != nullptr)
    {
        model = h->read_model_from_file(mp, KDB_FILE(file.string()));
    }
    else
    {
        std::string bytes;
        if (read_whole_file(file.string(), bytes))
        {
            auto *opaque = new KDB_OPAQUE_MODEL(m.type);
            opaque->read_bytes(bytes);
            model = opaque;
        }
    }
    if (model == nullptr)
    {
        ec = KDB_ERRC::CORRUPT;
        return nullptr;
    }
    model->set_path(mp);
    model->get_header().set_type(m.type);
    model->get_header().set_trait(m.trait);
    model->get_header().set_bak(m.bak);
    return model;
}
} // namespace

KDB_MODEL *KDB_SERVICE::read_model(const KDB_PATH &model_path, std::error_code *ec) const
{
    KDB_PATH state_path = model_path;
    state_path.set_model_name("");
    KDB_STORED_HEADER h;
    std::error_code e;
    KDB_MODEL *model = nullptr;
    if (read_header_file(state_path, h, e))
    {
        auto it = std::find_if(h.models.begin(), h.models.end(),
                               [&](const auto &m) { return m.name == model_path.get_model_name(); });
        if (it == h.models.end())
        {
            e = KDB_ERRC::NOT_FOUND;
        }
        else
        {
            model = read_stored_model(*this, state_path, *it, e, nullptr);
        }
    }
    if (ec != nullptr)
    {
        *ec = e;
    }
    return model;
}

KDB_MODEL *KDB_SERVICE::create_model(const KDB_PATH &path, const std::string &type) const
{
    KDB_MODEL_HANDLER *h = get_handler(type);
    if (h == nullptr)
    {
        return nullptr;
    }
    KDB_MODEL *m = h->create_new_model(path);
    if (m != nullptr)
    {
        m->get_header().set_type(type);
    }
    return m;
}

void KDB_SERVICE::register_model_handler(std::unique_ptr<KDB_MODEL_HANDLER> handler,
                                         const std::vector<std::string> &depends_on)
{
    if (!handler)
    {
        return;
    }
    std::string type = handler->name_of_handled_type();
    if (m_handlers.count(type) == 0)
    {
        m_handler_order.push_back(type);
    }
    m_dependencies[type] = depends_on;
    m_handlers[type] = std::move(handler);
}

bool KDB_SERVICE::model_type_has_registered_handler(const std::string &type) const
{
    return m_handlers.count(type) != 0;
}

KDB_MODEL_HANDLER *KDB_SERVICE::get_handler(const std::string &type) const
{
    auto it = m_handlers.find(type);
    return it == m_handlers.end() ? nullptr : it->second.get();
}

std::vector<std::string> KDB_SERVICE::get_handler_dependencies(const std::string &type) const
{
    auto it = m_dependencies.find(type);
    return it == m_dependencies.end() ? std::vector<std::string>{} : it->second;
}

// ---------------------------------------------------------------- state files
void kdb_write_state_header_start(std::ostream &out, const KDB_BASIC_STATE &state, bool compatible,
                                  const KDB_PATH &predecessor)
{
    out << "KDBSTATE " << STATE_FORMAT_VERSION << "\n";
    out << "flags " << state.get_internal() << ' ' << state.get_validity() << ' ' << compatible << ' '
        << state.get_imported() << ' ' << state.get_reuse() << (state.get_emptied() ? " 1" : "") << "\n";
    out << "predecessor " << (predecessor.empty() ? std::string("-") : predecessor.to_string()) << "\n";
    if (state.get_sdc_preserved())
        out << "sdc_preserved 1\n";
}

void kdb_write_state_header_model(std::ostream &out, const std::string &name, const std::string &type, int trait,
                                  bool bak, const std::string &file_name, uint64_t size, uint32_t crc)
{
    out << "model " << name << ' ' << type << ' ' << trait << ' ' << bak << ' ' << file_name << ' ' << size << ' '
        << crc << "\n";
}

std::string kdb_model_file_extension(const KDB_SERVICE &service, const std::string &type, bool bak)
{
    KDB_MODEL_HANDLER *handler = service.get_handler(type);
    std::string ext = "model";
    if (handler != nullptr)
    {
        ext = bak && handler->has_bak_support() ? handler->get_bak_suffix() : handler->get_type_extension();
    }
    return is_plain_name(ext) ? ext : std::string("model");
}

bool kdb_write_model_file(const KDB_SERVICE &service, KDB_MODEL &model, const std::string &file)
{
    if (KDB_MODEL_HANDLER *handler = service.get_handler(model.get_type()))
    {
        return handler->write_model_to_file(&model, KDB_FILE(file), false);
    }
    if (auto *opaque = dynamic_cast<KDB_OPAQUE_MODEL *>(&model))
    {
        return write_bytes_to(file, opaque->get_bytes(), -1);
    }
    // No handler registered: the model's own bytes in the plain form.
    struct PLAIN : KDB_MODEL_HANDLER
    {
        std::string t;
        std::string name_of_handled_type() const override { return t; }
        KDB_MODEL *create_new_model(const KDB_PATH &) override { return nullptr; }
    } plain;
    plain.t = model.get_type();
    return plain.write_model_to_file(&model, KDB_FILE(file), false);
}

bool kdb_is_plain_name(const std::string &name)
{
    return is_plain_name(name);
}

std::string kdb_illegal_name_characters(const std::string &name)
{
    // Whole characters: a UTF-8 sequence of several bytes is one character,
    // listed whole so that a message shows it; a byte that starts none
    // stands alone.
    std::vector<std::string> seen;
    std::string found;
    for (size_t i = 0; i < name.size();)
    {
        const size_t length = std::max<size_t>(fio_utf8_sequence_length(name, i), 1);
        std::string character = name.substr(i, length);
        i += length;
        if (length == 1 && is_plain_character(static_cast<unsigned char>(character[0])))
            continue;
        if (std::find(seen.begin(), seen.end(), character) == seen.end())
        {
            found += character;
            seen.push_back(std::move(character));
        }
    }
    if (found.empty() && (name == "." || name == ".."))
        found = ".";
    return found;
}

bool kdb_sync_path(const std::string &path, bool folder)
{
    return sync_path(path, folder);
}

bool kdb_read_whole_file(const std::string &file, std::string &out)
{
    return read_whole_file(file, out);
}

bool kdb_make_temp_file(const std::string &target, std::string &temp)
{
    // "<target>.kdbtmp<pid><digits>": the form the clean-up of stale
    // temporary files knows.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temp = target + TEMP_MARK + std::to_string(::getpid()) + unique_digits();
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            if (::close(fd) == 0)
            {
                return true;
            }
            ::unlink(temp.c_str());
            break;
        }
        if (errno != EEXIST)
        {
            break;
        }
    }
    temp.clear();
    return false;
}

// ---------------------------------------------------------------- load, save
namespace
{
// The state's load once its stored header h is read; a model file that
// cannot be read is named in *failed_file. The models read are handed the
// loader's context (may be null).
bool load_state_from(KDB_SERVICE &service, KDB_BASIC_STATE &state, const KDB_PATH &path, const KDB_STORED_HEADER &h,
                     bool read_models, std::error_code &ec, std::string &failed_file,
                     KDB_READ_CONTEXT *context = nullptr)
{
    // Read everything first so that a bad file leaves the state untouched.
    std::vector<std::unique_ptr<KDB_MODEL>> models;
    if (read_models)
    {
        for (const auto &m : h.models)
        {
            std::unique_ptr<KDB_MODEL> model(read_stored_model(service, path, m, ec, context));
            if (!model)
            {
                failed_file = stored_model_file(service, path, m);
                return false;
            }
            models.push_back(std::move(model));
        }
    }
    state.clear();
    for (size_t i = 0; i < models.size(); ++i)
    {
        state.put_model(models[i].release(), h.models[i].name);
    }
    state.set_path(path);
    state.set_service(&service);
    apply_stored_header(state, h);
    ec.clear();
    return true;
}
} // namespace

bool KDB_SERVICE::load_state(KDB_BASIC_STATE &state, const KDB_PATH &path, bool read_models, bool *incompatible,
                             std::error_code &ec)
{
    KDB_STORED_HEADER h;
    if (!read_header_file(path, h, ec))
    {
        if (incompatible != nullptr && ec == KDB_ERRC::INCOMPATIBLE)
        {
            *incompatible = true;
        }
        state.set_last_error(ec);
        return false;
    }
    std::string failed_file;
    const bool ok = load_state_from(*this, state, path, h, read_models, ec, failed_file);
    state.set_last_error(ec, std::move(failed_file));
    return ok;
}

bool kdb_read_state_header_kept(const KDB_SERVICE &service, KDB_BASIC_STATE &state, const KDB_PATH &path,
                                KDB_READ_STATE_HEADER &kept)
{
    kept = KDB_READ_STATE_HEADER{};
    auto h = std::make_shared<KDB_STORED_HEADER>();
    std::error_code ec;
    if (!read_stored_header(service, path, *h, ec))
    {
        state.set_last_error(ec);
        return false;
    }
    apply_stored_header(state, *h);
    kept.path = path;
    kept.header = std::move(h);
    return true;
}

bool kdb_load_state_read(KDB_SERVICE &service, KDB_BASIC_STATE &state, const KDB_READ_STATE_HEADER &kept,
                         KDB_READ_CONTEXT *context)
{
    if (!kept.header)
    {
        state.set_last_error(KDB_ERRC::NOT_FOUND);
        return false;
    }
    std::error_code ec;
    std::string failed_file;
    const bool ok = load_state_from(service, state, kept.path, *kept.header, true, ec, failed_file, context);
    state.set_last_error(ec, std::move(failed_file));
    return ok;
}

std::vector<KDB_MODEL_HEADER> kdb_list_model_headers(const KDB_READ_STATE_HEADER &kept)
{
    if (!kept.header)
    {
        return {};
    }
    KDB_PATH state_path = kept.path;
    state_path.set_model_name("");
    return listed_model_headers(state_path, *kept.header);
}

bool kdb_load_state_leaving_out(KDB_SERVICE &service, KDB_BASIC_STATE &state, const KDB_PATH &path,
                                const std::string &name, const std::string &type, KDB_LEFT_OUT_MODEL &left_out,
                                bool *incompatible, const KDB_READ_STATE_HEADER *kept)
{
    left_out = KDB_LEFT_OUT_MODEL{};
    if (incompatible != nullptr)
    {
        *incompatible = false;
    }
    std::error_code ec;
    std::shared_ptr<const KDB_STORED_HEADER> h = kept != nullptr ? kept->header : nullptr;
    if (!h)
    {
        auto read = std::make_shared<KDB_STORED_HEADER>();
        if (!read_stored_header(service, path, *read, ec))
        {
            if (incompatible != nullptr && ec == KDB_ERRC::INCOMPATIBLE)
            {
                *incompatible = true;
            }
            state.set_last_error(ec);
            return false;
        }
        h = std::move(read);
    }
    // As load_state: the others are read first, so that a bad file leaves
    // the state untouched.
    const size_t none = h->models.size();
    size_t skipped = none;
    std::vector<std::unique_ptr<KDB_MODEL>> models(h->models.size());
    for (size_t i = 0; i < h->models.size(); ++i)
    {
        const KDB_STORED_HEADER::MODEL &m = h->models[i];
        if (skipped == none && m.name == name && m.type == type)
        {
            skipped = i;
            continue;
        }
        models[i].reset(read_stored_model(service, path, m, ec, nullptr));
        if (!models[i])
        {
            state.set_last_error(ec, stored_model_file(service, path, m));
            return false;
        }
    }
    state.clear();
    for (size_t i = 0; i < models.size(); ++i)
    {
        if (models[i])
        {
            state.put_model(models[i].release(), h->models[i].name);
        }
    }
    state.set_path(path);
    state.set_service(&service);
    apply_stored_header(state, *h);
    state.set_last_error(std::error_code());
    if (skipped != none)
    {
        left_out.left_out = true;
        left_out.state_path = path;
        left_out.index = skipped;
        left_out.header = std::move(h);
    }
    return true;
}

std::unique_ptr<KDB_MODEL> kdb_read_left_out_model(const KDB_SERVICE &service, const KDB_LEFT_OUT_MODEL &left_out,
                                                   std::error_code &ec, KDB_READ_CONTEXT *context)
{
    if (!left_out.left_out || !left_out.header || left_out.index >= left_out.header->models.size())
    {
        ec = KDB_ERRC::NOT_FOUND;
        return nullptr;
    }
    ec.clear();
    return std::unique_ptr<KDB_MODEL>(
        read_stored_model(service, left_out.state_path, left_out.header->models[left_out.index], ec, context));
}

std::string kdb_left_out_model_file(const KDB_SERVICE &service, const KDB_LEFT_OUT_MODEL &left_out)
{
    if (!left_out.left_out || !left_out.header || left_out.index >= left_out.header->models.size())
    {
        return std::string();
    }
    return stored_model_file(service, left_out.state_path, left_out.header->models[left_out.index]);
}

void kdb_put_left_out_model(KDB_BASIC_STATE &state, const KDB_LEFT_OUT_MODEL &left_out,
                            std::unique_ptr<KDB_MODEL> model)
{
    if (!model || !left_out.left_out || !left_out.header || left_out.index >= left_out.header->models.size())
    {
        return;
    }
    // The models stored after it are taken out and put back after it.
    const std::vector<KDB_STORED_HEADER::MODEL> &stored = left_out.header->models;
    std::vector<std::pair<std::string, std::unique_ptr<KDB_MODEL>>> later;
    for (size_t i = left_out.index + 1; i < stored.size(); ++i)
    {
        if (std::unique_ptr<KDB_MODEL> taken = state.remove_model(stored[i].name))
        {
            later.emplace_back(stored[i].name, std::move(taken));
        }
    }
    state.put_model(model.release(), stored[left_out.index].name);
    for (auto &[model_name, taken] : later)
    {
        state.put_model(taken.release(), model_name);
    }
}

bool KDB_SERVICE::save_state(KDB_BASIC_STATE &state, const KDB_PATH &path, std::ostream *listing, std::error_code &ec)
{
    // A failure is the state's last error too, with the file (or folder)
    // that could not be written when there is one, and why: the refused
    // link, or the system's reason for the step that failed.
    const auto fail = [&state, &ec](KDB_ERRC error, const std::string &file, std::string reason = std::string()) {
        ec = error;
        state.set_last_error(ec, file, std::move(reason));
        return false;
    };
    // Each file-system step below starts with no errno, so that a step
    // that fails without one (a model that cannot make its bytes) leaves
    // the error's own message rather than an earlier step's reason.
    int failed_errno = 0;
    const auto step_failed = [&failed_errno] {
        failed_errno = errno;
        return false;
    };
    if (!path.is_path_complete() || !components_valid(path, KDB_PATH::ITERATION))
    {
        return fail(KDB_ERRC::INVALID_PATH, std::string());
    }
    for (const std::string &name : state.get_model_names())
    {
        if (!is_plain_name(name))
        {
            return fail(KDB_ERRC::INVALID_PATH, std::string());
        }
    }
    // The whole save under the database's write lock: two saves of one
    // state at once would each remove the other's files as an older
    // generation, and the last header to switch would name files gone.
    std::error_code fec;
    // The database folder, which holds the lock file, is made and walked as
    // an output's folder: never through a link that another user made.
    {
        FIO_CHECKED_FOLDER database;
        if (!database.open(FIO_PATH(m_folder), true) && !database.link_reason().empty())
        {
            return fail(KDB_ERRC::IO_ERROR, m_folder, database.link_reason());
        }
    }
    const KDB_WRITE_LOCK write_lock(m_folder);
    if (!write_lock.is_held())
    {
        return fail(KDB_ERRC::LOCKED, write_lock.get_path());
    }
    if (is_state_read_only(path))
    {
        return fail(KDB_ERRC::READ_ONLY, std::string());
    }
    ++g_state_saves;
    int countdown = g_fail_state_save.load();
    while (countdown > 0 && !g_fail_state_save.compare_exchange_weak(countdown, countdown - 1))
    {
    }
    if (countdown == 1)
    {
        return fail(KDB_ERRC::IO_ERROR, std::string());
    }
    fs::path folder(state_folder(path));
    // Made and walked as an output's folder: a link on the way that another
    // user made (at the database folder or above, or inside it since the
    // start) is refused by name, and nothing is written where it leads.
    FIO_CHECKED_FOLDER made;
    if (!made.open(FIO_PATH(folder.string()), true))
    {
        return fail(KDB_ERRC::IO_ERROR, folder.string(), made.reason());
    }
    made.close();
    // Model files are named "<generation>.<model>.<extension>"; the new
    // generation is above every one in the folder, so no file of the stored
    // state is overwritten before the header switches.
    long generation = 1;
    for (fs::directory_iterator it(folder, fec), end; !fec && it != end; it.increment(fec))
    {
        std::string n = it->path().filename().string();
        std::string prefix = n.substr(0, n.find('.'));
        if (is_number(prefix))
        {
            generation = std::max(generation, std::stol(prefix) + 1);
        }
    }

    int step = 0;
    std::ostringstream hdr;
    kdb_write_state_header_start(hdr, state, state.get_compatible(), state.get_predecessor());
    std::vector<std::string> written;
    auto discard_written = [&] {
        std::error_code rec;
        for (const std::string &f : written)
        {
            fs::remove(folder / f, rec);
        }
    };
    for (const std::string &name : state.get_model_names())
    {
        KDB_MODEL *model = state.get_model(name);
        std::string type = model->get_type();
        std::string file_name =
            std::to_string(generation) + "." + name + "." + kdb_model_file_extension(*this, type, false);
        fs::path file = folder / file_name;
        // The model is written under a name made for this save alone.
        std::string temp;
        save_step(step);
        errno = 0;
        bool ok = (kdb_make_temp_file(file.string(), temp) && kdb_write_model_file(*this, *model, temp)) ||
                  step_failed();
        // Read only, unless set: saves of several states may run at once.
        const long fail_after = ok ? m_fail_after : -1;
        if (fail_after >= 0)
        {
            m_fail_after = -1;
            // An interruption while this file was written.
            fs::resize_file(temp, std::min<uintmax_t>(fs::file_size(temp, fec), static_cast<uintmax_t>(fail_after)),
                            fec);
            ok = false;
        }
        uint64_t size = 0;
        uint32_t crc = 0;
        if (ok)
        {
            errno = 0;
            ok = file_size_and_crc(temp, size, crc) || step_failed();
        }
        if (ok)
        {
            save_step(step);
            errno = 0;
            ok = sync_path(temp, false) || step_failed();
        }
        std::error_code rec;
        if (ok)
        {
            save_step(step);
            fs::rename(temp, file, rec);
            if (rec)
            {
                failed_errno = rec.value();
            }
        }
        if (!ok || rec)
        {
            if (!temp.empty())
            {
                fs::remove(temp, rec);
            }
            discard_written();
            return fail(KDB_ERRC::IO_ERROR, file.string(), kdb_system_reason(failed_errno));
        }
        written.push_back(file_name);
        const KDB_MODEL_HEADER &mh = model->get_header();
        kdb_write_state_header_model(hdr, name, type, mh.get_trait(), mh.get_bak(), file_name, size, crc);
        if (listing != nullptr)
        {
            *listing << "model " << name << " (" << type << ")\n";
        }
    }
    hdr << "end\n";
    // The model files reach the disk under their names before the header
    // that lists them does.
    save_step(step);
    errno = 0;
    if (!sync_path(folder.string(), true))
    {
        step_failed();
        discard_written();
        return fail(KDB_ERRC::IO_ERROR, folder.string(), kdb_system_reason(failed_errno));
    }
    const std::string header = (folder / HEADER_FILE).string();
    std::string header_temp;
    {
        const long fail_after = m_fail_after;
        if (fail_after >= 0)
            m_fail_after = -1;
        run_header_rename_hook(path);
        save_step(step);
        errno = 0;
        bool ok = (kdb_make_temp_file(header, header_temp) && write_bytes_to(header_temp, hdr.str(), fail_after)) ||
                  step_failed();
        if (ok)
        {
            save_step(step);
            errno = 0;
            ok = sync_path(header_temp, false) || step_failed();
        }
        std::error_code rec;
        if (ok)
        {
            save_step(step);
            fs::rename(header_temp, header, rec);
            if (rec)
            {
                failed_errno = rec.value();
            }
        }
        if (!ok || rec)
        {
            if (!header_temp.empty())
            {
                fs::remove(header_temp, rec);
            }
            discard_written();
            return fail(KDB_ERRC::IO_ERROR, header, kdb_system_reason(failed_errno));
        }
        save_step(step);
        sync_path(folder.string(), true);
    }
    // The new header is in place: files of earlier generations go, and so
    // do files that an interrupted earlier save left.
    {
        std::error_code rec;
        std::vector<fs::path> stale;
        for (fs::directory_iterator it(folder, rec), end; !rec && it != end; it.increment(rec))
        {
            std::string n = it->path().filename().string();
            if (n != HEADER_FILE && std::find(written.begin(), written.end(), n) == written.end() &&
                (is_number(n.substr(0, n.find('.'))) ||
                 kdb_is_stale_temp_candidate(n, folder.filename().string())))
            {
                stale.push_back(it->path());
            }
        }
        std::sort(stale.begin(), stale.end());
        for (const fs::path &f : stale)
        {
            save_step(step);
            fs::remove(f, rec);
        }
    }
    state.set_path(path);
    state.set_service(this);
    ec.clear();
    state.set_last_error(ec);
    return true;
}

bool KDB_SERVICE::write_model(const KDB_MODEL &model, const KDB_PATH &model_path, std::error_code *ec,
                              KDB_WRITE_FAILURE *failure)
{
    // Load the stored state without its models' objects, add this one, save.
    std::error_code e;
    KDB_PATH state_path = model_path;
    state_path.set_model_name("");
    KDB_BASIC_STATE state;
    bool saved = false;
    // A failed save as the state tells it (its file and reason), else the
    // error at the state's folder.
    const auto answer = [&](bool ok) {
        if (ec != nullptr)
        {
            *ec = e;
        }
        if (failure != nullptr)
        {
            *failure = ok ? KDB_WRITE_FAILURE() : saved ? state.get_write_failure() : KDB_WRITE_FAILURE();
            if (!ok && !failure->error)
            {
                *failure = {e ? e : std::error_code(KDB_ERRC::IO_ERROR), state_folder(state_path), std::string()};
            }
        }
        return ok;
    };
    // Nothing stored there takes no lock (and makes no lock file): the
    // header's read answers why.
    if (!state_exists(state_path))
    {
        KDB_STORED_HEADER h;
        read_header_file(state_path, h, e);
        return answer(false);
    }
    // The load and the save as one: a write beside would otherwise be lost.
    const KDB_WRITE_LOCK write_lock(m_folder);
    bool ok = write_lock.is_held() && load_state(state, state_path, true, nullptr, e);
    if (!write_lock.is_held())
    {
        e = KDB_ERRC::LOCKED;
    }
    if (ok)
    {
        std::unique_ptr<KDB_MODEL> old = state.remove_model(model_path.get_model_name());
        state.put_model(const_cast<KDB_MODEL *>(&model), model_path.get_model_name());
        saved = true;
        ok = save_state(state, state_path, nullptr, e);
        // The model is borrowed: take it back out before the state deletes it.
        state.remove_model(model_path.get_model_name()).release();
    }
    return answer(ok);
}

bool KDB_SERVICE::delete_model(const KDB_PATH &model_path)
{
    std::error_code e;
    KDB_PATH state_path = model_path;
    state_path.set_model_name("");
    if (!state_exists(state_path))
    {
        return false;
    }
    // The load and the save as one.
    const KDB_WRITE_LOCK write_lock(m_folder);
    KDB_BASIC_STATE state;
    if (!write_lock.is_held() || !load_state(state, state_path, true, nullptr, e) ||
        !state.remove_model(model_path.get_model_name()))
    {
        return false;
    }
    return save_state(state, state_path, nullptr, e);
}

namespace
{
// Whether what lies in folder may be removed: its path is walked as an
// output's folder is, so that no removal goes where another user's link
// leads. A link at the removed name itself is removed, never followed.
bool may_remove_in(const fs::path &folder)
{
    FIO_CHECKED_FOLDER at;
    return at.open(FIO_PATH(folder.string()));
}
} // namespace

bool KDB_SERVICE::delete_state(const KDB_PATH &path)
{
    KDB_PATH p = complete_path(path, 3);
    if (!components_valid(p, KDB_PATH::SNAPSHOT))
    {
        return false;
    }
    std::error_code ec;
    if (p.get_iteration().empty())
    {
        p.set_iteration("x");
        const fs::path snapshot_folder = fs::path(state_folder(p)).parent_path();
        // Nothing to remove takes no lock (and makes no lock file).
        if (!fs::exists(fs::symlink_status(snapshot_folder, ec)) || !may_remove_in(snapshot_folder.parent_path()))
        {
            return false;
        }
        const KDB_WRITE_LOCK write_lock(m_folder);
        if (!write_lock.is_held())
        {
            return false;
        }
        // Every iteration goes or none: a marked one keeps the snapshot.
        for (int iteration : stored_iterations(snapshot_folder.string()))
        {
            p.set_iteration(std::to_string(iteration));
            if (is_state_read_only(p))
            {
                return false;
            }
        }
        return fs::remove_all(snapshot_folder, ec) > 0 && !ec;
    }
    const fs::path folder(state_folder(p));
    if (!is_plain_name(p.get_iteration()) || !fs::exists(fs::symlink_status(folder, ec)) ||
        !may_remove_in(folder.parent_path()))
    {
        return false;
    }
    const KDB_WRITE_LOCK write_lock(m_folder);
    if (!write_lock.is_held() || is_state_read_only(p))
    {
        return false;
    }
    return fs::remove_all(folder, ec) > 0 && !ec;
}

bool KDB_SERVICE::is_state_read_only(const KDB_PATH &path) const
{
    KDB_PATH state_path = path;
    state_path.set_model_name("");
    if (!state_path.is_path_complete() || !components_valid(state_path, KDB_PATH::ITERATION))
    {
        return false;
    }
    std::error_code ec;
    return fs::exists(fs::path(state_folder(state_path)) / KDB_READ_ONLY_MARK_FILE, ec);
}

// ---------------------------------------------------------------- clean-up
bool kdb_is_stale_temp_candidate(const std::string &file_name, const std::string &folder_name)
{
    // "<model file>.kdbtmp<pid>" in an iteration folder, where the model file
    // is "state.hdr" or "<generation>.<model>.<extension>".
    const size_t mark = file_name.rfind(TEMP_MARK);
    if (mark == std::string::npos || !is_number(folder_name))
    {
        return false;
    }
    const std::string pid = file_name.substr(mark + sizeof(TEMP_MARK) - 1);
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](unsigned char c) { return std::isdigit(c); }))
    {
        return false;
    }
    const std::string base = file_name.substr(0, mark);
    if (base == HEADER_FILE)
    {
        return true;
    }
    const size_t dot = base.find('.');
    const size_t last = base.rfind('.');
    return dot != std::string::npos && last > dot + 1 && last + 1 < base.size() && is_number(base.substr(0, dot)) &&
           is_plain_name(base);
}

// Only files six levels below the folder (vendor, library, name, version,
// snapshot, iteration) with the state header "state.hdr" beside them count.
int kdb_remove_stale_temp_files(const std::string &folder, int max_age_seconds)
{
    // The folder is named by a setting or an option and may hold anything of
    // the user's: only the store's own temporary files go, only regular files
    // (never what a symlink points at), only below the folder, only old ones
    // (a younger one may belong to a save in progress in another process).
    std::error_code ec;
    const fs::path root(folder);
    if (folder.empty() || !fs::is_directory(fs::symlink_status(root, ec)) || !may_remove_in(root))
    {
        return 0;
    }
    const auto now = fs::file_time_type::clock::now();
    std::vector<fs::path> stale;
    // A store's file lies in <vendor>/<library>/<name>/<version>/<snapshot>/
    // <iteration>: at that depth only, beside the state header of its state.
    constexpr int file_depth = KDB_PATH::ITERATION + 1;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        std::error_code eec;
        const fs::file_status status = it->symlink_status(eec);
        if (it.depth() >= file_depth)
        {
            it.disable_recursion_pending();
        }
        if (eec || !fs::is_regular_file(status) || it.depth() != file_depth)
        {
            continue;
        }
        const fs::path &p = it->path();
        if (!kdb_is_stale_temp_candidate(p.filename().string(), p.parent_path().filename().string()) ||
            !fs::is_regular_file(fs::symlink_status(p.parent_path() / HEADER_FILE, eec)))
        {
            continue;
        }
        const auto written = fs::last_write_time(p, eec);
        if (eec || now - written < std::chrono::seconds(max_age_seconds))
        {
            continue;
        }
        stale.push_back(p);
    }
    int removed = 0;
    for (const fs::path &p : stale)
    {
        std::error_code rec;
        if (fs::remove(p, rec))
        {
            ++removed;
        }
    }
    return removed;
}

void kdb_set_save_kill_step(int step) { g_save_kill_step = step; }
void kdb_fail_state_save(int nth) { g_fail_state_save = nth; }
int kdb_get_state_save_count() { return g_state_saves; }

int kdb_get_last_save_step_count() { return g_last_save_steps; }

void kdb_set_before_header_rename_hook(std::function<void(const KDB_PATH &)> hook)
{
    HEADER_RENAME_HOOK &h = header_rename_hook();
    const std::lock_guard<std::mutex> lock(h.mutex);
    h.hook = std::move(hook);
}

void kdb_set_save_kill_after_steps(long n) { g_kill_at_total_step = n > 0 ? g_total_save_steps + n : 0; }
long kdb_get_total_save_steps() { return g_total_save_steps; }

// ---------------------------------------------------------------- start, slot
std::unique_ptr<KDB_SERVICE> kdb_start_service(const std::string &name, const std::string &folder, bool owner,
                                               std::error_code *ec, std::string *reason)
{
    // Made and walked as an output's folder: nothing is made, cleaned or
    // stored where another user's link on the way leads.
    FIO_CHECKED_FOLDER made;
    if (folder.empty() || !made.open(FIO_PATH(folder), true))
    {
        if (ec != nullptr)
        {
            *ec = KDB_ERRC::BAD_FOLDER;
        }
        if (reason != nullptr)
        {
            *reason = made.link_reason();
        }
        return nullptr;
    }
    made.close();
    if (owner)
    {
        // Temporary files left by an interrupted save of an earlier process,
        // and the work folders of an import that was killed.
        kdb_remove_stale_temp_files(folder, KDB_STALE_TEMP_AGE_SECONDS);
        kdb_remove_dead_work_folders(folder);
    }
    if (ec != nullptr)
    {
        ec->clear();
    }
    return std::make_unique<KDB_SERVICE>(name, fio_simplified_path(fs::absolute(folder)).string(), owner);
}

namespace
{
std::unique_ptr<KDB_SERVICE> &default_slot()
{
    static std::unique_ptr<KDB_SERVICE> slot;
    return slot;
}
} // namespace

void kdb_set_default_service(std::unique_ptr<KDB_SERVICE> service) { default_slot() = std::move(service); }

KDB_SERVICE *kdb_get_default_service() { return default_slot().get(); }
