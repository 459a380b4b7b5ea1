// fm_demo_show: writes the demo show's files (a puppet mapping, two stage scenes and a performance
// descriptor, with a small model text file) and, when asked, takes pictures of the file manager's
// three windows with those files open.
//
//   fm_demo_show <show folder>                     writes <show folder>/rez/...
//   fm_demo_show <show folder> <screenshot folder>  also writes rgm-editor.png, ssf-editor.png and
//                                                   rgd-editor.png (run it under an X server)
#include "filemanager/app/file_manager.h"
#include "filemanager/common/modal_ui.h"
#include "filemanager/common/paths.h"
#include "filemanager/rgd/frm_main_rgd.h"
#include "filemanager/rgd/rgd_document.h"
#include "filemanager/rgm/frm_main_rgm.h"
#include "filemanager/rgm/rgm_document.h"
#include "filemanager/ssf/frm_main_ssf.h"
#include "filemanager/ssf/ssf_document.h"

#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace toblins;

// The demo puppet's model in the LithTech text form: only what the model scan reads.
const char* const kToblinModel = R"((lt-model-0
	(on-load-cmds (
		(anim-bindings (
			(anim-binding (name "idle" ) (interp-time 200 ) )
			(anim-binding (name "walk" ) (interp-time 200 ) )
			(anim-binding (name "wave" ) (interp-time 200 ) )
			(anim-binding (name "bow" ) (interp-time 200 ) )
			(anim-binding (name "laugh" ) (interp-time 200 ) )))
		(set-node-flags (
			("root" 0 )
			("torso" 0 )
			("neck" 0 )
			("head" 0 )
			("jaw" 0 )
			("eyelids" 0 )
			("left_arm" 0 )
			("right_arm" 0 )
			("left_leg" 0 )
			("right_leg" 0 )))
	))
)
)";

// Creates the folders above the file, then replaces its content. Binary mode keeps the line ends
// as they are in text; false means that the file could not be opened or written.
bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return out.good();
}

// Limits and axis parts are passed as text. x, y and z mark the axes the joint acts on: 1.0, 0.0,
// 1.0 is X and Z without Y.
clsJoint Joint(const char* node, const char* action, const char* min, const char* max,
               const char* x, const char* y, const char* z, const char* description) {
    clsJoint joint;
    joint.Node = node;
    joint.Action = action;
    joint.Min = min;
    joint.Max = max;
    joint.VectorX = x;
    joint.VectorY = y;
    joint.VectorZ = z;
    joint.Description = description;
    return joint;
}

// id is the animation's position in the model's anim-bindings list, counted from 0. In
// kToblinModel idle is 0, walk 1, wave 2 and bow 3, so Wave hello takes 2.
clsAnimation Animation(const char* id, const char* name) {
    clsAnimation animation;
    animation.Id = id;
    animation.Name = name;
    return animation;
}

// Sets the place on the floor and the turn about Y; the height, the scale and the other angles
// keep what a new clsPuppet holds.
clsPuppet Puppet(const char* rgm, const char* x, const char* z, const char* turn) {
    clsPuppet puppet;
    puppet.RGM = rgm;
    puppet.PositionX = x;
    puppet.PositionZ = z;
    puppet.OrientationY = turn;
    return puppet;
}

clsSound Sound(const char* name, const char* file, const char* type) {
    clsSound sound;
    sound.Name = name;
    sound.File = file;
    sound.TypeSound = type;
    return sound;
}

clsCamera Camera(const char* name, const char* y, const char* z, const char* pitch) {
    clsCamera camera;
    camera.Name = name;
    camera.PositionY = y;
    camera.PositionZ = z;
    camera.OrientationX = pitch;
    return camera;
}

