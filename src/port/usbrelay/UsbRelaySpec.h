// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pupitre {

// Why a written port value cannot be used, for the command line's message.
struct SpecProblem {
    enum class What {
        None,
        EmptyItem,    // an empty relay between commas
        NotARelay,    // `item` is no relay number
        RelayTwice,   // `item` is named twice
        TooMany,      // more relays than bits in a byte
        TooManyParts, // more fields than the form has
        BadDevice     // `item` is none of the forms that name an FTDI chip
    };
    What what = What::None;
    std::string item; // the text it is about, as written
};

// The relay module and its relays, as chosen with --port=usbrelay[:SERIAL][:RELAYS].
// Bit k of a byte goes to relays[k] (numbered from 1, as on the module).
struct UsbRelaySpec {
    static constexpr unsigned kMaxRelays = 8; // what the module's report can say
    static constexpr unsigned kLampRelays[] = {1, 2, 3};

    std::string serial; // empty: the only module present
    std::vector<unsigned> relays{std::begin(kLampRelays), std::end(kLampRelays)};

    bool operator==(const UsbRelaySpec&) const = default;

    // Parses what follows "usbrelay" (empty, or ":..."). A single field is the
    // relays when it reads as a list of relay numbers, and the serial
    // otherwise: a module's serial has five characters, never a comma.
    static std::optional<UsbRelaySpec> parse(std::string_view text, SpecProblem& problem);
};

} // namespace pupitre
