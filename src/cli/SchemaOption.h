#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NodeSchema.h"
#include "TemplateLoader.h"

namespace cf {

class Prompter;

// The text for the help of every command that takes "--schema FILE".
constexpr const char* kSchemaOptionHelp =
    "  --schema FILE   record layouts from FILE: a compiled \"script.ini\" or a template\n"
    "                  header (told apart by content); without it, the \"script.ini\" the\n"
    "                  editor would load\n";

// True when bytes start like a compiled schema: a marker length of 1 to 1023
// followed by a marker comment ("/*#...@*/"). A template header is text and
// never does.
bool LooksLikeCompiledSchema(const std::vector<uint8_t>& bytes);

// Where a command's schema came from.
struct SchemaSourceInfo {
    std::string path;
    bool compiled = false;
};

// Fills schema for a command: from file when given (compiled or header, by
// content), else from the "script.ini" the editor would load at location.
// A compiled file must load whole; a header must parse (its annotation
// messages go to prompter). False with a one-line reason in error.
bool LoadCommandSchema(const std::optional<std::string>& file, const ScriptLocation& location,
                       Prompter& prompter, NodeSchema& schema, std::string& error,
                       SchemaSourceInfo* info = nullptr);

}  // namespace cf
