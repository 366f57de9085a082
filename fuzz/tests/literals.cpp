// Narrow literals of every form the escaping meets: printed as hex bytes, they must come out the same
// from a gcc build with -fexec-charset=GB18030 and from a build of the escaped copy without it.
// A comment's "引号" and 'quotes' stay as they are.
#include <cstdio>
#include <cstring>

static void show(int line, const char* bytes, size_t size) {
    std::printf("%d:", line);
    for (size_t i = 0; i < size; ++i) std::printf(" %02x", static_cast<unsigned char>(bytes[i]));
    std::printf("\n");
}
#define SHOW(lit) show(__LINE__, reinterpret_cast<const char*>(lit), sizeof(lit) - 1)

int main() {
    const long big = 1'000'000; /* a digit separator is no character literal: '窗' */
    SHOW("窗框");
    SHOW("窗A1B2");  // hex-looking characters right after a GBK character
    SHOW(
        "\xB0\xA1"
        "扇"
        "\x41");
    SHOW("\"慮\"\\揮]");  // escapes beside characters ending in the byte ']'
    SHOW("µs 45°");
    SHOW("1'000 '单引号'");
    SHOW(R"(原始 "字符串" \n)");
    SHOW(u8"不变");
    std::printf("%ld %d %d\n", big, static_cast<int>(sizeof(u"窗")), static_cast<int>(sizeof(L"窗")));
    std::printf("%d\n", static_cast<int>('a'));
    return 0;
}
