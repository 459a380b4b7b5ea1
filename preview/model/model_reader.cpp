/*
 * Builds a Model from model text in two passes: a walk over the parsed tree gathers the sections
 * that matter, then these are read in a fixed order, hierarchy, shapes, deformers, animations,
 * because the later ones look up nodes and shapes by name. The reading methods return false at the
 * first mismatch with the error already filled, and their callers pass that straight up. The model
 * is emptied on failure, so a caller sees a whole model or an empty one.
 */
#include "preview/model/model_reader.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <map>

namespace gantrix::preview {

namespace {

// A shape's vertices in Model::vertices, so that its skin weights can find them.
struct ShapeRange {
    // The range spans all meshes of the shape, which lie next to each other because a shape is
    // read to its end before the next one starts.
    std::size_t first = 0;
    std::size_t count = 0;
};

// Serves one read of one tree: the gathered sections are pointers into that tree, so it must stay
// alive and unchanged until read returns.
class Reader {
public:
    Reader(const std::string& file, Model& model, LtaError& error)
        : file_(file), model_(model), error_(error) {}

    // The order of the steps matters: influences can be sized only once all vertices are in,
    // deformers need both the nodes and the shape ranges, and tracks need the nodes.
    bool read(const LtaItem& top) {
        collect(top);
        if (hierarchy_ == nullptr) {
            return fail(top.items.empty() ? 1 : top.items.back().line,
                        "a (hierarchy ...) section in the model");
        }
        if (!readChildren(*hierarchy_, -1)) {
            return false;
        }
        // At least one node must exist, because vertices without weights are given node 0 below.
        if (model_.nodes.empty()) {
            return fail(hierarchy_->line, "a (transform \"name\" ...) in the hierarchy");
        }
        for (const LtaItem* shape : shapes_) {
            if (!readShape(*shape)) {
                return false;
            }
        }
        // One empty list per vertex up front lets a deformer write straight to a vertex's index,
        // and shows afterwards which vertices got nothing.
        model_.influences.assign(model_.vertices.size(), {});
        for (const LtaItem* deformer : deformers_) {
            if (!readDeformer(*deformer)) {
                return false;
            }
        }
        // Catches vertices of shapes without a deformer, vertices past the last weight set, and
        // sets that held no positive weight.
        for (auto& influences : model_.influences) {
            if (influences.empty()) {
                influences.push_back({0, 1.0f});  // an unweighted vertex stays with the root
            }
        }
        for (const LtaItem* animset : animsets_) {
            if (!readAnimation(*animset)) {
                return false;
            }
        }
        return true;
    }

private:
    // The result is always false, so that a caller can report and leave in one statement.
    bool fail(int line, std::string expected) {
        error_ = {file_, line, std::move(expected)};
        return false;
    }

    // Finds the sections the reader draws from, wherever the exporter nested them.
    void collect(const LtaItem& list) {
        for (const LtaItem& item : list.items) {
            if (!item.isList()) {
                continue;
            }
            const std::string_view head = item.head();
            if (head == "hierarchy") {
                // The first hierarchy in file order wins; later ones are passed over.
                if (hierarchy_ == nullptr) {
                    hierarchy_ = &item;
                }
            } else if (head == "shape") {
                shapes_.push_back(&item);
            } else if (head == "skel-deformer") {
                deformers_.push_back(&item);
            } else if (head == "animset") {
                animsets_.push_back(&item);
            } else {
                // Only lists with other heads are searched further, so a section nested inside a
                // gathered one is not gathered a second time.
                collect(item);
            }
        }
    }

    // Looks at the direct items only and returns the first match, or null when there is none.
    static const LtaItem* child(const LtaItem& list, std::string_view head) {
        for (const LtaItem& item : list.items) {
            if (item.isList() && item.head() == head) {
                return &item;
            }
        }
        return nullptr;
    }

    // Like child, but a missing section is reported at the enclosing list's line. Null therefore
    // means the error is already filled, and the caller just returns false.
    const LtaItem* need(const LtaItem& list, std::string_view head) {
        const LtaItem* found = child(list, head);
        if (found == nullptr) {
            fail(list.line,
                 "(" + std::string(head) + " ...) in (" + std::string(list.head()) + " ...)");
        }
        return found;
    }

