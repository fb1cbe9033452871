// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
/* Replays the file named by $BENCH_WRITES_FILE to standard output and exits:
   the file is read whole first, then each record (a size_t count, then the
   bytes) is one write(2). With one record it is the least a program can do to
   put a captured quiz run on a terminal; with the quiz's own records, the
   least it can do making the quiz's writes. Output processing is turned off
   first, as the quiz does, so that the terminal gets the bytes unchanged. */
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

int main(void) {
    const char *path = getenv("BENCH_WRITES_FILE");
    if (path == NULL) {
        return 1;
    }
    int fd = open(path, O_RDONLY);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        return 1;
    }
    const size_t size = (size_t)status.st_size;
    char *records = malloc(size);
    if (records == NULL || read(fd, records, size) != (ssize_t)size) {
        return 1;
    }
    struct termios mode;
    if (tcgetattr(STDOUT_FILENO, &mode) == 0) {
        mode.c_oflag &= ~(tcflag_t)OPOST;
        tcsetattr(STDOUT_FILENO, TCSANOW, &mode);
    }
    for (size_t next = 0; next < size;) {
        size_t count;
        if (size - next < sizeof count) {
            return 1;
        }
        memcpy(&count, records + next, sizeof count);
        next += sizeof count;
        if (size - next < count) {
            return 1;
        }
        const char *bytes = records + next;
        next += count;
        for (size_t done = 0; done < count;) {
            const ssize_t written = write(STDOUT_FILENO, bytes + done, count - done);
            if (written < 0) {
                return 1;
            }
            done += (size_t)written;
        }
    }
    return 0;
}
