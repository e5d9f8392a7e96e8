#pragma once
// Device families that the design test fixtures run on: one fixed test part
// of each family, with the family's lower-case word.
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "korvane_export.h"
#include "khd_enum_sys.h"
#include "modelstore/modelstore.h"
#include "partcatalog/partcatalog.h"
#include "settingsbook/settingsbook.h"

class CDB_ATOM_KDB_MODEL;
class CDB_CHIP_KDB_MODEL;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class HDB_ASSIGNMENT;
class HDB_INSTANCE_NAME;
class HDB_MODEL;
class HDB_OPTION;
class HDB_NAMESPACE;
class HDB_SECTION;
class HDB_SOURCE_COMPONENT;
class KHD_DESIGN;
class KHD_PARTITION;

class KHD_API KHD_TEST
{
public:
    struct FAMILY_INFO
    {
        DEV_FAMILY_ENUM family;
        std::string family_word;
        DEV_PART_ENUM part;
    };

    // The rows in their fixed order, built when the library is loaded.
    static const std::vector<FAMILY_INFO> &get_families();

    // One revision of a test project: its name and settings-file text.
    struct REVISION_INFO
    {
        std::string revision;
        std::string ksf_text;
    };

    // Files and projects. Names are taken as given, relative to the current
    // folder.
    // Writes a new file; false when anything is at the path already (a
    // dangling link too) or the write fails.
    static bool create_file(const std::string &path, const std::string &text);
    // Every line followed by "\n"; empty when the file cannot be read.
    static std::string read_file(const std::string &path);
    static bool create_kpf(const std::string &project, const std::vector<REVISION_INFO> &revisions);
    static bool create_ksf(const std::string &revision, const std::string &text);
    static bool create_project_and_revision_files(const std::string &project,
                                                  const std::vector<REVISION_INFO> &revisions);
    static bool remove_project_and_revision_files(const std::string &project,
                                                  const std::vector<REVISION_INFO> &revisions);
    // Removes a folder of the current folder with its contents; a name with
    // a path separator, a wildcard, "..", "." or nothing is an internal error.
    static void delete_directory(const std::string &name);
    static std::string get_full_project_path(const std::string &path);
    static void open_project(const std::string &name);
    static bool open_project_and_revision(const std::string &project, const std::string &revision);
    static void close_project();
    static bool close_project_and_revision();
    // Stream comparison: without white space, and character for character.
    static bool verify_stream(std::istream &in, std::string expected);
    static bool verify_streambuf(std::istream &in, const std::string &expected);

    // Device families of the build.
    static bool build_includes_family(DEV_FAMILY_ENUM family);
    static DEV_FAMILY_ENUM find_included_family();
    static int find_included_device();

    // A block path of the compiler's own vendor at the synthesized snapshot.
    static KDB_PATH create_path(const std::string &library, const std::string &name);

    // Models and partitions. Models made here without a state to go into
    // belong to the caller.
    static HDB_MODEL *create_hdb_model(const KDB_PATH &path);
    static CDB_ATOM_KDB_MODEL *create_netlist_model(const KDB_PATH &path);
    // An atom model made through the database service at the block's path,
    // put into the partition's current state.
    static CDB_ATOM_KDB_MODEL *create_cdb_atom_model(KHD_PARTITION &partition, const KDB_VLNV &vlnv);
    // The PARTITION assignment (1810) that makes the instance a user partition.
    static void create_partition_assignment(HDB_INSTANCE_NAME *iname, const std::string &block_name);
    // A user partition at the instance with its names and atom models, a
    // black box over its netlist in the parent's netlist, and the design's
    // database service.
    static KHD_PARTITION *create_partition(KHD_DESIGN &design, HDB_INSTANCE_NAME *iname, const KDB_VLNV &vlnv,
                                           KHD_PARTITION &parent);
    static void add_new_atom(CDB_ATOM_NETLIST &netlist, CDB_ATOM_NODE *node, HDB_INSTANCE_NAME *iname);
    // A names model made through the database service at the block's path
    // with its type database, the chip "top" and the root's section "my_top".
    static HDB_MODEL *create_hdb_model(const KDB_VLNV &vlnv);
    // A chip model at the block's flat path, of the family; in no state.
    static CDB_CHIP_KDB_MODEL *create_chip_db_model(const KDB_VLNV &vlnv, DEV_FAMILY_ENUM family);
    // A design the root does not know, with the flat model (and the root
    // partition's model); the caller owns it.
    static KHD_DESIGN *create_design(HDB_MODEL *flat_model);
    static KHD_DESIGN *create_design(HDB_MODEL *flat_model, HDB_MODEL *root_model);
    static void set_flat_block_model(KHD_DESIGN &design, HDB_MODEL *model);
    static KHD_PARTITION *set_root_partition_model(KHD_DESIGN &design, HDB_MODEL *model);
    static KHD_PARTITION *create_top_partition(KHD_DESIGN &design, const KDB_VLNV &vlnv);
    // The flat block "_flat" and root partition "root_partition" of the
    // block at the snapshot (not none), linked, with the root's atom model
    // and the flat chip model of family 50. Answers the root partition.
    static KHD_PARTITION *create_design_models(KHD_DESIGN &design, const KDB_VLNV &vlnv, KHD_SNAPSHOT snapshot);

