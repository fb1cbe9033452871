#include "tests/latin1_locale.h"

#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>

extern char** environ;

Latin1Locale::Latin1Locale() {
    const std::string output = (directory_.path() / name).string();
    const char* argv[] = {"localedef", "--no-archive", "-i", "fi_FI", "-f", "ISO-8859-1", output.c_str(), nullptr};
    pid_t pid = -1;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("localedef could not make " + output);
    }
}
