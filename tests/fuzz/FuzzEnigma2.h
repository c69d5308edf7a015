// Shared steps of the Enigma2 settings targets: a scratch settings folder, and
// the import of a source, which must either refuse with a message and leave an
// empty database, or save and reload equal.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "E2Text.h"
#include "Enigma2Import.h"
#include "FuzzSupport.h"
#include "Lamedb.h"

namespace cf::fuzz {

// A folder private to this process, created once.
inline const std::string& Enigma2Folder()
{
    static const std::string folder = [] {
        const std::string path = ScratchPath("enigma2");
        ::mkdir(path.c_str(), 0755);
        return path;
    }();
    return folder;
}

inline void WriteText(const std::string& path, std::string_view text)
{
    WriteScratch(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A reader's failure names its file and leaves nothing read.
template <typename Out>
void CheckRefusal(bool read, const Out& out, const Out& empty, const e2::ReadError& error,
                  const std::string& file)
{
    if (read) return;
    FUZZ_CHECK(out == empty);
    FUZZ_CHECK(error.file == file);
    FUZZ_CHECK(error.line >= 0 && !error.what.empty());
}

inline void ImportAndCheck(const std::string& path, bool withoutPids)
{
    DbFixture& f = FreshDb(0);
    f.prompter.clear();
    if (!Enigma2Import(f.db, f.profile, path, 0, withoutPids)) {
        FUZZ_CHECK(f.prompter.messages().size() == 1);
        FUZZ_CHECK(f.db.LiveNodeCount() == 0);
        return;
    }
    if (f.db.DatabaseFull()) return;
    CheckSavesAndReloads(f.db, f.profile);
}

// A lamedb of one format: the reader on the body that follows the format's
// header line, then the import of a settings folder with this lamedb (named
// name). Bit 0 of the first byte imports services without PIDs; bit 1 leaves
// the header out, so that the header's own reading is explored too.
inline void FuzzLamedb(const uint8_t* data, size_t size, int version, const std::string& name)
{
    if (size == 0) return;
    std::string text = data[0] & 2 ? "" : "eDVB services /" + std::to_string(version) + "/\n";
    text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    e2::Lamedb lamedb;
    e2::ReadError error;
    const bool read = e2::ReadLamedb(text, name, lamedb, error);
    FUZZ_CHECK(!read || (data[0] & 2) || lamedb.version == version);
    if (!read) {
        FUZZ_CHECK(lamedb.version == 0 && lamedb.transponders.empty() && lamedb.services.empty());
        FUZZ_CHECK(error.file == name && error.line >= 1 && !error.what.empty());
    }
    const std::string path = Enigma2Folder() + "/" + name;
    WriteText(path, text);
    ImportAndCheck(path, data[0] & 1);
}

}  // namespace cf::fuzz
