/*
 * Parses template text into NodeSchema values for tests: the bundled template is read once from
 * its path and reused, and inline text has its block comments stripped before parsing. A failed
 * bundled parse aborts the binary, while a failed inline parse returns an empty schema.
 */
#include "TestSchemas.h"

#include <cstdio>
#include <cstdlib>

namespace cf::test {

std::string BundledTemplatePath() {
#ifdef CHANFORGE_SOURCE_DIR
    // With the source directory defined at build time the path is absolute; otherwise it is
    // relative to the working directory of the test run.
    return std::string(CHANFORGE_SOURCE_DIR) + "/templates/chanforge.h";
#else
    return "templates/chanforge.h";
#endif
}

const NodeSchema& BundledSchema() {
    // The function-local static is built on the first call only, so every later call returns the
    // same parsed schema without reading the file again.
    static const NodeSchema schema = [] {
        NodeSchema s;
        CommentState state;
        std::string text;
        if (!ReadTemplateText(BundledTemplatePath(), text, state) || !s.ParseTemplateText(text)) {
            std::fprintf(stderr, "the bundled template %s does not parse\n",
                         BundledTemplatePath().c_str());
            std::abort();
        }
        return s;
    }();
    return schema;
}

NodeSchema SchemaFromText(const std::string& text) {
    NodeSchema s;
    // On failure the partly filled schema is discarded and a default-constructed one is returned
    // instead.
    if (!s.ParseTemplateText(StripBlockComments(text))) return NodeSchema{};
    return s;
}

}  // namespace cf::test
