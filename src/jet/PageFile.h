#pragma once

// The pages of one database file. Reading goes through a read-only memory map; writes collect in
// memory, page by page, and reach the disk only through commit(), which writes a working copy beside
// the file and renames it over the original.

#include "jet/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace jet {

class PageFile {
public:
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    static Result<std::unique_ptr<PageFile>> open(const std::string& path);
    // An empty file of no pages, written by commitNew().
    static std::unique_ptr<PageFile> create(const std::string& path);

    const std::string& path() const { return m_path; }
    const std::uint8_t* mappedData() const { return m_data; }
    std::size_t mappedSize() const { return m_size; }

    // Page size and database key (0: pages are stored as they are).
    void setLayout(std::uint32_t pageSize, std::uint32_t databaseKey);
    std::uint32_t pageSize() const { return m_pageSize; }
    std::uint32_t pageCount() const { return m_pageCount; }

    // Page n as the engine reads it, or nullptr past the end. The pointer stays valid until scratch
    // is used again or the page is written.
    const std::uint8_t* page(std::uint32_t n, std::vector<std::uint8_t>& scratch) const;
    // Page n for writing (nullptr past the end); a new page is zero-filled and appended.
    std::uint8_t* writable(std::uint32_t n);
    std::uint32_t allocate();

    bool modified() const { return m_modified; }
    // For a file being created: when the written pages hold more than a few MiB, moves all but the
    // newest few into the working copy that commitNew() completes, so that a large new file is not
    // held in memory whole. Only where no page pointer is held (between the rows of a writer).
    Result<void> spill();
    // Atomically replaces the original with the written pages, keeping its permissions. Refuses
    // when the file on disk is no longer the one that was opened.
    Result<void> commit();
    // Writes a new file; refuses to replace an existing one.
    Result<void> commitNew();

private:
    PageFile() = default;
    Result<std::string> writeWorkingCopy(mode_t mode, uid_t uid, gid_t gid);
    void encodePage(std::uint32_t n, std::uint8_t* page) const;
    bool isSpilled(std::uint32_t n) const { return n < m_spilled.size() && m_spilled[n]; }
    // Makes the working copy: a new temporary file beside the original, or the one spill() began.
    Result<std::pair<int, std::string>> startWorkingCopy();
    // Sets the working copy's permissions and owner, flushes and closes it; its name.
    Result<std::string> finishWorkingCopy(int fd, const std::string& temp, mode_t mode, uid_t uid, gid_t gid);
    // Writes pages [first, end) as the original stores them to fd at its current offset.
    bool copyRun(int fd, std::uint32_t first, std::uint32_t end, int& err) const;

    std::string m_path;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::uint32_t m_pageSize = 4096;
    std::uint32_t m_databaseKey = 0;
    std::uint32_t m_basePages = 0;
    std::uint32_t m_pageCount = 0;
    std::unordered_map<std::uint32_t, std::vector<std::uint8_t>> m_written;
    bool m_modified = false;
    int m_fd = -1; // the file this one was opened from
    // A created file's working copy, once spill() has moved pages into it, and which pages it holds.
    int m_spillFd = -1;
    std::string m_spillPath;
    std::vector<bool> m_spilled;
    // Pages of the mapping read since its resident pages were last given back (see page()).
    mutable std::uint32_t m_lastMapped = UINT32_MAX;
    mutable std::uint32_t m_mappedSinceRelease = 0;
    // Identity of the file that was opened, checked again before it is replaced.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_fileSize = 0;
    std::int64_t m_mtimeNs = 0;
};

} // namespace jet
