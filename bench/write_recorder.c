// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
/* Preloaded into a program, records each write(2) to its standard output
   (through any descriptor of the file standard output is at start, as the
   quiz's own open file of its terminal is) into the file named by
   $BENCH_WRITES_FILE, as the bytes written by that one call: a size_t count,
   then the bytes. minimal_writer replays such a file. */
#define _GNU_SOURCE

#include <fcntl.h>
#include <stdbool.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static int record_fd = -1;
static struct stat output_at_start;

static ssize_t system_write(int fd, const void *bytes, size_t count) {
    return (ssize_t)syscall(SYS_write, fd, bytes, count);
}

__attribute__((constructor)) static void open_record(void) {
    const char *path = getenv("BENCH_WRITES_FILE");
    if (path != NULL && fstat(STDOUT_FILENO, &output_at_start) == 0) {
        record_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
}

static bool is_standard_output(int fd) {
    struct stat status;
    return fd != record_fd && fstat(fd, &status) == 0 && status.st_dev == output_at_start.st_dev &&
           status.st_ino == output_at_start.st_ino;
}

ssize_t write(int fd, const void *bytes, size_t count) {
    const ssize_t written = system_write(fd, bytes, count);
    if (written > 0 && record_fd >= 0 && is_standard_output(fd)) {
        const size_t recorded = (size_t)written;
        system_write(record_fd, &recorded, sizeof recorded);
        system_write(record_fd, bytes, recorded);
    }
    return written;
}
