// Small steps around a partition's load and commit: the atom mappings of
// backward-compatible snapshots, the cap's name manager and chip entry, and
// the directory models included into a state.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

#include <zlib.h>

#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "instancetree/hdb_name_mgr.h"
#include "instancetree/instancetree.h"
#include "interner/interner.h"
#include "khd_database_a2c.h"
#include "khd_database_model_utils_sys.h"
#include "khd_debug_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_clock_sys.h"
#include "mappingreader/a2c_reader.h"
#include "modelstore/kdb_bytes_model.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "pathkit/fio_input.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

namespace
{
// Finishes work that needs a state already in memory: it applies a stored atom mapping to a
// netlist, resets the name manager for a cap, ties a chip entry to its netlist and pulls directory
// models into a state. The mapping runs from process_a2c to process_a2c_listed, which decides
// whether one is due, gets its text from read_a2c_text and passes that with the caller's id map to
// the ASCII reader. The remaining routines don't call each other, and work on the objects passed
// in and on process-wide ones.
bool skip_bak_a2c_read()
{
    // Read once, at the first call, and kept for the process: changing the setting later has no
    // effect here.
    static const bool s_skip = cfg_is_on("khd_skip_bak_a2c_read", false);
    return s_skip;
}

// Far beyond the atom mapping of any design, stored or inflated.
constexpr uint64_t k_max_a2c_bytes = uint64_t{1} << 30;

// The text of an imported atom-mapping file: read through the opener of
// outside files (a regular file within the bound; a FIFO, a device or a
// folder is refused at once), then inflated when it is gzip, member after
// member, within the bound; other bytes are the text as they are.
bool read_a2c_text(const std::string &file, std::string &text)
{
    // A file whose stated size is beyond the bound is refused unread.
    FIO_INPUT_FILE input;
    std::string bytes;
    if (!input.open(file, k_max_a2c_bytes) || !input.read_all(bytes))
        return false;
    // The size test comes first so that neither index runs past a short file; an empty file thus
    // succeeds with empty text. The casts matter where char is signed: 0x8b would otherwise
    // compare as a negative number.
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x1f ||
        static_cast<unsigned char>(bytes[1]) != 0x8b)
    {
        text = std::move(bytes);
        return true;
    }
    z_stream z{};
    // 15 asks for the largest window, and adding 16 accepts only a gzip wrapper.
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(bytes.data());
    // The cast loses nothing, since the read above stops at 2^30 bytes, which fits 32 bits.
    z.avail_in = static_cast<uInt>(bytes.size());
    text.clear();
    std::string room(size_t{1} << 16, '\0');
    int result = Z_OK;
    // Each round yields at most 64 KiB. Input cut off mid-member ends the loop too: with nothing
    // left to consume, inflate returns Z_BUF_ERROR, and the whole read fails.
    while (result == Z_OK)
    {
        z.next_out = reinterpret_cast<Bytef *>(room.data());
        z.avail_out = static_cast<uInt>(room.size());
        result = inflate(&z, Z_NO_FLUSH);
        // Appended before the bound is tested, so text can pass it by at most one buffer. After a
        // failure text holds a partial result that the caller must not use.
        text.append(room.data(), room.size() - z.avail_out);
        if (text.size() > k_max_a2c_bytes)
            result = Z_DATA_ERROR;
        // Another member may follow.
        if (result == Z_STREAM_END && z.avail_in > 0)
            result = inflateReset(&z);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END;
}
} // namespace

namespace KHD_DATABASE_MODEL_UTILS
{
bool process_a2c(KHD_PARTITION &partition, const ATOM_ID_MAP &remap, KHD_SNAPSHOT snapshot)
{
    // With no list given, the service is asked whether the model exists.
    return process_a2c_listed(partition, remap, snapshot, nullptr);
}

// True also means there was nothing to do; false comes back only when a mapping was due and could
// not be applied. A non-null list must hold the headers of this partition's own state, as only
// model names are compared.
bool process_a2c_listed(KHD_PARTITION &partition, const ATOM_ID_MAP &remap, KHD_SNAPSHOT snapshot,
                        const std::vector<KDB_MODEL_HEADER> *listed)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_MODEL_UTILS::process_a2c", "Databases");
    KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
    auto *basic = state ? dynamic_cast<KDB_BASIC_STATE *>(state->get_kdb_state()) : nullptr;
    KDB_SERVICE *kdb_service = basic ? basic->get_service() : nullptr;
    MSG_ASSERT("KHD", kdb_service != nullptr);
    KDB_PATH path = basic->get_path();
    path.set_model_name("a2c");

