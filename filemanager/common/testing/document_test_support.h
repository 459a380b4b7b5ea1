#pragma once

#include "filemanager/common/temp_folder_for_tests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Helpers of the document tests (RGD, SSF and RGM files).
namespace toblins::testing {

// A file text that a document's Load must refuse, named by what is wrong with it.
struct RefusedText {
    std::string name;
    std::string text;
};

// Writes each text in turn to `fileName` inside `temp` and expects a fresh Document to refuse to
// load it (the failure names the case); a file of that folder that does not exist,
// `missingName`, must be refused as well.
template <typename Document>
void ExpectEachLoadRefused(const TempFolder& temp, const std::string& fileName,
                           const std::string& missingName, const std::vector<RefusedText>& cases) {
    for (const RefusedText& c : cases) {
        temp.write(fileName, c.text);
        Document doc;
        EXPECT_FALSE(doc.Load(temp.file(fileName))) << c.name;
    }
    Document doc;
    EXPECT_FALSE(doc.Load(temp.file(missingName))) << "a missing file";
}

}  // namespace toblins::testing
