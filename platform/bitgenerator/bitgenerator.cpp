/*
 * Numbers SOFs for projects, builds their image bytes and writes them out, and makes the route
 * information and region partitions that go with a compile. create_sof copies a project's answers
 * into a record, and the index it returns is the handle for the later calls. assemble comes after
 * it, while the project still exists, and adds the chip's sections before computing the checksum
 * and writing. Partitions don't go through the engine: they write their files while being
 * constructed and keep the receipt lines and file errors for the caller to read.
 */
#include "bitgenerator/bitgenerator.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <zlib.h>

#include "blocksettings/blocksettings.h"
#include "imagewriter/imagewriter.h"
#include "pathkit/pathkit.h"
#include "routinggraph/routinggraph.h"

namespace
{
// Holds plain values taken at creation and no pointer to the die, so it stays usable after the die
// is gone.
class ROUTE_INFO final : public ASM2_IROUTE_INFO
{
public:
    ROUTE_INFO(int columns, int rows, std::string family) : m_columns(columns), m_rows(rows), m_family(std::move(family))
    {
    }
    // The die's grid: columns, then rows.
    int get_route_info_item_a() const override { return m_columns; }
    int get_route_info_item_b() const override { return m_rows; }
    const std::string &get_family_name() const override { return m_family; }

private:
    int m_columns;
    int m_rows;
    std::string m_family;
};

// The engine's own copy of a revision's information: its records (as many
// as the region set has regions) and receipt lines.
class REVISION_COPY final : public ASM2_IPROJECT_REVISION_INFO
{
public:
    REVISION_COPY(ASM2_IPROJECT_REVISION_INFO *from, int regions)
    {
        // Without a source the copy has empty names and no records, so get_region_revision throws
        // for every index.
        if (from == nullptr)
            return;
        m_directory = from->get_output_directory();
        m_file_name = from->get_file_name();
        m_receipt_lines = from->get_receipt_lines();
        // The source needs a record for each region asked for; a missing one throws
        // std::out_of_range, which leaves the constructor of the partitions too.
        for (int i = 0; i < regions; ++i)
            m_regions.push_back(from->get_region_revision(i));
    }
    const char *get_output_directory() const override { return m_directory.c_str(); }
    const char *get_file_name() const override { return m_file_name.c_str(); }
    const REGION_REVISION &get_region_revision(int index) const override
    {
        if (index < 0 || static_cast<size_t>(index) >= m_regions.size())
            throw std::out_of_range("invalid vector<T> subscript");
        return m_regions[static_cast<size_t>(index)];
    }
    // Lines copied from the source come first, and the partitions append theirs to this same list.
    std::vector<std::string> &get_receipt_lines() override { return m_receipt_lines; }
    size_t region_count() const { return m_regions.size(); }

private:
    std::string m_directory;
    std::string m_file_name;
    std::vector<REGION_REVISION> m_regions;
    std::vector<std::string> m_receipt_lines;
};

std::string hex_of(const std::string &bytes)
{
    static const char k_digits[] = "0123456789ABCDEF";
    std::string text;
    // The unsigned type matters: where char is signed, a byte such as 0xAB would shift to a
    // negative index. Here it gives "AB", high digit first.
    for (const unsigned char c : bytes)
    {
        text += k_digits[c >> 4];
        text += k_digits[c & 0x0F];
    }
    return text;
}

void add_counted(std::string &out, const std::string &key, const std::string &bytes)
{
    // The length goes ahead of the bytes so that a reader can take values that contain newlines or
    // zero bytes. Key "tag_data" with the three bytes "a\nb" gives "tag_data 3\na\nb\n".
    out += key + " " + std::to_string(bytes.size()) + "\n";
    out += bytes;
    out += "\n";
}

// The masked settings file of one region.
std::string masked_settings_bytes(const std::string &block, const ASM2_IPROJECT_REVISION_INFO::REGION_REVISION &r)
{
    std::string out = "KVMSF 1\nregion " + block + "\n";
    out += "pof_ids";
    for (const uint64_t id : r.pof_ids)
    {
        // Each id needs a space, "0x", 16 digits and the terminator, 20 characters in all.
        char text[24];
        std::snprintf(text, sizeof text, " 0x%016" PRIX64, id);
        out += text;
    }
    out += "\n";
    // The two hashed values go out as hex text, so their counts are of digits: a 4-byte hash is
    // written with length 8.
    add_counted(out, "design_hash", hex_of(r.design_hash));
    add_counted(out, "pof_value", hex_of(r.pof_value));
    add_counted(out, "base_msf", r.base_msf);
    add_counted(out, "base_sof", r.base_sof);
    add_counted(out, "partition_options", r.partition_options);
    add_counted(out, "partition_options_text", r.partition_options_text);
    add_counted(out, "tag_data", r.tag_data);
    return out;
}

std::string join_path(const std::string &directory, const std::string &name)
{
    // With no folder the name is used alone, which leaves it relative to the current directory.
    return directory.empty() ? name : (FIO_PATH(directory) / name).fullpath();
}

// Writes a file whole; false, with the reason in errors, when it could not.
bool write_file(const std::string &path, const std::string &bytes, std::vector<ASM2_FILE_ERROR> &errors)
{
    FIO_WRITE_FAILURE failure;
    if (fio_write_file_replacing(FIO_PATH(path), bytes, &failure))
        return true;
    errors.push_back(ASM2_FILE_ERROR{path, failure});
    return false;
}

// The partitions of a region set; PR regions write their files at creation.
class PARTITIONS final : public ASM2_IPARTITIONS
{
public:
    PARTITIONS(const DBCM_REGIONS *regions, int type, ASM2_IPROJECT_REVISION_INFO *revision)
        : m_size(regions != nullptr ? static_cast<int>(regions->regions.size()) : 0),
          m_revision(revision, regions != nullptr && type == 0 ? m_size : 0)
    {
        // Without a revision there is no folder or name to write to, so nothing is written, though
        // size() still reports the regions.
        if (regions == nullptr || revision == nullptr || m_size == 0)
            return;
        if (type == 0)
            write_region_files(*regions);
        else
            write_set_file(*regions);
    }
    int size() const override { return m_size; }
    // Points into this object, so it is valid only as long as the partitions are and must not be
    // deleted by the caller.
    ASM2_IPROJECT_REVISION_INFO *get_revision_info() override { return &m_revision; }
    const std::vector<ASM2_FILE_ERROR> &get_file_errors() const override { return m_errors; }

private:
    void write_region_files(const DBCM_REGIONS &regions)
    {
        // "rev.v2.pmsf" gives "rev.v2.<block>.pmsf": only the last extension
        // is taken off the file name.
        const std::string name = m_revision.get_file_name();
        const size_t dot = name.rfind('.');
        const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
        // Starts at 1 because region 0 is the static region, which gets no masked settings file.
        for (size_t i = 1; i < regions.regions.size() && i < m_revision.region_count(); ++i)
        {
            const REVISION_COPY::REGION_REVISION &record = m_revision.get_region_revision(static_cast<int>(i));
            const std::string &mask = regions.regions[i];
            // A mask "top.left.core" gives the block "core"; a mask without a dot is used whole.
            const std::string block = mask.substr(mask.rfind('.') == std::string::npos ? 0 : mask.rfind('.') + 1);
            // The block becomes part of the file name, so one that is not a plain name is passed
            // over. Such a region gets neither a receipt line nor an entry in the errors.
            if (record.skip || !fio_is_plain_file_name(block))
                continue;
            const std::string path = join_path(m_revision.get_output_directory(), base + "." + block + extension);
            // write_file has already recorded the failure; the loop goes on so that one bad file
            // does not stop the remaining regions.
            if (!write_file(path, masked_settings_bytes(block, record), m_errors))
                continue;
            std::string ids;
            for (const uint64_t id : record.pof_ids)
            {
                char text[24];
                std::snprintf(text, sizeof text, "%s0x%016" PRIX64, ids.empty() ? "" : " ", id);
                ids += text;
            }
            m_revision.get_receipt_lines().push_back("Region = " + block + ",PR POF IDs = " +
                                                     (ids.empty() ? std::string("none") : ids) + " ; " + path);
        }
    }

