// Tests of libsarbek.so's yhcx export, loaded with dlopen from the run directory as Tavrin loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using Yhcx = const char* (*)(const char*, const char*, float, float, int32_t, const char*, int32_t,
                             const char*, char**);

// Each test opens the library in SetUp and closes it in TearDown. RTLD_LOCAL keeps its symbols out
// of the global lookup. RTLD_NOW resolves everything at open. Any failed ASSERT here ends the test
// before its body runs.
class YhcxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* runDir = std::getenv("LUMVEX_RUN_DIR");
        ASSERT_NE(runDir, nullptr);
        handle_ = dlopen((std::string(runDir) + "/libsarbek.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        yhcx_ = reinterpret_cast<Yhcx>(dlsym(handle_, "yhcx"));
        ASSERT_NE(yhcx_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, so handle_ may still be null here.
        if (handle_) dlclose(handle_);
    }
    void* handle_ = nullptr;
    Yhcx yhcx_ = nullptr;
};

TEST_F(YhcxTest, CanonicalCallThroughTheExport) {
    char* block = nullptr;
    // One kind of 1195, ten needed, from 6000 stock with kerf 5. Five pieces and five kerfs make
    // exactly 6000 (5×1195 + 5×5), so each bar leaves 余0 and ten pieces take two bars, "2,".
    const char* text = yhcx_("窗框", "KC01", 6000.0f, 5.0f, 1, "1195,10,", 0, "45度", &block);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "2,");
    std::free(block);
    std::string first = text;
    EXPECT_NE(first.find("材料利用率:99.92 %"), std::string::npos);
    EXPECT_NE(first.find("1  #方式: 1195×5" + std::string(50, ' ') + "余0需2 支\r\r"), std::string::npos);

    // Null texts read as empty; the result stays valid until the next call.
    block = nullptr;
    // Null names and angle read as empty. Minimum utilisation 99 with two kinds gives a block of
    // two stock-length/bar-count pairs rather than one count.
    const char* second = yhcx_(nullptr, nullptr, 6000.0f, 5.0f, 2, "1435,17,1469,15,", 99, nullptr, &block);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "6000,4,5760,4,");
    std::free(block);
    EXPECT_NE(std::string(second).find("代号:  "), std::string::npos);
    EXPECT_NE(std::string(second).find("切割角度: \r"), std::string::npos);

    // The same call gives the same bytes.
    block = nullptr;
    // The library keeps its state between calls, so repeating the first call after a different one
    // must give identical bytes. The text is copied at once because the pointer is valid only
    // until the next call.
    std::string again = yhcx_("窗框", "KC01", 6000.0f, 5.0f, 1, "1195,10,", 0, "45度", &block);
    std::free(block);
    EXPECT_EQ(again, first);
}

// Before each refused call, a valid call leaves a plan in the library's state. The refusal must
// answer "0," with its message, and no 1195 may appear, so the earlier plan is not returned.
TEST_F(YhcxTest, NullOrEmptyPiecesAreRefusedNotTheLastPlan) {
    for (const char* pieces : {static_cast<const char*>(nullptr), ""}) {
        for (int32_t kinds : {2, 5}) {
            char* block = nullptr;
            yhcx_("窗框", "KC01", 6000.0f, 3.0f, 1, "1195,10,", 0, "45度", &block);
            std::free(block);
            block = nullptr;
            const std::string text = yhcx_("窗框", "KC01", 6000.0f, 3.0f, kinds, pieces, 0, "45度", &block);
            ASSERT_NE(block, nullptr);
            EXPECT_STREQ(block, "0,");
            std::free(block);
            EXPECT_NE(text.find("没有下料规格，未优化。\r"), std::string::npos);
            EXPECT_EQ(text.find("1195"), std::string::npos);
        }
    }
}

TEST_F(YhcxTest, ExportsOnlyYhcx) {
    // This is the mangled name of sarbek::runCuttingOptimisation(OptimiserState&, const
    // CuttingCall&). dlsym must not find it, so only yhcx is reachable.
    EXPECT_EQ(dlsym(handle_, "_ZN6sarbek22runCuttingOptimisationERNS_14OptimiserStateERKNS_11CuttingCallE"),
              nullptr);
}

}  // namespace
