#pragma once
// The DOM operations of one frame, encoded into one byte buffer that the
// platform layer interprets. Integers are unsigned LEB128, strings are a
// length and UTF-8 bytes, numbers are little-endian IEEE doubles. Names
// (tags, attribute, property, style and event names) are interned: a name's
// first use carries its index (the table's size) followed by its text, later
// uses carry the index alone. ResetNames empties both tables.
//
// The JavaScript interpreter (ui/web/platform/dom.js) and the recorded DOM of
// the fake platform decode the same layout; keep the three in step.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui {

enum class PatchOp : uint8_t {
    ResetNames = 1,
    CreateElement = 2, // id, name
    CreateSvgElement = 3, // id, name
    CreateText = 4, // id, text
    SetText = 5, // id, text
    SetAttribute = 6, // id, name, text
    RemoveAttribute = 7, // id, name
    SetPropertyString = 8, // id, name, text
    SetPropertyBool = 9, // id, name, byte
    SetPropertyNumber = 10, // id, name, double
    SetStyle = 11, // id, name, text
    RemoveStyle = 12, // id, name
    SetInnerHtml = 13, // id, text
    AddHandler = 14, // id, name
    RemoveHandler = 15, // id, name
    AppendChild = 16, // parent, child
    InsertBefore = 17, // parent, child, reference
    Remove = 18, // id
    Replace = 19, // old, new
    ClearChildren = 20, // id
    Focus = 21, // id
    ScrollTo = 22, // id, double top (NaN: the bottom), byte smooth
    ScrollIntoView = 23, // id, byte smooth, name block
    Measure = 24, // id, request
    DispatchCustomEvent = 25, // id, name, text (JSON detail)
};

class PatchEncoder {
public:
    void op(PatchOp code) { buffer_.push_back(static_cast<uint8_t>(code)); }
    void integer(uint32_t value);
    void number(double value);
    void byte(uint8_t value) { buffer_.push_back(value); }
    void text(std::string_view value);
    // Interns the name, defining it in this batch when new.
    void name(std::string_view value);

    bool empty() const { return buffer_.empty(); }
    const std::vector<uint8_t>& bytes() const { return buffer_; }
    void clear() { buffer_.clear(); }
    std::vector<uint8_t> take() { return std::exchange(buffer_, {}); }
    // Forgets every interned name and tells the interpreter to do the same.
    void resetNames()
    {
        names_.clear();
        op(PatchOp::ResetNames);
    }

private:
    std::vector<uint8_t> buffer_;
    std::unordered_map<std::string, uint32_t> names_;
};

// Reads an encoded batch; every read is bounds-checked and a truncated or
// malformed batch sets failed() instead of reading past the end.
class PatchReader {
public:
    explicit PatchReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) { }

    bool atEnd() const { return position_ >= bytes_.size() || failed_; }
    bool failed() const { return failed_; }
    uint8_t byte();
    uint32_t integer();
    double number();
    std::string text();

private:
    const std::vector<uint8_t>& bytes_;
    size_t position_ = 0;
    bool failed_ = false;
};

} // namespace ui