    // Names, sections and assignments.
    enum NEEDS_ENTITY : int
    {
        TOP_ENTITY = 0,
        NO_ENTITY = 1,
    };
    static HDB_NAMESPACE *create_namespace(const std::string &name);
    static HDB_INSTANCE_NAME *create_name(HDB_NAMESPACE *ns, const std::string &name, const std::string &,
                                          const std::string &, HDB_INSTANCE_NAME *parent);
    static HDB_SECTION *create_section(HDB_SOURCE_COMPONENT *component, int section_type, const std::string &name);
    static HDB_ASSIGNMENT *create_hdb_assignment(const HDB_INSTANCE_NAME *iname, const std::string *source,
                                                 const std::string *target, int section_type, int variable,
                                                 const char *value, HDB_SECTION *section);
    static HDB_ASSIGNMENT *create_hdb_assignment_in_section(int variable, const char *value, HDB_SECTION *section,
                                                            const std::string &target, const std::string &source);
    static HDB_ASSIGNMENT *create_hdb_instance_assignment(int variable, const char *value, HDB_SECTION *section,
                                                          const std::string &target, const std::string &source);
    // An assignment between two instances of one name space (the source may
    // be null), made in the empty-named section of that type of the name
    // space's root entity; answers the option it makes on the destination.
    static const HDB_OPTION *create_hdb_instance_assignment(int variable, const char *value, int section_type,
                                                            HDB_INSTANCE_NAME *destination,
                                                            const HDB_INSTANCE_NAME *source);
    // A global assignment (section type 25) of the instance's entity; answers
    // its option on the name space.
    static const HDB_OPTION *create_hdb_global_assignment(HDB_NAMESPACE &ns, HDB_INSTANCE_NAME *iname,
                                                          int variable, const std::string &value);
    // A names model of a name space named after the path's library, with a
    // chip named "test_setup_chip"; the caller owns it.
    static HDB_MODEL *create_names_model(const KDB_PATH &path);
    static const ACF_ASSIGNMENT *create_acf_assignment(ACF_VARIABLE_TYPE_ENUM variable,
                                                       const std::string &variable_string, const std::string &value,
                                                       const std::string &entity, const std::string &to,
                                                       const std::string &from,
                                                       std::map<ACF_ARGUMENT_TYPE_ENUM, std::string> arguments);
    static const ACF_ASSIGNMENT *create_acf_instance_assignment(
        ACF_VARIABLE_TYPE_ENUM variable, const std::string &value, const std::string &entity, const std::string &to,
        const std::string &from, std::map<ACF_ARGUMENT_TYPE_ENUM, std::string> arguments);
    static const ACF_ASSIGNMENT *create_acf_global_assignment_no_lock(ACF_VARIABLE_TYPE_ENUM variable,
                                                                      std::string value, NEEDS_ENTITY needs_entity);

private:
    static const std::vector<FAMILY_INFO> families;
};
