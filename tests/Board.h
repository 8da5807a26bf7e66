// SPDX-License-Identifier: MIT
#pragma once

#include "sequencer/Sequencer.h"

#include <array>
#include <string>
#include <vector>

// Lamps that remember their colours and the order in which they were set.
class Board : public pupitre::LampBoard {
public:
    void setLampFill(int position, pupitre::ColourNumber colour) override
    {
        fills.at(std::size_t(position)) = colour;
        if (journal)
            journal->push_back("lamp " + std::to_string(position) + " " + std::to_string(colour));
    }

    int litCount() const
    {
        int lit = 0;
        for (auto colour : fills)
            lit += colour != pupitre::kOffColour;
        return lit;
    }

    std::array<pupitre::ColourNumber, 3> fills{0, 0, 0};
    std::vector<std::string>* journal = nullptr;
};
