// The kinds of destination as their descriptors make them: every registered kind reaches the
// command line, the new-server dialog and the Destinations window's words through its
// descriptor alone, and a kind none of them has heard of works there as well.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "controller/app/app_test_support.h"
#include "controller/app/command_line.h"
#include "controller/app/new_server_dialog.h"
#include "controller/app/remembered_servers.h"
#include "controller/app/server_list.h"
#include "controller/engine/destination_kinds.h"

namespace gantrix {
namespace {

// Fills the new-server dialog, chooses the protocol row `row` and saves; returns the rows
// offered.
QStringList saveInDialog(DestinationKinds kinds, int row, ServerList& servers) {
    testing::ScriptedInteraction modals;
    NewServerDialog dialog(nullptr, servers, modals, kinds);
    auto* protocolBox = dialog.findChild<QComboBox*>("protocolBox");
    auto* nicknameEdit = dialog.findChild<QLineEdit*>("nicknameEdit");
    auto* addressEdit = dialog.findChild<QLineEdit*>("addressEdit");
    auto* portEdit = dialog.findChild<QLineEdit*>("portEdit");
    auto* save = dialog.findChild<QPushButton*>("saveServerButton");
    if (!protocolBox || !nicknameEdit || !addressEdit || !portEdit || !save) {
        ADD_FAILURE() << "new-server dialog controls missing";
        return {};
    }
    QStringList offered;
    for (int index = 0; index < protocolBox->count(); ++index)
        offered << protocolBox->itemText(index);
    protocolBox->setCurrentIndex(row);
    QTest::keyClicks(nicknameEdit, QStringLiteral("Desk"));
    QTest::keyClicks(addressEdit, QStringLiteral("10.0.0.7"));
    QTest::keyClicks(portEdit, QStringLiteral("9000"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), NewServerDialog::kSaved);
    return offered;
}

TEST(DestinationKinds, EachRegisteredKindIsWholeAndItsOwn) {
    const DestinationKinds kinds = destinationKinds();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(&defaultDestinationKind(), kinds.front());
    std::set<std::string> ids, words, tags;
    for (size_t row = 0; row < kinds.size(); ++row) {
        const DestinationKind& kind = *kinds[row];
        SCOPED_TRACE(kind.id);
        EXPECT_TRUE(ids.insert(kind.id).second) << "id twice";
        EXPECT_EQ(findDestinationKind(kinds, kind.id), &kind);

        // Its words: the dialog offers them in list order, the Destinations window shows them.
        ASSERT_NE(kind.protocolText, nullptr);
        EXPECT_NE(std::string(kind.protocolText), "");
        EXPECT_TRUE(words.insert(kind.protocolText).second) << "dialog words of another kind";
        if (kind.serverBoxTag != nullptr) {
            EXPECT_TRUE(tags.insert(kind.serverBoxTag).second) << "server box tag of another kind";
        }
        EXPECT_EQ(serverProtocolText(kind.id), QString::fromUtf8(kind.protocolText));
        ServerList servers;
        const QStringList offered = saveInDialog(kinds, int(row), servers);
        ASSERT_EQ(offered.size(), qsizetype(kinds.size()));
        EXPECT_EQ(offered[qsizetype(row)], QString::fromUtf8(kind.protocolText));
        ASSERT_NE(servers.find(1), nullptr);
        EXPECT_EQ(servers.find(1)->kind, kind.id);
        EXPECT_EQ(serverRowText(*servers.find(1)),
                  kind.serverBoxTag ? QStringLiteral("Desk (%1)").arg(kind.serverBoxTag)
                                    : QStringLiteral("Desk"));

        // Its scheme reads as the kind and prints back as it was given (the default kind as the
        // bare HOST:PORT it is also given as).
        ASSERT_NE(std::string(kind.scheme), "");
        const std::string text = std::string(kind.scheme) + "stage.local:6000" + kind.option;
        const auto entry = parseServerEntry(text);
        ASSERT_TRUE(entry) << text;
        EXPECT_EQ(*entry, (ServerEntry{kind.id, "stage.local", 6000}));
        const std::string written = serverEntryText(*entry);
        EXPECT_EQ(written, row == 0 ? "stage.local:6000" : text);
        EXPECT_EQ(parseServerEntry(written), entry);
        const CommandLine line =
            parseCommandLine({"--headless", "show.gxs", "--server", text, "--server", written});
        EXPECT_EQ(line.servers, (std::vector<ServerEntry>{*entry, *entry})) << line.error;

        // Its factory makes a sink that opens for a server.
        ASSERT_NE(kind.make, nullptr);
        const std::unique_ptr<OutputSink> sink = kind.make("127.0.0.1", 9);
        ASSERT_NE(sink, nullptr);
        EXPECT_TRUE(sink->open());
        sink->close();
        EXPECT_NE(makeDestination(kind.id, "127.0.0.1", 9), nullptr);
    }
    EXPECT_EQ(makeDestination("no such kind", "127.0.0.1", 9), nullptr);
}

// A remembered server keeps its kind; one of a kind this build does not know (an edited or newer
// file) comes back as the default kind.
TEST(DestinationKinds, RememberedServersKeepTheirKind) {
    testing::TempFolder folder("remembered");
    RememberedServers remembered(QString::fromStdString(folder.path() + "/servers.conf"));
    std::vector<ServerRecord> expected;
    uint16_t port = 7000;
    for (const DestinationKind* kind : destinationKinds()) {
        expected.push_back({"10.0.0.7", ++port, "Desk", kind->id});
        remembered.add(expected.back());
    }
    remembered.add({"10.0.0.7", ++port, "Desk", "no such kind"});
    expected.push_back({"10.0.0.7", port, "Desk", defaultDestinationKind().id});
    EXPECT_EQ(remembered.added(), expected);
    remembered.setLastChosen({"10.0.0.8", 9000, "Last", destinationKinds().back()->id});
    ASSERT_TRUE(remembered.lastChosen());
    EXPECT_EQ(remembered.lastChosen()->kind, destinationKinds().back()->id);
}

// A kind of destination that only this test knows: the command line, the dialog and the
// words the window shows take it from its descriptor alone.
class CountingSink : public OutputSink {
public:
    bool open() override { return true; }
    bool close() override { return true; }
    bool send(const Frame&) override { return true; }
};

const DestinationKind kLamps{
    .id = "lamps",
    .protocolText = "Lamp desk",
    .serverBoxTag = "Lamps",
    .scheme = "lamp://",
    .option = "?dim",
    .helpText = "for the lamp desk's dimmers",
    .make = [](const std::string&, uint16_t) -> std::unique_ptr<OutputSink> {
        return std::make_unique<CountingSink>();
    },
};

TEST(DestinationKinds, AnUnheardOfKindWorksFromItsDescriptor) {
    const DestinationKind* withLamps[] = {&defaultDestinationKind(), &oscDestinationKind(),
                                          &kLamps};
    const DestinationKinds kinds = withLamps;

    // The command line reads it, writes it back, names it in its help and its errors.
    const CommandLine line = parseCommandLine(
        {"--headless", "show.gxs", "--server", "lamp://desk:7000?dim", "--server", "osc://desk:9"},
        kinds);
    ASSERT_EQ(line.mode, CommandLine::Mode::headless) << line.error;
    EXPECT_EQ(line.servers,
              (std::vector<ServerEntry>{{"lamps", "desk", 7000}, {"osc", "desk", 9}}));
    EXPECT_EQ(serverEntryText(line.servers[0], kinds), "lamp://desk:7000?dim");
    EXPECT_EQ(parseServerEntry("lamp://desk:7000?dim"), std::nullopt);     // not registered
    EXPECT_EQ(parseServerEntry("lamp://desk:7000", kinds), std::nullopt);  // its option missing
    const std::string help = usageText(kinds);
    EXPECT_NE(help.find("                      Control to /gantrix/<a>/<b>/<c>, "
                        "lamp://HOST:PORT?dim for the\n"
                        "                      lamp desk's dimmers\n"),
              std::string::npos)
        << help;
    EXPECT_EQ(help.find("?names"), std::string::npos) << help;
    EXPECT_EQ(parseCommandLine({"--headless", "a.gxs", "--server"}, kinds).error,
              "--server needs HOST:PORT, gxp://HOST:PORT, osc://HOST:PORT or lamp://HOST:PORT");
    EXPECT_EQ(parseCommandLine({"--headless", "a.gxs", "--server", "lamp://d:0?dim"}, kinds).error,
              "not a server HOST:PORT, gxp://HOST:PORT, osc://HOST:PORT or "
              "lamp://HOST:PORT?dim (port 1 to 65535): lamp://d:0?dim");

    // The dialog offers it and saves a server of it; the server box and the Destinations window
    // say it in its words.
    ServerList servers;
    EXPECT_EQ(saveInDialog(kinds, 2, servers).join(QStringLiteral(" | ")).toStdString(),
              "Renderer packets | OSC | Lamp desk");
    ASSERT_NE(servers.find(1), nullptr);
    EXPECT_EQ(*servers.find(1), (ServerRecord{"10.0.0.7", 9000, "Desk", "lamps"}));
    EXPECT_EQ(serverRowText(*servers.find(1), kinds), "Desk (Lamps)");
    EXPECT_EQ(serverProtocolText("lamps", kinds), "Lamp desk");
    EXPECT_EQ(serverProtocolText("lamps"), "lamps");  // unregistered: its id
}

}  // namespace
}  // namespace gantrix
