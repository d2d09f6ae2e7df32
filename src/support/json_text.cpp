#include "support/json_text.h"

#include <cstdio>

namespace vz {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

void JsonText::member(const std::string& key) {
    if (!first_.empty()) {
        if (!first_.back()) text_ += ",";
        first_.back() = false;
        text_ += "\n" + std::string(first_.size() * 2, ' ');
        if (!key.empty()) text_ += jsonString(key) + ": ";
    }
}

JsonText& JsonText::beginObject(const std::string& key) {
    member(key);
    text_ += "{";
    first_.push_back(true);
    return *this;
}

JsonText& JsonText::close(char bracket) {
    const bool empty = first_.back();
    first_.pop_back();
    if (!empty) text_ += "\n" + std::string(first_.size() * 2, ' ');
    text_ += bracket;
    return *this;
}

JsonText& JsonText::endObject() { return close('}'); }

JsonText& JsonText::beginArray(const std::string& key) {
    member(key);
    text_ += "[";
    first_.push_back(true);
    return *this;
}

JsonText& JsonText::endArray() { return close(']'); }

JsonText& JsonText::value(const std::string& key, const std::string& text) {
    member(key);
    text_ += jsonString(text);
    return *this;
}

JsonText& JsonText::value(const std::string& key, long long number) {
    member(key);
    text_ += std::to_string(number);
    return *this;
}

JsonText& JsonText::value(const std::string& key, bool flag) {
    member(key);
    text_ += flag ? "true" : "false";
    return *this;
}

JsonText& JsonText::count(const std::string& key, long long number) {
    if (number >= 0) return value(key, number);
    member(key);
    text_ += "null";
    return *this;
}

}  // namespace vz
