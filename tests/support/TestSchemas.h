#pragma once

#include <string>

#include "NodeSchema.h"

namespace cf::test {

// Path of the bundled template header in the source tree.
std::string BundledTemplatePath();

// The bundled template, parsed (comments stripped as the editor does).
// Aborts the test binary with a clear message when it does not parse.
const NodeSchema& BundledSchema();

// A schema parsed from template text that the test writes inline (comments
// already absent or only annotation comments). Empty schema on failure.
NodeSchema SchemaFromText(const std::string& text);

}  // namespace cf::test
