/*
 * Builds the tool's command set. RegisterBuiltinCommands creates one instance of each command
 * class and passes it to the registry, which takes ownership through unique_ptr. Each command is
 * found later by the word its Name() returns.
 */
#include "ApplyCsvCommand.h"
#include "Command.h"
#include "CompileTemplateCommand.h"
#include "ConvertCommand.h"
#include "DownloadCommand.h"
#include "DuplicatesCommand.h"
#include "ExportCsvCommand.h"
#include "InfoCommand.h"
#include "ListCommand.h"
#include "MergeCommand.h"
#include "ReorderCommand.h"
#include "SchemaCommand.h"
#include "UploadCommand.h"
#include "TreeCommand.h"

namespace cf {

// One line per command, in the order the tool's help lists them.
void RegisterBuiltinCommands(CommandRegistry& registry) {
    registry.Add(std::make_unique<CompileTemplateCommand>());
    registry.Add(std::make_unique<SchemaCommand>());
    registry.Add(std::make_unique<InfoCommand>());
    registry.Add(std::make_unique<ListCommand>());
    registry.Add(std::make_unique<ConvertCommand>());
    registry.Add(std::make_unique<UploadCommand>());
    registry.Add(std::make_unique<DownloadCommand>());
    registry.Add(std::make_unique<TreeCommand>());
    registry.Add(std::make_unique<ReorderCommand>());
    registry.Add(std::make_unique<MergeCommand>());
    registry.Add(std::make_unique<DuplicatesCommand>());
    registry.Add(std::make_unique<ExportCsvCommand>());
    // apply-csv is registered after export-csv, whose CSV output it takes back.
    registry.Add(std::make_unique<ApplyCsvCommand>());
}

}  // namespace cf
