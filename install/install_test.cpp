// The installed programs as a user meets them: every file in its place under the prefix (and
// nothing outside bin/ and share/), desktop entries and metadata the desktop's validators accept,
// the show's file types opening their programs with the file as a double-click would, --version
// and --help answered by every program without starting it, and the installed controller playing
// the installed demo show from a folder that has nothing of the show in it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/testing/temp_folder.h"

#ifdef GANTRIX_WINDOW_PROGRAMS
#include "controller/engine/testing/udp_receiver.h"
#include "tools/testing/child_process.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/xvfb_server.h"

// Xlib's macros clash with GoogleTest's names, so it comes after it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

namespace gantrix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_services::readFile;

const std::string kPrefix = GANTRIX_TEST_PREFIX;

std::vector<std::string> installedPrograms() {
    std::vector<std::string> programs;
    std::istringstream list(GANTRIX_INSTALLED_PROGRAMS);
    for (std::string name; std::getline(list, name, ',');) programs.push_back(name);
    return programs;
}

struct Finished {
    std::string how;  // "exited with status N", "killed by signal N", "still running"
    std::string out;
    std::string err;
};

// Runs a program in `folder` with its output in files there; a program still running after ten
// seconds (one that opened a window or listens) is killed and reported as still running.
Finished run(const std::vector<std::string>& argv, const std::string& folder) {
    const std::string outPath = folder + "/stdout.txt", errPath = folder + "/stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0 || !freopen(outPath.c_str(), "w", stdout) ||
            !freopen(errPath.c_str(), "w", stderr))
            _exit(126);
        std::vector<char*> args;
        for (const std::string& argument : argv)
            args.push_back(const_cast<char*>(argument.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    Finished finished;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            finished.how = "still running";
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    if (finished.how.empty()) {
        finished.how = WIFEXITED(status)
                           ? "exited with status " + std::to_string(WEXITSTATUS(status))
                           : "killed by signal " + std::to_string(WTERMSIG(status));
    }
    finished.out = readFile(outPath);
    finished.err = readFile(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return finished;
}

TEST(InstallTest, EveryFileIsInItsPlaceAndNothingLiesOutsideBinAndShare) {
    std::vector<std::string> expected{
        "share/gantrix/demo/demo.gxs",   "share/gantrix/demo/stage.ssf",
        "share/gantrix/demo/toblin.rgm", "share/gantrix/demo/models/toblin.lta",
        "share/doc/gantrix/copyright",   "share/doc/gantrix/changelog.gz"};
    for (const std::string& program : installedPrograms()) {
        expected.push_back("bin/" + program);
        expected.push_back("share/man/man1/" + program + ".1.gz");
    }
#ifdef GANTRIX_WINDOW_PROGRAMS
    for (const char* path :
         {"share/gantrix/graphics/joystick/joy-but-0.bmp",
          "share/gantrix/graphics/joystick/midi16.bmp",
          "share/applications/org.gantrix.Gantrix.desktop",
          "share/applications/org.gantrix.ToblinsFileManager.desktop",
          "share/metainfo/org.gantrix.Gantrix.metainfo.xml",
          "share/metainfo/org.gantrix.ToblinsFileManager.metainfo.xml",
          "share/icons/hicolor/scalable/apps/gantrix.svg",
          "share/icons/hicolor/scalable/apps/toblinsfilemanager.svg",
          "share/icons/hicolor/64x64/apps/gantrix.png", "share/mime/packages/gantrix.xml",
          "share/systemd/user/gantrix-show@.service"})
        expected.push_back(path);
#endif
    for (const std::string& path : expected) {
        EXPECT_TRUE(fs::is_regular_file(kPrefix + "/" + path)) << "not installed: " << path;
    }
    for (const std::string& program : installedPrograms()) {
        const auto permissions = fs::status(kPrefix + "/bin/" + program).permissions();
        EXPECT_NE(permissions & fs::perms::others_exec, fs::perms::none) << program;
    }
    for (const auto& entry : fs::recursive_directory_iterator(kPrefix)) {
        if (!entry.is_regular_file())
            continue;
        const std::string path = fs::relative(entry.path(), kPrefix).string();
        EXPECT_TRUE(path.starts_with("bin/") || path.starts_with("share/")) << path;
        if (path.starts_with("bin/")) {
            EXPECT_NE(std::find(expected.begin(), expected.end(), path), expected.end())
                << "a program that is not one of ours: " << path;
        }
    }
}

#ifdef GANTRIX_WINDOW_PROGRAMS
std::string describe(test_services::ChildProcess& program) {
    return program.exitDescription() + "\n" + readFile(program.folder() + "/output.log");
}

// The value of `key` in a desktop entry's text; empty when it has none.
std::string desktopValue(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(key + "="))
            return line.substr(key.size() + 1);
    }
    return {};
}

