/*
 * Copies stored models from one state to another, either a single named one or those carrying the
 * cached trait. The source path is completed first and both paths lose their model name, so that
 * they address states; then the write lock is taken and held until return. Each copy reads a model
 * into memory through the service and writes it under the destination path with its name kept. The
 * destination state is created only once there is something to copy.
 */
#include "modelstore/kdb_copy.h"

#include <memory>

#include "modelstore/kdb_locks.h"

namespace
{
bool ensure_state(KDB_SERVICE &service, const KDB_PATH &to)
{
    if (service.state_exists(to))
        return true;
    KDB_BASIC_STATE empty;
    return empty.save(&service, to);
}

bool copy_one(KDB_SERVICE &service, const KDB_PATH &model_path, const KDB_PATH &to)
{
    std::error_code ec;
    std::unique_ptr<KDB_MODEL> model(service.read_model(model_path, &ec));
    if (!model)
        return false;
    KDB_PATH target = to;
    target.set_model_name(model_path.get_model_name());
    return service.write_model(*model, target, &ec);
}
} // namespace

bool kdb_copy_models(KDB_SERVICE &service, const KDB_PATH &from, const KDB_PATH &to, int mode)
{
    KDB_PATH source = from;
    const std::string model_name = source.get_model_name();
    source.set_model_name("");
    source = service.complete_path(source, 5);
    KDB_PATH target = to;
    target.set_model_name("");
    if (!target.is_path_complete() || !service.state_exists(source))
        return false;
    // The destination made and filled under one hold of the write lock.
    const KDB_WRITE_LOCK write_lock(service.get_folder());
    if (!write_lock.is_held())
        return false;
    if (mode == KDB_COPY_ONE_MODEL)
    {
        if (model_name.empty())
            return false;
        source.set_model_name(model_name);
        if (!service.model_exists(source))
            return false;
        return ensure_state(service, target) && copy_one(service, source, target);
    }
    if (mode != KDB_COPY_CACHED_MODELS)
        return false;
    // Only the cached models go: a copied names model or netlist would make
    // the new state look written before its stage saved it.
    std::vector<KDB_MODEL_HEADER> cached;
    for (const KDB_MODEL_HEADER &header : service.list_model_headers(source))
    {
        if (header.get_trait() == KDB_CACHED_MODEL_TRAIT)
            cached.push_back(header);
    }
    if (cached.empty())
        return true;
    if (!ensure_state(service, target))
        return false;
    bool ok = true;
    for (const KDB_MODEL_HEADER &header : cached)
    {
        KDB_PATH probe = target;
        probe.set_model_name(header.get_path().get_model_name());
        // A model the destination already holds is neither overwritten nor counted as a failure,
        // so a repeated call copies just what is still absent.
        if (service.model_exists(probe))
            continue;
        // copy_one stands left of the && so that it runs even after an earlier failure: one bad
        // model makes the result false, but the rest are still copied.
        ok = copy_one(service, header.get_path(), target) && ok;
    }
    return ok;
}

bool kdb_is_version_compatible(const KDB_MODEL_HEADER &header)
{
    return header.get_bak();
}
