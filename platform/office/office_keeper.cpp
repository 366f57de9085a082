// The keeper of a program's private office: once the program is gone, however it ended, it ends the
// office and removes what the office left in /tmp. Started by the office layer with the office, in a
// session of its own and under a name of its own, so that no kill of the program (by its process id,
// its name, its process group or its session) reaches the keeper too.
//
// File descriptor 3 is the program's end of a pipe: the program writes one byte once it has killed
// the office's group itself (from then on only the files are left to remove) and a second once those
// are removed too (nothing is left to do); the pipe's end (the program gone) is the keeper's signal.
// The environment names the office: LUMVEX_OFFICE_GROUP (its process group), LUMVEX_OFFICE_PROFILE
// (its profile folder) and LUMVEX_OFFICE_PIPES (the names of its pipes, separated by spaces).
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/office/office_leftovers.h"

int main() {
    const char* groupText = std::getenv("LUMVEX_OFFICE_GROUP");
    const char* profileText = std::getenv("LUMVEX_OFFICE_PROFILE");
    const char* pipesText = std::getenv("LUMVEX_OFFICE_PIPES");
    if (groupText == nullptr || profileText == nullptr || pipesText == nullptr) return 2;
    const pid_t group = static_cast<pid_t>(std::atol(groupText));
    const std::string profile = profileText;
    std::vector<std::string> pipes;
    std::istringstream names(pipesText);
    for (std::string name; names >> name;) pipes.push_back(name);

    std::vector<const char*> pointers;
    for (const std::string& name : pipes) pointers.push_back(name.c_str());
    if (!platform::office::keepOffice(3, group, profile.c_str(), pointers.data(), pointers.size())) return 0;
    // Its owner record last: a keeper killed meanwhile leaves a folder the next start removes.
    if (profile.rfind("/tmp/lumvex-office-", 0) == 0) platform::office::removeProfileFolder(profile.c_str());
    return 0;
}
