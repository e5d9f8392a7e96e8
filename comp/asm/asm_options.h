#pragma once
// The assembler's settings object for one run: the assignments file of the
// project with its includes, merged for the run's selectors; the token files
// and the address notations that the bit settings read.
//
// The XML parser's headers stay out of here: only its DOM classes are named,
// by declaration.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/util/XercesVersion.hpp>

#include "bitfieldmodel/bitfieldmodel.h"
#include "korvane_export.h"
#include "pathkit/pathkit.h"

namespace XERCES_CPP_NAMESPACE
{
class DOMAttr;
class DOMDocument;
class DOMElement;
class DOMNode;
class DOMNodeList;
class DOMText;
class XMLGrammarPool;
} // namespace XERCES_CPP_NAMESPACE

class ASM_OPTIONS_PARSER;
class ASMDB_DIE;
class ASMDB_DIRT;
class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class DEV_DEVICE;
class HDB_OPTION_INTERFACE;

// One named address range of a tokens file. A 1-d token has its first and
// last address in the row fields and -1 in both column fields.
struct ASM_TOKEN
{
    int32_t row_begin = 0;
    int32_t row_end = 0;
    int32_t column_begin = -1;
    int32_t column_end = -1;

    bool is_2d() const { return column_begin != -1 || column_end != -1; }
    bool is_single_address() const { return row_begin == row_end && column_begin == column_end; }
    bool operator==(const ASM_TOKEN &) const = default;
};

// Tokens by name, and array tokens (ordered members) by name; one record is
// shared by its table and every array that lists it.
using ASM_TOKEN_MAP = std::map<std::string, std::shared_ptr<ASM_TOKEN>>;
using ASM_TOKEN_ARRAY_MAP = std::map<std::string, std::vector<std::shared_ptr<ASM_TOKEN>>>;

// A forced, read or compared bit with the serial id that ties it to its
// description. New entries take the next value of one process-wide counter;
// copies keep their id.
struct ASM_API ASM_BIT_SETTING_ENTRY
{
    DB_BIT_SETTING setting;
    uint32_t serial_id = 0;

    // A new entry: the next serial id.
    ASM_BIT_SETTING_ENTRY(int32_t address, uint8_t value);
    ASM_BIT_SETTING_ENTRY(const DB_BIT_SETTING &bits, uint32_t id) : setting(bits), serial_id(id) {}
    bool operator==(const ASM_BIT_SETTING_ENTRY &) const = default;
    // The id the next new entry takes.
    static uint32_t peek_next_serial_id();
};

using ASM_BIT_SETTING_LIST = std::vector<ASM_BIT_SETTING_ENTRY>;
// Serial id to description, in id order.
using ASM_DESCRIPTION_MAP = std::map<uint32_t, std::string>;
// Address packages by name, each with its entries in the order made.
using ASM_ADDRESS_PACKAGE_MAP = std::map<std::string, ASM_BIT_SETTING_LIST>;

// Type tags ORed into 1-d address words, per area.
enum ASM_ADDRESS_TYPE_TAG : uint32_t
{
    ASM_TAG_CRAM = 0,
    ASM_TAG_CFF = ASM_ADDRESS_TAG_CFF,
    ASM_TAG_UNVM = ASM_ADDRESS_TAG_UNVM,
    ASM_TAG_OPTION_BITS = ASM_ADDRESS_TAG_OPTION_BITS,
    // Checks nothing in an address reference.
    ASM_TAG_NO_CHECK = 1,
};

// What the bit settings of one options object work on. Not owned.
class ASM_API ASM_BIT_SETTINGS_ENGINE
{
public:
    // Internal errors for a missing device, die, bit field, basic information,
    // a device without a CRAM column count, or a count below 1.
    ASM_BIT_SETTINGS_ENGINE(ASM_BITFIELD *bitfield, DEV_DEVICE *device, ASMDB_DIE *asmdb_die, ASMDB_DIRT *asmdb_dirt,
                            CDB_CHIP_DB_ENTRY *chip_db_entry);

    ASM_BITFIELD *m_bitfield;
    DEV_DEVICE *m_device;
    ASMDB_DIE *m_asmdb_die;
    ASMDB_DIRT *m_asmdb_dirt;
    CDB_CHIP_DB_ENTRY *m_chip_db_entry;
    int32_t m_num_cram_columns = 0;
};

