#pragma once
// Debug files embedded in the programming file: the debug tools' files
// packed into one block of bytes (the DBH tag data) that the project object
// hands to the bitstream engine.
//
// The block is a plain sequence of packets, one per file, nothing between
// them. A packet is a 16-byte header, little-endian:
//   0  u32  bits 0..31 of the file's ctime (0 for generated files)
//   4  u8   bits 32..39 of the same value
//   5  u8   1 when the content is a zlib stream, else 0
//   6  u16  name length in bytes, the terminating zero included
//   8  u32  reserved, 0
//   12 u32  stored content size (the compressed size when compressed)
// then the UTF-8 name with its zero byte, then the content. Files above a
// size threshold (INI dbh_asm_file_size_req_for_compress, 1024 when unset or
// not above 0) are compressed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "korvane_export.h"

class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class KDB_MODEL;
class KHD_PARTITION;

// Size and ctime of a debug file.
struct ASM_DBH_FILE_STATUS
{
    uint32_t size = 0;
    int64_t ctime = 0;
};

// Source of one debug file, by name.
class ASM_API ASM_DBH_FILESYS_INTERFACE
{
public:
    virtual ~ASM_DBH_FILESYS_INTERFACE() = default;
    // True when the file's size and ctime are known.
    virtual bool get_status(const std::string &name, ASM_DBH_FILE_STATUS &status) = 0;
    // Fills buffer with exactly size bytes of the content.
    virtual bool read(const std::string &name, char *buffer, uint32_t size) = 0;
};

// A file on disk: a regular file only. A file of 4 GiB or more has no
// status here: its size does not fit the packet.
class ASM_API ASM_DBH_FILESYS_FIO_WRAPPER final : public ASM_DBH_FILESYS_INTERFACE
{
public:
    bool get_status(const std::string &name, ASM_DBH_FILE_STATUS &status) override;
    // False when the file cannot be opened or read, or no longer holds
    // exactly size bytes.
    bool read(const std::string &name, char *buffer, uint32_t size) override;
};

// "design_hash.bin": 2 zero bytes, the hash bytes, 4 zero bytes.
class ASM_API ASM_DBH_FILESYS_DESIGN_HASH final : public ASM_DBH_FILESYS_INTERFACE
{
public:
    ASM_DBH_FILESYS_DESIGN_HASH(const uint8_t *hash, size_t size) : m_design_hash(hash), m_design_hash_size(size) {}
    bool get_status(const std::string &name, ASM_DBH_FILE_STATUS &status) override;
    bool read(const std::string &name, char *buffer, uint32_t size) override;

private:
    const uint8_t *m_design_hash;
    size_t m_design_hash_size;
};

// "jtag_id.txt": the text's bytes without terminator.
class ASM_API ASM_DBH_FILESYS_JTAG_ID final : public ASM_DBH_FILESYS_INTERFACE
{
public:
    explicit ASM_DBH_FILESYS_JTAG_ID(std::string text) : m_jtag_id(std::move(text)) {}
    bool get_status(const std::string &name, ASM_DBH_FILE_STATUS &status) override;
    bool read(const std::string &name, char *buffer, uint32_t size) override;

private:
    std::string m_jtag_id;
};

// One packet under construction.
class ASM_API ASM_DBH_FILE_PACKET
{
public:
    ASM_DBH_FILE_PACKET(ASM_DBH_FILESYS_INTERFACE *source, const std::string &name) : m_source(source), m_name(name)
    {
    }
    // Writes the packet to out; false, writing nothing, when the file has no
    // status, cannot be read or its name cannot be stored.
    bool pack(std::ostream &out);

private:
    bool read_content();
    void compress();
    bool make_name();
    void write_header(std::ostream &out);

    ASM_DBH_FILESYS_INTERFACE *m_source;
    const std::string &m_name;
    std::string m_encoded_name; // with its terminating zero
    unsigned char m_header[16] = {};
    std::vector<char> m_content;
    bool m_compressed = false;
};

// The threshold above which files are compressed (read once per process).
ASM_API uint32_t asm_dbh_compress_threshold();
// Reads the threshold again at its next use (tests).
ASM_API void asm_dbh_forget_compress_threshold();
// The bytes of a hexadecimal text, two characters a byte (an odd last one
// ignored); a character that is no hexadecimal digit counts 0.
ASM_API std::string asm_dbh_decode_hash_text(const std::string &text);

