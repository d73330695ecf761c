#pragma once

// The pages of one database file. Pages are read from the open file with pread, so a file that
// shrinks or changes under a reader gives short reads (reported as errors), never a signal. Writes
// collect in memory, page by page, and reach the disk only through commit(), which writes a working
// copy beside the file and renames it over the original.

#include "jet/Result.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace jet {

class PageFile {
public:
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    // Opens a regular file for reading; a FIFO, a device or a folder is refused at once.
    static Result<std::unique_ptr<PageFile>> open(const std::string& path);
    // Opens the file a later commit() replaces, as the one writer: follows symbolic links to the file
    // itself, refuses a file with other hard links or one this process may not replace, and takes an
    // exclusive lock on it, waiting at most `wait` for another writer to finish. The lock is held
    // until the file is closed; each commit moves it to the file that took the original's place.
    static Result<std::unique_ptr<PageFile>> openForWriting(const std::string& path,
                                                            std::chrono::milliseconds wait);
    // An empty file of no pages, written by commitNew().
    static std::unique_ptr<PageFile> create(const std::string& path);

    const std::string& path() const { return m_path; }
    std::uint64_t fileSize() const { return m_size; }
    // The first bytes of the file as stored (up to n), or an error when they cannot be read.
    Result<std::vector<std::uint8_t>> head(std::size_t n) const;

    // Page size and database key (0: pages are stored as they are).
    void setLayout(std::uint32_t pageSize, std::uint32_t databaseKey);
    std::uint32_t pageSize() const { return m_pageSize; }
    std::uint32_t pageCount() const { return m_pageCount; }

    // Page n as the engine reads it, or nullptr past the end (or when the file no longer holds it).
    // The pointer stays valid until scratch is used again or the page is written.
    const std::uint8_t* page(std::uint32_t n, std::vector<std::uint8_t>& scratch) const;
    // Page n for writing (nullptr past the end, or when it cannot be read); a new page is
    // zero-filled and appended.
    std::uint8_t* writable(std::uint32_t n);
    // Page n for writing whole, zero-filled unless it was written before: what the file holds is
    // not read (nullptr past the end).
    std::uint8_t* overwrite(std::uint32_t n);
    std::uint32_t allocate();

    bool modified() const { return m_modified; }
    // Atomically replaces the original with the written pages, keeping its permissions, owner and
    // group. Refuses when the file on disk is no longer the one that was opened.
    Result<void> commit();
    // Writes a new file with the permissions the umask leaves; refuses to replace an existing one.
    Result<void> commitNew();
    // For a file being created: when the written pages hold more than a few MiB, moves all but the
    // newest few into the working copy that commitNew() completes, so that a large new file is not
    // held in memory whole. Only where no page pointer is held (between the rows of a writer).
    Result<void> spill();

private:
    PageFile() = default;
    static std::unique_ptr<PageFile> opened(const std::string& path, const std::string& target, int fd,
                                            const struct stat& st);
    // A working copy beside target, open for reading and writing, holding every page.
    struct WorkingCopy {
        int fd = -1;
        std::string path;
    };
    Result<WorkingCopy> writeWorkingCopy(const std::string& target, mode_t createMode);
    // A copy of the original a writer starts as it opens the file, made beside the caller's own work
    // and already on its way to the disk, which a commit completes with the written pages.
    struct Precopy {
        WorkingCopy copy;
        std::thread thread;
        std::atomic<bool> stop{false};
        bool done = false; // set by the thread: the copy holds every byte of the original
    };
    void startPrecopy();
    // The finished copy, or none (the thread could not make it); waits for the thread.
    std::optional<WorkingCopy> takePrecopy();
    void dropPrecopy();
    // Writes the written pages into a copy of the original and flushes it.
    bool completeCopy(int fd, int& err) const;
    Result<WorkingCopy> startWorkingCopy(const std::string& target, mode_t createMode);
    // Writes pages [first, end) as the original stores them to fd at its current offset.
    bool copyRun(int fd, std::uint32_t first, std::uint32_t end, std::vector<std::uint8_t>& buffer,
                 int& err) const;
    bool isSpilled(std::uint32_t n) const { return n < m_spilled.size() && m_spilled[n]; }
    bool readRaw(std::uint32_t n, std::uint8_t* into) const;
    void encodePage(std::uint32_t n, std::uint8_t* page) const;

    std::string m_path;   // as given; errors name it
    std::string m_target; // the file itself, symbolic links followed (for writing)
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::uint32_t m_pageSize = 4096;
    std::uint32_t m_databaseKey = 0;
    std::uint32_t m_basePages = 0;
    std::uint32_t m_pageCount = 0;
    std::unordered_map<std::uint32_t, std::vector<std::uint8_t>> m_written;
    bool m_modified = false;
    // A created file's working copy, once spill() has moved pages into it, and which pages it holds.
    WorkingCopy m_spill;
    std::vector<bool> m_spilled;
    std::unique_ptr<Precopy> m_precopy;
    // Identity of the file that was opened, checked again before it is replaced.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_fileSize = 0;
    std::int64_t m_mtimeNs = 0;
};

} // namespace jet
