#pragma once
// The compiler facade that the suite's tools hand to the libraries. Only the
// project queries that the hierarchy library reads are declared here; the tool
// framework's implementation adds the rest.
#include <string>

class CDB_CHIP_DB_ENTRY;

class CMP_FACADE
{
public:
    virtual ~CMP_FACADE() = default;
    // Folder of the project (the one holding the settings files).
    virtual std::string get_project_directory() const = 0;
    virtual std::string get_project_name() const = 0;
    virtual const std::string &get_revision_name() const = 0;
    // Chooses the device of the chip that the entry names (its device name,
    // a part or "AUTO"), records the part and the base and user family on
    // the entry and in the facade, and answers true when a device was set.
    // The flags and texts are the tool framework's own settings of the choice.
    virtual bool set_first_device(CDB_CHIP_DB_ENTRY *entry, bool flag1, bool flag2, bool *io_flag1, bool *io_flag2,
                                  const std::string &text1, const std::string &text2) = 0;
};
