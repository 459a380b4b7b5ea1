/*
 * Runs clsSavedCopy through a table of cases, each naming the document taken, the one compared
 * afterwards and the expected answer. The small Doc type can make its copy constructor throw,
 * which drives Take into its out-of-memory branch without using up any memory.
 */
#include "filemanager/common/saved_copy.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace toblins {
namespace {

// A document whose copy fails (out of memory) while `failCopies` is set.
struct Doc {
    static inline bool failCopies = false;
    std::string text;
    Doc() = default;
    explicit Doc(std::string t) : text(std::move(t)) {}
    // Take builds its copy through this constructor, so throwing here is enough to reach its catch
    // block.
    Doc(const Doc& other) : text(other.text) {
        if (failCopies) {
            throw std::bad_alloc();
        }
    }
    Doc& operator=(const Doc&) = default;
    bool operator==(const Doc& other) const { return text == other.text; }
};

TEST(SavedCopyTest, TellsADocumentThatDiffersFromItsLastSaveAndCountsTheUndecidedAsChanged) {
    const Doc saved("a");
    const Doc edited("b");
    // A separate object with the text of `saved`: the case passes only if values are compared, not
    // addresses.
    const Doc typedBack("a");
    struct Case {
        const char* what;
        const Doc* taken;
        bool copyFails;
        const Doc* now;
        bool differs;
    };
    const Case cases[] = {
        {"unchanged", &saved, false, &saved, false},
        {"edited", &saved, false, &edited, true},
        {"edited and typed back", &saved, false, &typedBack, false},
        {"no document either time", nullptr, false, nullptr, false},
        {"a document where there was none", nullptr, false, &saved, true},
        {"no document where there was one", &saved, false, nullptr, true},
        {"the copy failed", &saved, true, &saved, true},
    };
    for (const Case& c : cases) {
        clsSavedCopy<Doc> copy;
        Doc::failCopies = c.copyFails;
        copy.Take(c.taken);
        // The flag is shared by every Doc, so it is cleared before the next case.
        Doc::failCopies = false;
        EXPECT_EQ(copy.Differs(c.now), c.differs) << c.what;
    }
}

}  // namespace
}  // namespace toblins
