// ValueStream: the untagged little-endian encoding of the design files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Appends values one after another: int32, bool as int32 (1 for true), float32, double,
// text + one 0 byte, byte string as int32 length + bytes. An array is written as its items.
class ValueWriter {
  public:
    void writeInt(int32_t v);
    void writeBool(bool v) { writeInt(v ? 1 : 0); }
    void writeFloat(float v);
    void writeDouble(double v);
    void writeText(std::string_view text);
    void writeBytes(std::string_view bytes);
    const std::string& data() const { return data_; }
    std::string take() { return std::move(data_); }

  private:
    std::string data_;
};

// Reads values from a byte buffer. Reads are grouped into commands: `begin()` starts one,
// `end()` finishes it. Once a value of a command cannot be read, the command has failed: the
// position goes back to where the command started, the failed text or byte string is left
// empty, and the values after it are left as they were. A text cut off by the end of the data
// is accepted when at least one byte was read. Every length read from the data is checked
// against the bytes left before anything is allocated.
class ValueReader {
  public:
    explicit ValueReader(std::string_view data) : data_(data) {}

    void begin();
    // True when every read since begin() succeeded; on failure restores the position.
    bool end();

    bool readInt(int32_t& v);
    bool readBool(bool& v);
    bool readFloat(float& v);
    bool readDouble(double& v);
    bool readText(std::string& text);
    bool readBytes(std::string& bytes);
    // A fixed array reads exactly as many items as it already holds.
    bool readInts(std::vector<int32_t>& items);
    bool readFloats(std::vector<float>& items);
    bool readDoubles(std::vector<double>& items);

    size_t position() const { return pos_; }
    void seek(size_t pos) { pos_ = pos <= data_.size() ? pos : data_.size(); }
    size_t remaining() const { return data_.size() - pos_; }
    bool failed() const { return failed_; }

  private:
    bool take(void* out, size_t n);

    std::string_view data_;
    size_t pos_ = 0;
    size_t commandStart_ = 0;
    bool failed_ = false;
};

}  // namespace common
