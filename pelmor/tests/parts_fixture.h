// Test helpers of the editor's parts: texts written in UTF-8 for the GBK system, window pictures, and
// the scratch run directory of the editor tests.
#pragma once

#include <QComboBox>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "common/texts.h"
#include "pelmor_fixture.h"

namespace pelmor::testing {

// A UTF-8 literal as the system's GBK text.
inline std::string gbk(const char8_t* utf8) {
    return common::utf8ToGbk(reinterpret_cast<const char*>(utf8)).value();
}
inline std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Saves a picture of a window into the folder named by PELMOR_GRAB_DIR, when it is set.
inline void grabWindow(QWidget& window, const char* name) {
    if (const char* dir = std::getenv("PELMOR_GRAB_DIR"))
        window.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// Scratch copies of the shipped databases and Yybw.ini, with every box answered.
class ScratchRunDir : public PelmorTest {
  protected:
    std::string mcdata(const std::string& name) const { return path(name); }
    common::DialogStub& dialogs = stub;
};

}  // namespace pelmor::testing
