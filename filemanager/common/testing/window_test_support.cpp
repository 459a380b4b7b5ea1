#include "filemanager/common/testing/window_test_support.h"

#include <fstream>
#include <sstream>

namespace toblins::testing {

void WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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
