#include "controller/files/settings_info.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

#include "controller/files/read_conventions.h"

namespace gantrix {

namespace {
// The shortest text that reads back as the same float ("0.08", "-50", "2").
std::string shortestText(float value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : std::string();
}

uint16_t low16(int32_t value) {
    return static_cast<uint16_t>(value);
}

std::string decimalText(uint16_t value) {
    return std::to_string(value);
}

// Why a shaping number cannot be used as written; null when it can. The ranges are validShaping's.
const char* shapingNumberProblem(const char* name, float value) {
    const std::string_view field(name);
    if (field == gxs::kCurve) {
        if (!std::isfinite(value) || value <= 0.0f)
            return "is not a positive number";
        return value > 10.0f ? "is above 10" : nullptr;
    }
    if (field == gxs::kDeadzone)
        return std::isfinite(value) && value >= 0.0f && value < 1.0f
                   ? nullptr
                   : "is not between 0 and 1 (1 excluded)";
    if (!std::isfinite(value))
        return "is not a finite number";
    return value < -32768.0f || value > 32767.0f ? "is outside -32768 to 32767" : nullptr;
}

// The controller's type, number and channel are bytes of the input key (the "Nothing" entry's
// type -1 is written and read as 255); the three target numbers are 16 bits, written unsigned
// and read signed alike.
bool fitsMapField(int field, int32_t value) {
    if (field == 0 && value == -1)
        return true;
    if (field < 3)
        return value >= 0 && value <= 255;
    return value >= -32768 && value <= 65535;
}

}  // namespace

SettingsInfo::SettingsInfo(std::string path, const std::vector<ControllerKind>& kinds)
    : XmlFile(std::move(path)) {
    for (const ControllerKind& kind : kinds) {
        if (!kind.linkAttributes.empty())
            linkAttributes_.emplace_back(static_cast<uint8_t>(kind.type), kind.linkAttributes);
    }
}

const std::vector<LinkAttribute>* SettingsInfo::linkAttributesOf(uint16_t type) const {
    for (const auto& [code, attributes] : linkAttributes_) {
        if (code == type)
            return &attributes;
    }
    return nullptr;
}

bool SettingsInfo::Read() {
    shapingProblems_.clear();
    mapsSeen_ = 0;
    const XmlNode* settings = checkedRoot(gxs::kGxs);
    if (settings == nullptr)
        return false;
    // Any other text is the default: a later program's choice this one does not know holds.
    unpluggedCentre_ = attribute(settings, gxs::kUnplugged) == gxs::kUnpluggedCentre;
    bool sceneSeen = false;
    for (const XmlNode* child = firstChild(settings); child != nullptr;
         child = nextSibling(child)) {
        if (isElement(child, gxs::kScene)) {
            // The first scene element counts, as it is the one SetSceneFile writes: a later one
            // (left in a template, say) must not name the scene instead.
            if (sceneSeen)
                continue;
            sceneSeen = true;
            if (const auto file = attribute(child, gxs::kFile)) {
                sceneFile_.assign(*file, 0, utf8FitLength(*file, gxs::kSceneFileWidth));
            }
        } else if (isElement(child, gxs::kPuppet)) {
            // A puppet element without an id opens no bucket: its maps join the bucket before it.
            if (const auto id = attribute(child, gxs::kId))
                addBucket(low16(decimalValue(*id)));
            for (const XmlNode* map = firstChild(child); map != nullptr; map = nextSibling(map)) {
                if (isElement(map, gxs::kMap) && current_ >= 0)
                    readMap(map, buckets_[current_]);
            }
        } else if (isElement(child, gxs::kMap)) {
            readMap(child, looseMaps_);
        }
    }
    return true;
}

bool SettingsInfo::StartEmpty() {
    sceneFile_.clear();
    unpluggedCentre_ = false;
    puppetIds_.clear();
    buckets_.clear();
    looseMaps_.clear();
    shapingProblems_.clear();
    mapsSeen_ = 0;
    current_ = -1;
    return newDocument(gxs::kGxs);
}

// The six attributes in their fixed order; the first absent one drops the whole map. A number
// that does not fit its field drops the map too, and says so: wrapped, it would name another
// controller or target (a type of 99999999999 would become the "Nothing" entry's 255).
void SettingsInfo::readMap(const XmlNode* element, std::vector<MapRecord>& into) {
    ++mapsSeen_;
    int32_t values[6] = {};
    const char* const names[6] = {gxs::kType,   gxs::kNum,    gxs::kChannel,
                                  gxs::kAction, gxs::kObject, gxs::kJoint};
    for (int i = 0; i < 6; ++i) {
        const auto text = attribute(element, names[i]);
        if (!text)
            return;
        values[i] = decimalValue(*text);
        if (!fitsMapField(i, values[i])) {
            std::printf("Map skipped: %s=\"%s\" is out of range (%s) in the map on line %ld\n",
                        names[i], text->c_str(), i < 3 ? "0 to 255" : "16 bits",
                        static_cast<long>(lineOf(element)));
            return;
        }
    }
    MapRecord map;
    map.type = low16(values[0]);
    map.num = low16(values[1]);
    map.channel = low16(values[2]);
    map.action = static_cast<int16_t>(low16(values[3]));
    map.object = static_cast<int16_t>(low16(values[4]));
    map.joint = static_cast<int16_t>(low16(values[5]));
    readOptionalAttributes(element, map);
    into.push_back(map);
}

// The optional attributes: an unreadable one is left at its default (the link is kept, as a
// reader that does not know the attribute would keep it), and a kind's attributes only count on
// a map of that kind. An attribute that cannot be used is noted, so the user hears which one was
// ignored.
void SettingsInfo::readOptionalAttributes(const XmlNode* element, MapRecord& map) {
    std::vector<ShapingProblem> found;
    if (const std::vector<LinkAttribute>* own = linkAttributesOf(map.type)) {
        StoredControl stored;
        for (const LinkAttribute& kindAttribute : *own) {
            const auto text = attribute(element, kindAttribute.name.c_str());
            if (!text)
                continue;
            if (const char* why = kindAttribute.read(*text, stored))
                found.push_back({mapsSeen_, {}, kindAttribute.name, *text, why, false});
        }
        map.control = stored.control;
        map.port.assign(stored.device, 0, utf8FitLength(stored.device, gxs::kPortNameWidth));
    }
    if (const auto text = attribute(element, gxs::kArm))
        map.arm.assign(*text, 0, utf8FitLength(*text, gxs::kArmWidth));
    Shaping shaping;
    if (const auto text = attribute(element, gxs::kInvert))
        shaping.invert = *text == "1";
    const std::pair<const char*, float*> numbers[] = {{gxs::kDeadzone, &shaping.deadzone},
                                                      {gxs::kMin, &shaping.min},
                                                      {gxs::kMax, &shaping.max},
                                                      {gxs::kCurve, &shaping.curve}};
    for (const auto& [name, field] : numbers) {
        const auto text = attribute(element, name);
        if (!text)
            continue;
        float value = 0.0f;
        const char* last = text->data() + text->size();
        const auto [end, error] = std::from_chars(text->data(), last, value);
        const char* why = error != std::errc{} || end != last ? "is not a number"
                                                              : shapingNumberProblem(name, value);
        if (why != nullptr) {
            found.push_back({mapsSeen_, {}, name, *text, why});  // as if absent
            continue;
        }
        *field = value;
    }
    map.shaping = shaping;
    for (ShapingProblem& problem : found) {
        problem.record = map;
        shapingProblems_.push_back(std::move(problem));
    }
}

void SettingsInfo::addBucket(uint16_t id) {
    puppetIds_.push_back(id);
    buckets_.emplace_back();
    current_ = static_cast<int>(buckets_.size()) - 1;
}

bool SettingsInfo::SetSceneFile(std::string_view name) {
    sceneFile_.assign(name, 0, utf8FitLength(name, gxs::kSceneFileWidth));
    XmlNode* settings = root();
    if (settings == nullptr)
        return false;
    XmlNode* scene = firstChild(settings);
    while (scene != nullptr && !isElement(scene, gxs::kScene)) scene = nextSibling(scene);
    if (scene == nullptr)
        scene = appendChild(settings, gxs::kScene);
    return setAttribute(scene, gxs::kFile, sceneFile_);
}

bool SettingsInfo::SetUnpluggedCentre(bool centre) {
    unpluggedCentre_ = centre;
    XmlNode* settings = root();
    if (settings == nullptr)
        return false;
    if (centre)
        return setAttribute(settings, gxs::kUnplugged, gxs::kUnpluggedCentre);
    removeAttribute(settings, gxs::kUnplugged);
    return true;
}

bool SettingsInfo::GetPuppetId(int position, uint16_t& id) const {
    if (position < 0 || position >= NumPuppets())
        return false;
    id = puppetIds_[position];
    return true;
}

int SettingsInfo::NumMaps(int bucket) const {
    if (bucket < 0 || bucket >= NumPuppets())
        return -1;
    return static_cast<int>(buckets_[bucket].size());
}

bool SettingsInfo::GetMap(int bucket, int position, MapRecord& map) const {
    const int count = NumMaps(bucket);
    if (position < 0 || position >= count)
        return false;
    map = buckets_[bucket][position];
    return true;
}

bool SettingsInfo::AddPuppet(uint16_t id) {
    return addPuppetElement(id) != nullptr;
}

XmlNode* SettingsInfo::addPuppetElement(uint16_t id) {
    addBucket(id);
    XmlNode* puppet = appendChild(root(), gxs::kPuppet);
    return setAttribute(puppet, gxs::kId, decimalText(id)) ? puppet : nullptr;
}

bool SettingsInfo::AddMap(const MapRecord& map, int bucket) {
    if (bucket < 0 || bucket >= NumPuppets())
        return false;
    buckets_[bucket].push_back(map);

    XmlNode* puppet = firstChild(root());
    for (; puppet != nullptr; puppet = nextSibling(puppet)) {
        if (!isElement(puppet, gxs::kPuppet))
            continue;
        const auto id = attribute(puppet, gxs::kId);
        if (id && low16(decimalValue(*id)) == bucket)
            break;
    }
    if (puppet == nullptr)
        return true;
    return writeMap(puppet, map);
}

bool SettingsInfo::writeMap(XmlNode* puppet, const MapRecord& map) {
    XmlNode* element = appendChild(puppet, gxs::kMap);
    return setAttribute(element, gxs::kType, decimalText(map.type)) &&
           setAttribute(element, gxs::kNum, decimalText(map.num)) &&
           setAttribute(element, gxs::kChannel, decimalText(map.channel)) &&
           setAttribute(element, gxs::kAction, decimalText(static_cast<uint16_t>(map.action))) &&
           setAttribute(element, gxs::kObject, decimalText(static_cast<uint16_t>(map.object))) &&
           setAttribute(element, gxs::kJoint, decimalText(static_cast<uint16_t>(map.joint))) &&
           writeOptionalAttributes(element, map);
}

bool SettingsInfo::writeOptionalAttributes(XmlNode* element, const MapRecord& map) {
    const Shaping plain;
    const Shaping& shaping = map.shaping;
    bool written = true;
    if (const std::vector<LinkAttribute>* own = linkAttributesOf(map.type)) {
        const StoredControl stored{map.control, map.port};
        for (const LinkAttribute& kindAttribute : *own) {
            const std::string text = kindAttribute.write(stored);
            if (!text.empty())
                written = setAttribute(element, kindAttribute.name.c_str(), text) && written;
        }
    }
    if (shaping.invert)
        written = setAttribute(element, gxs::kInvert, "1") && written;
    if (!map.arm.empty())
        written = setAttribute(element, gxs::kArm, map.arm) && written;
    const std::tuple<const char*, float, float> numbers[] = {
        {gxs::kDeadzone, shaping.deadzone, plain.deadzone},
        {gxs::kMin, shaping.min, plain.min},
        {gxs::kMax, shaping.max, plain.max},
        {gxs::kCurve, shaping.curve, plain.curve}};
    for (const auto& [name, value, byDefault] : numbers) {
        if (value != byDefault)
            written = setAttribute(element, name, shortestText(value)) && written;
    }
    return written;
}

std::vector<MapRecord> SettingsInfo::ArmedMaps() const {
    std::vector<MapRecord> armed;
    for (const auto& bucket : buckets_) {
        for (const MapRecord& map : bucket) {
            if (!map.arm.empty())
                armed.push_back(map);
        }
    }
    return armed;
}

bool SettingsInfo::AddLinks(const MappingTable& table, const DeviceNaming& naming,
                            const TargetArming& arming) {
    bool written = true;
    // Links whose object is negative (a sound or camera id of -1 in the scene, say) are filed
    // apart: their bucket number is 32768 or more, and the run of empty buckets up to it would
    // fill the file with tens of thousands of elements. They go after the others into one bucket
    // per object, numbered by the object alone; reading ignores bucket numbers, so every link
    // comes back the same.
    std::map<uint16_t, std::vector<MapRecord>> negativeObjects;
    for (const auto& [key, target] : table) {
        MapRecord map;
        map.type = static_cast<uint16_t>(key.type());
        map.num = static_cast<uint16_t>(key.id());
        map.channel = static_cast<uint16_t>(key.channel());
        map.action = target.a;
        map.object = target.b;
        map.joint = target.c;
        map.control = key.control();
        map.shaping = table.shaping(key);
        if (arming)
            map.arm = arming(target);
        if (naming) {
            const std::string name = naming(key);
            map.port.assign(name, 0, utf8FitLength(name, gxs::kPortNameWidth));
        }
        const uint16_t bucket = static_cast<uint16_t>(target.b);
        if (target.b < 0) {
            negativeObjects[bucket].push_back(map);
            continue;
        }
        while (NumPuppets() <= bucket) {
            written = AddPuppet(static_cast<uint16_t>(NumPuppets())) && written;
        }
        written = AddMap(map, bucket) && written;
    }
    for (const auto& [id, maps] : negativeObjects) {
        XmlNode* puppet = addPuppetElement(id);
        written = puppet != nullptr && written;
        for (const MapRecord& map : maps) {
            buckets_[current_].push_back(map);
            if (puppet != nullptr)
                written = writeMap(puppet, map) && written;
        }
    }
    return written;
}

size_t SettingsInfo::RestoreLinks(MappingTable& table, const DeviceNumbering& numbering) const {
    size_t inserted = 0;
    for (const auto& bucket : buckets_) {
        for (MapRecord map : bucket) {
            if (numbering && !map.port.empty())
                map.num = numbering(map);
            if (table.insert(map.inputKey(), map.targetKey()).second) {
                table.setShaping(map.inputKey(), map.shaping);
                ++inserted;
            }
        }
    }
    return inserted;
}

}  // namespace gantrix
