#include "controller/engine/packet_log_sink.h"

#include "controller/diag/log_rotation.h"
#include "controller/engine/encode_packet.h"

namespace gantrix {

PacketLogSink::PacketLogSink(std::string path) : path_(std::move(path)) {
    if (path_.size() > kMaxPath)
        path_.resize(kMaxPath);
}

PacketLogSink::~PacketLogSink() {
    close();
}

bool PacketLogSink::open() {
    close();  // a sink opened twice without a close must not leak its first file
    // The previous session's packets are what a crash needs: they stay as the ".1" file.
    keepAsPrevious(path_);
    file_ = std::fopen(path_.c_str(), "w");
    if (file_ == nullptr)
        return false;
    std::fputs("logfile started!\n\n", file_);
    std::fflush(file_);
    return true;
}

bool PacketLogSink::close() {
    if (file_ == nullptr)
        return true;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
}

bool PacketLogSink::send(const Batch& batch) {
    if (file_ == nullptr)
        return false;
    bool written = true;
    forEachPacket(batch, [&](std::string_view packet) {
        written &= std::fwrite(packet.data(), 1, packet.size(), file_) == packet.size();
        written &= std::fputc('\n', file_) != EOF;
    });
    written &= std::fflush(file_) == 0;
    rotateIfFull(file_, path_);
    return written;
}

}  // namespace gantrix
