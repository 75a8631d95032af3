/*
 * Registers the command-line options both front ends share on a CLI11 app, then turns the parsed
 * values into a character set and an optional emulated receiver. AddFrontEndOptions must run
 * before the parse, because it seeds strCharset with the saved setting so that an absent --charset
 * keeps it. Charset() and StartEmulatedReceiver read the options only after the parse has filled
 * them.
 */
#include "FrontEndOptions.h"

#include <CLI/CLI.hpp>
#include <chrono>

#include "CharsetSetting.h"
#include "EmulatedReceiver.h"

EReceiverCharset FrontEndOptions::Charset() const
{
    EReceiverCharset eCharset{};
    // The result is ignored because the --charset check already rejected unknown names. A string
    // that still fails to parse, such as an empty one before any parse, leaves the
    // value-initialised Cp949.
    ParseReceiverCharset(strCharset, eCharset);
    return eCharset;
}

void AddFrontEndOptions(CLI::App& app, const std::string& strVersion, FrontEndOptions& options)
{
    app.set_version_flag("--version", strVersion, "show the program's version and exit");

    CLI::Option* pEmulate =
        app.add_option("--emulate", options.strEmulate,
                       "serve DIR as the receiver's disk through the built-in emulated receiver "
                       "instead of USB")
            ->option_text("DIR")
            ->check(CLI::ExistingDirectory);
    app.add_option("--bus-speed", options.nBusSpeed,
                   "with --emulate: limit the emulated bus to this many bytes per second, to "
                   "watch progress (0 = unlimited)")
        ->option_text("BYTES_PER_SEC")
        ->needs(pEmulate);

    // Seeded before add_option so that capture_default_str shows the saved setting in the help
    // text, and the value stays when --charset is absent.
    options.strCharset = ReceiverCharsetName(SavedReceiverCharset());
    app.add_option("--charset", options.strCharset,
                   "the receiver's character set for file names: cp949 (Korean), cp1252 (Western "
                   "European) or utf-8; default: the window's setting")
        ->option_text("SET")
        ->capture_default_str()
        ->check([](const std::string& str) {
            EReceiverCharset e{};
            return ParseReceiverCharset(str, e) ? std::string() : "expected cp949, cp1252 or utf-8";
        });
}

std::unique_ptr<CEmulatedReceiver> StartEmulatedReceiver(const FrontEndOptions& options)
{
    if (options.strEmulate.empty()) return nullptr;
    auto pEmu = std::make_unique<CEmulatedReceiver>(options.strEmulate);
    pEmu->SetRecordData(false);  // nobody reads the call log here
    // Only a positive speed limits the bus; the default 0 leaves it unlimited.
    if (options.nBusSpeed > 0) pEmu->SetBusSpeed(std::chrono::microseconds(0), options.nBusSpeed);
    pEmu->Install();
    return pEmu;
}
