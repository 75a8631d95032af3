// quorvane-cli: the receiver link on the command line.
//
// Connects to the receiver (or to the emulated receiver serving a folder),
// runs one command and disconnects.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "CliSession.h"
#include "EmulatedReceiver.h"
#include "FrontEndOptions.h"
#include "ReceiverLink.h"
#include "TransferWatch.h"

namespace {

// Printed by CLI11 at the top of --help.
const char* const kDescription =
    "quorvane-cli: copy files between this PC and a TV receiver attached by USB, list the "
    "receiver's folders and manage its disk.\n"
    "Receiver paths are absolute, with \"/\" separators (a path without a leading \"/\" starts "
    "at the receiver's root). They are typed in UTF-8 and stored in the receiver's character set "
    "(--charset); a name that does not decode is printed with \\xNN escapes, and that form is "
    "accepted back.";

// Shown after the options in --help; it repeats the subcommands' descriptions in longer form and
// lists the exit statuses defined in CliSession.h.
const char* const kFooter =
    "Commands:\n"
    "  ls [PATH]               list a receiver folder (default /): type (d folder, - file),\n"
    "                          size in bytes, name\n"
    "  df                      the receiver disk's free and total space\n"
    "  get [-r] [-f] REMOTE [LOCAL]\n"
    "                          copy a receiver file (or with -r a folder tree) to the PC;\n"
    "                          LOCAL defaults to the current folder. A file appears under its\n"
    "                          name only when complete; an existing file is kept unless -f\n"
    "  put [-r] [-f] LOCAL [REMOTE]\n"
    "                          copy a PC file (or with -r a folder tree) to the receiver;\n"
    "                          REMOTE defaults to /. A failed copy is removed from the receiver\n"
    "  mkdir PATH              make a receiver folder\n"
    "  rm [-r] PATH            delete a receiver file (or with -r a folder and its content)\n"
    "  mv OLD NEW              rename or move a receiver file or folder\n"
    "  format --yes            erase the receiver's whole disk\n"
    "Run 'quorvane-cli COMMAND --help' for a command's options.\n"
    "Exit status: 0 success, 1 failure, 2 usage error, 130 interrupted (Ctrl-C stops a copy\n"
    "cleanly after its current chunk).";

}  // namespace

