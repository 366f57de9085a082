// The record a program writes into its office's profile folder in /tmp, as the next start of a
// program of the same user reads it to judge whether the office's program is gone. Reading any text
// is safe; a record read is one of this layout, written back and read again it is the same, and
// judging it reads nothing but this machine's process list.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/office/office_leftovers.h"

using platform::office::OfficeOwner;

namespace {

bool same(const OfficeOwner& a, const OfficeOwner& b) {
    return a.user == b.user && a.program == b.program && a.programStart == b.programStart &&
           a.boot == b.boot && a.pidNamespace == b.pidNamespace && a.pipes == b.pipes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const std::string text(in.rest());
    OfficeOwner owner;
    if (!platform::office::readOwnerRecord(text, owner)) return 0;
    fuzz::check(owner.program > 0, "a record of no program was read");
    for (const std::string& pipe : owner.pipes)
        fuzz::check(!pipe.empty() && pipe.find('/') == std::string::npos,
                    "a pipe name that is a path was read");
    OfficeOwner again;
    fuzz::check(platform::office::readOwnerRecord(platform::office::ownerRecordText(owner), again),
                "a record written back could not be read");
    fuzz::check(same(owner, again), "a record written back reads as another");
    static const OfficeOwner self = platform::office::thisProgram();
    (void)platform::office::ownerGone(owner, self);
    return 0;
}
