#include "controller/engine/destination_kinds.h"

namespace gantrix {

std::unique_ptr<OutputSink> makeDestination(const std::string& kind, const std::string& host,
                                            uint16_t port) {
#define GANTRIX_MAKE_DESTINATION(name) \
    if (kind == #name)                 \
        return make_##name##_destination(host, port);
    GANTRIX_DESTINATION_KINDS(GANTRIX_MAKE_DESTINATION)
#undef GANTRIX_MAKE_DESTINATION
    return nullptr;
}

std::vector<std::string> destinationKinds() {
#define GANTRIX_NAME_DESTINATION(name) #name,
    return {GANTRIX_DESTINATION_KINDS(GANTRIX_NAME_DESTINATION)};
#undef GANTRIX_NAME_DESTINATION
}

}  // namespace gantrix
