#pragma once
// A state's load in two parts: every stored model but one first, then that
// one, read by whoever wants it beside other work (the design load reads the
// top's netlist beside its children's states once the top's names are
// processed). Together the two parts read what KDB_BASIC_STATE::load reads,
// with the same answers, and the model goes back to its stored place among
// the state's models.
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "modelstore/modelstore.h"

struct KDB_STORED_HEADER;

struct KDB_LEFT_OUT_MODEL
{
    // Set when the state was loaded without the model.
    bool left_out = false;
    // The state's path and stored header, and the model's place in it.
    KDB_PATH state_path;
    std::shared_ptr<const KDB_STORED_HEADER> header;
    size_t index = 0;
};

struct KDB_READ_STATE_HEADER;
// Loads the state stored at the path as KDB_BASIC_STATE::load does (its
// answer, *incompatible and the state's last error), but leaves the model of
// that name and type unread when the header lists one: left_out tells. With
// kept (read at the path, kdb_read_state_header_kept) the header is not read
// again.
bool kdb_load_state_leaving_out(KDB_SERVICE &service, KDB_BASIC_STATE &state, const KDB_PATH &path,
                                const std::string &name, const std::string &type, KDB_LEFT_OUT_MODEL &left_out,
                                bool *incompatible = nullptr, const KDB_READ_STATE_HEADER *kept = nullptr);
// Reads the left-out model from the stored file named in the header, as the
// load would have, handing it the loader's context when given; null, with
// the error, when the file cannot be read. Reads only: it may run on any
// thread beside other reads and loads.
std::unique_ptr<KDB_MODEL> kdb_read_left_out_model(const KDB_SERVICE &service, const KDB_LEFT_OUT_MODEL &left_out,
                                                   std::error_code &ec, KDB_READ_CONTEXT *context = nullptr);
// The stored file of the left-out model, to name when its read failed;
// empty when nothing was left out.
std::string kdb_left_out_model_file(const KDB_SERVICE &service, const KDB_LEFT_OUT_MODEL &left_out);
// Puts the model read into the state at its stored place (the models stored
// after it follow it again).
void kdb_put_left_out_model(KDB_BASIC_STATE &state, const KDB_LEFT_OUT_MODEL &left_out,
                            std::unique_ptr<KDB_MODEL> model);

// A state's stored header read once for a load of the same state soon after
// (the design load reads a child's header for its snapshot choice, then its
// state and the models its header lists): the state path read and the
// header as parsed. Empty (no header) when the read failed.
struct KDB_READ_STATE_HEADER
{
    KDB_PATH path;
    std::shared_ptr<const KDB_STORED_HEADER> header;
};
// Reads the header of the state at the path into the state's flags as
// KDB_SERVICE::read_state_header does (its answer and the state's last
// error), and keeps it.
bool kdb_read_state_header_kept(const KDB_SERVICE &service, KDB_BASIC_STATE &state, const KDB_PATH &path,
                                KDB_READ_STATE_HEADER &kept);
// Loads the state at kept.path, its models included, as KDB_BASIC_STATE::load
// does from a header as kept (its answer and the state's last error; a kept
// header is never incompatible), handing the models the loader's context
// when given. Reads the models only: any thread may load a state beside
// other reads.
bool kdb_load_state_read(KDB_SERVICE &service, KDB_BASIC_STATE &state, const KDB_READ_STATE_HEADER &kept,
                         KDB_READ_CONTEXT *context = nullptr);
// The model headers KDB_SERVICE::list_model_headers(kept.path) gives, from the
// header kept.
std::vector<KDB_MODEL_HEADER> kdb_list_model_headers(const KDB_READ_STATE_HEADER &kept);
