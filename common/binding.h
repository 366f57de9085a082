// Library binding: an export of lib<name>.so is bound by name at its first call and kept.
#pragma once

#include <string>

namespace common {

// The address of `exportName` in lib<libraryName>.so, looked for in the run directory first,
// then by the system's library search. Library and address are kept until the process ends.
// A library or export that cannot be found shows the run-time error box and ends the program.
void* bindExport(const std::string& libraryName, const std::string& exportName);

// As bindExport, but gives nullptr instead of ending the program (for callers that check).
void* tryBindExport(const std::string& libraryName, const std::string& exportName);

// The text of the binding failure box's message.
std::string bindingFailureMessage(const std::string& libraryFile, const std::string& exportName);

template <typename Fn>
Fn bindFunction(const std::string& libraryName, const std::string& exportName) {
    return reinterpret_cast<Fn>(bindExport(libraryName, exportName));
}

}  // namespace common