// Writes the show into <show>/rez/, the base folder of its files.
bool WriteShow(const std::filesystem::path& show) {
    const std::filesystem::path rez = show / "rez";
    if (!WriteText(rez / "models" / "toblin.lta", kToblinModel)) {
        return false;
    }
    ClearBaseFolder();
    // The file need not exist yet, as its folder is what counts. This must come before the setters
    // below, which build full paths from BaseFolder(), and main() relies on it later when it opens
    // the files by bare name.
    SetBaseFolderFrom((rez / "toblin.rgm").string());

    clsRGM toblin;
    toblin.SetName("Toblin");
    // The mapping names the .ltb model, while the file written above is the text form toblin.lta.
    // No texture or icon file is written; the mapping just names them.
    toblin.SetModel(BaseFolder() + "models/toblin.ltb");
    toblin.SetTexture(BaseFolder() + "textures/toblin.dtx");
    toblin.SetIcon(BaseFolder() + "icons/toblin.bmp");
    // The nodes named here all occur in kToblinModel. head is used twice, turning about Y from -45
    // to 45 and nodding about X from -20 to 30, since one joint holds one range.
    toblin.AddJoint(Joint("head", "rotate", "-45.0", "45.0", "0.0", "1.0", "0.0", "Head turn"));
    toblin.AddJoint(Joint("head", "rotate", "-20.0", "30.0", "1.0", "0.0", "0.0", "Head nod"));
    toblin.AddJoint(Joint("jaw", "rotate", "0.0", "25.0", "1.0", "0.0", "0.0", "Jaw"));
    toblin.AddJoint(Joint("eyelids", "translate", "0.0", "1.0", "0.0", "1.0", "0.0", "Blink"));
    toblin.AddJoint(Joint("left_arm", "rotate", "-90.0", "90.0", "0.0", "0.0", "1.0", "Left arm"));
    toblin.AddJoint(
        Joint("right_arm", "rotate", "-90.0", "90.0", "0.0", "0.0", "1.0", "Right arm"));
    toblin.AddJoint(Joint("root", "translate", "-10.0", "10.0", "1.0", "0.0", "1.0", "Walk about"));
    toblin.AddAnimation(Animation("0", "Breathe"));
    toblin.AddAnimation(Animation("2", "Wave hello"));
    toblin.AddAnimation(Animation("3", "Bow"));
    if (!toblin.Save((rez / "toblin.rgm").string())) {
        return false;
    }

    clsSSF act1;
    act1.SetWorld("..\\rez\\worlds\\Hall");
    act1.SetNickname("Stage PC");
    act1.SetServer("localhost");
    act1.SetPort("6000");
    // Both puppets use one mapping file. They stand mirrored about X = 0, at -40 and 40, and are
    // turned 30 and -30.
    act1.AddPuppet(Puppet("..\\rez\\toblin.rgm", "-40.0", "120.0", "30.0"));
    act1.AddPuppet(Puppet("..\\rez\\toblin.rgm", "40.0", "120.0", "-30.0"));
    act1.AddSound(Sound("Door bell", "..\\rez\\sounds\\bell.wav", "sound"));
    act1.AddSound(Sound("Welcome", "..\\rez\\sounds\\welcome.wav", "dialog"));
    act1.AddSound(Sound("Applause", "..\\rez\\sounds\\applause.wav", "sound"));
    act1.AddCamera(Camera("Wide shot", "80.0", "-300.0", "10.0"));
    act1.AddCamera(Camera("Close on the left Toblin", "60.0", "40.0", "0.0"));
    // The main camera is given by its position as text, so 0 is Wide shot.
    act1.SetMainCamera("0");
    if (!act1.Save((rez / "act1.ssf").string())) {
        return false;
    }
    // act1 is already saved, so changing the copy cannot touch its file. act2 keeps the server,
    // sounds and cameras and differs in the world and one puppet less.
    clsSSF act2 = act1;
    act2.SetWorld("..\\rez\\worlds\\Garden");
    act2.DeletePuppet(1);
    if (!act2.Save((rez / "act2.ssf").string())) {
        return false;
    }

    clsRGD performance;
    performance.SetTitle("The Toblins' first show");
    performance.SetMainWorld("..\\rez\\worlds\\Hall");
    clsScene scene;
    scene.Name = "Act one: the visit";
    scene.SSF = "..\\rez\\act1.ssf";
    performance.AddScene(scene);
    scene.Name = "Act two: in the garden";
    scene.SSF = "..\\rez\\act2.ssf";
    performance.AddScene(scene);
    return performance.Save((rez / "show.rgd").string());
}

// Pending events are handled before the grab so that layout and painting have caught up with the
// newly shown window. The result is printed either way and returned for the exit code.
bool Shoot(QWidget* window, const std::filesystem::path& file) {
    window->show();
    window->raise();
    QApplication::processEvents();
    const bool saved = window->grab().save(QString::fromStdString(file.string()), "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", file.string().c_str());
    return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: fm_demo_show <show folder> [<screenshot folder>]\n");
        return 2;
    }
    const std::filesystem::path show = std::filesystem::absolute(argv[1]);
    if (!WriteShow(show)) {
        std::fprintf(stderr, "fm_demo_show: cannot write the show into %s\n",
                     show.string().c_str());
        return 1;
    }
    std::printf("demo show written to %s\n", (show / "rez").string().c_str());
    // Writing the show needs no QApplication, so without a screenshot folder the program ends
    // before one is made and needs no display.
    if (argc == 2) {
        return 0;
    }

    QApplication app(argc, argv);
    const std::filesystem::path pictures = std::filesystem::absolute(argv[2]);
    std::filesystem::create_directories(pictures);
    clsQtModalUi ui;
    // The quit callback is empty because exec() is not called here; Shoot() handles the events
    // itself.
    clsFileManager fileManager(ui, [] {});
    fileManager.Start();

    frmMainRGM& rgm = fileManager.RGMEditor();
    frmMainSSF& ssf = fileManager.SSFEditor();
    frmMainRGD& rgd = fileManager.RGDEditor();
    // Bare names work because WriteShow() left the base folder set to rez/ in this same process.
    if (!rgm.OpenRGM("toblin.rgm") || !ssf.OpenSSF("act1.ssf") || !rgd.OpenRGD("show.rgd")) {
        return 1;
    }
    // A selected line in each window, so that its item controls show an entry.
    rgm.findChild<QListWidget*>(QStringLiteral("lstJoints"))->setCurrentRow(1);
    ssf.findChild<QListWidget*>(QStringLiteral("lstPuppets"))->setCurrentRow(0);
    rgd.findChild<QListWidget*>(QStringLiteral("lstScenes"))->setCurrentRow(0);

    bool ok = Shoot(&rgm, pictures / "rgm-editor.png");
    // Shoot() stands before && so that a failed picture does not keep the remaining ones from
    // being taken.
    ok = Shoot(&ssf, pictures / "ssf-editor.png") && ok;
    ok = Shoot(&rgd, pictures / "rgd-editor.png") && ok;
    // The SSF window gets a second picture, ssf-editor-sounds.png, with tab 1 in front and a sound
    // selected.
    auto* tabs = ssf.findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    tabs->setCurrentIndex(1);
    ssf.findChild<QListWidget*>(QStringLiteral("lstSounds"))->setCurrentRow(1);
    ok = Shoot(&ssf, pictures / "ssf-editor-sounds.png") && ok;
    return ok ? 0 : 1;
}