// One select of an archgroups element: which group, which of its elements
// and what the group is to produce for them.
struct ASM_ARCH_GROUP_SELECTION
{
    int32_t group_index = 0;
    bool all_elements = false;
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = ASMDB_ARCH_GROUP_BLOCK_TYPE_NONE;
    ASMDB_ARCH_GROUP_TYPE group_type = ASMDB_ARCH_GROUP_TYPE_INVALID;
    int32_t arch_index = 0;
    uint32_t arg = 0;
    std::string arg_string;
    bool value_given = false;
    uint8_t value = 0;
    // -1: every setting the group produces.
    int32_t array_index = -1;
    uint8_t array_index_value = 0;
    std::string desc;
    std::string bcm_block;
};

class ASM_API ASM_OPTIONS
{
public:
    using DOMNode = XERCES_CPP_NAMESPACE::DOMNode;
    using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
    using DOMElementList = std::vector<DOMElement *>;

    ASM_OPTIONS();
    ~ASM_OPTIONS();
    ASM_OPTIONS(const ASM_OPTIONS &) = delete;
    ASM_OPTIONS &operator=(const ASM_OPTIONS &) = delete;

    // True when the project names an assignments file that exists and load
    // ran on it without an error (is_initialized tells whether a section
    // matched); false without one, or when the load posted errors.
    bool load_from_project(CMP_FACADE *cmp, HDB_OPTION_INTERFACE *options, CDB_CHIP_DB_ENTRY *chip);
    // Reads the file and its includes and merges the sections that match the
    // selectors; initialised when one matched and the parser reported nothing.
    // Each file is read once, told apart by its identity on disk (a link to a
    // file already read adds nothing), within a size bound and an element
    // depth bound; the schema is read once per load.
    // Writes nothing: the dump of the merged document waits for write_dump.
    void load(const FIO_PATH &file, const std::string &cmp, const std::string &device, const std::string &keyword);
    // With the switch asm_dump_options on at the load, the merged document
    // of an initialised object as "<file>_debug.xml" beside the file loaded;
    // nothing otherwise. A compile calls it from its ordered writer, so that
    // a refused run leaves the dump of the run before as it was.
    void write_dump() const;
    bool is_initialized() const { return m_initialized; }
    // Parser reports (warnings too) over every file read.
    int32_t get_num_errors() const { return m_num_errors; }
    // Every file taken for parsing, in the order taken.
    const std::vector<FIO_PATH> &get_parsed_files() const { return m_parsed_files; }
    // How often this process has read the assignments schema.
    static uint64_t get_schema_reads();
    // The merged section; null until one matched.
    DOMElement *get_dom_element() const { return m_dom_element; }
    // The document holding it, as a node (what the dump writes); null as well.
    DOMNode *get_dom_document_node() const;

    // A new netlist description that the caller owns; never null. An object
    // that is not initialised, or whose sections have no netlist_spec,
    // answers the default one: the full place-and-route netlist, prewired
    // periphery, block-processing and transform lists exclusive and empty,
    // parameters-mapped-to-bits list inclusive and empty.
    ASMCC_NETLIST_FAQ *get_netlist_faq() const;

    // ---- bit settings ----
    // Nothing unless initialised. Otherwise makes the engine on the first
    // call (later calls reuse it, whatever they pass) and runs the merged
    // section's bit settings: forced bits are appended to settings, a forced
    // option register and JTAG user code are written to the bit field, read
    // and compare requests are evaluated, debug texts are written.
    void apply_bit_settings(std::vector<DB_BIT_SETTING> &settings, ASM_BITFIELD *bitfield, DEV_DEVICE *device,
                            ASMDB_DIE *die, ASMDB_DIRT *dirt, CDB_CHIP_DB_ENTRY *chip);
    static void read_bit_settings(const ASM_BIT_SETTINGS_ENGINE &engine, std::vector<DB_BIT_SETTING> &settings,
                                  const DOMElement *main_element);
    // The debug text of one bit_settings element, replacing the file (a
    // relative name is taken from the current folder). The names the
    // assignments file gives stay below that folder: an absolute name or one
    // climbing out with ".." is an internal error naming it.
    static void write_debug_output(const ASM_BIT_SETTINGS_ENGINE &engine, const ASM_BIT_SETTING_LIST &entries,
                                   const ASM_DESCRIPTION_MAP &descriptions, const FIO_PATH &path, bool cram_2d,
                                   uint32_t option_reg_value, uint32_t option_reg_mask, uint32_t jtag_user_code,
                                   bool jtag_present);

