// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A directory of this process's own under the system's temporary folder
// (TMPDIR, else /tmp), made by mkdtemp and removed with what it holds when
// the object goes: two checkouts testing at once never share a file name.
#pragma once

#include <filesystem>
#include <string_view>

class TempDirectory {
public:
    // `prefix` starts the directory's name; mkdtemp fills in the rest.
    explicit TempDirectory(std::string_view prefix);
    ~TempDirectory();

    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
