#include "TemplateLoader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "FileUtil.h"
#include "Prompter.h"

namespace cf {

namespace {

constexpr const char* kConfigSubdir = "ChanForge";

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool CanOpenForReading(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool IsWritableDir(const std::string& dir) {
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir.c_str(), W_OK) == 0;
}

bool MakeDirs(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i < dir.size() && dir[i] != '/') continue;
        std::string part = dir.substr(0, i);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return IsWritableDir(dir);
}

}  // namespace

ScriptLocation ScriptLocation::ForExecutable(const std::string& exeDir,
                                             const std::string& configDir) {
    return ScriptLocation{exeDir, configDir, InstalledDataDir(exeDir)};
}

std::vector<std::string> ScriptLocation::WritableCandidates() const {
    std::vector<std::string> out;
    if (!exeDir.empty()) out.push_back(JoinPath(exeDir, kScriptFileName));
    if (!configDir.empty())
        out.push_back(JoinPath(JoinPath(configDir, kConfigSubdir), kScriptFileName));
    return out;
}

std::vector<std::string> ScriptLocation::Candidates() const {
    std::vector<std::string> out = WritableCandidates();
    if (!dataDir.empty()) out.push_back(JoinPath(dataDir, kScriptFileName));
    return out;
}

std::string ScriptLocation::PathForReading() const {
    std::vector<std::string> candidates = Candidates();
    for (const std::string& c : candidates)
        if (CanOpenForReading(c)) return c;
    return candidates.empty() ? std::string() : candidates.front();
}

std::string ScriptLocation::PathForWriting() const {
    // An installed copy (its data folder is there) keeps a chosen template in
    // the user's folder, never among the installed programs, even for root.
    struct stat st {};
    const bool installed =
        !dataDir.empty() && ::stat(dataDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!installed && !exeDir.empty() && IsWritableDir(exeDir))
        return JoinPath(exeDir, kScriptFileName);
    if (configDir.empty()) return exeDir.empty() ? std::string() : JoinPath(exeDir, kScriptFileName);
    std::string dir = JoinPath(configDir, kConfigSubdir);
    MakeDirs(dir);  // a failure shows when the file is written
    return JoinPath(dir, kScriptFileName);
}

std::string DefaultConfigDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && *home) return JoinPath(home, ".config");
    return {};
}

std::string InstalledDataDir(const std::string& exeDir) {
    if (exeDir.empty()) return {};
    // The build system passes the data folder relative to the bin folder
    // ("../share/chanforge" for the usual layout).
    const std::filesystem::path dir =
        std::filesystem::path(exeDir) / CHANFORGE_DATA_DIR_FROM_BIN_DIR;
    std::string normal = dir.lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

std::string ExecutableDir() {
    std::string buf(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    buf.resize(size_t(n));
    size_t slash = buf.rfind('/');
    return slash == std::string::npos ? std::string() : buf.substr(0, slash == 0 ? 1 : slash);
}

TemplateLoader::TemplateLoader(NodeSchema& schema, Prompter& prompter, ScriptLocation location)
    : m_schema(schema), m_prompter(prompter), m_location(std::move(location)) {
    m_schema.SetPrompter(&m_prompter);
}

void TemplateLoader::SchemaReady() {
    if (m_onReady) m_onReady();
}

bool TemplateLoader::LoadTemplateAtStartup() {
    const std::string path = m_location.PathForReading();
    if (LoadScriptFile(path)) {
        SchemaReady();
        return true;
    }
    if (m_prompter.ask("Load Template ?", Buttons::YesNo) == Answer::Yes)
        return BrowseForTemplate(true);
    // Every script file that is there could not be read: remove them, so the
    // next start does not meet them again. The installed one is not ours to remove.
    for (const std::string& candidate : m_location.WritableCandidates())
        if (FileExists(candidate)) std::remove(candidate.c_str());
    return false;
}

bool TemplateLoader::LoadScriptFile(const std::string& path) {
    if (path.empty()) m_prompter.message("script path is empty");
    FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f) {
        m_prompter.message("\"" + path + "\" not exist");
        return false;
    }
    for (int k = kTpNode; k <= kProgNode; ++k) m_schema.ClearNodeKind(k);
    // A damaged file leaves an incomplete schema; it is still a loaded one.
    m_schema.LoadSchema(f);
    std::fclose(f);
    return true;
}

bool TemplateLoader::BrowseForTemplate(bool saveAfterwards) {
    FileChoiceRequest request;
    request.open = true;
    request.filter = kTemplateFilter;
    std::optional<std::string> chosen = m_chooser ? m_chooser(request) : std::nullopt;
    if (!chosen) return false;
    if (!ParseTemplateFile(*chosen)) {
        m_prompter.message("ParseTemplate failed!");
        return false;
    }
    SchemaReady();
    // The path is settled only now, so that a cancelled choice creates no folder.
    if (saveAfterwards) SaveScriptFile(m_location.PathForWriting());
    return true;
}

bool TemplateLoader::ParseTemplateFile(const std::string& path) {
    if (path.empty()) return false;
    std::string text;
    if (!ReadTemplateText(path, text, m_commentState)) return false;
    // Only a help for the user: a dump that cannot be written is skipped.
    WriteFileAtomically(kParseInputFileName, text.data(), text.size());
    return m_schema.ParseTemplateText(text);
}

SaveScriptResult TemplateLoader::SaveScriptFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    // An incomplete schema is reported before anything is written, so an
    // existing script file is never replaced by an empty one.
    if (!m_schema.SaveSchemaBytes(bytes)) {
        m_prompter.message("Template doesn't exist!");
        return SaveScriptResult::Incomplete;
    }
    if (path.empty() || !WriteFileAtomically(path, bytes)) return SaveScriptResult::CannotCreate;
    m_prompter.message("Save template ok.");
    return SaveScriptResult::Saved;
}

}  // namespace cf
