// SPDX-License-Identifier: MIT
#pragma once

#include "Colours.h"

#include <array>
#include <cstdint>
#include <string>

namespace pupitre {

class PortOutput;
class TickTimer;

// The lamps the sequencer lights, by position 0-2, left to right.
class LampBoard {
public:
    virtual void setLampFill(int position, ColourNumber colour) = 0;

protected:
    ~LampBoard() = default;
};

// The running light: which lamp is lit, which way it travels, and the byte each
// position puts on the port. It lives inside the operator window, which owns the
// lamps and the timer it is handed; every call runs on the window's event thread.
class Sequencer {
public:
    static constexpr int kLampCount = 3;
    // The lit colour of each position, left to right.
    static constexpr std::array<ColourNumber, kLampCount> kLitColours{kRed, kYellow, kGreen};

    // The step period, in milliseconds: where it starts, its bounds and the
    // step of one press of a speed button.
    static constexpr int kStartPeriodMs = 300;
    static constexpr int kMinPeriodMs = 20;
    static constexpr int kMaxPeriodMs = 5000;
    static constexpr int kPeriodStepMs = 20;
    static constexpr std::uint16_t kPortAddress = 888; // 0x378, the first parallel port
    static constexpr std::int16_t kForward = 1;
    static constexpr std::int16_t kBackward = 2;

    // One data line per lamp: red on D0, yellow on D1, green on D2.
    static constexpr std::array<std::uint8_t, kLampCount> Salidas{0x01, 0x02, 0x04};

    Sequencer(LampBoard& leds, TickTimer& tmr, PortOutput& port);

    // The period after a press of "+": one step shorter, subtracted first and
    // floored afterwards, so 20 stays 20.
    static int faster(int periodMs);
    // The period after a press of "-": one step longer, unless it is already at
    // the ceiling, which is tested before the addition.
    static int slower(int periodMs);

    // Start-up: all lamps dark, period 300 ms, forward, lamp 0 lit, its byte on
    // the port, and only then the timer enabled.
    void startUp();

    // One tick of the timer: a step in the current direction.
    void tick();

    // One step: the lit lamp goes dark, the next one in direction Dire (1
    // forward, anything else backward) lights, and its byte goes to the port.
    void Mover(std::uint8_t Dire);

    std::int16_t pos() const noexcept { return Pos; }
    std::int16_t sentido() const noexcept { return Sentido; }
    void setSentido(std::int16_t sentido) noexcept { Sentido = sentido; }
    const std::array<std::string, kLampCount>& colores() const noexcept { return Colores; }

private:
    ColourNumber litColour(std::int16_t position) const;
    void light(std::int16_t position);

    LampBoard& Leds;
    TickTimer& tmr;
    PortOutput& port;

    // A 16-bit position and direction, the colours as decimal texts read back
    // at each step, the direction narrowed with a check: kept on purpose, as
    // docs/design.md ("The names the panel keeps") says, so that an impossible
    // value is reported instead of stepping.
    std::int16_t Pos = 0;
    std::int16_t Sentido = 0;
    std::array<std::string, kLampCount> Colores;
};

} // namespace pupitre
