#include "jet/PageFile.h"

#include "jet/Bytes.h"
#include "jet/Rc4.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {

namespace {

std::string systemError(int err)
{
    return std::strerror(err);
}

std::int64_t mtimeNs(const struct stat& st)
{
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string folderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseName(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t len, int& err)
{
    while (len > 0) {
        ssize_t n = ::write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        data += n;
        len -= std::size_t(n);
    }
    return true;
}

bool pwriteAll(int fd, const std::uint8_t* data, std::size_t len, off_t at, int& err)
{
    while (len > 0) {
        ssize_t n = ::pwrite(fd, data, len, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        data += n;
        len -= std::size_t(n);
        at += n;
    }
    return true;
}

bool preadAll(int fd, std::uint8_t* data, std::size_t len, off_t at)
{
    while (len > 0) {
        ssize_t n = ::pread(fd, data, len, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        len -= std::size_t(n);
        at += n;
    }
    return true;
}

void syncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

PageFile::~PageFile()
{
    if (m_data && m_size > 0)
        ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_spillFd >= 0) {
        // A file whose creation did not finish leaves nothing behind.
        ::close(m_spillFd);
        ::unlink(m_spillPath.c_str());
    }
}

Result<std::unique_ptr<PageFile>> PageFile::open(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Error{path + ": cannot open: " + systemError(errno)};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return Error{path + ": cannot read: " + systemError(err)};
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Error{path + ": is a folder, not a database file"};
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Error{path + ": is not a regular file"};
    }
    std::unique_ptr<PageFile> file(new PageFile);
    file->m_path = path;
    file->m_size = std::size_t(st.st_size);
    file->m_device = st.st_dev;
    file->m_inode = st.st_ino;
    file->m_fileSize = st.st_size;
    file->m_mtimeNs = mtimeNs(st);
    if (file->m_size > 0) {
        void* map = ::mmap(nullptr, file->m_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) {
            int err = errno;
            ::close(fd);
            return Error{path + ": cannot read: " + systemError(err)};
        }
        file->m_data = static_cast<const std::uint8_t*>(map);
        // Read-ahead advice only: it reads nothing by itself and reports no read error.
        ::madvise(map, file->m_size, MADV_WILLNEED);
    }
    // Kept open, so that a commit can copy the pages it did not write inside the kernel.
    file->m_fd = fd;
    return file;
}

std::unique_ptr<PageFile> PageFile::create(const std::string& path)
{
    std::unique_ptr<PageFile> file(new PageFile);
    file->m_path = path;
    return file;
}

void PageFile::setLayout(std::uint32_t pageSize, std::uint32_t databaseKey)
{
    m_pageSize = pageSize;
    m_databaseKey = databaseKey;
    m_basePages = std::uint32_t(m_size / pageSize);
    if (m_pageCount < m_basePages)
        m_pageCount = m_basePages;
}

void PageFile::encodePage(std::uint32_t n, std::uint8_t* page) const
{
    // Page 0 is never encoded; every other page with the database key mixed with its number.
    if (m_databaseKey == 0 || n == 0)
        return;
    std::uint8_t key[4];
    put32(key, m_databaseKey ^ n);
    rc4(key, 4, page, m_pageSize);
}

const std::uint8_t* PageFile::page(std::uint32_t n, std::vector<std::uint8_t>& scratch) const
{
    if (n >= m_pageCount)
        return nullptr;
    if (!m_written.empty()) {
        auto it = m_written.find(n);
        if (it != m_written.end())
            return it->second.data();
    }
    if (isSpilled(n)) {
        scratch.resize(m_pageSize);
        if (!preadAll(m_spillFd, scratch.data(), m_pageSize, off_t(n) * m_pageSize))
            return nullptr;
        encodePage(n, scratch.data());
        return scratch.data();
    }
    if (n >= m_basePages)
        return nullptr;
    if (n != m_lastMapped) {
        m_lastMapped = n;
        // A scan of a large file would otherwise keep every page it read resident in this process
        // until the file is closed. The mapping is private and never written, so its pages can be
        // dropped at any time: a later read maps them again, from the page cache, unchanged.
        // Every 16 MiB read, the mapping's resident pages are given back.
        if (++m_mappedSinceRelease >= (std::uint32_t(16) << 20) / m_pageSize) {
            m_mappedSinceRelease = 0;
            ::madvise(const_cast<std::uint8_t*>(m_data), m_size, MADV_DONTNEED);
        }
    }
    const std::uint8_t* raw = m_data + std::size_t(n) * m_pageSize;
    if (m_databaseKey == 0 || n == 0)
        return raw;
    scratch.assign(raw, raw + m_pageSize);
    encodePage(n, scratch.data());
    return scratch.data();
}

std::uint8_t* PageFile::writable(std::uint32_t n)
{
    if (n >= m_pageCount)
        return nullptr;
    auto it = m_written.find(n);
    if (it != m_written.end()) {
        m_modified = true;
        return it->second.data();
    }
    std::vector<std::uint8_t> copy(m_pageSize, 0);
    if (n < m_basePages || isSpilled(n)) {
        std::vector<std::uint8_t> scratch;
        const std::uint8_t* p = page(n, scratch);
        std::memcpy(copy.data(), p, m_pageSize);
    }
    m_modified = true;
    return m_written.emplace(n, std::move(copy)).first->second.data();
}

std::uint32_t PageFile::allocate()
{
    std::uint32_t n = m_pageCount++;
    m_written.emplace(n, std::vector<std::uint8_t>(m_pageSize, 0));
    m_modified = true;
    return n;
}

bool PageFile::copyRun(int fd, std::uint32_t first, std::uint32_t end, int& err) const
{
    // The pages as the file stores them, copied by the kernel from the file this one was opened
    // from: nothing passes through this process or stays resident in it. Where the file system
    // cannot copy so, they are written from the mapping, whose pages are then given back.
    const std::size_t length = std::size_t(end - first) * m_pageSize;
    loff_t from = loff_t(first) * m_pageSize;
    std::size_t done = 0;
    while (m_fd >= 0 && done < length) {
        const ssize_t n = ::copy_file_range(m_fd, &from, fd, nullptr, length - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    if (done == length)
        return true;
    const std::uint8_t* at = m_data + std::size_t(first) * m_pageSize + done;
    if (!writeAll(fd, at, length - done, err))
        return false;
    const std::uintptr_t pageMask = std::uintptr_t(::sysconf(_SC_PAGESIZE)) - 1;
    const auto begin = reinterpret_cast<std::uintptr_t>(at) & ~pageMask;
    ::madvise(reinterpret_cast<void*>(begin), reinterpret_cast<std::uintptr_t>(at) + (length - done) - begin,
              MADV_DONTNEED);
    return true;
}

Result<std::pair<int, std::string>> PageFile::startWorkingCopy()
{
    if (m_spillFd >= 0) {
        std::pair<int, std::string> started{m_spillFd, std::move(m_spillPath)};
        m_spillFd = -1;
        m_spillPath.clear();
        return started;
    }
    std::string folder = folderOf(m_path);
    std::string temp = folder + "/." + baseName(m_path) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return Error{m_path + ": cannot write a working copy in " + folder + ": " + systemError(errno)};
    return std::pair<int, std::string>{fd, std::string(name.data())};
}

Result<void> PageFile::spill()
{
    // Written pages kept in memory, and the newest pages, which the writers are still filling.
    constexpr std::size_t kHeldBytes = std::size_t(8) << 20;
    constexpr std::uint32_t kNewest = 16;
    if (m_basePages != 0 || m_written.size() * m_pageSize < kHeldBytes)
        return {};
    if (m_spillFd < 0) {
        auto started = startWorkingCopy();
        if (!started)
            return started.error();
        m_spillFd = started->first;
        m_spillPath = std::move(started->second);
    }
    std::vector<std::uint32_t> pages;
    for (const auto& [n, bytes] : m_written)
        if (n + kNewest < m_pageCount)
            pages.push_back(n);
    std::sort(pages.begin(), pages.end());
    m_spilled.resize(m_pageCount);
    // Consecutive pages go out in one write of up to 1 MiB.
    std::vector<std::uint8_t> buffer;
    int err = 0;
    for (std::size_t i = 0; i < pages.size();) {
        std::size_t end = i;
        buffer.clear();
        do {
            const auto& bytes = m_written.at(pages[end]);
            const std::size_t at = buffer.size();
            buffer.insert(buffer.end(), bytes.begin(), bytes.end());
            encodePage(pages[end], buffer.data() + at);
            ++end;
        } while (end < pages.size() && pages[end] == pages[end - 1] + 1 &&
                 buffer.size() < (std::size_t(1) << 20));
        if (!pwriteAll(m_spillFd, buffer.data(), buffer.size(), off_t(pages[i]) * m_pageSize, err))
            return Error{m_path + ": cannot write the working copy: " + systemError(err)};
        for (; i < end; ++i) {
            m_spilled[pages[i]] = true;
            m_written.erase(pages[i]);
        }
    }
    return {};
}

Result<std::string> PageFile::writeWorkingCopy(mode_t mode, uid_t uid, gid_t gid)
{
    const bool spilled = m_spillFd >= 0;
    auto started = startWorkingCopy();
    if (!started)
        return started.error();
    const int fd = started->first;
    const std::string temp = std::move(started->second);
    auto fail = [&](const std::string& what, int err) -> Result<std::string> {
        ::close(fd);
        ::unlink(temp.c_str());
        return Error{m_path + ": " + what + ": " + systemError(err) + "; the original is unchanged"};
    };
    if (spilled) {
        // The pages spill() moved are in place; the ones still in memory go where they belong.
        int err = 0;
        std::vector<std::uint8_t> copy(m_pageSize);
        for (const auto& [n, bytes] : m_written) {
            std::memcpy(copy.data(), bytes.data(), m_pageSize);
            encodePage(n, copy.data());
            if (!pwriteAll(fd, copy.data(), m_pageSize, off_t(n) * m_pageSize, err))
                return fail("cannot write the working copy", err);
        }
        if (::ftruncate(fd, off_t(m_pageCount) * m_pageSize) != 0)
            return fail("cannot write the working copy", errno);
        return finishWorkingCopy(fd, temp, mode, uid, gid);
    }
    // Runs of pages that were not written go straight from the mapping in writes of up to 8 MiB;
    // written pages are encoded into a buffer of up to 1 MiB that is flushed before the next run.
    // The file is written front to back, in few large writes.
    const std::size_t pageSize = m_pageSize;
    const std::size_t bufferPages = std::max<std::size_t>(1, (std::size_t(1) << 20) / pageSize);
    const std::size_t runPages = std::max<std::size_t>(1, (std::size_t(8) << 20) / pageSize);
    std::vector<std::uint8_t> buffer;
    buffer.reserve(bufferPages * pageSize);
    int err = 0;
    const auto flush = [&] {
        const bool written = writeAll(fd, buffer.data(), buffer.size(), err);
        buffer.clear();
        return written;
    };
    for (std::uint32_t n = 0; n < m_pageCount;) {
        auto it = m_written.find(n);
        if (it != m_written.end()) {
            const std::size_t at = buffer.size();
            buffer.insert(buffer.end(), it->second.begin(), it->second.end());
            encodePage(n, buffer.data() + at);
            ++n;
            if (buffer.size() >= bufferPages * pageSize && !flush())
                return fail("cannot write the working copy", err);
            continue;
        }
        if (!buffer.empty() && !flush())
            return fail("cannot write the working copy", err);
        std::uint32_t end = n + 1;
        while (end < m_pageCount && end - n < runPages && m_written.find(end) == m_written.end())
            ++end;
        if (!copyRun(fd, n, end, err))
            return fail("cannot write the working copy", err);
        n = end;
    }
    if (!buffer.empty() && !flush())
        return fail("cannot write the working copy", err);
    return finishWorkingCopy(fd, temp, mode, uid, gid);
}

Result<std::string> PageFile::finishWorkingCopy(int fd, const std::string& temp, mode_t mode, uid_t uid,
                                                gid_t gid)
{
    auto fail = [&](const std::string& what, int err) -> Result<std::string> {
        ::close(fd);
        ::unlink(temp.c_str());
        return Error{m_path + ": " + what + ": " + systemError(err) + "; the original is unchanged"};
    };
    if (::fchmod(fd, mode & 07777) != 0)
        return fail("cannot set the permissions of the working copy", errno);
    if (::geteuid() == 0)
        (void)::fchown(fd, uid, gid);
    if (::fsync(fd) != 0)
        return fail("cannot flush the working copy", errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return Error{m_path + ": cannot write the working copy: " + systemError(err) +
                     "; the original is unchanged"};
    }
    return temp;
}

Result<void> PageFile::commit()
{
    if (!m_modified)
        return {};
    struct stat st {};
    if (::stat(m_path.c_str(), &st) != 0)
        return Error{m_path + ": the file is gone since it was opened; nothing was written"};
    if (st.st_dev != m_device || st.st_ino != m_inode || st.st_size != m_fileSize || mtimeNs(st) != m_mtimeNs)
        return Error{m_path + ": the file was changed on disk since it was opened; nothing was written"};
    auto temp = writeWorkingCopy(st.st_mode, st.st_uid, st.st_gid);
    if (!temp)
        return temp.error();
    if (::rename(temp->c_str(), m_path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp->c_str());
        return Error{m_path + ": cannot replace the file: " + systemError(err) +
                     "; the original is unchanged"};
    }
    syncFolder(folderOf(m_path));
    struct stat now {};
    if (::stat(m_path.c_str(), &now) == 0) {
        m_device = now.st_dev;
        m_inode = now.st_ino;
        m_fileSize = now.st_size;
        m_mtimeNs = mtimeNs(now);
    }
    // The written pages stay in memory over the old mapping, so the connection keeps reading the
    // committed state; a later commit writes them again with whatever follows.
    m_modified = false;
    return {};
}

Result<void> PageFile::commitNew()
{
    struct stat st {};
    if (::stat(m_path.c_str(), &st) == 0)
        return Error{m_path + ": the file already exists; it is not overwritten"};
    auto temp = writeWorkingCopy(0644, 0, 0);
    if (!temp)
        return temp.error();
    // link() refuses to replace a file that appeared meanwhile.
    if (::link(temp->c_str(), m_path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp->c_str());
        if (err == EEXIST)
            return Error{m_path + ": the file already exists; it is not overwritten"};
        return Error{m_path + ": cannot create the file: " + systemError(err)};
    }
    ::unlink(temp->c_str());
    syncFolder(folderOf(m_path));
    m_modified = false;
    return {};
}

} // namespace jet