// Parses the command line, checks the format confirmation, starts the emulator if one was asked
// for, connects, runs one command and disconnects. A usage error returns before the receiver is
// opened.
int main(int argc, char** argv) {
    CLI::App app{kDescription, "quorvane-cli"};
    app.footer(kFooter);
    // Exactly one subcommand: none, or more than one, is a parse error with exit status 2.
    app.require_subcommand(1, 1);
    FrontEndOptions common;
    // Fills common, from which the charset and the emulated receiver are taken below.
    AddFrontEndOptions(app, "quorvane-cli " QUORVANE_VERSION, common);

    // All subcommands share these variables: strPath takes the first positional of the subcommand
    // that ran and strOther the second. Only one subcommand is parsed, so they never collide.
    std::string strPath, strOther;
    cli::CopyOptions copy;
    // rm's -r has its own variable; copy.bRecursive serves only get and put.
    bool bRecursive = false;
    bool bYes = false;

    CLI::App* pLs = app.add_subcommand("ls", "list a receiver folder (default /): type, size in bytes, name");
    pLs->add_option("PATH", strPath, "receiver folder or file");

    CLI::App* pDf = app.add_subcommand("df", "show the receiver disk's free and total space");

    CLI::App* pGet = app.add_subcommand("get", "copy from the receiver to the PC (upload)");
    pGet->add_option("REMOTE", strPath, "receiver file or folder")->required();
    pGet->add_option("LOCAL", strOther,
                     "destination on the PC: a new name, or an existing folder to copy into "
                     "(default: the current folder)");
    pGet->add_flag("-r,--recursive", copy.bRecursive, "copy a folder and everything below it");
    pGet->add_flag("-f,--force", copy.bForce,
                   "replace existing files on the PC and copy into existing folders");

    CLI::App* pPut = app.add_subcommand("put", "copy from the PC to the receiver (download)");
    pPut->add_option("LOCAL", strPath, "file or folder on the PC")->required();
    pPut->add_option("REMOTE", strOther,
                     "destination on the receiver: a new path, or an existing folder to copy "
                     "into (default: /)");
    pPut->add_flag("-r,--recursive", copy.bRecursive, "copy a folder and everything below it");
    pPut->add_flag("-f,--force", copy.bForce,
                   "replace existing receiver files and copy into existing receiver folders");

    CLI::App* pMkdir = app.add_subcommand("mkdir", "make a receiver folder");
    pMkdir->add_option("PATH", strPath, "the new folder's receiver path")->required();

    CLI::App* pRm = app.add_subcommand("rm", "delete a receiver file or folder");
    pRm->add_option("PATH", strPath, "receiver path")->required();
    pRm->add_flag("-r,--recursive", bRecursive, "delete a folder with everything in it, depth first");

    CLI::App* pMv = app.add_subcommand("mv", "rename or move a receiver file or folder");
    pMv->add_option("OLD", strPath, "current receiver path")->required();
    pMv->add_option("NEW", strOther, "new receiver path (never replaces an existing entry)")->required();

    CLI::App* pFormat = app.add_subcommand("format", "erase the receiver's whole disk");
    pFormat->add_flag("--yes", bYes, "confirm that everything on the receiver may be erased");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and the version request also arrive as ParseError; app.exit prints them and
        // returns 0, which maps to kExitOk, while real parse errors give kExitUsage.
        return app.exit(e) == 0 ? cli::kExitOk : cli::kExitUsage;
    }

    // Checked before anything connects, so a format without --yes never opens the receiver.
    if (pFormat->parsed() && !bYes) {
        std::fprintf(stderr,
                     "quorvane-cli: format: this erases everything on the receiver; add --yes to "
                     "confirm\n");
        return cli::kExitUsage;
    }

    // Null when no emulation was requested. The pointer lives until main returns, after
    // Disconnect.
    const std::unique_ptr<CEmulatedReceiver> pEmu = StartEmulatedReceiver(common);

    CReceiverLink link;
    // Installed before Connect, so Ctrl-C at any later step reaches this link's stop flag.
    cli::InstallInterruptHandler(&link);
    // Progress bars only when stderr is a terminal, so redirected output gets no carriage-return
    // lines.
    cli::CCliSession session(link, ::isatty(STDERR_FILENO) == 1);
    // Set before Connect and any command, so every receiver path is encoded in the chosen set.
    session.SetCharset(common.Charset());
    int nStatus = session.Connect(pEmu != nullptr);
    // When Connect fails, its status is returned directly and Disconnect is not called.
    if (nStatus != cli::kExitOk) return nStatus;

    // With exactly one subcommand required, one branch runs; nStatus otherwise keeps Connect's
    // kExitOk.
    if (pLs->parsed()) nStatus = session.Ls(strPath);
    else if (pDf->parsed()) nStatus = session.Df();
    else if (pGet->parsed()) nStatus = session.Get(strPath, strOther, copy);
    else if (pPut->parsed()) nStatus = session.Put(strPath, strOther, copy);
    else if (pMkdir->parsed()) nStatus = session.MkDir(strPath);
    else if (pRm->parsed()) nStatus = session.Rm(strPath, bRecursive);
    else if (pMv->parsed()) nStatus = session.Mv(strPath, strOther);
    else if (pFormat->parsed()) nStatus = session.Format();

    // Disconnect can turn a success into a failure when EndComm fails.
    nStatus = session.Disconnect(nStatus);
    std::fflush(stdout);
    // The pointer is cleared before link goes out of scope, so a late signal only sets
    // g_bInterrupted and never reaches a destroyed link.
    cli::InstallInterruptHandler(nullptr);
    return nStatus;
}
