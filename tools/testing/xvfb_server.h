#pragma once

#include <memory>
#include <string>

namespace gantrix::test_services {

class ChildProcess;

// A private X server for one test: `Xvfb -displayfd <fd> -screen 0 1280x1024x24 -nolisten tcp`,
// which picks a free display number itself, so tests running in parallel never share a display.
// The constructor returns once the server accepts connections (or has failed); the destructor
// ends and reaps it.
//
//     XvfbServer xvfb;
//     ASSERT_TRUE(xvfb.running()) << xvfb.error();
//     setenv("DISPLAY", xvfb.display().c_str(), 1);
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // True when the server started and has not exited since.
    bool running() const;
    // The display name, e.g. ":57"; empty when the server did not start.
    const std::string& display() const { return display_; }
    // Why the server could not start (with the end of its output); empty when it started.
    const std::string& error() const { return error_; }

    // Ends the server now. Its display number is free again at once and may be given to another
    // test's server: to point a client at "no server", use an UnusedDisplay.
    void stop();

private:
    std::unique_ptr<ChildProcess> process_;
    std::string display_;
    std::string error_;
};

}  // namespace gantrix::test_services
