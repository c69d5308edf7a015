#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "NodeSchema.h"

namespace cf {

class Prompter;

constexpr const char* kScriptFileName = "script.ini";
constexpr const char* kParseInputFileName = "parse.input";
constexpr const char* kTemplateFilter = "Template File(*.h)";

// Where the compiled schema lives: beside the executable, or, when that folder
// is not writable, in the user's config folder under "ChanForge". An installed
// copy also finds the bundled one in its data folder, read only.
struct ScriptLocation {
    std::string exeDir;     // folder of the running executable; "" when unknown
    std::string configDir;  // the user's config base ($XDG_CONFIG_HOME or ~/.config)
    std::string dataDir = {};  // the installed data folder (share/chanforge); "" when none

    // The location of a running program: its own folder, the user's config
    // folder and the data folder installed beside its bin folder.
    static ScriptLocation ForExecutable(const std::string& exeDir, const std::string& configDir);

    // The places a script file is looked for, in order (empty dirs left out):
    // beside the executable, the config folder's one, the data folder's one.
    std::vector<std::string> Candidates() const;
    // The candidates that ChanForge writes itself (the data folder's is left out).
    std::vector<std::string> WritableCandidates() const;
    // The first candidate that can be opened for reading, else the first
    // candidate; "" when neither folder is known.
    std::string PathForReading() const;
    // Beside the executable when its folder is writable and no installed data
    // folder exists, else the config folder's one (created when needed); ""
    // when neither folder is known.
    std::string PathForWriting() const;
};

// $XDG_CONFIG_HOME, else $HOME/.config; "" when neither is set.
std::string DefaultConfigDir();
// Folder of the running executable (from /proc/self/exe); "" when unknown.
std::string ExecutableDir();
// The data folder of an installed copy whose executables lie in exeDir: the
// install's share/chanforge reached relatively, so a moved install still finds
// it. "" when exeDir is "".
std::string InstalledDataDir(const std::string& exeDir);

// What the front end is asked to show when a template header is chosen.
struct FileChoiceRequest {
    bool open = true;
    std::string initialName;
    std::string filter;  // "Template File(*.h)"
};
// Returns the chosen path, or nothing when the user cancels.
using FileChooser = std::function<std::optional<std::string>(const FileChoiceRequest&)>;

enum class SaveScriptResult {
    Saved,           // "Save template ok." shown
    Incomplete,      // "Template doesn't exist!" shown, nothing written
    CannotCreate,    // the file could not be written; no message
};

// Start-up loading of the record schema: the compiled "script.ini" when there
// is one, else a template header the user chooses, parsed and stored for the
// next start. Every message goes through the prompter with the editor's text.
class TemplateLoader {
public:
    TemplateLoader(NodeSchema& schema, Prompter& prompter, ScriptLocation location);

    // The file choice of BrowseForTemplate; without one, the choice is cancelled.
    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    // Called after every successful load or parse: the front end selects the
    // program kind and rebuilds its columns.
    void SetSchemaReadyHandler(std::function<void()> handler) { m_onReady = std::move(handler); }

    // Loads the script file, or asks "Load Template ?": Yes browses for a
    // header and stores it, No deletes the unreadable script file. True when
    // a schema was loaded or parsed.
    bool LoadTemplateAtStartup();

    // Clears kinds 0 to 2 and loads the file. False (after the quoted path and
    // " not exist") only when it cannot be opened; a damaged file still counts
    // as loaded. An empty path first shows "script path is empty".
    bool LoadScriptFile(const std::string& path);

    // Asks for a header, parses it ("ParseTemplate failed!" on failure) and,
    // when saveAfterwards, stores it at the script path. False on cancel or failure.
    bool BrowseForTemplate(bool saveAfterwards);

    // Reads the header, dumps the comment-free text to "parse.input" in the
    // working directory (a dump that cannot be written is skipped) and parses
    // it. False for an empty path, an unreadable file or a failed parse.
    bool ParseTemplateFile(const std::string& path);

    // Stores the schema at path through a temporary file renamed over it.
    SaveScriptResult SaveScriptFile(const std::string& path);

    const ScriptLocation& Location() const { return m_location; }

private:
    void SchemaReady();

    NodeSchema& m_schema;
    Prompter& m_prompter;
    ScriptLocation m_location;
    FileChooser m_chooser;
    std::function<void()> m_onReady;
    // Block-comment state of the line-comment pass; it carries from one
    // template file to the next for the life of the loader.
    CommentState m_commentState;
};

}  // namespace cf
