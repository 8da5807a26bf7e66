// SPDX-License-Identifier: MIT
#include "port/DeviceHolder.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pupitre {

// Searches the numeric entries under `proc` for a process other than this one with a descriptor on
// the wanted character device, and returns the first match with its command name.
std::optional<DeviceHolder> deviceHolder(dev_t device, const fs::path& proc)
{
    const std::string self = std::to_string(::getpid());
    std::error_code error;
    for (const auto& process : fs::directory_iterator(proc, error)) {
        const std::string pid = process.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        // If the fd folder cannot be opened, the iterator starts at its end, so that process is
        // passed over.
        std::error_code unreadable;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
            struct stat status = {};
            // stat follows the descriptor's link, so the device number decides, whatever path was
            // opened.
            if (::stat(fd.path().c_str(), &status) != 0 || !S_ISCHR(status.st_mode) ||
                status.st_rdev != device)
                continue;
            DeviceHolder holder{std::stol(pid), {}};
            std::ifstream comm(process.path() / "comm");
            std::getline(comm, holder.command);
            return holder;
        }
    }
    return std::nullopt;
}

} // namespace pupitre
