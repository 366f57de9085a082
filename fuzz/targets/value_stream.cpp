// ValueStream: a command script from the first bytes drives reads of every kind over the rest.
#include "common/value_stream.h"

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    // The script is the input up to the first zero byte, and the reader works over the bytes after
    // it, so each script byte becomes one command on the same data.
    std::string_view script = in.until('\0');
    std::string_view bytes = in.rest();
    common::ValueReader reader(bytes);
    reader.begin();
    // Where the current begin/end group started, so that a failed end() can be checked against it.
    size_t commandStart = reader.position();
    for (char op : script) {
        // Fresh values for each command, so the length check below sees only what this command
        // read.
        int32_t i = 0;
        bool b = false;
        float f = 0;
        double d = 0;
        std::string text;
        // The byte modulo 10 picks the read; for the list reads the same byte divided by 10 gives
        // the count, e.g. byte 236 gives case 6 and readInts over 23 items.
        switch (static_cast<unsigned char>(op) % 10) {
            case 0:
                reader.readInt(i);
                break;
            case 1:
                reader.readBool(b);
                break;
            case 2:
                reader.readFloat(f);
                break;
            case 3:
                reader.readDouble(d);
                break;
            case 4:
                reader.readText(text);
                break;
            case 5:
                reader.readBytes(text);
                break;
            case 6: {
                std::vector<int32_t> items(static_cast<unsigned char>(op) / 10);
                reader.readInts(items);
                break;
            }
            case 7: {
                std::vector<double> items(static_cast<unsigned char>(op) / 10);
                reader.readDoubles(items);
                break;
            }
            case 8: {
                // A failed end() must leave the reader at the group's start; a new group then
                // begins where the reader stands.
                const bool ok = reader.end();
                fuzz::check(ok || reader.position() == commandStart,
                            "a failed command did not go back to its start");
                reader.begin();
                commandStart = reader.position();
                break;
            }
            default:
                // Byte values ending in 9 seek to that value, which can lie past the data (e.g.
                // 249).
                reader.seek(static_cast<unsigned char>(op));
                break;
        }
        // Holds after every command, whether it succeeded or not.
        fuzz::check(reader.position() <= bytes.size(), "position past the end");
        fuzz::check(text.size() <= bytes.size(), "a value longer than the data");
    }
    reader.end();
    return 0;
}