    // The name after a list's head: (transform "joint1" ...).
    bool nameOf(const LtaItem& list, std::string& name) {
        // The name has to be quoted: a bare word in the second place is refused.
        if (list.items.size() < 2 || list.items[1].kind != LtaItem::Kind::Name) {
            return fail(list.line, "a quoted name after '" + std::string(list.head()) + "'");
        }
        name = std::string(list.items[1].text);
        return true;
    }

    // The entries of a section: those of the single list that holds them, "(vertex ( ... ))",
    // or, as some exports write them, the section's own items after its head. `entryHead` names
    // the entries' own head ("anim"), so that a single entry is not taken for the holder.
    struct Entries {
        const LtaItem* list = nullptr;
        std::size_t from = 0;
        // Cannot wrap below zero: `from` is 1 only for a section found by its head, which
        // therefore has at least one item.
        std::size_t size() const { return list->items.size() - from; }
        const LtaItem& operator[](std::size_t i) const { return list->items[from + i]; }
    };
    static Entries entries(const LtaItem& section, std::string_view entryHead = {}) {
        // For example, (vertex ((1 2 3) (4 5 6))) has two items, the second being the holder, so
        // its two points are returned from index 0. (vertex (1 2 3) (4 5 6)) has three items, so
        // the points are the section's own from index 1. (anims (anim ...)) also has two items,
        // but the head "anim" shows that the second is itself an entry.
        if (section.items.size() == 2 && section.items[1].isList() &&
            (entryHead.empty() || section.items[1].head() != entryHead)) {
            return {&section.items[1], 0};
        }
        return {&section, 1};
    }

    bool number(const LtaItem& item, float& value) {
        if (item.kind == LtaItem::Kind::Word) {
            const char* begin = item.text.data();
            const char* end = begin + item.text.size();
            const auto [ptr, ec] = std::from_chars(begin, end, value);
            // The whole word must be consumed: in "1.5x" parsing stops at the x, so the word is
            // refused and not read as 1.5.
            if (ec == std::errc{} && ptr == end) {
                return true;
            }
        }
        return fail(item.line, "a number, not '" + std::string(item.text) + "'");
    }

    // A list of exactly `count` numbers.
    bool numbers(const LtaItem& list, float* out, std::size_t count) {
        // The exact count keeps the writes within the caller's array. On failure part of `out` may
        // already be written.
        if (!list.isList() || list.items.size() != count) {
            return fail(list.line, "a list of " + std::to_string(count) + " numbers");
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!number(list.items[i], out[i])) {
                return false;
            }
        }
        return true;
    }

    // Reads a whole number from 0 up to, but not including, `limit`. With a limit of 3, "2" passes
    // and "3" does not; "-1" fails because an unsigned parse takes no minus sign; a limit of 0
    // refuses everything.
    bool index(const LtaItem& item, std::size_t limit, std::size_t& value) {
        unsigned long long parsed = 0;
        const char* begin = item.text.data();
        const char* end = begin + item.text.size();
        const auto [ptr, ec] = std::from_chars(begin, end, parsed);
        if (item.kind != LtaItem::Kind::Word || ec != std::errc{} || ptr != end ||
            parsed >= limit) {
            return fail(item.line, "an index below " + std::to_string(limit) + ", not '" +
                                       std::string(item.text) + "'");
        }
        value = static_cast<std::size_t>(parsed);
        return true;
    }

