#include "controller/app/program_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerGantrixResources() {
    Q_INIT_RESOURCE(gantrix);
}

namespace gantrix {

void initProgramResources() {
    static const bool registered = (registerGantrixResources(), true);
    (void)registered;
}

}  // namespace gantrix
