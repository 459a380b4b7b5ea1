#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tools/testing/temp_folder.h"

namespace gantrix::test_services {

// A helper program a test needs, started with its standard output and error going to a log file
// in a private temporary folder. The destructor ends it (SIGTERM, then SIGKILL after a grace
// period), reaps it and removes the folder, so no service outlives its test. Should the test
// crash, the child gets SIGTERM from the kernel (parent-death signal); that signal follows the
// thread that called spawn, so spawn from a thread that lives as long as the service (in a test,
// the main thread).
class ChildProcess {
public:
    // Creates the private folder; the process is started by spawn(). `tag` names the folder.
    explicit ChildProcess(const std::string& tag);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (looked up in PATH) with the arguments. `keepOpen` is a descriptor the child
    // inherits under the same number (e.g. Xvfb's -displayfd pipe); -1 for none. False with
    // error() set when the folder could not be made or the program could not be started.
    bool spawn(const std::vector<std::string>& argv, int keepOpen = -1);

    // True while the child has not exited; reaps it when it has.
    bool alive();
    // Ends the child now (as the destructor does); does nothing when none runs.
    void terminate();

    pid_t pid() const { return pid_; }
    const std::string& folder() const { return folder_.path(); }
    const std::string& error() const { return error_; }
    // The last few hundred characters of the child's output, for failure messages.
    std::string outputTail() const;
    // How the child ended, e.g. "exited with status 1"; empty while it runs.
    const std::string& exitDescription() const { return exitDescription_; }

private:
    void noteExit(int status);

    TempFolder folder_;
    std::string logPath_;
    std::string error_;
    std::string exitDescription_;
    pid_t pid_ = -1;
};

}  // namespace gantrix::test_services
