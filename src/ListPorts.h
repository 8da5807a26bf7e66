// SPDX-License-Identifier: MIT
#pragma once

#include "Options.h"
#include "port/PortList.h"

#include <string>

namespace pupitre {

// What `pupitre --list-ports` prints: one line for each port, its --port
// value first, then what it is; and which port a run without --port drives.
std::string portListingText(const PortListing& listing, const Options& options);

} // namespace pupitre