    // ---- architecture-group selections ----
    static void read_archgroups(const ASM_BIT_SETTINGS_ENGINE &engine, const DOMElement *archgroups,
                                ASM_BIT_SETTING_LIST &target, ASM_DESCRIPTION_MAP &descriptions);
    static void read_element_index(const ASM_BIT_SETTINGS_ENGINE &engine, const DOMElementList &elements,
                                   ASM_DESCRIPTION_MAP &descriptions, ASM_BIT_SETTING_LIST &target);
    static void read_all_elements(const ASM_BIT_SETTINGS_ENGINE &engine, const DOMElementList &elements,
                                  ASM_DESCRIPTION_MAP &descriptions, ASM_BIT_SETTING_LIST &target);
    static void read_archgroup_selects(const ASM_BIT_SETTINGS_ENGINE &engine, const DOMElementList &selects,
                                       int32_t group_index, ASMDB_ARCH_GROUP_BLOCK_TYPE block_type,
                                       bool all_elements, ASM_DESCRIPTION_MAP &descriptions,
                                       ASM_BIT_SETTING_LIST &target);
    static void add_arch_group_settings(const ASM_BIT_SETTINGS_ENGINE &engine,
                                        const ASM_ARCH_GROUP_SELECTION &selection, ASM_BIT_SETTING_LIST &target,
                                        ASM_DESCRIPTION_MAP &descriptions);

    // ---- DOM utilities (internal errors on a null or mistyped node) ----
    static std::string get_attribute(const std::string &name, const DOMElement *element);
    // Appends the direct child elements of that tag name, in document order.
    static void get_child_elements(DOMElementList &list, const DOMElement *element, const std::string &tag_name);
    // Every descendant element of that tag name, in document order.
    static XERCES_CPP_NAMESPACE::DOMNodeList *get_elements_by_tag_name(const std::string &tag_name,
                                                                       const DOMElement *element);
    static XERCES_CPP_NAMESPACE::DOMAttr *to_attribute(DOMNode *node);
    static DOMElement *to_element(DOMNode *node);
    static XERCES_CPP_NAMESPACE::DOMText *to_text(DOMNode *node);
    // Serialises the node, pretty-printed, and replaces the file with it
    // (fio_write_file_replacing); an internal error naming the file when it
    // cannot be written, which leaves the file as it was.
    static void write_dom_to_file(DOMNode *node, const std::string &file_name);

    // ---- tokens files ----
    // Adds the file's tokens and arrays to the tables; the name is used as
    // given for the test, the open and every message. Only a regular file is
    // read, line by line: a line longer than 65535 characters stops the
    // read where it is found, and a file larger than 64 MiB is refused
    // before its lines are taken, or once the bytes read pass that (internal
    // errors naming the file).
    static void read_token_file(const std::string &file_name, ASM_TOKEN_MAP &tokens, ASM_TOKEN_ARRAY_MAP &token_arrays);
    // Copies the global tables into a bit_settings element's own tables; the
    // copied arrays list the element's own token records.
    static void clone_token_tables(ASM_TOKEN_MAP &element_tokens, const ASM_TOKEN_MAP &global_tokens,
                                   ASM_TOKEN_ARRAY_MAP &element_token_arrays,
                                   const ASM_TOKEN_ARRAY_MAP &global_token_arrays);

