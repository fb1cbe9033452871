// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The harness's one reader, on poll(2).
#include "harness/stream_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

void StreamReader::collect(const Descriptor& source, std::string& sink) { sources_.push_back({&source, &sink, false}); }

void StreamReader::feed(Descriptor destination, std::string_view input) {
    input_ = std::move(destination);
    input_left_ = input;
    if (input_left_.empty()) {
        input_.reset();
    }
}

bool StreamReader::open() const {
    return std::any_of(sources_.begin(), sources_.end(),
                       [](const Source& source) { return !source.ended && source.descriptor->is_open(); });
}

std::size_t StreamReader::pump(std::chrono::milliseconds limit) {
    std::vector<pollfd> ready;
    for (const Source& source : sources_) {
        // poll passes over a negative descriptor.
        ready.push_back({source.ended ? -1 : source.descriptor->get(), POLLIN, 0});
    }
    ready.push_back({input_.get(), POLLOUT, 0});
    if (poll(ready.data(), ready.size(), static_cast<int>(limit.count())) <= 0) {
        return 0;
    }
    std::size_t read_count = 0;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (ready[i].fd < 0 || ready[i].revents == 0) {
            continue;
        }
        char chunk[65536];
        const ssize_t count = read(ready[i].fd, chunk, sizeof chunk);
        if (count > 0) {
            sources_[i].sink->append(chunk, static_cast<std::size_t>(count));
            read_count += static_cast<std::size_t>(count);
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            sources_[i].ended = true;  // a terminal's end is EIO: every process has closed it
        }
    }
    if (input_.is_open() && ready.back().revents != 0) {
        const ssize_t written = write(input_.get(), input_left_.data(), input_left_.size());
        if (written > 0) {
            input_left_.remove_prefix(static_cast<std::size_t>(written));
        }
        if (input_left_.empty() || (written < 0 && errno != EINTR && errno != EAGAIN)) {
            input_.reset();
        }
    }
    return read_count;
}
