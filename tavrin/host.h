// What every export needs of its host: a QApplication with the Qt dialogs, and one command at a time.
#pragma once

#include <optional>

#include "platform/program_ending.h"

namespace tavrin {

// Makes sure a QApplication exists (the host's; one of our own when the caller has none) and that
// message boxes go through the Qt dialogs service.
void prepareHost();

// One Tavrin command at a time: while a command's loop lets window events run, an export entered
// meanwhile must return without effect. Hold one for the whole of a command's work; while it is held
// a command of the program runs (platform::CommandRunning), so the main window's close, whatever
// command it comes in, ends the program once the command returns.
class CommandScope {
  public:
    CommandScope();
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;
    // False when another command was already running: return at once, touching nothing.
    bool entered() const { return entered_; }

  private:
    bool entered_;
    std::optional<platform::CommandRunning> running_;
};

// Whether a command is running now.
bool commandRunning();

// Tells the user that a command was not run because another one is still working ("提示信息:").
void sayAnotherCommandRunning();

}  // namespace tavrin
