// The reviewable text form of an .edb file: seeding a database from it and dumping one into it.
#pragma once

#include <string>

namespace tools {

// Builds the database file `outputPath` (replaced when it exists) from a UTF-8 description.
// Relative @file:, @script: paths are taken from `baseFolder`. On failure `error` names the line.
bool seedDatabase(const std::string& description, const std::string& baseFolder,
                  const std::string& outputPath, std::string& error);

// The description of an existing database file, in the form seedDatabase reads.
bool dumpDatabase(const std::string& path, std::string& description, std::string& error);

}  // namespace tools
