#pragma once

#include <functional>
#include <memory>
#include <new>
#include <optional>

// Whether an editor's document differs from its file, decided in memory: the document as it was
// last opened, made or saved is kept as a copy and compared field by field with the document of
// the moment. Every field a save writes is compared, so a change counts whichever control made
// it, and a change taken back by hand counts as none. No file is written for it.
namespace toblins {

template <typename Document>
class clsSavedCopy {
public:
    // The document of the moment (null: no document) is the one in its file from now on.
    void Take(const Document* doc) noexcept {
        try {
            saved_.reset();
            if (doc != nullptr) {
                saved_.emplace(*doc);
            }
            known_ = true;
        } catch (const std::bad_alloc&) {
            // Without the copy nothing can be decided: the document counts as changed.
            saved_.reset();
            known_ = false;
        }
    }

    // True when `doc` differs from the copy, or when the copy could not be taken.
    bool Differs(const Document* doc) const noexcept {
        if (!known_) {
            return true;
        }
        if (doc == nullptr || !saved_) {
            return doc != nullptr || saved_.has_value();
        }
        return !(*doc == *saved_);
    }

private:
    std::optional<Document> saved_;
    bool known_ = true;
};

// The two questions the unsaved-work check asks of a window's document.
struct clsSavedState {
    std::function<void()> markSaved;  // the document of the moment is the one in its file
    std::function<bool()> differs;    // whether the document differs from its file
};

// The saved state of the document held in `doc` (which must outlive the result).
template <typename Document>
clsSavedState SavedStateOf(const std::unique_ptr<Document>& doc) {
    auto copy = std::make_shared<clsSavedCopy<Document>>();
    return {[copy, &doc] { copy->Take(doc.get()); },
            [copy, &doc] { return copy->Differs(doc.get()); }};
}

}  // namespace toblins
