#pragma once
// The compiler facade that the suite's tools hand to the libraries. Only the
// project queries that the hierarchy library reads are declared here; the tool
// framework's implementation adds the rest.
#include <string>

class CMP_FACADE
{
public:
    virtual ~CMP_FACADE() = default;
    // Folder of the project (the one holding the settings files).
    virtual std::string get_project_directory() const = 0;
    virtual std::string get_project_name() const = 0;
    virtual const std::string &get_revision_name() const = 0;
};
