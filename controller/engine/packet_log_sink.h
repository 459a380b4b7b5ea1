#pragma once

#include <string>
#include <string_view>

#include "controller/diag/log_writer.h"
#include "controller/engine/output_sink.h"

namespace gantrix {

// The first text of every packet log file.
constexpr std::string_view kPacketLogStart = "logfile started!\n\n";
// Appends the packet-log lines of one batch to `text`: each packet of it as one line.
void appendPacketLogLines(std::string& text, const Batch& batch);

// Appends every packet as one line to a log file that each session starts afresh; the previous
// session's file is kept as "<path>.1", and a file that passes the rotation limit goes there too.
// The file is written by the log writer's thread: the polling thread only queues the batches, and
// their packet texts are encoded there. Touched only by the polling thread after construction.
class PacketLogSink : public OutputSink {
public:
    static constexpr size_t kMaxPath = 255;

    // Copies the path (cut to 255 characters); opens nothing.
    explicit PacketLogSink(std::string path, LogWriter& writer = LogWriter::shared());
    ~PacketLogSink() override;
    PacketLogSink(const PacketLogSink&) = delete;
    PacketLogSink& operator=(const PacketLogSink&) = delete;

    // Has the writer keep an existing file as "<path>.1" (replacing an older one), create the file
    // anew and write "logfile started!\n\n".
    bool open() override;
    // Has the writer close the file when one is open.
    bool close() override;
    // Queues each packet of the frame's records as one line; false when the writer's queue was
    // full (the batch is counted as dropped). Nothing when the sink is not open.
    bool send(const Frame& frame) override;

    const std::string& path() const { return *path_; }

private:
    LogWriter& writer_;
    LogPath path_;
    bool open_ = false;
};

}  // namespace gantrix
