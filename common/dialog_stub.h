// Test helper: a dialogs service that records every box and answers from a queue.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common/dialogs.h"

namespace common {

// The stub installs itself on construction. Destroying it installs nullptr, which brings back the
// default service even if another service was set in between.
class DialogStub : public DialogService {
  public:
    struct Box {
        std::string text;
        int style;
        std::string title;
    };

    DialogStub() { setDialogService(this); }
    ~DialogStub() override { setDialogService(nullptr); }

    // Every box is recorded before it is answered. Queued answers are used in order, and Ok is the
    // answer once the queue is empty.
    MessageAnswer messageBox(const std::string& text, int style, const std::string& title) override {
        boxes.push_back({text, style, title});
        if (answers.empty()) return MessageAnswer::Ok;
        MessageAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> inputBox(const std::string& title, const std::string& prompt,
                                        const std::string& initialText) override {
        // The request is recorded as a plain input. An empty queue answers as cancelled.
        inputs.push_back({title, prompt, initialText, false});
        if (inputAnswers.empty()) return std::nullopt;
        std::optional<std::string> a = inputAnswers.front();
        inputAnswers.pop_front();
        return a;
    }

    std::optional<std::string> decimalInputBox(const std::string& title, const std::string& prompt,
                                               const std::string& initialText) override {
        // This goes through inputBox, so it shares that answer queue. It then marks the record
        // inputBox has just pushed as decimal.
        std::optional<std::string> a = inputBox(title, prompt, initialText);
        inputs.back().decimal = true;
        return a;
    }

    std::optional<std::string> browseFolder(const std::string& title,
                                            const std::string& startFolder) override {
        // Folder requests are recorded and answered from their own queue.
        folders.push_back({title, startFolder});
        if (folderAnswers.empty()) return std::nullopt;
        std::optional<std::string> a = folderAnswers.front();
        folderAnswers.pop_front();
        return a;
    }

    struct Input {
        std::string title, prompt, initialText;
        bool decimal = false;  // asked through the decimal-number box
    };
    struct Folder {
        std::string title, startFolder;
    };
    std::vector<Box> boxes;
    std::vector<Input> inputs;
    std::deque<MessageAnswer> answers;                    // default answer: Ok
    std::deque<std::optional<std::string>> inputAnswers;  // default answer: cancelled
    std::vector<Folder> folders;
    std::deque<std::optional<std::string>> folderAnswers;  // default answer: cancelled
};

}  // namespace common
