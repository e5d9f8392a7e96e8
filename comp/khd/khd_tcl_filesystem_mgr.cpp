// The sandboxed Tcl filesystem's manager and its mount proxy.
#include "khd_tcl_filesystem_mgr.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <vector>

#include "khd_debug_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_details_sys.h"
#include "lockkit/lockkit.h"
#include "sourcemodels/sourcemodels.h"
#include "khd_tcl_filesystem_callbacks.h"
#include "khd_tcl_filesystem_sandbox.h"
#include "noticeboard/noticeboard.h"

void khd_tcl_print_debug_high(const char *format, ...)
{
    // Tested before the argument list is touched, so a disabled message costs no formatting. The
    // arguments themselves are still evaluated by the caller.
    if (!khd_debug_high_enabled())
    {
        return;
    }
    va_list args;
    va_start(args, format);
    msg_local_vdebug("KHD", MSG_D_LEVEL_2, format, args);
    va_end(args);
}

// ---- file sources ------------------------------------------------------------
KHD_TCL_FILE_SOURCE::~KHD_TCL_FILE_SOURCE() = default;

// Fallback that fetches the whole text just to measure it. A source that knows the length more
// cheaply overrides it, as the map source does. An empty file gives 0, a missing one no value.
std::optional<std::size_t> KHD_TCL_FILE_SOURCE::get_file_size(const std::string &path) const
{
    const std::optional<std::string> text = get_file_contents(path);
    return text ? std::optional<std::size_t>(text->size()) : std::nullopt;
}

KHD_TCL_FILE_MAP_SOURCE::KHD_TCL_FILE_MAP_SOURCE(std::map<std::string, std::string> files) : m_files(std::move(files))
{
}

