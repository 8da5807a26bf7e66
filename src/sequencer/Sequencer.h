#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pupitre {

class PortOutput;
class TickTimer;

// A colour as the panel numbers it: 0x00BBGGRR, red in the low byte.
using ColourNumber = std::uint32_t;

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
    static constexpr ColourNumber kOffColour = 12632256; // 0xC0C0C0, light grey
    static constexpr int kStartPeriodMs = 300;
    static constexpr std::uint16_t kPortAddress = 888; // 0x378, the first parallel port
    static constexpr std::int16_t kForward = 1;
    static constexpr std::int16_t kBackward = 2;

    // One data line per lamp: red on D0, yellow on D1, green on D2.
    static constexpr std::array<std::uint8_t, kLampCount> Salidas{0x01, 0x02, 0x04};

    Sequencer(LampBoard& leds, TickTimer& tmr, PortOutput& port);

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

    std::int16_t Pos = 0;
    std::int16_t Sentido = 0;
    // The lit colour of each lamp, kept as decimal text and read back at each step.
    std::array<std::string, kLampCount> Colores;
};

} // namespace pupitre