TEST(InstallTest, DesktopEntriesAndMetadataPassTheValidatorsAndNameInstalledFiles) {
    test_services::TempFolder folder("install-validate");
    const struct {
        std::string id, program;
    } applications[] = {{"org.gantrix.Gantrix", "gantrix"},
                        {"org.gantrix.ToblinsFileManager", "toblinsfilemanager"}};
    for (const auto& application : applications) {
        const std::string desktop = kPrefix + "/share/applications/" + application.id + ".desktop";
        const std::string metainfo =
            kPrefix + "/share/metainfo/" + application.id + ".metainfo.xml";
        const Finished entryCheck = run({"/usr/bin/desktop-file-validate", desktop}, folder.path());
        EXPECT_EQ(entryCheck.how, "exited with status 0") << entryCheck.out << entryCheck.err;
        EXPECT_EQ(entryCheck.out + entryCheck.err, "") << "warnings count as faults";
        const Finished metadataCheck =
            run({"/usr/bin/appstreamcli", "validate", "--no-net", "--no-color", metainfo},
                folder.path());
        EXPECT_EQ(metadataCheck.how, "exited with status 0")
            << metadataCheck.out << metadataCheck.err;

        // What the entry starts and shows is what was installed.
        const std::string entry = readFile(desktop);
        const std::string exec = desktopValue(entry, "Exec");
        EXPECT_EQ(exec.substr(0, exec.find(' ')), application.program);
        const std::string icon = desktopValue(entry, "Icon");
        EXPECT_TRUE(
            fs::is_regular_file(kPrefix + "/share/icons/hicolor/scalable/apps/" + icon + ".svg"))
            << icon;
        const std::string metadata = readFile(metainfo);
        EXPECT_NE(metadata.find("<launchable type=\"desktop-id\">" + application.id + ".desktop<"),
                  std::string::npos);
        EXPECT_NE(metadata.find("<release version=\"" GANTRIX_EXPECTED_VERSION "\""),
                  std::string::npos);
    }
}
#endif

#ifdef GANTRIX_WINDOW_PROGRAMS
// What the desktop makes of the installed file types: shared-mime-info's own compiler reads the
// package file into a scratch database; its globs file maps each pattern to a type.
std::map<std::string, std::string> typesOfGlobs(const std::string& scratch) {
    // The scratch folder is one the desktop would search, so the compiler has no note about it.
    setenv("XDG_DATA_HOME", scratch.c_str(), 1);
    fs::create_directories(scratch + "/mime/packages");
    fs::copy_file(kPrefix + "/share/mime/packages/gantrix.xml",
                  scratch + "/mime/packages/gantrix.xml");
    const Finished compiled = run({"/usr/bin/update-mime-database", scratch + "/mime"}, scratch);
    EXPECT_EQ(compiled.how, "exited with status 0") << compiled.err;
    EXPECT_EQ(compiled.out + compiled.err, "") << "warnings count as faults";
    std::map<std::string, std::string> types;
    std::istringstream globs(readFile(scratch + "/mime/globs2"));
    for (std::string line; std::getline(globs, line);) {
        // weight:type:pattern
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (!line.starts_with("#") && second != std::string::npos)
            types[line.substr(second + 1)] = line.substr(first + 1, second - first - 1);
    }
    return types;
}

// The ids of the installed desktop entries whose MimeType lists `type`.
std::vector<std::string> entriesOpening(const std::string& type) {
    std::vector<std::string> ids;
    for (const auto& file : fs::directory_iterator(kPrefix + "/share/applications")) {
        const std::string types = ";" + desktopValue(readFile(file.path()), "MimeType");
        if (types.find(";" + type + ";") != std::string::npos)
            ids.push_back(file.path().stem().string());
    }
    return ids;
}

// The names of the windows shown on `display` (top-level, mapped); without a window manager
// they are the root window's children.
std::vector<std::string> shownWindowNames(Display* display) {
    std::vector<std::string> names;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return names;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && XFetchName(display, children[i], &name) && name) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return names;
}

