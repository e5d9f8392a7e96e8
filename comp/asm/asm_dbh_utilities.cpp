// Debug files embedded in the programming file.
#include "asm_dbh_utilities.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>

#include "asm_msg.h"
#include "asm_option2.h"
#include "asm_util.h"
#include "cmp_facade.h"
#include "debughub/debughub.h"
#include "deflater/deflater.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "lockkit/lockkit.h"
#include "markuptext/markuptext.h"
#include "modelstore/kdb_directory_model.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/partcatalog_jtag.h"
#include "pathkit/fio_input.h"
#include "pathkit/fio_stream.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// Packs the design hash, the debug-node file, the device's JTAG ids and the partitions' debug
// files into one byte block, and can split such a block into its packets again.
// ASM_DBH_PROCESSOR::process writes the node file first, which also yields the design hash, and
// then gives both to an ASM_DBH_TAG_CREATOR. The creator wraps each input in a source object and
// lets an ASM_DBH_FILE_PACKET read it, compress it if large and append it to one shared stream. A
// packet that cannot be built appends nothing, so the others still follow one another without
// gaps. The finished block is handed on through set_tag_data.
constexpr const char *k_dbh_module = "ASM";
constexpr const char *k_dbh_model = "dbh_sysconfiles";
constexpr uint32_t k_default_threshold = 1024;

// Callers have no recovery path after this call: they rely on it not returning, so the code below
// their checks can take the checked condition as true.
[[noreturn]] void dbh_internal_error(const char *expression, int line)
{
    MSG_INTERNAL_ERROR::report(expression, k_dbh_module, __FILE__, line);
}

// Shifts the value instead of copying its memory, so the byte order does not depend on the host:
// 0x11223344 is stored as 44 33 22 11.
void put_le32(unsigned char *at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFFu);
}

int dbh_hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// 0 means "not read yet". It cannot clash with a real threshold, because a setting of 0 or less is
// replaced by the default before it is stored.
std::atomic<uint32_t> s_threshold{0};

using DBH_CREATE_FN = void (*)(std::ostream *, std::string *);

} // namespace

// ------------------------------------------------------------------ sources

