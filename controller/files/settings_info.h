#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/engine/mapping_table.h"
#include "controller/files/xml_file.h"
#include "controller/input/controller_kind.h"
#include "formats/gxs_names.h"

namespace gantrix {

// Element and attribute names of the controller's settings file (GXS).
namespace gxs {
using namespace ::formats::gxs;
// The widest scene file name kept, in bytes.
inline constexpr size_t kSceneFileWidth = 255;
// The widest device (MIDI port) name kept, in bytes.
inline constexpr size_t kPortNameWidth = 255;
// An arm's mode as stored ("replace" and room for later ones).
inline constexpr size_t kArmWidth = 32;
}  // namespace gxs

// One stored link between a controller (the bytes of its InputKey) and a controllable part (its
// TargetKey). Written as unsigned 16-bit decimals, so the "Nothing" entry's type -1 is 255 and a
// target number -1 is 65535, which reads back as -1. A link may name one control of its channel
// and store its device's name (by which a MIDI port is found when the numbering has changed), in
// the optional attributes its kind reads and writes, and any link may shape its value; optional
// attributes are written only when they differ from the default, so a setting that uses none is
// written as it always was.
struct MapRecord {
    uint16_t type = 0;
    uint16_t num = 0;
    uint16_t channel = 0;
    int16_t action = 0;
    int16_t object = 0;
    int16_t joint = 0;
    uint16_t control = 0;  // the control's code (MidiControl's); 0 for the whole channel
    Shaping shaping{};
    std::string port{};  // the name of the device `num` numbered when saved; empty: none
    std::string arm{};   // how the target is armed for overdubs ("latch"); empty: not armed

    InputKey inputKey() const { return InputKey(type, num, channel, control); }
    TargetKey targetKey() const { return TargetKey(action, object, joint); }
    friend bool operator==(const MapRecord&, const MapRecord&) = default;
};

// An optional attribute of a stored map that makes no sense (a curve of 0, a dead zone of 1.5, a
// min of "nan", a MIDI control "cc999", ...): the reader ignores it and keeps the rest of the
// map, and says which it was.
struct ShapingProblem {
    int map = 0;            // the map's number in the file, counted from 1 in document order
    MapRecord record;       // the map as read, without the attribute
    std::string attribute;  // "curve"
    std::string text;       // as written in the file: "0"
    std::string why;        // "is not a positive number"
    bool shaping = true;    // false: one of the kind's own attributes ("control", "inmin")
};

// The device number a stored map is linked under now (its stored `num` when nothing changed).
using DeviceNumbering = std::function<uint16_t(const MapRecord& map)>;
// The device name a link stores; empty for none.
using DeviceNaming = std::function<std::string(const InputKey& key)>;
// How a target is armed for overdubs, as a map stores it ("latch"); empty: not armed.
using TargetArming = std::function<std::string(const TargetKey& target)>;

// The controller's settings document: the scene to perform and the links, grouped in buckets named
// "puppet" in the file (a link is filed in the bucket whose number is its target's object). Usable
// without any window: the File commands build on it. The kinds of controller say which optional
// attributes their links carry (a map of a type no kind has carries none).
class SettingsInfo : public XmlFile {
public:
    SettingsInfo(std::string path, const std::vector<ControllerKind>& kinds);

    // Parses the file (root "gxs") and reads the scene name, the buckets with their maps and the
    // maps standing directly under the root. The document stays held for later changes and save.
    bool Read();

    // Starts a document holding only an empty "gxs" root, what the shipped template "empty.gxs"
    // holds, for a scene that has no template beside it. Forgets what was read before.
    bool StartEmpty();

    const std::string& GetSceneFile() const { return sceneFile_; }
    // Stores the name (cut to 255 bytes at a character boundary) and sets it as the "file"
    // attribute of the first "scene" element, created at the end of the root when there is none.
    // False when there is no document to change.
    bool SetSceneFile(std::string_view name);

