/*
 * Defines the model text fixture as a raw string, which keeps its quotes and line breaks
 * unescaped.
 */
#include "filemanager/common/testing/window_test_support.h"

namespace toblins::testing {

// Only idle has every entry: walk lacks interp-time, and wave lacks dims as well.
const char* const kPuppetModelLta = R"((lt-model-0
	(on-load-cmds (
		(anim-bindings (
			(anim-binding
				(name "idle" )
				(dims (1.000000 1.000000 1.000000 ))
				(interp-time 200 )
			 )
			(anim-binding
				(name "walk" )
				(dims (1.000000 1.000000 1.000000 ))
			 )
			(anim-binding
				(name "wave" )
			 )))
		(set-node-flags (
			("root" 0 )
			("Head" 0 )
			("arm" 0 )))
		(add-deformer
			(skel-deformer
				(target "bodyShape" )
				(influences ("root" "Head" ))))
	))
)
)";

}  // namespace toblins::testing
