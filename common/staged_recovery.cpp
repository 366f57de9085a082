// The recovery of the staged sets a dead program left: each judged by what its targets hold now, then
// finished, put back, dropped or left as it is and said.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "common/staged_set.h"

namespace common::fs::staged {

namespace {

// The numbers the set recorded still hold on the disk (it was not mounted again since): one of the
// set's own files still shows what was recorded of it.
bool recordedNumbersHold(const FoundSet& set) {
    for (size_t i = 0; i < set.identities.size(); ++i) {
        const TargetIdentities& t = set.identities[i];
        if (t.former.present && same(t.former, identityOf(set.former(i)))) return true;
        if (same(t.fresh, identityOf(set.standIn(i)))) return true;
    }
    return false;
}

// What a target of a set with identities holds now: the set's new content, what the set found there
// (its former content, or nothing where it was new), both (a save of the same bytes), neither
// (anything else put there since), or unknown: its numbers changed, no record of the contents tells
// (an earlier version wrote none, or it is damaged) and the set's own files show other numbers too
// (the disk was mounted again).
struct TargetNow {
    bool fresh = false, found = false, unknown = false;
    bool changed() const { return !fresh && !found && !unknown; }
};

TargetNow targetNow(const FoundSet& set, size_t i) {
    const Identity now = identityOf(set.target(i));
    const TargetIdentities& t = set.identities[i];
    TargetNow m;
    m.fresh = same(t.fresh, now);
    m.found = !m.fresh && (same(t.before, now) || (t.former.present && same(t.former, now)));
    if (m.fresh || m.found || !isPlainFile(now)) return m;
    if (!set.contents.empty()) {
        // The numbers changed (another device number after the disk was mounted again; new file
        // numbers on a network share): the content tells.
        const Content content = contentOf(set.target(i));
        m.fresh = content == set.contents[i].fresh;
        m.found = content == set.contents[i].before;
        return m;
    }
    m.unknown = !recordedNumbersHold(set);
    return m;
}

// Whether the stand-in of target i is still the set's new content; nothing when nothing tells.
std::optional<bool> standInIsFresh(const FoundSet& set, size_t i, const Identity& standIn) {
    if (same(standIn, set.identities[i].fresh)) return true;
    if (!isPlainFile(standIn)) return false;
    if (!set.contents.empty()) return contentOf(set.standIn(i)) == set.contents[i].fresh;
    if (recordedNumbersHold(set)) return false;
    return std::nullopt;
}

// For a record of an early version of the program, which names no identities: a target still to be
// replaced is the one its second name holds (or still absent). A target already replaced cannot be
// told from a newer one, but one that is gone was deleted since: the set then brings nothing back.
bool replacedTargetIsThere(const FoundSet& set, size_t i) { return identityOf(set.target(i)).present; }

bool unchangedSinceRecord(const FoundSet& set, size_t i) {
    const Identity target = identityOf(set.target(i));
    if (!set.entries[i].existed) return !target.present;
    const Identity former = identityOf(set.former(i));
    return isPlainFile(former) && target.present && former.device == target.device &&
           former.inode == target.inode;
}

// What is to become of a set a dead program left: finished, put back, dropped with nothing changed
// (anything else replaced a target since: the newer content wins), or left as it is because a target
// cannot be judged (an older content must never land over a newer one, nor a pair stay half of each
// without a word).
enum class Verdict { Finish, PutBack, Drop, Undecided };

// A committed set is finished when every target is still what the set found there (its stand-in
// still waiting) or already its new content.
Verdict judgeCommitted(const FoundSet& set) {
    bool dropped = false, unknown = false, replaced = false;
    for (size_t i = 0; i < set.entries.size(); ++i) {
        const Identity standIn = identityOf(set.standIn(i));
        const bool waiting = standIn.present;
        if (set.identities.empty()) {
            // Finishing an early version's set puts its new content only over what it found there.
            // Where it found a file, all it kept of it is a second name of that same file, which holds
            // whatever the file holds now: a program that wrote into the file in place since wrote
            // into the second name too. Nothing the early version recorded tells the file it found
            // from a newer content, so its new content is not put over it on a guess; a target still
            // absent where it found none is known (another file in a target's place drops the set).
            if (waiting ? !isPlainFile(standIn) || !unchangedSinceRecord(set, i)
                        : !replacedTargetIsThere(set, i)) {
                dropped = true;
            } else if (waiting && set.entries[i].existed) {
                unknown = true;
            }
            continue;
        }
        const TargetNow now = targetNow(set, i);
        if (waiting) {
            const std::optional<bool> fresh = standInIsFresh(set, i, standIn);
            if (!fresh.has_value() || now.unknown) {
                unknown = true;
            } else if (!*fresh || !now.found) {
                dropped = true;
            }
        } else if (now.unknown) {
            unknown = true;
        } else if (!now.fresh) {
            dropped = true;
        } else {
            replaced = true;
        }
    }
    // Dropped beside a target that holds the set's new content, the pair would stay half of each.
    return unknown || (dropped && replaced) ? Verdict::Undecided : dropped ? Verdict::Drop : Verdict::Finish;
}

// A failed set is put back when every target is what the set found there or its new content, and a
// replaced target that existed still has its second name.
Verdict judgeFailed(const FoundSet& set) {
    bool dropped = false, unknown = false, replaced = false;
    for (size_t i = 0; i < set.entries.size(); ++i) {
        if (set.identities.empty()) {
            if (identityOf(set.standIn(i)).present) {
                if (!unchangedSinceRecord(set, i)) dropped = true;
            } else if (!replacedTargetIsThere(set, i)) {
                dropped = true;  // deleted since: nothing is brought back
            } else if (!set.entries[i].existed || isPlainFile(identityOf(set.former(i)))) {
                // Replaced before the replacement failed, and not put back yet: the set's new content
                // or a newer one, which nothing the early version recorded tells apart.
                unknown = true;
            }
            continue;
        }
        const TargetNow now = targetNow(set, i);
        if (now.unknown || (now.fresh && set.entries[i].existed && !isPlainFile(identityOf(set.former(i))))) {
            unknown = true;  // cannot tell, or the former content is lost: it cannot be put back
        } else if (now.changed()) {
            dropped = true;
        } else if (now.fresh && !now.found) {
            replaced = true;
        }
    }
    return unknown || (dropped && replaced) ? Verdict::Undecided : dropped ? Verdict::Drop : Verdict::PutBack;
}

// Finishes a judged committed set; false when a rename failed (a later recovery tries again).
bool rollForward(const FoundSet& set) {
    for (size_t i = 0; i < set.entries.size(); ++i) {
        if (identityOf(set.standIn(i)).present &&
            ::rename(set.standIn(i).c_str(), set.target(i).c_str()) != 0)
            return false;
        flushFolder(set.target(i).parent_path());
    }
    return true;
}

// Whether target i holds the set's new content (put there before the replacement failed).
bool holdsNewContent(const FoundSet& set, size_t i) {
    if (!set.identities.empty()) return targetNow(set, i).fresh;
    if (identityOf(set.standIn(i)).present) return false;
    return set.entries[i].existed ? identityOf(set.former(i)).present : identityOf(set.target(i)).present;
}

}  // namespace

bool putBack(const FoundSet& set, size_t i) {
    if (!holdsNewContent(set, i)) return true;
    const bool done = set.entries[i].existed ? ::rename(set.former(i).c_str(), set.target(i).c_str()) == 0
                                             : ::unlink(set.target(i).c_str()) == 0;
    flushFolder(set.target(i).parent_path());
    return done;
}

namespace {

// The set holds only plain files (what the service writes there); anything else leaves it alone.
bool holdsOnlyPlainFiles(const stdfs::path& set) {
    std::error_code ec;
    stdfs::directory_iterator it(set, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!isPlainFile(identityOf(it->path()))) return false;
    }
    return !ec;
}

// How much of a set's record could be read: all of it; its record of the targets damaged (or one
// of the contents without one of the targets, which no version wrote); not even which targets.
enum class RecordRead { Whole, Damaged, Unreadable };

// Reads a set's record (and what it says of its targets) from the disk. A record of the contents
// that cannot be read leaves the identities alone to tell.
RecordRead readFoundSet(FoundSet& found) {
    std::string text;
    found.committed = readSetFile(found.folder / "commit", text) && parseRecord(text, found.entries);
    if (!found.committed) {
        found.entries.clear();
        if (!readSetFile(found.folder / "abort", text) || !parseRecord(text, found.entries))
            return RecordRead::Unreadable;
    }
    const bool targets = identityOf(found.folder / "targets").present;
    const bool contents = identityOf(found.folder / "contents").present;
    if (!targets) return contents ? RecordRead::Damaged : RecordRead::Whole;  // an early version's
    if (!readSetFile(found.folder / "targets", text) ||
        !parseTargets(text, found.entries.size(), found.identities)) {
        found.identities.clear();
        return RecordRead::Damaged;
    }
    if (!contents || !readSetFile(found.folder / "contents", text) ||
        !parseContents(text, found.entries.size(), found.contents))
        found.contents.clear();
    return RecordRead::Whole;
}

}  // namespace

