#include "controller/engine/packet_log_sink.h"

#include "controller/engine/encode_packet.h"

namespace gantrix {
namespace {

// One batch as packet-log lines, encoded on the writer thread.
class PacketLines : public LogLines {
public:
    explicit PacketLines(const Batch& batch) : batch_(batch) {}
    std::size_t count() const override {
        std::size_t packets = 0;
        forEachPacket(batch_, [&](std::string_view) { ++packets; });
        return packets;
    }
    void appendTo(std::string& text) const override { appendPacketLogLines(text, batch_); }

private:
    Batch batch_;
};

std::string cutPath(std::string path) {
    if (path.size() > PacketLogSink::kMaxPath)
        path.resize(PacketLogSink::kMaxPath);
    return path;
}

}  // namespace

void appendPacketLogLines(std::string& text, const Batch& batch) {
    forEachPacket(batch, [&](std::string_view packet) {
        text += packet;
        text += '\n';
    });
}

PacketLogSink::PacketLogSink(std::string path, LogWriter& writer)
    : writer_(writer), path_(makeLogPath(cutPath(std::move(path)))) {}

PacketLogSink::~PacketLogSink() {
    close();
}

bool PacketLogSink::open() {
    // The previous session's packets are what a crash needs: they stay as the ".1" file. A
    // second open without a close starts the file again, as the writer closes the first.
    writer_.start(path_, LogStart::KeepPrevious, std::string(kPacketLogStart));
    open_ = true;
    return true;
}

bool PacketLogSink::close() {
    if (!open_)
        return true;
    writer_.close(path_);
    open_ = false;
    return true;
}

bool PacketLogSink::send(const Frame& frame) {
    if (!open_)
        return false;
    return writer_.append(path_, std::make_unique<PacketLines>(frame.records));
}

}  // namespace gantrix
