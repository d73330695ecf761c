#include "jet/PageFile.h"

#include "jet/Bytes.h"
#include "jet/Rc4.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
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

bool readAll(int fd, std::uint8_t* data, std::size_t len, off_t at)
{
    while (len > 0) {
        ssize_t n = ::pread(fd, data, len, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // an error, or the file ends early: it shrank
        data += n;
        len -= std::size_t(n);
        at += n;
    }
    return true;
}

std::string notRegular(const std::string& path, mode_t mode)
{
    if (S_ISDIR(mode))
        return path + ": is a folder, not a database file";
    if (S_ISFIFO(mode))
        return path + ": is a FIFO (named pipe), not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return path + ": is a device, not a regular file";
    return path + ": is not a regular file";
}

// Opens a regular file for reading. A FIFO or a device is never opened for real: it is refused by
// its type first, and the open cannot block should it become one in between.
Result<int> openRegular(const std::string& shown, const std::string& path, struct stat& st)
{
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return Error{notRegular(shown, st.st_mode)};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return Error{shown + ": cannot open: " + systemError(errno)};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return Error{shown + ": cannot read: " + systemError(err)};
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Error{notRegular(shown, st.st_mode)};
    }
    return fd;
}

const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::size_t kUniqueLetters = 6;
// The working copies of target are named ".NAME.", six letters and ".working", beside it: a name no
// file of the user's has, so that one left behind can be told from them.
const std::string_view kWorkingCopySuffix = ".working";

std::string workingCopyPrefix(const std::string& target)
{
    return "." + baseName(target) + ".";
}

// A new file of a name no other has, created with mode (less the umask).
int createUnique(const std::string& prefix, mode_t mode, std::string& path)
{
    static thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix;
        for (std::size_t i = 0; i < kUniqueLetters; ++i)
            path += kLetters[random() % (sizeof kLetters - 1)];
        path += kWorkingCopySuffix;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// A writer killed during its commit leaves its working copy, as large as the file, beside it. Only
// the holder of the lock writes one, so the one holding it now may remove any that is found.
void removeLeftWorkingCopies(const std::string& target)
{
    const std::string folder = folderOf(target);
    const std::string prefix = workingCopyPrefix(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + kUniqueLetters + kWorkingCopySuffix.size() ||
            name.substr(0, prefix.size()) != prefix ||
            name.substr(name.size() - kWorkingCopySuffix.size()) != kWorkingCopySuffix ||
            name.substr(prefix.size(), kUniqueLetters).find_first_not_of(kLetters) != std::string_view::npos)
            continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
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
    dropPrecopy();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_spill.fd >= 0) {
        // A file whose creation did not finish leaves nothing behind.
        ::close(m_spill.fd);
        ::unlink(m_spill.path.c_str());
    }
}

std::unique_ptr<PageFile> PageFile::opened(const std::string& path, const std::string& target, int fd,
                                           const struct stat& st)
{
    std::unique_ptr<PageFile> file(new PageFile);
    file->m_path = path;
    file->m_target = target;
    file->m_fd = fd;
    file->m_size = std::uint64_t(st.st_size);
    file->m_device = st.st_dev;
    file->m_inode = st.st_ino;
    file->m_fileSize = st.st_size;
    file->m_mtimeNs = mtimeNs(st);
    return file;
}

Result<std::unique_ptr<PageFile>> PageFile::open(const std::string& path)
{
    struct stat st {};
    auto fd = openRegular(path, path, st);
    if (!fd)
        return fd.error();
    return opened(path, path, *fd, st);
}

