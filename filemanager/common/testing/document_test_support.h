#pragma once

#include "filemanager/common/temp_folder_for_tests.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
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

// Saves `doc` as the user names it and checks that exactly that file is written: "Dog<ext>" in
// a folder that holds "dog<ext>" is created beside it and the neighbour keeps its bytes; a save
// over a symbolic link that leads to another folder replaces the link's target (with its
// permissions) and the link stays a link. No temporary file is left behind.
template <typename Document>
void ExpectSaveWritesTheNamedFile(const Document& doc, const std::string& extension) {
    namespace fs = std::filesystem;
    TempFolder temp;
    const std::string upper = "Dog" + extension;
    const std::string lower = "dog" + extension;
    temp.write("show/" + lower, "the neighbour");
    ASSERT_TRUE(doc.Save(temp.file("show/" + upper)));
    EXPECT_EQ(temp.read("show/" + lower), "the neighbour") << "the neighbour was written";
    Document saved;
    EXPECT_TRUE(saved.Load(temp.file("show/" + upper))) << "nothing readable at the name chosen";

    // The link names a file of another folder, relative to its own folder.
    temp.write("shared/real" + extension, "the old target");
    ASSERT_EQ(chmod(temp.file("shared/real" + extension).c_str(), 0640), 0);
    fs::create_symlink("../shared/real" + extension, temp.file("show/Link" + extension));
    ASSERT_TRUE(doc.Save(temp.file("show/Link" + extension)));
    EXPECT_TRUE(fs::is_symlink(temp.file("show/Link" + extension))) << "the link was replaced";
    EXPECT_EQ(temp.read("shared/real" + extension), temp.read("show/" + upper))
        << "the link's target was not written";
    struct stat info;
    ASSERT_EQ(stat(temp.file("shared/real" + extension).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    for (const char* folder : {"show", "shared"}) {
        for (const auto& entry : fs::directory_iterator(temp.file(folder))) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == lower || name == upper || name == "Link" + extension ||
                        name == "real" + extension)
                << "left behind: " << entry.path();
        }
    }
}

}  // namespace toblins::testing