// Makes the DBH tag data of one compile.
class ASM_API ASM_DBH_TAG_CREATOR
{
public:
    ASM_DBH_TAG_CREATOR(CMP_FACADE *cmp, const std::string &debug_node_file, const std::string &design_hash);
    virtual ~ASM_DBH_TAG_CREATOR();
    ASM_DBH_TAG_CREATOR(const ASM_DBH_TAG_CREATOR &) = delete;
    ASM_DBH_TAG_CREATOR &operator=(const ASM_DBH_TAG_CREATOR &) = delete;

    // Packs the design hash, the debug-node file, the JTAG ids and the
    // partitions' debug files; false when the design-hash packet failed.
    bool create_tag_data();
    std::string get_tag_data() const { return m_out.str(); }

    bool add_design_hash();
    // Packs the debug-node file; false, packing nothing, when the creator
    // was given no name for it.
    bool add_debug_node_file();
    bool add_jtag_id();
    // Packs the debug files of the partition and of every partition below
    // and after it, skipping the subtrees of reconfigurable partitions. Each
    // file that cannot be packed is named in a warning; the others are still
    // packed. False when any file failed.
    bool add_partition_debug_files(KHD_PARTITION *partition);
    // Packs a file on disk; posts the embedding warning when that fails.
    bool add_file(const std::string &path);
    // The folder of the partition's "dbh_sysconfiles" model; empty when
    // there is none.
    virtual std::string get_partition_debug_directory(KHD_PARTITION &partition);

private:
    bool add_source(ASM_DBH_FILESYS_INTERFACE &source, const std::string &name);

    const std::string m_jtag_id_name = "jtag_id.txt";
    ASM_DBH_FILESYS_FIO_WRAPPER m_fio;
    std::ostringstream m_out;
    CMP_FACADE *m_cmp;
    const std::string &m_debug_node_file;
    std::string m_design_hash;
};

// Receives the packed tag data of a compile or of one PR revision.
class ASM_API ASM_IDBH_DEBUG
{
public:
    virtual ~ASM_IDBH_DEBUG() = default;
    virtual void set_tag_data(size_t length, const char *bytes) = 0;
};

// What the project object offers the debug tools besides the tag data; the
// DBH steps here call only set_tag_data.
class ASM_API ASM_IDBH : public ASM_IDBH_DEBUG
{
public:
    virtual const char *get_part_name() const { return ""; }
    virtual const char *get_revision_name() const { return ""; }
    virtual int get_pof_id() const { return 0; }
    virtual uint32_t get_jtag_user_code() const { return 0xFFFFFFFFu; }
    virtual const std::string *get_design_hash() const { return nullptr; }
    virtual bool is_partial_reconfiguration() const { return false; }
};

// Runs the DBH steps of one compile.
class ASM_API ASM_DBH_PROCESSOR
{
public:
    // base: the project output folder with the revision name as file name.
    ASM_DBH_PROCESSOR(ASM_IDBH *dbh, CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, const std::string &device_name,
                      const std::string &base, bool mode);
    ~ASM_DBH_PROCESSOR();
    ASM_DBH_PROCESSOR(const ASM_DBH_PROCESSOR &) = delete;
    ASM_DBH_PROCESSOR &operator=(const ASM_DBH_PROCESSOR &) = delete;

    void process();
    void process_revision(ASM_IDBH_DEBUG *revision);
    // Writes the debug-node file "<revision section's name>.dnf" in the base
    // path's folder through the debug-node packer, whole or not at all, and
    // decodes the design hash it answers. A name that cannot name a file
    // there, or a file that cannot be written, is posted as an error and
    // fails the step (has_failed).
    void write_debug_node_file();
    // Packs the debug files; the debug-node file only when this run wrote it
    // whole.
    void embed_debug_files();

    const std::string &get_debug_node_file() const { return m_debug_node_file; }
    const std::string &get_design_hash() const { return m_design_hash; }
    // Whether the debug-node file could not be written (the error is posted).
    bool has_failed() const { return m_failed; }

private:
    ASM_IDBH *m_dbh;
    CMP_FACADE *m_cmp;
    std::string m_base;
    std::string m_debug_node_file;
    std::string m_design_hash;
    bool m_node_file_written = false;
    bool m_failed = false;
};

// One packet of tag data as it is stored.
struct ASM_DBH_PACKET_INFO
{
    uint64_t ctime = 0;
    bool compressed = false;
    std::string name;
    std::string content; // as stored (a zlib stream when compressed)
};
// Splits tag data into its packets; false, with the packets read so far,
// when the bytes end inside a packet or a name lacks its terminating zero.
ASM_API bool asm_dbh_read_packets(const std::string &bytes, std::vector<ASM_DBH_PACKET_INFO> &packets);

// The extension of the debug-node file.
ASM_API const char *asm_dbh_debug_node_extension();
