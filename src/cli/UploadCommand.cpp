/*
 * Reads the receiver's flash or one of its databases into a file from the command line. Run parses
 * the port, baud and transfer-format options into LinkSettings. It builds a CliTransferUi around
 * the output name and an InterruptWatch that stays alive for the whole transfer, then runs
 * UploadWorkflow with both. On success it reports the size of the file the workflow wrote.
 */
#include "UploadCommand.h"

#include <filesystem>
#include <ostream>

#include "ArgParser.h"
#include "CliTransferUi.h"
#include "LinkOptions.h"
#include "UploadWorkflow.h"

namespace cf {

std::string UploadCommand::Summary() const {
    return "read the receiver's flash or one of its databases into a file";
}

std::string UploadCommand::Help() const {
    return std::string(
               "Usage: chanforge-cli upload --port PATH [options] OUT\n"
               "\n"
               "Connects to the receiver on PATH and reads into OUT, by its ending:\n"
               "  .abs  the whole flash (\"All Code\")\n"
               "  .udf  the user database (receivers with protocol 2.1 and later)\n"
               "  .ddf  the default database (receivers with protocol 2.1 and later)\n"
               "OUT is replaced only when the whole upload arrived. Ctrl+C stops the upload\n"
               "and tells the receiver.\n"
               "\n"
               "Options:\n") +
           kLinkOptionsHelp + "  -h, --help           show this help\n";
}

int UploadCommand::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    ArgSpec spec;
    spec.valueOptions = {"--port", "--baud", "--trans-format"};
    spec.minPositionals = spec.maxPositionals = 1;
    ParsedArgs parsed;
    LinkSettings settings;
    std::string error;
    if (!ParseArgs(args, spec, parsed, error) || !ParseLinkOptions(parsed, settings, error))
        return Fail(ctx, error, kExitUsage);

    // The third argument tells the UI whether ctx's error stream is a terminal.
    CliTransferUi ui(ctx, parsed.positionals[0], CliTransferUi::ErrIsTerminal(ctx));
    InterruptWatch watch;
    UploadWorkflow upload(settings, ui);
    // Canceled() tells a stopped upload apart from a failed one, so the user sees "cancelled"
    // rather than "upload failed".
    if (!upload.Run()) return Fail(ctx, upload.Canceled() ? "cancelled" : "upload failed");
    std::error_code ec;
    // This overload sets ec instead of throwing. If the size cannot be read, the report says 0
    // bytes and the command still succeeds.
    const auto size = std::filesystem::file_size(upload.OutputPath(), ec);
    ctx.out << "received " << (ec ? 0 : size) << " bytes into " << upload.OutputPath() << '\n';
    return kExitOk;
}

}  // namespace cf