Result<std::unique_ptr<PageFile>> PageFile::openForWriting(const std::string& path,
                                                           std::chrono::milliseconds wait)
{
    // A write through a symbolic link goes to the file it names; the link stays a link.
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return Error{path + ": cannot open: " + systemError(errno)};
    const std::string target = resolved;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        struct stat st {};
        auto fd = openRegular(path, target, st);
        if (!fd)
            return fd.error();
        if (::flock(*fd, LOCK_EX | LOCK_NB) != 0) {
            int err = errno;
            ::close(*fd);
            if (err != EWOULDBLOCK && err != EINTR)
                return Error{path + ": cannot lock the file for writing: " + systemError(err)};
            if (std::chrono::steady_clock::now() >= deadline)
                return Error{path + " is being updated by another program"};
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // The writer before may have renamed its copy over the file while this one waited for the
        // lock of the old file: then the lock belongs to the new file.
        struct stat now {};
        if (::stat(target.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
            ::close(*fd);
            if (std::chrono::steady_clock::now() >= deadline)
                return Error{path + " is being updated by another program"};
            continue;
        }
        auto refuse = [&](const std::string& why) -> Result<std::unique_ptr<PageFile>> {
            ::close(*fd);
            return Error{path + ": " + why};
        };
        if (st.st_nlink > 1)
            return refuse("the file has " + std::to_string(st.st_nlink) +
                          " hard links, and replacing it would part this name from the others; nothing "
                          "was written");
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return refuse("the file is read-only; nothing was written");
        removeLeftWorkingCopies(target);
        std::unique_ptr<PageFile> file = opened(path, target, *fd, st);
        file->startPrecopy();
        return file;
    }
}

std::unique_ptr<PageFile> PageFile::create(const std::string& path)
{
    std::unique_ptr<PageFile> file(new PageFile);
    file->m_path = path;
    file->m_target = path;
    return file;
}

Result<std::vector<std::uint8_t>> PageFile::head(std::size_t n) const
{
    std::vector<std::uint8_t> out(std::size_t(std::min<std::uint64_t>(n, m_size)));
    if (!out.empty() && !readAll(m_fd, out.data(), out.size(), 0))
        return Error{m_path + ": cannot read: " + (errno ? systemError(errno) : "the file shrank")};
    return out;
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

bool PageFile::readRaw(std::uint32_t n, std::uint8_t* into) const
{
    errno = 0;
    return readAll(m_fd, into, m_pageSize, off_t(n) * m_pageSize);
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
        if (!readAll(m_spill.fd, scratch.data(), m_pageSize, off_t(n) * m_pageSize))
            return nullptr;
        encodePage(n, scratch.data());
        return scratch.data();
    }
    if (n >= m_basePages)
        return nullptr;
    scratch.resize(m_pageSize);
    if (!readRaw(n, scratch.data()))
        return nullptr;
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
    if (isSpilled(n)) {
        if (!readAll(m_spill.fd, copy.data(), m_pageSize, off_t(n) * m_pageSize))
            return nullptr;
        encodePage(n, copy.data());
    } else if (n < m_basePages) {
        if (!readRaw(n, copy.data()))
            return nullptr;
        encodePage(n, copy.data());
    }
    m_modified = true;
    return m_written.emplace(n, std::move(copy)).first->second.data();
}

std::uint8_t* PageFile::overwrite(std::uint32_t n)
{
    if (n >= m_pageCount)
        return nullptr;
    m_modified = true;
    auto it = m_written.find(n);
    if (it == m_written.end())
        it = m_written.emplace(n, std::vector<std::uint8_t>(m_pageSize, 0)).first;
    return it->second.data();
}

std::uint32_t PageFile::allocate()
{
    std::uint32_t n = m_pageCount++;
    m_written.emplace(n, std::vector<std::uint8_t>(m_pageSize, 0));
    m_modified = true;
    return n;
}

Result<PageFile::WorkingCopy> PageFile::startWorkingCopy(const std::string& target, mode_t createMode)
{
    if (m_spill.fd >= 0) {
        WorkingCopy started = std::move(m_spill);
        m_spill = WorkingCopy{};
        return started;
    }
    std::string folder = folderOf(target);
    WorkingCopy copy;
    copy.fd = createUnique(folder + "/" + workingCopyPrefix(target), createMode, copy.path);
    if (copy.fd < 0)
        return Error{m_path + ": cannot write a working copy in " + folder + ": " + systemError(errno)};
    return copy;
}

Result<void> PageFile::spill()
{
    // Written pages kept in memory, and the newest pages, which the writers are still filling.
    constexpr std::size_t kHeldBytes = std::size_t(8) << 20;
    constexpr std::uint32_t kNewest = 16;
    if (m_basePages != 0 || m_written.size() * m_pageSize < kHeldBytes)
        return {};
    if (m_spill.fd < 0) {
        auto started = startWorkingCopy(m_path, 0666);
        if (!started)
            return started.error();
        m_spill = std::move(*started);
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
        if (!pwriteAll(m_spill.fd, buffer.data(), buffer.size(), off_t(pages[i]) * m_pageSize, err))
            return Error{m_path + ": cannot write the working copy: " + systemError(err)};
        for (; i < end; ++i) {
            m_spilled[pages[i]] = true;
            m_written.erase(pages[i]);
        }
    }
    return {};
}

bool PageFile::copyRun(int fd, std::uint32_t first, std::uint32_t end, std::vector<std::uint8_t>& buffer,
                       int& err) const
{
    // The pages as the file stores them, copied by the kernel from the open original: nothing
    // passes through this process. Where the file system cannot copy so, they are read and written
    // in pieces of the buffer's size.
    const std::size_t length = std::size_t(end - first) * m_pageSize;
    loff_t from = loff_t(first) * m_pageSize;
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::copy_file_range(m_fd, &from, fd, nullptr, length - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    while (done < length) {
        const std::size_t piece = std::min(length - done, buffer.size());
        errno = 0;
        if (!readAll(m_fd, buffer.data(), piece, off_t(first) * m_pageSize + off_t(done))) {
            err = errno ? errno : EIO;
            return false;
        }
        if (!writeAll(fd, buffer.data(), piece, err))
            return false;
        done += piece;
    }
    return true;
}

void PageFile::startPrecopy()
{
    // A commit must copy every page it did not write, and flush them; done here, on a thread of its
    // own, that work overlaps the reading and appending that come before the commit. A writer that
    // never commits has spent a copy for nothing, which it removes.
    if (m_size == 0)
        return;
    auto started = startWorkingCopy(m_target, 0600);
    if (!started)
        return; // the commit tries again and reports why it cannot
    m_precopy = std::make_unique<Precopy>();
    m_precopy->copy = std::move(*started);
    Precopy* const precopy = m_precopy.get();
    const int from = m_fd;
    const off_t size = off_t(m_size);
    precopy->thread = std::thread([precopy, from, size] {
        // In pieces of 8 MiB, each sent on to the disk as soon as it is copied.
        constexpr off_t kPiece = off_t(8) << 20;
        loff_t at = 0;
        while (at < size && !precopy->stop.load(std::memory_order_relaxed)) {
            const off_t start = at;
            const std::size_t piece = std::size_t(std::min(kPiece, size - at));
            loff_t to = at;
            std::size_t done = 0;
            while (done < piece) {
                const ssize_t n = ::copy_file_range(from, &at, precopy->copy.fd, &to, piece - done, 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return; // not copied; the commit writes the copy itself
                done += std::size_t(n);
            }
            ::sync_file_range(precopy->copy.fd, start, off_t(piece), SYNC_FILE_RANGE_WRITE);
        }
        precopy->done = at == size;
    });
}

std::optional<PageFile::WorkingCopy> PageFile::takePrecopy()
{
    if (!m_precopy)
        return std::nullopt;
    m_precopy->thread.join();
    if (!m_precopy->done) {
        dropPrecopy();
        return std::nullopt;
    }
    WorkingCopy copy = std::move(m_precopy->copy);
    m_precopy.reset();
    return copy;
}

void PageFile::dropPrecopy()
{
    if (!m_precopy)
        return;
    m_precopy->stop = true;
    if (m_precopy->thread.joinable())
        m_precopy->thread.join();
    ::close(m_precopy->copy.fd);
    ::unlink(m_precopy->copy.path.c_str());
    m_precopy.reset();
}

bool PageFile::completeCopy(int fd, int& err) const
{
    // The copy is cut to the pages the file now has (a partial page at the original's end goes, as
    // a copy written front to back leaves it out), then every written page goes where it belongs:
    // consecutive ones in one write of up to 1 MiB.
    if (::ftruncate(fd, off_t(m_pageCount) * m_pageSize) != 0) {
        err = errno;
        return false;
    }
    std::vector<std::uint32_t> pages;
    pages.reserve(m_written.size());
    for (const auto& entry : m_written)
        pages.push_back(entry.first);
    std::sort(pages.begin(), pages.end());
    std::vector<std::uint8_t> buffer;
    for (std::size_t i = 0; i < pages.size();) {
        const std::size_t first = i;
        buffer.clear();
        do {
            const auto& bytes = m_written.at(pages[i]);
            const std::size_t at = buffer.size();
            buffer.insert(buffer.end(), bytes.begin(), bytes.end());
            encodePage(pages[i], buffer.data() + at);
            ++i;
        } while (i < pages.size() && pages[i] == pages[i - 1] + 1 && buffer.size() < (std::size_t(1) << 20));
        if (!pwriteAll(fd, buffer.data(), buffer.size(), off_t(pages[first]) * m_pageSize, err))
            return false;
    }
    return true;
}

Result<PageFile::WorkingCopy> PageFile::writeWorkingCopy(const std::string& target, mode_t createMode)
{
    if (m_spill.fd < 0 && target == m_target) {
        if (std::optional<WorkingCopy> copy = takePrecopy()) {
            int err = 0;
            const char* what = "cannot write the working copy";
            if (completeCopy(copy->fd, err)) {
                if (::fsync(copy->fd) == 0)
                    return std::move(*copy);
                err = errno;
                what = "cannot flush the working copy";
            }
            ::close(copy->fd);
            ::unlink(copy->path.c_str());
            return Error{m_path + ": " + what + ": " + systemError(err) + "; the original is unchanged"};
        }
    }
    const bool spilled = m_spill.fd >= 0;
    auto started = startWorkingCopy(target, createMode);
    if (!started)
        return started.error();
    WorkingCopy copy = std::move(*started);
    auto fail = [&](const std::string& what, int err) -> Result<WorkingCopy> {
        ::close(copy.fd);
        ::unlink(copy.path.c_str());
        return Error{m_path + ": " + what + ": " + systemError(err) + "; the original is unchanged"};
    };
    int err = 0;
    if (spilled) {
        // The pages spill() moved are in place; the ones still in memory go where they belong.
        std::vector<std::uint8_t> page(m_pageSize);
        for (const auto& [n, bytes] : m_written) {
            std::memcpy(page.data(), bytes.data(), m_pageSize);
            encodePage(n, page.data());
            if (!pwriteAll(copy.fd, page.data(), m_pageSize, off_t(n) * m_pageSize, err))
                return fail("cannot write the working copy", err);
        }
        if (::ftruncate(copy.fd, off_t(m_pageCount) * m_pageSize) != 0)
            return fail("cannot write the working copy", errno);
    } else {
        // Front to back in few large writes: runs of pages that were not written are copied from
        // the original in pieces of up to 8 MiB; written pages are encoded into a buffer of up to
        // 1 MiB, flushed before the next run.
        const std::size_t pageSize = m_pageSize;
        const std::size_t bufferPages = std::max<std::size_t>(1, (std::size_t(1) << 20) / pageSize);
        const std::size_t runPages = std::max<std::size_t>(1, (std::size_t(8) << 20) / pageSize);
        std::vector<std::uint8_t> buffer;
        buffer.reserve(bufferPages * pageSize);
        std::vector<std::uint8_t> readBuffer;
        const auto flush = [&] {
            const bool written = writeAll(copy.fd, buffer.data(), buffer.size(), err);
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
            if (readBuffer.empty())
                readBuffer.resize(bufferPages * pageSize);
            if (!copyRun(copy.fd, n, end, readBuffer, err))
                return fail("cannot copy the original", err);
            n = end;
        }
        if (!buffer.empty() && !flush())
            return fail("cannot write the working copy", err);
    }
    if (::fsync(copy.fd) != 0)
        return fail("cannot flush the working copy", errno);
    return copy;
}

Result<void> PageFile::commit()
{
    if (!m_modified)
        return {};
    auto copy = writeWorkingCopy(m_target, 0600);
    if (!copy)
        return copy.error();
    auto fail = [&](const std::string& what) -> Result<void> {
        ::close(copy->fd);
        ::unlink(copy->path.c_str());
        return Error{m_path + ": " + what};
    };
    // Checked under the lock, just before the rename: nothing that keeps to the lock can change the
    // file between this check and the rename.
    struct stat st {};
    if (::stat(m_target.c_str(), &st) != 0)
        return fail("the file is gone since it was opened; nothing was written");
    if (st.st_dev != m_device || st.st_ino != m_inode || st.st_size != m_fileSize || mtimeNs(st) != m_mtimeNs)
        return fail("the file was changed on disk since it was opened; nothing was written");
    // The owner and group stay as they were, or the file is not replaced. (Changing them clears the
    // set-id bits, so the mode follows.)
    struct stat made {};
    const bool same = ::fstat(copy->fd, &made) == 0 && made.st_uid == st.st_uid && made.st_gid == st.st_gid;
    if (!same && ::fchown(copy->fd, st.st_uid, st.st_gid) != 0)
        return fail("the file belongs to another user or group, which a replacement could not keep; "
                    "nothing was written");
    if (::fchmod(copy->fd, st.st_mode & 07777) != 0)
        return fail("cannot set the permissions of the working copy: " + systemError(errno) +
                    "; the original is unchanged");
    // The copy is locked before it takes the original's place, so that the lock passes over the
    // rename without a gap.
    if (::flock(copy->fd, LOCK_EX | LOCK_NB) != 0)
        return fail("cannot lock the working copy: " + systemError(errno) + "; the original is unchanged");
    if (::rename(copy->path.c_str(), m_target.c_str()) != 0)
        return fail("cannot replace the file: " + systemError(errno) + "; the original is unchanged");
    syncFolder(folderOf(m_target));
    // The new file holds every page, so it is the one read from now on; the old one (and its lock)
    // is let go.
    ::close(m_fd);
    m_fd = copy->fd;
    struct stat now {};
    if (::fstat(m_fd, &now) == 0) {
        m_device = now.st_dev;
        m_inode = now.st_ino;
        m_fileSize = now.st_size;
        m_mtimeNs = mtimeNs(now);
    }
    m_size = std::uint64_t(m_pageCount) * m_pageSize;
    m_basePages = m_pageCount;
    // The written pages stay in memory as well; a later commit writes them again with whatever follows.
    m_modified = false;
    return {};
}

Result<void> PageFile::commitNew()
{
    struct stat st {};
    if (::lstat(m_path.c_str(), &st) == 0)
        return Error{m_path + ": the file already exists; it is not overwritten"};
    auto copy = writeWorkingCopy(m_path, 0666);
    if (!copy)
        return copy.error();
    ::close(copy->fd);
    // link() refuses to replace a file that appeared meanwhile.
    if (::link(copy->path.c_str(), m_path.c_str()) != 0) {
        int err = errno;
        ::unlink(copy->path.c_str());
        if (err == EEXIST)
            return Error{m_path + ": the file already exists; it is not overwritten"};
        return Error{m_path + ": cannot create the file: " + systemError(err)};
    }
    ::unlink(copy->path.c_str());
    syncFolder(folderOf(m_path));
    m_modified = false;
    return {};
}

} // namespace jet