    void write_set_file(const DBCM_REGIONS &regions)
    {
        // The set's file name is used as it stands, since one file lists all the regions, region 0
        // included.
        const std::string path = join_path(m_revision.get_output_directory(), m_revision.get_file_name());
        std::string out = "KVSMH 1\n";
        for (const std::string &region : regions.regions)
            out += "region " + region + "\n";
        if (write_file(path, out, m_errors))
            m_revision.get_receipt_lines().push_back("Regions = " + std::to_string(regions.regions.size()) + " ; " +
                                                     path);
    }

    // Must stay declared before m_revision: members are initialised in declaration order, and the
    // initialiser of m_revision reads m_size to know how many records to copy.
    int m_size;
    REVISION_COPY m_revision;
    std::vector<ASM2_FILE_ERROR> m_errors;
};

// Continues a running CRC-32, so a long input can be fed in pieces by passing the previous result
// back in.
uint32_t crc_add(uint32_t crc, const std::string &bytes)
{
    return static_cast<uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// An index refers to the same SOF in m_projects and m_records, so both must grow together. Entries
// are never removed, which keeps every index handed out valid for the life of the process.
class ENGINE final : public ASM2_ISCRIPTING0
{
public:
    int create_sof(ASM2_IPROJECT *project) override
    {
        // The lock is held while the project is queried, here and in assemble. The mutex is not
        // recursive, so a project's getters must not call back into the engine.
        std::lock_guard<std::mutex> lock(m_mutex);
        ASM2_SOF_RECORD record;
        // A null project still takes an index, with a record of default values; assemble answers
        // false for it.
        if (project != nullptr)
        {
            record.part_name = project->get_part_name();
            record.jtag_user_code = project->get_jtag_user_code();
            record.pof_id = project->get_pof_id();
            record.design_hash = project->get_design_hash();
            if (const ASM2_DBH_TAG_DATA *tags = project->get_dbh_tag_data(); tags != nullptr && tags->tag_data)
                record.tag_data = *tags->tag_data;
            if (const char *path = project->get_sof_path())
                record.path = path;
        }
        // Both lists are extended before the index is worked out, so the first SOF gets 1 - 1 = 0.
        m_projects.push_back(project);
        m_records.push_back(std::move(record));
        return static_cast<int>(m_records.size() - 1);
    }

    // Adds the chip's sections to what create_sof gathered and writes the
    // SOF at the project's path; false when the index is unknown or the file
    // cannot be written (the record keeps why).
    bool assemble(int index) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!valid(index) || m_projects[static_cast<size_t>(index)] == nullptr)
            return false;
        const ASM2_IPROJECT &project = *m_projects[static_cast<size_t>(index)];
        ASM2_SOF_RECORD &record = m_records[static_cast<size_t>(index)];
        // Results of an earlier assemble are cleared first, so a repeated run that fails cannot
        // show the old path as written.
        record.written_path.clear();
        record.error = ASM2_FILE_ERROR();
        // Part name, user code, POF id and hash are those gathered by create_sof, while the chip's
        // sections are read now. Sections added between the two calls are therefore included, but
        // later changes to the other values are not.
        const std::string image = asm2_image_bytes(record, project.get_dbcm_chip());
        PGMIO_BITFIELD bits;
        bits.area(PGMIO_BITFIELD::CRAM).assign(image.begin(), image.end());
        bits.set_jtag_user_code(record.jtag_user_code);
        // The conversion keeps the bit pattern: a POF id of -1 is stored as 0xFFFFFFFF.
        bits.set_option_reg(static_cast<uint32_t>(record.pof_id));
        const std::string sof = PGMIO_ASSEMBLER_SCRIBE::sof_bytes(bits, record.part_name, nullptr, nullptr, nullptr);
        // The CRC-32 of the file's bytes before its own trailing CRC field
        // (over the whole file a CRC-32 gives the same residue for any file).
        record.checksum = crc_add(static_cast<uint32_t>(crc32(0L, Z_NULL, 0)), sof.substr(0, sof.size() - 4));
        // Set before the write, as is the checksum, so both stay in the record even when the file
        // cannot be written.
        record.assembled = true;
        const char *path = project.get_sof_path();
        // A project without a path is no failure: the checksum is ready, no file is made and
        // written_path stays empty.
        if (path == nullptr || *path == '\0')
            return true;
        std::vector<std::string> files;
        PGMIO_FILE_ERROR error;
        if (!PGMIO_ASSEMBLER_SCRIBE::write_all_files(path, &bits, record.part_name, PGMIO_FILE_OPTIONS(), nullptr,
                                                     nullptr, nullptr, files, &error))
        {
            record.error = ASM2_FILE_ERROR{error.path, error.write};
            return false;
        }
        record.written_path = path;
        return true;
    }

