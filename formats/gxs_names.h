#pragma once

// Element and attribute names of the controller's settings file (GXS), the one list the format is
// read and written by. Only the controller uses it (its settings document); the file manager has
// no GXS editor. Kept beside the other formats' names so the formats are defined in one place. No
// dependencies.
namespace formats::gxs {
inline constexpr char kGxs[] = "gxs";
inline constexpr char kScene[] = "scene";
inline constexpr char kFile[] = "file";
inline constexpr char kPuppet[] = "puppet";
inline constexpr char kId[] = "id";
inline constexpr char kMap[] = "map";
inline constexpr char kType[] = "type";
inline constexpr char kNum[] = "num";
inline constexpr char kChannel[] = "channel";
inline constexpr char kAction[] = "action";
inline constexpr char kObject[] = "object";
inline constexpr char kJoint[] = "joint";
// Optional "map" attributes; a map without them links a whole controller and sends its raw value.
// On the root: what the parts of an unplugged joystick do; absent: they hold their last value.
inline constexpr char kUnplugged[] = "unplugged";
inline constexpr char kUnpluggedCentre[] = "centre";  // they return to their centre once
inline constexpr char kControl[] = "control";         // a MIDI control ("cc21") or an OSC address
inline constexpr char kPort[] = "port";               // the name of the MIDI port "num" numbered
inline constexpr char kArg[] = "arg";            // the argument of an OSC address; 0 when absent
inline constexpr char kInMin[] = "inmin";        // an OSC control's input range: read as -100
inline constexpr char kInMax[] = "inmax";        // ... and as 100
inline constexpr char kInvert[] = "invert";      // "1": the value is inverted
inline constexpr char kDeadzone[] = "deadzone";  // share of the range around the centre
inline constexpr char kMin[] = "min";            // the value sent at one end
inline constexpr char kMax[] = "max";            // ... and at the other
inline constexpr char kCurve[] = "curve";        // exponent; 1 is straight
inline constexpr char kArm[] =
    "arm";  // the target is armed for overdubs: "latch", "touch", "replace"
}  // namespace formats::gxs
