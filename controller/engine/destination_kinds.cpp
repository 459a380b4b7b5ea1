/*
 * Expands the header's list of kinds into a table of descriptor pointers, which the default and
 * the lookup by id both read.
 */
#include "controller/engine/destination_kinds.h"

namespace gantrix {

DestinationKinds destinationKinds() {
// KIND(udp) becomes `&udpDestinationKind(),`, so the table keeps the list's order.
#define GANTRIX_LIST_DESTINATION(name) &name##DestinationKind(),
    static const DestinationKind* const kKinds[] = {
        GANTRIX_DESTINATION_KINDS(GANTRIX_LIST_DESTINATION)};
#undef GANTRIX_LIST_DESTINATION
    return kKinds;
}

const DestinationKind& defaultDestinationKind() {
    return *destinationKinds().front();
}

std::unique_ptr<OutputSink> makeDestination(const std::string& id, const std::string& host,
                                            uint16_t port) {
    const DestinationKind* kind = findDestinationKind(destinationKinds(), id);
    return kind == nullptr ? nullptr : kind->make(host, port);
}

}  // namespace gantrix