std::optional<std::string> KHD_TCL_FILE_MAP_SOURCE::get_file_contents(const std::string &path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(path);
    // The text is copied while the lock is held, so the caller's string does not depend on the map
    // afterwards.
    return it == m_files.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<std::size_t> KHD_TCL_FILE_MAP_SOURCE::get_file_size(const std::string &path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(path);
    return it == m_files.end() ? std::nullopt : std::optional<std::size_t>(it->second.size());
}

KHD_TCL_PARTITION_FILE_SOURCE::KHD_TCL_PARTITION_FILE_SOURCE(const KHD_PARTITION &partition) : m_partition(partition)
{
}

std::optional<std::string> KHD_TCL_PARTITION_FILE_SOURCE::get_file_contents(const std::string &path) const
{
    // The state is looked up on each call and not kept, so a file is read from whatever state the
    // partition has at that moment.
    const KHD_STATE *state = m_partition.get_state(KHD_PARTITION::s_unspecified);
    // A partition without a state, or a state without this model, looks to the caller just like a
    // missing file.
    if (state == nullptr || !state->has_model<KHD_SDC_DATABASE_MODEL>())
    {
        return std::nullopt;
    }
    const KHD_SDC_DATABASE_MODEL &model = *state->get_model<KHD_SDC_DATABASE_MODEL>();
    // Held across both the existence test and the read, so the file cannot disappear between them
    // through code that takes the same mutex.
    std::lock_guard<THR_MUTEX> lock(model.get_mutex());
    if (!model.file_exists(path))
    {
        return std::nullopt;
    }
    return model.get_file_contents(path);
}

// ---- replaced commands ---------------------------------------------------------
namespace
{
// Lets a string literal be a template argument, so each disabled command gets its own procedure
// with the plain Tcl signature and its name built in. N counts the terminating zero: "cd" gives N
// = 3, and value can be used as a C string. The array has to be public for the type to qualify as
// a template parameter.
template <size_t N>
struct COMMAND_NAME
{
    constexpr COMMAND_NAME(const char (&text)[N]) { std::copy_n(text, N, value); }
    char value[N];
};

// Refuses whatever the arguments; the interpreter's result stays as it was.
template <COMMAND_NAME NAME>
int khd_tcl_disabled_command_proc(ClientData, Tcl_Interp *, int, const char **)
{
    khd_post_and_delete(new_EKHD_TCL_COMMAND_DISABLED(NAME.value));
    return TCL_ERROR;
}

// One flag for the whole process, since there is one manager and one registration with Tcl. It is
// atomic so that of two threads mounting at once just one sees the old value false.
std::atomic<bool> s_mounted{false};

// A tool command aliased into the sandbox may end the mount while a script
// still runs there: Tcl frees the interpreter only once that script is done,
// so the last hold is given back when idle.
void release_sandbox(ClientData sandbox)
{
    Tcl_Interp *interp = static_cast<Tcl_Interp *>(sandbox);
    if (Tcl_InterpActive(interp))
    {
        // The retry needs this thread's event loop to reach an idle point. It queues itself again
        // on each pass until the script has finished, and only then gives up the hold taken with
        // Tcl_Preserve.
        Tcl_DoWhenIdle(release_sandbox, sandbox);
        return;
    }
    Tcl_Release(interp);
}
} // namespace

KHD_TCL_HIDDEN_COMMAND::KHD_TCL_HIDDEN_COMMAND(Tcl_Interp *interp, std::string command_name, Tcl_CmdProc *cmd_proc)
    : m_interp(interp), m_command_name(std::move(command_name))
{
    Tcl_CmdInfo info;
    // False when no visible command has this name, which includes one that is already hidden.
    // There is then nothing to put back, and the destructor merely removes the replacement.
    m_hidden = Tcl_GetCommandInfo(m_interp, m_command_name.c_str(), &info) == 1;
    if (m_hidden)
    {
        // The original is moved out of the way first, because creating a command under an existing
        // name would delete it and leave nothing to restore.
        MSG_ASSERT("KHD", Tcl_HideCommand(m_interp, m_command_name.c_str(), m_command_name.c_str()) == TCL_OK);
    }
    MSG_ASSERT("KHD", Tcl_CreateCommand(m_interp, m_command_name.c_str(), cmd_proc, (ClientData)1, nullptr) != nullptr);
}

KHD_TCL_HIDDEN_COMMAND::~KHD_TCL_HIDDEN_COMMAND()
{
    try
    {
        // A deleted interpreter has lost its commands, so nothing is left to restore. The query
        // still needs the interpreter's memory to be valid, which for the sandbox is ensured by
        // the mount proxy's Tcl_Preserve.
        if (m_interp == nullptr || Tcl_InterpDeleted(m_interp))
        {
            return;
        }
        // The replacement must go before the original is exposed, as Tcl refuses to expose a
        // command while a visible one has the same name.
        Tcl_DeleteCommand(m_interp, m_command_name.c_str());
        if (m_hidden)
        {
            MSG_ASSERT("KHD",
                       Tcl_ExposeCommand(m_interp, m_command_name.c_str(), m_command_name.c_str()) == TCL_OK);
        }
    }
    catch (...)
    {
    }
}

// The three replacements of one interpreter, restored in reverse order.
class KHD_TCL_FILESYSTEM_MOUNT_PROXY::COMMAND_HIDER
{
public:
    // If one of the replacements throws, those already in the vector are destroyed with it and put
    // their originals back.
    explicit COMMAND_HIDER(Tcl_Interp *interp)
    {
        m_commands.push_back(std::make_unique<KHD_TCL_HIDDEN_COMMAND>(interp, "cd", khd_tcl_disabled_command_proc<"cd">));
        m_commands.push_back(
            std::make_unique<KHD_TCL_HIDDEN_COMMAND>(interp, "exec", khd_tcl_disabled_command_proc<"exec">));
        m_commands.push_back(
            std::make_unique<KHD_TCL_HIDDEN_COMMAND>(interp, "glob", khd_tcl_disabled_command_proc<"glob">));
    }
    ~COMMAND_HIDER()
    {
        // Popped one by one because a vector's own destructor does not promise to destroy its
        // elements from last to first.
        while (!m_commands.empty())
        {
            m_commands.pop_back();
        }
    }

private:
    std::vector<std::unique_ptr<KHD_TCL_HIDDEN_COMMAND>> m_commands;
};

// ---- mount proxy ---------------------------------------------------------------
KHD_TCL_FILESYSTEM_MOUNT_PROXY::KHD_TCL_FILESYSTEM_MOUNT_PROXY(Tcl_Interp *interp, KHD_PARTITION *partition,
                                                               std::shared_ptr<const KHD_TCL_FILE_SOURCE> files)
    : m_interp(interp)
{
    MSG_ASSERT("KHD", interp != nullptr);
    MSG_ASSERT("KHD", partition != nullptr);
    // Without an explicit source, the files come from the SDC database model of the partition
    // being mounted.
    if (files == nullptr)
    {
        files = std::make_shared<KHD_TCL_PARTITION_FILE_SOURCE>(*partition);
    }
    // The exchange sets the flag and returns its former value in one step; a true result means
    // another mount is still in force.
    const bool already_mounted = s_mounted.exchange(true);
    MSG_ASSERT("KHD", !already_mounted);
    KHD_TCL_FILESYSTEM_MGR::get_singleton_instance().mount(partition, std::move(files));
    // The caller's own interpreter loses these commands too, for as long as the mount lasts.
    m_command_hider = std::make_unique<COMMAND_HIDER>(m_interp);
    m_sandbox = khd_tcl_create_sandbox(m_interp, get_interpreter_name());
    // Keeps the interpreter's memory valid even if a script deletes the sandbox itself, so the
    // destructor can still query it. release_sandbox gives this hold back.
    Tcl_Preserve(m_sandbox);
    m_sandbox_commands = std::make_unique<COMMAND_HIDER>(m_sandbox);
}

KHD_TCL_FILESYSTEM_MOUNT_PROXY::~KHD_TCL_FILESYSTEM_MOUNT_PROXY()
{
    try
    {
        // The sandbox goes first: its channels close with it, and nothing it
        // defined or scheduled outlives the mount.
        m_sandbox_commands.reset();
        // A script may already have deleted the sandbox, in which case only the preserved memory
        // is left to release.
        if (!Tcl_InterpDeleted(m_sandbox))
        {
            Tcl_DeleteInterp(m_sandbox);
        }
        release_sandbox(m_sandbox);
        m_command_hider.reset();
        // Comes after the sandbox is deleted, so the manager deals just with files whose channels
        // survived that, such as those held by the caller's interpreter.
        KHD_TCL_FILESYSTEM_MGR::get_singleton_instance().unmount(m_interp);
    }
    catch (...)
    {
    }
    // Cleared last, so that no other mount can start while this one is being taken down. It stands
    // outside the try block and so also runs after an exception.
    s_mounted.exchange(false);
}

Tcl_Interp *KHD_TCL_FILESYSTEM_MOUNT_PROXY::get_interpreter() const
{
    return m_sandbox;
}

const char *KHD_TCL_FILESYSTEM_MOUNT_PROXY::get_interpreter_name()
{
    return "khd_sdc_sandbox";
}

// ---- manager -------------------------------------------------------------------
KHD_TCL_FILESYSTEM_MGR::KHD_TCL_FILESYSTEM_MGR() = default;
KHD_TCL_FILESYSTEM_MGR::~KHD_TCL_FILESYSTEM_MGR() = default;

// Built on first use and kept until the process ends, which is how the ids of dropped files carry
// over from one mount to the next.
KHD_TCL_FILESYSTEM_MGR &KHD_TCL_FILESYSTEM_MGR::get_singleton_instance()
{
    static KHD_TCL_FILESYSTEM_MGR s_instance;
    return s_instance;
}

void KHD_TCL_FILESYSTEM_MGR::mount(KHD_PARTITION *partition, std::shared_ptr<const KHD_TCL_FILE_SOURCE> files)
{
    MSG_ASSERT("KHD", partition != nullptr);
    MSG_ASSERT("KHD", m_mounted_partition == nullptr);
    khd_print_debug(MSG_D_LEVEL_3, "KHD_TCL_FILESYSTEM_MGR : Mounting");
    m_mounted_partition = partition;
    m_files = std::move(files);
    // Set before the registration below, since Tcl may call back as soon as it knows the
    // filesystem and the path check compares against this thread.
    m_mount_thread = std::this_thread::get_id();
    const int ret = Tcl_FSRegister((ClientData)1, &khd_tcl_filesystem);
    MSG_ASSERT("KHD", ret == TCL_OK);
}

void KHD_TCL_FILESYSTEM_MGR::unmount(Tcl_Interp *interp)
{
    MSG_ASSERT("KHD", m_mounted_partition != nullptr);
    khd_print_debug(MSG_D_LEVEL_3, "KHD_TCL_FILESYSTEM_MGR : Unmounting");
    if (!m_file_cache.empty())
    {
        khd_print_debug(MSG_D_LEVEL_2, "KHD_TCL_FILESYSTEM_MGR : Closing any dangling file channels...");
        // The ids are copied out first because closing a channel calls back into close_file, which
        // erases from the cache and would invalidate an iterator over it. Sorting them makes files
        // close in the order they were opened.
        std::vector<uint64_t> ids;
        ids.reserve(m_file_cache.size());
        for (const auto &entry : m_file_cache)
        {
            ids.push_back(entry.first);
        }
        std::sort(ids.begin(), ids.end());
        // Looking channels up leaves error texts in the interpreter's result,
        // which belongs to the caller.
        Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
        for (uint64_t id : ids)
        {
            const std::string name = khd_tcl_channel_name(id);
            Tcl_Channel chan = Tcl_GetChannel(interp, name.c_str(), nullptr);
            // Only a channel of ours that this interpreter alone holds can be
            // closed here; closing one that is held elsewhere or serves as a
            // standard channel would end the process inside Tcl. Those are
            // dropped: their later reads fail and their close is harmless.
            const bool closable = chan != nullptr && Tcl_GetChannelType(chan) == &khd_tcl_channel_type &&
                                  Tcl_GetChannelInstanceData(chan) == (ClientData)(uintptr_t)id &&
                                  Tcl_IsChannelRegistered(interp, chan) && !Tcl_IsStandardChannel(chan) &&
                                  !Tcl_IsChannelShared(chan) && Tcl_DetachChannel(interp, chan) == TCL_OK &&
                                  !Tcl_IsChannelRegistered(interp, chan);
            if (closable)
            {
                // Tcl_Close runs khd_tcl_channel_close, which finds the id still live and removes
                // the cache entry through close_file.
                if (Tcl_Close(interp, chan) != TCL_OK)
                {
                    khd_print_debug(MSG_D_LEVEL_2, "KHD_TCL_FILESYSTEM_MGR : Closing file channel %s failed",
                                    name.c_str());
                }
            }
            // After a normal close the entry is already gone and the erase returns 0. For a
            // channel that was not closable it removes the entry here, and the id is remembered
            // because that channel still carries it.
            if (m_file_cache.erase(id) != 0 && !closable)
            {
                khd_print_debug(MSG_D_LEVEL_2,
                                "KHD_TCL_FILESYSTEM_MGR : Dropping file channel %s, which is not held by the "
                                "interpreter alone",
                                name.c_str());
                std::lock_guard<std::mutex> lock(m_dropped_mutex);
                m_dropped_ids.insert(id);
            }
        }
        Tcl_RestoreInterpState(interp, saved);
    }
    const int ret = Tcl_FSUnregister(&khd_tcl_filesystem);
    MSG_ASSERT("KHD", ret != TCL_ERROR);
    // Cleared only after the channels are closed: has_file answers false without a mounted
    // partition, and the close callback would then pass over its entry.
    m_mounted_partition = nullptr;
    // Numbering starts again with each mount, so an id can recur; m_dropped_ids keeps it from
    // recurring while an old channel still uses it.
    m_next_file_id = 1;
    m_files.reset();
    // A default thread id equals that of no running thread, so from here on the path check
    // declines paths on each thread.
    m_mount_thread = std::thread::id();
    MSG_ASSERT("KHD", m_file_cache.empty());
}

// Gives a new file the next free id. If 2 was dropped by an earlier mount and its channel is still
// open, the files of this mount get 1, 3, 4; otherwise a read on the old channel would reach the
// new file. The lock is there for the dropped ids, which have their own mutex.
std::pair<const uint64_t, KHD_TCL_FILESYSTEM_MGR::KHD_TCL_FILE_DATA> &KHD_TCL_FILESYSTEM_MGR::create_file_cache_entry()
{
    MSG_ASSERT("KHD", m_mounted_partition != nullptr);
    std::lock_guard<std::mutex> lock(m_dropped_mutex);
    for (;;)
    {
        const uint64_t id = m_next_file_id++;
        if (m_dropped_ids.count(id) != 0)
        {
            continue;
        }
        auto inserted = m_file_cache.emplace(id, KHD_TCL_FILE_DATA());
        if (inserted.second)
        {
            return *inserted.first;
        }
    }
}

bool KHD_TCL_FILESYSTEM_MGR::serves_calling_thread() const
{
    // The stored id is atomic because Tcl may ask from any thread while the mounting thread sets
    // or clears it.
    return m_mount_thread.load() == std::this_thread::get_id();
}

bool KHD_TCL_FILESYSTEM_MGR::has_file(uint64_t file_id) const
{
    // The channel callbacks ask this before other calls, since the manager's file operations
    // assert a mount and report an unknown id as an internal error.
    return m_mounted_partition != nullptr && m_file_cache.count(file_id) != 0;
}

bool KHD_TCL_FILESYSTEM_MGR::forget_dropped_file(uint64_t file_id)
{
    std::lock_guard<std::mutex> lock(m_dropped_mutex);
    // True just once per dropped id: the erase takes it out, and from then on
    // create_file_cache_entry may hand out the number again.
    return m_dropped_ids.erase(file_id) != 0;
}

std::optional<uint64_t> KHD_TCL_FILESYSTEM_MGR::open_file(const std::string &path, bool write_enabled)
{
    MSG_ASSERT("KHD", m_mounted_partition != nullptr);
    khd_tcl_print_debug_high("KHD_TCL_FILESYSTEM_MGR : attempting to open %s.", path.c_str());
    // Fetched before an id is taken, so a failed open uses up no number. The channel then works on
    // this private copy, and later changes in the source do not show in a file that is already
    // open.
    std::optional<std::string> contents = m_files->get_file_contents(path);
    if (!contents)
    {
        return std::nullopt;
    }
    auto &entry = create_file_cache_entry();
    khd_tcl_print_debug_high("KHD_TCL_FILESYSTEM_MGR : Adding file contents for file id - %llu.",
                             static_cast<unsigned long long>(entry.first));
    entry.second.contents = std::move(*contents);
    entry.second.position = 0;
    entry.second.write_enabled = write_enabled;
    return entry.first;
}

uint64_t KHD_TCL_FILESYSTEM_MGR::open_transient_file(bool write_enabled)
{
    MSG_ASSERT("KHD", m_mounted_partition != nullptr);
    khd_tcl_print_debug_high("KHD_TCL_FILESYSTEM_MGR : creating transient file");
    // The entry stays as it was created apart from the write flag. It exists in the cache alone,
    // so file_exists, which asks the source, does not see it.
    auto &entry = create_file_cache_entry();
    entry.second.write_enabled = write_enabled;
    return entry.first;
}

namespace
{
const char *const FILE_ID_NOT_FOUND =
    "file_id not found in KHD_TCL_FILESYSTEM_MGR. Wrong assumption about TCL filesystem concurrency?";
}

// Returns at most count bytes from the current position and advances it. With 10 bytes, position 8
// and count 4, it returns 2 bytes and moves to 10; the next call returns an empty view. The view
// refers to the cached contents and ends with the file's entry.
std::string_view KHD_TCL_FILESYSTEM_MGR::read_file(uint64_t file_id, uint64_t count)
{
    MSG_ASSERT("KHD", m_mounted_partition != nullptr);
    auto it = m_file_cache.find(file_id);
    if (it == m_file_cache.end())
    {
        MSG_INTERNAL_ERROR::report(FILE_ID_NOT_FOUND, "KHD", __FILE__, __LINE__);
    }
    KHD_TCL_FILE_DATA &file = it->second;
    // Cannot wrap below zero: a file is opened at position 0, reads advance by no more than what
    // is left, and seek_file clamps to the length.
    const uint64_t available = file.contents.size() - file.position;
    if (available == 0)
    {
        return std::string_view();
    }
    const uint64_t n = std::min(available, count);
    const uint64_t start = file.position;
    file.position += n;
    khd_tcl_print_debug_high("KHD_TCL_FILESYSTEM_MGR : Reading %llu bytes from file id %llu. Actually read %llu "
                             "bytes, new file position %llu.",
                             static_cast<unsigned long long>(count), static_cast<unsigned long long>(file_id),
                             static_cast<unsigned long long>(n), static_cast<unsigned long long>(file.position));
    return std::string_view(file.contents.data() + start, n);
}

uint64_t KHD_TCL_FILESYSTEM_MGR::write_file(uint64_t file_id, std::string_view bytes)
{
    MSG_ASSERT("KHD", m_mounted_partition != nullptr);
    auto iter = m_file_cache.find(file_id);
    if (iter == m_file_cache.end())
    {
        MSG_INTERNAL_ERROR::report(FILE_ID_NOT_FOUND, "KHD", __FILE__, __LINE__);
    }
    // The caller has to ask file_is_writable first, as khd_tcl_channel_output does; that is where
    // a read-only file gets its ordinary error.
    MSG_ASSERT("KHD", iter->second.write_enabled);
    // Reports the full length as accepted, which Tcl takes as a complete write, while the entry's
    // contents and position stay unchanged.
    return bytes.size();
}

uint64_t KHD_TCL_FILESYSTEM_MGR::seek_file(uint64_t file_id, int64_t offset, int mode)
{
    MSG_ASSERT("KHD", m_mounted_partition != nullptr);
    auto it = m_file_cache.find(file_id);
    if (it == m_file_cache.end())
    {
        MSG_INTERNAL_ERROR::report(FILE_ID_NOT_FOUND, "KHD", __FILE__, __LINE__);
    }
    KHD_TCL_FILE_DATA &file = it->second;
    // The wider type holds the sum of a 64-bit position and a 64-bit offset without overflow, and
    // lets a negative result exist until it is clamped.
    const __int128 length = static_cast<__int128>(file.contents.size());
    __int128 base = 0;
    switch (mode)
    {
    // The numbers are the usual seek origins: 0 from the start, 1 from the current position, 2
    // from the end.
    case 0:
        base = 0;
        break;
    case 1:
        base = file.position;
        break;
    case 2:
        base = length;
        break;
    default:
        MSG_INTERNAL_ERROR::report("The function that calls this is supposed to check if the mode bit is valid!",
                                   "KHD", __FILE__, __LINE__);
    }
    const __int128 wanted = base + offset;
    // A target outside the file is moved to the nearest end and not refused. With length 100 and
    // position 40, offset -50 in mode 1 gives -10 and so 0; offset 10 in mode 2 gives 110 and so
    // 100.
    const uint64_t position = static_cast<uint64_t>(std::clamp<__int128>(wanted, 0, length));
    khd_tcl_print_debug_high("KHD_TCL_FILESYSTEM_MGR : Seeking file id %llu to new position %lld",
                             static_cast<unsigned long long>(file_id), static_cast<long long>(position));
    file.position = position;
    return position;
}

void KHD_TCL_FILESYSTEM_MGR::close_file(uint64_t file_id)
{
    MSG_ASSERT("KHD", m_mounted_partition != nullptr);
    auto it = m_file_cache.find(file_id);
    if (it == m_file_cache.end())
    {
        MSG_INTERNAL_ERROR::report("file id not found in KHD_TCL_FILESYSTEM_MGR", "KHD", __FILE__, __LINE__);
    }
    khd_tcl_print_debug_high("KHD_TCL_FILESYSTEM_MGR : Removing file id - %llu from file cache.",
                             static_cast<unsigned long long>(file_id));
    // Frees the file's contents, so a view obtained from read_file must not be used after this.
    m_file_cache.erase(it);
}

// Asks the mounted source and not the open files. The value is the size, so an existing empty file
// yields 0 and must be told from a missing one by whether the optional is engaged.
std::optional<uint64_t> KHD_TCL_FILESYSTEM_MGR::file_exists(const std::string &path) const
{
    MSG_ASSERT("KHD", m_mounted_partition != nullptr);
    const std::optional<std::size_t> size = m_files->get_file_size(path);
    return size ? std::optional<uint64_t>(*size) : std::nullopt;
}

// An unknown id is an internal error here and not a plain false, so callers check has_file
// beforehand.
bool KHD_TCL_FILESYSTEM_MGR::file_is_writable(uint64_t file_id) const
{
    MSG_ASSERT("KHD", m_mounted_partition != nullptr);
    auto it = m_file_cache.find(file_id);
    if (it == m_file_cache.end())
    {
        MSG_INTERNAL_ERROR::report("file_id not found in KHD_TCL_FILESYSTEM_MGR.", "KHD", __FILE__, __LINE__);
    }
    return it->second.write_enabled;
}
