// The window side of the drawing editor: what the editor does to the visible canvas and the status
// bar of the main window, free of any window toolkit.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace lumvex {

// Status-bar parts the editor writes to.
inline constexpr int kStatusMessagePart = 0;  // short messages, cleared by the message timer
inline constexpr int kStatusHintPart = 2;     // the key hints of the drawing tools
// Period of the timer that clears a status message.
inline constexpr int kStatusMessagePeriodMs = 1500;

class EditorView {
  public:
    virtual ~EditorView() = default;
    // Copies the whole drawing of the buffer onto the visible canvas at (0, 0), size unchanged.
    virtual void presentBuffer(const platform::Canvas& buffer) = 0;
    // The mouse pointer over the visible canvas (platform::MousePointer: 2 cross, 8 four-way arrow,
    // 14 hand).
    virtual void setMousePointer(int pointer) = 0;
    // Writes a text into a part of the main window's status bar.
    virtual void setStatusText(int part, const std::string& text) = 0;
    // (Re)starts the timer that clears status part 0 and stops itself, with the given period.
    virtual void startMessageTimer(int periodMs) = 0;
    // Lets the events waiting in the window system's queue run.
    virtual void processPendingEvents() = 0;
};

// A view that records what the editor did to it, for tests.
class RecordingEditorView : public EditorView {
  public:
    void presentBuffer(const platform::Canvas& buffer) override {
        ++presentCount;
        lastPresented = &buffer;
    }
    void setMousePointer(int p) override { pointer = p; }
    void setStatusText(int part, const std::string& text) override {
        status[part] = text;
        statusWrites.push_back({part, text});
    }
    void startMessageTimer(int periodMs) override { timerStarts.push_back(periodMs); }
    void processPendingEvents() override { ++pendingEventRuns; }

    struct StatusWrite {
        int part;
        std::string text;
    };
    int presentCount = 0;
    const platform::Canvas* lastPresented = nullptr;
    int pointer = platform::kPointerDefault;
    std::map<int, std::string> status;      // the text each part shows now
    std::vector<StatusWrite> statusWrites;  // every write, in order
    std::vector<int> timerStarts;           // the period of every start, in order
    int pendingEventRuns = 0;
};

}  // namespace lumvex
