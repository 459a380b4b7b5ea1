#pragma once

#include <utility>

#include "controller/engine/frame.h"

namespace gantrix::testing {

// A frame of the given records, as the polling thread hands one to a sink.
inline Frame frameOf(Batch records, uint64_t cycle = 0) {
    Frame frame;
    frame.cycle = cycle;
    frame.records = std::move(records);
    return frame;
}

}  // namespace gantrix::testing
