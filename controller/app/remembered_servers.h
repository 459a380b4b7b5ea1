#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "controller/app/server_list.h"

namespace gantrix {

// The servers the user added with "Other..." and the server chosen last, kept between runs in
// "gantrix/servers.conf" of the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
// A file that cannot be written loses only the memory, never a choice. Window thread only.
class RememberedServers {
public:
    // The file in the configuration folder of the moment.
    RememberedServers();
    explicit RememberedServers(QString file) : file_(std::move(file)) {}

    // The added servers, oldest first, each host and port once.
    std::vector<ServerRecord> added() const;
    // Remembers an added server (again: its name is updated).
    void add(const ServerRecord& server);

    std::optional<ServerRecord> lastChosen() const;
    void setLastChosen(const ServerRecord& server);

    const QString& file() const { return file_; }

private:
    QString file_;
};

}  // namespace gantrix