    // Whether the parts of a joystick unplugged during a session return to their centre (root
    // attribute unplugged="centre") rather than hold their last value (absent, the default).
    bool UnpluggedCentre() const { return unpluggedCentre_; }
    // Writes the choice on the root: the attribute only for "centre", none for the default.
    // False when there is no document to change.
    bool SetUnpluggedCentre(bool centre);

    int NumPuppets() const { return static_cast<int>(puppetIds_.size()); }
    // False, leaving `id` alone, when the position is out of range.
    bool GetPuppetId(int position, uint16_t& id) const;
    // The number of maps in the bucket, or -1 when the position is out of range.
    int NumMaps(int bucket) const;
    // False, leaving `map` alone, when either position is out of range.
    bool GetMap(int bucket, int position, MapRecord& map) const;

    // Appends a bucket numbered `id` and makes it the current one, and appends a "puppet" element
    // with that id to the root. False when there is no document (the bucket is added all the same).
    bool AddPuppet(uint16_t id);
    // Appends the record to bucket `bucket`, and a "map" element to the first "puppet" element
    // whose id reads as that bucket position, if there is one. False, changing nothing, when the
    // bucket does not exist.
    bool AddMap(const MapRecord& map, int bucket);

    // The maps found directly under the root: read, never written.
    const std::vector<MapRecord>& LooseMaps() const { return looseMaps_; }
    // The shaping attributes Read() ignored, in file order (each said once per reading).
    const std::vector<ShapingProblem>& ShapingProblems() const { return shapingProblems_; }

    // Files every link of the table, in ascending key order, into the bucket named by its target's
    // object (as an unsigned 16-bit number), adding buckets numbered by position until it exists.
    // A link whose object is negative gets, after all the others, a bucket of its own object's
    // number instead of a run of empty buckets up to it. False when an element could not be
    // written (no document); the buckets are filled all the same. `naming` gives the device name
    // a link stores (none without it; written by the kinds that store one).
    bool AddLinks(const MappingTable& table, const DeviceNaming& naming = {},
                  const TargetArming& arming = {});
    // The maps of armed targets, in file order (a target armed in two maps comes twice).
    std::vector<MapRecord> ArmedMaps() const;
    // Inserts every stored map, bucket by bucket in order, into the table with its shaping; a
    // controller that is already linked keeps its first target. `numbering` gives a map that
    // names its port the device number it has now (without it, or for a map without a name, the
    // stored number counts). Returns how many links were inserted.
    size_t RestoreLinks(MappingTable& table, const DeviceNumbering& numbering = {}) const;

private:
    void addBucket(uint16_t id);
    // AddPuppet's work: the new "puppet" element, or nullptr when there is no document.
    XmlNode* addPuppetElement(uint16_t id);
    // Appends a "map" element with the record's six attributes, and the optional ones that differ
    // from their defaults, to `puppet`.
    bool writeMap(XmlNode* puppet, const MapRecord& map);
    void readMap(const XmlNode* element, std::vector<MapRecord>& into);
    void readOptionalAttributes(const XmlNode* element, MapRecord& map);
    bool writeOptionalAttributes(XmlNode* element, const MapRecord& map);
    // The attributes the kind of a map's type reads and writes; null for none.
    const std::vector<LinkAttribute>* linkAttributesOf(uint16_t type) const;

    // Each kind's type code (its byte) with its link attributes.
    std::vector<std::pair<uint8_t, std::vector<LinkAttribute>>> linkAttributes_;
    std::string sceneFile_;
    bool unpluggedCentre_ = false;
    std::vector<uint16_t> puppetIds_;
    std::vector<std::vector<MapRecord>> buckets_;  // one per entry of puppetIds_
    std::vector<MapRecord> looseMaps_;
    std::vector<ShapingProblem> shapingProblems_;
    int mapsSeen_ = 0;  // "map" elements read so far
    int current_ = -1;  // position of the bucket added last
};

}  // namespace gantrix