// A double-click on a show file: its type from the installed package file, the one desktop entry
// that opens that type, and that entry's command with the file in place of %f, which must open
// the file in the program's window (its title names the file).
TEST(InstallTest, TheShowsFilesOpenInTheirProgramsAsADoubleClickOpensThem) {
    test_services::JackLock jackTurn;  // the controller's MIDI device opens a JACK client
    ASSERT_TRUE(jackTurn.held()) << jackTurn.error();
    test_services::TempFolder scratch("install-mime"), state("install-state"),
        runtime("install-runtime"), home("install-home");
    const std::string absent = "gantrix-absent-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", absent.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    test_services::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.running()) << "Xvfb is needed: " << xvfb.error();
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    Display* display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);

    const std::map<std::string, std::string> types = typesOfGlobs(scratch.path());
    const std::string demo = kPrefix + "/share/gantrix/demo/";
    const struct {
        std::string file, entry, title;
    } cases[] = {
        {"demo.gxs", "org.gantrix.Gantrix", "demo.gxs - Gantrix"},
        {"toblin.rgm", "org.gantrix.ToblinsFileManager", "Toblin Mapping Manager - toblin.rgm"},
        {"stage.ssf", "org.gantrix.ToblinsFileManager", "Stage Scene File Manager - stage.ssf"},
        {"show.rgd", "org.gantrix.ToblinsFileManager",
         "Toblin Performance Descriptor Manager - show.rgd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string pattern = "*" + c.file.substr(c.file.rfind('.'));
        ASSERT_EQ(types.count(pattern), 1u) << "no type for " << pattern;
        const std::string& type = types.at(pattern);
        ASSERT_EQ(entriesOpening(type), std::vector<std::string>{c.entry}) << type;

        const std::string entry = readFile(kPrefix + "/share/applications/" + c.entry + ".desktop");
        std::vector<std::string> command;
        std::istringstream exec(desktopValue(entry, "Exec"));
        for (std::string word; exec >> word;)
            command.push_back(word == "%f" ? demo + c.file : word);
        ASSERT_FALSE(command.empty());
        command.front() = kPrefix + "/bin/" + command.front();
        ASSERT_NE(std::find(command.begin(), command.end(), demo + c.file), command.end())
            << "the entry's command does not take the file";

        test_services::ChildProcess program("install-open");
        ASSERT_TRUE(program.spawn(command)) << program.error();
        const auto started = std::chrono::steady_clock::now();
        std::vector<std::string> shown;
        while (program.alive() && std::chrono::steady_clock::now() - started < 20s) {
            shown = shownWindowNames(display);
            if (std::find(shown.begin(), shown.end(), c.title) != shown.end())
                break;
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.title), shown.end())
            << ::testing::PrintToString(shown) << "\n"
            << describe(program);
    }
    XCloseDisplay(display);
}
#endif

TEST(InstallTest, ManualPagesFormatWithoutWarnings) {
    test_services::TempFolder folder("install-man");
    for (const std::string& program : installedPrograms()) {
        // Installed compressed, as man reads them.
        const Finished unpacked =
            run({"/bin/gzip", "-d", "-c", kPrefix + "/share/man/man1/" + program + ".1.gz"},
                folder.path());
        ASSERT_EQ(unpacked.how, "exited with status 0") << program << unpacked.err;
        const std::string page = folder.write(program + ".1", unpacked.out);
        const Finished formatted =
            run({"/usr/bin/groff", "-man", "-ww", "-Tascii", "-P-cbou", page}, folder.path());
        EXPECT_EQ(formatted.how, "exited with status 0") << program << formatted.err;
        EXPECT_EQ(formatted.err, "") << program;
        EXPECT_NE(formatted.out.find("--version"), std::string::npos) << program;
        EXPECT_NE(formatted.out.find(GANTRIX_EXPECTED_VERSION), std::string::npos) << program;
        fs::remove(page);
    }
}

TEST(InstallTest, TheChangelogNamesThisVersionAndTheCopyrightFileTheLicense) {
    test_services::TempFolder folder("install-doc");
    const Finished changelog =
        run({"/bin/gzip", "-d", "-c", kPrefix + "/share/doc/gantrix/changelog.gz"}, folder.path());
    ASSERT_EQ(changelog.how, "exited with status 0") << changelog.err;
    EXPECT_TRUE(changelog.out.starts_with("gantrix (" GANTRIX_EXPECTED_VERSION ") "))
        << changelog.out;
    const std::string copyright = readFile(kPrefix + "/share/doc/gantrix/copyright");
    EXPECT_TRUE(copyright.starts_with(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    EXPECT_NE(copyright.find("\nLicense: GPL-3.0-or-later\n"), std::string::npos);
    EXPECT_NE(copyright.find("/usr/share/common-licenses/GPL-3"), std::string::npos);
}

// With no display to reach, a window program that made its window before answering would fail;
// with a private log and runtime folder, one that opened a log or a socket would leave it there.
class InstalledProgramOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        setenv("HOME", home.path().c_str(), 1);
    }
    void TearDown() override {
        for (const auto* folder : {&state, &runtime, &home, &work})
            EXPECT_TRUE(fs::is_empty(folder->path())) << "written by a program: " << folder->path();
    }

    test_services::TempFolder state{"install-state"}, runtime{"install-runtime"},
        home{"install-home"}, work{"install-work"};
};

