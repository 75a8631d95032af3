#include "UsbAccess.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ReceiverLink.h"

namespace
{

// errno of an access check of the node, 0 when we may read and write it,
// -1 when there is no such node.
int NodeAccess(const std::string& strNode)
{
    if (::access(strNode.c_str(), F_OK) != 0)
        return -1;
    return ::access(strNode.c_str(), R_OK | W_OK) == 0 ? 0 : errno;
}

long ReadNumber(const std::string& strPath, int nBase)
{
    std::ifstream in(strPath);
    std::string strText;
    if (!(in >> strText))
        return -1;
    char* pEnd = nullptr;
    const long n = std::strtol(strText.c_str(), &pEnd, nBase);
    return pEnd != strText.c_str() ? n : -1;
}

// The access errno of the first receiver node the kernel lists that we may
// not read and write, or 0.
int DeniedNodeFromSysfs()
{
    const std::string strRoot = "/sys/bus/usb/devices/";
    DIR* pDir = ::opendir(strRoot.c_str());
    if (pDir == nullptr)
        return 0;
    int nErrno = 0;
    while (const struct dirent* pEnt = ::readdir(pDir))
    {
        const std::string strDevice = strRoot + pEnt->d_name + "/";
        if (ReadNumber(strDevice + "idVendor", 16) != RECEIVER_VID ||
            ReadNumber(strDevice + "idProduct", 16) != RECEIVER_PID)
            continue;
        const long nBus = ReadNumber(strDevice + "busnum", 10);
        const long nDev = ReadNumber(strDevice + "devnum", 10);
        if (nBus < 0 || nDev < 0)
            continue;
        char szNode[64];
        std::snprintf(szNode, sizeof szNode, "/dev/bus/usb/%03ld/%03ld", nBus, nDev);
        const int nAccess = NodeAccess(szNode);
        if (nAccess > 0)
        {
            nErrno = nAccess;
            break;
        }
    }
    ::closedir(pDir);
    return nErrno;
}

}  // namespace

int ReceiverAccessErrno(const CReceiverLink& link, int nResult, int nSavedErrno)
{
    if (nSavedErrno == EACCES || nSavedErrno == EPERM)
        return nSavedErrno;
    if (nResult == RL_ERR_NOT_FOUND)
    {
        const int nErrno = DeniedNodeFromSysfs();
        return nErrno != 0 ? nErrno : nSavedErrno;
    }
    if (link.m_pBus == nullptr || link.m_pDevice == nullptr)
        return nSavedErrno;
    for (const char* pRoot : {"/dev/bus/usb/", "/proc/bus/usb/"})
    {
        const int nAccess = NodeAccess(std::string(pRoot) + link.m_pBus->dirname + "/" + link.m_pDevice->filename);
        if (nAccess < 0)
            continue;
        return nAccess > 0 ? nAccess : nSavedErrno;
    }
    return nSavedErrno;
}

bool IsUsbAccessDenied(int nResult, bool bRealUsb, int nErrno)
{
    // Without access libusb either leaves the node out of its list, cannot
    // open it, or opens it read-only, and then setting it up is refused.
    const bool bOpenOrSetup = nResult == RL_ERR_NOT_FOUND || nResult == RL_ERR_NO_HANDLE ||
                              nResult == RL_ERR_SET_CONFIG || nResult == RL_ERR_CLAIM ||
                              nResult == RL_ERR_ALT_SETTING;
    return bRealUsb && bOpenOrSetup && (nErrno == EACCES || nErrno == EPERM);
}