    void set_sof_path(int index, const char *path) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An unknown index is ignored, and a null path is stored as an empty one because a
        // std::string cannot be assigned from null.
        if (valid(index))
            m_records[static_cast<size_t>(index)].path = path != nullptr ? path : "";
    }

    uint32_t get_checksum(int index) const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return valid(index) ? m_records[static_cast<size_t>(index)].checksum : 0;
    }

    // Returns a copy, so the caller can keep reading it after the lock is released, even if the
    // SOF is assembled again.
    ASM2_FILE_ERROR get_error(int index) const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!valid(index))
            return ASM2_FILE_ERROR{std::string(), FIO_WRITE_FAILURE{EINVAL, std::strerror(EINVAL)}};
        return m_records[static_cast<size_t>(index)].error;
    }

    const std::vector<ASM2_SOF_RECORD> &records() const { return m_records; }

private:
    // Reads m_records without locking, so the caller must already hold m_mutex.
    bool valid(int index) const { return index >= 0 && static_cast<size_t>(index) < m_records.size(); }

    // Mutable so that the const getters can lock it as well.
    mutable std::mutex m_mutex;
    // The project of each SOF, borrowed until its owner destroys it.
    std::vector<ASM2_IPROJECT *> m_projects;
    std::vector<ASM2_SOF_RECORD> m_records;
};

