/*
 * Byte encoding for patch streams: unsigned integers as 7-bit groups, low group first with the
 * high bit marking that more follow; doubles as their 8 raw bytes; text as a length then its
 * bytes; names interned so a repeat costs only its index. PatchReader decodes the same forms and,
 * on any overrun, sets a failed flag that stays set and returns zero or empty in place of the
 * value.
 */
#include "patch-ops.hpp"

#include <cstring>

namespace ui {

void PatchEncoder::integer(uint32_t value)
{
    // Example: 300 is written as 0xAC then 0x02.
    while (value >= 0x80) {
        buffer_.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    buffer_.push_back(static_cast<uint8_t>(value));
}

void PatchEncoder::number(double value)
{
    uint8_t raw[8];
    std::memcpy(raw, &value, 8); // both targets are little-endian
    buffer_.insert(buffer_.end(), raw, raw + 8);
}

void PatchEncoder::text(std::string_view value)
{
    integer(static_cast<uint32_t>(value.size()));
    buffer_.insert(buffer_.end(), value.begin(), value.end());
}

void PatchEncoder::name(std::string_view value)
{
    auto found = names_.find(std::string(value));
    if (found != names_.end()) {
        integer(found->second);
        return;
    }
    // A first occurrence gets the next free index, the count of names before it, and is followed
    // by its text.
    uint32_t index = static_cast<uint32_t>(names_.size());
    names_.emplace(std::string(value), index);
    integer(index);
    text(value);
}

uint8_t PatchReader::byte()
{
    if (position_ >= bytes_.size()) {
        failed_ = true;
        return 0;
    }
    return bytes_[position_++];
}

uint32_t PatchReader::integer()
{
    uint32_t value = 0;
    // Five groups cover 32 bits; a fifth byte still flagged to continue fails the read.
    for (int shift = 0; shift < 35; shift += 7) {
        uint8_t part = byte();
        if (failed_)
            return 0;
        value |= static_cast<uint32_t>(part & 0x7F) << shift;
        if (!(part & 0x80))
            return value;
    }
    failed_ = true;
    return 0;
}

double PatchReader::number()
{
    if (position_ + 8 > bytes_.size()) {
        failed_ = true;
        return 0;
    }
    double value;
    std::memcpy(&value, bytes_.data() + position_, 8);
    position_ += 8;
    return value;
}

std::string PatchReader::text()
{
    uint32_t length = integer();
    if (failed_ || position_ + length > bytes_.size()) {
        failed_ = true;
        return {};
    }
    std::string value(reinterpret_cast<const char*>(bytes_.data() + position_), length);
    position_ += length;
    return value;
}

} // namespace ui
