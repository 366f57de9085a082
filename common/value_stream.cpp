// ValueStream: the untagged little-endian encoding of the design files.
#include "common/value_stream.h"

#include <bit>
#include <cstring>

namespace common {

// The writer copies the in-memory bytes of each int, float and double, so the file is
// little-endian only because the host is; this assertion stops the build on any other host.
static_assert(std::endian::native == std::endian::little, "ValueStream is little-endian");

void ValueWriter::writeInt(int32_t v) { data_.append(reinterpret_cast<const char*>(&v), 4); }

void ValueWriter::writeFloat(float v) { data_.append(reinterpret_cast<const char*>(&v), 4); }

void ValueWriter::writeDouble(double v) { data_.append(reinterpret_cast<const char*>(&v), 8); }

// A text is cut at its first 0 byte because a reader stops at the terminator: "ab\0c" is written
// as "ab" plus one 0 and reads back as "ab".
void ValueWriter::writeText(std::string_view text) {
    // A text ends at its first 0 byte.
    size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    data_.append(text.data(), text.size());
    data_.push_back('\0');
}

// Unlike a text, a byte string keeps its 0 bytes, because its int32 length, not a terminator,
// tells the reader where it ends.
void ValueWriter::writeBytes(std::string_view bytes) {
    writeInt(static_cast<int32_t>(bytes.size()));
    data_.append(bytes.data(), bytes.size());
}

// Clearing the failure here means a failed command does not block the next one.
void ValueReader::begin() {
    commandStart_ = pos_;
    failed_ = false;
}

bool ValueReader::end() {
    // Every read after the first failure returns false at once, so the command either consumes all
    // its values or none.
    if (failed_) pos_ = commandStart_;
    return !failed_;
}

bool ValueReader::take(void* out, size_t n) {
    if (failed_) return false;
    // The bytes left are compared with n, not pos_ + n with the size, so a huge n cannot wrap
    // around. pos_ never passes the size, because seek clamps it and every read stays inside the
    // data.
    if (data_.size() - pos_ < n) {
        failed_ = true;
        return false;
    }
    std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return true;
}

bool ValueReader::readInt(int32_t& v) {
    int32_t t;
    if (!take(&t, 4)) return false;
    v = t;
    return true;
}

bool ValueReader::readBool(bool& v) {
    int32_t t;
    if (!take(&t, 4)) return false;
    v = t != 0;
    return true;
}

bool ValueReader::readFloat(float& v) {
    float t;
    if (!take(&t, 4)) return false;
    v = t;
    return true;
}

bool ValueReader::readDouble(double& v) {
    double t;
    if (!take(&t, 8)) return false;
    v = t;
    return true;
}

bool ValueReader::readText(std::string& text) {
    if (failed_) return false;
    if (pos_ >= data_.size()) {
        text.clear();
        failed_ = true;
        return false;
    }
    size_t zero = data_.find('\0', pos_);
    // With no terminator left, the rest of the data is the text, and the position moves to the
    // end.
    if (zero == std::string_view::npos) {
        text.assign(data_.substr(pos_));  // cut off by the end, at least one byte read
        pos_ = data_.size();
    } else {
        text.assign(data_.substr(pos_, zero - pos_));
        pos_ = zero + 1;
    }
    return true;
}

bool ValueReader::readBytes(std::string& bytes) {
    if (failed_) return false;
    int32_t length = 0;
    size_t start = pos_;
    // The length is checked against the bytes left after the length field itself: a length of 10
    // with 6 bytes left fails before anything is assigned.
    if (!take(&length, 4) || length < 0 || static_cast<size_t>(length) > data_.size() - pos_) {
        bytes.clear();
        failed_ = true;
        pos_ = start;
        return false;
    }
    bytes.assign(data_.substr(pos_, static_cast<size_t>(length)));
    pos_ += static_cast<size_t>(length);
    return true;
}

bool ValueReader::readInts(std::vector<int32_t>& items) {
    // The vector's size sets the count. Items after a failed one keep their old values.
    for (auto& item : items)
        if (!readInt(item)) return false;
    return true;
}

bool ValueReader::readFloats(std::vector<float>& items) {
    for (auto& item : items)
        if (!readFloat(item)) return false;
    return true;
}

bool ValueReader::readDoubles(std::vector<double>& items) {
    for (auto& item : items)
        if (!readDouble(item)) return false;
    return true;
}

}  // namespace common
