/*
 * Loads the schema a command uses, either from a given file or from the path ScriptLocation gives
 * for reading. The file's bytes decide its format: it is a compiled schema when it starts with a
 * length-prefixed marker, and otherwise it is parsed as template header text.
 */
#include "SchemaOption.h"

#include <cerrno>
#include <cstring>

#include "ByteIo.h"
#include "FileUtil.h"

namespace cf {

bool LooksLikeCompiledSchema(const std::vector<uint8_t>& bytes) {
    ByteReader r(bytes.data(), bytes.size());
    uint16_t length = 0;
    std::string marker;
    // A little-endian 16-bit length from 6 to 1023 must precede that many marker bytes; e.g. a
    // length of 10 needs at least 12 bytes in the file.
    if (!r.u16le(length) || length < 6 || length > 1023 || !r.text(marker, length)) return false;
    return marker.compare(0, 3, "/*#") == 0 && marker.compare(marker.size() - 3, 3, "@*/") == 0;
}

namespace {

bool LoadFile(const std::string& path, Prompter& prompter, NodeSchema& schema, std::string& error,
              SchemaSourceInfo* info) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool compiled = LooksLikeCompiledSchema(bytes);
    // info is filled as soon as the file has been read, even when the load that follows fails.
    if (info) *info = SchemaSourceInfo{path, compiled};
    if (compiled) {
        if (!schema.LoadSchemaBytes(bytes.data(), bytes.size())) {
            error = path + ": damaged compiled schema";
            return false;
        }
        return true;
    }
    std::string text;
    CommentState state;
    // The prompter is attached only for the template parse and detached afterwards, so the schema
    // keeps no pointer to it.
    schema.SetPrompter(&prompter);
    const bool parsed = ReadTemplateText(path, text, state) && schema.ParseTemplateText(text);
    schema.SetPrompter(nullptr);
    if (!parsed) error = path + ": ParseTemplate failed!";
    return parsed;
}

}  // namespace

bool LoadCommandSchema(const std::optional<std::string>& file, const ScriptLocation& location,
                       Prompter& prompter, NodeSchema& schema, std::string& error,
                       SchemaSourceInfo* info) {
    if (file) return LoadFile(*file, prompter, schema, error, info);
    const std::string path = location.PathForReading();
    // An empty path from the location and a missing file both give the same message.
    if (path.empty() || !FileExists(path)) {
        error = "no \"script.ini\" beside the executable or in the config folder; give a schema file";
        return false;
    }
    return LoadFile(path, prompter, schema, error, info);
}

}  // namespace cf
