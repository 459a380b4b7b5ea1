/*
 * Passes each question about a number's text to the shared filerules code, so these functions hold
 * no number rules of their own.
 */
#include "filemanager/common/number_text.h"

#include "filemanager/common/vector_text.h"
#include "filerules/number_text.h"

namespace toblins {

bool ScanFloatText(std::string_view text, float& value, std::size_t& consumed) {
    return filerules::scanFloat(text, value, consumed);
}

bool IsNumberText(std::string_view text) {
    return filerules::isNumberText(text);
}

bool IsPortText(std::string_view text) {
    return filerules::isPortText(text);
}

bool ScanVectorText(std::string_view text, float& x, float& y, float& z) {
    filerules::Vector3f vector;
    // The scan fills a local vector, so a refused text such as "1,2" leaves x, y and z untouched.
    if (!filerules::scanVector(text, vector)) {
        return false;
    }
    x = vector.x;
    y = vector.y;
    z = vector.z;
    return true;
}

}  // namespace toblins
