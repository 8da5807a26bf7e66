// SPDX-License-Identifier: MIT
#include "port/usbrelay/UsbRelaySpec.h"

#include <algorithm>

namespace pupitre {
namespace {

// Parses the text after "usbrelay" into a serial and a list of relays. UsbRelaySpec::parse splits
// the fields at the colons, looksLikeRelays decides what a lone field is, and parseRelays reads
// the list, checking each item with relayNumber. What is refused comes back as nullopt, with the
// reason in `problem`.
std::optional<unsigned> relayNumber(std::string_view token)
{
    if (token.size() != 1 || token[0] < '1' || token[0] > '0' + int(UsbRelaySpec::kMaxRelays))
        return std::nullopt;
    return unsigned(token[0] - '0');
}

// Needs a comma or a single character: "2" and "1,3" are relays, but "13" is a serial. "1,,2"
// passes here too, so that parseRelays can report the empty item.
bool looksLikeRelays(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c == ',' || (c >= '1' && c <= '0' + int(UsbRelaySpec::kMaxRelays));
    }) && (text.find(',') != std::string_view::npos || text.size() == 1);
}

// The list arrives holding the default relays, so it is cleared first. The order written is kept,
// as it decides which bit drives which relay: "3,1" puts bit 0 on relay 3. After a failure the
// list is only partly filled.
bool parseRelays(std::string_view list, std::vector<unsigned>& relays, SpecProblem& problem)
{
    relays.clear();
    for (;;) {
        const std::size_t comma = list.find(',');
        // Without a comma the position is npos, and substr takes all that is left.
        const std::string_view token = list.substr(0, comma);
        if (token.empty()) {
            problem = {SpecProblem::What::EmptyItem, {}};
            return false;
        }
        const auto relay = relayNumber(token);
        if (!relay) {
            problem = {SpecProblem::What::NotARelay, std::string(token)};
            return false;
        }
        if (std::find(relays.begin(), relays.end(), *relay) != relays.end()) {
            problem = {SpecProblem::What::RelayTwice, std::string(token)};
            return false;
        }
        if (relays.size() == UsbRelaySpec::kMaxRelays) {
            problem = {SpecProblem::What::TooMany, {}};
            return false;
        }
        relays.push_back(*relay);
        if (comma == std::string_view::npos)
            return true;
        list.remove_prefix(comma + 1);
    }
}

} // namespace

std::optional<UsbRelaySpec> UsbRelaySpec::parse(std::string_view text, SpecProblem& problem)
{
    UsbRelaySpec spec;
    if (text.empty())
        return spec;
    if (text.front() != ':') {
        problem = {SpecProblem::What::TooManyParts, std::string(text)};
        return std::nullopt;
    }
    text.remove_prefix(1);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        if (looksLikeRelays(text)) {
            if (!parseRelays(text, spec.relays, problem))
                return std::nullopt;
        } else {
            spec.serial = std::string(text);
        }
        return spec;
    }
    // With two fields the second must be relays: ":ABCDE:" fails with EmptyItem, while "::1,2"
    // leaves the serial empty and sets relays 1 and 2.
    const std::string_view relays = text.substr(colon + 1);
    if (relays.find(':') != std::string_view::npos) {
        problem = {SpecProblem::What::TooManyParts, std::string(relays)};
        return std::nullopt;
    }
    spec.serial = std::string(text.substr(0, colon));
    if (!parseRelays(relays, spec.relays, problem))
        return std::nullopt;
    return spec;
}

} // namespace pupitre
