#pragma once

#include <string>

#include "NodeSchema.h"

namespace cf::test {

// Template text with the three required bodies around the given program body;
// the transponder and satellite bodies are minimal but valid.
std::string TemplateWithProgramBody(const std::string& progBody);

// Parses template text (comments stripped as the editor does); false on failure.
bool ParseText(NodeSchema& schema, const std::string& text);

// Path of a file in the source tree.
std::string SourcePath(const std::string& relative);

// A fresh, empty directory below the system's temporary directory, removed
// with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Writes text to path; false on failure.
bool WriteText(const std::string& path, const std::string& text);

}  // namespace cf::test
