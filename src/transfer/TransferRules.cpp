/*
 * Holds the job-wide answer state and the pure rules that turn it into a file or folder decision.
 * ResetTransferJobState clears that state when a command starts; the decision functions only read
 * the values passed to them.
 */
#include "TransferRules.h"

#include "Catalogue.h"
#include "TransferDlg.h"

// Used as a stack: the walk pushes one letter on entering an existing folder and pops it on the
// way out.
std::string g_strFolderAnswers;
std::atomic<int> g_bFolderYesToAll{0};
std::atomic<int> g_bNoToAll{0};

void ResetTransferJobState()
{
    g_strFolderAnswers.clear();
    g_bFolderYesToAll = 0;
    g_bNoToAll = 0;
    g_bCancelTransfer = 0;
}

char InnermostFolderAnswer(const std::string& strAnswers)
{
    return strAnswers.empty() ? 0 : strAnswers.back();
}

bool IsTransferNameTooLong(const std::string& strName) { return IsReceiverNameTooLong(strName); }

std::string TooLongText(const std::string& strName)
{
    return strName + " " + MSG_NAME_TOO_LONG + " " + std::to_string(kMaxTransferName);
}

std::string PathStatusText(const std::string& strText, const std::string& strPath)
{
    return strText + " : " + strPath;
}

std::string FailedStatusText(const std::string& strText, const std::string& strPath, int nCode)
{
    return strText + " : " + strPath + "(" + std::to_string(nCode) + ")";
}

EFileDecision UploadFileDecision(bool bExists, bool bFolderYesToAll, char cInnermost,
                                 bool bBatchYesToAll, bool bNoToAll)
{
    // NO TO ALL is tested first, so it overrides an 'A' or YES TO ALL for any existing file.
    if (bExists && bNoToAll)
        return EFileDecision::Skip;
    // Folder YES TO ALL outranks 'B'. For example, with bExists true, cInnermost 'B' and
    // bFolderYesToAll true, the result is Transfer.
    if (!bExists || bFolderYesToAll || cInnermost == 'A')
        return EFileDecision::Transfer;
    if (cInnermost == 'B')
        return EFileDecision::Skip;
    if (bBatchYesToAll)
        return EFileDecision::Transfer;
    return EFileDecision::Ask;
}

EFileDecision DownloadFileDecision(bool bExists, char cInnermost, bool bBatchYesToAll, bool bNoToAll)
{
    if (bExists && bNoToAll)
        return EFileDecision::Skip;
    // Here batch YES TO ALL outranks an inherited 'B'.
    if (!bExists || bBatchYesToAll || cInnermost == 'A')
        return EFileDecision::Transfer;
    if (cInnermost == 'B')
        return EFileDecision::Skip;
    return EFileDecision::Ask;
}

char FolderAnswerWithoutQuestion(char cInnermost, bool bFolderYesToAll, bool bNoToAll)
{
    // An inherited 'B' wins over a folder YES TO ALL.
    if (cInnermost == 'B' || bNoToAll)
        return 'B';
    if (bFolderYesToAll)
        return 'A';
    return 0;
}