TEST_F(InstalledProgramOptionsTest, EveryProgramAnswersVersionAndHelpAndRefusesAnUnknownOption) {
    for (const std::string& program : installedPrograms()) {
        SCOPED_TRACE(program);
        const std::string path = kPrefix + "/bin/" + program;

        const Finished version = run({path, "--version"}, work.path());
        EXPECT_EQ(version.how, "exited with status 0") << version.err;
        EXPECT_EQ(version.out, program + " " + GANTRIX_EXPECTED_VERSION + "\n");
        EXPECT_EQ(version.err, "");

        const Finished help = run({path, "--help"}, work.path());
        EXPECT_EQ(help.how, "exited with status 0") << help.err;
        EXPECT_TRUE(help.out.starts_with("usage: " + program)) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");

        const Finished wrong = run({path, "--no-such-option"}, work.path());
        EXPECT_EQ(wrong.how, "exited with status 2") << wrong.err;
        EXPECT_EQ(wrong.out, "");
        EXPECT_EQ(wrong.err, program + ": unknown option --no-such-option\n" + help.out);
    }
}

#ifdef GANTRIX_WINDOW_PROGRAMS
// The demo setting links the space bar to Toblin's "Wave hello"; a press on a private X server
// must reach a receiver of ours as a packet, with the program started in an empty folder.
TEST(InstallTest, TheInstalledControllerPlaysTheInstalledDemoShowFromAnUnrelatedFolder) {
    test_services::JackLock jackTurn;  // the MIDI device opens a JACK client
    ASSERT_TRUE(jackTurn.held()) << jackTurn.error();
    test_services::TempFolder elsewhere("install-elsewhere"), state("install-state"),
        runtime("install-runtime");
    const std::string absent = "gantrix-absent-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", absent.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    test_services::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.running()) << "Xvfb is needed: " << xvfb.error();
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    testing::UdpReceiver receiver;

    const fs::path before = fs::current_path();
    fs::current_path(elsewhere.path());
    test_services::ChildProcess gantrix("install-gantrix");
    const bool spawned = gantrix.spawn({kPrefix + "/bin/gantrix", "--headless",
                                        kPrefix + "/share/gantrix/demo/demo.gxs", "--server",
                                        "127.0.0.1:" + std::to_string(receiver.port())});
    fs::current_path(before);
    ASSERT_TRUE(spawned) << gantrix.error();

    const auto started = std::chrono::steady_clock::now();
    while (readFile(gantrix.folder() + "/output.log").find("Session started") ==
               std::string::npos &&
           gantrix.alive() && std::chrono::steady_clock::now() - started < 20s)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(gantrix.alive()) << describe(gantrix);

    Display* typist = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(typist, nullptr);
    constexpr unsigned int kSpaceKeyCode = 65;
    XTestFakeKeyEvent(typist, kSpaceKeyCode, True, CurrentTime);
    XFlush(typist);
    const auto press = receiver.receive(10s);
    XTestFakeKeyEvent(typist, kSpaceKeyCode, False, CurrentTime);
    XFlush(typist);
    XCloseDisplay(typist);
    ASSERT_TRUE(press.has_value()) << describe(gantrix);
    EXPECT_EQ(*press, "{02:00:01:1.0;}");

    kill(gantrix.pid(), SIGTERM);
    const auto stopping = std::chrono::steady_clock::now();
    while (gantrix.alive() && std::chrono::steady_clock::now() - stopping < 20s)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(gantrix.exitDescription(), "exited with status 0") << describe(gantrix);
    EXPECT_NE(readFile(state.path() + "/gantrix/packetlog.txt").find("{02:00:01:1.0;}"),
              std::string::npos);
    // The folder it was started from is none of the program's business.
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}
#endif

}  // namespace
}  // namespace gantrix
