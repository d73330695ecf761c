#include "FuzzHarness.h"

#include "jet/Database.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void scan(jet::Database& db)
{
    for (const std::string& name : db.tableNames()) {
        auto table = db.table(name);
        if (!table)
            continue;
        auto cursor = (*table)->rows();
        std::string appended;
        while (cursor->next()) {
            for (std::size_t i = 0; i < (*table)->columns().size(); ++i) {
                auto v = cursor->value(i);
                if (v)
                    (void)v->text();
                appended.clear();
                auto present = cursor->appendText(i, appended);
                // Both ways of reading a field agree, on damaged rows too.
                if (v.ok() != present.ok() ||
                    (v && (v->isNull() == present.value() || v->text() != appended)))
                    __builtin_trap();
            }
        }
    }
}

void appendInto(jet::Database& db)
{
    for (const std::string& name : db.tableNames()) {
        auto table = db.table(name);
        if (!table)
            continue;
        std::size_t n = (*table)->columns().size();
        (void)(*table)->append(std::vector<std::optional<std::string>>(n));
        (void)(*table)->append(std::vector<std::optional<std::string>>(n, std::string("1")));
        (void)(*table)->append(std::vector<std::optional<std::string>>(n, std::string(300, 'x')));
    }
}

// The tables whose indexes all hold.
std::vector<std::string> soundTables(jet::Database& db)
{
    std::vector<std::string> sound;
    for (const std::string& name : db.tableNames())
        if (auto table = db.table(name); table && (*table)->checkIndexes().problems.empty())
            sound.push_back(name);
    return sound;
}

// A folder of this process's own for the file that is written: a writer needs one for its working
// copy. In memory where the system has /dev/shm, so that a commit's flushes cost nothing.
const std::filesystem::path& writeFolder()
{
    struct Folder {
        std::filesystem::path path;
        Folder()
        {
            std::error_code ec;
            std::filesystem::path base = "/dev/shm";
            if (!std::filesystem::is_directory(base, ec))
                base = std::filesystem::temp_directory_path();
            path = base / ("jetfuzz." + std::to_string(getpid()));
            std::filesystem::remove_all(path, ec);
            std::filesystem::create_directories(path, ec);
        }
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

} // namespace

int jetFuzzOne(const std::uint8_t* data, std::size_t size)
{
    // Read: an anonymous in-memory file, opened by its path like any other.
    int fd = memfd_create("jetfuzz", 0);
    if (fd < 0)
        return 0;
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (auto db = jet::Database::open(path, ""); db)
        scan(**db);
    close(fd);

    // Write: a file in a folder, appended to and committed, then read again. Indexes that held
    // before the append must hold after it.
    const std::string file = (writeFolder() / "fuzz.mdb").string();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out)
            return 0;
    }
    std::vector<std::string> sound;
    bool committed = false;
    if (auto db = jet::Database::open(file, "", jet::OpenMode::ReadWrite); db) {
        sound = soundTables(**db);
        appendInto(**db);
        scan(**db);
        committed = (*db)->commit().ok();
    }
    if (committed) {
        if (auto db = jet::Database::open(file, ""); db) {
            scan(**db);
            for (const std::string& name : sound)
                if (auto table = (*db)->table(name); table && !(*table)->checkIndexes().problems.empty())
                    __builtin_trap();
        }
    }
    return 0;
}
