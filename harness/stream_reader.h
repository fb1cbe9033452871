// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The harness's one reader: takes in what programs write to the harness's ends
// of their terminal or pipes, and feeds a pipe its input meanwhile.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "harness/process.h"

class StreamReader {
public:
    // Appends what comes from `source` to `sink` until the source's end, or
    // until the descriptor is closed; both stay the caller's.
    void collect(const Descriptor& source, std::string& sink);

    // Writes `input` into `destination` as it takes it, then closes it.
    void feed(Descriptor destination, std::string_view input);

    // Waits up to `limit` for a stream to be ready and serves each one that
    // is; the bytes read. With no stream left, only lets the time pass.
    std::size_t pump(std::chrono::milliseconds limit);

    // Whether a collected stream has yet to end.
    bool open() const;

private:
    struct Source {
        const Descriptor* descriptor;
        std::string* sink;
        bool ended;
    };

    std::vector<Source> sources_;
    Descriptor input_;
    std::string_view input_left_;
};
