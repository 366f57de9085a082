// The settings a new office profile starts with.
#include "platform/office/office_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/office/office_leftovers.h"

namespace platform::office {

namespace {

// The registry of the office's installation, which names its version: beside its program folder.
const std::string kOfficeRegistry = std::string(kOfficeProgramFolder) + "../share/registry/main.xcd";

// Whether a text is a version of the form the office compares: numbers joined by dots.
bool isVersion(const std::string& text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    for (char c : text)
        if ((c < '0' || c > '9') && c != '.') return false;
    return true;
}

}  // namespace

std::string installedOfficeVersion() {
    static const std::string version = [] {
        std::ifstream in(kOfficeRegistry, std::ios::binary);
        const std::string registry((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // <prop oor:name="ooSetupVersion"><value>7.4</value></prop> in the product's settings (the
        // schema's declaration of the same name holds an empty value).
        const std::string name = "<prop oor:name=\"ooSetupVersion\">";
        for (size_t at = registry.find(name); at != std::string::npos; at = registry.find(name, at + 1)) {
            const size_t open = registry.find("<value>", at + name.size());
            const size_t close = registry.find("</value>", open);
            if (open == std::string::npos || close == std::string::npos) break;
            const size_t begin = open + 7;
            std::string value = registry.substr(begin, close - begin);
            if (isVersion(value)) return value;
        }
        return std::string();
    }();
    return version;
}

bool writeProfileSettings(const std::string& profile) {
    const std::string version = installedOfficeVersion();
    if (version.empty()) return false;
    const std::string user = profile + "/user";
    if (mkdir(profile.c_str(), 0700) != 0 || mkdir(user.c_str(), 0700) != 0) return false;
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
        "oor:op=\"fuse\"><value>" +
        version + "</value></prop></item>\n</oor:items>\n";
    const std::string path = user + "/registrymodifications.xcu";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!whole) unlink(path.c_str());
    return whole;
}

}  // namespace platform::office
