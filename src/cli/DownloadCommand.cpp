/*
 * Implements download. Run parses the link options, the --abs database choice and the backup and
 * verify switches, then lets the CLI transfer UI settle on the file. It hands that file to a
 * DownloadWorkflow set up with those backup settings and the verify flag. After the workflow
 * returns, any backup paths it recorded are printed before success or failure. This means a backup
 * taken before a failed download is still shown. The InterruptWatch local stays alive for the
 * whole run.
 */
#include "DownloadCommand.h"

#include <ostream>
#include <sstream>

#include "ArgParser.h"
#include "BackupSettings.h"
#include "CliTransferUi.h"
#include "DownloadWorkflow.h"
#include "LinkOptions.h"
#include "TransferCommands.h"

namespace cf {

namespace {

// "default", "user" or both, comma-separated.
bool ParseAbsChoice(const std::string& text, LinkSettings& settings, std::string& error) {
    // Both flags are cleared first so that only the listed databases stay chosen; for example,
    // "user" alone sends only the user database.
    settings.downloadDefault = settings.downloadUser = false;
    std::istringstream in(text);
    // Each comma-separated item must be exactly "default" or "user". A leading or doubled comma
    // produces an empty item, which fails. A repeated name is accepted.
    for (std::string item; std::getline(in, item, ',');) {
        if (item == "default")
            settings.downloadDefault = true;
        else if (item == "user")
            settings.downloadUser = true;
        else {
            error = "--abs takes default, user or default,user";
            return false;
        }
    }
    // This line is reached with neither flag set only when the value has no items, so an empty
    // --abs fails as well.
    if (settings.downloadDefault || settings.downloadUser) return true;
    error = "--abs takes default, user or default,user";
    return false;
}

// The command line has no profile: backups go to the default folder, or
// --backup-dir, and the default number is kept.
BackupSettings BackupFromArgs(const ParsedArgs& parsed) {
    BackupSettings backup;
    backup.enabled = !parsed.Flag("--no-backup");
    if (const auto dir = parsed.Value("--backup-dir")) backup.folder = *dir;
    return backup;
}

}  // namespace

std::string DownloadCommand::Summary() const {
    return "write a database file or an image's databases into the receiver";
}

std::string DownloadCommand::Help() const {
    return std::string(
               "Usage: chanforge-cli download --port PATH [options] FILE\n"
               "\n"
               "Connects to the receiver on PATH and writes FILE into its flash, by its ending\n"
               "(.ddf, .udf or .abs, in lower case): a database is sent behind the receiver's\n"
               "own chunk header and padded to its chunk; from an .abs image the databases\n"
               "chosen with --abs are sent. The receiver copies every other chunk from its own\n"
               "flash, burns and restarts. Nothing is burned unless every chunk arrived;\n"
               "Ctrl+C before the burn stops the download and tells the receiver.\n"
               "\n"
               "Before anything is sent, the receiver's current copy of every database the\n"
               "download overwrites is read and kept as a .udf or .ddf file named by date,\n"
               "time and database (the newest 20 stay); its path is printed. A failed backup\n"
               "stops the download. Sending a backup back with download restores it.\n"
               "\n"
               "After the burn and before the restart, every database sent is read back and\n"
               "compared with what was sent; \"verified N bytes\" reports a match. A\n"
               "difference fails with the database, the first differing byte and the backup\n"
               "to restore, and leaves the receiver at its command line.\n"
               "\n"
               "Options:\n") +
           kLinkOptionsHelp +
           "  --abs LIST           databases of an .abs image to send: default, user or\n"
           "                       default,user (default: default)\n"
           "  --backup-dir DIR     keep the backup in DIR (default:\n"
           "                       $XDG_DATA_HOME/ChanForge/backups or\n"
           "                       ~/.local/share/ChanForge/backups)\n"
           "  --no-backup          download without reading a backup first\n"
           "  --no-verify          restart the receiver after the burn without reading\n"
           "                       back what it burned\n"
           "  -h, --help           show this help\n";
}

int DownloadCommand::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    ArgSpec spec;
    spec.valueOptions = {"--port", "--baud", "--trans-format", "--abs", "--backup-dir"};
    spec.flags = {"--no-backup", "--no-verify"};
    spec.minPositionals = spec.maxPositionals = 1;
    ParsedArgs parsed;
    LinkSettings settings;
    std::string error;
    if (!ParseArgs(args, spec, parsed, error) || !ParseLinkOptions(parsed, settings, error))
        return Fail(ctx, error, kExitUsage);
    // --abs is parsed after the link options, so its choice replaces the download flags they left.
    // Without --abs, those flags are kept.
    if (const auto abs = parsed.Value("--abs"); abs && !ParseAbsChoice(*abs, settings, error))
        return Fail(ctx, error, kExitUsage);

    // The UI gets the file argument and whether the error stream is a terminal. The file that is
    // sent and later printed is the path ChooseDownloadFile returns.
    CliTransferUi ui(ctx, parsed.positionals[0], CliTransferUi::ErrIsTerminal(ctx));
    ui.SetPort(settings.port);
    std::string path;
    // The workflow does not exist yet at this point, so no backup has been taken and no backup
    // path is printed.
    if (!ChooseDownloadFile(ui, path)) return Fail(ctx, "nothing downloaded");
    InterruptWatch watch;
    DownloadWorkflow download(settings, ui);
    download.SetBackup(BackupFromArgs(parsed));
    const bool verify = !parsed.Flag("--no-verify");
    download.SetVerify(verify);
    const bool ok = download.Run(path);
    for (const std::string& backup : download.BackupPaths()) ctx.out << "backup: " << backup << '\n';
    // Canceled() only selects the wording of the message; a cancel and any other failure both exit
    // with status 1.
    if (!ok) return Fail(ctx, download.Canceled() ? "cancelled" : "download failed");
    ctx.out << "downloaded " << path << '\n';
    // The byte count is printed only when verification ran, because otherwise nothing was read
    // back.
    if (verify) ctx.out << "verified " << download.VerifiedBytes() << " bytes\n";
    return kExitOk;
}

}  // namespace cf
