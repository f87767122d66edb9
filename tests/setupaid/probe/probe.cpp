// A program for the command tests to run. Usage:
//   setupaid_probe RECORD EXIT-CODE [hold|die] [anything...]
// Writes to RECORD (through a temporary file and a rename, so a reader sees
// all or nothing): its process id on the first line, the descriptors it
// holds on the second, then every argument it got, each ended by a NUL.
// With "hold" as third argument it then waits until it is killed, with "die"
// it kills itself; otherwise it exits with EXIT-CODE.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 100;
    std::string record = std::to_string(getpid()) + "\n";
    if (DIR *d = opendir("/proc/self/fd")) {
        int own = dirfd(d);
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] == '.' || std::atoi(e->d_name) == own)
                continue;
            record += e->d_name;
            record += ' ';
        }
        closedir(d);
    }
    record += "\n";
    for (int i = 0; i < argc; ++i) {
        record += argv[i];
        record.push_back('\0');
    }
    std::string temp = std::string(argv[1]) + ".part";
    FILE *f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return 101;
    bool ok = std::fwrite(record.data(), 1, record.size(), f) == record.size();
    if (std::fclose(f) != 0 || !ok || std::rename(temp.c_str(), argv[1]) != 0)
        return 102;
    std::string mode = argc > 3 ? argv[3] : "";
    if (mode == "hold")
        for (;;)
            pause();
    if (mode == "die")
        kill(getpid(), SIGKILL);
    return std::atoi(argv[2]);
}
