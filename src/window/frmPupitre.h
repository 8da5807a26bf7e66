// SPDX-License-Identifier: MIT
#pragma once

#include "sequencer/Sequencer.h"

#include <QWidget>

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QSocketNotifier;

namespace pupitre {

class Lamp;
class PortOutput;
class TickTimer;

// The operator window: three lamps, the direction buttons and the speed
// buttons, laid out at fixed places, and the step timer `tmr`. It owns the
// sequencer and binds the timer and the buttons to it. Every handler reports
// its own errors and ends the program, as nothing above the event loop could.
class frmPupitre : public QWidget, private LampBoard {
    Q_OBJECT

public:
    explicit frmPupitre(PortOutput& port, QWidget* parent = nullptr);
    ~frmPupitre() override;

    // The window's Load: start-up, run once before the window is first shown.
    // False when it failed (the failure has been reported, hasFailed() says
    // so) or when a request to stop came while the first write waited.
    bool load();

    // One step in direction Dire; what each tick of `tmr` does.
    void Mover(std::uint8_t Dire);

    // True once a handler has reported an error and asked the program to end.
    bool hasFailed() const noexcept { return failed_; }

    const Sequencer& sequencer() const noexcept { return sequencer_; }
    const Lamp& led(int position) const;

signals:
    // A handler failed and has reported it; the program is to end with status 1.
    void failed();

protected:
    // The timer goes with the window: once it is closed no step can run, even
    // while the program is still on its way out.
    void closeEvent(QCloseEvent* event) override;

private:
    void setLampFill(int position, ColourNumber colour) override;

    void tmr_Timer();
    void cmdDer_Click();
    void cmdIzq_Click();
    void cmdMas_Click();
    void cmdMen_Click();

    // Runs a handler's body; an error raised in it is reported and ends the program.
    template <typename Body> bool handle(Body&& body);
    void fail(const char* message);
    void showPeriod();
    void watchPresence();

    QGroupBox* Frame1;
    QGroupBox* Frame2;
    QGroupBox* Frame3;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* cmdIzq;
    QPushButton* cmdDer;
    QPushButton* cmdMas;
    QPushButton* cmdMen;
    std::array<Lamp*, Sequencer::kLampCount> Leds{};
    TickTimer* tmr;
    PortOutput& port_;
    QSocketNotifier* presence_ = nullptr;
    Sequencer sequencer_;
    bool failed_ = false;
};

} // namespace pupitre
