// Tests under the launcher's private X server: the display is made ready once per
// test program (the toolkit's X error handlers installed, its X libraries kept
// loaded), and helpers run the toolkit's message loop while windows settle.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ruvtest {

// True when the launcher gave this test a display.
bool has_display();

// Called once by the main of every test program, after the kernel's early start-up.
// A bare X server has no window manager, so window-protocol requests raise X errors
// (missing atoms, windows the server does not know yet) that the toolkit's handlers
// ignore; the toolkit installs them only for its own application object.
void prepare_display();

// Runs the toolkit's message loop for about this many milliseconds.
void run_loop(int milliseconds);

// Runs the loop until the condition holds (checked every 10 ms) or about
// `milliseconds` have passed; answers the condition's last value.
template <typename Condition>
bool run_loop_until(Condition condition, int milliseconds = 3000)
{
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (condition()) return true;
        run_loop(10);
    }
    return condition();
}

// Alerts as a test meets them. Without a display the kernel posts an alert's text and
// answers its first button; with one the alert is a modal window, which this answers
// with its first button while it lives, keeping the alert's text.
class AlertAnswers {
public:
    AlertAnswers();
    ~AlertAnswers();
    AlertAnswers(const AlertAnswers &) = delete;
    AlertAnswers &operator=(const AlertAnswers &) = delete;
    // The texts of the alerts answered, oldest first (none without a display).
    std::vector<std::string> texts() const;

private:
    struct Answerer;
    std::unique_ptr<Answerer> answerer_;
};

}  // namespace ruvtest
