#pragma once

#include <string>

namespace gantrix::test_services {

// An X display name no server answers, held for the lifetime of the object.
//
// A display number freed by a stopped Xvfb is soon picked again by an Xvfb of a test running in
// parallel, so "the display of a stopped server" may well be another test's live display. This
// object instead binds the display's abstract socket without listening on it: an Xvfb looking for
// a free number skips it, and a client connecting to it is refused at once.
//
//     UnusedDisplay unused;
//     ASSERT_TRUE(unused.held()) << unused.error();
//     setenv("DISPLAY", unused.display().c_str(), 1);
class UnusedDisplay {
public:
    UnusedDisplay();
    ~UnusedDisplay();
    UnusedDisplay(const UnusedDisplay&) = delete;
    UnusedDisplay& operator=(const UnusedDisplay&) = delete;

    bool held() const { return socket_ >= 0; }
    // The display name, e.g. ":900"; empty when no number could be held.
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

private:
    int socket_ = -1;
    std::string display_;
    std::string error_;
};

}  // namespace gantrix::test_services
