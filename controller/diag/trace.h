#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "controller/diag/log_writer.h"

// The controller's two trace functions. Both always run and both fail silently: a trace that cannot
// be delivered is lost and nothing else happens.
namespace gantrix {

// Appends the formatted text and one line end to "debug.txt" in the log folder. The line is queued
// for the log writer (LogWriter::shared), which opens the file for each batch of lines and closes
// it after, so a file deleted meanwhile is made again; the caller never waits on the disk.
void traceToFile(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Queues several prepared trace lines (each already ending in its line end) as one record, so the
// file holds exactly what one traceToFile call per line would leave.
void appendTraceLines(std::string_view lines);
// The same with lines the writer thread formats: the polling thread queues a cycle's events so.
void appendTraceLines(std::unique_ptr<LogLines> lines);

// Returns once every log line queued before the call (by any thread) is in its file.
void flushLogs();

// Sends the formatted text (at most 1023 characters) as one datagram to the debug-output viewer's
// local socket, looked up anew for every message. With no viewer listening the text is dropped.
void traceToWindow(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the debug-output viewer listens: "$XDG_RUNTIME_DIR/gantrix-debugout.sock", or the same name
// in the log folder when XDG_RUNTIME_DIR is unset.
std::string debugOutputSocketPath();

}  // namespace gantrix
