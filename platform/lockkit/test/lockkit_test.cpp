/*
 * Checks the scoped try-lock across two threads, and the library loader against real files. The
 * loader test needs KORVANE_LIB_DIR to name a folder holding libkvplatform.so. It goes through
 * counted loads and unloads first, then refused names, and last a broken file in a temporary
 * folder, which it makes the library folder for that step.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "kvtest.h"
#include "lockkit/lockkit.h"

TEST(Lockkit, TryLockRefusesAHeldMutex)
{
    THR_MUTEX m;
    {
        THR_SCOPED_TRY_LOCK first(m);
        EXPECT_TRUE(first.is_locked());
        // Starts as true so that only the thread's failed attempt can make it false. A second
        // thread is needed because try_lock on a std::mutex its own thread holds is undefined.
        bool other_thread_got_it = true;
        std::thread([&] { other_thread_got_it = m.try_lock(); }).join();
        EXPECT_FALSE(other_thread_got_it);
    }
    // Succeeds only if the scope's end released the mutex.
    EXPECT_TRUE(thr_mutex_try_lock(m));
    thr_mutex_unlock(m);
}

TEST(Lockkit, LoadsByNameFromTheLibraryFolderOnly)
{
    const char *dir = std::getenv("KORVANE_LIB_DIR");
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(thr_drl_library_folder(), dir);
    EXPECT_EQ(thr_drl_library_path("kvplatform"), std::string(dir) + "/libkvplatform.so");

    THR_DRL_HANDLE h = thr_drl_load("kvplatform");
    ASSERT_NE(h, nullptr) << thr_drl_get_error();
    EXPECT_TRUE(thr_drl_is_loaded("kvplatform"));
    // This raises the load count to 2, so the library stays loaded after the first unload below.
    EXPECT_EQ(thr_drl_load("kvplatform"), h);
    EXPECT_NE(thr_drl_find_function(h, "Kvplatform_Init"), nullptr);
    EXPECT_EQ(thr_drl_find_function(h, "no_such_function"), nullptr);
    EXPECT_EQ(thr_drl_get_error(), "Cannot find function \"no_such_function\"");
    EXPECT_TRUE(thr_drl_unload(h));
    EXPECT_TRUE(thr_drl_is_loaded("kvplatform"));
    EXPECT_TRUE(thr_drl_unload(h));
    EXPECT_FALSE(thr_drl_is_loaded("kvplatform"));
    EXPECT_FALSE(thr_drl_unload(h));

    EXPECT_EQ(thr_drl_load("nosuchlib"), nullptr);
    EXPECT_EQ(thr_drl_get_error(), "Cannot find library \"" + std::string(dir) + "/libnosuchlib.so\"");
    // A library in the current folder is never picked up, nor a path.
    kvtest::TEMP_DIR tmp;
    // Named so that "here" would match it if the current folder were searched.
    kvtest::write_file(tmp.path() / "libhere.so", "not a library");
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(tmp.path());
    EXPECT_EQ(thr_drl_load("here"), nullptr);
    EXPECT_EQ(thr_drl_load("./libhere.so"), nullptr);
    EXPECT_EQ(thr_drl_get_error(), "Invalid library name \"./libhere.so\"");
    std::filesystem::current_path(cwd);

    // A file that is no library fails with the loader's reason (in a library
    // folder of the test's own: the build's is not the test's to write).
    const std::string build_libs = dir;
    // Restores the variable when the test ends, even through a failed assertion. It refers to the
    // string copy because setenv may invalidate the pointer getenv gave.
    struct LIBS_BACK
    {
        const std::string &folder;
        ~LIBS_BACK() { ::setenv("KORVANE_LIB_DIR", folder.c_str(), 1); }
    } const libs_back{build_libs};
    ::setenv("KORVANE_LIB_DIR", tmp.str().c_str(), 1);
    EXPECT_EQ(thr_drl_library_folder(), tmp.str());
    // Being a regular file, it passes the loader's file check and fails in dlopen.
    kvtest::write_file(tmp.path() / "libkvbroken_for_test.so", "not a library");
    EXPECT_EQ(thr_drl_load("kvbroken_for_test"), nullptr);
    EXPECT_NE(thr_drl_get_error().find("Cannot load library"), std::string::npos);
}
