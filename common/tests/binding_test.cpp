// Tests of library binding and the run-time error box.
#include "common/binding.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/dialog_stub.h"
#include "common/texts.h"

using namespace common;

// The bound pointer must be the very address bindExport gives for the same library and name, while
// tryBindExport answers null for a missing export or a missing library instead of raising the
// error box.
TEST(Binding, BindsAnExportFromTheRunDirectoryAndKeepsIt) {
    // libbinding_probe.so lies beside the test program, which is this process's run directory.
    using Add = int32_t (*)(int32_t, int32_t);
    Add add = bindFunction<Add>("binding_probe", "probeAdd");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(reinterpret_cast<void*>(add), bindExport("binding_probe", "probeAdd"));
    EXPECT_EQ(tryBindExport("binding_probe", "noSuchExport"), nullptr);
    EXPECT_EQ(tryBindExport("nosuchlibrary", "probeAdd"), nullptr);
}

TEST(Binding, FailureShowsTheRuntimeErrorBoxThenEnds) {
    EXPECT_EQ(bindingFailureMessage("libtavrin.so", "JLMCB"),
              "无法找到指定DLL库文件“libtavrin.so”中的输出命令“JLMCB”");
    EXPECT_EQ(runtimeErrorText("m"), "运行时出错!\r\n\r\n错误信息：m\r\n");
    // EXPECT_EXIT runs the block in a child process that must end with exit code 1; the stub
    // prints title, style and text to stderr so that the expected pattern can match the box shown
    // before the end.
    EXPECT_EXIT(
        {
            struct Printing : DialogStub {
                MessageAnswer messageBox(const std::string& text, int style,
                                         const std::string& title) override {
                    std::fprintf(stderr, "%s|%d|%s", title.c_str(), style, text.c_str());
                    return MessageAnswer::Ok;
                }
            } stub;
            bindExport("nosuchlibrary", "JLMCB");
        },
        ::testing::ExitedWithCode(1), "错误\\|16\\|运行时出错!");
}

// An answer queued in the stub is taken first; once none is left, a box gets Ok. The stub records
// each box, its style being the flags as passed.
TEST(Binding, StubRecordsBoxesAndAnswers) {
    DialogStub stub;
    stub.answers.push_back(MessageAnswer::Cancel);
    EXPECT_EQ(messageBox("t", kOkCancel | kIconWarning, "绘图消息："), MessageAnswer::Cancel);
    EXPECT_EQ(messageBox("u", kIconInformation, "提示信息:"), MessageAnswer::Ok);
    ASSERT_EQ(stub.boxes.size(), 2u);
    EXPECT_EQ(stub.boxes[0].style, 49);
    EXPECT_EQ(stub.boxes[1].title, "提示信息:");
}