    const bool skip = skip_bak_a2c_read();
    const bool bak = basic->get_compatible();
    const bool later = snapshot > KHD_SNAPSHOT::SYNTHESIZED;
    const bool present = listed != nullptr ? std::any_of(listed->begin(), listed->end(),
                                                         [&path](const KDB_MODEL_HEADER &header) {
                                                             return header.get_path().get_model_name() ==
                                                                    path.get_model_name();
                                                         })
                                           : kdb_service->model_exists(path);
    khd_print_debug(MSG_D_LEVEL_2, "ini=%d bak=%d fit=%d header=%d", skip, bak, later, present);
    // All four must agree before the file is touched. A compatible state at SYNTHESIZED itself,
    // for example, returns true here, because later needs a snapshot strictly beyond it.
    if (skip || !bak || !later || !present)
        return true;

    const std::string file = (std::filesystem::path(kdb_service->state_folder(basic->get_path())) / "a2c.cdbx").string();
    // Only explains the failure in the debug output; a missing file is turned into false by the
    // read below.
    if (khd_debug_messages_enabled(2) && !std::filesystem::exists(file))
        khd_print_debug(MSG_D_LEVEL_2, "BAK A2C database \"%s\" is missing!", file.c_str());
    bool result = false;
    std::string text;
    // The netlist is tested first, so no file is read and inflated when there are no atoms to map.
    if (state->has_netlist() && read_a2c_text(file, text))
    {
        std::istringstream in(text);
        result = a2c_read_ascii_for_partition(state->get_netlist(), remap, in);
    }
    khd_print_debug(MSG_D_LEVEL_2, result ? "Successfully loaded BAK A2C database \"%s\"" : "Failed to load BAK A2C database \"%s\"",
                    file.c_str());
    return result;
}

void process_hdb_cap(HDB_NAMESPACE *cap, const HDB_OPTION_INTERFACE *options, bool initialise)
{
    khd_print_debug(MSG_D_LEVEL_2, "Processing HDB cap");
    const HDB_OPTION_INTERFACE *hdb_cap = options;
    MSG_ASSERT("KHD", hdb_cap);
    if (initialise)
    {
        // The old manager is torn down before the new one is bound to this cap, and the options
        // are applied after both.
        HDB_NAME_MGR::uninit();
        HDB_NAME_MGR::init(cap);
        KHD_UTILS::apply_ini_vars_option(options, 385);
        KHD_UTILS::apply_ini_vars_option(options, 845);
    }
    // Done whatever initialise says; the test lets repeated loads share one namespace.
    if (!KSYM::has_namespace("DESIGN"))
        KSYM::create_namespace("DESIGN");
}

void set_chip_entry_for_cap(CDB_ATOM_NETLIST &netlist, CDB_CHIP_DB_ENTRY &chip, const HDB_NAMESPACE &cap,
                            bool register_entry)
{
    chip.set_atom_netlist(&netlist);
    // The compiled chip belongs to the chip record of the flat names.
    if (chip.get_chip() == nullptr)
        chip.set_chip(cap.get_chip());
    // Without registration the entry still has its netlist and chip, but neither the cap's entries
    // nor the bundle learn of them.
    if (!register_entry)
        return;
    CDB_DB_ENTRIES *entries = CDB_CMP_ENTRY::attach_db_entries(&cap);
    khd_print_debug(MSG_D_LEVEL_2, "Setting chip entry for cap %p to %p", static_cast<const void *>(&cap),
                    static_cast<void *>(entries));
    entries->set_chip_db_entry(&chip);
    if (DBCM_BUNDLE *bundle = DBCM_BUNDLE_SINGLETON::get_bundle())
        bundle->set_atom_netlist(&netlist);
}

void include_models_in_state(KDB_BASIC_STATE &state, const KDB_SERVICE *service)
{
    const KDB_SERVICE *kdb_service = service;
    MSG_ASSERT("KHD", kdb_service);
    for (const KDB_MODEL_HEADER &header : service->list_model_headers(state.get_path()))
    {
        if (header.get_type() != KDB_DIRECTORY_MODEL::s_model_type_string || header.get_trait() != 1)
            continue;
        khd_print_debug(MSG_D_LEVEL_2, "Set include model in KDB_STATE: %s", header.get_path().to_string().c_str());
        // Called for its effect on the state: the result is dropped, so a null return doesn't stop
        // the remaining models.
        state.get_model(header.get_path().get_model_name(), false);
    }
}
} // namespace KHD_DATABASE_MODEL_UTILS
