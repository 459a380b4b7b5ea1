#pragma once

#include <string>
#include <string_view>

#include "preview/model/lta_text.h"
#include "preview/model/model.h"

// The reader of a LithTech model text file (.lta) for drawing: the hierarchy's transforms with
// their model-space matrices, every shape's mesh with its skin weights, and the animations'
// parent-relative keys. Sections it does not draw from (materials, normals, texture coordinates,
// level-of-detail groups) are passed over.
namespace gantrix::preview {

// Reads the model file at `path` into `model`. False, with `error` naming the file, the line and
// what was expected there, when the file cannot be read or breaks the form.
bool readModel(const std::string& path, Model& model, LtaError& error);

// The same over text held in memory; `file` names it in errors.
bool readModelText(std::string_view text, const std::string& file, Model& model, LtaError& error);

}  // namespace gantrix::preview