ENGINE &engine()
{
    // Built on the first call, which C++ makes safe between threads; all callers share it, so SOF
    // numbers run through the whole process.
    static ENGINE s_engine;
    return s_engine;
}
} // namespace

ASM2_ISCRIPTING0 *asm2_get_iscripting0()
{
    // The engine is a static object and must not be deleted through this pointer.
    return &engine();
}

const std::vector<ASM2_SOF_RECORD> &asm2_recorded_sofs()
{
    return engine().records();
}

ASM2_IROUTE_INFO *bitgenerator_create_iroute_info(const DYGR_DIE_INFO *die, const std::string &family_name,
                                                  const DEV_DEVICE *)
{
    // Without a die the grid is reported as 0 by 0.
    const int columns = die != nullptr ? die->get_place_info()->get_num_columns() : 0;
    const int rows = die != nullptr ? die->get_place_info()->get_num_rows() : 0;
    return new ROUTE_INFO(columns, rows, family_name);
}

ASM2_IPARTITIONS *bitgenerator_create_ipartitions(const DBCM_REGIONS *regions, int type,
                                                  ASM2_IPROJECT_REVISION_INFO *revision)
{
    // The files have been tried by the time this returns, so the caller can look at
    // get_file_errors straight away.
    return new PARTITIONS(regions, type, revision);
}

ASM2_IPARTITIONS *bitgenerator_get_empty_partitions()
{
    // A null set gives size 0 and writes nothing. The object is allocated once and not destroyed
    // at exit, so other static objects can still use it while they are torn down.
    static PARTITIONS *s_empty = new PARTITIONS(nullptr, 0, nullptr);
    return s_empty;
}

std::string asm2_image_bytes(const ASM2_SOF_RECORD &record, const DBCM_CHIP *chip)
{
    // The two lines need at most 16 + 19 characters and a terminator, counting a POF id of 11
    // characters with its sign.
    char words[64];
    std::snprintf(words, sizeof words, "jtag 0x%08X\npof_id %d\n", record.jtag_user_code, record.pof_id);
    std::string out = "KVIMG 1\npart " + record.part_name + "\n" + words;
    add_counted(out, "design_hash", hex_of(record.design_hash));
    add_counted(out, "tag_data", record.tag_data);
    // A missing chip or section list still gives an image, made up of the header and the record's
    // values alone.
    if (chip != nullptr && chip->get_vsections() != nullptr)
    {
        // Sections keep the order of the chip's list, so reordering them changes the image and its
        // checksum. One named "io", version 2, number 1, with 3 bytes is headed "section io 2 1
        // 3".
        for (const DBCM_VSECTION &section : chip->get_vsections()->list())
            add_counted(out,
                        "section " + section.name + " " + std::to_string(section.version) + " " +
                            std::to_string(section.number),
                        section.bytes);
    }
    return out;
}
