#pragma once

// Helpers of the linking and settings tests: a small show on disk, devices the test drives
// itself, a sink that keeps what it is sent, and the user's clicks on the controller list.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controller/app/app_test_support.h"
#include "controller/app/main_window.h"
#include "controller/engine/output_sink.h"
#include "controller/input/input_device.h"
#include "controller/kinds/default_kinds.h"
#include "controller/session/controller_list.h"

namespace gantrix::testing {

// A device whose events the test hands in; the polling thread takes them at its next poll.
class ScriptedDevice : public InputDevice {
public:
    int start() override { return 0; }
    int stop() override { return 0; }
    int poll(EventList& events) override {
        std::lock_guard lock(guard_);
        for (const InputEvent& event : waiting_) events.push_back(event);
        waiting_.clear();
        return static_cast<int>(events.size());
    }
    void push(const InputEvent& event) {
        std::lock_guard lock(guard_);
        waiting_.push_back(event);
    }

private:
    std::mutex guard_;  // guards waiting: the test thread pushes, the polling thread polls
    std::vector<InputEvent> waiting_;
};

// Keeps every record it is sent, for the test thread to wait for.
class RecordingSink : public OutputSink {
public:
    bool open() override { return true; }
    bool close() override { return true; }
    bool send(const Frame& frame) override {
        std::lock_guard lock(guard_);
        for (const CommandRecord& record : frame.records) records_.push_back(record);
        return true;
    }
    size_t count() {
        std::lock_guard lock(guard_);
        return records_.size();
    }
    // Waits until at least `wanted` records arrived; false when they do not come in time.
    bool waitFor(size_t wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (count() >= wanted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    CommandRecord at(size_t i) {
        std::lock_guard lock(guard_);
        return records_.at(i);
    }

private:
    std::mutex guard_;  // guards records: the polling thread sends, the test thread reads
    std::vector<CommandRecord> records_;
};

// Devices that report nothing, so that window tests never read the machine's keyboard or
// joysticks. The list of created devices is kept for the test to look at.
inline std::vector<ControllerKind> idleDevices(std::vector<ScriptedDevice*>* made = nullptr) {
    return withDevices(defaultControllerKinds(), [made](const std::string&, int) {
        auto device = std::make_unique<ScriptedDevice>();
        if (made)
            made->push_back(device.get());
        return std::unique_ptr<InputDevice>(std::move(device));
    });
}

// A small show: the scene "show.ssf" with the puppets Dog (puppet 0) and Cat (puppet 1), one
// sound and one camera, and the template "empty.gxs".
//   Dog: joints Nod (0) and Turn (1) on node Head, "Ear - left" (2) on node Ear, animation Bark (4)
//   Cat: joint Paw (0) on node Leg
inline void writeShow(const TempFolder& show, bool withTemplate = true) {
    show.write("show.ssf",
               "<scene world=\"..\\rez\\worlds\\hall\" maincamera=\"0\" nickname=\"Stage\" "
               "server=\"127.0.0.1\" port=\"6000\">"
               "<puppet id=\"0\" rgm=\"..\\\\rez\\\\dog.rgm\" position=\"0,0,0\" scale=\"1,1,1\" "
               "orientation=\"0,0,0\"/>"
               "<puppet id=\"7\" rgm=\"..\\\\rez\\\\cat.rgm\" position=\"0,0,0\" scale=\"1,1,1\" "
               "orientation=\"0,0,0\"/>"
               "<sound id=\"3\" name=\"Bell\" type=\"sound\" file=\"bell.wav\"/>"
               "<camera id=\"2\" name=\"Wide\" position=\"0,0,0\" orientation=\"0,0,0\"/>"
               "</scene>");
    show.write("dog.rgm",
               "<rgm name=\"Dog\" type=\"model\" model=\"dog.ltb\" texture=\"\" icon=\"\">"
               "<joint id=\"0\" node=\"Head\" min=\"-9\" max=\"9\" vector=\"1,0,0\" "
               "action=\"rotate\" desc=\"Nod\"/>"
               "<joint id=\"1\" node=\"Head\" min=\"-9\" max=\"9\" vector=\"0,1,0\" "
               "action=\"rotate\" desc=\"Turn\"/>"
               "<joint id=\"2\" node=\"Ear\" min=\"-9\" max=\"9\" vector=\"0,1,0\" "
               "action=\"translate\" desc=\"Ear - left\"/>"
               "<animation id=\"4\" name=\"Bark\"/></rgm>");
    show.write("cat.rgm",
               "<rgm name=\"Cat\" type=\"model\" model=\"cat.ltb\" texture=\"\" icon=\"\">"
               "<joint id=\"0\" node=\"Leg\" min=\"-9\" max=\"9\" vector=\"1,0,0\" "
               "action=\"rotate\" desc=\"Paw\"/></rgm>");
    if (withTemplate)
        show.write("empty.gxs", "<?xml version=\"1.0\"?>\n<gxs/>\n");
}

// The leaf of the part whose label is `label` (the first in the part table), or nullptr.
inline QTreeWidgetItem* leafOf(MainWindow& window, const std::string& label) {
    for (const auto& [item, part] : window.modelMappings().partTable()) {
        if (part.label == label)
            return const_cast<QTreeWidgetItem*>(static_cast<const QTreeWidgetItem*>(item));
    }
    return nullptr;
}

// The part of a leaf as the part table holds it now.
inline ControllablePart partOf(MainWindow& window, QTreeWidgetItem* leaf) {
    const ControllablePart* part = window.modelMappings().partTable().find(leaf);
    EXPECT_NE(part, nullptr);
    return part ? *part : ControllablePart{};
}

// A user's click on a row of the controller list.
inline void clickRow(MainWindow& window, int row) {
    QListWidget& list = window.controllerList();
    QListWidgetItem* item = list.item(row);
    ASSERT_NE(item, nullptr) << "row " << row;
    list.scrollToItem(item);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
}

// The texts of all rows of the list box.
inline std::vector<std::string> listTexts(MainWindow& window) {
    std::vector<std::string> texts;
    for (int row = 0; row < window.controllerList().count(); ++row) {
        texts.push_back(window.controllerList().item(row)->text().toStdString());
    }
    return texts;
}

// The mapping table as (packed key, a, b, c) entries in key order.
inline std::vector<std::vector<int>> tableEntries(MainWindow& window) {
    std::vector<std::vector<int>> entries;
    for (const auto& [key, target] : window.mappingTable()) {
        entries.push_back({static_cast<int>(key.key), target.a, target.b, target.c});
    }
    return entries;
}

}  // namespace gantrix::testing
