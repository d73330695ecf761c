#include "jet/PageFile.h"

#include "jet/Bytes.h"
#include "jet/Rc4.h"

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
    ::close(fd);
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
    if (n >= m_basePages)
        return nullptr;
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
    if (n < m_basePages) {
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

Result<std::string> PageFile::writeWorkingCopy(mode_t mode, uid_t uid, gid_t gid)
{
    std::string folder = folderOf(m_path);
    std::string temp = folder + "/." + baseName(m_path) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return Error{m_path + ": cannot write a working copy in " + folder + ": " + systemError(errno)};
    temp.assign(name.data());
    auto fail = [&](const std::string& what, int err) -> Result<std::string> {
        ::close(fd);
        ::unlink(temp.c_str());
        return Error{m_path + ": " + what + ": " + systemError(err) + "; the original is unchanged"};
    };
    std::vector<std::uint8_t> buffer;
    buffer.reserve(std::size_t(m_pageSize) * 16);
    int err = 0;
    std::vector<std::uint8_t> scratch;
    for (std::uint32_t n = 0; n < m_pageCount; ++n) {
        auto it = m_written.find(n);
        if (it != m_written.end()) {
            std::size_t at = buffer.size();
            buffer.insert(buffer.end(), it->second.begin(), it->second.end());
            encodePage(n, buffer.data() + at);
        } else {
            const std::uint8_t* raw = m_data + std::size_t(n) * m_pageSize;
            buffer.insert(buffer.end(), raw, raw + m_pageSize);
        }
        if (buffer.size() >= std::size_t(m_pageSize) * 16 || n + 1 == m_pageCount) {
            if (!writeAll(fd, buffer.data(), buffer.size(), err))
                return fail("cannot write the working copy", err);
            buffer.clear();
        }
    }
    if (::fchmod(fd, mode & 07777) != 0)
        return fail("cannot set the permissions of the working copy", errno);
    if (::geteuid() == 0)
        (void)::fchown(fd, uid, gid);
    if (::fsync(fd) != 0)
        return fail("cannot flush the working copy", errno);
    if (::close(fd) != 0) {
        err = errno;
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
