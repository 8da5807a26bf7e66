// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pupitre {

// The port a user or a machine has set, read from the XDG configuration: the
// user's file ($XDG_CONFIG_HOME/pupitre/pupitre.conf, ~/.config by default)
// first, then the machine's (pupitre/pupitre.conf in each folder of
// $XDG_CONFIG_DIRS, /etc/xdg by default). Each holds an INI line
// "port=VALUE", VALUE as --port takes it; the command line wins over both.
struct PortSetting {
    std::string file;  // where it was found
    std::string value; // as --port would take it
};

// The files looked at, in order.
std::string userSettingsFile();
std::vector<std::string> settingsFiles();

// The first file that sets a port, or nothing. A file that cannot be read
// is reported in `error` (in the user's language) rather than passed over.
std::optional<PortSetting> configuredPort(std::string& error);

// Stores `value` as the user's port. Returns false with `error` set when the
// file cannot be written.
bool rememberPort(const std::string& value, std::string& error);

} // namespace pupitre
