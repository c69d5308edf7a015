/*
 * Helpers for the schema tests that build and parse template text, find files in the source tree,
 * and manage a scratch directory and the files written into it.
 */
#include "SchemaTestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace cf::test {

std::string TemplateWithProgramBody(const std::string& progBody) {
    // The program body becomes the third struct, so the result holds tp, sat and prog nodes in
    // that order, and the first two each have one positioned field.
    return "typedef struct /*#tp_node@*/ {\n"
           "    UINT32 sat_id /*#pos:1@*/;\n"
           "} TP;\n"
           "typedef struct /*#sat_node@*/ {\n"
           "    UINT32 sat_id /*#pos:1@*/;\n"
           "} SAT;\n"
           "typedef struct /*#prog_node@*/ {\n" +
           progBody + "\n} PROG;\n";
}

bool ParseText(NodeSchema& schema, const std::string& text) {
    return schema.ParseTemplateText(StripBlockComments(text));
}

std::string SourcePath(const std::string& relative) {
    return std::string(CHANFORGE_SOURCE_DIR) + "/" + relative;
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp replaces the trailing X's in place, which is why
    // the string's own writable buffer is passed.
    m_path = std::string(base && *base ? base : "/tmp") + "/cf-schema-XXXXXX";
    // Aborting here keeps every test from running against a directory that was never made.
    if (!mkdtemp(m_path.data())) std::abort();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing, and any removal error is
    // ignored.
    std::filesystem::remove_all(m_path, ec);
}

bool WriteText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The write result is kept while the file is still open, so the file is always closed; a short
    // write or a failing close both give false.
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace cf::test
