// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <cerrno>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

class CTempFolder {
public:
    CTempFolder()
    {
        std::string strTemplate = (std::filesystem::temp_directory_path() / "quorvane-hostfs-XXXXXX").string();
        if (mkdtemp(strTemplate.data()))
            m_strPath = strTemplate;
    }
    ~CTempFolder()
    {
        if (m_strPath.empty())
            return;
        // Give back every permission a test took away, then remove the lot
        // (remove_all does not follow links).
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(m_strPath, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                chmod(it->path().c_str(), 0700);
        chmod(m_strPath.c_str(), 0700);
        std::filesystem::remove_all(m_strPath, ec);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_strPath; }
    std::string operator/(const std::string& strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};

inline void WriteFile(const std::string& strPath, const std::string& strBytes)
{
    std::ofstream(strPath, std::ios::binary) << strBytes;
}

inline std::string ReadFile(const std::string& strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// While it lives, file access of the calling thread is checked as for an
// ordinary user: a root test process takes the file system user id of
// "nobody", which drops root's right to read any folder (a folder of mode
// 000 is then refused to it as to everyone). Nothing changes for a test that
// does not run as root. Denies() tells whether access to strPath is now
// refused, so that a test can skip what it cannot show here.
class CUnprivilegedAccess {
public:
    CUnprivilegedAccess()
    {
        if (geteuid() == 0) {
            setfsuid(65534);
            m_bChanged = setfsuid(static_cast<uid_t>(-1)) == 65534;
        }
    }
    ~CUnprivilegedAccess()
    {
        if (m_bChanged)
            setfsuid(0);
    }
    CUnprivilegedAccess(const CUnprivilegedAccess&) = delete;
    CUnprivilegedAccess& operator=(const CUnprivilegedAccess&) = delete;

    // (access(2) would check the real user id, which stays root.)
    static bool Denies(const std::string& strPath)
    {
        const int nFd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (nFd >= 0) {
            close(nFd);
            return false;
        }
        return errno == EACCES;
    }

private:
    bool m_bChanged = false;
};