    // The transforms of a (children ...) section or of the hierarchy, each with its own children.
    bool readChildren(const LtaItem& section, int parent) {
        const LtaItem* children = child(section, "children");
        // A node without a children section is a leaf, not an error.
        if (children == nullptr) {
            return true;
        }
        // Item 0 is the head word "children".
        for (std::size_t i = 1; i < children->items.size(); ++i) {
            const LtaItem& item = children->items[i];
            if (!item.isList()) {
                return fail(item.line, "(transform ...) in (children ...)");
            }
            // Two layouts are accepted: transforms directly in the section, or a plain list around
            // them, which the inner loop below unpacks.
            if (item.head() == "transform") {
                if (!readTransform(item, parent)) {
                    return false;
                }
                continue;
            }
            for (const LtaItem& transform : item.items) {
                if (!transform.isList() || transform.head() != "transform") {
                    return fail(transform.line, "(transform ...) in (children ...)");
                }
                if (!readTransform(transform, parent)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Adds the node and then its subtree, depth first. A root with children A and B, where A has a
    // child C, gives root 0, A 1, C 2, B 3.
    bool readTransform(const LtaItem& transform, int parent) {
        ModelNode node;
        node.parent = parent;
        if (!nameOf(transform, node.name)) {
            return false;
        }
        // Deformers and tracks refer to nodes by name and findNode returns the first match, so a
        // second node of the same name could not be reached.
        if (model_.findNode(node.name) >= 0) {
            return fail(transform.line, "a node name not used before, not \"" + node.name + "\"");
        }
        const LtaItem* matrix = need(transform, "matrix");
        if (matrix == nullptr) {
            return false;
        }
        const Entries rows = entries(*matrix);
        if (rows.size() != 4) {
            return fail(matrix->line, "four rows of four numbers in (matrix ...)");
        }
        for (int r = 0; r < 4; ++r) {
            // Row r fills m[r * 4] to m[r * 4 + 3], so row 2 goes to elements 8 to 11, matching
            // the row-major layout of Mat4.
            if (!numbers(rows[static_cast<std::size_t>(r)],
                         &node.bind.m[static_cast<std::size_t>(r * 4)], 4)) {
                return false;
            }
        }
        // Pushed before the children are read: this keeps parents ahead of their children and
        // gives the children a valid parent index.
        model_.nodes.push_back(std::move(node));
        return readChildren(transform, static_cast<int>(model_.nodes.size() - 1));
    }

    // Appends the vertices and triangles of all the shape's meshes to the model and records the
    // range they take up under the shape's name, for readDeformer.
    bool readShape(const LtaItem& shape) {
        std::string name;
        if (!nameOf(shape, name)) {
            return false;
        }
        const LtaItem* geometry = need(shape, "geometry");
        if (geometry == nullptr) {
            return false;
        }
        ShapeRange range{model_.vertices.size(), 0};
        for (const LtaItem& mesh : geometry->items) {
            if (!mesh.isList() || mesh.head() != "mesh") {
                continue;
            }
            // Where this mesh starts, as opposed to range.first, where the shape starts; the two
            // differ from the second mesh on.
            const std::size_t first = model_.vertices.size();
            const LtaItem* vertex = need(mesh, "vertex");
            if (vertex == nullptr) {
                return false;
            }
            const Entries points = entries(*vertex);
            for (std::size_t i = 0; i < points.size(); ++i) {
                const LtaItem& point = points[i];
                // The reference holds only until the vector grows again, so it is used within this
                // turn of the loop alone.
                Vec3& v = model_.vertices.emplace_back();
                float xyz[3];
                if (!numbers(point, xyz, 3)) {
                    return false;
                }
                v = {xyz[0], xyz[1], xyz[2]};
            }
            const std::size_t count = model_.vertices.size() - first;
            const LtaItem* triangles = child(mesh, "tri-fs");
            // A mesh without triangles still contributes its vertices, which keeps the weight sets
            // lined up with them.
            if (triangles != nullptr) {
                const Entries corners = entries(*triangles);
                // The indices form one flat list, three in a row per triangle; a remainder would
                // make the loop below read past its end.
                if (corners.size() % 3 != 0) {
                    return fail(triangles->line,
                                "three vertex indices per triangle in (tri-fs ...)");
                }
                for (std::size_t i = 0; i < corners.size(); i += 3) {
                    std::array<uint32_t, 3> triangle{};
                    for (std::size_t k = 0; k < 3; ++k) {
                        std::size_t corner = 0;
                        if (!index(corners[i + k], count, corner)) {
                            return false;
                        }
                        // The file counts vertices from the start of the mesh, the model across
                        // all meshes. With 8 vertices already read, corner 2 becomes 10.
                        triangle[k] = static_cast<uint32_t>(first + corner);
                    }
                    model_.triangles.push_back(triangle);
                }
            }
        }
        range.count = model_.vertices.size() - range.first;
        // Under a repeated shape name the later range replaces the earlier one.
        shapeRanges_[name] = range;
        return true;
    }

    // (skel-deformer (target "shape") (influences ("node" ...)) (weightsets ((i w i w ...) ...)))
    bool readDeformer(const LtaItem& deformer) {
        const LtaItem* target = need(deformer, "target");
        // Each lookup runs only if the one before succeeded, so the error names the first missing
        // section and no null list is searched.
        const LtaItem* influences = target ? need(deformer, "influences") : nullptr;
        const LtaItem* weightsets = influences ? need(deformer, "weightsets") : nullptr;
        if (weightsets == nullptr) {
            return false;
        }
        std::string shapeName;
        if (!nameOf(*target, shapeName)) {
            return false;
        }
        const auto shape = shapeRanges_.find(shapeName);
        if (shape == shapeRanges_.end()) {
            return fail(target->line,
                        "the name of a shape of the model, not \"" + shapeName + "\"");
        }
        // Translates a place in the deformer's own influence list into a node index. If "spine" is
        // node 1 and "head" is node 4, the list ("spine" "head") gives {1, 4}, and influence index
        // 1 in a weight set means node 4.
        std::vector<int> nodes;
        const Entries names = entries(*influences);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const LtaItem& name = names[i];
            // Other items are skipped without taking a place, so the weight sets' indices count
            // quoted names only.
            if (name.kind != LtaItem::Kind::Name) {
                continue;
            }
            const int node = model_.findNode(std::string(name.text));
            if (node < 0) {
                return fail(name.line,
                            "a node of the hierarchy, not \"" + std::string(name.text) + "\"");
            }
            nodes.push_back(node);
        }
        const Entries sets = entries(*weightsets);
        const std::size_t count = sets.size();
        // Keeps the index into the influences below inside this shape's range. Fewer sets than
        // vertices are allowed; the remaining vertices go to the root at the end of read.
        if (count > shape->second.count) {
            return fail(weightsets->line, "at most one weight set per vertex of \"" + shapeName +
                                              "\" (" + std::to_string(shape->second.count) +
                                              "), not " + std::to_string(count));
        }
        for (std::size_t v = 0; v < count; ++v) {
            const LtaItem& set = sets[v];
            // An empty set passes, having an even number of items.
            if (!set.isList() || set.items.size() % 2 != 0) {
                return fail(set.line, "pairs of influence index and weight");
            }
            // Set v belongs to the shape's vertex v: for a shape that starts at vertex 100, set 3
            // fills entry 103.
            std::vector<Influence>& out = model_.influences[shape->second.first + v];
            float total = 0.0f;
            for (std::size_t k = 0; k < set.items.size(); k += 2) {
                std::size_t which = 0;
                float weight = 0.0f;
                if (!index(set.items[k], nodes.size(), which) ||
                    !number(set.items[k + 1], weight)) {
                    return false;
                }
                // Weights of zero or less are read, and so must be valid numbers, but add neither
                // an influence nor anything to the total.
                if (weight > 0.0f) {
                    out.push_back({nodes[which], weight});
                    total += weight;
                }
            }
            // A set with weights 0.5 and 0.3 has a total of 0.8 and ends up with 0.625 and 0.375.
            for (Influence& influence : out) {
                influence.weight /= total;  // exported weights are rounded
            }
        }
        return true;
    }

    // (animset "name" (keyframe (keyframe (times (...)) ...)) (anims ((anim (parent "node")
    //   (frames (posquat (((x y z) (x y z w)) ...)))) ...)))
    bool readAnimation(const LtaItem& animset) {
        Animation animation;
        if (!nameOf(animset, animation.name)) {
            return false;
        }
        const LtaItem* outer = need(animset, "keyframe");
        const LtaItem* inner = outer ? need(*outer, "keyframe") : nullptr;
        const LtaItem* times = inner ? need(*inner, "times") : nullptr;
        if (times == nullptr) {
            return false;
        }
        // The times are read before the tracks, because readTrack compares each track's key count
        // with them.
        const Entries timeList = entries(*times);
        for (std::size_t i = 0; i < timeList.size(); ++i) {
            if (!number(timeList[i], animation.times.emplace_back())) {
                return false;
            }
        }
        const LtaItem* anims = need(animset, "anims");
        if (anims == nullptr) {
            return false;
        }
        const Entries animList = entries(*anims, "anim");
        for (std::size_t i = 0; i < animList.size(); ++i) {
            const LtaItem& anim = animList[i];
            // Items other than (anim ...) lists are passed over, not refused.
            if (!anim.isList() || anim.head() != "anim") {
                continue;
            }
            if (!readTrack(anim, animation)) {
                return false;
            }
        }
        // Added only once complete, and one by one in file order, since the position serves as the
        // animation's id.
        model_.animations.push_back(std::move(animation));
        return true;
    }

    // Reads one node's keys into a track of the animation, whose times must already be filled.
    bool readTrack(const LtaItem& anim, Animation& animation) {
        const LtaItem* parent = need(anim, "parent");
        const LtaItem* frames = parent ? need(anim, "frames") : nullptr;
        const LtaItem* posquat = frames ? need(*frames, "posquat") : nullptr;
        if (posquat == nullptr) {
            return false;
        }
        std::string nodeName;
        if (!nameOf(*parent, nodeName)) {
            return false;
        }
        AnimationTrack track;
        track.node = model_.findNode(nodeName);
        if (track.node < 0) {
            return fail(parent->line, "a node of the hierarchy, not \"" + nodeName + "\"");
        }
        const Entries keys = entries(*posquat);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const LtaItem& key = keys[i];
            if (!key.isList() || key.items.size() != 2) {
                return fail(key.line, "a key of a position and a rotation: ((x y z) (x y z w))");
            }
            float p[3];
            float q[4];
            // The rotation comes as x y z w, the order of Quat's fields. It is stored as written;
            // Mat4::fromPosQuat normalises it on use.
            if (!numbers(key.items[0], p, 3) || !numbers(key.items[1], q, 4)) {
                return false;
            }
            track.keys.push_back({{p[0], p[1], p[2]}, {q[0], q[1], q[2], q[3]}});
        }
        // Keys carry no time of their own: key i belongs to time i, so an animation with 3 times
        // needs exactly 3 keys in each track.
        if (track.keys.size() != animation.times.size()) {
            return fail(posquat->line, "one key per time of \"" + animation.name + "\" (" +
                                           std::to_string(animation.times.size()) + "), not " +
                                           std::to_string(track.keys.size()));
        }
        animation.tracks.push_back(std::move(track));
        return true;
    }

    // The caller's objects, held by reference, so they must outlive the reader.
    const std::string& file_;
    Model& model_;
    LtaError& error_;
    const LtaItem* hierarchy_ = nullptr;
    std::vector<const LtaItem*> shapes_;
    std::vector<const LtaItem*> deformers_;
    std::vector<const LtaItem*> animsets_;
    std::map<std::string, ShapeRange> shapeRanges_;
};

}  // namespace

bool readModelText(std::string_view text, const std::string& file, Model& model, LtaError& error) {
    // Cleared before parsing, so a text that does not parse also leaves an empty model and nothing
    // from an earlier read.
    model = Model{};
    // The tree views `text` and the reader points into the tree. Neither is needed after the
    // return, because the model holds its own copies of the names and numbers.
    LtaItem top;
    if (!parseLtaText(text, file, top, error)) {
        return false;
    }
    Reader reader(file, model, error);
    if (!reader.read(top)) {
        // Discards the nodes, vertices or animations added before the failure.
        model = Model{};
        return false;
    }
    return true;
}

bool readModel(const std::string& path, Model& model, LtaError& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        model = Model{};
        error = {path, 0, "a readable model file"};
        return false;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        model = Model{};
        error = {path, 0, "a readable model file"};
        return false;
    }
    // The text lives until this call returns, which is as long as the parsed tree needs it.
    return readModelText(text, path, model, error);
}

}  // namespace gantrix::preview
