// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
/* Preloaded into a program, records each write(2) to standard output into the
   file named by $BENCH_WRITES_FILE, as the bytes written by that one call: a
   size_t count, then the bytes. minimal_writer replays such a file. */
#define _GNU_SOURCE

#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

static int record_fd = -1;

static ssize_t system_write(int fd, const void *bytes, size_t count) {
    return (ssize_t)syscall(SYS_write, fd, bytes, count);
}

__attribute__((constructor)) static void open_record(void) {
    const char *path = getenv("BENCH_WRITES_FILE");
    if (path != NULL) {
        record_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
}

ssize_t write(int fd, const void *bytes, size_t count) {
    const ssize_t written = system_write(fd, bytes, count);
    if (fd == STDOUT_FILENO && written > 0 && record_fd >= 0) {
        const size_t recorded = (size_t)written;
        system_write(record_fd, &recorded, sizeof recorded);
        system_write(record_fd, bytes, recorded);
    }
    return written;
}
