#pragma once

#include <string>
#include <string_view>

// The controller's two trace functions. Both always run and both fail silently: a trace that cannot
// be delivered is lost and nothing else happens.
namespace gantrix {

// Appends the formatted text and one line end to "debug.txt" in the log folder. The file is opened
// and closed for every call (no handle is shared between the window and the polling thread), and is
// created again when it was deleted meanwhile.
void traceToFile(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends several prepared trace lines (each already ending in its line end) with one open and
// close of "debug.txt": the polling thread writes a whole cycle's event lines this way, so the file
// holds exactly what one traceToFile call per line would leave, at a fraction of the cost.
void appendTraceLines(std::string_view lines);

// Sends the formatted text (at most 1023 characters) as one datagram to the debug-output viewer's
// local socket, looked up anew for every message. With no viewer listening the text is dropped.
void traceToWindow(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the debug-output viewer listens: "$XDG_RUNTIME_DIR/gantrix-debugout.sock", or the same name
// in the log folder when XDG_RUNTIME_DIR is unset.
std::string debugOutputSocketPath();

}  // namespace gantrix