    // ---- addresses ----
    // Up to eight hexadecimal digits of either case, as a 32-bit pattern.
    static uint32_t parse_hex_value(const std::string &text);
    static void read_address_1d(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_BIT_SETTING_LIST &target,
                                ASM_DESCRIPTION_MAP &descriptions, const DOMElementList &elements, uint32_t type_tag,
                                int64_t base);
    static void read_token_1d(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_BIT_SETTING_LIST &target,
                              ASM_DESCRIPTION_MAP &descriptions, const DOMElementList &elements,
                              const ASM_TOKEN_MAP &tokens, const ASM_TOKEN_ARRAY_MAP &token_arrays, uint32_t type_tag,
                              int64_t base);
    static void read_address_2d(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_BIT_SETTING_LIST &target,
                                ASM_DESCRIPTION_MAP &descriptions, const DOMElementList &elements, int64_t base);
    static void read_token_2d(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_BIT_SETTING_LIST &target,
                              ASM_DESCRIPTION_MAP &descriptions, const DOMElementList &elements,
                              const ASM_TOKEN_MAP &tokens, const ASM_TOKEN_ARRAY_MAP &token_arrays, int64_t base);
    static void read_base_address_1d(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_BIT_SETTING_LIST &target,
                                     ASM_DESCRIPTION_MAP &descriptions, const DOMElementList &elements,
                                     const ASM_TOKEN_MAP &tokens, const ASM_TOKEN_ARRAY_MAP &token_arrays,
                                     uint32_t type_tag, const ASM_ADDRESS_PACKAGE_MAP &packages);
    static void read_base_address_2d(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_BIT_SETTING_LIST &target,
                                     ASM_DESCRIPTION_MAP &descriptions, const DOMElementList &elements,
                                     const ASM_TOKEN_MAP &tokens, const ASM_TOKEN_ARRAY_MAP &token_arrays,
                                     const ASM_ADDRESS_PACKAGE_MAP &packages);
    static void read_address_references(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_BIT_SETTING_LIST &target,
                                        ASM_DESCRIPTION_MAP &descriptions, const DOMElementList &elements,
                                        const ASM_ADDRESS_PACKAGE_MAP &packages, uint32_t check_tag, int64_t base);
    // Reads address_package elements into the table; their descriptions go
    // to the table given.
    static void read_address_packages(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_DESCRIPTION_MAP &descriptions,
                                      const DOMElementList &elements, const ASM_TOKEN_MAP &tokens,
                                      const ASM_TOKEN_ARRAY_MAP &token_arrays, ASM_ADDRESS_PACKAGE_MAP &packages);
    static void copy_address_packages(ASM_ADDRESS_PACKAGE_MAP &destination, const ASM_ADDRESS_PACKAGE_MAP &source,
                                      ASM_DESCRIPTION_MAP &destination_descriptions,
                                      const ASM_DESCRIPTION_MAP &source_descriptions);
    // One cram, cff or expanded_option_register element; packages are those of
    // its bit_settings element.
    static void read_section(const ASM_BIT_SETTINGS_ENGINE &engine, ASM_BIT_SETTING_LIST &target,
                             ASM_DESCRIPTION_MAP &descriptions, const DOMElement *section, uint32_t type_tag,
                             const ASM_TOKEN_MAP &tokens, const ASM_TOKEN_ARRAY_MAP &token_arrays,
                             const ASM_ADDRESS_PACKAGE_MAP &packages);

private:
    void parse_file(ASM_OPTIONS_PARSER &reader);
    void select_matching_assignments(XERCES_CPP_NAMESPACE::DOMDocument *document);
    void resolve_includes(XERCES_CPP_NAMESPACE::DOMDocument *document);
    static void specify_default_attributes(DOMNode *node);
    // Null when the merged section has no netlist_spec.
    ASMCC_NETLIST_FAQ *create_netlist_faq() const;
    void release_document();

    DOMElement *m_dom_element = nullptr;
    XERCES_CPP_NAMESPACE::DOMDocument *m_dom_document = nullptr;
    std::vector<FIO_PATH> m_parsed_files;
    std::vector<FIO_PATH> m_unparsed_files;
    // Every file taken for parsing or waiting for it, in the form names are
    // compared in (absolute, without "." and ".."): each include is looked
    // up here once.
    std::set<std::string> m_named_files;
    // Device and inode of every file parsed.
    std::set<std::pair<uint64_t, uint64_t>> m_parsed_identities;
    std::string m_cmp;
    std::string m_device;
    std::string m_keyword;
    // Where write_dump writes; empty when there is no dump to write.
    std::string m_dump_file;
    bool m_initialized = false;
    int32_t m_num_errors = 0;
    std::unique_ptr<ASM_BIT_SETTINGS_ENGINE> m_bit_setting_engine;
    // XML platform set-ups still to undo (one per load).
    int m_xml_platform_uses = 0;
};