bool ASM_DBH_FILESYS_FIO_WRAPPER::get_status(const std::string &name, ASM_DBH_FILE_STATUS &status)
{
    struct stat st = {};
    // A file of this run's outputs not yet in place is taken as it will be.
    if (::stat(fio_replacing_reading_path(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The packet's size field holds 32 bits: a larger file cannot be
    // embedded, rather than embedded cut short.
    if (static_cast<uint64_t>(st.st_size) > UINT32_MAX)
        return false;
    // The cast loses nothing, since sizes above 32 bits were refused just before.
    status.size = static_cast<uint32_t>(st.st_size);
    status.ctime = static_cast<int64_t>(st.st_ctime);
    return true;
}

bool ASM_DBH_FILESYS_FIO_WRAPPER::read(const std::string &name, char *buffer, uint32_t size)
{
    // Through the one opener of outside files: a file swapped for a FIFO
    // since its status was taken cannot block the read.
    FIO_INPUT_FILE in;
    // A file that changed size since its status was taken is not packed
    // cut short or padded: the packet's header holds the size.
    if (!in.open(name, size))
        return false;
    std::string content;
    // The length is compared again after reading because the copy below trusts it: buffer has room
    // for exactly size bytes, and longer content would run past its end.
    if (!in.read_all(content) || content.size() != size)
        return false;
    std::copy(content.begin(), content.end(), buffer);
    return true;
}

// The size is known without any file: 2 bytes before the hash and 4 after it, so a 32-byte hash
// reports 38. The constant ctime of 0 keeps the packet the same from run to run for the same hash.
bool ASM_DBH_FILESYS_DESIGN_HASH::get_status(const std::string &, ASM_DBH_FILE_STATUS &status)
{
    status.size = static_cast<uint32_t>(m_design_hash_size + 6);
    status.ctime = 0;
    return true;
}

bool ASM_DBH_FILESYS_DESIGN_HASH::read(const std::string &, char *buffer, uint32_t content_size)
{
    if (content_size != m_design_hash_size + 6)
        dbh_internal_error("content_size == (this->m_design_hash_size + 6)", __LINE__);
    // Clearing the whole buffer first supplies the zero bytes on both sides. With a 32-byte hash,
    // bytes 2 to 33 are then overwritten and 0, 1 and 34 to 37 stay zero; an empty hash leaves 6
    // zero bytes.
    std::fill(buffer, buffer + content_size, '\0');
    if (m_design_hash_size > 0)
        std::copy(m_design_hash, m_design_hash + m_design_hash_size, reinterpret_cast<uint8_t *>(buffer) + 2);
    return true;
}

bool ASM_DBH_FILESYS_JTAG_ID::get_status(const std::string &, ASM_DBH_FILE_STATUS &status)
{
    status.size = static_cast<uint32_t>(m_jtag_id.size());
    status.ctime = 0;
    return true;
}

bool ASM_DBH_FILESYS_JTAG_ID::read(const std::string &, char *buffer, uint32_t content_size)
{
    if (content_size != m_jtag_id.size())
        dbh_internal_error("content_size == (this->m_jtag_id_size)", __LINE__);
    std::copy(m_jtag_id.begin(), m_jtag_id.end(), buffer);
    return true;
}

// ------------------------------------------------------------------ packets

uint32_t asm_dbh_compress_threshold()
{
    // Threads that find 0 at the same moment may each look up the setting. That only repeats the
    // lookup, since each stores what it read.
    uint32_t threshold = s_threshold.load();
    if (threshold == 0)
    {
        const int value = cfg_get_int_value("dbh_asm_file_size_req_for_compress", 0);
        threshold = value <= 0 ? k_default_threshold : static_cast<uint32_t>(value);
        s_threshold.store(threshold);
    }
    return threshold;
}

void asm_dbh_forget_compress_threshold() { s_threshold.store(0); }

std::string asm_dbh_decode_hash_text(const std::string &text)
{
    std::string bytes;
    // Stopping at i + 1 < size keeps text[i + 1] in range and drops an odd last character: "1aF"
    // gives the single byte 0x1A. A bad digit does not stop the decoding: "1g" gives 0x10.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<char>(dbh_hex_value(text[i]) * 16 + dbh_hex_value(text[i + 1])));
    return bytes;
}

// Fills m_content with the bytes to be stored and sets m_compressed to match. It must run before
// write_header, which takes the stored size and the flag from these two fields.
bool ASM_DBH_FILE_PACKET::read_content()
{
    ASM_DBH_FILE_STATUS status;
    if (!m_source->get_status(m_name, status))
        return false;
    // The comparison is strict: at the default of 1024, a file of 1024 bytes is stored as it is
    // and one of 1025 is compressed. The choice depends on the original size alone, so the zlib
    // stream is kept even if it is no smaller.
    m_compressed = status.size > asm_dbh_compress_threshold();
    m_content.assign(status.size, '\0');
    if (!m_source->read(m_name, m_content.data(), status.size))
        return false;
    if (m_compressed)
        compress();
    return true;
}

void ASM_DBH_FILE_PACKET::compress()
{
    const uint32_t size = static_cast<uint32_t>(m_content.size());
    // zlib's bound for one call; 64-bit so that a file near 4 GiB cannot wrap.
    const uint64_t capacity = static_cast<uint64_t>(size) + 12 + size / 512 + 64;
    // packed_size, which carries the capacity into the call, has 32 bits; a larger capacity would
    // be cut short and misstate the room in the buffer.
    if (capacity > UINT32_MAX)
        dbh_internal_error("file compression failed", __LINE__);
    std::vector<char> packed(static_cast<size_t>(capacity));
    uint32_t packed_size = static_cast<uint32_t>(capacity);
    const int rc = zlib_compress(reinterpret_cast<unsigned char *>(packed.data()), &packed_size,
                                 reinterpret_cast<const unsigned char *>(m_content.data()), size);
    if (rc != 0 || packed_size == 0)
        dbh_internal_error("file compression failed", __LINE__);
    // packed_size went in as the capacity and came back as the length used. The unused tail is cut
    // off because the header takes the stored size from the vector.
    packed.resize(packed_size);
    m_content.swap(packed);
}

// Encodes the name as it will be stored, relative to the project directory when it lies there, so
// that the packet does not carry the machine's own path for project files.
bool ASM_DBH_FILE_PACKET::make_name()
{
    const std::string name = gen_get_relative_path_if_starts_with_project_dir(m_name);
    std::string utf8(2 * name.size() + 1, '\0');
    size_t length = 0;
    if (!xml_encode_to_utf8(name.data(), name.size(), utf8.data(), utf8.size(), &length))
        return false;
    // The name length field holds 16 bits, terminator included.
    if (length + 1 > UINT16_MAX)
        return false;
    utf8.resize(length);
    utf8.push_back('\0');
    m_encoded_name = std::move(utf8);
    return true;
}

void ASM_DBH_FILE_PACKET::write_header(std::ostream &out)
{
    ASM_DBH_FILE_STATUS status;
    // The status is asked for again only for its ctime; the size field comes from m_content, which
    // may be compressed by now. The source already answered in read_content, so a refusal here is
    // an internal error, not a skipped file.
    if (!m_source->get_status(m_name, status))
        dbh_internal_error("rc", __LINE__);
    const uint64_t ctime = static_cast<uint64_t>(status.ctime);
    put_le32(m_header, static_cast<uint32_t>(ctime & 0xFFFFFFFFu));
    // Together with the four bytes before it this keeps 40 bits of the time: 0x165000000 is stored
    // as 00 00 00 65 and then 01. Higher bits are dropped.
    m_header[4] = static_cast<unsigned char>((ctime >> 32) & 0xFFu);
    m_header[5] = m_compressed ? 1 : 0;
    const uint16_t name_length = static_cast<uint16_t>(m_encoded_name.size());
    m_header[6] = static_cast<unsigned char>(name_length & 0xFFu);
    m_header[7] = static_cast<unsigned char>(name_length >> 8);
    put_le32(m_header + 8, 0);
    put_le32(m_header + 12, static_cast<uint32_t>(m_content.size()));
    out.write(reinterpret_cast<const char *>(m_header), sizeof m_header);
}

bool ASM_DBH_FILE_PACKET::pack(std::ostream &out)
{
    // Everything that can refuse the file runs before the first write. Writing the header earlier
    // could leave half a packet in the shared stream, and a reader would then misread all packets
    // after it.
    if (!read_content() || !make_name())
        return false;
    write_header(out);
    asm_debug_print(2, "Pack debug file: %s %s with size %d", m_encoded_name.c_str(),
                    m_compressed ? "compressed" : "uncompressed", static_cast<int>(m_content.size()));
    out.write(m_encoded_name.data(), static_cast<std::streamsize>(m_encoded_name.size()));
    out.write(m_content.data(), static_cast<std::streamsize>(m_content.size()));
    return true;
}

// ------------------------------------------------------------- tag creator

ASM_DBH_TAG_CREATOR::ASM_DBH_TAG_CREATOR(CMP_FACADE *cmp, const std::string &debug_node_file,
                                         const std::string &design_hash)
    : m_cmp(cmp), m_debug_node_file(debug_node_file), m_design_hash(design_hash)
{
}

ASM_DBH_TAG_CREATOR::~ASM_DBH_TAG_CREATOR() = default;

// The packet keeps a reference to name and a pointer to source, so both must outlive it; they do,
// because it is packed and destroyed within this call.
bool ASM_DBH_TAG_CREATOR::add_source(ASM_DBH_FILESYS_INTERFACE &source, const std::string &name)
{
    ASM_DBH_FILE_PACKET packet(&source, name);
    return packet.pack(m_out);
}

// Only the design hash decides the result. A missing node file, a failed JTAG packet or an
// unreadable partition file leaves its packet out but does not hold back the rest.
bool ASM_DBH_TAG_CREATOR::create_tag_data()
{
    const bool ok = add_design_hash();
    add_debug_node_file();
    add_jtag_id();
    add_partition_debug_files(&KHD_ROOT::get().get_design(std::string()).get_top_partition());
    return ok;
}

bool ASM_DBH_TAG_CREATOR::add_design_hash()
{
    // Empty when the processor got no hash, for example because the node file could not be opened.
    // The hash is then asked of the instance builder; if that has none either, the packet is still
    // written, with zero bytes only.
    if (m_design_hash.empty())
    {
        std::set<std::string> names;
        SCI_INSTANCE_BUILDER::get_debug_filenames(names);
        const uint8_t *bytes = nullptr;
        size_t count = 0;
        SCI_INSTANCE_BUILDER::get_design_hash(&bytes, &count, names);
        if (bytes != nullptr && count > 0)
            m_design_hash.assign(reinterpret_cast<const char *>(bytes), count);
    }
    // The source borrows the bytes of m_design_hash, so the string must not change until
    // add_source has returned.
    ASM_DBH_FILESYS_DESIGN_HASH source(reinterpret_cast<const uint8_t *>(m_design_hash.data()),
                                       m_design_hash.size());
    return add_source(source, "design_hash.bin");
}

bool ASM_DBH_TAG_CREATOR::add_debug_node_file()
{
    // No name: this run wrote no node file, and a file of an earlier run
    // must not go in its place.
    return !m_debug_node_file.empty() && add_file(m_debug_node_file);
}

bool ASM_DBH_TAG_CREATOR::add_jtag_id()
{
    const std::vector<std::string> ids =
        dev_part_get_device_jtag_id(DEV_PART_MANAGER::get(), static_cast<DEV_PART_ENUM>(m_cmp->get_part()));
    std::string text;
    // Joins the ids with commas and no trailing one: two ids A and B give "A,B". A device without
    // ids gives an empty text, which is still packed, with a content size of 0.
    for (size_t i = 0; i < ids.size(); ++i)
        text += (i == 0 ? "" : ",") + ids[i];
    ASM_DBH_FILESYS_JTAG_ID source(text);
    return add_source(source, m_jtag_id_name);
}

bool ASM_DBH_TAG_CREATOR::add_file(const std::string &path)
{
    if (add_source(m_fio, path))
        return true;
    asm_post_message(asm_msg_WASM_DBH_EMBEDDED_FILE_ERROR(path), true);
    return false;
}

bool ASM_DBH_TAG_CREATOR::add_partition_debug_files(KHD_PARTITION *partition)
{
    // Pre-order over the partition, its descendants and its later siblings,
    // on an explicit stack; a reconfigurable partition hides only its own
    // subtree.
    bool ok = true;
    std::vector<KHD_PARTITION *> stack;
    if (partition != nullptr)
        stack.push_back(partition);
    while (!stack.empty())
    {
        KHD_PARTITION *p = stack.back();
        stack.pop_back();
        // The sibling is pushed before the recompilable check, so skipping a partition does not
        // lose the ones after it. It is also pushed before the child, so the child is popped
        // first: P with child C and sibling S is visited as P, C, S.
        if (KHD_PARTITION *next = p->get_next_sibling())
            stack.push_back(next);
        if (p->is_root_recompilable_partition())
            continue;
        if (KHD_PARTITION *child = p->get_first_child())
            stack.push_back(child);
        const std::string directory = get_partition_debug_directory(*p);
        if (directory.empty())
            continue;
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code, a folder that cannot be opened gives an empty listing instead of an
        // exception; the partition then adds no packets and ok is unchanged. Subfolders are not
        // entered.
        for (const auto &entry : std::filesystem::directory_iterator(directory, ec))
        {
            if (!entry.is_directory(ec))
                names.push_back(entry.path().filename().string());
        }
        // Sorted: the listing order of the file system is no order.
        std::sort(names.begin(), names.end());
        for (const std::string &name : names)
        {
            FIO_PATH path(directory + "/" + name);
            path.become_simplified().become_absolute(std::string());
            const std::string full = path.fullpath();
            asm_debug_print(2, "Creating content for file: %s", full.c_str());
            // add_file stands first on purpose: with ok on the left, one failure would
            // short-circuit the call and leave all later files unpacked.
            ok = add_file(full) && ok;
        }
    }
    return ok;
}

std::string ASM_DBH_TAG_CREATOR::get_partition_debug_directory(KHD_PARTITION &partition)
{
    if (KHD_ROOT::get().get_kdb_service() != nullptr)
    {
        const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
        KDB_STATE *kdb_state = state != nullptr ? state->get_kdb_state() : nullptr;
        // The state's model of that name: the one it holds, else the one
        // stored at its path in the service.
        const KDB_MODEL *model = kdb_state != nullptr ? kdb_state->get_model(k_dbh_model) : nullptr;
        // The type is checked before the static_cast below, which does no check of its own; a
        // model of this name but of another type counts as having no folder.
        if (model != nullptr && model->get_type() == KDB_DIRECTORY_MODEL::s_model_type_string)
        {
            const std::string folder = static_cast<const KDB_DIRECTORY_MODEL &>(*model).get_fio_path().fullpath();
            if (!folder.empty())
                return folder;
        }
    }
    asm_debug_print(2, "Something has gone awry, unable to locate debug files.  InspectorShell support will be "
                       "limited.");
    return std::string();
}

// Reverses ASM_DBH_FILE_PACKET::pack, except that compressed content is not inflated. Empty input
// is valid and gives no packets.
bool asm_dbh_read_packets(const std::string &bytes, std::vector<ASM_DBH_PACKET_INFO> &packets)
{
    packets.clear();
    auto le32 = [&](size_t at) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
        return value;
    };
    size_t at = 0;
    while (at < bytes.size())
    {
        // The checks subtract at from the size rather than adding to at. As at never passes the
        // end, the difference cannot wrap, whatever lengths the bytes claim.
        if (bytes.size() - at < 16)
            return false;
        ASM_DBH_PACKET_INFO packet;
        packet.ctime = le32(at) | static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + 4])) << 32;
        packet.compressed = bytes[at + 5] != 0;
        const size_t name_length =
            static_cast<unsigned char>(bytes[at + 6]) | static_cast<size_t>(static_cast<unsigned char>(bytes[at + 7])) << 8;
        const size_t stored = le32(at + 12);
        at += 16;
        // A valid name has at least its terminating zero, so length 0 is refused; this also keeps
        // the name_length - 1 below from wrapping.
        if (name_length == 0 || bytes.size() - at < name_length || bytes[at + name_length - 1] != '\0')
            return false;
        packet.name = bytes.substr(at, name_length - 1);
        at += name_length;
        if (bytes.size() - at < stored)
            return false;
        packet.content = bytes.substr(at, stored);
        // at now stands on the next header. A packet with name "a" and 3 content bytes takes 16 +
        // 2 + 3 = 21 bytes, so the next one starts at 21.
        at += stored;
        packets.push_back(std::move(packet));
    }
    return true;
}

