// Library binding: dlopen from the run directory, then the system search; dlsym at first call.
#include "common/binding.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "common/dialogs.h"
#include "common/fs.h"

namespace common {

namespace {

// One mutex guards both caches. openLibrary is reached only from tryBindExport while it holds the
// lock.
std::mutex bindingMutex;
std::map<std::string, void*> libraries;                        // file name -> handle
std::map<std::pair<std::string, std::string>, void*> exports;  // (library, export) -> address

// Libraries are cached by file name. The run directory is tried first, then the bare name for the
// system search. A failed open is not cached, so later calls try again.
void* openLibrary(const std::string& file) {
    auto it = libraries.find(file);
    if (it != libraries.end()) return it->second;
    std::string local = fs::toOsPath(fs::joinPath(fs::runDirectory(), file)).string();
    void* handle = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) libraries[file] = handle;
    return handle;
}

}  // namespace

std::string bindingFailureMessage(const std::string& libraryFile, const std::string& exportName) {
    return "无法找到指定DLL库文件“" + libraryFile + "”中的输出命令“" + exportName + "”";
}

void* tryBindExport(const std::string& libraryName, const std::string& exportName) {
    std::lock_guard<std::mutex> lock(bindingMutex);
    auto key = std::make_pair(libraryName, exportName);
    auto it = exports.find(key);
    // Only found addresses are cached, so a missing export is looked up again on every call.
    if (it != exports.end()) return it->second;
    void* handle = openLibrary("lib" + libraryName + ".so");
    if (!handle) return nullptr;
    void* address = dlsym(handle, exportName.c_str());
    if (address) exports[key] = address;
    return address;
}

void* bindExport(const std::string& libraryName, const std::string& exportName) {
    void* address = tryBindExport(libraryName, exportName);
    if (address) return address;
    showRuntimeErrorBox(bindingFailureMessage("lib" + libraryName + ".so", exportName));
    // The box's answer is ignored, and the program always ends with code 1.
    std::exit(1);
}

}  // namespace common
