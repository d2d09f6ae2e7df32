#include "fakes/tds_responder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vz::test {

namespace {

std::string jsonText(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string startsOf(const std::string& type) { return type.substr(0, type.find('(')); }

// A cell as the responder reads it, by the column's type.
std::string jsonCell(const db::Value& v, const std::string& type) {
    if (v.isNull()) return "null";
    const std::string base = startsOf(type);
    char buf[64];
    if (base == "int" || base == "bigint" || base == "smallint" || base == "tinyint") return std::to_string(v.asInt());
    if (base == "bit") return v.asBool() ? "true" : "false";
    if (base == "float" || base == "real") {
        std::snprintf(buf, sizeof buf, "%.17g", v.asDouble());
        return buf;
    }
    if (base == "datetime") {
        std::snprintf(buf, sizeof buf, "%.17g", v.asDateTime().days);
        return buf;
    }
    if (base == "varbinary") {
        std::string hex;
        const std::string raw = v.bytes() ? std::string(v.bytes()->begin(), v.bytes()->end()) : v.asString();
        for (unsigned char c : raw) {
            std::snprintf(buf, sizeof buf, "%02x", c);
            hex += buf;
        }
        return "{\"hex\":\"" + hex + "\"}";
    }
    return jsonText(v.asString());
}

std::string jsonItem(const TdsResponder::Item& item) {
    std::ostringstream out;
    if (auto r = std::get_if<TdsResponder::Rows>(&item)) {
        out << "{\"repeat\":" << r->repeat << ",\"columns\":[";
        for (std::size_t i = 0; i < r->columns.size(); ++i) {
            const auto& c = r->columns[i];
            out << (i ? "," : "") << "{\"name\":" << jsonText(c.name) << ",\"type\":" << jsonText(c.type)
                << ",\"identity\":" << (c.identity ? "true" : "false") << ",\"computed\":" << (c.computed ? "true" : "false")
                << "}";
        }
        out << "],\"rows\":[";
        for (std::size_t i = 0; i < r->rows.size(); ++i) {
            out << (i ? "," : "") << "[";
            for (std::size_t c = 0; c < r->rows[i].size() && c < r->columns.size(); ++c)
                out << (c ? "," : "") << jsonCell(r->rows[i][c], r->columns[c].type);
            out << "]";
        }
        out << "]}";
    } else if (auto e = std::get_if<TdsResponder::Error>(&item)) {
        out << "{\"error\":{\"number\":" << e->number << ",\"message\":" << jsonText(e->message) << ",\"state\":" << e->state
            << ",\"class\":" << e->severity << "}}";
    } else if (auto m = std::get_if<TdsResponder::Info>(&item)) {
        out << "{\"info\":{\"number\":" << m->number << ",\"message\":" << jsonText(m->message) << "}}";
    } else {
        out << "{\"done\":" << std::get<TdsResponder::RowCount>(item).count << "}";
    }
    return out.str();
}

std::string unescaped(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

}  // namespace

TdsResponder::TdsResponder()
    : script_((writeScript(), std::string(VZ_TEST_SOURCE_DIR "/tds/tds_responder.py")),
              {(dir_ / "script.json").string(), (dir_ / "journal.txt").string()}, "the TDS responder") {}

std::string TdsResponder::connectionString(const std::string& user, const std::string& password,
                                           const std::string& database) const {
    return "Provider=SQLOLEDB.1;Persist Security Info=true;User ID=" + user + ";Password=" + password +
           ";Initial Catalog=" + database + ";Data Source=127.0.0.1," + std::to_string(port());
}

TdsResponder& TdsResponder::on(const std::string& fragment, std::vector<Item> items, std::chrono::milliseconds delay) {
    rules_.push_back({fragment, std::move(items), delay});
    writeScript();
    return *this;
}

TdsResponder& TdsResponder::requirePassword(const std::string& user, const std::string& password) {
    passwords_[user] = password;
    writeScript();
    return *this;
}

TdsResponder& TdsResponder::missingDatabase(const std::string& name) {
    missingDatabases_.push_back(name);
    writeScript();
    return *this;
}

TdsResponder& TdsResponder::version(int major, int minor, int build) {
    version_[0] = major;
    version_[1] = minor;
    version_[2] = build;
    writeScript();
    return *this;
}

TdsResponder& TdsResponder::serverName(const std::string& name) {
    serverName_ = name;
    writeScript();
    return *this;
}

void TdsResponder::writeScript() const {
    std::ostringstream out;
    out << "{\"version\":[" << version_[0] << "," << version_[1] << "," << version_[2] << "],\"server_name\":"
        << jsonText(serverName_);
    out << ",\"passwords\":{";
    bool first = true;
    for (const auto& [user, password] : passwords_) {
        out << (first ? "" : ",") << jsonText(user) << ":" << jsonText(password);
        first = false;
    }
    out << "},\"missing_databases\":[";
    for (std::size_t i = 0; i < missingDatabases_.size(); ++i) out << (i ? "," : "") << jsonText(missingDatabases_[i]);
    out << "]";
    out << ",\"rules\":[";
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        out << (i ? "," : "") << "{\"contains\":" << jsonText(rules_[i].fragment) << ",\"delay_ms\":" << rules_[i].delay.count()
            << ",\"items\":[";
        for (std::size_t k = 0; k < rules_[i].items.size(); ++k) out << (k ? "," : "") << jsonItem(rules_[i].items[k]);
        out << "]}";
    }
    out << "]}";
    // Replaced in one step: the responder may be reading it at any moment.
    const auto temporary = dir_ / "script.json.new";
    {
        std::ofstream file(temporary, std::ios::binary);
        file << out.str();
    }
    std::filesystem::rename(temporary, dir_ / "script.json");
}

std::vector<TdsResponder::Event> TdsResponder::events() const {
    std::vector<Event> events;
    std::ifstream file(dir_ / "journal.txt", std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (;;) {
            const auto tab = line.find('\t', start);
            parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        if (parts.size() < 2) continue;
        Event e;
        e.connection = std::stoi(parts[0]);
        e.kind = parts[1];
        for (std::size_t i = 2; i < parts.size(); ++i) {
            const auto eq = parts[i].find('=');
            if (eq != std::string::npos) e.fields[parts[i].substr(0, eq)] = unescaped(parts[i].substr(eq + 1));
        }
        events.push_back(std::move(e));
    }
    return events;
}

std::vector<TdsResponder::Event> TdsResponder::events(const std::string& kind) const {
    std::vector<Event> out;
    for (auto& e : events())
        if (e.kind == kind) out.push_back(std::move(e));
    return out;
}

void TdsResponder::clearEvents() {
    for (const auto& e : events("unmatched")) unmatched_.push_back(e.fields.at("sql"));
    std::ofstream(dir_ / "journal.txt", std::ios::trunc);
}

TdsResponder::~TdsResponder() {
    std::vector<std::string> unmatched = unmatched_;
    for (const auto& e : events("unmatched")) unmatched.push_back(e.fields.at("sql"));
    for (const auto& sql : unmatched) ADD_FAILURE() << "The test server has no answer scripted for the batch: " << sql;
}

}  // namespace vz::test