// --------------------------------------------------------------- processor

const char *asm_dbh_debug_node_extension() { return "dnf"; }

ASM_DBH_PROCESSOR::ASM_DBH_PROCESSOR(ASM_IDBH *dbh, CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *, const std::string &,
                                     const std::string &base, bool)
    : m_dbh(dbh), m_cmp(cmp), m_base(base)
{
}

ASM_DBH_PROCESSOR::~ASM_DBH_PROCESSOR() = default;

// The order matters: the first step sets the node file's name, its written flag and the design
// hash that the second one packs. Embedding runs even when the node file failed, then without it.
void ASM_DBH_PROCESSOR::process()
{
    write_debug_node_file();
    embed_debug_files();
}

void ASM_DBH_PROCESSOR::process_revision(ASM_IDBH_DEBUG *) { asm_debug_print(2, "Not Implemented Yet"); }

void ASM_DBH_PROCESSOR::write_debug_node_file()
{
    // Cleared first, so that each early return below leaves embed_debug_files without a node file.
    // m_failed is not cleared: once set, it stays set for this object.
    m_node_file_written = false;
    const HDB_NAMESPACE *section = m_cmp->get_revision_section();
    // The extension goes after the whole name: "rev.v2" gives "rev.v2.dnf".
    const std::string name = asm_revision_file_name(section != nullptr ? section->get_name() : m_cmp->get_revision_name(),
                                                    asm_dbh_debug_node_extension());
    if (name.empty())
    {
        m_failed = true;
        return;
    }
    // With a base of "out/rev" the folder is "out", and a section named "top" gives "out/top.dnf".
    // A base without a folder leaves the bare file name.
    const FIO_PATH folder = FIO_PATH(m_base).parent();
    m_debug_node_file = folder.empty() ? name : (folder / name).fullpath();
    // Written whole under a temporary name, or not at all: the old file at
    // the name (perhaps another design's) is never taken for this run's.
    FIO_REPLACING_OFSTREAM out;
    out.open_replacing(m_debug_node_file);
    if (!out)
    {
        asm_post_write_error(m_debug_node_file, out.file().reason());
        m_failed = true;
        return;
    }
    // The packer is found by name at run time, so the compiler cannot check its signature: it must
    // match DBH_CREATE_FN, taking the stream to write to and the string that receives the hash as
    // hexadecimal text.
    THR_DRL_HANDLE handle = thr_drl_load("debugpacker");
    void *function = handle != nullptr ? thr_drl_find_function(handle, "scix_create_dbh_file") : nullptr;
    if (function == nullptr)
    {
        const std::string error = thr_drl_get_error();
        MSG_INTERNAL_ERROR::report_varg(k_dbh_module, __FILE__, __LINE__, "%s", error.c_str());
    }
    std::string hash_text;
    reinterpret_cast<DBH_CREATE_FN>(function)(&out, &hash_text);
    // Decoded before the commit, so the hash is kept for the tag data even when the file cannot be
    // put in place.
    m_design_hash = asm_dbh_decode_hash_text(hash_text);
    if (!out.commit())
    {
        asm_post_write_error(m_debug_node_file, out.file().reason());
        m_failed = true;
        return;
    }
    m_node_file_written = true;
}

void ASM_DBH_PROCESSOR::embed_debug_files()
{
    // This setting drops the whole tag data, not just some files; process has still written the
    // node file by then.
    if (cfg_is_on("dbh_sof_omit_debug_files", false))
        return;
    // Only the node file this run wrote whole is packed.
    const std::string node_file = m_node_file_written ? m_debug_node_file : std::string();
    auto creator = std::make_unique<ASM_DBH_TAG_CREATOR>(m_cmp, node_file, m_design_hash);
    if (creator->create_tag_data() && m_dbh != nullptr)
    {
        // Named so that the pointer passed below stays valid during the call; it is gone at the
        // end of this block.
        const std::string bytes = creator->get_tag_data();
        m_dbh->set_tag_data(bytes.size(), bytes.data());
    }
}
