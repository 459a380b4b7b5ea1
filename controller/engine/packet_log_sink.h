#pragma once

#include <cstdio>
#include <string>

#include "controller/engine/output_sink.h"

namespace gantrix {

// Appends every packet as one line to a log file that each session starts afresh; the previous
// session's file is kept as "<path>.1", and a file that passes the rotation limit goes there too.
// Touched only by the polling thread after construction.
class PacketLogSink : public OutputSink {
public:
    static constexpr size_t kMaxPath = 255;

    // Copies the path (cut to 255 characters); opens nothing.
    explicit PacketLogSink(std::string path);
    ~PacketLogSink() override;
    PacketLogSink(const PacketLogSink&) = delete;
    PacketLogSink& operator=(const PacketLogSink&) = delete;

    // Keeps an existing file as "<path>.1" (replacing an older one), creates the file anew and
    // writes "logfile started!\n\n".
    bool open() override;
    // Closes the file when one is open.
    bool close() override;
    // Writes each packet of the batch as one flushed line; nothing when the file is not open.
    bool send(const Batch& batch) override;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

}  // namespace gantrix
