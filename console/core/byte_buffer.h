// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Bytes appended into a fixed array: what one console operation writes, or
// what one read of the keyboard brings. No heap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace console {

class ByteBuffer {
public:
    // The most one console operation writes is a text of 255 glyphs of up to
    // 4 bytes, each with a wrap, plus a colour change and a line end: this
    // holds it with room to spare.
    static constexpr std::size_t capacity = 4096;

    // Appends what fits; bytes past the capacity are dropped.
    void append(std::string_view bytes) {
        const std::size_t count = bytes.size() < room() ? bytes.size() : room();
        std::copy_n(bytes.data(), count, bytes_ + size_);
        size_ += count;
    }

    void push_back(char byte) {
        if (size_ < capacity) {
            bytes_[size_++] = byte;
        }
    }

    void clear() { size_ = 0; }

    std::string_view view() const { return {bytes_, size_}; }
    std::size_t size() const { return size_; }
    std::size_t room() const { return capacity - size_; }

private:
    // Left unset: only the first size_ bytes are ever read.
    char bytes_[capacity];
    std::size_t size_ = 0;
};

}  // namespace console
