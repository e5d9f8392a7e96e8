#pragma once
// A model that holds one database object serialised through the archive,
// and its handler. T names its archive thunk as T::s_thunk. The model owns
// the object; a model without one is never written.
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "serialarchive/serialarchive.h"

// Visible from every library that instantiates them, so that a model made in
// one is recognised by a cast in another.
#pragma GCC visibility push(default)

template <typename T>
class KDB_PDB_MODEL : public KDB_MODEL
{
public:
    explicit KDB_PDB_MODEL(T *db = nullptr) : m_db(db) {}
    ~KDB_PDB_MODEL() override { delete m_db; }

    // The type is the handler's type name, kept in the header.
    std::string get_type() const override { return get_header().get_type(); }

    T *get_db() const { return m_db; }
    // Takes ownership; the object held before is deleted.
    void set_db(T *db)
    {
        if (db != m_db)
            delete m_db;
        m_db = db;
    }
    T *release_db()
    {
        T *db = m_db;
        m_db = nullptr;
        return db;
    }

private:
    T *m_db;
};

template <typename T>
class KDB_PDB_MODEL_HANDLER : public KDB_MODEL_HANDLER
{
public:
    // Debug lines go to the given channel of the library that registers
    // the handler, which is also the module of its internal errors.
    explicit KDB_PDB_MODEL_HANDLER(std::string type_name, std::string debug_channel = "KDB")
        : m_type_name(std::move(type_name)), m_type_extension(archive_extension()),
          m_debug_channel(std::move(debug_channel))
    {
    }

    std::string name_of_handled_type() const override { return m_type_name; }
    std::string get_type_extension() const override { return m_type_extension; }

    KDB_MODEL *create_new_model(const KDB_PATH &path) override
    {
        auto *model = new KDB_PDB_MODEL<T>();
        model->get_header().set_type(m_type_name);
        model->set_path(path);
        return model;
    }

    // The archive reads its file itself.
    KDB_MODEL *read_model_from_bytes(const KDB_PATH &path, const KDB_FILE &file, std::string_view,
                                     KDB_READ_CONTEXT *) override
    {
        return read_model_from_file(path, file);
    }

    KDB_MODEL *read_model_from_file(const KDB_PATH &path, const KDB_FILE &file) override
    {
        if (!file.exists())
            return nullptr;
        const std::string archive_name = FIO_PATH(file.get_full_path()).no_extension().fullpath();
        debug(MSG_D_LEVEL_2, "KDB_PDB_MODEL_HANDLER: reading from %s", archive_name.c_str());
        T *db = nullptr;
        try
        {
            PDB_ARCHIVE archive(archive_name);
            archive.open(PDB_ARCHIVE::READ);
            pdb_read_ptr(archive, PDB_CDB_SEG_BASE::extension(), std::string(),
                         [&](PDB_BASE_SEGMENT &segment) { segment.ptr("ptr", db, T::s_thunk); });
            archive.close();
        }
        catch (const KORVANE_EXCEPTION &e)
        {
            if (!e.is_category(PDB_ERRC))
                throw;
            delete db;
            post_error(e);
            return nullptr;
        }
        if (db == nullptr)
            return nullptr;
        auto *model = static_cast<KDB_PDB_MODEL<T> *>(create_new_model(path));
        model->set_db(db);
        return model;
    }

    bool write_model_to_file(KDB_MODEL *model, const KDB_FILE &file, bool) override
    {
        auto *pdb_model = dynamic_cast<KDB_PDB_MODEL<T> *>(model);
        if (pdb_model == nullptr || pdb_model->get_db() == nullptr)
            return false;
        FIO_FILE_SYSTEM::touch(FIO_PATH(file.get_full_path()));
        const std::string archive_name = FIO_PATH(file.get_full_path()).no_extension().fullpath();
        debug(MSG_D_LEVEL_3, "KDB_PDB_MODEL_HANDLER: writing to %s", archive_name.c_str());
        const std::string segment_file =
            PDB_ARCHIVE(archive_name).segment_filename(PDB_CDB_SEG_BASE::extension(), std::string()).fullpath();
        try
        {
            PDB_ARCHIVE archive(archive_name);
            archive.open(PDB_ARCHIVE::WRITE);
            T *db = pdb_model->get_db();
            pdb_write_ptr(
                archive, PDB_CDB_SEG_BASE::extension(), std::string(),
                [&](PDB_BASE_SEGMENT &segment) { segment.ptr("ptr", db, T::s_thunk); }, 0, -1, 0);
            archive.close();
        }
        catch (const KORVANE_EXCEPTION &e)
        {
            if (!e.is_category(PDB_ERRC))
                throw;
            post_error(e);
            debug(MSG_D_LEVEL_2, "An error occurred while writing the database.");
            return false;
        }
        // The store hands over a temporary name to be renamed when complete
        // ("<file>.<ext>.kdbtmp<pid>"): its archive file is another one, and
        // the file the store renames must be the one holding the object.
        if (segment_file != file.get_full_path())
        {
            std::error_code ec;
            std::filesystem::rename(segment_file, file.get_full_path(), ec);
            if (ec)
            {
                std::filesystem::remove(segment_file, ec);
                debug(MSG_D_LEVEL_2, "An error occurred while writing the database.");
                return false;
            }
        }
        return true;
    }

private:
    // The extension the archive gives the unnamed segment of the kind.
    static std::string archive_extension()
    {
        return PDB_ARCHIVE("foo").segment_filename(PDB_CDB_SEG_BASE::extension(), std::string()).extension();
    }

    // Only archive errors come here, and the archive always gives one.
    void post_error(const KORVANE_EXCEPTION &e) const
    {
        if (e.get_error() == nullptr)
            MSG_INTERNAL_ERROR::report("m_error", m_debug_channel.c_str(), __FILE__, __LINE__);
        std::unique_ptr<MSG_E> msg(e.get_error()->make_msg());
        msg->post();
    }

    [[gnu::format(printf, 3, 4)]] void debug(MSG_D_LEVEL level, const char *format, ...) const
    {
        va_list args;
        va_start(args, format);
        msg_local_vdebug(m_debug_channel.c_str(), level, format, args);
        va_end(args);
    }

    std::string m_type_name;
    std::string m_type_extension;
    std::string m_debug_channel;
};

#pragma GCC visibility pop