Settled settleSet(const stdfs::path& base, const stdfs::path& folder, const std::vector<stdfs::path>* over,
                  UnsettledSet* unsettled) {
    // Only a set with a record can be one that a later save must settle; a set being opened has none.
    const bool hasRecord = identityOf(folder / "commit").present || identityOf(folder / "abort").present;
    const bool plain = holdsOnlyPlainFiles(folder);
    if (!hasRecord && (over != nullptr || !plain)) return Settled::LeftAlone;
    const int owner = ::open((folder / "lock").c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    const int ownerError = owner < 0 ? errno : 0;
    if (owner >= 0 && ::flock(owner, LOCK_EX | LOCK_NB) != 0) {
        ::close(owner);
        return Settled::Alive;
    }
    // A lock that is missing belongs to nobody; one that cannot be opened (a link) may be held.
    const bool actable = plain && (owner >= 0 || ownerError == ENOENT);
    const auto done = [&](Settled settled) {
        if (owner >= 0) ::close(owner);
        return settled;
    };
    if (!hasRecord) {
        if (!actable) return done(Settled::LeftAlone);
        std::error_code ec;
        stdfs::remove_all(folder, ec);
        flushFolder(folder.parent_path());
        return done(Settled::Done);
    }
    FoundSet found;
    found.base = base;
    found.folder = folder;
    const RecordRead read = readFoundSet(found);
    if (unsettled != nullptr) {
        unsettled->folder = folder;
        for (const RecordEntry& e : found.entries) unsettled->targets.push_back(e.relative);
    }
    if (read == RecordRead::Unreadable)
        return done(over != nullptr ? Settled::LeftAlone : Settled::Unsettled);
    if (over != nullptr &&
        std::none_of(found.entries.begin(), found.entries.end(), [&](const RecordEntry& e) {
            return std::find(over->begin(), over->end(), e.relative) != over->end();
        }))
        return done(Settled::LeftAlone);
    for (const RecordEntry& e : found.entries)
        if (checkFoldersBetween(base, e.relative) != 0) return done(Settled::Unsettled);
    if (read == RecordRead::Damaged) {
        if (unsettled != nullptr) unsettled->removable = actable;
        return done(Settled::Unsettled);
    }
    const Verdict verdict = found.committed ? judgeCommitted(found) : judgeFailed(found);
    // A set holding a link is never acted on; it is said unless what it would do is drop itself.
    if (!actable) return done(verdict == Verdict::Drop ? Settled::LeftAlone : Settled::Unsettled);
    if (unsettled != nullptr) unsettled->removable = true;
    bool settled = verdict != Verdict::Undecided;
    if (verdict == Verdict::Finish) {
        settled = rollForward(found);
    } else if (verdict == Verdict::PutBack) {
        for (size_t i = 0; i < found.entries.size(); ++i) settled = putBack(found, i) && settled;
    }
    if (!settled) return done(Settled::Unsettled);
    std::error_code ec;
    stdfs::remove_all(folder, ec);
    flushFolder(folder.parent_path());
    return done(Settled::Done);
}

std::vector<stdfs::path> setsOf(const stdfs::path& staging) {
    std::vector<stdfs::path> sets;
    std::error_code ec;
    stdfs::directory_iterator it(staging, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        if (name.size() == 9 && name.starts_with("set") && identityOf(it->path()).type == S_IFDIR)
            sets.push_back(it->path());
    }
    return sets;
}

}  // namespace common::fs::staged
