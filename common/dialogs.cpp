// The dialogs service: the default (non-interactive) service and the run-time error box.
#include "common/dialogs.h"

#include <atomic>
#include <cstdio>

#include "common/texts.h"

namespace common {

namespace {

// Title and text are converted from GBK for the terminal, and the raw bytes are printed when
// conversion fails. Folder and decimal boxes use the base class defaults: cancelled, or this
// inputBox, which gives nothing.
class StderrDialogs : public DialogService {
  public:
    MessageAnswer messageBox(const std::string& text, int, const std::string& title) override {
        std::string t = gbkToUtf8(title).value_or(title);
        std::string m = gbkToUtf8(text).value_or(text);
        std::fprintf(stderr, "[%s] %s\n", t.c_str(), m.c_str());
        return MessageAnswer::Cancel;
    }
    std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

StderrDialogs defaultService;
std::atomic<DialogService*> current{nullptr};
std::atomic<bool (*)()> endingCheck{nullptr};

}  // namespace

DialogService& dialogs() {
    // The ending check comes first, so once the program is ending, even an installed service is
    // bypassed.
    if (bool (*ending)() = endingCheck.load(); ending != nullptr && ending()) return defaultService;
    DialogService* s = current.load();
    return s ? *s : defaultService;
}

void setDialogService(DialogService* service) { current.store(service); }

void setProgramEndingCheck(bool (*ending)()) { endingCheck.store(ending); }

std::string runtimeErrorText(const std::string& message) {
    return std::string("运行时出错!") + "\r\n\r\n" + "错误信息：" + message + "\r\n";
}

void showRuntimeErrorBox(const std::string& message) {
    // The style combines the Ok button with the error icon, 0 | 16.
    dialogs().messageBox(runtimeErrorText(message), kOk | kIconError, "错误");
}

}  // namespace common
